// Bad input: a one-line error, a non-zero exit, no crash, and the folder byte
// for byte as it was.

#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tooltest {
namespace {

// Compares bytes without folding case, and an empty part is found in any text.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The label is printed with each failed check, since one test body runs the whole table. The
// status separates two kinds of refusal: 1 for a command that was understood but could not be
// done, 2 for a command line that is itself wrong, as in the last three rows.
struct BadCase {
    const char* label;
    std::vector<std::string> args;  // after the folder; "{music}", "{scratch}", "{lists}" expand
    const char* error;              // part of the one error line
    int status;
};

// The paths exist only once a Sample does, so the table holds placeholders that are filled in just
// before the run. The argument is a copy, which leaves the table's own text as it was.
// "{music}missing.mp3" becomes the music folder's path with "missing.mp3" right behind it, so that
// path must end in a separator.
std::string Expand(const Sample& s, std::string a) {
    // The first pair spells out its type because the range's element type is deduced from it; the
    // bare braces after it have none to offer.
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{music}", s.Music()},
                                     {"{scratch}", s.Scratch()}, {"{lists}", s.Lists()},
                                     {"{old}", s.OldFile()}}) {
        // Replaces the first occurrence only, which is enough as long as no argument holds the
        // same placeholder twice.
        const size_t at = a.find(key);
        if (at != std::string::npos) a.replace(at, key.size(), value);
    }
    return a;
}

void ExpectRefused(const Sample& s, const BadCase& c) {
    // Taken anew for each row, so that a change to the folder is charged to the row that made it
    // and not to the rows after it.
    const auto before = Snapshot(s.Lists());
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(Expand(s, a));
    const RunResult r = s.ToolOn(args);
    EXPECT_EQ(c.status, r.status) << c.label << "\n" << r.out << r.err;
    EXPECT_TRUE(Has(r.err, c.error)) << c.label << ": " << r.err;
    // One line, and nothing of the library's own alerts on the output.
    const size_t at = r.err.find("qzlist:");
    // Without the prefix there is nothing to cut, and substr would throw on npos. The assertion
    // leaves this function only, so the remaining rows still run.
    ASSERT_NE(std::string::npos, at) << c.label << ": " << r.err;
    const std::string errLines = r.err.substr(at);
    // Counted from the prefix on: a second line after the message would make it 2, and a message
    // without its line end 0.
    EXPECT_EQ(1, std::count(errLines.begin(), errLines.end(), '\n')) << c.label << ": " << r.err;
    EXPECT_EQ(before, Snapshot(s.Lists())) << c.label;
}

// One Sample serves the whole table. That works only because each refusal must leave the folder as
// it found it; a row that succeeds would shift the song counts the later rows rely on.
TEST(ToolBadInput, EveryRefusalLeavesTheFolderUntouched) {
    Sample s;
    // The file exists, so the rows that use it get past the "no such file" check and are refused
    // for what the file is.
    qztest::WriteFileBytes(s.Scratch() + "notes.txt", "not music");
    qztest::WriteFileBytes(s.Scratch() + "broken.xml", "<Playlist><Song name=");
    // Well-formed, unlike broken.xml, but with another root element, so it has to fail at the
    // check of the file's kind and not in the parser.
    qztest::WriteFileBytes(s.Scratch() + "plain.xml", "<Songs><Song name=\"x\"/></Songs>");
    // The numbers sit just past the limits. 默认列表 has 16 songs, so 17 is the first bad position for
    // delete. A move may also name the place after the last song, 17, so its first bad target is
    // 18. Sort types end at 15, so 16 is refused.
    const BadCase cases[] = {
        {"unknown list", {"songs", "不存在的列表"}, "no list \"不存在的列表\"", 1},
        {"unknown list path", {"delete", "列表组9->默认列表", "1"}, "no list", 1},
        {"a group is not a song list", {"delete", "列表组1", "1"}, "is a group of lists", 1},
        {"position out of range", {"delete", "默认列表", "17"}, "position 17 is out of range", 1},
        {"position zero", {"delete", "默认列表", "0"}, "position 0 is out of range", 1},
        {"not a position", {"delete", "默认列表", "two"}, "not a song position", 1},
        {"move target out of range", {"move", "默认列表", "1", "--to", "18"}, "out of range", 1},
        {"add position out of range", {"add", "默认列表", "{music}周杰伦 - 夜曲.mp3", "--at", "99"}, "out of range", 1},
        {"bad sort type", {"sort", "默认列表", "loudness"}, "unknown sort type \"loudness\"", 1},
        {"sort type past 15", {"sort", "默认列表", "16"}, "unknown sort type \"16\"", 1},
        {"missing audio file", {"add", "默认列表", "{music}missing.mp3"}, "no such file", 1},
        {"not an audio file", {"add", "默认列表", "{scratch}notes.txt"}, "not an audio file the library knows", 1},
        {"missing old file", {"import", "默认列表", "{scratch}none.xml"}, "no such file", 1},
        {"malformed old file", {"import", "默认列表", "{scratch}broken.xml"}, "cannot import", 1},
        {"not an old play list", {"import", "默认列表", "{scratch}plain.xml"}, "not an old play-list file", 1},
        {"missing compact file", {"open", "默认列表", "{scratch}none.qzl"}, "no such file", 1},
        {"compact file of the wrong kind", {"open", "默认列表", "{lists}播放列表.pl"}, "not a compact list file", 1},
        {"name refused by the library", {"mklist", "列表组1", "a:b"}, "refuses it as a list name", 1},
        {"name taken", {"mklist", "列表组1", "我的收藏"}, "already exists", 1},
        {"rename onto a sibling", {"rename", "默认列表", "我的收藏"}, "already exists", 1},
        {"rename refused", {"rename", "默认列表", "a/b"}, "refuses it as a list name", 1},
        {"name outside GBK", {"mklist", "列表组1", "歌单🎵"}, "cannot be represented in GBK", 1},
        {"search text outside GBK", {"search", "默认列表", "🎵"}, "cannot be represented in GBK", 1},
#ifndef _WIN32  // a Windows command line is UTF-16: it cannot carry bytes that are not UTF-8
        {"invalid UTF-8", {"songs", "\xff\xfe"}, "not valid UTF-8", 1},
#endif
        {"the top list", {"rmlist", "播放列表"}, "cannot be deleted", 1},
        {"renew from a non-archive", {"renew", "{scratch}notes.txt"}, "cannot renew", 1},
        {"missing archive", {"renew", "{scratch}none.bak"}, "no such archive", 1},
        {"archive inside the folder", {"backup", "{lists}lists.bak"}, "outside the play-list folder", 1},
        {"unknown command", {"frobnicate"}, "unknown command", 2},
        {"missing argument", {"sort", "默认列表"}, "missing sort type", 2},
        {"unknown option", {"dedupe", "默认列表", "--keep-middle"}, "unknown option", 2},
    };
    for (const BadCase& c : cases) ExpectRefused(s, c);
}

// Uses Tool and not ToolOn because the folder argument itself is what is wrong here.
TEST(ToolBadInput, MissingFolderOrMainFile) {
    Sample s;
    RunResult r = s.Tool({s.Root() + "nowhere", "tree"});
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(Has(r.err, "no such play-list folder")) << r.err;
    r = s.Tool({s.Music(), "tree"});
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(Has(r.err, "holds no main file")) << r.err;
    // A file in the folder's place is judged as a main file, so the error differs from that for a
    // path that does not exist.
    r = s.Tool({s.OldFile(), "tree"});
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(Has(r.err, "is not a main file")) << r.err;
}

TEST(ToolBadInput, MalformedMainFileIsRefusedWithTheLibrarysReason) {
    Sample s;
    qztest::WriteFileBytes(s.Main(), "<pl n=\"\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed\"><pl n=");
    // Taken after the damage is written: the damaged bytes are what must survive.
    const auto before = Snapshot(s.Lists());
    // One command that reads, one that changes a list and one that only saves: all three must stop
    // at the main file.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"tree"}, {"delete", "默认列表", "1"}, {"save"}}) {
        RunResult r = s.ToolOn(args);
        EXPECT_EQ(1, r.status) << args[0];
        EXPECT_TRUE(Has(r.err, "cannot read the main file")) << r.err;
        EXPECT_EQ(before, Snapshot(s.Lists()));
    }
    // For validate the verdict is the result, so it is looked for on standard output and not among
    // the errors. The exit code is still 1.
    RunResult v = s.ToolOn({"validate"});
    EXPECT_EQ(1, v.status);
    EXPECT_TRUE(Has(v.out, "NOT valid")) << v.out;
    EXPECT_EQ(before, Snapshot(s.Lists()));
}

TEST(ToolBadInput, ADamagedListFileIsShownButNeverWrittenOver) {
    Sample s;
    const std::string file = s.Lists() + "播放列表-列表组1-默认列表.pl";
    qztest::WriteFileBytes(file, "<so><so n=\"x\"");
    const auto before = Snapshot(s.Lists());
    // Reading goes on past the damage: the exit code is 0, with a warning on the error stream and
    // a mark at the list in the tree.
    RunResult tree = s.ToolOn({"tree"});
    EXPECT_EQ(0, tree.status);
    EXPECT_TRUE(Has(tree.err, "warning: the list file")) << tree.err;
    EXPECT_TRUE(Has(tree.out, "FILE not readable XML")) << tree.out;
    // Only 默认列表 is damaged, yet a delete in 我的收藏 and a new list in 列表组2 are refused as well: one
    // unreadable list file stops each of these saving commands, whichever list it names.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"delete", "我的收藏", "1"},
                                                 {"dedupe", "默认列表"}, {"mklist", "列表组2", "x"}, {"save"}}) {
        RunResult r = s.ToolOn(args);
        EXPECT_EQ(1, r.status) << args[0];
        EXPECT_TRUE(Has(r.err, "nothing was changed")) << r.err;
    }
    EXPECT_EQ(1, s.ToolOn({"validate"}).status);
    EXPECT_EQ(before, Snapshot(s.Lists()));
}

}  // namespace
}  // namespace tooltest
