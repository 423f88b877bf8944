// The list node: serial numbers, song operations, tree links, names, kinds,
// copies and the list signature.

#include "support/ListFixtures.h"

#include "datadef/host/qzlib/Xml.h"
#include "datadef/persist/PlaylistHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace qztest;

namespace {

// Exposes the protected helpers the tests reach.
struct OpenList : CSongListBase {
    using CSongListBase::GetDepthIndex;
    using CSongListBase::MakeFileName;
    using CSongListBase::SetVecSongsSortIndex;
};

// A list whose songs carry the given serial numbers and whose
// maxSongsSerialNum is `max`. Songs are attached without insertion rules.
void Fill(CSongListBase& list, const std::vector<int>& serials, int max) {
    std::vector<CSongInfoBase*> block;
    int n = 0;
    // A serial passed in as 0 or more survives the insertion, but -1 entries going into the still
    // empty list get numbers. For {-1, -1} the songs briefly hold 0 and 1.
    for (int s : serials) block.push_back(MakeSong("s" + std::to_string(n++), "", "", s));
    list.InsetSongs(-1, block, 0);
    // Must follow the insertion, which raises the maximum whenever it numbers a song. For {-1, -1}
    // the maximum has reached 1 by now and has to go back to -1, or the list would not count as
    // unnumbered.
    list.RePairMaxSongsSerialNum(max);
    // InsetSongs numbers unnumbered songs of an empty list; put the given
    // serials back.
    for (size_t i = 0; i < serials.size(); ++i) list.Access(static_cast<int>(i))->SetSongDefaultIndex(serials[i]);
}

}  // namespace

// ---------------------------------------------------------------------------
// Serial numbers.

struct SerialCase {
    const char* what;
    std::vector<int> serials;  // before
    int max;                   // maxSongsSerialNum before
    // One hands over the first entry of newSerials alone, so that vector must not be empty for it.
    // Attach ignores both pos and rePair, which is why those rows carry 0 there.
    enum Op { One, Block, Attach } op;
    int pos;
    std::vector<int> newSerials;  // serials of the songs inserted
    int rePair;
    std::vector<int> expected;  // serials after, in list order
    int expectedMax;
    // For One and Block this is the index where the first new song lands, after an out-of-range
    // pos has become the end of the list. For Attach it is the number of songs in the list
    // afterwards.
    unsigned int expectedPos;
};

class SerialTable : public ::testing::TestWithParam<SerialCase> {};

TEST_P(SerialTable, GivesTheSerials) {
    const SerialCase& c = GetParam();
    CSongListBase list;
    Fill(list, c.serials, c.max);
    std::vector<CSongInfoBase*> block;
    int n = 0;
    for (int s : c.newSerials) block.push_back(MakeSong("new" + std::to_string(n++), "", "", s));
    unsigned int pos = 0;
    switch (c.op) {
    case SerialCase::One:
        pos = list.InsertOneSong(c.pos, block[0], c.rePair);
        break;
    case SerialCase::Block:
        pos = list.InsetSongs(c.pos, block, c.rePair);
        break;
    case SerialCase::Attach:
        pos = list.AttachSongInfo(block);
        // Attaching takes the songs over and empties the caller's vector, so the pointers cannot
        // be handed in or freed a second time through it.
        EXPECT_TRUE(block.empty());
        break;
    }
    // The case text goes into each message because the parameterised test names carry just an
    // index.
    EXPECT_EQ(Serials(list), c.expected) << c.what;
    EXPECT_EQ(list.GetMaxSongsSerialNum(), c.expectedMax) << c.what;
    EXPECT_EQ(pos, c.expectedPos) << c.what;
}

// Worked row: inserting at 2 into 9 8 7 numbers the new song 10, then re-pairing counts down from
// 10 over positions 0 to 2, giving 10 9 8, while the 7 behind the insertion stays. In the row that
// stops below 0 the new song gets 1, the countdown writes 1 and 0, and the remaining 5 and 1 are
// left alone. Attach puts its songs in front of the existing ones and numbers them downwards, so
// two songs joining 1 0 give 3 2 1 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialTable,
    ::testing::Values(
        SerialCase{"first song of an empty list", {}, -1, SerialCase::One, -1, {-1}, 1, {0}, 0, 0},
        SerialCase{"second unnumbered song", {0}, 0, SerialCase::One, -1, {-1}, 0, {0, 1}, 1, 1},
        SerialCase{"second song, re-paired", {0}, 0, SerialCase::One, -1, {-1}, 1, {1, 0}, 1, 1},
        SerialCase{"insert at 2 into 9 8 7", {9, 8, 7}, 9, SerialCase::One, 2, {-1}, 1,
                   {10, 9, 8, 7}, 10, 2},
        SerialCase{"insert at 2 without re-pairing", {9, 8, 7}, 9, SerialCase::One, 2, {-1}, 0,
                   {9, 8, 10, 7}, 10, 2},
        SerialCase{"unnumbered list keeps -1", {-1, -1}, -1, SerialCase::One, 0, {-1}, 1,
                   {-1, -1, -1}, -1, 0},
        SerialCase{"numbered song keeps its number", {9, 8, 7}, 9, SerialCase::One, 0, {4}, 1,
                   {4, 9, 8, 7}, 9, 0},
        SerialCase{"append at count", {1, 0}, 1, SerialCase::One, 2, {-1}, 1, {2, 1, 0}, 2, 2},
        SerialCase{"block into an empty list", {}, -1, SerialCase::Block, 0, {-1, -1, -1}, 1,
                   {2, 1, 0}, 2, 0},
        SerialCase{"block in the middle", {5, 4, 3}, 5, SerialCase::Block, 1, {-1, -1}, 1,
                   {7, 6, 5, 4, 3}, 7, 1},
        SerialCase{"block into an unnumbered list", {-1}, -1, SerialCase::Block, -1, {-1, -1}, 1,
                   {-1, -1, -1}, -1, 1},
        SerialCase{"empty block", {1, 0}, 1, SerialCase::Block, 7, {}, 1, {1, 0}, 1, 2},
        SerialCase{"re-pairing stops below 0", {0, 5, 5}, 0, SerialCase::One, 3, {-1}, 1,
                   {1, 0, 5, 1}, 1, 3},
        SerialCase{"attach to an empty list, unnumbered", {}, -1, SerialCase::Attach, 0,
                   {-1, -1, -1}, 0, {-1, -1, -1}, -1, 3},
        SerialCase{"attach to an empty list, numbered songs", {}, -1, SerialCase::Attach, 0,
                   {5, 3, 4}, 0, {5, 3, 4}, 5, 3},
        SerialCase{"attach to an empty numbering list", {}, 4, SerialCase::Attach, 0,
                   {-1, -1}, 0, {6, 5}, 6, 2},
        SerialCase{"attach to a non-empty list", {1, 0}, 1, SerialCase::Attach, 0, {-1, -1}, 0,
                   {3, 2, 1, 0}, 3, 4},
        SerialCase{"attach to a non-empty unnumbered list", {-1}, -1, SerialCase::Attach, 0,
                   {-1, -1, -1}, 0, {2, 1, 0, -1}, 2, 4}));

TEST(SerialNumbers, RuleOneAndRePair) {
    OpenList list;
    std::unique_ptr<CSongInfoBase> numbered(MakeSong("a", "", "", 3));
    // A return of 0 means the song already had a number and was left as it was; 1 means it
    // received the next one. The list is empty with a maximum of -1, so that next number is 0.
    EXPECT_EQ(list.SetVecSongsSortIndex(numbered.get()), 0);
    std::unique_ptr<CSongInfoBase> fresh(MakeSong("b"));
    EXPECT_EQ(list.SetVecSongsSortIndex(fresh.get()), 1);
    EXPECT_EQ(fresh->GetSongDefaultIndex(), 0);

    // These songs are never given to the list, so the test has to delete them itself further down.
    std::vector<CSongInfoBase*> run{MakeSong("x", "", "", 9), MakeSong("y", "", "", 9),
                                    MakeSong("z", "", "", 9)};
    // Counting starts at the given 1 and runs 1, 0, then ends before going negative, which is why
    // the third song still shows its 9.
    list.RePairVecSongSortIndex(run, 1);
    EXPECT_EQ(run[0]->GetSongDefaultIndex(), 1);
    EXPECT_EQ(run[1]->GetSongDefaultIndex(), 0);
    EXPECT_EQ(run[2]->GetSongDefaultIndex(), 9);
    EXPECT_EQ(list.GetMaxSongsSerialNum(), 0);  // untouched by re-pairing
    for (CSongInfoBase* s : run) delete s;
    // The call yields the next free number, one above the current maximum of 0.
    EXPECT_EQ(list.BuildMaxSongsSerialNum(), 1);
}

TEST(SerialNumbers, AppendingManySongsStaysFast) {
    // Each append with re-pairing renumbers every song before it; a long run
    // of appends must still take about constant work per song.
    CSongListBase list;
    // Large enough that renumbering each earlier song on each append, about n * n / 2 or five
    // billion writes, would be felt at once.
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        CSongInfoBase* song = MakeSong("s");
        list.InsertOneSong(-1, song, 1);
        // Song i is numbered i, then the i + 1 songs count down from i, so the appended one,
        // standing last, ends at 0. Reading it here also checks that a single song can be asked
        // for its serial without the whole list being read.
        ASSERT_EQ(song->GetSongDefaultIndex(), 0);
    }
    EXPECT_EQ(list.GetMaxSongsSerialNum(), n - 1);
    std::vector<int> serials = Serials(list);
    for (int i = 0; i < n; ++i) ASSERT_EQ(serials[i], n - 1 - i) << i;
}

// The rules written out plainly, to check the list against.
struct SerialModel {
    std::vector<int> serials;
    int max = -1;
    // Any position outside the list, -1 included, means the end. The sign test has to come first,
    // because a negative pos cast to size_t would turn into a huge index.
    size_t At(int pos) const {
        return pos >= 0 && static_cast<size_t>(pos) < serials.size() ? pos : serials.size();
    }
    // Returns true just when it hands out a number. A song with a serial keeps it, and a non-empty
    // list whose maximum is below 0 counts as unnumbered and gives none; an empty list starts at
    // 0.
    bool Number(int& serial) {
        if (serial >= 0 || (max < 0 && !serials.empty())) return false;
        serial = ++max;
        return true;
    }
    // Writes max, max - 1 and so on over the first `end` songs and stops once the count falls
    // below 0. With max 1 and four songs, the last two keep what they had.
    void RePair(size_t end) {
        int c = max;
        for (size_t i = 0; i < end && c >= 0; ++i) serials[i] = c--;
    }
    void Insert(int pos, std::vector<int> block, bool rePair) {
        size_t index = At(pos);
        bool numbered = false;
        // Numbering comes before the songs enter `serials`, because Number asks whether the list
        // is empty; done afterwards, the first song of an empty list would never get a number. The
        // |= also matters: a short-circuiting || would skip Number for the songs after the first
        // numbered one.
        for (int& serial : block) numbered |= Number(serial);
        serials.insert(serials.begin() + index, block.begin(), block.end());
        // Re-pairing is tied to a number having been handed out. Inserting a song that brings
        // serial 4 in front of 9 8 7 leaves 4 9 8 7, even with rePair set. The range covers the
        // songs up to the end of the inserted block, not those behind it.
        if (numbered && rePair) RePair(index + block.size());
    }
};

TEST(SerialNumbers, MatchTheRulesUnderMixedOperations) {
    // A fixed seed repeats the same sequence with the same C library, so the round and step
    // printed on failure lead back to the same state.
    std::srand(7);
    for (int round = 0; round < 20; ++round) {
        CSongListBase list;
        SerialModel model;
        for (int step = 0; step < 400; ++step) {
            int op = std::rand() % 10;
            int size = static_cast<int>(model.serials.size());
            // Besides the -1 in a quarter of the steps, values run from 0 to size + 1. That covers
            // both the count itself and one position past it, and the + 2 keeps the modulus above
            // 0 for an empty list.
            int pos = std::rand() % 4 == 0 ? -1 : std::rand() % (size + 2);
            bool rePair = std::rand() % 5 != 0;
            if (op < 6) {
                // About one song in eight brings its own serial from 0 to 49. Such a number does
                // not raise the maximum, so duplicates and serials above the maximum both occur.
                int serial = std::rand() % 8 == 0 ? std::rand() % 50 : -1;
                CSongInfoBase* song = MakeSong("s", "", "", serial);
                unsigned int at = list.InsertOneSong(pos, song, rePair);
                model.Insert(pos, {serial}, rePair);
                // The returned position serves as index into the model, so this checks the
                // position and the serial in one go.
                ASSERT_EQ(song->GetSongDefaultIndex(), model.serials[at]);
            } else if (op < 8) {
                std::vector<CSongInfoBase*> block;
                std::vector<int> serials;
                // Sizes run from 0 to 3, so empty blocks are exercised too.
                for (int k = std::rand() % 4; k > 0; --k) {
                    block.push_back(MakeSong("b"));
                    serials.push_back(-1);
                }
                list.InsetSongs(pos, block, rePair);
                model.Insert(pos, serials, rePair);
            } else if (op < 9 && size > 0) {
                int victim = std::rand() % size;
                list.DeleteSongsByPos({victim});
                // Deleting closes the gap and changes neither the other serials nor the maximum;
                // the model therefore just erases the entry.
                model.serials.erase(model.serials.begin() + victim);
            } else {
                // The whole list is compared in a fraction of the steps, so several changes can
                // pile up between two full reads.
                ASSERT_EQ(Serials(list), model.serials) << "round " << round << " step " << step;
            }
            ASSERT_EQ(list.GetMaxSongsSerialNum(), model.max);
        }
        ASSERT_EQ(Serials(list), model.serials);
    }
}

// Songs the caller holds show the serials the rules give at every moment, and
// so do the songs' own readers and writers; a lowered maximum is honoured.
TEST(SerialNumbers, HeldSongsSeeTheRulesAtOnce) {
    std::srand(11);
    for (int round = 0; round < 10; ++round) {
        CSongListBase list;
        SerialModel model;
        // Borrowed pointers: the list owns these songs, and `held` must follow each insertion and
        // deletion or it would point at a destroyed song.
        std::vector<CSongInfoBase*> held;  // the list's songs, in list order
        CSongInfoBase* last = nullptr;
        for (int step = 0; step < 500; ++step) {
            const int size = static_cast<int>(model.serials.size());
            const int op = std::rand() % 12;
            if (op < 6) {
                // Mostly appends, which are what keep a renumbering pending.
                int pos = std::rand() % 3 ? -1 : std::rand() % (size + 1);
                CSongInfoBase* song = MakeSong("s");
                unsigned int at = list.InsertOneSong(pos, song, 1);
                model.Insert(pos, {-1}, true);
                held.insert(held.begin() + at, song);
                last = song;
            } else if (op < 7) {
                // Ranges from -1 to size + 1, so the maximum can fall below serials already given
                // out, or to -1, after which a non-empty list stops numbering. The call sets the
                // maximum alone; existing serials stay as they are.
                model.max = std::rand() % (size + 3) - 1;
                list.RePairMaxSongsSerialNum(model.max);
            } else if (op < 8 && size > 0) {
                // Often the song just inserted, which already has its number.
                int i = std::rand() % size;
                // `last` is cleared when its song is deleted, so the search is certain to find it
                // and the index stays inside the list.
                if (std::rand() % 2 && last)
                    i = static_cast<int>(std::find(held.begin(), held.end(), last) - held.begin());
                int serial = std::rand() % 1000;
                // A number written directly into the song must hold against any renumbering still
                // pending from earlier inserts, and give way just to a later one that reaches this
                // position.
                held[i]->SetSongDefaultIndex(serial);
                model.serials[i] = serial;
            } else if (op < 9 && size > 0) {
                int i = std::rand() % size;
                // The list destroys the song in the next call, so the pointer has to be dropped
                // first.
                if (held[i] == last) last = nullptr;
                list.DeleteSongsByPos({i});
                model.serials.erase(model.serials.begin() + i);
                held.erase(held.begin() + i);
            } else if (op < 10 && size > 0) {
                // The song's own XML carries its serial.
                int i = std::rand() % size;
                QzLib::Xml::XmlNode node("so");
                held[i]->SaveToXml(QzLib::Xml::iterator(node));
                // Starts at -1, the serial of an unnumbered song, which is a valid result here
                // once the maximum has been lowered to -1.
                int written = -1;
                node.GetAttr("sortdefindex", written);
                ASSERT_EQ(written, model.serials[i]) << "round " << round << " step " << step;
            } else {
                for (int i = 0; i < size; ++i)
                    ASSERT_EQ(held[i]->GetSongDefaultIndex(), model.serials[i])
                        << "round " << round << " step " << step << " song " << i;
            }
        }
        ASSERT_EQ(Serials(list), model.serials);
    }
}

// ---------------------------------------------------------------------------
// Song operations.

TEST(SongOps, InsertPositionsAndOwner) {
    CSongListBase list;
    // The return value is the index where the song really ended up, not the requested one: -1
    // gives 0 here, and 99 gives 3 further down. The order grows as a, then a b, then c a b, then
    // c a b d.
    EXPECT_EQ(list.InsertOneSong(-1, MakeSong("a"), 1), 0u);
    EXPECT_EQ(list.InsertOneSong(1, MakeSong("b"), 1), 1u);  // pos == count appends
    EXPECT_EQ(list.InsertOneSong(0, MakeSong("c"), 1), 0u);
    EXPECT_EQ(list.InsertOneSong(99, MakeSong("d"), 1), 3u);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c", "a", "b", "d"}));
    EXPECT_EQ(list.Access(0)->GetParent(), &list);
    EXPECT_NE(list.Access(0)->GetAddTime(), 0);
    EXPECT_EQ(list.Access(-1), nullptr);
    EXPECT_EQ(list.Access(4), nullptr);
    // The same song twice would be destroyed twice.
    EXPECT_EQ(list.InsertOneSong(0, list.Access(1), 1), 0xFFFFFFFFu);
    // A null song is refused with the same 0xFFFFFFFF as a song already in the list.
    EXPECT_EQ(list.InsertOneSong(0, nullptr, 1), 0xFFFFFFFFu);
    // Both entries are the same song and it already stands in the list, so the block adds nothing
    // and the count stays at 4.
    std::vector<CSongInfoBase*> again{list.Access(0), list.Access(0)};
    list.InsetSongs(0, again, 1);
    EXPECT_EQ(list.GetSongInfoVector()->size(), 4u);
}

TEST(SongOps, ReplaceSong) {
    CSongListBase list;
    list.InsertOneSong(-1, MakeSong("a"), 1);
    list.InsertOneSong(-1, MakeSong("b"), 1);
    CSongInfoBase* old = list.Access(1);
    // A recognisable value, so that the later check can tell an add time taken over from the old
    // song from one set at replacement.
    old->SetAddTime(1234);
    std::unique_ptr<CSongInfoBase> other(MakeSong("c"));
    // Position 2 is just past the end. Unlike insertion, replacement does not turn that into an
    // append. A refused song stays with the caller, so `other` still owns it.
    EXPECT_EQ(list.ReplaceSong(2, other.get()), nullptr);
    EXPECT_EQ(list.ReplaceSong(0, nullptr), nullptr);
    // Ownership has to leave the smart pointer before the call that succeeds, because from then on
    // the list destroys the song.
    CSongInfoBase* replacement = other.release();
    // The replaced song comes back to the caller, who must free it. Holding it also keeps `old`
    // readable for the serial comparison below.
    std::unique_ptr<CSongInfoBase> returned(list.ReplaceSong(1, replacement));
    EXPECT_EQ(returned.get(), old);
    EXPECT_EQ(list.Access(1), replacement);
    EXPECT_EQ(replacement->GetAddTime(), 1234);
    EXPECT_EQ(replacement->GetSongDefaultIndex(), old->GetSongDefaultIndex());
    EXPECT_EQ(replacement->GetParent(), &list);
    // Replacing a song by itself hands nothing back; nor does a song standing
    // elsewhere in the list, which would then stand twice.
    EXPECT_EQ(list.ReplaceSong(1, replacement), nullptr);
    CSongInfoBase* first = list.Access(0);
    EXPECT_EQ(list.ReplaceSong(0, replacement), nullptr);
    EXPECT_EQ(list.Access(0), first);
    EXPECT_EQ(list.Access(1), replacement);
}

// Looks at the last character code; for digits its parity equals that of the digit, as '1' is 49.
// The name must not be empty, since back() needs a character.
bool IsOdd(int, CSongInfoBase* song, void*) { return song->GetSongName().back() % 2 == 1; }

// Returning true deletes the song. The number passed in counts the songs kept so far, that is, the
// position this song would have if it stayed, and ctx is the caller's pointer handed through
// unchanged.
bool RecordKeptPos(int kept, CSongInfoBase*, void* ctx) {
    static_cast<std::vector<int>*>(ctx)->push_back(kept);
    return kept == 1;
}

TEST(SongOps, Deletions) {
    CSongListBase list;
    for (const char* n : {"s0", "s1", "s2", "s3", "s4"}) list.InsertOneSong(-1, MakeSong(n), 1);

    std::unique_ptr<CSongInfoBase> stranger(MakeSong("x"));
    // A song that is not in the list is left alive by this call, in contrast to DeleteSongs below,
    // so the smart pointer must keep owning it.
    EXPECT_EQ(list.DeleteOneSong(stranger.get()), 0xFFFFFFFFu);
    EXPECT_EQ(list.DeleteOneSong(list.Access(4)), 4u);

    // A song outside the list is destroyed but not counted; a song named twice
    // is destroyed once (the sanitizer build checks).
    CSongInfoBase* s1 = list.Access(1);
    // release() is needed because DeleteSongs destroys the stranger as well; a smart pointer still
    // holding it would free it again.
    EXPECT_EQ(list.DeleteSongs({s1, stranger.release(), s1}), 1u);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"s0", "s2", "s3"}));

    // 5 and -1 lie outside the three songs and are ignored. The repeated 0 removes one song:
    // positions refer to the list as it was before the call, so s2, which moves up to 0, is not
    // taken too.
    EXPECT_EQ(list.DeleteSongsByPos({5, -1, 0, 0}), 1u);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"s2", "s3"}));

    EXPECT_EQ(list.DeleteSongsIf(IsOdd, nullptr), 1u);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"s2"}));

    for (const char* n : {"a", "b", "c"}) list.InsertOneSong(-1, MakeSong(n), 1);
    std::vector<int> kept;
    EXPECT_EQ(list.DeleteSongsIf(RecordKeptPos, &kept), 3u);
    // The first song is kept (position 0); each later one is offered at 1.
    EXPECT_EQ(kept, (std::vector<int>{0, 1, 1, 1}));
    // Without a predicate each song goes, here the single s2 that the previous call kept.
    EXPECT_EQ(list.DeleteSongsIf(nullptr, nullptr), 1u);
    EXPECT_EQ(list.CountSongs(), 0);

    for (const char* n : {"a", "b"}) list.InsertOneSong(-1, MakeSong(n), 1);
    const int max = list.GetMaxSongsSerialNum();
    EXPECT_EQ(list.DeleteAllSongs(), 2u);
    // Emptying the list does not reset the maximum, so songs added later continue above the old
    // numbers.
    EXPECT_EQ(list.GetMaxSongsSerialNum(), max);
}

TEST(SongOps, DetachSongInfo) {
    CSongListBase list;
    // Lookup by hit key relies on the index, so it is switched on before the songs go in.
    list.SetBuildIndex(1);
    list.InsertOneSong(-1, MakeSong("a", "r1"), 1);
    list.InsertOneSong(-1, MakeSong("b", "r2"), 1);
    // Begins with an entry of its own, so that a size of 2 afterwards shows the contents were
    // replaced and not appended to.
    std::vector<CSongInfoBase*> out{MakeSong("old")};
    list.DetachSongInfo(&out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(list.GetSongInfoVector()->size(), 0u);
    // The detached songs are the caller's now; the list's index forgets them.
    EXPECT_EQ(list.FindSongByHitKey("r1", nullptr), nullptr);
    // Attaching enters the songs into the index again and also marks the list as completely
    // loaded.
    list.AttachSongInfo(out);
    EXPECT_EQ(list.FindSongByHitKey("r1", nullptr), list.Access(0));
    EXPECT_EQ(list.GetLoadingState(), ListLoadingComplete);
    // A null target is accepted: nobody receives the songs, yet the list still ends up empty.
    list.DetachSongInfo(nullptr);
    EXPECT_EQ(list.CountSongs(), 0);
}

// ---------------------------------------------------------------------------
// Tree, names and kinds.

TEST(Tree, AttachDetachCount) {
    CSongListBase root;
    CSongListBase* a = MakeList(&root, "a");
    CSongListBase* b = MakeList(&root, "b");
    CSongListBase* c = new CSongListBase();
    // Position 0 puts the node before its siblings, while -1 appends. The node comes from the heap
    // because a parent frees its non-virtual children.
    root.AttachChild(c, 0);
    root.AttachChild(c, 1);  // already a child: nothing
    root.AttachChild(nullptr, 0);
    ASSERT_EQ(root.GetChildrenVector()->size(), 3u);
    EXPECT_EQ((*root.GetChildrenVector())[0], c);
    EXPECT_EQ(c->GetParent(), &root);

    // Moving a node under another parent takes it out of the first.
    a->AttachChild(b, -1);
    EXPECT_EQ(root.GetChildrenVector()->size(), 2u);
    EXPECT_EQ(b->GetParent(), a);
    // A node cannot become its own descendant.
    b->AttachChild(&root, -1);
    b->AttachChild(a, -1);
    EXPECT_TRUE(b->GetChildrenVector()->empty());

    b->InsertOneSong(-1, MakeSong("x"), 1);
    a->InsertOneSong(-1, MakeSong("y"), 1);
    // The count covers the whole subtree: x sits two levels down and y one level, and the root has
    // no song of its own.
    EXPECT_EQ(root.CountSongs(), 2);

    root.DettachChild(c);
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_EQ(root.GetChildrenVector()->size(), 1u);
    // Detaching hands the node back, so from here it is the caller's to delete.
    delete c;

    // A virtual child outlives its parent, and no longer names it: it can
    // join another parent and tell its full name.
    CSongListBase* v = MakeList(nullptr, "v");
    v->SetVirtual(1);
    {
        CSongListBase owner;
        owner.SetName("owner");
        owner.AttachChild(v, -1);
    }
    EXPECT_EQ(v->GetParent(), nullptr);
    EXPECT_EQ(v->GetFullName(), "v");
    a->AttachChild(v, -1);
    EXPECT_EQ(v->GetParent(), a);
    // The parent does not free a virtual child, so the test deletes it, and detaches it first so
    // that `a` is not left with a pointer to a destroyed node.
    a->DettachChild(v);
    delete v;
}

TEST(Names, FullNamesAndDepth) {
    CSongListBase root;
    CSongListBase* top = MakeList(&root, kPlayListsName);
    CSongListBase* group = MakeList(top, kGroup1Name);
    // Built by hand and not with MakeList, because the protected depth and file name helpers are
    // reached through OpenList. The group owns it once attached.
    OpenList* list = new OpenList();
    list->SetName(kDefaultListName);
    group->AttachChild(list, -1);

    std::vector<std::string> parts;
    // The unnamed root adds neither text nor an entry in `parts`; the path starts at its child.
    EXPECT_EQ(list->GetFullName(&parts),
              std::string(kPlayListsName) + "->" + kGroup1Name + "->" + kDefaultListName);
    EXPECT_EQ(parts, (std::vector<std::string>{kPlayListsName, kGroup1Name, kDefaultListName}));
    // Depth counts from the child of the root: top is 0, the group 1, this list 2.
    EXPECT_EQ(list->GetDepthIndex(), 2);
    EXPECT_EQ(top->GetFullName(nullptr), kPlayListsName);
    EXPECT_EQ(list->MakeFileName(parts), std::string(kPlayListsName) + "-" + kGroup1Name + "-" +
                                             kDefaultListName + ".pl");
    std::vector<std::string> none;
    // With no parts the result is empty, not a bare ".pl".
    EXPECT_EQ(list->MakeFileName(none), "");

    // A show name replaces the name in the shown path for this node alone; its neighbours have
    // none set and fall back to their names.
    group->SetShowName("G");
    EXPECT_EQ(list->GetFullShowName(&parts),
              std::string(kPlayListsName) + "->G->" + kDefaultListName);

    // An unnamed list under a named one.
    CSongListBase named;
    named.SetName(kGroup1Name);
    CSongListBase* unnamed = new CSongListBase();
    named.AttachChild(unnamed, -1);
    // The empty last name still leaves the separator in the text, but adds no entry to `parts`, so
    // the two cannot be converted into each other by counting arrows.
    EXPECT_EQ(unnamed->GetFullName(&parts), std::string(kGroup1Name) + "->");
    EXPECT_EQ(parts, (std::vector<std::string>{kGroup1Name}));
}

TEST(Names, LongNamesAreCut) {
    CSongListBase list;
    std::string exact(260, 'a');
    list.SetName(exact);
    EXPECT_EQ(list.GetName(), exact);
    // One character over the limit of 260 does not cut to 260 but all the way to 128.
    list.SetName(std::string(261, 'b'));
    EXPECT_EQ(list.GetName(), std::string(128, 'b'));
    // Double-byte characters are counted as UTF-16 units, never split.
    std::string chinese;
    // Makes 140 characters in 280 bytes. They are cut although 140 is below 260, so the limit
    // looks at bytes, while the cut keeps 128 characters, or 256 bytes.
    for (int i = 0; i < 140; ++i) chinese += "\xc4\xac";
    list.SetName(chinese);
    EXPECT_EQ(list.GetName(), chinese.substr(0, 256));
}

TEST(Kinds, ByName) {
    CSongListBase root;
    CSongListBase* top = MakeList(&root, kPlayListsName);
    CSongListBase* group = MakeList(top, kGroup2Name);
    CSongListBase* list = MakeList(group, "mine");
    // This name is what makes the node a radio parent; the same position under the top list with
    // the name "x" gives no special kind.
    CSongListBase* radio = MakeList(top, "\xd2\xf4\xc0\xd6\xb5\xe7\xcc\xa8");
    CSongListBase* station = MakeList(radio, "fm");
    EXPECT_EQ(root.IsSongListParent(), 1);
    EXPECT_EQ(top->IsSongListParent(), 1);
    EXPECT_EQ(group->IsSongListParent(), 1);
    EXPECT_EQ(list->IsSongListParent(), 0);
    EXPECT_EQ(list->IsSongListNode(), 1);
    EXPECT_EQ(group->IsSongListNode(), 0);
    EXPECT_EQ(radio->IsRadioListParent(), 1);
    // A child takes its kind from its parent: the same sort of plain node is a radio list here and
    // a song list under a group.
    EXPECT_EQ(station->IsRadioListNode(), 1);
    EXPECT_EQ(station->IsSongListNode(), 0);
    CSongListBase* underTop = MakeList(top, "x");
    EXPECT_EQ(underTop->IsSongListNode(), 0);  // the parent is not a group
}

TEST(Fields, DefaultsFlagsAndProperties) {
    CSongListBase list;
    EXPECT_EQ(list.GetDwSortType(), 0xFFFFFFFFu);
    EXPECT_EQ(list.GetListSongCount(), -1);
    EXPECT_EQ(list.GetMaxSongsSerialNum(), -1);
    EXPECT_EQ(list.GetLoadingState(), ListLoadingIdle);
    EXPECT_FALSE(list.IsNoSave());
    list.SetNoSave();
    EXPECT_TRUE(list.IsNoSave());
    EXPECT_EQ(list.GetProperty("k"), "");
    EXPECT_EQ(list.SetProperty("k", "v"), 1);
    // A null value or key is refused with 0 and changes nothing, so "v" is still stored; it does
    // not act as a removal.
    EXPECT_EQ(list.SetProperty("k", nullptr), 0);
    EXPECT_EQ(list.SetProperty(nullptr, "v"), 0);
    EXPECT_EQ(list.GetProperty("k"), "v");
    list.SetProperty("k", "w");
    EXPECT_EQ(list.GetProperty("k"), "w");
    EXPECT_EQ(list.GetUpstreamList(), nullptr);
    // Starts non-empty to show that the call overwrites the string even when there is no path to
    // give.
    std::string path = "x";
    list.GetFilePath(path);
    EXPECT_EQ(path, "");
}

TEST(Fields, ReadOnlyFollowsUpstream) {
    CSongListBase source, middle, list;
    // Hand-made handle entries in which just the target is filled, so the test can redirect or
    // clear an upstream link without going through real handles.
    handle_entry toSource{}, toMiddle{};
    toSource.target = &source;
    toMiddle.target = &middle;
    middle.SetUpstream(reinterpret_cast<handle_weak*>(&toSource));
    list.SetUpstream(reinterpret_cast<handle_weak*>(&toMiddle));
    EXPECT_EQ(list.GetUpstreamList(), &middle);
    EXPECT_EQ(list.GetReadOnlyFlag(), 0);
    source.SetReadOnlyFlag(1);
    // The chain is list, middle, source, so the flag is found two steps up although neither list
    // nor middle has it set.
    EXPECT_EQ(list.GetReadOnlyFlag(), 1);
    // An upstream list that was deleted yields no list.
    toSource.target = nullptr;
    EXPECT_EQ(list.GetReadOnlyFlag(), 0);
    // A cycle does not hang the walk.
    toSource.target = &list;
    // The links now run list, middle, list, and none of these is read-only; the source with its
    // flag is no longer reachable.
    EXPECT_EQ(list.GetReadOnlyFlag(), 0);
}

TEST(Copy, CloneCopiesSubtreeAndSongsButNotSerialMax) {
    CSongListBase root;
    root.SetName("top");
    root.SetProperty("a", "1");
    root.SetSortType(3);
    root.SetBuildIndex(1);
    CSongListBase* child = MakeList(&root, "child");
    child->InsertOneSong(-1, MakeSong("x", "r"), 1);
    CSongListBase* virt = MakeList(&root, "virtual");
    virt->SetVirtual(1);
    root.InsertOneSong(-1, MakeSong("y", "q"), 1);

    std::unique_ptr<CSongListBase> copy(root.Clone());
    EXPECT_EQ(copy->GetName(), "top");
    EXPECT_EQ(copy->GetProperty("a"), "1");
    EXPECT_EQ(copy->GetDwSortType(), 3u);
    // The source's own maximum is 0 after its one insertion, so -1 shows that the copy starts
    // afresh.
    EXPECT_EQ(copy->GetMaxSongsSerialNum(), -1);
    EXPECT_EQ(copy->IsBuildIndex(), 0);
    // The virtual child is copied like the ordinary one, although its parent does not own it.
    ASSERT_EQ(copy->GetChildrenVector()->size(), 2u);
    CSongListBase* copiedChild = (*copy->GetChildrenVector())[0];
    EXPECT_NE(copiedChild, child);
    EXPECT_EQ(copiedChild->GetParent(), copy.get());
    ASSERT_NE(copiedChild->Access(0), nullptr);
    EXPECT_NE(copiedChild->Access(0), child->Access(0));
    // Copied songs and children point to their new owners; a parent left from the source would
    // dangle once the source is gone.
    EXPECT_EQ(copiedChild->Access(0)->GetParent(), copiedChild);
    EXPECT_EQ(copy->Access(0)->GetSongName(), "y");
    // The root will not free a virtual child, so the test takes it out and deletes it.
    root.DettachChild(virt);
    delete virt;
    // The copy of the virtual child is freed with the copy (the sanitizer
    // build reports a leak otherwise).
}

TEST(Copy, AssignmentKeepsTheIndexTruthful) {
    CSongListBase target;
    target.SetBuildIndex(1);
    target.InsertOneSong(-1, MakeSong("old", "r-old"), 1);
    CSongListBase source;
    source.InsertOneSong(-1, MakeSong("new", "r-new"), 1);
    // The target's index setting survives the assignment and its index is rebuilt: the old key
    // must go, since its song is destroyed, and the new key must lead to the target's own copy.
    target = source;
    EXPECT_EQ(target.FindSongByHitKey("r-old", nullptr), nullptr);
    EXPECT_EQ(target.FindSongByHitKey("r-new", nullptr), target.Access(0));
    // Self-assignment must not clear the songs before copying them, or the list would end up
    // empty.
    target = target;
    EXPECT_EQ(target.Access(0)->GetSongName(), "new");
}

// ---------------------------------------------------------------------------
// List signature.

TEST(ListSign, Values) {
    struct Case {
        std::vector<std::string> rids;
        uint32_t expected;
    };
    // For each song the sign is XORed with the song's number and rotated right by one bit. 7 gives
    // 3 with the low bit moved to the top, 0x80000003; XOR 1 then makes 0x80000002, which rotates
    // to 0x40000001. An empty rid is skipped without a rotation, or the second value would have
    // changed to 0xC0000001.
    const Case cases[] = {
        {{}, 0u},
        {{"prefix_0"}, 0u},
        {{"prefix_7"}, 0x80000003u},
        {{"7"}, 0x80000003u},
        {{"a_b_7"}, 0u},  // after the first "_": "b_7" reads 0
        {{"x_7", ""}, 0x80000003u},
        {{"x_7", "x_1"}, (0x80000003u ^ 1u) >> 1 | ((0x80000003u ^ 1u) << 31)},
        {{"x_-1"}, 0x7FFFFFFFu | 0x80000000u},
    };
    for (const Case& c : cases) {
        CSongListBase list;
        // Appending keeps the order of the rids, which matters because the rotation makes the sign
        // depend on it.
        for (const std::string& rid : c.rids) list.InsertOneSong(-1, MakeSong("s", rid), 0);
        EXPECT_EQ(list.GetListSign(), c.expected) << (c.rids.empty() ? "" : c.rids[0]);
    }
    CSongListBase cloud;
    cloud.InsertOneSong(-1, MakeCloudSong("c", 6, 9), 0);
    // 6 rotated right by one bit is 3, so the first number enters the sign and the 9 does not.
    EXPECT_EQ(cloud.GetListSign(), 3u);
}
