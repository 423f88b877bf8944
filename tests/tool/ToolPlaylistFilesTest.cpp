// qzlist import and export of other players' play lists: every format out of
// a list and back into another, the format by extension or --format, the
// report, and files of other encodings.

#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tooltest {
namespace {

const std::string kDefault = "列表组1->默认列表";
const std::string kRunning = "列表组2->跑步歌单";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The songs of a list from position `from` that have a local file, as
// "title|artist|album|path" (UTF-8; without the album when `album` is false).
std::vector<std::string> LocalSongs(Tree& tree, const std::string& list, size_t from, bool album) {
    std::vector<std::string> out;
    const std::vector<CSongInfoBase*> songs = tree.Songs(list);
    for (size_t i = from; i < songs.size(); ++i) {
        const CSongInfoBase* s = songs[i];
        // Export skips songs without a local path or URL, so they are left out of the expected
        // side too.
        if (!s->GetLocalRes()) continue;
        // Without the album its place stays empty, "title|artist||path", so both sides of a
        // comparison keep the same shape.
        out.push_back(U(s->GetSongName()) + "|" + U(s->GetArtist()) + "|" + (album ? U(s->GetAlbum()) : "") + "|" +
                      U(s->GetLocalRes()->GetPath()));
    }
    return out;
}

TEST(ToolPlaylistFiles, EveryFormatOutOfOneListAndIntoAnother) {
    Sample s;
    // All four rounds import into the same list. It starts with 5 songs and gains 7 each time, so
    // `before` is 5, 12, 19 and 26, and marks where the songs of the current round begin.
    size_t before = Tree(s.Lists()).Songs(kRunning).size();
    for (const char* ext : {"m3u", "m3u8", "pls", "xspf"}) {
        SCOPED_TRACE(ext);
        // PLS keeps no album.
        const bool album = std::string(ext) != "pls";
        std::vector<std::string> source;
        {
            Tree tree(s.Lists());
            source = LocalSongs(tree, kDefault, 0, album);
        }
        // The list has 16 songs, of which 7 have a local file; the other 9 are the ones the export
        // reports as skipped.
        ASSERT_EQ(7u, source.size());
        const std::string file = s.Scratch() + "默认." + ext;
        const auto folder = Snapshot(s.Lists());
        RunResult out = s.ToolOn({"export", kDefault, file, "--relative"});
        ASSERT_EQ(0, out.status) << out.err;
        EXPECT_EQ(folder, Snapshot(s.Lists()));  // exporting changes nothing in the folder
        EXPECT_TRUE(Has(out.out, "16 songs given, 7 songs written, 9 skipped")) << out.out;
        EXPECT_TRUE(Has(out.out, "skipped 9: no local path or URL")) << out.out;

        RunResult in = s.ToolOn({"import", kRunning, file});
        ASSERT_EQ(0, in.status) << in.err;
        EXPECT_TRUE(Has(in.out, "7 entries read, 7 songs made, 0 skipped")) << in.out;
        // A Tree holds what was on disk when it was built, so the import shows only in a new one.
        Tree tree(s.Lists());
        // The file was written with --relative, yet the paths must come back just as the source
        // list held them. Starting at `before` keeps the songs of earlier rounds out.
        EXPECT_EQ(source, LocalSongs(tree, kRunning, before, album));
        EXPECT_EQ(before + 7, tree.Songs(kRunning).size());
        before = tree.Songs(kRunning).size();
    }
}

// The snapshot covers the refusals and the forced export, none of which may touch the lists. It is
// compared before the first import that succeeds, as that one changes the folder.
TEST(ToolPlaylistFiles, FormatByExtensionOrForcedAndUnknownExtensionsRefused) {
    Sample s;
    const auto folder = Snapshot(s.Lists());
    RunResult unknown = s.ToolOn({"export", kDefault, s.Scratch() + "list.txt"});
    EXPECT_EQ(1, unknown.status);
    for (const char* part : {"unknown extension .txt", ".m3u", ".m3u8", ".pls", ".xspf", ".qzl", "--format"})
        EXPECT_TRUE(Has(unknown.err, part)) << part << ": " << unknown.err;
    EXPECT_FALSE(Has(unknown.err, ".xml")) << "the older format is read, never written";

    ASSERT_EQ(0, s.ToolOn({"export", kDefault, s.Scratch() + "list.txt", "--format", "xspf"}).status);
    // Position 0 means the forced format decided the content in spite of .txt, and that nothing,
    // such as a byte order mark, stands before the XML declaration.
    EXPECT_EQ(0u, qztest::ReadFileBytes(s.Scratch() + "list.txt").find("<?xml"));
    // The file holds valid XSPF, but its extension is unknown, so import refuses it instead of
    // judging by the content.
    RunResult refused = s.ToolOn({"import", kRunning, s.Scratch() + "list.txt"});
    EXPECT_EQ(1, refused.status);
    EXPECT_TRUE(Has(refused.err, ".xml (the older play-list format)")) << refused.err;
    EXPECT_EQ(folder, Snapshot(s.Lists()));

    // The same option joined by "=", where the export above gave its value as a separate argument;
    // both forms must work.
    RunResult forced = s.ToolOn({"import", kRunning, s.Scratch() + "list.txt", "--format=xspf"});
    ASSERT_EQ(0, forced.status) << forced.err;
    EXPECT_TRUE(Has(forced.out, "xspf, text UTF-8")) << forced.out;
    RunResult badFormat = s.ToolOn({"export", kDefault, s.Scratch() + "a.m3u", "--format", "wav"});
    // A bad option value ends with 2, while the unknown extensions above end with 1.
    EXPECT_EQ(2, badFormat.status);
    EXPECT_TRUE(Has(badFormat.err, "unknown --format \"wav\"")) << badFormat.err;
    // The encoding name itself is valid, as the GBK export in the next test shows; it is the
    // pairing with XSPF that is refused.
    RunResult badEncoding = s.ToolOn({"import", kRunning, s.Scratch() + "list.txt", "--format=xspf", "--encoding", "gbk"});
    EXPECT_EQ(2, badEncoding.status);
    EXPECT_TRUE(Has(badEncoding.err, "--encoding is for .m3u and .pls")) << badEncoding.err;

    // Our own compact list file goes both ways through the same commands.
    ASSERT_EQ(0, s.ToolOn({"export", kDefault, s.Scratch() + "own.qzl"}).status);
    RunResult own = s.ToolOn({"import", kRunning, s.Scratch() + "own.qzl"});
    ASSERT_EQ(0, own.status) << own.err;
    // All 16 songs come through, against 7 in the other formats, as this one also keeps songs
    // without a local file.
    EXPECT_TRUE(Has(own.out, "imported 16 songs")) << own.out;
}

TEST(ToolPlaylistFiles, AGbkM3uFromOlderSoftwareAndBack) {
    Sample s;
    const std::string fixture = std::string(QZ_TEST_DATA_DIR) + "/interchange/gbk.m3u";
    RunResult in = s.ToolOn({"import", kRunning, fixture});
    ASSERT_EQ(0, in.status) << in.err;
    // No --encoding is given, so the tool has to find it from the bytes. GB18030 extends GBK, so
    // GBK text reads correctly as either.
    EXPECT_TRUE(Has(in.out, "text GB18030 (detected)")) << in.out;
    EXPECT_TRUE(Has(in.out, "5 entries read, 5 songs made, 0 skipped")) << in.out;
    {
        Tree tree(s.Lists());
        const std::vector<std::string> names = tree.Names(kRunning);
        // The list had 5 songs and 5 are added at the end, so index 5 is the first one imported.
        ASSERT_EQ(10u, names.size());
        EXPECT_EQ("七里香", names[5]);
        EXPECT_EQ("D:\\音乐\\周杰伦\\七里香.mp3", U(tree.Songs(kRunning)[5]->GetLocalRes()->GetPath()));
    }
    const std::string out = s.Scratch() + "back.m3u";
    RunResult back = s.ToolOn({"export", kRunning, out, "--encoding", "gbk"});
    ASSERT_EQ(0, back.status) << back.err;
    EXPECT_TRUE(Has(back.out, "text GBK (chosen)")) << back.out;
    // The expected text is turned to GBK and compared as bytes, which also fixes the "\n" line
    // ends. It is searched for, not matched as a whole, because the export also holds the list's
    // other songs.
    EXPECT_TRUE(Has(qztest::ReadFileBytes(out), G("#EXTINF:269,周杰伦 - 七里香\nD:\\音乐\\周杰伦\\七里香.mp3\n")));
}

}  // namespace
}  // namespace tooltest
