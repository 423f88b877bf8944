// Power cuts: every save, the main file's save, the backup and the renewal of
// a list folder are run once per step that changes the disk, with the power
// cut at that step (PowerCutEnv drops whatever no fsync made durable). What
// is left must be the old state or the new one, whole; and when the operation
// finished before the cut, the new one.

#include "FaultEnv.h"
#include "PowerCutEnv.h"
#include "Reliability.h"

#include "support/ListFixtures.h"
#include "support/MgrFixture.h"
#include "support/TempDir.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/manager/SongListMgr.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace qztest;

namespace {

struct CutPlan {
    // Puts the disk in the state before the operation.
    std::function<void()> prepare;
    // The operation.
    std::function<void()> run;
    // Checks the disk after the cut; `finished` when the operation had
    // returned before it.
    std::function<void(bool finished)> verify;
};

// Runs the plan with the power cut at every step in turn, then once after
// it returned; the number of steps.
long ForEveryCut(const std::string& root, const CutPlan& plan) {
    PowerCutEnv env(QzPlatform::NativePath(root));
    plan.prepare();
    env.Start(0);
    {
        ScopedEnv scope(&env);
        plan.run();
    }
    const long steps = env.steps();
    EXPECT_GT(steps, 0);
    {
        SCOPED_TRACE("cut after the operation returned");
        env.ApplyCrash();
        plan.verify(true);
    }
    for (long n = 1; n <= steps && !::testing::Test::HasFailure(); ++n) {
        plan.prepare();
        env.Start(n);
        {
            ScopedEnv scope(&env);
            plan.run();
        }
        SCOPED_TRACE("cut at step " + std::to_string(n) + " of " + std::to_string(steps));
        EXPECT_TRUE(env.crashed());
        env.ApplyCrash();
        plan.verify(false);
    }
    return steps;
}

class PowerCut : public ::testing::Test {
protected:
    void SetUp() override {
        lists = dir.path() + "lists/";
        work = dir.path() + "work/";
        QzPlatform::MakeDir(lists);
        QzPlatform::MakeDir(work);
        QzLib::Dir::SetQzPath(118, lists);
        QzLib::Dir::SetQzPath(100, work);
    }
    void TearDown() override {
        std::cout << "[ figures ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name()
                  << ": power cut at each of " << steps << " steps" << std::endl;
    }

    void WriteListFolder() { WriteTwoListFolder(lists); }

    TempDir dir;
    Reports reports;  // keeps the logs of failed saves out of the log folder
    std::string lists, work;
    long steps = 0;
};

long SetIn(const std::string& path) {
    std::vector<std::string> names;
    return ReadSongNames(path, names) ? WhichSet(names) : -1;
}

}  // namespace

TEST_F(PowerCut, ListFileSave) {
    CSongListBase* top = MakeList(nullptr, kPlayListsName);
    CSongListBase* list = MakeList(MakeList(top, kGroup1Name), kDefaultListName);
    const std::string file = lists + list->GetSaveFileName();
    FillWithSet(list, 1);
    list->SaveToFile(lists);
    const std::string before = ReadGbk(file);
    FillWithSet(list, 2);

    CutPlan plan;
    plan.prepare = [&] { ResetFolder(lists, {{list->GetSaveFileName(), before}}); };
    plan.run = [&] { list->SaveToFile(lists); };
    plan.verify = [&](bool finished) {
        const long set = SetIn(file);
        EXPECT_TRUE(set == 2 || (!finished && set == 1)) << "the list file holds set " << set;
    };
    steps = ForEveryCut(dir.path(), plan);
    delete top;
}

TEST_F(PowerCut, ListOfListsFileSave) {
    CSongListBase* top = MakeList(nullptr, kPlayListsName);
    CSongListBase* group = MakeList(top, kGroup1Name);
    MakeList(group, "a");
    const std::string file = lists + group->GetSaveFileName();
    group->SaveToFile(lists);
    const std::string before = ReadGbk(file);
    MakeList(group, "b");

    CutPlan plan;
    plan.prepare = [&] { ResetFolder(lists, {{group->GetSaveFileName(), before}}); };
    plan.run = [&] { group->SaveToFile(lists); };
    plan.verify = [&](bool finished) {
        const std::string now = ReadGbk(file);
        QzLib::Xml::XmlNode doc;
        const bool isNew = doc.LoadFile(file) && now.find("n=\"b\"") != std::string::npos;
        EXPECT_TRUE(isNew || (!finished && now == before)) << now;
    };
    steps = ForEveryCut(dir.path(), plan);
    delete top;
}

TEST_F(PowerCut, CompactFileSave) {
    CSongListBase list;
    const std::string file = lists + "songs.qzl";
    FillWithSet(&list, 3);
    list.SaveToQzlFile(file);
    const std::string before = ReadGbk(file);
    FillWithSet(&list, 4);

    CutPlan plan;
    plan.prepare = [&] { ResetFolder(lists, {{"songs.qzl", before}}); };
    plan.run = [&] { list.SaveToQzlFile(file); };
    plan.verify = [&](bool finished) {
        const long set = SetIn(file);
        EXPECT_TRUE(set == 4 || (!finished && set == 3)) << "the compact file holds set " << set;
    };
    steps = ForEveryCut(dir.path(), plan);
}

TEST_F(PowerCut, MainFileSave) {
    TestFactory factory;
    CSongListMgr mgr(&factory);
    StdTree tree = BuildStdTree(mgr);
    CSongListBase* cd = NewList("HIFI_CD");
    tree.top->AttachChild(cd, -1);
    const std::string mainFile = lists + "main.pl";
    const std::string cdFile = lists + "CDList/" + kPlayLists + ".pl";
    ASSERT_EQ(1, mgr.SaveSongListMainFile(nullptr, mainFile));
    const std::string oldMain = ReadGbk(mainFile), oldCd = ReadGbk(cdFile);
    tree.defaultList->SetName("renamed");  // in the main file
    cd->AttachChild(NewList("disc"), -1);   // in the CD-list main file

    auto holds = [](const std::string& path, const char* marker) {
        QzLib::Xml::XmlNode doc;
        return doc.LoadFile(path) && doc.ToString().find(marker) != std::string::npos;
    };
    CutPlan plan;
    plan.prepare = [&] {
        ResetFolder(lists, {{"main.pl", oldMain}});
        ResetFolder(lists + "CDList/", {{std::string(kPlayLists) + ".pl", oldCd}});
    };
    plan.run = [&] { mgr.SaveSongListMainFile(nullptr, mainFile); };
    plan.verify = [&](bool finished) {
        const bool mainNew = holds(mainFile, "n=\"renamed\""), cdNew = holds(cdFile, "n=\"disc\"");
        EXPECT_TRUE(mainNew || (!finished && ReadGbk(mainFile) == oldMain));
        EXPECT_TRUE(cdNew || (!finished && ReadGbk(cdFile) == oldCd));
    };
    steps = ForEveryCut(dir.path(), plan);
}

TEST_F(PowerCut, Backup) {
    WriteListFolder();
    const std::map<std::string, std::string> source = FolderFiles(lists);
    const std::string archive = dir.path() + "lists.bak";
    ASSERT_EQ(1, CSongListMgr::BackupList(lists + "main.pl", archive));
    const std::string older = ReadGbk(archive);
    // The folder changes after that backup; the next one must hold the change.
    std::map<std::string, std::string> changed = source;
    changed["a-extra.pl"] = "<so/>";

    CutPlan plan;
    plan.prepare = [&] {
        ResetFolder(lists, changed);
        WriteGbk(archive, older);
        ResetFolder(work, {});
    };
    plan.run = [&] { CSongListMgr::BackupList(lists + "main.pl", archive); };
    plan.verify = [&](bool finished) {
        EXPECT_EQ(FolderFiles(lists), changed) << "the backup changed the folder it backs up";
        const std::string now = ReadGbk(archive);
        if (!finished && now == older) return;
        // A new archive is whole: it renews into exactly the folder it came from.
        const std::string check = dir.path() + "check/";
        ResetFolder(check, {});
        EXPECT_EQ(1, CSongListMgr::RenewList(archive, "main.pl", check));
        EXPECT_EQ(FolderFiles(check), changed);
    };
    steps = ForEveryCut(dir.path(), plan);
}

TEST_F(PowerCut, Renewal) {
    WriteListFolder();
    const std::map<std::string, std::string> archived = FolderFiles(lists);
    const std::string archive = dir.path() + "lists.bak";
    ASSERT_EQ(1, CSongListMgr::BackupList(lists + "main.pl", archive));
    const std::string packed = ReadGbk(archive);
    // The folder to renew holds other lists meanwhile.
    const std::map<std::string, std::string> current{{"main.pl", "<pl n=\"other\"/>"},
                                                      {"other.pl", "<so/>"},
                                                      {"notes.txt", "mine"}};

    CutPlan plan;
    plan.prepare = [&] {
        std::vector<QzPlatform::DirEntry> entries;
        QzPlatform::ListFolder(lists, entries);
        for (const auto& e : entries)
            if (e.isDirectory) {
                QzLib::Dir::ClearDir(lists + e.name, "");
                QzLib::Dir::DeleteDir(lists + e.name);
            }
        ResetFolder(lists, current);
        WriteGbk(archive, packed);
        ResetFolder(work, {});
    };
    plan.run = [&] { CSongListMgr::RenewList(archive, "main.pl", lists); };
    plan.verify = [&](bool finished) {
        EXPECT_EQ(ReadGbk(archive), packed) << "the archive is no longer what the backup made";
        const std::map<std::string, std::string> now = FolderFiles(lists);
        if (now == archived) return;  // renewed
        EXPECT_FALSE(finished) << "a renewal that returned is not durable";
        // Not renewed: every former file is whole, in the folder or in the
        // folder it was moved aside into.
        std::vector<std::map<std::string, std::string>> places{now};
        std::vector<QzPlatform::DirEntry> entries;
        QzPlatform::ListFolder(lists, entries);
        for (const auto& e : entries)
            if (e.isDirectory) places.push_back(FolderFiles(lists + e.name + "/"));
        for (const auto& [name, bytes] : current) {
            bool found = false;
            for (const auto& place : places) found = found || (place.count(name) && place.at(name) == bytes);
            EXPECT_TRUE(found) << name << " is lost";
        }
    };
    steps = ForEveryCut(dir.path(), plan);
}
