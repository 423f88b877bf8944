// Moving songs within a list: the block lands after the anchor, the changed
// stretch is renumbered, and bad positions never lose or duplicate a song.

#include "support/MgrFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace qztest;

namespace {

// Tests MoveSongsInList in two ways: against written-out results, and against ModelMove, a plain
// second implementation of the same rules, on random input. The positions and the target both
// count in the list as it stands before the move. The tests fill the fixture's list with songs
// whose names show the order and whose serial numbers show the renumbering, then compare these and
// the returned new positions. An AlertRecorder has to exist before the call whose alert text it is
// to capture.
class MoveSongs : public StdTreeTest {
protected:
    // Songs named A, B, C, ... with serial numbers top, top-1, ...
    void Fill(int n, int top = 14) {
        for (int i = 0; i < n; ++i) {
            CSongInfoBase* s = NewSong(std::string(1, char('A' + i)));
            s->SetSongDefaultIndex(top - i);
            // Goes straight into the list's vector, past the manager, so the parent has to be set
            // by hand afterwards.
            list->GetSongInfoVector()->push_back(s);
            s->SetParent(list);
        }
    }
    std::string Order() {
        std::string s;
        for (const std::string& n : SongNames(list)) s += n;
        return s;
    }
    std::vector<int> Serials() {
        std::vector<int> v;
        for (CSongInfoBase* s : *list->GetSongInfoVector()) v.push_back(s->GetSongDefaultIndex());
        return v;
    }
};

// "MoveSongsInList 输入的pos里有越界", "MoveSongsInList 没歌曲调这个函数干嘛？"
const std::string kOutOfRange = "MoveSongsInList \xca\xe4\xc8\xeb\xb5\xc4pos\xc0\xef\xd3\xd0\xd4\xbd\xbd\xe7\n";
const std::string kNothing =
    "MoveSongsInList \xc3\xbb\xb8\xe8\xc7\xfa\xb5\xf7\xd5\xe2\xb8\xf6\xba\xaf\xca\xfd\xb8\xc9\xc2\xef\xa3\xbf\n";

}  // namespace

TEST_F(MoveSongs, Cases) {
    // The block goes after the nearest unmoved song before pos. For {1, 1, 3} to 2, the song at 1
    // is itself moving, so A at 0 is the anchor and B and D follow it: ABDCE, with new positions 1
    // and 2.
    struct Case {
        std::vector<int> positions;
        int pos;
        const char* order;
        std::vector<int> newPositions;
    } cases[] = {
        {{1}, 3, "ACBDE", {2}},
        {{3}, 1, "ADBCE", {1}},
        {{0, 1}, 2, "ABCDE", {0, 1}},
        {{1}, -1, "ACDEB", {4}},
        {{4, 1}, 0, "BEACD", {0, 1}},
        {{1, 4}, 0, "BEACD", {0, 1}},
        {{1, 3}, 5, "ACEBD", {3, 4}},
        {{0}, 0, "ABCDE", {0}},
        // A repeated position moves its song once; a place past the end is the end.
        {{1, 1, 3}, 2, "ABDCE", {1, 2}},
        {{0}, 99, "BCDEA", {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.positions) + " to " + std::to_string(c.pos));
        list->DeleteAllSongs();
        Fill(5);
        // The stale 42 must be gone afterwards, since the call replaces the output and does not
        // append to it.
        std::vector<int> np{42};
        AlertRecorder rec;
        EXPECT_EQ(1, mgr.MoveSongsInList(list, c.positions, c.pos, np));
        EXPECT_EQ("", rec.Stdout());
        EXPECT_EQ(c.order, Order());
        EXPECT_EQ(c.newPositions, np);
    }
}

TEST_F(MoveSongs, RenumbersTheStretchThatChanged) {
    Fill(5, 14);
    std::vector<int> np;
    // The stretch is indexes 0 to 3, from the anchor A to D's old place. It counts down from A's
    // 14, so D gets 13, B 12 and C 11, while E keeps its 10.
    mgr.MoveSongsInList(list, {3}, 1, np);
    EXPECT_EQ("ADBCE", Order());
    EXPECT_EQ((std::vector<int>{14, 13, 12, 11, 10}), Serials());
    EXPECT_EQ(11, list->GetSongInfoVector()->at(3)->GetSongDefaultIndex());  // C
    EXPECT_EQ("D", list->GetSongInfoVector()->at(1)->GetSongName());

    // A stretch of one song is left as it is.
    list->DeleteAllSongs();
    Fill(3, 7);
    // 100 breaks the run, so a needless renumbering would show: counting on from it would give 99
    // and 98 instead of 6 and 5.
    list->GetSongInfoVector()->at(0)->SetSongDefaultIndex(100);
    mgr.MoveSongsInList(list, {0}, 1, np);
    EXPECT_EQ((std::vector<int>{100, 6, 5}), Serials());
}

TEST_F(MoveSongs, BadPositionsAlert) {
    Fill(5);
    std::vector<int> np{9};
    {
        AlertRecorder rec;
        EXPECT_EQ(1, mgr.MoveSongsInList(list, {7, 1}, 3, np));
        EXPECT_EQ(kOutOfRange, rec.Stdout());
        EXPECT_EQ("ACBDE", Order());
        EXPECT_EQ(std::vector<int>{2}, np);
    }
    {
        AlertRecorder rec;
        // Nothing is left once 7 is dropped, so both alerts come, in this order, and the result is
        // 0.
        EXPECT_EQ(0, mgr.MoveSongsInList(list, {7}, 3, np));
        EXPECT_EQ(kOutOfRange + kNothing, rec.Stdout());
    }
    {
        AlertRecorder rec;
        EXPECT_EQ(0, mgr.MoveSongsInList(list, {}, 3, np));
        EXPECT_EQ(kNothing, rec.Stdout());
    }
    EXPECT_EQ("ACBDE", Order());
}

// The rules stated plainly: positions sorted and made unique, the block put
// directly after the last unmoved song before `pos`, and the stretch from
// min(anchor, first moved) to max(last moved, pos - 1) renumbered from the
// serial that stood at its start.
static void ModelMove(std::vector<int>& names, std::vector<int>& serials, std::vector<int> positions, int pos,
                      std::vector<int>& newPositions) {
    const int count = static_cast<int>(names.size());
    std::vector<int> moved;
    for (int p : positions)
        if (p >= 0 && p < count && std::find(moved.begin(), moved.end(), p) == moved.end()) moved.push_back(p);
    std::sort(moved.begin(), moved.end());
    // A pos equal to count is a real place, directly after the last song; a negative or larger one
    // is folded into it.
    if (pos < 0 || pos > count) pos = count;
    int anchor = -1;
    // Walks back over songs that are moving themselves. If no unmoved song is found, anchor stays
    // -1 and the block goes to the front.
    for (int i = pos - 1; i >= 0 && anchor < 0; --i)
        if (std::find(moved.begin(), moved.end(), i) == moved.end()) anchor = i;
    // moved must not be empty here, or front() and back() are undefined; the caller ensures that
    // with anyValid.
    const int start = std::min(anchor < 0 ? 0 : anchor, moved.front());
    const int end = std::max(moved.back(), pos - 1);
    const int top = serials[start];

    std::vector<int> rest, block;
    for (int i = 0; i < count; ++i)
        (std::find(moved.begin(), moved.end(), i) != moved.end() ? block : rest).push_back(names[i]);
    size_t at = 0;
    // The anchor is looked up by name because its index may have shifted when the moved songs were
    // taken out. This needs names to be unique.
    if (anchor >= 0) at = std::find(rest.begin(), rest.end(), names[anchor]) - rest.begin() + 1;
    rest.insert(rest.begin() + at, block.begin(), block.end());
    // serials travel with their songs, then the stretch is renumbered
    std::vector<int> newSerials;
    for (int n : rest) newSerials.push_back(serials[std::find(names.begin(), names.end(), n) - names.begin()]);
    if (end > start)
        for (int i = start; i <= end; ++i) newSerials[i] = top - (i - start);
    names = rest;
    serials = newSerials;
    newPositions.clear();
    for (size_t k = 0; k < block.size(); ++k) newPositions.push_back(static_cast<int>(at + k));
}

TEST_F(MoveSongs, MatchesTheModelOnRandomMoves) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 2000; ++round) {
        const int count = 1 + static_cast<int>(rng() % 12);
        list->DeleteAllSongs();
        std::vector<int> names, serials;
        for (int i = 0; i < count; ++i) {
            CSongInfoBase* s = NewSong(std::to_string(i));
            const int serial = static_cast<int>(rng() % 40) - 5;
            s->SetSongDefaultIndex(serial);
            list->GetSongInfoVector()->push_back(s);
            s->SetParent(list);
            names.push_back(i);
            serials.push_back(serial);
        }
        std::vector<int> positions;
        const int k = 1 + static_cast<int>(rng() % 4);
        // Yields values from -1 to count, so positions can be out of range at either end, and a
        // round may have no valid one at all.
        for (int i = 0; i < k; ++i) positions.push_back(static_cast<int>(rng() % (count + 1)) - (rng() % 8 == 0));
        const int pos = static_cast<int>(rng() % (count + 3)) - 1;

        std::vector<int> modelNew;
        const bool anyValid = std::any_of(positions.begin(), positions.end(),
                                          [count](int p) { return p >= 0 && p < count; });
        // Rewrites names and serials in place, so from here on they hold the expected result and
        // no longer the starting state.
        if (anyValid) ModelMove(names, serials, positions, pos, modelNew);

        std::vector<int> gotNew;
        AlertRecorder rec;
        const int r = mgr.MoveSongsInList(list, positions, pos, gotNew);
        rec.Stdout();
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(anyValid ? 1 : 0, r);
        if (!anyValid) continue;
        std::vector<int> gotNames, gotSerials;
        for (CSongInfoBase* s : *list->GetSongInfoVector()) {
            gotNames.push_back(std::stoi(s->GetSongName()));
            gotSerials.push_back(s->GetSongDefaultIndex());
        }
        ASSERT_EQ(names, gotNames);
        ASSERT_EQ(serials, gotSerials);
        ASSERT_EQ(modelNew, gotNew);
    }
}
