// What keeps a play-list folder whole under the tool: dry runs that touch
// nothing, one writer at a time, changes that land whole or not at all (a full
// disk, an interrupt), the fixed groups kept, and the leftovers of cut-off
// writers cleaned up.

#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tooltest {
namespace {

// Runs the tool on a sample folder and judges it by exit status, messages and the bytes left on
// disk. Each test builds its own Sample, so changes never carry over from one test to the next.
// The usual path is to snapshot the folder, run one or more commands, then compare a new snapshot
// or count songs through a fresh Tree. Competing writers are played by a lock held in the test's
// own process or by several tools started together, and a full disk by environment variables given
// to the child.
const std::string kDefault = "列表组1->默认列表";
const std::string kRunning = "列表组2->跑步歌单";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A process id that no process has now: a child that has ended (this test
// program, told to run no test).
long GonePid() {
    qztest::TempDir streams;
    qztest::ProcessIo io;
    io.stdoutPath = streams.file("out");
    io.stderrPath = streams.file("err");
    qztest::ChildProcess child;
    // The filter "-*" excludes every test, so the child ends at once with status 0 instead of
    // running this suite again.
    EXPECT_TRUE(qztest::StartProcess(qztest::CurrentExecutable(), {"--gtest_filter=-*"},
                                     qztest::CurrentEnvironment(), io, child));
    const long pid = child.pid;
    // The id names no process only once the child has ended and been waited for. The system may
    // hand it out again later, so callers should use it soon.
    EXPECT_EQ(0, qztest::WaitProcess(child));
    return pid;
}

TEST(ToolSafety, DryRunsTouchNothingOnDisk) {
    Sample s;
    const std::string archive = s.Scratch() + "lists.bak";
    // A real backup comes before both snapshots: `renew` needs an archive to read, and the archive
    // then belongs to the expected state of the scratch folder.
    ASSERT_EQ(0, s.ToolOn({"backup", archive}).status);
    const std::string fresh = s.Scratch() + "fresh.bak";
    const std::vector<std::vector<std::string>> commands = {
        {"rename", "我的收藏", "收藏夹"},
        {"rename", kRunning, "晨跑"},
        {"rmlist", kRunning},
        {"mklist", "列表组1", "新歌"},
        {"delete", kDefault, "1-3"},
        {"add", kDefault, s.Music() + "周杰伦 - 夜曲.mp3"},
        {"sort", kDefault, "name"},
        {"save"},
        {"backup", fresh},
        {"renew", archive},
    };
    const auto before = Snapshot(s.Lists());
    // The scratch folder is watched too, because `backup` would write there and not among the
    // lists: a dry run that created fresh.bak would leave the list folder equal and show up only
    // here.
    const auto scratch = Snapshot(s.Scratch());
    for (const auto& command : commands) {
        std::vector<std::string> args{"-n", s.Lists()};
        args.insert(args.end(), command.begin(), command.end());
        const RunResult r = s.Tool(args);
        EXPECT_EQ(0, r.status) << command[0] << ": " << r.err;
        // Compared after each command, not once at the end, so that a failure names the command
        // that wrote.
        EXPECT_EQ(before, Snapshot(s.Lists())) << command[0] << "\n" << r.out;
        EXPECT_EQ(scratch, Snapshot(s.Scratch())) << command[0];
    }
    // What it would have done is said.
    const RunResult rename = s.Tool({"-n", s.Lists(), "rename", "我的收藏", "收藏夹"});
    EXPECT_TRUE(Has(rename.out, "播放列表-列表组1-收藏夹.pl")) << rename.out;
}

TEST(ToolSafety, TheFixedGroupsAreNeitherRenamedNorDeleted) {
    Sample s;
    const auto before = Snapshot(s.Lists());
    const std::vector<std::vector<std::string>> commands = {
        {"rename", "HIFI_CD", "CDs"},   {"rename", "音乐电台", "Radio"}, {"rename", "列表组1", "我的"},
        {"rename", "列表组2", "列表组3"}, {"rmlist", "列表组2"},          {"rmlist", "HIFI_CD"},
        {"rmlist", "音乐电台"},          {"rename", "grouphist", "历史"}, {"rmlist", "groupplaying"},
    };
    for (const auto& command : commands) {
        const RunResult r = s.ToolOn(command);
        // These runs carry no -n, so an unchanged folder comes from the refusal itself and not
        // from a dry run.
        EXPECT_EQ(1, r.status) << command[0] << " " << command[1] << ": " << r.out;
        EXPECT_TRUE(Has(r.err, "cannot be")) << command[1] << ": " << r.err;
        EXPECT_EQ(before, Snapshot(s.Lists())) << command[0] << " " << command[1];
    }
    // Nor may a list of the top level take such a name.
    const RunResult r = s.ToolOn({"rename", "列表组2->欧美金曲", "HIFI_CD"});
    // This rename succeeds and changes the folder, so it has to come after the last comparison
    // with `before`.
    EXPECT_EQ(0, r.status) << "inside a group the name is an ordinary one: " << r.err;
}

TEST(ToolSafety, ASecondWriterWaitsForTheLockOrRefuses) {
    Sample s;
    const auto before = Snapshot(s.Lists());
    // A host (a player) holds the folder through the library's own call.
    QzPlatform::FolderLock host;
    ASSERT_EQ(QzPlatform::FolderLockResult::Locked, host.Lock(G(s.Lists()), 0));

    // With a wait of 0 the tool gives up at once; the later run without the option waits for the
    // lock instead.
    const RunResult refused = s.Tool({"--wait", "0", s.Lists(), "delete", kDefault, "1"});
    EXPECT_EQ(1, refused.status) << refused.out;
    // The lock is held by `host` inside this test program, so the process named in the message
    // must be this one.
    EXPECT_TRUE(Has(refused.err, "another writer (process " + std::to_string(qztest::CurrentProcessId()) + ")")) << refused.err;
    // `before` was taken with no lock held, so the lock is let go for the comparison and taken
    // again for the second half.
    host.Unlock();
    EXPECT_EQ(before, Snapshot(s.Lists()));
    ASSERT_EQ(QzPlatform::FolderLockResult::Locked, host.Lock(G(s.Lists()), 0));

    // Readers go on meanwhile; a writer waits, then lands its change.
    EXPECT_EQ(0, s.ToolOn({"songs", kDefault}).status);
    Started waiting = s.StartToolOn({"delete", kDefault, "1"});
    // Gives the child time to start and reach the lock. It must still be running afterwards, with
    // all 16 songs in place.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(StillRunning(waiting));
    EXPECT_EQ(16u, Tree(s.Lists()).Names(kDefault).size());
    // Must come before Finish: the child waits for this lock, and Finish waits for the child.
    host.Unlock();
    const RunResult landed = Finish(waiting);
    EXPECT_EQ(0, landed.status) << landed.err;
    EXPECT_TRUE(Has(landed.err, "waiting for another writer")) << landed.err;
    // One of the 16 songs is deleted, and only after the lock was released: 16 - 1 = 15.
    EXPECT_EQ(15u, Tree(s.Lists()).Names(kDefault).size());
    EXPECT_EQ(std::vector<std::string>{}, Temporaries(s.Lists()));
}

TEST(ToolSafety, ConcurrentWritersAllLandTheirChanges) {
    Sample s;
    const std::vector<std::string> running = Tree(s.Lists()).Names(kRunning);
    for (int round = 0; round < 3; ++round) {
        // A new name each round, so that `mklist` never meets the list made in the round before.
        const std::string name = "新歌" + std::to_string(round);
        std::vector<Started> writers;
        writers.push_back(s.StartToolOn({"add", kDefault, s.Music() + "周杰伦 - 夜曲.mp3"}));
        writers.push_back(s.StartToolOn({"delete", kRunning, "1"}));
        writers.push_back(s.StartToolOn({"mklist", "列表组1", name}));
        writers.push_back(s.StartToolOn({"sort", "列表组2->欧美金曲", "name"}));
        // All four writers are started before the first is waited for, so that they compete for
        // the folder. The counts below are read only when all have ended.
        for (Started& w : writers) {
            const RunResult r = Finish(w);
            EXPECT_EQ(0, r.status) << r.err;
        }
        Tree tree(s.Lists());
        // The default list starts with 16 songs and gains one a round: 17 after round 0, 19 after
        // round 2. A lost update would leave it short.
        EXPECT_EQ(17u + round, tree.Names(kDefault).size());
        // One song goes each round, so after round 2 the list is three shorter than at the start.
        // The sizes are unsigned, so the sample needs at least three songs here.
        EXPECT_EQ(running.size() - 1 - round, tree.Names(kRunning).size());
        EXPECT_NE(nullptr, tree.List("列表组1->" + name)) << name;
    }
    EXPECT_EQ(0, s.ToolOn({"validate"}).status);
    EXPECT_EQ(std::vector<std::string>{}, Temporaries(s.Lists()));
}

TEST(ToolSafety, AFullDiskLeavesTheFolderAsItWasAndSaysWhy) {
    Sample s;
    const auto before = Snapshot(s.Lists());
    struct Case {
        std::vector<std::string> faults, args;
        std::string file;  // the file named in the error
    };
    // With 0 bytes free, the first non-empty write to a watched file fails. QZ_FAULT_PATH matches
    // part of a path: "播放列表.pl" is found in the main file's name but not in "播放列表-列表组1-默认列表.pl",
    // so the list file is written and the failure comes at the later step.
    const Case cases[] = {
        // The rename moves the list files before the main file fails.
        {{"QZ_FAULT_SPACE=0"}, {"rename", "列表组1->我的收藏", "收藏夹"}, "播放列表.pl"},
        {{"QZ_FAULT_SPACE=0"}, {"delete", kDefault, "1"}, "播放列表-列表组1-默认列表.pl"},
        // The list file is written, then the main file fails: the list is put back.
        {{"QZ_FAULT_SPACE=0", "QZ_FAULT_PATH=播放列表.pl"}, {"delete", kDefault, "1"}, "播放列表.pl"},
        {{"QZ_FAULT_SPACE=0", "QZ_FAULT_PATH=播放列表.pl"}, {"mklist", "列表组1", "新歌"}, "播放列表.pl"},
        {{"QZ_FAULT_SPACE=0", "QZ_FAULT_PATH=播放列表.pl"}, {"rmlist", kRunning}, "播放列表.pl"},
    };
    for (const Case& c : cases) {
        const RunResult r = s.FaultyToolOn(c.faults, c.args);
        EXPECT_EQ(1, r.status) << c.args[0] << ": " << r.out;
        EXPECT_TRUE(Has(r.err, c.file + ": No space left on device")) << c.args[0] << ": " << r.err;
        EXPECT_TRUE(Has(r.err, "the folder is as it was")) << r.err;
        // All cases share one sample and one snapshot, so each must restore the folder fully
        // before the next can pass.
        EXPECT_EQ(before, Snapshot(s.Lists())) << c.args[0] << " " << c.args[1];
    }
    EXPECT_EQ(0, s.ToolOn({"validate"}).status);
}

TEST(ToolSafety, WhatCutOffWritersLeftIsRemovedByTheNextWriter) {
    Sample s;
    const std::string gone = std::to_string(GonePid());
    const std::string alive = std::to_string(qztest::CurrentProcessId());
    // Three of the names carry the id of the ended process, one of them inside CDList/; the
    // ".temp" name carries no id at all.
    const std::vector<std::string> stale = {
        ".播放列表.pl.qztmp." + gone + ".0",
        ".播放列表-列表组1-默认列表.pl.qzundo." + gone,
        "播放列表-列表组1-默认列表.pl.temp",
        "CDList/.播放列表.pl.qztmp." + gone + ".3",
    };
    // Differs from the first stale name only in its process id, which is this running program's,
    // so only the check for a living owner can spare it.
    const std::string live = ".播放列表.pl.qztmp." + alive + ".0";
    for (const std::string& f : stale) qztest::WriteFileBytes(s.Lists() + f, "<so>");
    qztest::WriteFileBytes(s.Lists() + live, "<so>");
    // Working folders: ours of a process that is gone, ours of a live one, the library's.
    const std::string work = s.Home() + "work/temp/";
    // The explicit std::string gives all three elements one type, which the braced list needs for
    // its type to be deduced.
    for (const std::string& d : {"qzlist." + gone, "qzlist." + alive, std::string("123456")}) {
        std::filesystem::create_directories(qztest::FsPath(work + d + "/temp/1"));
        // A file two levels down means the folder of the ended process can go only by a recursive
        // removal.
        qztest::WriteFileBytes(work + d + "/temp/1/copy.pl", "<pl/>");
    }

    // A reader leaves them.
    ASSERT_EQ(0, s.ToolOn({"tree"}).status);
    for (const std::string& f : stale) EXPECT_TRUE(std::filesystem::exists(qztest::FsPath(s.Lists() + f))) << f;

    const RunResult r = s.ToolOn({"delete", kDefault, "1"});
    ASSERT_EQ(0, r.status) << r.err;
    for (const std::string& f : stale) EXPECT_FALSE(std::filesystem::exists(qztest::FsPath(s.Lists() + f))) << f;
    EXPECT_TRUE(std::filesystem::exists(qztest::FsPath(s.Lists() + live)));
    EXPECT_FALSE(std::filesystem::exists(qztest::FsPath(work + "qzlist." + gone)));
    EXPECT_TRUE(std::filesystem::exists(qztest::FsPath(work + "qzlist." + alive)));
    EXPECT_TRUE(std::filesystem::exists(qztest::FsPath(work + "123456")));
    EXPECT_TRUE(Has(r.err, "left by an interrupted save")) << r.err;
}

TEST(ToolSafety, ABackupHoldsTheCdListsSoThatRenewRestoresTheWholeFolder) {
    Sample s;
    const std::string archive = s.Scratch() + "lists.bak";
    ASSERT_EQ(0, s.ToolOn({"backup", archive}).status);
    const auto before = Snapshot(s.Lists());
    const std::string bytes = qztest::ReadFileBytes(archive);
    const std::string cdBytes = qztest::ReadFileBytes(archive + ".cdlist");
    // The sample has CD lists, so their part of the backup must exist and hold something;
    // otherwise the comparisons below would prove little.
    ASSERT_FALSE(cdBytes.empty());
    EXPECT_TRUE(Has(s.Tool({"--help"}).out, "CDList")) << "--help says what a backup holds";

    // The CD lists are lost, and a list with them.
    std::filesystem::remove_all(qztest::FsPath(s.Lists() + "CDList"));
    // Leaves 6 of the 16 songs, so `renew` has both a shortened list and a missing CDList folder
    // to bring back.
    ASSERT_EQ(0, s.ToolOn({"delete", kDefault, "1-10"}).status);
    const RunResult renew = s.ToolOn({"renew", archive});
    ASSERT_EQ(0, renew.status) << renew.err;
    EXPECT_EQ(before, Snapshot(s.Lists()));
    EXPECT_EQ(2u, Tree(s.Lists()).Names("HIFI_CD->乐与怒").size());
    // `renew` only reads the archive: its bytes must stay the same, so that it can be used again.
    EXPECT_EQ(bytes, qztest::ReadFileBytes(archive));

    // On a full disk the older backup stays whole and the error says why.
    const RunResult full = s.FaultyToolOn({"QZ_FAULT_SPACE=0"}, {"backup", archive});
    EXPECT_EQ(1, full.status);
    EXPECT_TRUE(Has(full.err, "No space left on device")) << full.err;
    EXPECT_EQ(bytes, qztest::ReadFileBytes(archive));
    // Both files of the backup are checked, since replacing just one would leave a pair that
    // doesn't match.
    EXPECT_EQ(cdBytes, qztest::ReadFileBytes(archive + ".cdlist"));
    EXPECT_EQ(before, Snapshot(s.Lists()));
    // Only the two finished files may remain; a partly written temporary left by the failed backup
    // would be caught here.
    for (const auto& entry : std::filesystem::directory_iterator(qztest::FsPath(s.Scratch())))
        EXPECT_TRUE(entry.path().filename() == "lists.bak" || entry.path().filename() == "lists.bak.cdlist")
            << entry.path();
}

TEST(ToolSafety, AFolderWithoutCdListsIsBackedUpAndRenewed) {
    // qzgen without --cd: CDList/ holds only a CD-list main file naming no list.
    Sample s;
    // The folder ends in a slash because file names are appended to it directly.
    const std::string lists = s.Root() + "nocd/", archive = s.Scratch() + "nocd.bak";
    ASSERT_EQ(0, RunProgram(QZ_GEN_PATH, {"synthetic", lists, "-n", "2", "-m", "30"}, s.Home()).status);
    ASSERT_TRUE(std::filesystem::exists(qztest::FsPath(lists + "CDList/播放列表.pl")));
    const RunResult backup = s.Tool({lists, "backup", archive});
    ASSERT_EQ(0, backup.status) << backup.err;
    // With no CD list to save, no companion file is made, and `renew` below must succeed without
    // one.
    EXPECT_FALSE(std::filesystem::exists(qztest::FsPath(archive + ".cdlist")));

    const auto before = Snapshot(lists);
    std::filesystem::remove(qztest::FsPath(lists + "播放列表-列表组1-默认列表.pl"));
    const RunResult renew = s.Tool({lists, "renew", archive});
    ASSERT_EQ(0, renew.status) << renew.err;
    EXPECT_EQ(before, Snapshot(lists));
}

TEST(ToolLog, TheLibrarysLogCanBeTurnedOffFromTheEnvironment) {
    Sample s;
    const std::string logs = s.Home() + "log/";
    // Starts with no log folder, so whatever is found later was written by the runs below.
    std::filesystem::remove_all(qztest::FsPath(logs));
    // `songs` reads a list file, which the library logs at level 0.
    ASSERT_EQ(0, RunProgram(QZ_TOOL_PATH, {"-q", s.Lists(), "songs", "默认列表"}, s.Home(), {"QZDATADEF_LOG=off"}).status);
    // The folder may exist as long as it is empty. Existence is tested first because is_empty
    // throws for a missing path.
    EXPECT_FALSE(std::filesystem::exists(qztest::FsPath(logs)) && !std::filesystem::is_empty(qztest::FsPath(logs)));
    ASSERT_EQ(0, RunProgram(QZ_TOOL_PATH, {"-q", s.Lists(), "songs", "默认列表"}, s.Home(), {"QZDATADEF_LOG=2"}).status);
    EXPECT_FALSE(std::filesystem::exists(qztest::FsPath(logs + "BaseDataDef.txt"))) << "routine loads are level 0";
    ASSERT_EQ(0, s.Tool({"-q", s.Lists(), "songs", "默认列表"}).status);
    // The run without the variable comes last, since it creates the file that the earlier checks
    // need absent. It also shows that the same command does log by default, so the silence before
    // came from the variable.
    EXPECT_TRUE(std::filesystem::exists(qztest::FsPath(logs + "BaseDataDef.txt")));
}

}  // namespace
}  // namespace tooltest
