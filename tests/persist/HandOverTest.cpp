// The loader's hand-over of songs made ready off the UI thread: taking them
// over must give what the attach's own pass gives, whatever the list and the
// songs look like.

#include "support/ListFixtures.h"

#include "datadef/list/SongListBase.h"
#include "datadef/list/SongListImpl.h"
#include "datadef/persist/Loading.h"
#include "datadef/song/SongInfoBase.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

using namespace qztest;

namespace {

struct OpenList : CSongListBase {
    int Loaded() const { return loaded; }
};

// What an attach left behind, read through the list's accessors (a pending
// renumbering is written first, on both lists alike).
struct Outcome {
    unsigned int returned;
    std::vector<std::string> names;
    std::vector<int> serials;
    std::vector<int> hitPositions;
    bool ownedByList = true;
    int max;
    int loaded;
    ListLoadingState state;
    bool inEmptied;

    bool operator==(const Outcome& o) const {
        return returned == o.returned && names == o.names && serials == o.serials &&
               hitPositions == o.hitPositions && ownedByList == o.ownedByList && max == o.max &&
               loaded == o.loaded && state == o.state && inEmptied == o.inEmptied;
    }
};

Outcome Read(OpenList& list, unsigned int returned, const std::vector<CSongInfoBase*>& in) {
    Outcome out{returned, Names(list), Serials(list), {}, true,
                list.GetMaxSongsSerialNum(), list.Loaded(), list.GetLoadingState(), in.empty()};
    for (int i = 0; CSongInfoBase* s = list.Access(i); ++i) {
        if (s->GetParent() != &list) out.ownedByList = false;
        int pos = -2;
        if (list.IsBuildIndex()) list.FindSongByHitKey(s->HitTestKey(), &pos);
        out.hitPositions.push_back(pos);
    }
    return out;
}

int RandomSerial(std::mt19937& rng) {
    switch (rng() % 8) {
    case 0: return -1 - static_cast<int>(rng() % 3);  // unnumbered
    case 1: return INT_MAX - static_cast<int>(rng() % 2);
    default: return static_cast<int>(rng() % 400);
    }
}

}  // namespace

// Twin lists in the same state get twin songs: one through the hand-over of
// songs made ready (for it, for another list, or not at all), the other
// through AttachSongInfo. Lists empty or holding songs (with a renumbering
// left pending or not), numbering or not, with or without an index; songs
// numbered, unnumbered, at the largest serial, and null entries.
TEST(HandOver, ReadySongsAttachAsTheAttachPassDoes) {
    int fastPaths = 0;
    for (uint32_t trial = 0; trial < 1500; ++trial) {
        SCOPED_TRACE(trial);
        std::mt19937 rng(trial);
        OpenList a, b, source, other;
        a.SetName("a");
        b.SetName("b");
        const bool index = rng() % 4 == 0;
        a.SetBuildIndex(index);
        b.SetBuildIndex(index);
        const ListLoadingState state = rng() % 2 ? ListLoadingInProgress : ListLoadingIdle;
        a.SetLoadingState(state);
        b.SetLoadingState(state);

        // Songs the list holds already; runs over 64 appended with
        // re-pairing leave the renumbering pending.
        const size_t held = rng() % 3 == 0 ? 1 + rng() % 100 : 0;
        const int rePair = static_cast<int>(rng() % 2);
        for (size_t i = 0; i < held; ++i) {
            const std::string name = "held" + std::to_string(i);
            const int serial = RandomSerial(rng);
            a.InsertOneSong(-1, MakeSong(name, "r" + name, "", serial), rePair);
            b.InsertOneSong(-1, MakeSong(name, "r" + name, "", serial), rePair);
        }
        if (rng() % 3 == 0) {
            const int max = rng() % 4 == 0 ? -1 : static_cast<int>(rng() % 500);
            a.RePairMaxSongsSerialNum(max);
            b.RePairMaxSongsSerialNum(max);
        }

        const size_t n = rng() % 5 == 0 ? 0 : rng() % 150;
        // Now and then a few songs without a number, or null entries.
        const size_t unnumbered = rng() % 4 == 0 ? 1 + rng() % 3 : 0;
        const bool withNull = rng() % 10 == 0;
        std::vector<CSongInfoBase*> inA, inB;
        for (size_t i = 0; i < n; ++i) {
            const std::string name = "in" + std::to_string(i) + (i % 7 == 0 ? "dup" : "");
            int serial = static_cast<int>(rng() % 100000);
            if (rng() % 50 == 0) serial = INT_MAX;
            if (unnumbered && rng() % n < unnumbered) serial = -1 - static_cast<int>(rng() % 2);
            CSongInfoBase* sa = MakeSong(name, "r" + std::to_string(i % 40), "", serial);
            CSongInfoBase* sb = MakeSong(name, "r" + std::to_string(i % 40), "", serial);
            // As the loader leaves them: named by the copy they were read into.
            sa->SetParent(&source);
            sb->SetParent(&source);
            inA.push_back(sa);
            inB.push_back(sb);
            if (withNull && rng() % 8 == 0) {
                inA.push_back(nullptr);
                inB.push_back(nullptr);
            }
        }

        QzListImpl::ReadySongs ready;
        switch (rng() % 6) {
        case 0: break;                                                   // not made ready
        case 1: ready = QzListImpl::MakeSongsReady(inA, &other); break;  // for another list
        default: ready = QzListImpl::MakeSongsReady(inA, &a); break;
        }
        if (ready.owner == &a && held == 0) ++fastPaths;
        const unsigned int gotA = QzListImpl::AttachReadySongs(a, inA, ready);
        const unsigned int gotB = b.AttachSongInfo(inB);
        Outcome oa = Read(a, gotA, inA);
        Outcome ob = Read(b, gotB, inB);
        EXPECT_TRUE(oa == ob);
        if (!(oa == ob)) break;
    }
    EXPECT_GT(fastPaths, 300);  // the case the hand-over is for is well covered
}

// Songs are made ready only when the attach's pass would change nothing but
// their owner; otherwise they are left as they were.
TEST(HandOver, MakeSongsReadyTouchesNothingItCannotVouchFor) {
    CSongListBase source, list;
    struct Case {
        const char* what;
        std::vector<int> serials;  // INT_MIN stands for a null entry
        bool ready;
        int largest;
    };
    const Case cases[] = {
        {"none", {}, true, -1},
        {"numbered", {3, 9, 0, 9}, true, 9},
        {"one unnumbered", {3, -1, 5}, false, -1},
        {"a null entry", {3, INT_MIN, 5}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CSongInfoBase*> songs;
        for (int s : c.serials) {
            CSongInfoBase* song = s == INT_MIN ? nullptr : MakeSong("s", "", "", s);
            if (song) song->SetParent(&source);
            songs.push_back(song);
        }
        QzListImpl::ReadySongs ready = QzListImpl::MakeSongsReady(songs, &list);
        EXPECT_EQ(c.ready ? &list : nullptr, ready.owner);
        EXPECT_EQ(c.largest, ready.largest);
        for (CSongInfoBase* song : songs) {
            if (!song) continue;
            EXPECT_EQ(c.ready ? &list : &source, song->GetParent());
        }
        // Not taken over: the songs name no list when they go.
        QzListImpl::UnreadySongs(songs, ready);
        for (CSongInfoBase* song : songs) {
            if (!song) continue;
            EXPECT_EQ(c.ready ? nullptr : &source, song->GetParent());
        }
        for (CSongInfoBase* song : songs) delete song;
    }
}
