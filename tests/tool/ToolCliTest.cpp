// The command line as scripts and people meet it: options anywhere, help and
// versions, exit codes, output for programs (--json, --tsv), "-" for the
// standard streams, and the man page and completion made from the same table.

#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace tooltest {
namespace {

// Group and list joined by "->", without the top list's name. The tests count on the sample's
// contents: 16 songs in this list and 5 in the next.
const std::string kDefault = "列表组1->默认列表";
const std::string kRunning = "列表组2->跑步歌单";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A parse error is recorded together with the text, and whatever value there is goes back to the
// caller, whose own checks then fail too. It has to be EXPECT, since ASSERT returns without a
// value and fits only void functions. Stray messages on the output would normally show up here as
// a parse error.
QzLib::Json::Value ParseJson(const std::string& text) {
    QzLib::Json::Value v;
    QzLib::Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(QzLib::Json::parseFromStream(builder, in, &v, &errors)) << errors << "\n" << text;
    return v;
}

// The line ends are dropped and a final one adds no empty line, but empty lines in between are
// kept; HelpCommands needs them to find the end of its section.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Tabs separate, so there is one more field than tabs, and an empty line counts as 1. A tab left
// unescaped inside a value raises the count, which is how the TSV test notices it.
size_t Fields(const std::string& line) { return static_cast<size_t>(std::count(line.begin(), line.end(), '\t')) + 1; }

// The command names of `qzlist --help`.
std::vector<std::string> HelpCommands(const std::string& help) {
    std::vector<std::string> names;
    bool in = false;
    for (const std::string& line : Lines(help)) {
        if (line == "commands:") {
            in = true;
        } else if (in && line.empty()) {
            // The blank line closes the section. Reading on would take words from later parts of
            // the help for command names.
            break;
        } else if (in) {
            // Reading by words skips the indent, and only the first word, the name, is kept; the
            // description after it is left.
            std::istringstream words(line);
            std::string name;
            words >> name;
            names.push_back(name);
        }
    }
    return names;
}

TEST(ToolCli, OptionsStandAnywhereAndDoubleDashEndsThem) {
    Sample s;
    const auto before = Snapshot(s.Lists());
    // A global option after the command's arguments: a dry run, nothing saved.
    RunResult late = s.ToolOn({"delete", "默认列表", "1", "-n"});
    // Had -n been taken for another argument of delete, the run would have failed or removed the
    // song; the snapshot below covers the second.
    ASSERT_EQ(0, late.status) << late.err;
    EXPECT_TRUE(Has(late.out, "dry run")) << late.out;
    EXPECT_EQ(before, Snapshot(s.Lists()));
    // --main=NAME and --main NAME, before the folder or after the command.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--main=播放列表.pl", s.Lists(), "songs", "默认列表"},
          {s.Lists(), "songs", "默认列表", "--main", "播放列表.pl"},
          {s.Lists(), "-q", "songs", "--long", "默认列表"}}) {
        // Tool rather than ToolOn, because where the folder stands among the options is part of
        // what is tested. The last row also puts an option between the folder and the command, and
        // another before the list's name.
        RunResult r = s.Tool(args);
        EXPECT_EQ(0, r.status) << args[0] << ": " << r.err;
        EXPECT_TRUE(Has(r.out, "晴天")) << r.out;
    }
    // After "--" a word that looks like an option is a name.
    RunResult made = s.ToolOn({"mklist", "列表组2", "--", "-x"});
    ASSERT_EQ(0, made.status) << made.err;
    // Read back through the library, so the tool's own report is not the only evidence that the
    // list was made under that name.
    ASSERT_NE(nullptr, Tree(s.Lists()).List("列表组2->-x"));
    // The short name is enough to find the list, and the marker is needed here too. The list is
    // new, hence 0 songs.
    RunResult shown = s.ToolOn({"songs", "--", "-x"});
    EXPECT_EQ(0, shown.status) << shown.err;
    EXPECT_TRUE(Has(shown.out, "0 songs")) << shown.out;
}

TEST(ToolCli, BadCommandLinesExitTwoAndSayWhy) {
    Sample s;
    // The error text doubles as the row's label in the failure message.
    struct Case {
        std::vector<std::string> args;  // after the folder
        const char* error;
    };
    // Each row breaks one rule: an option the command does not have, a missing value, a value
    // where none belongs, two options that exclude each other, a direction for an order without
    // one, a data format for a command that prints no data, and a bad value for a global option.
    // --hits is a real option, of search, so options must be checked against the command in use.
    const Case cases[] = {
        {{"songs", "默认列表", "--bogus"}, "songs: unknown option --bogus"},
        {{"tree", "--hits"}, "tree: unknown option --hits"},
        {{"songs", "默认列表", "--main"}, "--main needs a value"},
        {{"tree", "--json=1"}, "--json takes no value"},
        {{"sort", "默认列表", "name", "--asc", "--desc"}, "not both"},
        {{"sort", "默认列表", "random", "--asc"}, "has no direction"},
        {{"add", "默认列表", "x.mp3", "--json"}, "add prints no data"},
        {{"--method=fast", "tree"}, "unknown loading method"},
    };
    // The sort and add rows name a real list, so a tool that acted before it had checked the whole
    // command line would be caught by this comparison.
    const auto before = Snapshot(s.Lists());
    for (const Case& c : cases) {
        RunResult r = s.ToolOn(c.args);
        EXPECT_EQ(2, r.status) << c.error << ": " << r.err;
        EXPECT_TRUE(Has(r.err, c.error)) << r.err;
    }
    EXPECT_EQ(before, Snapshot(s.Lists()));
}

TEST(ToolCli, VersionHelpAndExitCodes) {
    Sample s;
    RunResult v = s.Tool({"--version"});
    EXPECT_EQ(0, v.status);
    EXPECT_TRUE(Has(v.out, "qzlist ")) << v.out;
    // The expected version comes from the library this test is linked with, so the check needs no
    // edit when the version changes.
    EXPECT_TRUE(Has(v.out, std::string("QzDataDef library ") + QzDataDefVersion())) << v.out;

    RunResult help = s.Tool({"--help"});
    EXPECT_EQ(0, help.status);
    for (const char* code : {"0  done", "1  the command failed", "2  bad command line", "3  a fault"})
        EXPECT_TRUE(Has(help.out, code)) << code;
    // The names are taken from the help itself, so a new command is covered by the loop below
    // without a change here. The fixed names checked next guard against a parse that finds few or
    // none, with which that loop would pass having tested little.
    const std::vector<std::string> commands = HelpCommands(help.out);
    for (const char* c : {"tree", "lists", "songs", "search", "sort", "add", "import", "export", "validate", "renew"})
        EXPECT_NE(commands.end(), std::find(commands.begin(), commands.end(), c)) << c << "\n" << help.out;
    // Each command's own help, with or without a folder before it.
    for (const std::string& c : commands) {
        // The folder is optional for help: both forms must give the command's usage and exit 0.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{c, "--help"}, {s.Lists(), c, "-h"}}) {
            RunResult r = s.Tool(args);
            EXPECT_EQ(0, r.status) << c;
            // Position 0 means that the output begins with the usage line; merely containing it is
            // not enough.
            EXPECT_EQ(0u, r.out.find("usage: qzlist [options] FOLDER " + c)) << r.out;
            EXPECT_TRUE(Has(r.out, "exit codes:")) << c;
        }
    }
    EXPECT_TRUE(Has(s.Tool({"sort", "--help"}).out, "--desc"));
    // Two ways to ask must print the same bytes, so neither can have a text of its own that drifts
    // from the other.
    EXPECT_EQ(s.Tool({"sort", "--help"}).out, s.Tool({"help", "sort"}).out);
    EXPECT_EQ(help.out, s.Tool({"help"}).out);

    RunResult gen = RunProgram(QZ_GEN_PATH, {"--help"}, s.Root() + "home");
    EXPECT_EQ(0, gen.status);
    EXPECT_TRUE(Has(gen.out, "usage: qzgen")) << gen.out;
    EXPECT_EQ(2, RunProgram(QZ_GEN_PATH, {"frobnicate"}, s.Root() + "home").status);
    // Help after a mode is help, and an option is never taken for the folder.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"synthetic", "--help"}, {"synthetic", "-h"}, {"sample", "--help"}, {"synthetic", "x", "--help"}}) {
        gen = RunProgram(QZ_GEN_PATH, args, s.Root() + "home");
        EXPECT_EQ(0, gen.status) << args[1];
        EXPECT_TRUE(Has(gen.out, "usage: qzgen")) << args[1];
    }
    // Here -n stands where the folder is expected. It must be refused as a bad command line and
    // not become a folder of that name.
    EXPECT_EQ(2, RunProgram(QZ_GEN_PATH, {"synthetic", "-n", "1", "-m", "2"}, s.Root() + "home").status);
    // Every word that a faulty parse could have taken for the output folder in the runs above is
    // looked for where it would have been made. "x" is among them because help after a folder must
    // not generate anything either.
    for (const char* made : {"--help", "-h", "x", "-n"})
        EXPECT_FALSE(std::filesystem::exists(qztest::FsPath(s.Root() + "home/" + made))) << made;
}

// 20,000 songs step past 2038 in 32-bit add times; the generator must stay in
// range (the sanitized build stops on a signed overflow).
TEST(ToolCli, ALargeSyntheticFolderKeepsItsAddTimesInRange) {
    Sample s;
    const std::string many = s.Root() + "many/";
    const RunResult gen = RunProgram(QZ_GEN_PATH, {"synthetic", many, "-n", "1", "-m", "20000"}, s.Root() + "home");
    ASSERT_EQ(0, gen.status) << gen.err;
    const QzLib::Json::Value songs = ParseJson(s.Tool({many, "songs", "默认列表", "--json"}).out);
    // Asserted first, because the loop would check nothing if the list came back empty.
    ASSERT_EQ(20000u, songs["songs"].size());
    for (const QzLib::Json::Value& song : songs["songs"]) {
        // Read as 64-bit values, so that a time past the 32-bit range arrives as it is and fails
        // the upper bound. The lower bound catches one that wrapped round to a negative number.
        // ASSERT stops at the first bad song rather than printing thousands of failures.
        ASSERT_GE(song["added"].asInt64(), 1420070400) << song["pos"].asInt();
        ASSERT_LE(song["added"].asInt64(), INT32_MAX) << song["pos"].asInt();
    }
}

// On Linux, /dev/full accepts an open but fails each write with "no space left". An exit code of 0
// here would let a script take a truncated export for a complete one.
TEST(ToolCli, AFullStandardOutputIsAFailure) {
    Sample s;
    RunIo full;
    full.stdoutPath = "/dev/full";
    // Short output can stay in the stream's buffer until the final flush, so the error may show
    // only there, after the command has done its work.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"tree"}, {"songs", "默认列表", "--json"}, {"--help"}}) {
        // Help runs without a folder; the other two need it in front.
        RunResult r = args[0] == "--help" ? s.Tool(args, full) : s.ToolOn(args, full);
        EXPECT_EQ(1, r.status) << args[0] << ": " << r.err;
        EXPECT_TRUE(Has(r.err, "cannot write the output: No space left on device")) << r.err;
    }
    // Output larger than the stream's buffer fails while it is written.
    const std::string many = s.Root() + "many/";
    ASSERT_EQ(0, RunProgram(QZ_GEN_PATH, {"synthetic", many, "-n", "1", "-m", "8000"}, s.Home()).status);
    for (const std::string form : {"", "--tsv", "--json"}) {
        std::vector<std::string> args{many, "songs", "默认列表"};
        // The empty form stands for plain text and adds no argument; pushing it would give the
        // tool an extra empty word.
        if (!form.empty()) args.push_back(form);
        RunResult r = s.Tool(args, full);
        EXPECT_EQ(1, r.status) << form << ": " << r.err;
        EXPECT_TRUE(Has(r.err, "cannot write the output: No space left on device")) << form << ": " << r.err;
    }
}

TEST(ToolSort, AscAndDescFixTheDirectionAndTheBareFormCycles) {
    Sample s;
    // The flags of one run and the direction the saved list must have after it. The steps share
    // one folder, so each begins with what the one before it saved, and their order matters.
    struct Step {
        std::vector<std::string> flags;
        int asc;
    };
    // --desc twice stays descending; the bare form then flips; --asc sets it.
    const Step steps[] = {{{"--desc"}, 0}, {{"--desc"}, 0}, {{}, 1}, {{}, 0}, {{"--asc"}, 1}, {{"--asc"}, 1}};
    for (const Step& step : steps) {
        // The type is artist each time, so only the flags and the saved direction decide: 0, 0,
        // then the bare form flips to 1 and back to 0, then 1, 1.
        std::vector<std::string> args{"sort", kDefault, "artist"};
        args.insert(args.end(), step.flags.begin(), step.flags.end());
        RunResult r = s.ToolOn(args);
        ASSERT_EQ(0, r.status) << r.err;
        // Loaded from disk in each round, so it is the saved state that is checked and not what
        // the tool printed.
        Tree tree(s.Lists());
        EXPECT_EQ(1u, tree.List(kDefault)->GetDwSortType());
        EXPECT_EQ(step.asc, tree.List(kDefault)->IsAscSort()) << r.out;
        const std::vector<CSongInfoBase*> songs = tree.Songs(kDefault);
        // The artists are compared as stored bytes. The comparison is strict in both directions,
        // as is_sorted requires, so songs by the same artist may stand in any order among
        // themselves.
        EXPECT_TRUE(std::is_sorted(songs.begin(), songs.end(), [&](CSongInfoBase* a, CSongInfoBase* b) {
            const int c = std::strcmp(a->GetArtist().c_str(), b->GetArtist().c_str());
            return step.asc ? c < 0 : c > 0;
        }));
    }
}

TEST(ToolNames, NamesTooLongAreRefusedNotCut) {
    Sample s;
    std::string longest, tooLong;
    // The limit counts GBK bytes. 歌 takes two of them, so 64 make exactly 128 and one more makes
    // 130. In UTF-8 the longest name has 192 bytes, so a check made on the command line's own text
    // would wrongly refuse it.
    for (int i = 0; i < 64; ++i) longest += "歌";
    tooLong = longest + "歌";
    const auto before = Snapshot(s.Lists());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"mklist", "列表组2", tooLong}, {"rename", "跑步歌单", tooLong},
          {"mklist", "列表组2", std::string(129, 'a')}}) {
        RunResult r = s.ToolOn(args);
        EXPECT_EQ(1, r.status) << args[0];
        EXPECT_TRUE(Has(r.err, "list names are at most 128")) << r.err;
    }
    EXPECT_EQ(before, Snapshot(s.Lists()));
    // 128 bytes is a name, kept whole, with its file.
    ASSERT_EQ(0, s.ToolOn({"rename", "跑步歌单", longest}).status);
    Tree tree(s.Lists());
    EXPECT_NE(nullptr, tree.List("列表组2->" + longest));
    // With the top list and the group in front and ".pl" behind, the file name comes to 219 bytes
    // in UTF-8, which fits the 255 that common file systems allow.
    EXPECT_TRUE(std::filesystem::exists(qztest::FsPath(s.Lists() + "播放列表-列表组2-" + longest + ".pl")));
}

TEST(ToolSongs, RemovingACdListCountsItsSongsAndShowsANativePath) {
    Sample s;
    RunResult r = s.ToolOn({"rmlist", "HIFI_CD->乐与怒"});
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(Has(r.out, "with 2 songs")) << r.out;
    // The file of a CD list lies in the CDList folder below the others, and the report must name
    // that place.
    EXPECT_TRUE(Has(r.out, "removed " + s.Lists() + "CDList/播放列表-HIFI_CD-乐与怒.pl")) << r.out;
    EXPECT_FALSE(Has(r.out, "\\")) << r.out;
}

TEST(ToolSongs, TheUnknownExtensionErrorNamesEveryExtensionAddTakes) {
    Sample s;
    qztest::WriteFileBytes(s.Scratch() + "notes.txt", "x");
    RunResult r = s.ToolOn({"add", "默认列表", s.Scratch() + "notes.txt"});
    ASSERT_EQ(1, r.status);
    const size_t at = r.err.find("(extensions: ");
    ASSERT_NE(std::string::npos, at) << r.err;
    // 13 is the length of "(extensions: ", so this cuts out the text between it and the closing
    // bracket. Reading it by words then gives one extension at a time.
    std::istringstream listed(r.err.substr(at + 13, r.err.find(')', at) - at - 13));
    std::set<std::string> shown;
    for (std::string e; listed >> e;) {
        shown.insert(e);
        // This direction shows that the message promises nothing the library would refuse; the
        // loop over the candidates shows that it leaves nothing out.
        EXPECT_NE(NSF_UNKNOWN, MusicFormat(e, 0)) << e << " is listed but not taken";
    }
    // Every extension-like text the library takes is listed.
    std::vector<std::string> candidates = SongFileExtense();
    // The library's own list is not complete, so further extensions are tried as well. Some of
    // them may be unknown to it: MusicFormat filters those out below, so an extra candidate does
    // no harm.
    for (const char* e : {"wma", "mp3", "ape", "flac", "cda", "wav", "ogg", "aac", "ac3", "m4a", "mid", "tta",
                          "wavpack", "dsd", "dsf", "iff", "mkv", "mp4", "wmv", "mp1", "mp2", "cue", "video"})
        candidates.push_back(e);
    for (const std::string& e : candidates)
        if (MusicFormat(e, 0) != NSF_UNKNOWN) {
            EXPECT_TRUE(shown.count(e)) << e << " is taken but not listed";
        }
    // And add takes one that the library's own extension list lacks.
    std::filesystem::copy_file(qztest::FsPath(s.Music() + "周杰伦 - 夜曲.mp3"), qztest::FsPath(s.Scratch() + "Artist - Piece.dsf"));
    // The bytes of an MP3 under a .dsf name will do, since the point is only that add accepts the
    // extension.
    EXPECT_EQ(0, s.ToolOn({"add", "默认列表", s.Scratch() + "Artist - Piece.dsf"}).status);
}

TEST(ToolOutput, JsonHasTheDocumentedShape) {
    Sample s;
    const QzLib::Json::Value tree = ParseJson(s.ToolOn({"tree", "--json"}).out);
    // These totals and the counts below belong to the sample folder; a change to the sample has to
    // be followed here.
    EXPECT_EQ(45u, tree["total_songs"].asUInt());
    EXPECT_EQ(6u, tree["total_lists"].asUInt());
    EXPECT_EQ("播放列表", tree["top"].asString());
    const QzLib::Json::Value& group1 = tree["lists"][0];
    EXPECT_EQ("group", group1["kind"].asString());
    // A group holds lists and has no song count of its own. Null keeps it apart from an empty
    // list, which would show 0. A missing member reads as null too, so either form passes.
    EXPECT_TRUE(group1["songs"].isNull());
    const QzLib::Json::Value& favourites = group1["lists"][1];
    EXPECT_EQ("播放列表->列表组1->我的收藏", favourites["full_name"].asString());
    EXPECT_EQ(8u, favourites["songs"].asUInt());
    EXPECT_EQ("artist", favourites["sort"]["type"].asString());
    EXPECT_TRUE(favourites["sort"]["ascending"].asBool());
    EXPECT_EQ(s.Lists() + "播放列表-列表组1-我的收藏.pl", favourites["file"].asString());

    const QzLib::Json::Value songs = ParseJson(s.ToolOn({"songs", kDefault, "--json"}).out);
    EXPECT_EQ(16u, songs["count"].asUInt());
    ASSERT_EQ(16u, songs["songs"].size());
    // Array elements count from 0 but "pos" counts from 1, as the positions on the command line
    // do.
    const QzLib::Json::Value& first = songs["songs"][0];
    EXPECT_EQ(1, first["pos"].asInt());
    EXPECT_EQ("晴天", first["name"].asString());
    EXPECT_EQ("周杰伦", first["artist"].asString());
    EXPECT_EQ(87, first["played"].asInt());
    EXPECT_EQ("mp3", first["local"]["format"].asString());
    EXPECT_EQ("mp3", first["net"][0].asString());

    const QzLib::Json::Value hits = ParseJson(s.ToolOn({"search", kDefault, "zjl", "--hits", "--json"}).out);
    EXPECT_EQ(5, hits["hits"].asInt());
    EXPECT_EQ("zjl", hits["query"].asString());
    ASSERT_EQ(5u, hits["songs"].size());
    // With --hits the rows that do not match are left out, so the mark must be true on each one
    // that remains.
    for (const QzLib::Json::Value& song : hits["songs"]) EXPECT_TRUE(song["hit"].asBool());

    const QzLib::Json::Value names = ParseJson(s.ToolOn({"lists", "--json"}).out);
    ASSERT_TRUE(names.isArray());
    EXPECT_EQ("播放列表->列表组1->默认列表", names[1].asString());

    // A changing command that prints its list keeps its messages off stdout.
    RunResult sorted = s.ToolOn({"sort", kDefault, "name", "--json"});
    // The parse below succeeds only if standard output holds the JSON alone; the "saved" message
    // has to be on the error stream.
    ASSERT_EQ(0, sorted.status) << sorted.err;
    EXPECT_EQ("sorted", ParseJson(sorted.out)["order"].asString());
    EXPECT_TRUE(Has(sorted.err, "saved")) << sorted.err;

    QzLib::Json::Value valid = ParseJson(s.ToolOn({"validate", "--json"}).out);
    EXPECT_TRUE(valid["valid"].asBool());
    EXPECT_EQ(6u, valid["read_back"].asUInt());
    // The damage comes last, because the checks above need the whole folder.
    qztest::WriteFileBytes(s.Lists() + "播放列表-列表组2-跑步歌单.pl", "<so><so n=");
    RunResult bad = s.ToolOn({"validate", "--json"});
    EXPECT_EQ(1, bad.status);
    valid = ParseJson(bad.out);
    EXPECT_FALSE(valid["valid"].asBool());
    // Exactly one problem, so the damaged file is not reported twice and no healthy list is
    // blamed. The assertion also guards the index used next.
    ASSERT_EQ(1u, valid["problems"].size());
    EXPECT_EQ("播放列表->列表组2->跑步歌单", valid["problems"][0]["list"].asString());
}

TEST(ToolOutput, TsvIsOneEscapedRowPerSong) {
    Sample s;
#ifndef _WIN32
    // A tab in a file name becomes a tab in the song's title.
    const std::string odd = s.Scratch() + "Artist - Tab\there.mp3";
    std::filesystem::copy_file(qztest::FsPath(s.Music() + "周杰伦 - 夜曲.mp3"), qztest::FsPath(odd));
    // The artist and the title come from the file name, split at " - ": "Artist" and then the rest
    // with its tab, without the extension.
    ASSERT_EQ(0, s.ToolOn({"add", kRunning, odd}).status);
#else
    // Windows file names hold no tab: the song gets it from the library instead.
    const std::string odd = s.Scratch() + "Artist - Tab here.mp3";
    std::filesystem::copy_file(qztest::FsPath(s.Music() + "周杰伦 - 夜曲.mp3"), qztest::FsPath(odd));
    ASSERT_EQ(0, s.ToolOn({"add", kRunning, odd}).status);
    {
        Tree tree(s.Lists());
        const std::vector<CSongInfoBase*> songs = tree.Songs(kRunning);
        // The list had 5 songs and add puts the new one last, so it is the one at index 5.
        ASSERT_EQ(6u, songs.size());
        songs[5]->SetSongName("Tab\there");
        // The tool is a process of its own and sees only what is on disk, so the new name must be
        // saved before the next run.
        tree.List(kRunning)->SaveToFile(s.Lists());
    }
#endif
    RunResult r = s.ToolOn({"songs", kRunning, "--tsv"});
    ASSERT_EQ(0, r.status) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // One header and six songs. A line break left unescaped in a value would add a line.
    ASSERT_EQ(7u, lines.size()) << r.out;
    EXPECT_EQ("pos\tname\tartist\talbum\tserial\tadded\tplayed\tsource", lines[0]);
    // The eight columns have seven tabs between them. The song's own tab, if written raw, would
    // make nine fields in its row.
    for (const std::string& line : lines) EXPECT_EQ(8u, Fields(line)) << line;
    // The title's tab must appear as a backslash and a "t", two characters, so that a program can
    // split at tabs first and undo the escapes afterwards.
    EXPECT_EQ(0u, lines[6].find("6\tTab\\there\tArtist\t")) << lines[6];

    const std::vector<std::string> tree = Lines(s.ToolOn({"tree", "--tsv"}).out);
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ("full_name\tkind\tsongs\tfile\tflags\tproblem", tree[0]);
    bool found = false;
    for (const std::string& line : tree) {
        EXPECT_EQ(6u, Fields(line)) << line;
        // Six songs and not five: the row reflects the add made above.
        found = found || line.find("播放列表->列表组2->跑步歌单\tlist\t6\t") == 0;
    }
    EXPECT_TRUE(found);
    RunResult search = s.ToolOn({"search", kRunning, "tab", "--tsv"});
    // Search puts a "hit" column in front of "pos"; the seven characters compared are these two
    // names and the tab between them.
    EXPECT_EQ("hit\tpos", Lines(search.out)[0].substr(0, 7));
}

TEST(ToolFiles, DashIsStandardInputOrOutput) {
    Sample s;
    RunResult exported = s.ToolOn({"export", kDefault, "-"});
    ASSERT_EQ(0, exported.status) << exported.err;
    EXPECT_EQ(0u, exported.out.find("<?xml")) << exported.out.substr(0, 80);
    // The report goes to the error stream because standard output carries the list itself; a
    // message mixed in would spoil the text that is fed back below.
    EXPECT_TRUE(Has(exported.err, "exported 16 songs")) << exported.err;
    // What went out comes back in.
    RunIo io;
    // Only a pointer is kept, so the string must live until the run is over. The same io is
    // pointed at other strings further down.
    io.input = &exported.out;
    RunResult opened = s.ToolOn({"open", kRunning, "-"}, io);
    ASSERT_EQ(0, opened.status) << opened.err;
    EXPECT_TRUE(Has(opened.out, "added 16 songs from standard input")) << opened.out;
    // The 5 songs it had and the 16 opened; open adds to a list and does not replace it.
    EXPECT_EQ(21u, Tree(s.Lists()).Songs(kRunning).size());

    // Another format by name: its text on stdout, the report on stderr.
    RunResult m3u = s.ToolOn({"export", kDefault, "-", "--format", "m3u8"});
    ASSERT_EQ(0, m3u.status) << m3u.err;
    EXPECT_EQ(0u, m3u.out.find("#EXTM3U")) << m3u.out.substr(0, 80);
    EXPECT_TRUE(Has(m3u.err, "wrote standard output")) << m3u.err;

    const std::string old = qztest::ReadFileBytes(s.OldFile());
    io.input = &old;
    // Standard input has no file name or extension, so the format is stated.
    RunResult imported = s.ToolOn({"import", "我的收藏", "-", "--format", "old"}, io);
    ASSERT_EQ(0, imported.status) << imported.err;
    EXPECT_GT(Tree(s.Lists()).Songs("列表组1->我的收藏").size(), 8u);
    const std::string junk = "not xml";
    io.input = &junk;
    // Taken after the successful imports: only the failing run must leave no trace.
    const auto before = Snapshot(s.Lists());
    EXPECT_EQ(1, s.ToolOn({"open", kRunning, "-"}, io).status);
    EXPECT_EQ(before, Snapshot(s.Lists()));
    // No scratch file is left behind.
    EXPECT_TRUE(std::filesystem::is_empty(qztest::FsPath(s.Root() + "home/tmp")));
}

TEST(ToolRead, SongsReadsOnlyTheMainFilesAndItsOwnList) {
    Sample s;
    // Another list's file is damaged: reading a list that is not it never
    // meets it, while the tree (which checks every file) does.
    qztest::WriteFileBytes(s.Lists() + "播放列表-列表组2-跑步歌单.pl", "<so><so n=");
    // Three commands that each read one list, none of them the damaged one. Exit code 0 alone
    // would not show that the file was left unread, so the messages are searched for its name as
    // well.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"songs", kDefault}, {"search", kDefault, "zjl"}, {"export", kDefault, "-"}}) {
        RunResult r = s.ToolOn(args);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_FALSE(Has(r.err, "跑步歌单")) << args[0] << ": " << r.err;
    }
    EXPECT_TRUE(Has(s.ToolOn({"tree"}).err, "跑步歌单"));
    // The counterpart: when the damaged list is the one asked for, the tool must say so rather
    // than show it as simply empty.
    RunResult own = s.ToolOn({"songs", kRunning});
    EXPECT_TRUE(Has(own.err, "not readable XML")) << own.err;
}

TEST(ToolDocs, ManPageAndCompletionFollowTheCommandTable) {
    Sample s;
    // The stored man page and completion script are compared byte for byte with what the tool
    // prints. After a change to the commands or options both have to be generated again, or this
    // test fails.
    const std::string man = qztest::ReadFileBytes(QZ_TOOL_MAN);
    const std::string completion = qztest::ReadFileBytes(QZ_TOOL_COMPLETION);
    ASSERT_FALSE(man.empty());
    ASSERT_FALSE(completion.empty());
    EXPECT_EQ(man, s.Tool({"--man"}).out);
    EXPECT_EQ(completion, s.Tool({"--completion"}).out);
    for (const std::string& c : HelpCommands(s.Tool({"--help"}).out)) {
        // .SS opens a subsection in roff. The line break in front makes sure that a heading is
        // found and not a mention within the text.
        EXPECT_TRUE(Has(man, "\n.SS " + c)) << c;
        // Every option of the command's help is in the man page (roff writes "-" as "\-").
        for (const std::string& line : Lines(s.Tool({c, "--help"}).out)) {
            // Only lines that begin with two spaces and "--" describe a long option; usage and
            // explanations are passed over.
            if (line.compare(0, 4, "  --") != 0) continue;
            // Takes the word from column 2 to the next space: in "  --desc  text" that space is at
            // 8, which gives the 6 characters "--desc". With no further space the length is huge
            // and substr takes the rest of the line.
            std::string option = line.substr(2, line.find(' ', 2) - 2), roff;
            // "--desc" becomes "\-\-desc", the form the man page must have.
            for (char ch : option) roff += ch == '-' ? std::string("\\-") : std::string(1, ch);
            EXPECT_TRUE(Has(man, ".B " + roff)) << c << " " << option;
            EXPECT_TRUE(Has(completion, option)) << c << " " << option;
        }
    }
#ifndef _WIN32  // bash, which runs the completion, is no Windows shell
    // The completion itself, run by bash: commands, options, list names from the folder.
    const std::string toolDir = qztest::FsPath(QZ_TOOL_PATH).parent_path().u8string();
    // Sets up what bash hands to a completion function, calls it and prints the answers one to a
    // line. The word being completed is the last one: for "qzlist FOLDER so" there are three words
    // and COMP_CWORD is 2. The words are pasted into the script as shell text, so the callers
    // quote the folder themselves.
    auto complete = [&](const std::string& words) {
        const std::string script = "PATH='" + toolDir + "':$PATH; source '" + std::string(QZ_TOOL_COMPLETION) +
                                   "'; COMP_WORDS=(" + words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _qzlist; "
                                   "printf '%s\\n' \"${COMPREPLY[@]}\"";
        return RunProgram("/bin/bash", {"-c", script}, s.Root() + "home").out;
    };
    EXPECT_EQ("songs\nsort\n", complete("qzlist '" + s.Lists() + "' so"));
    EXPECT_TRUE(Has(complete("qzlist '" + s.Lists() + "' sort 默认列表 name --d"), "--desc"));
    // List names are offered in the slash form, which needs no quoting, whereas the ">" of "->"
    // would be a redirection to the shell.
    EXPECT_EQ("列表组1/默认列表\n列表组1/我的收藏\n", complete("qzlist -q '" + s.Lists() + "' songs 列表组1/"));
    EXPECT_EQ("HIFI_CD/乐与怒\n", complete("qzlist '" + s.Lists() + "' --json songs HIFI_CD/"));
#endif
}

}  // namespace
}  // namespace tooltest
