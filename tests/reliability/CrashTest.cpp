// Crash consistency: a child process saves over and over with changing
// contents and is killed (SIGKILL) at a random moment. Afterwards the file on
// disk must parse and hold exactly the last set whose save finished or the
// one whose save was under way: never a torn, empty or missing file; and the
// next save, whatever the dead process left behind, must work.

#include "Reliability.h"

#include "support/ListFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <random>

using namespace qztest;

namespace {

constexpr int kTrials = 200;

// What a saver child tells the parent, in memory both can see.
struct Progress {
    std::atomic<long> started;
    std::atomic<long> finished;
};

struct CrashPlan {
    // Saves set `n` (in whichever process calls it); false when it reported failure.
    std::function<bool(long n)> save;
    // The set on disk, or -1 when what is there is not a complete set.
    std::function<long()> read;
};

struct CrashFigures {
    long savesDone = 0;   // saves the killed children finished
    int earlierSet = 0;   // kills after which the file held the last finished set
    int laterSet = 0;     // ... the set whose save was under way (already in place)
};

CrashFigures KillWhileSaving(const CrashPlan& plan) {
    CrashFigures figures;
    Progress* progress = static_cast<Progress*>(
        mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(progress, MAP_FAILED);
    if (progress == MAP_FAILED) return figures;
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
        pid_t child = fork();
        if (child == 0) {
            for (long n = base + 1;; ++n) {
                progress->started = n;
                if (!plan.save(n)) _exit(3);
                progress->finished = n;
            }
        }
        EXPECT_GT(child, 0);
        if (child < 0) break;
        usleep(static_cast<useconds_t>(delay(rng)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself, status " << status;

        const long started = progress->started, finished = progress->finished;
        figures.savesDone += finished - base;
        const long onDisk = plan.read();
        if (onDisk == finished) ++figures.earlierSet;
        else if (onDisk == started) ++figures.laterSet;
        SCOPED_TRACE("trial " + std::to_string(trial));
        EXPECT_TRUE(onDisk == finished || onDisk == started)
            << "on disk: " << onDisk << ", finished " << finished << ", started " << started;

        next = started + 1;
        EXPECT_TRUE(plan.save(next)) << "the save after a crash failed";
        EXPECT_EQ(plan.read(), next);
        ++next;
    }
    munmap(progress, sizeof(Progress));
    return figures;
}

}  // namespace

TEST(CrashConsistency, ListFile) {
    TempDir dir;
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
    const CrashFigures figures = KillWhileSaving(plan);
    std::cout << "[ figures ] ListFile: " << kTrials << " kills after " << figures.savesDone
              << " finished saves; file held the last finished set " << figures.earlierSet
              << " times, the set being saved " << figures.laterSet << " times" << std::endl;
    delete top;
}

#include "support/MgrFixture.h"

#include "datadef/host/qzlib/Dir.h"
#include "datadef/manager/SongListMgr.h"

TEST(CrashConsistency, MainFile) {
    TempDir dir;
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
    const CrashFigures figures = KillWhileSaving(plan);
    std::cout << "[ figures ] MainFile: " << kTrials << " kills after " << figures.savesDone
              << " finished saves; file held the last finished set " << figures.earlierSet
              << " times, the set being saved " << figures.laterSet << " times" << std::endl;
}
