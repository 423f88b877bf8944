// Song files are written straight from the songs, without a parse tree: the
// bytes must be exactly those of the document the songs write themselves into
// (SaveToXml on each child of a "so" root), for random songs of every kind,
// with resources, odd characters and empty values.

#include "datadef/host/qzlib/Xml.h"
#include "datadef/list/SongListBase.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/NetSongInfo.h"
#include "datadef/song/PlaySongInfo.h"
#include "datadef/song/SongInfoBase.h"
#include "support/ListFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

using QzLib::Xml::iterator;
using QzLib::Xml::XmlNode;

namespace {

// A kind derived by a host: its own writer adds attributes and children
// through the parse-tree node, `levels` deep.
struct HostSong : CPlaySongInfo {
    explicit HostSong(int levels = 1) : levels(levels) {}
    void ChildSave(XmlNode& node) const override {
        CPlaySongInfo::ChildSave(node);
        node.SetAttr("host", "a&b<\"c\">");
        node.SetAttr("name", "renamed");  // replaces the base's in its place
        XmlNode at = node;
        for (int i = 0; i < levels; ++i) at = at.AppendChild("x");
        at.SetAttr("v", levels);
    }
    int levels;
};

const char* const kAttrNames[] = {
    "musicrid", "name", "artist", "artistid", "album", "playsource", "ring", "addtime",
    "mediacodes", "hasrequestlyric", "requestlyric", "lastplaytime", "songcharge", "mvid",
    "copyrightonline", "disindex", "sortdefindex", "highthq", "iscantdownload", "websource",
    "feeType", "new", "h", "isfavorite", "up", "SongExplain1", "SongExplain4", "lpss2", "lpmvs1",
};
const char* const kResAttrs[] = {"rid", "quality", "sign1", "sign2", "filesize", "length", "path",
                                  "bps", "uploadstate", "uploadoffset", "songdownloadstate",
                                  "recostate", "upqstate", "token", "aac", "aacsign2", "kbps"};
const char* const kResKinds[] = {"type=\"net\" format=\"wma\"", "type=\"net\" format=\"flac\"",
                                 "type=\"net\" format=\"mp4\"", "type=\"cloud\" format=\"mp3\"",
                                 "type=\"local\" format=\"ape\"", "type=\"local\""};
const char* const kXmlValues[] = {"", "0", "1", "-1", "42", "4294967295", "x", "a&amp;b",
                                  "&lt;&gt;&quot;&apos;", "&#9;&#10;", "\xb2\xa5\xb7\xc5",
                                  "WMA96|MP3128"};

template <size_t N>
const char* Pick(std::mt19937& rng, const char* const (&from)[N]) {
    return from[rng() % N];
}

std::string RandomElement(std::mt19937& rng) {
    std::string out = "<so";
    for (const char* name : kAttrNames)
        if (rng() % 3 == 0) out += std::string(" ") + name + "=\"" + Pick(rng, kXmlValues) + "\"";
    out += ">";
    for (int c = static_cast<int>(rng() % 4); c > 0; --c) {
        out += std::string("<res ") + Pick(rng, kResKinds);
        for (const char* name : kResAttrs)
            if (rng() % 3 == 0) out += std::string(" ") + name + "=\"" + Pick(rng, kXmlValues) + "\"";
        out += "/>";
    }
    return out + "</so>";
}

// Text that the writer must escape or pass through: references, control
// characters, quotes, GBK, a zero byte (the value ends there), and, when
// `fourByte`, GB18030's four-byte sequences (which change the declaration).
std::string OddText(std::mt19937& rng, bool fourByte) {
    static const std::string kPieces[] = {
        "", "a", "&", "<", ">", "\"", "'", "\t", "\n", "\r", "\x01", "\x1f", "\x7f", " ",
        "\xb2\xa5", "\x81\x5c", "\xff", "&amp;", "]]>", std::string("z\0y", 3),
    };
    std::string out;
    for (int n = static_cast<int>(rng() % 6); n > 0; --n)
        out += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
    if (fourByte && rng() % 8 == 0) out += "\x81\x30\x81\x30";
    return out;
}

CSongInfoBase* RandomSong(std::mt19937& rng, bool fourByte) {
    std::unique_ptr<CSongInfoBase> song;
    switch (rng() % 4) {
        case 0: song = std::make_unique<CSongInfoBase>(); break;
        case 1: song = std::make_unique<CPlaySongInfo>(); break;
        case 2: song = std::make_unique<CNetSongInfo>(); break;
        default: song = std::make_unique<HostSong>(static_cast<int>(rng() % 3)); break;
    }
    XmlNode element;
    EXPECT_TRUE(element.loadString(RandomElement(rng)));
    song->LoadFromXml(iterator(element));
    if (rng() % 2) {
        song->SetSongName(OddText(rng, fourByte));
        song->SetArtist(OddText(rng, fourByte));
        song->SetPlaySource(OddText(rng, fourByte));
        if (CLocalResource* local = song->GetLocalRes()) local->SetPath(OddText(rng, fourByte));
        if (CPlaySongInfo* play = dynamic_cast<CPlaySongInfo*>(song.get())) {
            std::string explain = OddText(rng, fourByte);
            play->InsertSongExplain(explain);
        }
    }
    return song.release();
}

// What the document path writes for the list's songs.
std::string DocumentText(CSongListBase& list) {
    XmlNode doc("so");
    for (int i = 0; CSongInfoBase* song = list.Access(i); ++i) {
        XmlNode child = doc.AppendChild("so");
        song->SaveToXml(iterator(child));
    }
    return doc.ToString();
}

TEST(SongFileBytes, RandomSongsOfEveryKindWriteTheDocumentsBytes) {
    qztest::TempDir dir;
    std::mt19937 rng(1818);
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        const bool fourByte = trial % 5 == 0;
        std::unique_ptr<CSongListBase> list(qztest::MakeList(nullptr, "bytes"));
        for (int n = static_cast<int>(rng() % 12); n > 0; --n)
            list->InsertOneSong(-1, RandomSong(rng, fourByte), 1);
        list->SaveToFile(dir.path());
        const std::string expected = DocumentText(*list);
        ASSERT_EQ(qztest::ReadFileBytes(dir.file("bytes.pl")), expected);
        if (trial % 10 == 0) {
            list->SaveToQzlFile(dir.file("bytes.qzl"));
            ASSERT_EQ(qztest::ReadFileBytes(dir.file("bytes.qzl")), expected);
        }
    }
}

// The declaration goes out with the first megabyte; a four-byte sequence met
// only after it makes the file be written again, declared GB18030.
TEST(SongFileBytes, FourByteTextAfterTheFirstMegabyte) {
    qztest::TempDir dir;
    std::unique_ptr<CSongListBase> list(qztest::MakeList(nullptr, "late"));
    const std::string filler(1000, 'f');
    for (int i = 0; i < 1200; ++i) list->InsertOneSong(-1, qztest::MakeSong(filler + std::to_string(i)), 1);
    list->InsertOneSong(-1, qztest::MakeSong("\x81\x30\x81\x30"), 1);
    list->SaveToFile(dir.path());
    const std::string text = qztest::ReadFileBytes(dir.file("late.pl"));
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"GB18030\"?>\n";
    EXPECT_GT(text.size(), size_t(1) << 20);
    EXPECT_EQ(text.compare(0, declaration.size(), declaration), 0);
    EXPECT_EQ(text, DocumentText(*list));
}

// A host's kind nesting so deep that the whole document is written without
// indentation: the file is that document's text.
TEST(SongFileBytes, HostKindNestingTooDeepForIndentation) {
    qztest::TempDir dir;
    for (int levels : {60, 61, 62, 63}) {
        SCOPED_TRACE(levels);
        std::unique_ptr<CSongListBase> list(qztest::MakeList(nullptr, "deep"));
        list->InsertOneSong(-1, qztest::MakeSong("first"), 1);
        list->InsertOneSong(-1, new HostSong(levels), 1);
        list->SaveToFile(dir.path());
        const std::string text = qztest::ReadFileBytes(dir.file("deep.pl"));
        EXPECT_EQ(text, DocumentText(*list));
        EXPECT_EQ(text.find("\n\t") == std::string::npos, levels >= 62);
    }
}

// A list of lists: the nested lists' songs go to their own files.
TEST(SongFileBytes, ChildListsSongFiles) {
    qztest::TempDir dir;
    std::mt19937 rng(77);
    std::unique_ptr<CSongListBase> group(qztest::MakeList(nullptr, "group"));
    CSongListBase* lists[] = {qztest::MakeList(group.get(), "a"), qztest::MakeList(group.get(), "b")};
    for (CSongListBase* list : lists) {
        for (int n = 0; n < 20; ++n) list->InsertOneSong(-1, RandomSong(rng, false), 1);
        list->SetLocalPath(dir.path());
    }
    group->SaveToFile(dir.path());
    EXPECT_EQ(qztest::ReadFileBytes(dir.file("group-a.pl")), DocumentText(*lists[0]));
    EXPECT_EQ(qztest::ReadFileBytes(dir.file("group-b.pl")), DocumentText(*lists[1]));
}

}  // namespace
