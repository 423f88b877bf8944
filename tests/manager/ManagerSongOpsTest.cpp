// Songs through the manager: adding, deleting, taking out and fetching.

#include "support/MgrFixture.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace qztest;

namespace {

// Runs the manager's song calls against the list, manager and tree of the StdTreeTest fixture.
// Songs enter by AddSongInfo or FillSongs; DeleteSongInfo takes them out for good, while
// RemoveSongInfo only detaches them, and the test then has to delete them itself. Where outputs
// are checked for being replaced or left alone, they are given a known value before the call.
class SongOps : public StdTreeTest {};

CSongInfoBase* SongWithRid(const std::string& name, const std::string& rid) {
    CSongInfoBase* s = NewSong(name);
    s->SetRid(rid);
    return s;
}

}  // namespace

TEST_F(SongOps, AddReturnsPositionsAndStampsTheAddTime) {
    CSongInfoBase* a = NewSong("a");
    // Read before the call, so the comparison holds even if the clock moves to the next second in
    // between.
    const int32_t before = static_cast<int32_t>(std::time(nullptr));
    EXPECT_EQ(0, mgr.AddSongInfo(list, a, -1));
    EXPECT_GE(a->GetAddTime(), before);
    EXPECT_EQ(list, a->GetParent());
    EXPECT_EQ(1, mgr.AddSongInfo(list, NewSong("b"), 5));
    EXPECT_EQ(0, mgr.AddSongInfo(list, NewSong("c"), 0));
    // For a block the result is the place of its first song: d and e go in at 1 and turn c, a, b
    // into c, d, e, a, b.
    EXPECT_EQ(1, mgr.AddSongInfo(list, std::vector<CSongInfoBase*>{NewSong("d"), NewSong("e")}, 1));
    EXPECT_EQ((std::vector<std::string>{"c", "d", "e", "a", "b"}), SongNames(list));
}

TEST_F(SongOps, DeleteForms) {
    FillSongs(list, 5);
    std::vector<CSongInfoBase*> v = *list->GetSongInfoVector();
    EXPECT_EQ(1, mgr.DeleteSongInfo(list, v[1]));
    EXPECT_EQ(1, mgr.DeleteSongInfo(list, std::vector<CSongInfoBase*>{v[3]}));
    // 5 and -1 are out of range and skipped without failing the call. Index 0 counts in the list
    // as it now stands, s0, s2, s4, so s0 goes.
    EXPECT_EQ(1, mgr.DeleteSongInfo(list, std::vector<int>{5, -1, 0}));
    EXPECT_EQ((std::vector<std::string>{"s2", "s4"}), SongNames(list));
    EXPECT_EQ(1, mgr.DeleteListAllSongs(list));
    EXPECT_TRUE(list->GetSongInfoVector()->empty());
}

TEST_F(SongOps, RemoveHandsTheSongsBackAndKeepsTheIndexClean) {
    list->SetBuildIndex(1);
    CSongInfoBase* a = SongWithRid("a", "r_1");
    CSongInfoBase* b = SongWithRid("b", "r_2");
    CSongInfoBase* b2 = SongWithRid("b2", "r_2");  // same hit key as b
    CSongInfoBase* c = SongWithRid("c", "r_3");
    CSongInfoBase* d = SongWithRid("d", "r_4");
    for (CSongInfoBase* s : {a, b, c, b2, d}) mgr.AddSongInfo(list, s, -1);

    CSongInfoBase* notInList = SongWithRid("x", "r_9");
    // The songs are passed in another order than they stand in, and x, which is not in the list,
    // is passed over.
    EXPECT_EQ(1, mgr.RemoveSongInfo(list, {d, b2, a, notInList}));
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), SongNames(list));
    for (CSongInfoBase* s : {a, b2, d}) EXPECT_EQ(nullptr, s->GetParent()) << s->GetSongName();
    EXPECT_EQ(list, b->GetParent());
    EXPECT_EQ(nullptr, list->FindSongByHitKey(a->HitTestKey(), nullptr));
    EXPECT_EQ(nullptr, list->FindSongByHitKey(d->HitTestKey(), nullptr));
    // b shared its key with b2, which left: the index still finds b.
    EXPECT_EQ(b, list->FindSongByHitKey(b->HitTestKey(), nullptr));
    for (CSongInfoBase* s : {a, b2, d, notInList}) delete s;
}

TEST_F(SongOps, Getters) {
    FillSongs(list, 3);
    CSongInfoBase* out = nullptr;
    EXPECT_EQ(1, mgr.GetSongInfo(list, 2, out));
    EXPECT_EQ("s2", out->GetSongName());

    std::vector<CSongInfoBase*> outs{nullptr};
    EXPECT_EQ(1, mgr.GetSongInfos(list, {4, -1, 0}, outs));
    ASSERT_EQ(1u, outs.size());
    EXPECT_EQ("s0", outs[0]->GetSongName());

    EXPECT_EQ(1, mgr.GetListAllSongInfos(list, outs));
    EXPECT_EQ(*list->GetSongInfoVector(), outs);
    // A group gives 0 and the output is emptied, unlike in the failed checks of the next test.
    EXPECT_EQ(0, mgr.GetListAllSongInfos(t.group1, outs));
    EXPECT_TRUE(outs.empty());
}

TEST_F(SongOps, FailedChecksLeaveTheOutputsAsTheyWere) {
    FillSongs(list, 2);
    CSongInfoBase* kept = list->Access(0);
    CSongListMgr invalid(nullptr);
    AlertRecorder quiet;
    // Each round trips one check: the valid manager gets a null list, and the manager built on
    // nullptr gets a good one.
    for (CSongListMgr* m : {&mgr, &invalid}) {
        CSongListBase* target = m == &mgr ? nullptr : list;  // null list, or not valid
        CSongInfoBase* out = kept;
        std::vector<CSongInfoBase*> outs{kept};
        EXPECT_EQ(0, m->GetSongInfo(target, 0, out));
        EXPECT_EQ(kept, out);
        EXPECT_EQ(0, m->GetSongInfos(target, {1}, outs));
        EXPECT_EQ(std::vector<CSongInfoBase*>{kept}, outs);
        EXPECT_EQ(0, m->GetListAllSongInfos(target, outs));
        EXPECT_EQ(std::vector<CSongInfoBase*>{kept}, outs);
    }
    // Past the checks the outputs are reset, whatever follows.
    CSongInfoBase* out = kept;
    EXPECT_EQ(0, mgr.GetSongInfo(list, 5, out));
    EXPECT_EQ(nullptr, out);
}
