// Weak play-list handles: sharing, counts, holders, surviving the deletion of
// their list, of its group and of the manager.

#include "support/MgrFixture.h"

#include "datadef/persist/PlaylistHandle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace qztest;

struct QzMgrTestPeer {
    static const std::vector<handle_entry*>& Table(CSongListMgr& m) { return m.handleTable; }
};

namespace {

handle_entry* E(handle_weak* h) { return reinterpret_cast<handle_entry*>(h); }

class Handles : public StdTreeTest {
protected:
    int viewA = 0, viewB = 0;  // owners
    const std::vector<handle_entry*>& table() { return QzMgrTestPeer::Table(mgr); }
};

}  // namespace

TEST_F(Handles, OneEntryPerListSharedByItsHandles) {
    handle_weak* h1 = mgr.OpenHandleWeak2(&viewA, "a", t.second);
    handle_weak* h2 = mgr.OpenHandleWeak(&viewB, "b", kGroup1, "second");
    ASSERT_NE(nullptr, h1);
    EXPECT_EQ(h1, h2);
    handle_entry* e = E(h1);
    EXPECT_EQ(2, e->weakCount.load());
    EXPECT_EQ(1, e->strongCount.load());
    EXPECT_EQ(&mgr, e->manager);
    EXPECT_EQ(t.second, e->target);
    EXPECT_EQ(std::string(kGroup1) + "->second", e->listPath);
    EXPECT_EQ(2, QzHandle::CountHolders(e->weakHolders));
    EXPECT_EQ(1, QzHandle::CountHolders(e->strongHolders));
    EXPECT_STREQ("b", e->weakHolders->tag);  // newest first

    EXPECT_EQ(1, mgr.CloseHandleWeak(&viewA, "a", h1));
    EXPECT_EQ(0, mgr.CloseHandleWeak(&viewB, "b", h2));
    // A live list keeps its entry.
    ASSERT_EQ(1u, table().size());
    EXPECT_EQ(h1, mgr.OpenHandleWeak2(&viewA, "a", t.second));
    EXPECT_EQ(1u, table().size());
    EXPECT_EQ(0, mgr.CloseHandleWeak(&viewA, "a", h1));
}

TEST_F(Handles, OpensThatFindNoListCreateNothing) {
    CSongListBase* outside = NewList("outside");
    EXPECT_EQ(nullptr, mgr.OpenHandleWeak2(&viewA, "a", outside));
    EXPECT_EQ(nullptr, mgr.OpenHandleWeak2(&viewA, "a", nullptr));
    EXPECT_EQ(nullptr, mgr.OpenHandleWeak(&viewA, "a", kGroup1, "nope"));
    EXPECT_TRUE(table().empty());
    delete outside;
}

TEST_F(Handles, SurviveTheDeletionOfTheirList) {
    handle_weak* h = mgr.OpenHandleWeak2(&viewA, "a", t.second);
    CSongListBase* derived = t.defaultList;
    derived->SetUpstream(h);
    EXPECT_EQ(t.second, derived->GetUpstreamList());

    EXPECT_EQ(1, mgr.DeleteSongList(t.second));
    EXPECT_EQ(nullptr, derived->GetUpstreamList());
    EXPECT_EQ(0, E(h)->strongCount.load());
    EXPECT_EQ(1u, table().size());  // orphaned, still counted by its handle
    // Another list (even at the same address) gets an entry of its own.
    CSongListBase* fresh = NewList("second");
    mgr.AddSongList(t.group1, fresh, -1);
    handle_weak* h2 = mgr.OpenHandleWeak2(&viewB, "b", fresh);
    EXPECT_NE(h, h2);
    EXPECT_EQ(2u, table().size());

    derived->SetUpstream(nullptr);
    EXPECT_EQ(0, mgr.CloseHandleWeak(&viewA, "a", h));  // frees the entry
    ASSERT_EQ(1u, table().size());
    EXPECT_EQ(E(h2), table()[0]);
    EXPECT_EQ(0, mgr.CloseHandleWeak(&viewB, "b", h2));
}

TEST_F(Handles, SubtreeIsCollectedBreadthFirst) {
    CSongListBase* deep = NewList("deep");
    ASSERT_EQ(ListNameOk, mgr.AddSongList(t.defaultList, deep, -1));
    const std::vector<CSongListBase*> want{t.top, t.group1, t.group2, t.radio, t.defaultList, t.second, deep};
    EXPECT_EQ(want, QzHandle::CollectSubtree(t.top));
    EXPECT_EQ((std::vector<CSongListBase*>{t.group1, t.defaultList, t.second, deep}),
              QzHandle::CollectSubtree(t.group1));
    EXPECT_TRUE(QzHandle::CollectSubtree(nullptr).empty());
}

TEST_F(Handles, DeletingAGroupReleasesEveryListBelowIt) {
    handle_weak* hg = mgr.OpenHandleWeak2(&viewA, "g", t.group1);
    handle_weak* hd = mgr.OpenHandleWeak2(&viewA, "d", t.defaultList);
    handle_weak* hs = mgr.OpenHandleWeak2(&viewA, "s", t.second);
    handle_weak* ho = mgr.OpenHandleWeak2(&viewA, "o", t.group2);
    // An entry without open handles goes away with its list.
    handle_weak* hq = mgr.OpenHandleWeak2(&viewA, "q", t.second);
    EXPECT_EQ(hs, hq);
    EXPECT_EQ(2, E(hs)->weakCount.load());
    ASSERT_EQ(4u, table().size());

    EXPECT_EQ(1, mgr.DeleteSongList(t.group1));
    for (handle_weak* h : {hg, hd, hs}) EXPECT_EQ(nullptr, E(h)->target);
    EXPECT_EQ(t.group2, E(ho)->target);
    EXPECT_EQ(4u, table().size());

    EXPECT_EQ(0, mgr.CloseHandleWeak(&viewA, "g", hg));
    EXPECT_EQ(0, mgr.CloseHandleWeak(&viewA, "d", hd));
    EXPECT_EQ(1, mgr.CloseHandleWeak(&viewA, "s", hs));
    EXPECT_EQ(0, mgr.CloseHandleWeak(&viewA, "q", hs));
    ASSERT_EQ(1u, table().size());
    EXPECT_EQ(0, mgr.CloseHandleWeak(&viewA, "o", ho));
    // A live entry whose handles are all closed goes with its list.
    EXPECT_EQ(1u, table().size());
    EXPECT_EQ(1, mgr.DeleteSongList(t.group2));
    EXPECT_TRUE(table().empty());
}

TEST_F(Handles, HoldersTagsAndOwners) {
    // A null owner is counted but not recorded.
    handle_weak* h = mgr.OpenHandleWeak2(nullptr, "x", t.second);
    EXPECT_EQ(1, E(h)->weakCount.load());
    EXPECT_EQ(0, QzHandle::CountHolders(E(h)->weakHolders));

    // Tags are cut to 63 characters; the full tag then matches no holder,
    // though the count drops all the same.
    const std::string longTag(80, 't');
    mgr.OpenHandleWeak2(&viewA, longTag.c_str(), t.second);
    EXPECT_EQ(std::string(63, 't'), E(h)->weakHolders->tag);
    EXPECT_EQ(1, mgr.CloseHandleWeak(&viewA, longTag.c_str(), h));
    EXPECT_EQ(1, QzHandle::CountHolders(E(h)->weakHolders));
    EXPECT_EQ(0, mgr.CloseHandleWeak(&viewA, std::string(63, 't').c_str(), h));
    EXPECT_EQ(0, QzHandle::CountHolders(E(h)->weakHolders));

    // A null tag opens and closes as the empty tag.
    mgr.OpenHandleWeak2(&viewA, nullptr, t.second);
    EXPECT_STREQ("", E(h)->weakHolders->tag);
    mgr.OpenHandleWeak2(&viewB, "", t.second);
    EXPECT_EQ(1, mgr.CloseHandleWeak(&viewA, nullptr, h));
    EXPECT_EQ(&viewB, E(h)->weakHolders->owner);
    EXPECT_EQ(0, mgr.CloseHandleWeak(&viewB, nullptr, h));
    EXPECT_EQ(0, QzHandle::CountHolders(E(h)->weakHolders));

    // Closing more often than opened does not drive the count below zero.
    EXPECT_EQ(0, mgr.CloseHandleWeak(nullptr, "x", h));
    EXPECT_EQ(0, E(h)->weakCount.load());
}

TEST_F(Handles, ListPathIsCutAndTheRootQualifies) {
    CSongListBase* longList = NewList(std::string(70, 'n'));
    mgr.AddSongList(t.group2, longList, -1);
    handle_weak* h = mgr.OpenHandleWeak2(&viewA, "a", longList);
    const std::string full = std::string(kGroup2) + "->" + std::string(70, 'n');
    EXPECT_EQ(full.substr(0, 63), E(h)->listPath);
    EXPECT_EQ(63u, std::strlen(E(h)->listPath));

    CSongListBase* root = t.top->GetParent();
    handle_weak* hr = mgr.OpenHandleWeak2(&viewA, "r", root);
    ASSERT_NE(nullptr, hr);
    EXPECT_STREQ("->", E(hr)->listPath);
    mgr.CloseHandleWeak(&viewA, "a", h);
    mgr.CloseHandleWeak(&viewA, "r", hr);
}

TEST_F(Handles, CountsAreAtomic) {
    handle_weak* h = mgr.OpenHandleWeak2(nullptr, nullptr, t.second);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 10000; ++k) {
                QzHandle::AddWeakRef(E(h), nullptr, nullptr);
                mgr.CloseHandleWeak(nullptr, nullptr, h);
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(1, E(h)->weakCount.load());
    EXPECT_EQ(0, mgr.CloseHandleWeak(nullptr, nullptr, h));
}

TEST(HandlesAndManager, HandlesOutliveTheirManager) {
    TestFactory factory;
    int owner = 0;
    handle_weak* open = nullptr;
    {
        CSongListMgr mgr(&factory);
        StdTree t = BuildStdTree(mgr);
        open = mgr.OpenHandleWeak2(&owner, "v", t.defaultList);
        handle_weak* closed = mgr.OpenHandleWeak2(&owner, "w", t.second);
        mgr.CloseHandleWeak(&owner, "w", closed);  // live, no handles: freed with the manager
        handle_weak* orphan = mgr.OpenHandleWeak2(&owner, "o", t.group2);
        mgr.DeleteSongList(t.group2);
        mgr.CloseHandleWeak(&owner, "o", orphan);
    }
    handle_entry* e = E(open);
    EXPECT_EQ(nullptr, e->target);
    EXPECT_EQ(nullptr, e->manager);
    EXPECT_EQ(0, e->strongCount.load());
    // Closing after the manager is gone frees the entry without touching it
    // (the sanitizer build proves there is no use after free or leak).
    CSongListMgr other(&factory);
    EXPECT_EQ(0, other.CloseHandleWeak(&owner, "v", open));
}
