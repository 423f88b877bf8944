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
    // Checks the disk after a run that reported `ok`; `once` when the fault,
    // if any, was a passing one (later calls worked again).
    std::function<void(bool ok, bool once)> verify;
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
            plan.verify(ok, mode == FaultEnv::Mode::Once);
            // Whatever the failed run left behind, the next attempt succeeds.
            EXPECT_TRUE(plan.run()) << "retry failed";
            plan.verify(true, true);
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
    plan.verify = [&](bool ok, bool) {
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
    plan.verify = [&](bool ok, bool) {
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
    plan.verify = [&](bool, bool) {
        std::vector<std::string> names;
        ASSERT_TRUE(ReadSongNames(file, names)) << "the compact file is torn or gone";
        const long set = WhichSet(names);
        EXPECT_TRUE(set == 3 || set == 4) << "holds set " << set;
    };
    injected = ForEveryFault(plan);
}

// ---------------------------------------------------------------------------
// The tree's main files, and the backup and renewal of a list folder.

#include "support/MgrFixture.h"

#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/manager/SongListMgr.h"

namespace {

class PersistFaults : public FaultInjection {
protected:
    void SetUp() override {
        lists = dir.path() + "lists/";
        work = dir.path() + "work/";
        QzPlatform::MakeDir(lists);
        QzPlatform::MakeDir(work);
        QzLib::Dir::SetQzPath(118, lists);
        QzLib::Dir::SetQzPath(100, work);
    }

    void WriteListFolder() { WriteTwoListFolder(lists); }

    std::vector<std::string> TempLeft() {
        std::vector<QzPlatform::DirEntry> entries;
        QzPlatform::ListFolder(work + "temp/", entries);
        std::vector<std::string> out;
        for (auto& e : entries) out.push_back(e.name);
        return out;
    }

    std::string lists, work;
};

}  // namespace

TEST_F(PersistFaults, MainFileSave) {
    TestFactory factory;
    CSongListMgr mgr(&factory);
    StdTree tree = BuildStdTree(mgr);
    CSongListBase* cd = NewList("HIFI_CD");
    tree.top->AttachChild(cd, -1);
    const std::string mainFile = lists + "main.pl";
    const std::string cdFile = lists + "CDList/" + kPlayLists + ".pl";
    ASSERT_EQ(1, mgr.SaveSongListMainFile(nullptr, mainFile));
    const std::string oldMain = ReadGbk(mainFile), oldCd = ReadGbk(cdFile);
    ASSERT_FALSE(oldMain.empty());
    ASSERT_FALSE(oldCd.empty());
    tree.defaultList->SetName("renamed");  // in the main file
    cd->AttachChild(NewList("disc"), -1);   // in the CD-list main file

    auto holds = [](const std::string& path, const char* marker) {
        QzLib::Xml::XmlNode doc;
        return doc.LoadFile(path) && doc.ToString().find(marker) != std::string::npos;
    };
    FaultPlan plan;
    plan.prepare = [&] {
        QzPlatform::MakeDir(lists + "CDList/");
        WriteGbk(mainFile, oldMain);
        WriteGbk(cdFile, oldCd);
    };
    plan.run = [&] { return mgr.SaveSongListMainFile(nullptr, mainFile) == 1; };
    plan.verify = [&](bool ok, bool) {
        // The two files are saved one after the other: each is its old self
        // or its new self, whole; both are new when the save says so.
        const bool mainNew = holds(mainFile, "n=\"renamed\""), cdNew = holds(cdFile, "n=\"disc\"");
        EXPECT_TRUE(mainNew || ReadGbk(mainFile) == oldMain);
        EXPECT_TRUE(cdNew || ReadGbk(cdFile) == oldCd);
        if (ok) {
            EXPECT_TRUE(mainNew && cdNew);
        }
    };
    injected = ForEveryFault(plan);
}

TEST_F(PersistFaults, Backup) {
    WriteListFolder();
    const std::map<std::string, std::string> source = FolderFiles(lists);
    const std::string archive = dir.path() + "lists.bak";

    FaultPlan plan;
    plan.prepare = [&] {
        ResetFolder(lists, source);
        QzPlatform::DeleteFile(archive);
    };
    plan.run = [&] { return CSongListMgr::BackupList(lists + "main.pl", archive) == 1; };
    plan.verify = [&](bool ok, bool) {
        EXPECT_EQ(FolderFiles(lists), source) << "the backup changed the folder it backs up";
        if (!ok) {
            EXPECT_FALSE(QzPlatform::FileExists(archive)) << "a failed backup left an archive";
            return;
        }
        // A good archive renews into exactly the folder it came from.
        const std::string check = dir.path() + "check/";
        ResetFolder(check, {});
        EXPECT_EQ(1, CSongListMgr::RenewList(archive, "main.pl", check));
        EXPECT_EQ(FolderFiles(check), source);
    };
    ASSERT_TRUE(plan.run());
    EXPECT_TRUE(TempLeft().empty()) << "a backup leaves its working folder behind";
    injected = ForEveryFault(plan);
}

TEST_F(PersistFaults, Renewal) {
    WriteListFolder();
    const std::map<std::string, std::string> archived = FolderFiles(lists);
    const std::string archive = dir.path() + "lists.bak";
    ASSERT_EQ(1, CSongListMgr::BackupList(lists + "main.pl", archive));
    const std::string packed = ReadGbk(archive);
    // The folder to renew holds other lists meanwhile.
    const std::map<std::string, std::string> current{{"main.pl", "<pl n=\"other\"/>"},
                                                      {"other.pl", "<so/>"}};

    FaultPlan plan;
    plan.prepare = [&] {
        ResetFolder(lists, current);
        WriteGbk(archive, packed);
    };
    plan.run = [&] { return CSongListMgr::RenewList(archive, "main.pl", lists) == 1; };
    plan.prepare();
    ASSERT_TRUE(plan.run());
    EXPECT_TRUE(TempLeft().empty()) << "a renewal leaves its working folders behind";
    plan.verify = [&](bool ok, bool once) {
        EXPECT_EQ(ReadGbk(archive), packed) << "the archive is no longer what the backup made";
        const std::map<std::string, std::string> now = FolderFiles(lists);
        if (ok) {
            EXPECT_EQ(now, archived);
        } else if (once) {
            // The folder's own files were set aside and are put back.
            EXPECT_EQ(now, current) << "a failed renewal changed the folder";
        } else {
            // A file system that stops working half way through the
            // replacement leaves whole files of either set, nothing else
            // (but for the hidden temporary file of a copy it could not
            // remove, which no reader looks at).
            for (const auto& [name, bytes] : now) {
                if (name[0] == '.') continue;
                const bool mine = current.count(name) && current.at(name) == bytes;
                const bool restored = archived.count(name) && archived.at(name) == bytes;
                EXPECT_TRUE(mine || restored) << name << " is neither the old file nor the restored one";
            }
        }
    };
    injected = ForEveryFault(plan);
}
