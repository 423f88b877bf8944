// Crash consistency: a child process saves over and over with changing
// contents and is killed (SIGKILL; TerminateProcess on Windows) at a random
// moment. Afterwards the file on disk must parse and hold exactly the last set
// whose save finished or the one whose save was under way: never a torn,
// empty or missing file; and the next save, whatever the dead process left
// behind, must work.
//
// On POSIX the child is a fork of the test. Windows has no fork: the child is
// this program again, running the same test as a saver (told so through
// QZ_CRASH_SAVER), which builds the same fixture in the parent's folder.

#include "Reliability.h"

#include "support/ListFixtures.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <random>

using namespace qztest;

namespace {

constexpr int kTrials = 200;

struct CrashPlan {
    // Saves set `n` (in whichever process calls it); false when it reported failure.
    std::function<bool(long n)> save;
    // The set on disk, or -1 when what is there is not a complete set.
    std::function<long()> read;
};

// What a saver child tells the parent, in memory both can see.
struct Progress {
    std::atomic<long> started;
    std::atomic<long> finished;
};
static_assert(std::atomic<long>::is_always_lock_free, "shared between processes");

// The folder the saves go to: a fresh one, or in a saver child the parent's.
class CrashFolder {
public:
    CrashFolder() {
        const char* saver = std::getenv("QZ_CRASH_SAVER");
        if (saver) {
            const std::string s(saver);
            path_ = s.substr(0, s.find('|'));
        } else {
            own_.reset(new TempDir);
            path_ = own_->path();
        }
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::unique_ptr<TempDir> own_;
    std::string path_;
};

// Saves from `n` on for ever, telling `progress` how far it got.
[[noreturn]] void SaveForEver(const CrashPlan& plan, Progress* progress, long n) {
    for (;; ++n) {
        progress->started = n;
        if (!plan.save(n)) std::_Exit(3);
        progress->finished = n;
    }
}


struct CrashFigures {
    long savesDone = 0;   // saves the killed children finished
    int earlierSet = 0;   // kills after which the file held the last finished set
    int laterSet = 0;     // ... the set whose save was under way (already in place)
};

#ifdef _WIN32
// A view of the named memory both processes see (made when `create`).
Progress* MapProgress(const std::string& name, bool create) {
    HANDLE mapping =
        create ? CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Progress),
                                    name.c_str())
               : OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    // The mapping stays for the life of the process, with the view.
    return mapping ? static_cast<Progress*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Progress)))
                   : nullptr;
}
#endif

// Starts a child that saves from `base + 1` on; false when none started.
bool StartSaver(const CrashPlan& plan, Progress* progress, const std::string& folder,
                const std::string& memory, long base, ChildProcess& child) {
#ifdef _WIN32
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> env = CurrentEnvironment();
    env.push_back("QZ_CRASH_SAVER=" + folder + "|" + memory + "|" + std::to_string(base + 1));
    ProcessIo io;
    io.stdoutPath = io.stderrPath = "NUL";
    (void)plan;
    if (!StartProcess(CurrentExecutable(),
                      {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()}, env, io,
                      child))
        return false;
    // Its start-up is no part of a save: wait until the first save is under way.
    while (progress->started == base && ProcessRunning(child)) SleepMicroseconds(100);
    return true;
#else
    (void)folder;
    (void)memory;
    const pid_t pid = fork();
    if (pid == 0) SaveForEver(plan, progress, base + 1);
    child.pid = pid;
    return pid > 0;
#endif
}

CrashFigures KillWhileSaving(const CrashPlan& plan, const CrashFolder& folder) {
    CrashFigures figures;
#ifdef _WIN32
    if (const char* saver = std::getenv("QZ_CRASH_SAVER")) {
        // The child: "folder|memory|first set".
        const std::string s(saver);
        const size_t a = s.find('|'), b = s.rfind('|');
        Progress* shared = MapProgress(s.substr(a + 1, b - a - 1), false);
        if (!shared) std::_Exit(4);
        SaveForEver(plan, shared, std::strtol(s.c_str() + b + 1, nullptr, 10));
    }
    const std::string memory = "Local\\qzcrash." + std::to_string(CurrentProcessId()) + "." +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Progress* progress = MapProgress(memory, true);
    EXPECT_NE(progress, nullptr);
    if (!progress) return figures;
#else
    const std::string memory;
    Progress* progress = static_cast<Progress*>(
        mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(progress, MAP_FAILED);
    if (progress == MAP_FAILED) return figures;
#endif
    new (progress) Progress{};

    // How long a save takes here, so that kills spread over a few of them.
    long next = 1;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(plan.save(next++));
    const auto perSave = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - t0) / 10;
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<long> delay(0, 4 * perSave.count() + 200);

    for (int trial = 0; trial < kTrials && !::testing::Test::HasFailure(); ++trial) {
        const long base = next - 1;
        progress->started = base;
        progress->finished = base;
        ChildProcess child;
        const bool started = StartSaver(plan, progress, folder.path(), memory, base, child);
        EXPECT_TRUE(started);
        if (!started) break;
        SleepMicroseconds(delay(rng));
        KillProcess(child);
        const int status = WaitProcess(child);
        EXPECT_EQ(137, status) << "the saver stopped by itself, status " << status;

        const long startedSet = progress->started, finished = progress->finished;
        figures.savesDone += finished - base;
        const long onDisk = plan.read();
        if (onDisk == finished) ++figures.earlierSet;
        else if (onDisk == startedSet) ++figures.laterSet;
        SCOPED_TRACE("trial " + std::to_string(trial));
        EXPECT_TRUE(onDisk == finished || onDisk == startedSet)
            << "on disk: " << onDisk << ", finished " << finished << ", started " << startedSet;

        next = startedSet + 1;
        EXPECT_TRUE(plan.save(next)) << "the save after a crash failed";
        EXPECT_EQ(plan.read(), next);
        ++next;
    }
#ifdef _WIN32
    UnmapViewOfFile(progress);
#else
    munmap(progress, sizeof(Progress));
#endif
    return figures;
}

}  // namespace

TEST(CrashConsistency, ListFile) {
    CrashFolder dir;
    Reports reports;
    CSongListBase* top = MakeList(nullptr, kPlayListsName);
    CSongListBase* group = MakeList(top, kGroup1Name);
    CSongListBase* list = MakeList(group, kDefaultListName);
    const std::string file = dir.path() + list->GetSaveFileName();

    CrashPlan plan;
    plan.save = [&](long n) {
        FillWithSet(list, n);
        reports.Clear();
        list->SaveToFile(dir.path());
        return reports.userActs.empty();
    };
    plan.read = [&]() -> long {
        std::vector<std::string> names;
        return ReadSongNames(file, names) ? WhichSet(names) : -1;
    };
    const CrashFigures figures = KillWhileSaving(plan, dir);
    std::cout << "[ figures ] ListFile: " << kTrials << " kills after " << figures.savesDone
              << " finished saves; file held the last finished set " << figures.earlierSet
              << " times, the set being saved " << figures.laterSet << " times" << std::endl;
    delete top;
}

#include "support/MgrFixture.h"

#include "datadef/host/qzlib/Dir.h"
#include "datadef/manager/SongListMgr.h"

TEST(CrashConsistency, MainFile) {
    CrashFolder dir;
    Reports reports;
    QzLib::Dir::SetQzPath(118, dir.path());
    TestFactory factory;
    CSongListMgr mgr(&factory);
    CSongListBase* top = NewList("top");
    mgr.AddSongList(nullptr, top, 0);
    const std::string mainFile = dir.file("main.pl");

    // Set n is a top list whose lists are named as the songs of set n.
    CrashPlan plan;
    plan.save = [&](long n) {
        for (CSongListBase* old : std::vector<CSongListBase*>(*top->GetChildrenVector())) {
            top->DettachChild(old);
            delete old;
        }
        for (const std::string& name : SongSet(n)) top->AttachChild(NewList(name), -1);
        return mgr.SaveSongListMainFile(nullptr, mainFile) == 1;
    };
    plan.read = [&]() -> long {
        CSongListBase* tree = nullptr;
        if (!mgr.LoadSongListFromXmlFile(mainFile, tree) || !tree) return -1;
        std::vector<std::string> names;
        for (CSongListBase* l : *tree->GetChildrenVector()) names.push_back(l->GetName());
        delete tree;
        return WhichSet(names);
    };
    const CrashFigures figures = KillWhileSaving(plan, dir);
    std::cout << "[ figures ] MainFile: " << kTrials << " kills after " << figures.savesDone
              << " finished saves; file held the last finished set " << figures.earlierSet
              << " times, the set being saved " << figures.laterSet << " times" << std::endl;
}
