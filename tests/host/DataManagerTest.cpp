#include "datadef/host/core/DataManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct PlayListModule : IPlayListData {
    int SkipListRepair() override { return 1; }
};

struct BothModule : IPlayListData, IBackupData {
    int SkipListRepair() override { return 0; }
    void EnumBackups(std::vector<uint32_t>* backups) override { backups->assign({3, 1}); }
    // Echoes the backup number through err and accepts only "l" with "p", so a result of 1 and an
    // err of 3 show that the arguments arrived in order.
    int RestoreListFromBackup(uint32_t backup, const std::string& name, const std::string& path,
                              int* err) override {
        *err = static_cast<int>(backup);
        return name == "l" && path == "p";
    }
};

struct Unrelated : IData {};

TEST(DataManager, ModulesAreFoundByNameAndInterface) {
    IDataManager* manager = AfxGetDataManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager, AfxGetDataManager());

    PlayListModule playList;
    BothModule both;
    Unrelated unrelated;
    EXPECT_TRUE(manager->SetData("modplaylist_1", &playList));
    EXPECT_TRUE(manager->SetData("modplaylsit_5", &both));
    EXPECT_TRUE(manager->SetData("other", &unrelated));

    IData* data = manager->GetData("modplaylist_1", 0);
    ASSERT_NE(dynamic_cast<IPlayListData*>(data), nullptr);
    EXPECT_EQ(dynamic_cast<IPlayListData*>(data)->SkipListRepair(), 1);
    EXPECT_EQ(dynamic_cast<IBackupData*>(data), nullptr);  // not that interface

    IBackupData* backup = dynamic_cast<IBackupData*>(manager->GetData("modplaylsit_5", 0));
    ASSERT_NE(backup, nullptr);
    std::vector<uint32_t> list;
    backup->EnumBackups(&list);
    EXPECT_EQ(list, (std::vector<uint32_t>{3, 1}));
    int err = 0;
    EXPECT_EQ(backup->RestoreListFromBackup(3, "l", "p", &err), 1);
    EXPECT_EQ(err, 3);
    // One entry serves both interfaces, because the cast looks at the real type of the stored
    // object.
    EXPECT_NE(dynamic_cast<IPlayListData*>(manager->GetData("modplaylsit_5", 0)), nullptr);

    EXPECT_EQ(dynamic_cast<IPlayListData*>(manager->GetData("other", 0)), nullptr);
    EXPECT_EQ(manager->GetData("unknown", 0), nullptr);
    EXPECT_EQ(manager->GetData(nullptr, 0), nullptr);
    EXPECT_EQ(manager->SetData("", &playList), 0);

    // Re-registering replaces; null removes.
    EXPECT_TRUE(manager->SetData("modplaylist_1", &both));
    // The 0 comes from BothModule; had the first entry been kept, this would still be 1.
    EXPECT_EQ(dynamic_cast<IPlayListData*>(manager->GetData("modplaylist_1", 0))->SkipListRepair(), 0);
    for (const char* name : {"modplaylist_1", "modplaylsit_5", "other"}) {
        EXPECT_TRUE(manager->SetData(name, nullptr));
        EXPECT_EQ(manager->GetData(name, 0), nullptr);
    }
}

TEST(DataManager, RegistryIsThreadSafe) {
    IDataManager* manager = AfxGetDataManager();
    PlayListModule module;
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // One name per thread, so no other thread can remove the entry between the set and the
            // lookup. A miss can then only come from the shared registry, and the total must be 4
            // * 2000 = 8000.
            std::string name = "mod" + std::to_string(t);
            for (int i = 0; i < 2000; ++i) {
                manager->SetData(name.c_str(), &module);
                if (manager->GetData(name.c_str(), 0) == &module) ++found;
                manager->SetData(name.c_str(), nullptr);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(found.load(), 4 * 2000);
}

}  // namespace
