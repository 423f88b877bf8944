// Adding, renaming, deleting and finding lists through the manager, the
// manager's lifecycle and ClearAll.

#include "support/MgrFixture.h"

#include "datadef/persist/PlaylistHandle.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace qztest;

static_assert(!std::is_copy_constructible<CSongListMgr>::value, "a copy would destroy the tree twice");
static_assert(!std::is_copy_assignable<CSongListMgr>::value, "a copy would destroy the tree twice");

struct QzMgrTestPeer {
    static ListLoadingState LoadingState(CSongListMgr& m) { return m.loadingState; }
};

namespace {

std::vector<std::string> ChildNames(CSongListBase* list) {
    std::vector<std::string> names;
    for (CSongListBase* c : *list->GetChildrenVector()) names.push_back(c->GetName());
    return names;
}

struct RecordingFilter : IListProcessFilter {
    std::vector<std::string> calls;
    std::vector<size_t> topCounts;  // children of the root at each call
    std::vector<ListLoadingState> states;  // the manager's loading state then
    CSongListMgr* mgr = nullptr;
    void OnBeforeClear(CSongListBase* root) override {
        calls.push_back("clear");
        states.push_back(QzMgrTestPeer::LoadingState(*mgr));
        topCounts.push_back(root ? root->GetChildrenVector()->size() : 0);
    }
    void OnAfterLoad(CSongListBase*) override { calls.push_back("load"); }
    void OnBeforeSave(CSongListBase*) override { calls.push_back("save"); }
};

// A node whose name is stored as given, past the length SetName keeps (as a
// list read from a file may bear).
struct RawNamedList : CountedList {
    explicit RawNamedList(const std::string& n) { name = n; }
};

class ListOps : public StdTreeTest {};

}  // namespace

TEST_F(ListOps, PositionsOfNewLists) {
    EXPECT_EQ(ListNameOk, mgr.AddSongList(t.group2, NewList("a"), -1));
    EXPECT_EQ(ListNameOk, mgr.AddSongList(t.group2, NewList("b"), 1));  // == count: appends
    EXPECT_EQ(ListNameOk, mgr.AddSongList(t.group2, NewList("c"), 0));
    EXPECT_EQ(ListNameOk, mgr.AddSongList(t.group2, NewList("d"), 2));
    EXPECT_EQ(ListNameOk, mgr.AddSongList(t.group2, NewList("e"), 99));
    EXPECT_EQ((std::vector<std::string>{"c", "a", "d", "b", "e"}), ChildNames(t.group2));
    for (CSongListBase* c : *t.group2->GetChildrenVector()) EXPECT_EQ(t.group2, c->GetParent());
}

TEST_F(ListOps, NameChecks) {
    CSongListBase* dup = NewList("second");
    EXPECT_EQ(ListNameExist, mgr.AddSongList(t.group1, dup, -1));
    CSongListBase* bad = NewList("a:b");
    EXPECT_EQ(ListNameInvalid, mgr.AddSongList(t.group1, bad, -1));
    CSongListBase* badRadio = NewList("radio:1");
    EXPECT_EQ(ListNameInvalid, mgr.AddSongList(t.radio, badRadio, -1));
    EXPECT_EQ((std::vector<std::string>{kDefaultList, "second"}), ChildNames(t.group1));
    EXPECT_TRUE(t.radio->GetChildrenVector()->empty());
    delete dup;
    delete bad;
    delete badRadio;

    // Under the radio group the rule looks at characters, not bytes: the GBK
    // character 0x95 0x5C ends in the byte of "\\" and is still a fine name.
    CSongListBase* trail = NewList("fm\x95\x5c");
    EXPECT_EQ(ListNameOk, mgr.AddSongList(t.radio, trail, -1));
    for (const char* name : {"a\\b", "a/b", "a\"b", "a*b", "a<b", "a>b", "a?b", "a|b"}) {
        CSongListBase* l = NewList(name);
        EXPECT_EQ(ListNameInvalid, mgr.AddSongList(t.radio, l, -1)) << name;
        delete l;
    }
}

TEST_F(ListOps, NullParentReplacesTheWholeTopAndReleasesItsHandles) {
    FillSongs(t.defaultList, 2);
    handle_weak* h = mgr.OpenHandleWeak2(this, "view", t.defaultList);
    ASSERT_NE(nullptr, h);
    const int before = CountedList::Alive();  // root + top + 3 groups + 2 lists

    CSongListBase* fresh = NewList(kPlayLists);
    EXPECT_EQ(ListNameOk, mgr.AddSongList(nullptr, fresh, 0));
    EXPECT_EQ(before + 1 - 6, CountedList::Alive());  // the old top and its subtree are gone

    CSongListBase* found = nullptr;
    EXPECT_EQ(1, mgr.GetSongList(std::string(kPlayLists), found));
    EXPECT_EQ(fresh, found);
    EXPECT_EQ(nullptr, reinterpret_cast<handle_entry*>(h)->target);
    EXPECT_EQ(0, mgr.CloseHandleWeak(this, "view", h));

    // Adding the top list again as top keeps it alive.
    EXPECT_EQ(ListNameOk, mgr.AddSongList(nullptr, fresh, 0));
    EXPECT_EQ(1, mgr.GetSongList(std::string(kPlayLists), found));
    EXPECT_EQ(fresh, found);
}

TEST_F(ListOps, NullParentKeepsAListTakenFromInsideTheOldTop) {
    FillSongs(t.second, 2);
    handle_weak* kept = mgr.OpenHandleWeak2(this, "kept", t.second);
    handle_weak* gone = mgr.OpenHandleWeak2(this, "gone", t.group2);

    EXPECT_EQ(ListNameOk, mgr.AddSongList(nullptr, t.group1, 0));
    EXPECT_EQ(4, CountedList::Alive());  // root, group1 and its two lists
    CSongListBase* out = nullptr;
    EXPECT_EQ(1, mgr.GetSongList(std::string(kGroup1) + "->second", out));
    EXPECT_EQ(t.second, out);
    EXPECT_EQ(2u, t.second->GetSongInfoVector()->size());
    // Handles below the list that stays keep naming their lists.
    EXPECT_EQ(t.second, reinterpret_cast<handle_entry*>(kept)->target);
    EXPECT_EQ(nullptr, reinterpret_cast<handle_entry*>(gone)->target);
    EXPECT_EQ(0, mgr.CloseHandleWeak(this, "kept", kept));
    EXPECT_EQ(0, mgr.CloseHandleWeak(this, "gone", gone));
}

TEST_F(ListOps, ACycleIsRefusedNotReportedAsDone) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(ListNameFailed, mgr.AddSongList(t.group1, t.group1, -1));
    EXPECT_EQ(ListNameFailed, mgr.AddSongList(t.defaultList, t.group1, -1));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("AddSongList pList is pParent or one of its ancestors\n"));
    // The tree is as it was.
    EXPECT_EQ(t.top, t.group1->GetParent());
    EXPECT_EQ(t.group1, t.defaultList->GetParent());
    EXPECT_EQ((std::vector<std::string>{kDefaultList, "second"}), ChildNames(t.group1));
}

TEST_F(ListOps, Rename) {
    EXPECT_EQ(ListNameExist, mgr.RenameSongList(t.second, "second"));
    EXPECT_EQ(ListNameExist, mgr.RenameSongList(t.second, kDefaultList));
    EXPECT_EQ(ListNameInvalid, mgr.RenameSongList(t.second, "x?y"));
    EXPECT_EQ(ListNameInvalid, mgr.RenameSongList(t.second, ""));
    EXPECT_EQ("second", t.second->GetName());
    EXPECT_EQ(ListNameOk, mgr.RenameSongList(t.second, "third"));
    EXPECT_EQ("third", t.second->GetName());
}

TEST_F(ListOps, DeleteDestroysTheSubtreeAtOnce) {
    FillSongs(t.second, 3);
    const int before = CountedList::Alive();
    EXPECT_EQ(1, mgr.DeleteSongList(t.group1));
    EXPECT_EQ(before - 3, CountedList::Alive());
    EXPECT_EQ((std::vector<std::string>{kGroup2, kRadioGroup}), ChildNames(t.top));
}

TEST_F(ListOps, FindByPathIndexAndName) {
    CSongListBase* out = nullptr;
    std::vector<std::string> shortPath{kGroup1, kDefaultList};
    std::vector<std::string> longPath{kPlayLists, kGroup1, kDefaultList};
    EXPECT_EQ(1, mgr.GetSongList(shortPath, out));
    EXPECT_EQ(t.defaultList, out);
    out = nullptr;
    EXPECT_EQ(1, mgr.GetSongList(longPath, out));
    EXPECT_EQ(t.defaultList, out);
    EXPECT_EQ(1, mgr.GetSongList(t.defaultList->GetFullName(), out));
    EXPECT_EQ(t.defaultList, out);
    EXPECT_EQ(1, mgr.GetSongList(std::string(kPlayLists), out));
    EXPECT_EQ(t.top, out);

    for (const std::string& miss : {std::string(kGroup1) + "->nope", std::string("nope"), std::string()}) {
        out = t.top;
        EXPECT_EQ(0, mgr.GetSongList(miss, out)) << miss;
        EXPECT_EQ(nullptr, out);
    }

    EXPECT_EQ(1, mgr.GetSongList(t.group1, 1, out));
    EXPECT_EQ(t.second, out);
    EXPECT_EQ(0, mgr.GetSongList(t.group1, 2, out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(1, mgr.GetSongList(t.group1, std::string("second"), out));
    EXPECT_EQ(t.second, out);
}

TEST_F(ListOps, RecommendedNames) {
    EXPECT_EQ("new", mgr.GetRecommendPlayListName(t.group2, "new"));
    mgr.AddSongList(t.group2, NewList("new"), -1);
    mgr.AddSongList(t.group2, NewList("new1"), -1);
    EXPECT_EQ("new2", mgr.GetRecommendPlayListName(t.group2, "new"));
    // Empty base: the first child's name, then the first free number.
    EXPECT_EQ(std::string(kDefaultList) + "1", mgr.GetRecommendPlayListName(t.group1, ""));
    CSongListBase* empty = NewList("e");
    mgr.AddSongList(t.top, empty, -1);
    EXPECT_EQ("", mgr.GetRecommendPlayListName(empty, ""));

    // A base of the full 511 bytes that is taken still yields a free name.
    const std::string longBase(511, 'x');
    CSongListBase* group = NewList("g");
    group->AttachChild(new RawNamedList(longBase), -1);
    const std::string name = mgr.GetRecommendPlayListName(group, longBase + "yyy");
    EXPECT_EQ(std::string(510, 'x') + "1", name);
    delete group;
}

TEST(ManagerLifecycle, FilterSeesTheTreeBeforeClearAndDestruction) {
    TestFactory factory;
    RecordingFilter filter;
    {
        CSongListMgr mgr(&factory);
        BuildStdTree(mgr);
        filter.mgr = &mgr;
        mgr.SetFilter(&filter);
        EXPECT_EQ(1, mgr.ClearAll());
        ASSERT_EQ(1u, filter.calls.size());
        EXPECT_EQ(1u, filter.topCounts[0]);  // told before the tree was emptied
        BuildStdTree(mgr);
    }
    EXPECT_EQ((std::vector<std::string>{"clear", "clear"}), filter.calls);
    EXPECT_EQ(1u, filter.topCounts[1]);
    // Loading is told to stop before the filter sees the tree go.
    EXPECT_EQ((std::vector<ListLoadingState>{ListLoadingIdle, ListLoadingExit}), filter.states);
    EXPECT_TRUE(CountedList::WaitAliveAtMost(0));

    filter.calls.clear();
    {
        CSongListMgr mgr(&factory);
        mgr.SetFilter(&filter);
        mgr.SetFilter(nullptr);
    }
    EXPECT_TRUE(filter.calls.empty());

    // An empty root: the filter is still told.
    {
        CSongListMgr mgr(&factory);
        filter.mgr = &mgr;
        mgr.SetFilter(&filter);
        EXPECT_EQ(1, mgr.ClearAll());
        EXPECT_EQ(std::vector<std::string>{"clear"}, filter.calls);
        mgr.SetFilter(nullptr);
    }
}

TEST(ManagerLifecycle, ClearAllLeavesAVirtualTopListToItsOwner) {
    TestFactory factory;
    CSongListMgr mgr(&factory);
    CSongListBase* own = NewList(kPlayLists);
    own->SetVirtual(1);
    ASSERT_EQ(ListNameOk, mgr.AddSongList(nullptr, own, 0));
    const int before = CountedList::Alive();

    EXPECT_EQ(1, mgr.ClearAll());
    CSongListBase* probe = nullptr;
    EXPECT_EQ(0, mgr.GetSongList(std::string(kPlayLists), probe));
    // The tree never owned it: no thread may destroy it.
    const bool destroyed = CountedList::WaitAliveAtMost(before - 1, 300);
    EXPECT_FALSE(destroyed);
    if (destroyed) return;
    EXPECT_EQ(nullptr, own->GetParent());
    delete own;
}

TEST(ManagerLifecycle, ClearAllEmptiesAtOnceAndDestroysInTheBackground) {
    TestFactory factory;
    CSongListMgr mgr(&factory);
    StdTree t = BuildStdTree(mgr);
    FillSongs(t.defaultList, 50);
    FillSongs(t.second, 50);
    handle_weak* h = mgr.OpenHandleWeak(&mgr, "v", kGroup1, "second");
    ASSERT_NE(nullptr, h);

    EXPECT_EQ(1, mgr.ClearAll());
    CSongListBase* out = nullptr;
    EXPECT_EQ(0, mgr.GetSongList(std::string(kPlayLists), out));
    EXPECT_EQ(nullptr, reinterpret_cast<handle_entry*>(h)->target);
    EXPECT_EQ(0, mgr.CloseHandleWeak(&mgr, "v", h));
    EXPECT_TRUE(CountedList::WaitAliveAtMost(1));  // only the root is left

    // An empty root: nothing to do but succeed.
    EXPECT_EQ(1, mgr.ClearAll());
    std::vector<CSongListBase*>* kids = nullptr;
    CSongListBase* rootProbe = NewList("p");
    EXPECT_EQ(ListNameOk, mgr.AddSongList(nullptr, rootProbe, 0));
    ASSERT_EQ(1, mgr.GetChildrenVector_s(rootProbe->GetParent(), kids));
    EXPECT_EQ(1u, kids->size());
}

TEST(ManagerLifecycle, ClearAllLetsTheHostReattachItsVirtualListsAtOnce) {
    // The host's own virtual lists stand among the old tree's lists, first in
    // a group and deeper down; right after ClearAll it attaches them to the
    // new tree while the old one is destroyed in the background.
    TestFactory factory;
    CSongListMgr mgr(&factory);
    StdTree t = BuildStdTree(mgr);
    for (int i = 0; i < 20; ++i) {
        CSongListBase* pad = NewList("pad" + std::to_string(i));
        t.group1->AttachChild(pad, -1);
        FillSongs(pad, 200);
    }
    CSongListBase* first = NewList("mine");
    first->SetVirtual(1);
    t.group1->AttachChild(first, 0);
    CSongListBase* nested = NewList("nested");
    nested->SetVirtual(1);
    FillSongs(nested, 3);
    t.second->AttachChild(nested, -1);
    // A copy of a virtual list is the tree's own: it goes with the tree.
    CSongListBase* copied = NewList("copied");
    copied->SetVirtual(1);
    CSongListBase* source = NewList("source");
    source->AttachChild(copied, -1);
    CSongListBase* sourceCopy = source->Clone();
    sourceCopy->SetName("copy");
    t.group2->AttachChild(sourceCopy, -1);
    source->DettachChild(copied);
    delete source;
    const int hostLists = 3;  // first, nested, copied

    EXPECT_EQ(1, mgr.ClearAll());
    // Out of the old tree before the thread starts, on this thread.
    EXPECT_EQ(nullptr, first->GetParent());
    EXPECT_EQ(nullptr, nested->GetParent());

    StdTree fresh = BuildStdTree(mgr);
    fresh.group1->AttachChild(first, 0);
    fresh.group2->AttachChild(nested, -1);
    EXPECT_EQ(fresh.group1, first->GetParent());
    EXPECT_EQ(fresh.group2, nested->GetParent());

    // The old tree goes whole (the virtual copy with it), the host's stay.
    const int freshLists = 7;  // root, top, group1, group2, radio, default, second
    EXPECT_TRUE(CountedList::WaitAliveAtMost(freshLists + hostLists));
    EXPECT_EQ(freshLists + hostLists, CountedList::Alive());
    EXPECT_EQ(3, nested->CountSongs());
    EXPECT_EQ("mine", (*fresh.group1->GetChildrenVector())[0]->GetName());
    fresh.group1->DettachChild(first);
    fresh.group2->DettachChild(nested);
    delete first;
    delete nested;
    delete copied;
}
