// Sorting by the sixteen sort types, the direction cycle, the shuffle and
// sorting a middle stretch.

#include "datadef/manager/SongListMgr.h"
#include "datadef/manager/SongSort.h"
#include "datadef/manager/SortingImpl.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/Sign.h"
#include "support/SelectFixture.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using qztest::MakeList;
using qztest::MakeSong;
using qztest::Names;

namespace {

// Checks how songs are put in order, through the list calls of CSongListMgr and directly through
// the QzSorting functions. Most tests build songs with known keys, sort them, and compare names or
// song pointers with an expected order or with a simpler model of the algorithm. Pointer
// comparisons also show where songs with equal keys ended up. Random input comes from fixed seeds,
// so a failure repeats. The C library's collation locale, its rand() state and the draw counters
// are shared by the whole process, so tests set them before use.
class Sorting : public testing::Test {
protected:
    // Declared first, so it is built before the manager and destroyed after it.
    qztest::QuietLogs quiet;
    BaseListCreater creater;
    // The manager is given the address of creater, so creater has to stay declared above it:
    // members are built in order of declaration and destroyed in reverse.
    CSongListMgr mgr{&creater};
};

// Songs named "0".."n-1", each given its key by `setKey(song, i)`.
std::unique_ptr<CSongListBase> Keyed(int n, const std::function<void(CSongInfoBase*, int)>& setKey) {
    // Keys are set only after MakeList has taken the songs, so a key written here replaces
    // whatever insertion gave the song, the default index for example. The local vector still
    // holds the songs in creation order, so index i means the same song in both loops.
    std::vector<CSongInfoBase*> songs;
    for (int i = 0; i < n; ++i) {
        CSongInfoBase* song = MakeSong(std::to_string(i));
        songs.push_back(song);
    }
    auto list = MakeList(songs);
    for (int i = 0; i < n; ++i) setKey(songs[i], i);
    return list;
}

// The result is handed straight to a song's setter; the tests keep no pointer of their own to it.
CLocalResource* Local(const std::string& bps, int size) {
    CLocalResource* res = new CLocalResource;
    res->SetBps(bps);
    res->SetFileSize(size);
    return res;
}

CCloudResource* Cloud(const std::string& bps, int size, int upload) {
    CCloudResource* res = new CCloudResource;
    res->SetBps(bps);
    res->SetFileSize(size);
    res->SetUploadTime(upload);
    return res;
}

CNetResource* Net(int popularity) {
    CNetResource* res = new CNetResource;
    res->SetPopularity(popularity);
    return res;
}

// One sort type with its keys and both expected orders. The descending names are spelled out
// instead of reversed from the ascending ones, because the default order is the same for both
// directions. The count must not exceed the number of values that setKey indexes by i.
struct TypeCase {
    const char* what;
    uint32_t type;
    int count;
    std::function<void(CSongInfoBase*, int)> setKey;
    std::vector<std::string> ascending;   // names in ascending order
    std::vector<std::string> descending;
};

TEST_F(Sorting, EachTypeOrdersByItsKey) {
    // Apart from the name case, where the key is the name itself, songs keep their creation index
    // as name, so {"1", "2", "0"} says which song landed where. Keys within a case differ, so only
    // one order is right and ties play no part.
    const TypeCase cases[] = {
        {"name", SongSortName, 4,
         [](CSongInfoBase* s, int i) { s->SetSongName(std::vector<std::string>{"b", "a", "d", "c"}[i]); },
         {"a", "b", "c", "d"}, {"d", "c", "b", "a"}},
        {"artist", SongSortArtist, 3,
         [](CSongInfoBase* s, int i) { s->SetArtist(std::vector<std::string>{"Zed", "Abba", "Moby"}[i]); },
         {"1", "2", "0"}, {"0", "2", "1"}},
        {"album", SongSortAlbum, 3,
         [](CSongInfoBase* s, int i) { s->SetAlbum(std::vector<std::string>{"y", "", "x"}[i]); },
         {"1", "2", "0"}, {"0", "2", "1"}},
        {"played times", SongSortPlayedTimes, 4,
         [](CSongInfoBase* s, int i) { s->SetPlayedTimes(std::vector<int>{5, -2, 30, 0}[i]); },
         {"1", "3", "0", "2"}, {"2", "0", "3", "1"}},
        {"add time, no cloud", SongSortAddTime, 3,
         [](CSongInfoBase* s, int i) { s->SetAddTime(std::vector<int>{200, 100, 300}[i]); },
         {"1", "0", "2"}, {"2", "0", "1"}},
        {"add time, all in the cloud: upload time", SongSortAddTime, 3,
         [](CSongInfoBase* s, int i) {
             // Add times 1, 2, 3 alone would give 0, 1, 2. The expected order 2, 0, 1 follows the
             // upload times 20, 30, 10, so the result shows which of the two keys was used.
             s->SetAddTime(std::vector<int>{1, 2, 3}[i]);
             s->SetCloudRes(Cloud("", 0, std::vector<int>{20, 30, 10}[i]));
         },
         {"2", "0", "1"}, {"1", "0", "2"}},
        {"last play time", SongSortLastPlayTime, 3,
         [](CSongInfoBase* s, int i) { s->SetLastPlayTime(std::vector<int>{-5, 50, 7}[i]); },
         {"0", "2", "1"}, {"1", "2", "0"}},
        {"has mv", SongSortHasMv, 2, [](CSongInfoBase* s, int i) { if (i == 0) s->SetMKV(Net(0)); },
         {"1", "0"}, {"0", "1"}},
        {"has mp3", SongSortHasMp3, 2, [](CSongInfoBase* s, int i) { if (i == 0) s->SetMP3(Net(0)); },
         {"1", "0"}, {"0", "1"}},
        {"has ape", SongSortHasApe, 2, [](CSongInfoBase* s, int i) { if (i == 1) s->SetAPE(Net(0)); },
         {"0", "1"}, {"1", "0"}},
        {"popularity as text", SongSortPopularity, 5,
         [](CSongInfoBase* s, int i) { if (i < 4) s->SetWMA(Net(std::vector<int>{9, 10, 100, 2}[i])); },
         // "0" (no WMA), "10", "100", "2", "9"
         {"4", "1", "2", "3", "0"}, {"0", "3", "2", "1", "4"}},
        {"has ring", SongSortHasRing, 2, [](CSongInfoBase* s, int i) { s->SetHasRing(i == 0 ? 3 : 0); },
         {"1", "0"}, {"0", "1"}},
        {"code highest", SongSortCodeHighest, 3,
         [](CSongInfoBase* s, int i) { s->SetCodeHighest(std::vector<int>{2, 3, 1}[i]); },
         {"2", "0", "1"}, {"1", "0", "2"}},
        {"file size: local, else cloud, else 0", SongSortFileSize, 4,
         [](CSongInfoBase* s, int i) {
             // The sizes that count are 300 for song 0, 200 for song 1 from the cloud, 0 for song
             // 2 with no resource, and 100 for song 3, whose local file wins over the cloud's 999.
             // Ascending, that is 2, 3, 1, 0.
             if (i == 0) s->SetLocalRes(Local("", 300));
             if (i == 1) s->SetCloudRes(Cloud("", 200, 0));
             if (i == 3) {
                 s->SetLocalRes(Local("", 100));
                 s->SetCloudRes(Cloud("", 999, 0));
             }
         },
         {"2", "3", "1", "0"}, {"0", "1", "3", "2"}},
        {"bit rate as a number", SongSortBps, 5,
         [](CSongInfoBase* s, int i) {
             // Compared as numbers the rates are 320, 64, 1411, 0 and 96, so ascending gives 3, 1,
             // 4, 0, 2. As text, "320" would come before "64". Song 2 must count as 1411: reading
             // it only up to the comma would give 1 and put it second.
             if (i == 0) s->SetLocalRes(Local("320", 0));
             if (i == 1) s->SetLocalRes(Local("64", 0));
             if (i == 2) s->SetCloudRes(Cloud("1,411 kbps", 0, 0));
             if (i == 3) {
                 // A local resource decides the rate merely by being present. Its unreadable text
                 // counts as 0, and the cloud's 9999 is not used in its place.
                 s->SetLocalRes(Local("abc", 0));   // not a number: 0
                 s->SetCloudRes(Cloud("9999", 0, 0));
             }
             if (i == 4) s->SetLocalRes(Local("96", 0));
         },
         {"3", "1", "4", "0", "2"}, {"2", "0", "4", "1", "3"}},
        {"default order ignores the flag", SongSortDefault, 4,
         [](CSongInfoBase* s, int i) { s->SetSongDefaultIndex(std::vector<int>{1, 3, -1, 2}[i]); },
         {"1", "3", "0", "2"}, {"1", "3", "0", "2"}},
    };
    for (const TypeCase& c : cases) {
        for (int asc : {1, 0}) {
            // A fresh list for each direction, so that neither the order nor the recorded sort
            // type is left over from the previous pass.
            auto list = Keyed(c.count, c.setKey);
            uint32_t type = c.type;
            int direction = asc;
            // With zero songs held back at the head and at the tail, the special area is the whole
            // list. The direction passed here is taken as given, not cycled.
            EXPECT_EQ(1, mgr.SortSongInfosInSpecialArea(list.get(), type, asc, 0, 0)) << c.what;
            EXPECT_EQ(asc ? c.ascending : c.descending, Names(*list)) << c.what << " asc=" << asc;
            EXPECT_EQ(c.type, list->GetDwSortType());
            EXPECT_EQ(asc, list->IsAscSort());

            // The vector form orders the same way and writes nothing back.
            std::vector<CSongInfoBase*> songs = *list->GetSongInfoVector();
            // The copy was just sorted by the list call. Reversing it makes the vector form do
            // real work, where a call that did nothing would otherwise pass.
            std::reverse(songs.begin(), songs.end());
            mgr.SortSongInfos(songs, type, direction);
            EXPECT_EQ(asc ? c.ascending : c.descending, Names(songs)) << c.what << " (vector)";
            EXPECT_EQ(c.type, type);
            EXPECT_EQ(asc, direction);
        }
    }
}

TEST_F(Sorting, RandomAndUnknownTypesOrderNothing) {
    // The random type is included because the vector form does not shuffle; only the list form
    // does. 16 is the first number past the known types.
    for (uint32_t type : {uint32_t(SongSortRandom), 16u, 0xFFFFFFFEu}) {
        // The names run from "4" down to "0", so a fallback to sorting by name would reverse the
        // songs and be noticed.
        auto list = Keyed(5, [](CSongInfoBase* s, int i) { s->SetSongName(std::to_string(4 - i)); });
        std::vector<CSongInfoBase*> songs = *list->GetSongInfoVector();
        int asc = 1;
        mgr.SortSongInfos(songs, type, asc);
        EXPECT_EQ(*list->GetSongInfoVector(), songs) << type;
    }
    // In a list, a type above 15 is recorded but leaves the order alone.
    auto list = Keyed(4, [](CSongInfoBase* s, int i) { s->SetSongName(std::to_string(3 - i)); });
    std::vector<std::string> before = Names(*list);
    uint32_t type = 16;
    // Goes in as 0 and comes back as 1: even for an unknown type, a column other than the recorded
    // one starts ascending.
    int asc = 0;
    EXPECT_EQ(1, mgr.SortSongInfos(list.get(), type, asc, 0));
    EXPECT_EQ(before, Names(*list));
    EXPECT_EQ(16u, list->GetDwSortType());
    EXPECT_EQ(1, asc);
}

TEST_F(Sorting, SameColumnCyclesTheDirection) {
    auto list = Keyed(3, [](CSongInfoBase* s, int i) {
        s->SetSongName(std::vector<std::string>{"b", "c", "a"}[i]);
    });
    const std::vector<std::string> up{"a", "b", "c"}, down{"c", "b", "a"};
    for (int round = 0; round < 4; ++round) {
        uint32_t type = SongSortName;
        // Neither 0 nor 1, so the value checked afterwards must have been written by the call. The
        // direction comes from what the list recorded last time, not from this argument.
        int asc = 7;
        ASSERT_EQ(1, mgr.SortSongInfos(list.get(), type, asc, 0));
        // Rounds 0 and 2 come out ascending, rounds 1 and 3 descending. With 0 as the last
        // argument the cycle has two states and does not pass through the default order.
        const bool ascending = round % 2 == 0;
        EXPECT_EQ(SongSortName, type);
        EXPECT_EQ(ascending ? 1 : 0, asc) << round;
        EXPECT_EQ(ascending ? up : down, Names(*list)) << round;
        EXPECT_EQ(asc, list->IsAscSort());
    }
}

TEST_F(Sorting, ToDefaultReturnsToSerialOrderAfterDescending) {
    // Inserted in the order b, c, a: serial numbers 0, 1, 2, default order a, c, b.
    auto list = MakeList({MakeSong("b"), MakeSong("c"), MakeSong("a")});
    // The result expected after each of four identical requests. The last argument of 1 adds a
    // third state to the cycle: ascending, descending, default order, then ascending again.
    struct Step {
        uint32_t type;
        int asc;
        std::vector<std::string> names;
    } steps[] = {
        {SongSortName, 1, {"a", "b", "c"}},
        {SongSortName, 0, {"c", "b", "a"}},
        {SongSortDefault, 1, {"a", "c", "b"}},
        {SongSortName, 1, {"a", "b", "c"}},
    };
    for (const Step& step : steps) {
        // Both variables are reset for each step because the call writes to them. In the third
        // step the request for the name column comes back as SongSortDefault, and the list records
        // that type, so the fourth request counts as a new column.
        uint32_t type = SongSortName;
        int asc = 0;
        ASSERT_EQ(1, mgr.SortSongInfos(list.get(), type, asc, 1));
        EXPECT_EQ(step.type, type);
        EXPECT_EQ(step.asc, asc);
        EXPECT_EQ(step.names, Names(*list));
        EXPECT_EQ(step.type, list->GetDwSortType());
        EXPECT_EQ(step.asc, list->IsAscSort());
    }
    // A different column starts ascending again.
    uint32_t type = SongSortArtist;
    int asc = 0;
    mgr.SortSongInfos(list.get(), type, asc, 1);
    EXPECT_EQ(1, asc);
}

TEST_F(Sorting, ShuffleInAListLeavesTheDirectionAlone) {
    auto list = Keyed(6, [](CSongInfoBase*, int) {});
    // Gives the list a known state, so that the checks can tell the recorded type, which changes
    // to random, from the recorded direction, which stays 1.
    list->SetAscSort(1);
    list->SetSortType(SongSortName);
    std::vector<CSongInfoBase*> before = *list->GetSongInfoVector();
    uint32_t type = SongSortRandom;
    // An impossible direction that must come back untouched; a column sort would have overwritten
    // it with 0 or 1.
    int asc = 5;
    std::srand(7);
    EXPECT_EQ(1, mgr.SortSongInfos(list.get(), type, asc, 1));
    EXPECT_EQ(5, asc);
    EXPECT_EQ(SongSortRandom, list->GetDwSortType());
    EXPECT_EQ(1, list->IsAscSort());
    std::vector<CSongInfoBase*> after = *list->GetSongInfoVector();
    // Only the set of songs is checked here. The exact order the walk produces is covered by the
    // Shuffle tests.
    EXPECT_TRUE(std::is_permutation(before.begin(), before.end(), after.begin()));
}

// ---- The shuffle's walk -----------------------------------------------------

int g_draw = 0;
int DrawSamePosition() { return g_draw++; }  // r == i at every step
int g_value = 0;
// Returns the same g_value on each call and counts the calls, which shows how many draws the
// shuffle made.
int DrawFixed() {
    ++g_draw;
    return g_value;
}

// The owner vector keeps the songs alive while the returned vector holds plain pointers to be
// shuffled. Growth of the owner moves only the smart pointers, not the songs, so pointers from
// earlier calls in the same test stay valid.
std::vector<CSongInfoBase*> Songs(int n, std::vector<std::unique_ptr<CSongInfoBase>>& owner) {
    std::vector<CSongInfoBase*> songs;
    for (int i = 0; i < n; ++i) {
        owner.emplace_back(MakeSong(std::to_string(i)));
        songs.push_back(owner.back().get());
    }
    return songs;
}

TEST(Shuffle, NeverSwapsASongWithItself) {
    std::vector<std::unique_ptr<CSongInfoBase>> owner;
    // Every draw names the current position: it moves to the next one, and
    // the last position to the one before it.
    std::vector<CSongInfoBase*> songs = Songs(4, owner);
    // From 0 1 2 3, position 0 swaps with 1, 1 with 2 and 2 with 3, giving 1 2 3 0. Position 3 is
    // the last, so it swaps back with 2, giving 1 2 0 3. That is one draw for each position.
    g_draw = 0;
    QzSorting::Shuffle(songs, &DrawSamePosition);
    EXPECT_EQ((std::vector<std::string>{"1", "2", "0", "3"}), Names(songs));
    EXPECT_EQ(4, g_draw);

    songs = Songs(3, owner);
    g_draw = 0;
    QzSorting::Shuffle(songs, &DrawSamePosition);
    EXPECT_EQ((std::vector<std::string>{"1", "0", "2"}), Names(songs));
}

// The ordinary walk would be useless on two songs: stepping off its own position, it would swap at
// both positions and always restore the order. So two songs get a single draw, where an odd value
// swaps them and an even one does not, and one song gets no draw.
TEST(Shuffle, TwoSongsSwapOnceOrNotAtAllOneSongNever) {
    std::vector<std::unique_ptr<CSongInfoBase>> owner;
    for (int value : {0, 1, 2, 3}) {
        std::vector<CSongInfoBase*> songs = Songs(2, owner);
        g_draw = 0;
        g_value = value;
        QzSorting::Shuffle(songs, &DrawFixed);
        EXPECT_EQ(1, g_draw);
        const std::vector<std::string> expected =
            value % 2 ? std::vector<std::string>{"1", "0"} : std::vector<std::string>{"0", "1"};
        EXPECT_EQ(expected, Names(songs));
    }
    std::vector<CSongInfoBase*> one = Songs(1, owner);
    g_draw = 0;
    QzSorting::Shuffle(one, &DrawFixed);
    EXPECT_EQ(0, g_draw);
}

TEST(Shuffle, ManySeedsFollowTheWalk) {
    // The list form uses rand(): replaying the same seed through a plain model
    // of the walk must give the same order, with no step on its own position.
    qztest::QuietLogs quiet;
    BaseListCreater creater;
    CSongListMgr mgr(&creater);
    // Starts at 3 because lists of one or two songs do not follow the walk modelled here.
    for (int n : {3, 4, 7, 20}) {
        for (unsigned seed = 1; seed <= 300; ++seed) {
            auto list = Keyed(n, [](CSongInfoBase*, int) {});
            std::vector<CSongInfoBase*> model = *list->GetSongInfoVector();
            // Seeded after the list is built and just before the sort, so that the sort's first
            // draw is the first number of the sequence. The model is seeded again in the same way
            // and must use up the numbers one for each position.
            std::srand(seed);
            uint32_t type = SongSortRandom;
            int asc = 0;
            ASSERT_EQ(1, mgr.SortSongInfos(list.get(), type, asc, 0));

            std::srand(seed);
            for (int i = 0; i < n; ++i) {
                int r = std::rand() % n;
                // Moves a draw off its own position: with n = 4, a draw of 1 at position 1 becomes
                // 2, and a draw of 3 at position 3 becomes 2, since there is no position 4.
                if (r == i) r = (i == n - 1) ? i - 1 : i + 1;
                ASSERT_NE(r, i);
                std::swap(model[i], model[r]);
            }
            ASSERT_EQ(model, *list->GetSongInfoVector()) << "n=" << n << " seed=" << seed;
        }
    }
}

// ---- A middle stretch -------------------------------------------------------

TEST_F(Sorting, SpecialAreaSortsOnlyTheMiddle) {
    auto names = [](std::vector<std::string> v) {
        return [v](CSongInfoBase* s, int i) { s->SetSongName(v[i]); };
    };
    auto list = Keyed(5, names({"e", "d", "c", "b", "a"}));
    const uint32_t type = SongSortName;
    // The last two arguments count the songs held back at the head and at the tail. With one at
    // each end, e and a stay put and d, c, b become b, c, d.
    EXPECT_EQ(1, mgr.SortSongInfosInSpecialArea(list.get(), type, 1, 1, 1));
    EXPECT_EQ((std::vector<std::string>{"e", "b", "c", "d", "a"}), Names(*list));

    // Head and tail covering the list, or beyond it, leave every song in place.
    struct Bounds {
        // The last two pairs overflow when added in 32 bits: 0xFFFFFFFF + 1 gives 0, which would
        // look like nothing held back and sort the whole list. The bounds must be compared without
        // relying on that sum.
        uint32_t head, tail;
    } beyond[] = {{3, 2}, {4, 4}, {9, 0}, {0, 9}, {0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFFFFFFFFu, 1}};
    for (const Bounds& b : beyond) {
        auto l = Keyed(5, names({"e", "d", "c", "b", "a"}));
        EXPECT_EQ(1, mgr.SortSongInfosInSpecialArea(l.get(), type, 1, b.head, b.tail));
        EXPECT_EQ((std::vector<std::string>{"e", "d", "c", "b", "a"}), Names(*l))
            << b.head << "," << b.tail;
        // The sort type is recorded even when no song could move.
        EXPECT_EQ(SongSortName, l->GetDwSortType());
    }
    auto l = Keyed(5, names({"e", "d", "c", "b", "a"}));
    // Holding back two at the tail leaves e, d, c, which is already descending, so the list stays
    // as it is. The next call holds back two at the head instead and turns c, b, a into a, b, c.
    EXPECT_EQ(1, mgr.SortSongInfosInSpecialArea(l.get(), type, 0, 0, 2));
    EXPECT_EQ((std::vector<std::string>{"e", "d", "c", "b", "a"}), Names(*l));
    EXPECT_EQ(1, mgr.SortSongInfosInSpecialArea(l.get(), type, 1, 2, 0));
    EXPECT_EQ((std::vector<std::string>{"e", "d", "a", "b", "c"}), Names(*l));
}

TEST_F(Sorting, SpecialAreaRefusesTheShuffle) {
    auto list = Keyed(4, [](CSongInfoBase*, int) {});
    list->SetSortType(SongSortName);
    list->SetAscSort(1);
    std::vector<CSongInfoBase*> before = *list->GetSongInfoVector();
    const uint32_t type = SongSortRandom;
    // The refusal is a return of 0 and has no side effects: the order, the recorded type and the
    // recorded direction all stay as set above.
    EXPECT_EQ(0, mgr.SortSongInfosInSpecialArea(list.get(), type, 0, 0, 0));
    EXPECT_EQ(before, *list->GetSongInfoVector());
    EXPECT_EQ(SongSortName, list->GetDwSortType());
    EXPECT_EQ(1, list->IsAscSort());
}

// ---- Agreement with the plain comparison ------------------------------------

TEST_F(Sorting, AgreesWithThePairwiseComparison) {
    // Larger random lists: every adjacent pair is in order under the
    // comparison read afresh from the songs, and no song is lost.
    std::mt19937 gen(12345);
    const char* alphabet[] = {"a", "B", "b", "\xd6\xdc", "\xbd\xdc", " ", "1", "Z"};
    for (const char* loc : {"C", "C.UTF-8"}) {
        // A locale that the system does not have is passed over instead of failing the test.
        if (!std::setlocale(LC_COLLATE, loc)) continue;
        for (uint32_t type : {0u, 1u, 3u, 4u, 9u, 13u, 14u, 15u}) {
            for (int asc : {1, 0}) {
              // Add times are sorted on one key when every song is local or
              // every song is in the cloud: try both.
              for (bool allCloud : {false, true}) {
                // Type 4 is the add time, the only type here for which being in the cloud changes
                // the key, so the second pass would add nothing for the others.
                if (allCloud && type != 4u) continue;
                auto list = Keyed(300, [&](CSongInfoBase* s, int) {
                    std::string text;
                    // Joins zero to five pieces, so some names are empty and many share a
                    // beginning.
                    for (int k = gen() % 6; k > 0; --k) text += alphabet[gen() % 8];
                    s->SetSongName(text);
                    s->SetArtist(text + "x");
                    s->SetPlayedTimes(static_cast<int>(gen() % 50) - 25);
                    s->SetSongDefaultIndex(static_cast<int>(gen() % 1000));
                    if (gen() % 2) s->SetWMA(Net(static_cast<int>(gen() % 200)));
                    if (gen() % 2) s->SetLocalRes(Local(std::to_string(gen() % 500), gen() % 99));
                    s->SetAddTime(static_cast<uint32_t>(gen() % 40));
                    if (allCloud) s->SetCloudRes(Cloud("", 0, static_cast<int>(gen() % 40)));
                });
                std::vector<CSongInfoBase*> before = *list->GetSongInfoVector();
                uint32_t t = type;
                int a = asc;
                // Sorts the list's own vector in place through the vector form, so the direction
                // is exactly the one asked for and no cycle applies.
                mgr.SortSongInfos(*list->GetSongInfoVector(), t, a);
                const std::vector<CSongInfoBase*>& after = *list->GetSongInfoVector();
                ASSERT_TRUE(std::is_permutation(before.begin(), before.end(), after.begin()));
                // The later song must not go strictly before the earlier one. Equal keys pass in
                // either order, so this check says nothing about ties.
                for (size_t i = 1; i < after.size(); ++i)
                    ASSERT_FALSE(QzSorting::SongGoesBefore(after[i], after[i - 1], type, asc))
                        << loc << " type " << type << " asc " << asc << " at " << i;
              }
            }
        }
    }
    // The locale belongs to the process, so the byte order is put back for tests that run later.
    std::setlocale(LC_COLLATE, "C");
}

// A locale whose collation has rules for GBK text: the system's, or one built
// into `dir` with localedef; empty when neither can be had.
std::string GbkCollationLocale(const qztest::TempDir& dir) {
    for (const char* name : {"zh_CN.GBK", "zh_CN.gbk"})
        if (std::setlocale(LC_COLLATE, name)) return name;
    const std::string build = "localedef -i zh_CN -f GBK '" + dir.path() + "zh_CN.GBK' >/dev/null 2>&1";
    // A result of -1 means that the command could not be started at all. A localedef that is
    // absent or fails gives another status, and shows up when setlocale below does not find the
    // locale.
    if (std::system(build.c_str()) == -1) return "";
    // LOCPATH tells the C library where to look for compiled locales. It is cleared again if the
    // new locale cannot be loaded, so that later lookups go to the system's own.
    qztest::SetEnvVar("LOCPATH", dir.path().c_str());
    if (std::setlocale(LC_COLLATE, "zh_CN.GBK")) return "zh_CN.GBK";
    qztest::SetEnvVar("LOCPATH", nullptr);
    return "";
}

// Puts the C collation back, and the system's locales, at the end of a test.
struct RestoreCollation {
    ~RestoreCollation() {
        std::setlocale(LC_COLLATE, "C");
        qztest::SetEnvVar("LOCPATH", nullptr);
    }
};

TEST_F(Sorting, TextFollowsStrcollUnderRealCollationRules) {
    // The C library's collation keys need not order as its strcoll does (for
    // "9-" and "9" each followed by the same Chinese character, strcoll and
    // strxfrm disagree here); the sort follows strcoll.
    qztest::TempDir dir;
    // Declared after dir, so it is destroyed first: the collation goes back to C before the
    // directory holding the locale goes away. It also runs when the test is skipped or an
    // assertion leaves it early.
    RestoreCollation restore;
    const std::string loc = GbkCollationLocale(dir);
    if (loc.empty()) GTEST_SKIP() << "no GBK locale with collation rules";
    std::mt19937 gen(4321);
    const char* alphabet[] = {"9", "-", "a", "B", " ", "'", "\xb0\xa1", "\xd6\xdc", "\xa3\xc1", "e"};
    for (int asc : {1, 0}) {
        auto list = Keyed(400, [&](CSongInfoBase* s, int i) {
            // Songs 0 and 1 are always the pair on which strcoll and strxfrm can disagree, and get
            // no random pieces. The others are built from one to four pieces.
            std::string text = i == 0 ? "9\xb0\xa1" : i == 1 ? "9-\xb0\xa1" : "";
            for (int k = i < 2 ? 0 : 1 + gen() % 4; k > 0; --k) text += alphabet[gen() % 10];
            s->SetSongName(text);
        });
        std::vector<CSongInfoBase*> before = *list->GetSongInfoVector();
        uint32_t t = SongSortName;
        int a = asc;
        mgr.SortSongInfos(*list->GetSongInfoVector(), t, a);
        const std::vector<CSongInfoBase*>& after = *list->GetSongInfoVector();
        ASSERT_TRUE(std::is_permutation(before.begin(), before.end(), after.begin()));
        for (size_t i = 1; i < after.size(); ++i)
            ASSERT_FALSE(QzSorting::SongGoesBefore(after[i], after[i - 1], SongSortName, asc))
                << loc << " asc " << asc << " at " << i;
    }
}

// The literal algorithm: the songs themselves sorted with the comparison read
// afresh from them on every call; by merge sort where equal keys keep their
// order (add times, and texts under collation rules), else by introsort.
void LiteralSort(std::vector<CSongInfoBase*>& songs, size_t first, size_t last, uint32_t type,
                 int asc, bool collationRules) {
    if (type == SongSortRandom || type > SongSortDefault) return;
    // Besides name, artist and album, the types from has mv to has ring are compared as text as
    // well; popularity among them puts "10" before "9".
    const bool text = type <= SongSortAlbum || (type >= SongSortHasMv && type <= SongSortHasRing);
    auto before = [type, asc](CSongInfoBase* a, CSongInfoBase* b) {
        return QzSorting::SongGoesBefore(a, b, type, asc);
    };
    const auto begin = songs.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = songs.begin() + static_cast<std::ptrdiff_t>(last);
    // The choice of algorithm is part of the expected result. std::sort may leave equal songs in
    // any order, depending on the comparisons it makes, so matching it exactly means going through
    // the same steps, whereas a stable sort fixes the order of ties by itself.
    if (type == SongSortAddTime || (text && collationRules))
        std::stable_sort(begin, end, before);
    else
        std::sort(begin, end, before);
}

// Songs whose every key is drawn from few values, so that most keys have
// equals: texts empty, short, sharing their first eight bytes or more, in GBK,
// with a zero byte inside; numbers at the extremes; resources present or not.
std::vector<CSongInfoBase*> TiedSongs(std::mt19937& gen, size_t n, int cloudShare) {
    const std::string texts[] = {"",
                                 "a",
                                 "B",
                                 "abcdefgh",
                                 "abcdefghi",
                                 "abcdefghij",
                                 "abcdefgh\xd6\xdc",
                                 "abcdefgi",
                                 std::string("ab\0x", 4),
                                 std::string("ab\0y", 4),
                                 "ab",
                                 "\xd6\xdc\xbd\xdc\xc2\xd7\xb0\xae\xc4\xe3",
                                 "\xd6\xdc\xbd\xdc\xc2\xd7\xb0\xae",
                                 "\xb0\xa1 9-",
                                 "Zz"};
    // The two extremes catch a comparison done by subtraction, which would overflow.
    const int numbers[] = {INT32_MIN, -7, -1, 0, 1, 2, 9, 10, INT32_MAX};
    // Different texts that give equal numbers make ties here: "" and "abc" both read as 0, and
    // "-1" reads as 4294967295, the same as the text with those digits.
    const char* bps[] = {"", "64", "320", "  128", "abc", "4294967295", "-1"};
    // Taking the array by reference keeps its type, so sizeof can give the number of elements.
    // Passed by value it would decay to a pointer and the count would be wrong.
    auto pick = [&gen](const auto& from) { return from[gen() % (sizeof from / sizeof from[0])]; };
    std::vector<CSongInfoBase*> songs;
    for (size_t i = 0; i < n; ++i) {
        // About one entry in forty is null, so the comparison and the gathering of keys both have
        // to cope with a missing song.
        if (gen() % 40 == 0) {
            songs.push_back(nullptr);
            continue;
        }
        CSongInfoBase* s = MakeSong(pick(texts));
        s->SetArtist(pick(texts));
        s->SetAlbum(pick(texts));
        s->SetPlayedTimes(pick(numbers));
        s->SetLastPlayTime(pick(numbers));
        s->SetCodeHighest(pick(numbers));
        s->SetSongDefaultIndex(pick(numbers));
        s->SetAddTime(pick(numbers));
        s->SetHasRing(static_cast<int>(gen() % 3));
        if (gen() % 2) s->SetWMA(Net(pick(numbers)));
        if (gen() % 3 == 0) s->SetMKV(new CNetResource);
        if (gen() % 3 == 0) s->SetMP3(new CNetResource);
        if (gen() % 3 == 0) s->SetAPE(new CNetResource);
        if (gen() % 2) s->SetLocalRes(Local(pick(bps), pick(numbers)));
        if (static_cast<int>(gen() % 100) < cloudShare) s->SetCloudRes(Cloud(pick(bps), pick(numbers), pick(numbers)));
        songs.push_back(s);
    }
    return songs;
}

TEST_F(Sorting, GatheredKeysSortExactlyAsTheLiteralAlgorithm) {
    // Every sort type both ways, on whole lists and middle stretches, with
    // byte order and (where the system has one) GBK collation rules: the very
    // same order as sorting the songs with the comparison, equal keys included.
    qztest::TempDir dir;
    RestoreCollation restore;
    // The flag says whether the locale has collation rules; it tells LiteralSort to use the stable
    // sort for texts.
    std::vector<std::pair<std::string, bool>> locales = {{"C", false}, {"C.UTF-8", false}};
    const std::string gbk = GbkCollationLocale(dir);
    if (!gbk.empty()) locales.push_back({gbk, true});
    std::mt19937 gen(2024);
    for (const auto& loc : locales) {
        if (!std::setlocale(LC_COLLATE, loc.first.c_str())) continue;
        // Covers empty and single-song lists as well as large ones. In libstdc++, std::sort
        // finishes ranges of up to 16 elements by insertion sort alone, so 16 and 17 lie on either
        // side of that change.
        for (size_t n : {0u, 1u, 2u, 3u, 16u, 17u, 40u, 700u, 3000u}) {
            for (int cloudShare : {0, 50, 100}) {
                std::vector<CSongInfoBase*> songs = TiedSongs(gen, n, cloudShare);
                // Runs past the last known type on purpose: for random, 16 and 17 both sides must
                // leave the songs as they are.
                for (uint32_t type = 0; type <= 17; ++type) {
                    for (int asc : {1, 0}) {
                        size_t first = 0, last = n;
                        if (n > 2 && gen() % 2) {
                            first = gen() % n;
                            // The added 1 lets the stretch reach the end of the list and also be
                            // empty: with n = 40 and first = 30, its length is 0 to 10 and last is
                            // 30 to 40.
                            last = first + gen() % (n - first + 1);
                        }
                        // Shuffled again before each sort, so the input is not already ordered by
                        // the previous type, and ties start in a new order.
                        std::shuffle(songs.begin(), songs.end(), gen);
                        std::vector<CSongInfoBase*> want = songs;
                        LiteralSort(want, first, last, type, asc, loc.second);
                        QzSorting::SortRange(songs, first, last, type, asc);
                        // Compares pointers, not keys, so two songs with equal keys in swapped
                        // places count as a failure, as does any change outside the stretch.
                        ASSERT_EQ(want, songs) << loc.first << " n " << n << " cloud " << cloudShare
                                               << "% type " << type << " asc " << asc << " ["
                                               << first << ", " << last << ")";
                    }
                }
                for (CSongInfoBase* s : songs) delete s;
            }
        }
    }
}

TEST_F(Sorting, EqualAddTimesKeepTheirOrder) {
    // Extreme keys too: the sort packs each key above the song's position.
    const int times[] = {INT32_MIN, 5, INT32_MAX, 5, -1, 5, INT32_MIN, 0};
    for (int asc : {1, 0}) {
        auto list = Keyed(8, [&](CSongInfoBase* s, int i) { s->SetAddTime(times[i]); });
        std::vector<CSongInfoBase*> before = *list->GetSongInfoVector();
        uint32_t type = SongSortAddTime;
        int a = asc;
        mgr.SortSongInfos(*list->GetSongInfoVector(), type, a);
        std::vector<CSongInfoBase*> want = before;
        std::stable_sort(want.begin(), want.end(), [asc](CSongInfoBase* x, CSongInfoBase* y) {
            return asc ? x->GetAddTime() < y->GetAddTime() : x->GetAddTime() > y->GetAddTime();
        });
        EXPECT_EQ(want, *list->GetSongInfoVector()) << "asc " << asc;
    }
}

TEST(SortingKeys, RadixSortOfPackedKeysIsStdSort) {
    // Few distinct keys (long runs of equal ones), keys spread over all 32
    // bits, keys that differ in one byte only, and sizes around the cut-over.
    std::mt19937 gen(777);
    for (size_t n : {0u, 1u, 255u, 256u, 257u, 5000u, 70000u}) {
        for (int shape = 0; shape < 4; ++shape) {
            std::vector<uint64_t> values;
            for (size_t i = 0; i < n; ++i) {
                // Shape 1 uses the number as drawn, which spreads the keys over all 32 bits.
                uint32_t key = gen();
                if (shape == 0) key %= 7;
                // Only bits 8 to 15 vary, so the other three bytes are the same in all keys and a
                // pass over them has nothing to reorder.
                if (shape == 2) key = 0x12340000u | (key & 0xFF00u);
                if (shape == 3) key = i % 3 ? 0xFFFFFFFFu : 0u;
                // The key fills the high word and the position the low one. Positions rise through
                // the input, so a sort that looks only at the high word matches std::sort on the
                // full values only if it keeps equal keys in order.
                values.push_back(static_cast<uint64_t>(key) << 32 | static_cast<uint32_t>(i));
            }
            std::vector<uint64_t> want = values;
            std::sort(want.begin(), want.end());
            QzSorting::SortByHighWord(values);
            ASSERT_EQ(values, want) << "n " << n << " shape " << shape;
        }
    }
}

TEST_F(Sorting, MixedCloudAddTimesStayInsideTheList) {
    // Upload and add times can contradict each other (a < b < c < a): the sort
    // must still give back exactly the songs it was given.
    std::mt19937 gen(99);
    for (int round = 0; round < 20; ++round) {
        auto list = Keyed(200, [&](CSongInfoBase* s, int) {
            s->SetAddTime(static_cast<int>(gen() % 100));
            // About half the songs get an upload time unrelated to their add time, which makes the
            // contradictions likely. No particular order is expected of the result, only the same
            // songs.
            if (gen() % 2) s->SetCloudRes(Cloud("", 0, static_cast<int>(gen() % 100)));
        });
        std::vector<CSongInfoBase*> before = *list->GetSongInfoVector();
        uint32_t type = SongSortAddTime;
        int asc = 0;
        ASSERT_EQ(1, mgr.SortSongInfos(list.get(), type, asc, 0));
        const std::vector<CSongInfoBase*>& after = *list->GetSongInfoVector();
        // Sizes are compared first because this form of is_permutation takes no end for the second
        // range and reads as many elements from it as the first one has.
        ASSERT_EQ(before.size(), after.size());
        ASSERT_TRUE(std::is_permutation(before.begin(), before.end(), after.begin()));
    }
}

TEST(SortingKeys, BitRateReadsLikeStrtoul) {
    // Leading spaces and a plus sign are accepted, and reading stops at the first character that
    // is not a digit. Too large a number is held at 4294967295 and does not wrap, so 4294967296
    // does not become 0. A minus sign negates within 32 bits: "-5" gives 4294967296 - 5 =
    // 4294967291. This matches strtoul where unsigned long has 32 bits.
    struct {
        const char* text;
        uint32_t value;
    } cases[] = {{"", 0},           {"320", 320},         {"  64kbps", 64},   {"+7", 7},
                 {"abc", 0},        {"4294967295", 4294967295u}, {"4294967296", 4294967295u},
                 {"99999999999999999999", 4294967295u}, {"-1", 4294967295u}, {"-5", 4294967291u}};
    for (const auto& c : cases) EXPECT_EQ(c.value, QzSorting::ReadUnsigned32(c.text)) << c.text;
}

}  // namespace
