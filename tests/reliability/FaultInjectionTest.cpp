// I/O errors injected through the platform seam: every save and every
// backup or renewal is run once per file-system call it makes, with that call
// failing (once, and from then on). Each run must report failure the way the
// operation's contract says, leave the previous file or folder as it was, and
// not stand in the way of the next attempt, which must succeed.

#include "FaultEnv.h"
#include "Reliability.h"

#include "support/ListFixtures.h"
#include "support/TempDir.h"

#include "datadef/host/platform/Platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace qztest;

namespace {

struct FaultPlan {
    // Puts the files on disk back as they were before the operation.
    std::function<void()> prepare;
    // Runs the operation; true when it reported success.
    std::function<bool()> run;
    // Checks the disk after a run that reported `ok`.
    std::function<void(bool ok)> verify;
};

// Runs the plan with every call failed in turn; returns the number of runs in
// which a fault was injected.
long ForEveryFault(const FaultPlan& plan) {
    FaultEnv env;
    plan.prepare();
    {
        ScopedEnv scope(&env);
        env.Arm(FaultEnv::Mode::Never, 0);
        EXPECT_TRUE(plan.run()) << "the operation fails without any fault";
    }
    const long calls = env.calls();
    EXPECT_GT(calls, 0);
    long injected = 0;
    for (FaultEnv::Mode mode : {FaultEnv::Mode::Once, FaultEnv::Mode::FromThenOn}) {
        for (long n = 1; n <= calls; ++n) {
            plan.prepare();
            bool ok;
            std::string trace;
            {
                ScopedEnv scope(&env);
                env.Arm(mode, n);
                ok = plan.run();
            }
            for (const std::string& call : env.trace()) trace += call + " ";
            SCOPED_TRACE((mode == FaultEnv::Mode::Once ? "once at call " : "from call ") +
                         std::to_string(n) + ": " + trace);
            if (env.failed()) ++injected;
            plan.verify(ok);
            // Whatever the failed run left behind, the next attempt succeeds.
            EXPECT_TRUE(plan.run()) << "retry failed";
            plan.verify(true);
            if (::testing::Test::HasFailure()) return injected;
        }
    }
    return injected;
}

constexpr const char kSaveSource[] = "CSongListBase::SaveToFile";

class FaultInjection : public ::testing::Test {
protected:
    void TearDown() override {
        std::cout << "[ figures ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name()
                  << ": " << injected << " runs with an injected fault" << std::endl;
    }
    TempDir dir;
    Reports reports;
    long injected = 0;
};

}  // namespace

TEST_F(FaultInjection, ListFileSave) {
    CSongListBase* top = MakeList(nullptr, kPlayListsName);
    CSongListBase* group = MakeList(top, kGroup1Name);
    CSongListBase* list = MakeList(group, kDefaultListName);
    const std::string file = dir.path() + list->GetSaveFileName();
    FillWithSet(list, 1);
    list->SaveToFile(dir.path());
    const std::string before = ReadGbk(file);
    ASSERT_FALSE(before.empty());
    FillWithSet(list, 2);

    FaultPlan plan;
    plan.prepare = [&] {
        WriteGbk(file, before);
        reports.Clear();
    };
    plan.run = [&] {
        reports.Clear();
        list->SaveToFile(dir.path());
        return reports.userActs.empty();
    };
    plan.verify = [&](bool ok) {
        std::vector<std::string> names;
        if (ok) {
            EXPECT_TRUE(reports.logs.empty());
            ASSERT_TRUE(ReadSongNames(file, names));
            EXPECT_EQ(WhichSet(names), 2);
            return;
        }
        EXPECT_EQ(ReadGbk(file), before) << "a failed save changed the list file";
        ASSERT_EQ(reports.userActs.size(), 1u);
        EXPECT_EQ(reports.userActs[0].first, "SAVEXMLRES");
        ASSERT_EQ(reports.logs.size(), 1u);
        EXPECT_EQ(reports.logs[0].log, "BaseDataDef");
        EXPECT_EQ(reports.logs[0].source, kSaveSource);
        EXPECT_EQ(reports.logs[0].level, 0);
        EXPECT_EQ(reports.logs[0].message, reports.userActs[0].second);
        EXPECT_EQ(list->GetLocalPath(), "");
    };
    injected = ForEveryFault(plan);
    delete top;
}

TEST_F(FaultInjection, ListOfListsFileSave) {
    // A group's file holds its lists; a list of its own folder is only named.
    CSongListBase* top = MakeList(nullptr, kPlayListsName);
    CSongListBase* group = MakeList(top, kGroup1Name);
    MakeList(group, "a");
    const std::string file = dir.path() + group->GetSaveFileName();
    group->SaveToFile(dir.path());
    const std::string before = ReadGbk(file);
    MakeList(group, "b");

    FaultPlan plan;
    plan.prepare = [&] { WriteGbk(file, before); };
    plan.run = [&] {
        reports.Clear();
        group->SaveToFile(dir.path());
        return reports.userActs.empty();
    };
    plan.verify = [&](bool ok) {
        const std::string now = ReadGbk(file);
        if (!ok) {
            EXPECT_EQ(now, before);
            EXPECT_EQ(reports.userActs.size(), 1u);
            return;
        }
        EXPECT_NE(now.find("n=\"b\""), std::string::npos);
    };
    injected = ForEveryFault(plan);
    delete top;
}

TEST_F(FaultInjection, CompactFileSave) {
    // No result and no report: the file is the old one or the new one, whole.
    CSongListBase list;
    const std::string file = dir.file("songs.qzl");
    FillWithSet(&list, 3);
    list.SaveToQzlFile(file);
    const std::string before = ReadGbk(file);
    FillWithSet(&list, 4);

    FaultPlan plan;
    plan.prepare = [&] { WriteGbk(file, before); };
    plan.run = [&] {
        list.SaveToQzlFile(file);
        return true;
    };
    plan.verify = [&](bool) {
        std::vector<std::string> names;
        ASSERT_TRUE(ReadSongNames(file, names)) << "the compact file is torn or gone";
        const long set = WhichSet(names);
        EXPECT_TRUE(set == 3 || set == 4) << "holds set " << set;
    };
    injected = ForEveryFault(plan);
}
