// Song, search and list marks of the manager, and the alert every selection,
// search, sorting and duplicate operation raises on a bad call.

#include "datadef/manager/SongListMgr.h"
#include "support/SelectFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using qztest::MakeList;
using qztest::MakeSong;
using qztest::StdoutOf;

namespace {

// These texts are macros, not constants, because the alert tables join them to a method name by
// adjacent literals, as in "SelectSongInfos1" NO_SONG_VEC. A hex escape runs on through every hex
// digit after it, so plain text placed directly behind one must not start with 0-9 or a-f; the v
// of vector ends the escape here.
#define NO_SONG_VEC "\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xb8\xe8\xc7\xfa\xd0\xc5\xcf\xa2vector\xca\xa7\xb0\xdc"
#define NO_CHILD_VEC "\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector\xca\xa7\xb0\xdc"
#define NULL_PLIST "\xca\xe4\xc8\xeb\xbf\xd5pList"

// One bad call and what it must print and return. The manager comes in as a parameter, so the same
// form serves an invalid manager and a working one; all other arguments are captured by reference
// from the test body and must outlive Check.
struct AlertCase {
    const char* label;
    std::string alert;
    int expected;  // the operation's result
    std::function<int(CSongListMgr&)> call;
};

// Has no manager member, unlike the fixtures further down: one test needs a manager built without
// a creater, so each test makes its own.
class SelectionAlerts : public testing::Test {
protected:
    qztest::QuietLogs quiet;
    BaseListCreater creater;

    void Check(CSongListMgr& mgr, const std::vector<AlertCase>& cases) {
        for (const AlertCase& c : cases) {
            // A value no case expects, so a call that never stored its result cannot pass by
            // accident.
            int result = -12345;
            std::string out = StdoutOf([&] { result = c.call(mgr); });
            // The whole captured output is compared, not searched. A second alert or a stray log
            // line fails the case just as a missing alert does.
            EXPECT_EQ(c.alert + "\n", out) << c.label;
            EXPECT_EQ(c.expected, result) << c.label;
        }
    }
};

TEST_F(SelectionAlerts, InvalidManagerRaisesNotValidFirst) {
    std::unique_ptr<CSongListMgr> mgr;
    // The null creater is what makes this manager invalid. Construction runs inside the capture so
    // that anything it prints is kept out of the cases, and the pointer is needed because the
    // object must outlive the lambda.
    StdoutOf([&] { mgr.reset(new CSongListMgr(nullptr)); });
    // Real arguments: the validity check must come before anything else.
    CSongInfoBase* song = MakeSong("a");
    auto list = MakeList({song});
    CSongListBase* l = list.get();
    // Position 0 exists in the one-song list, so a selection that slipped past the validity check
    // would leave a mark for the checks after the table to see.
    std::vector<int> positions{0};
    std::vector<CSongInfoBase*> songs{song};
    std::vector<CSongInfoBase*> outSongs;
    std::vector<int> outPos;
    std::vector<CSongListBase*> outLists;
    uint32_t type = 0;
    int asc = 1;

    // The digit in an alert tells overloads of one method apart: 1 for a list with positions and 2
    // for a vector of songs in SelectSongInfos, while the getters use 2 for song output and 1 for
    // position output. A changed digit therefore means that another overload was reached.
    Check(*mgr, {
        {"sel1", "SelectSongInfos1 NotValid", 0, [&](CSongListMgr& m) { return m.SelectSongInfos(l, positions, 1); }},
        {"sel2", "SelectSongInfos2 NotValid", 0, [&](CSongListMgr& m) { return m.SelectSongInfos(songs, 1); }},
        {"can1", "CancleSelect1 NotValid", 0, [&](CSongListMgr& m) { return m.CancleSelect(l, positions); }},
        {"can2", "CancleSelect2 NotValid", 0, [&](CSongListMgr& m) { return m.CancleSelect(songs); }},
        {"can3", "CancleSelect3 NotValid", 0, [&](CSongListMgr& m) { return m.CancleSelect(l, 0); }},
        {"can4", "CancleSelect4 NotValid", 0, [&](CSongListMgr& m) { return m.CancleSelect(song); }},
        {"canAll", "CancleSelectListAllSongs NotValid", 0, [&](CSongListMgr& m) { return m.CancleSelectListAllSongs(l); }},
        {"getSel2", "GetSelectedSongInfos2 NotValid", 0, [&](CSongListMgr& m) { return m.GetSelectedSongInfos(l, outSongs); }},
        {"getSel1", "GetSelectedSongInfos1 NotValid", 0, [&](CSongListMgr& m) { return m.GetSelectedSongInfos(l, outPos); }},
        {"search", "SelectBySearch NotValid", 0, [&](CSongListMgr& m) { return m.SelectBySearch(l, "a"); }},
        {"cancelSearch", "CancleSearchSelect NotValid", 0, [&](CSongListMgr& m) { return m.CancleSearchSelect(l); }},
        {"getHit2", "GetSearchSelectedSong2 NotValid", 0, [&](CSongListMgr& m) { return m.GetSearchSelectedSong(l, outSongs); }},
        {"getHit1", "GetSearchSelectedSong1 NotValid", 0, [&](CSongListMgr& m) { return m.GetSearchSelectedSong(l, outPos); }},
        {"selList", "SelectSongList NotValid", 0, [&](CSongListMgr& m) { return m.SelectSongList(l); }},
        {"canList", "CancleSelect NotValid", 0, [&](CSongListMgr& m) { return m.CancleSelect(l); }},
        {"canAllList", "CancleAllSelect NotValid", 0, [&](CSongListMgr& m) { return m.CancleAllSelect(l); }},
        {"getList", "GetSelectedSongList NotValid", 0, [&](CSongListMgr& m) { return m.GetSelectedSongList(l, outLists, nullptr); }},
        {"sort", "SortSongInfos NotValid", 0, [&](CSongListMgr& m) { return m.SortSongInfos(l, type, asc, 0); }},
        {"repeat", "DeleteRepeat NotValid", 0, [&](CSongListMgr& m) { return m.DeleteRepeat(l, nullptr, 1); }},
    });
    EXPECT_EQ(0, song->IsSelected());
    EXPECT_EQ(1u, l->GetSongInfoVector()->size());
    // 0xFFFFFFFF is the sort type of a list that has not been sorted. Finding it here shows that
    // the refused SortSongInfos did not record type 0.
    EXPECT_EQ(0xFFFFFFFFu, l->GetDwSortType());

    // Sorting a stretch has no validity check: it sorts and stays silent.
    const uint32_t byName = 0;
    int result = -1;
    // The stretch 0 to 0 covers the single song, so no order can change; the effect shows only in
    // the return value and in the sort type, which goes from 0xFFFFFFFF to 0.
    EXPECT_EQ("", StdoutOf([&] { result = mgr->SortSongInfosInSpecialArea(l, byName, 1, 0, 0); }));
    EXPECT_EQ(1, result);
    EXPECT_EQ(0u, l->GetDwSortType());
}

TEST_F(SelectionAlerts, NullArguments) {
    CSongListMgr mgr(&creater);
    // A typed null is needed because CancleSelect is overloaded on list and song pointers, and a
    // bare nullptr would be ambiguous. The can4 case casts for the same reason.
    CSongListBase* none = nullptr;
    std::vector<int> positions{0};
    std::vector<CSongInfoBase*> outSongs{MakeSong("stale")};
    // The vector holds only a raw pointer, so this owner frees the song at the end of the test.
    std::unique_ptr<CSongInfoBase> stale(outSongs[0]);
    // The output vectors start out filled, so that a call which empties them before checking its
    // list is noticed.
    std::vector<int> outPos{7};
    std::vector<CSongListBase*> outLists;
    uint32_t type = 0;
    const uint32_t ctype = 0;
    int asc = 1;
    // A song that belongs to no list: clearing the others needs its list.
    std::unique_ptr<CSongInfoBase> orphan(MakeSong("orphan"));
    std::vector<CSongInfoBase*> orphans{orphan.get()};

    // The ending of the alert follows what the method failed to get: the songs, the child lists or
    // the list itself. Two names differ from the method called: CancleAllSelect reports as
    // _CancleAll, and SortSongInfosInSpecialArea reports as SortSongInfos, just like the full
    // sort.
    Check(mgr, {
        {"sel1", "SelectSongInfos1" NO_SONG_VEC, 0, [&](CSongListMgr& m) { return m.SelectSongInfos(none, positions, 1); }},
        {"sel2", "SelectSongInfos2" NO_SONG_VEC, 0, [&](CSongListMgr& m) { return m.SelectSongInfos(orphans, 1); }},
        {"can1", "CancleSelect1" NO_SONG_VEC, 0, [&](CSongListMgr& m) { return m.CancleSelect(none, positions); }},
        {"can3", "CancleSelect3" NO_SONG_VEC, 0, [&](CSongListMgr& m) { return m.CancleSelect(none, 0); }},
        {"can4", "CancleSelect4\xca\xe4\xc8\xeb\xbf\xd5\xd6\xb8\xd5\xeb", 0,
         [&](CSongListMgr& m) { return m.CancleSelect(static_cast<CSongInfoBase*>(nullptr)); }},
        {"canAll", "CancleSelectListAllSongs" NO_SONG_VEC, 0, [&](CSongListMgr& m) { return m.CancleSelectListAllSongs(none); }},
        {"getSel2", "GetSelectedSongInfos2" NO_SONG_VEC, 0, [&](CSongListMgr& m) { return m.GetSelectedSongInfos(none, outSongs); }},
        {"getSel1", "GetSelectedSongInfos1" NO_SONG_VEC, 0, [&](CSongListMgr& m) { return m.GetSelectedSongInfos(none, outPos); }},
        {"search", "SelectBySearch" NO_SONG_VEC, 0, [&](CSongListMgr& m) { return m.SelectBySearch(none, "a"); }},
        // The inner search raises its own alert; clearing still reports success.
        {"cancelSearch", "SelectBySearch" NO_SONG_VEC, 1, [&](CSongListMgr& m) { return m.CancleSearchSelect(none); }},
        {"getHit2", "GetSearchSelectedSong2" NO_SONG_VEC, 0, [&](CSongListMgr& m) { return m.GetSearchSelectedSong(none, outSongs); }},
        {"getHit1", "GetSearchSelectedSong1" NO_SONG_VEC, 0, [&](CSongListMgr& m) { return m.GetSearchSelectedSong(none, outPos); }},
        {"selList", "SelectSongList" NULL_PLIST, 0, [&](CSongListMgr& m) { return m.SelectSongList(none); }},
        {"canList", "CancleSelect" NULL_PLIST, 0, [&](CSongListMgr& m) { return m.CancleSelect(none); }},
        {"canAllList", "_CancleAll" NO_CHILD_VEC, 0, [&](CSongListMgr& m) { return m.CancleAllSelect(none); }},
        {"getList", "GetSelectedSongList" NO_CHILD_VEC, 0, [&](CSongListMgr& m) { return m.GetSelectedSongList(none, outLists, nullptr); }},
        {"sort", "SortSongInfos" NO_SONG_VEC, 0, [&](CSongListMgr& m) { return m.SortSongInfos(none, type, asc, 0); }},
        {"area", "SortSongInfos" NO_SONG_VEC, 0, [&](CSongListMgr& m) { return m.SortSongInfosInSpecialArea(none, ctype, 1, 0, 0); }},
        {"repeat", "DeleteRepeat" NO_SONG_VEC, 0, [&](CSongListMgr& m) { return m.DeleteRepeat(none, nullptr, 1); }},
    });
    // A failed call leaves the caller's vectors as they were.
    EXPECT_EQ(1u, outSongs.size());
    EXPECT_EQ(std::vector<int>{7}, outPos);
}

// With two songs the valid positions are 0 and 1, so 2 tests the first one past the end and -1 the
// one before the start. Only the single-position overload raises an alert for these; the overloads
// taking a vector of positions skip them silently.
TEST_F(SelectionAlerts, OutOfRangePositionAndOrphanList) {
    CSongListMgr mgr(&creater);
    auto list = MakeList({MakeSong("a"), MakeSong("b")});
    CSongListBase* l = list.get();
    CSongListBase orphan;  // no parent
    Check(mgr, {
        {"pos2", "CancleSelect3\xca\xe4\xc8\xebiPos\xd4\xbd\xbd\xe7", 0, [&](CSongListMgr& m) { return m.CancleSelect(l, 2); }},
        {"pos-1", "CancleSelect3\xca\xe4\xc8\xebiPos\xd4\xbd\xbd\xe7", 0, [&](CSongListMgr& m) { return m.CancleSelect(l, -1); }},
        {"noParent", "SelectSongList parent\xce\xaa\xbf\xd5", 0, [&](CSongListMgr& m) { return m.SelectSongList(&orphan); }},
    });
    // The parent must be checked before the mark is set, or a refused call would still leave the
    // list selected.
    EXPECT_EQ(0, orphan.IsSelected());
}

// ---- Song marks -------------------------------------------------------------

class SongMarks : public testing::Test {
protected:
    qztest::QuietLogs quiet;
    BaseListCreater creater;
    // Takes the address of creater, which therefore has to be declared above it: members are
    // initialised in declaration order and destroyed in reverse.
    CSongListMgr mgr{&creater};
    std::unique_ptr<CSongListBase> list =
        MakeList({MakeSong("s0"), MakeSong("s1"), MakeSong("s2"), MakeSong("s3"), MakeSong("s4")});

    // Does no range check, so i must be 0 to 4 for the list built above.
    CSongInfoBase* At(int i) { return (*list->GetSongInfoVector())[i]; }
    // Reads the marks back through the manager, in list order, and also requires the getter to
    // return 1 when nothing is selected.
    std::vector<int> Selected() {
        std::vector<int> out;
        EXPECT_EQ(1, mgr.GetSelectedSongInfos(list.get(), out));
        return out;
    }
};

TEST_F(SongMarks, SelectByPositionsSkipsInvalidOnes) {
    // Marked directly on the song, so the next call has an earlier selection to clear: {0, 7} with
    // clearOthers drops 3, marks 0 and ignores 7.
    At(3)->SetSelected(1);
    EXPECT_EQ(1, mgr.SelectSongInfos(list.get(), {0, 7}, 1));
    EXPECT_EQ(std::vector<int>{0}, Selected());

    // Without clearOthers earlier selections stay.
    EXPECT_EQ(1, mgr.SelectSongInfos(list.get(), {-1, 4, 2}, 0));
    // The request was {-1, 4, 2}, but the result comes back in list order and still holds 0 from
    // the call before.
    EXPECT_EQ((std::vector<int>{0, 2, 4}), Selected());

    EXPECT_EQ(1, mgr.CancleSelect(list.get(), std::vector<int>{2, 9, -3}));
    EXPECT_EQ((std::vector<int>{0, 4}), Selected());
    EXPECT_EQ(1, mgr.CancleSelect(list.get(), 4));
    EXPECT_EQ(std::vector<int>{0}, Selected());
    EXPECT_EQ(1, mgr.CancleSelectListAllSongs(list.get()));
    EXPECT_TRUE(Selected().empty());
}

TEST_F(SongMarks, SelectSongVectorClearsTheOwningList) {
    mgr.SelectSongInfos(list.get(), {0, 1, 2}, 0);
    // The null between two songs checks that it is skipped without ending the loop, since At(4)
    // after it must still be marked.
    std::vector<CSongInfoBase*> pick{At(3), nullptr, At(4)};
    EXPECT_EQ(1, mgr.SelectSongInfos(pick, 1));
    // No list was passed in. Songs 0, 1 and 2 lost their marks because the manager reached the
    // list through the picked songs.
    EXPECT_EQ((std::vector<int>{3, 4}), Selected());

    // Without clearOthers, and with an empty vector, nothing else changes.
    std::vector<CSongInfoBase*> one{At(0)};
    EXPECT_EQ(1, mgr.SelectSongInfos(one, 0));
    // An empty vector holds no song that could lead to a list, so clearOthers has nothing to act
    // on. The call still returns 1 and the marks {0, 3, 4} stay.
    EXPECT_EQ(1, mgr.SelectSongInfos(std::vector<CSongInfoBase*>{}, 1));
    EXPECT_EQ((std::vector<int>{0, 3, 4}), Selected());

    // The leftover null must be gone afterwards: the getter replaces the content and does not
    // append.
    std::vector<CSongInfoBase*> out{nullptr};
    EXPECT_EQ(1, mgr.GetSelectedSongInfos(list.get(), out));
    EXPECT_EQ((std::vector<CSongInfoBase*>{At(0), At(3), At(4)}), out);

    std::vector<CSongInfoBase*> drop{At(3), nullptr};
    EXPECT_EQ(1, mgr.CancleSelect(drop));
    EXPECT_EQ(1, mgr.CancleSelect(At(0)));
    EXPECT_EQ(std::vector<int>{4}, Selected());
}

TEST_F(SongMarks, SearchHitsAreCollectedInListOrder) {
    At(1)->SetSearchHit(1);
    At(3)->SetSearchHit(1);
    // The 42 must not survive, so the positions of search hits are replaced, unlike those of
    // GetSelectedSongList, which are appended.
    std::vector<int> pos{42};
    EXPECT_EQ(1, mgr.GetSearchSelectedSong(list.get(), pos));
    EXPECT_EQ((std::vector<int>{1, 3}), pos);
    std::vector<CSongInfoBase*> songs;
    EXPECT_EQ(1, mgr.GetSearchSelectedSong(list.get(), songs));
    EXPECT_EQ((std::vector<CSongInfoBase*>{At(1), At(3)}), songs);

    EXPECT_EQ(1, mgr.CancleSearchSelect(list.get()));
    // pos still holds {1, 3} here, so an empty result also proves that the getter clears it when
    // there are no hits.
    EXPECT_EQ(1, mgr.GetSearchSelectedSong(list.get(), pos));
    EXPECT_TRUE(pos.empty());
    // Nothing to clear: still 1.
    EXPECT_EQ(1, mgr.CancleSearchSelect(list.get()));
}

// ---- List marks -------------------------------------------------------------

class ListMarks : public testing::Test {
protected:
    qztest::QuietLogs quiet;
    BaseListCreater creater;
    CSongListMgr mgr{&creater};
    CSongListBase group;
    CSongListBase* kids[3];

    void SetUp() override {
        // The loop variable is a reference to the pointer, so each new list is stored in kids
        // itself.
        for (CSongListBase*& kid : kids) {
            kid = new CSongListBase;
            // Position -1 adds at the end, which keeps kids[i] at position i in the group.
            // Selected relies on that match.
            group.AttachChild(kid, -1);
        }
    }
    std::vector<int> Selected() {
        std::vector<CSongListBase*> out;
        std::vector<int> pos;
        EXPECT_EQ(1, mgr.GetSelectedSongList(&group, out, &pos));
        EXPECT_EQ(out.size(), pos.size());
        // Checks that both outputs describe the same lists: the position at index i must lead to
        // the list at index i.
        for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(kids[pos[i]], out[i]);
        return pos;
    }
};

TEST_F(ListMarks, SingleChoiceLeavesOneSelected) {
    // Single choice has to be the default for a new list. If it were not, the result below would
    // say nothing about this mode, so the test stops here.
    ASSERT_EQ(0, group.IsAllowMultChoice());
    EXPECT_EQ(1, mgr.SelectSongList(kids[0]));
    // Selecting the second list must clear the first through their common parent, leaving only
    // position 2.
    EXPECT_EQ(1, mgr.SelectSongList(kids[2]));
    EXPECT_EQ(std::vector<int>{2}, Selected());
}

TEST_F(ListMarks, MultipleChoiceKeepsOthers) {
    group.SetAllowMultChoice(1);
    mgr.SelectSongList(kids[0]);
    mgr.SelectSongList(kids[2]);
    // The same two calls as in single choice, but both marks remain; only the flag on the parent
    // differs.
    EXPECT_EQ((std::vector<int>{0, 2}), Selected());

    EXPECT_EQ(1, mgr.CancleSelect(kids[0]));
    EXPECT_EQ(std::vector<int>{2}, Selected());
    EXPECT_EQ(1, mgr.CancleAllSelect(&group));
    EXPECT_TRUE(Selected().empty());
}

TEST_F(ListMarks, PositionsAreAppendedOutIsEmptied) {
    group.SetAllowMultChoice(1);
    mgr.SelectSongList(kids[1]);
    std::vector<CSongListBase*> out{kids[0], kids[2]};
    std::vector<int> pos{99};
    EXPECT_EQ(1, mgr.GetSelectedSongList(&group, out, &pos));
    EXPECT_EQ(std::vector<CSongListBase*>{kids[1]}, out);
    // 99 stays in front of the new position 1, while out lost both of its old entries. A caller
    // that reuses its positions vector has to empty it first, or the two vectors no longer line
    // up.
    EXPECT_EQ((std::vector<int>{99, 1}), pos);
    // The positions are optional.
    EXPECT_EQ(1, mgr.GetSelectedSongList(&group, out));
    EXPECT_EQ(std::vector<CSongListBase*>{kids[1]}, out);
}

}  // namespace
