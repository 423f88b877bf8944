// Removing duplicate songs: which occurrence stays, the kept song, the key,
// and the hit-key index afterwards.

#include "datadef/manager/SongListMgr.h"
#include "datadef/manager/SortingImpl.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/Sign.h"
#include "support/SelectFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using qztest::MakeList;
using qztest::Names;

namespace {

// Checks DeleteRepeat on small lists built by hand. The helpers make songs that differ in what
// their key is built from, MakeList puts them in a list, and after the call Names shows which
// songs stayed and in what order. The removed ones are read from this set, which TracedSong's
// destructor fills. All tests share the set, so SetUp empties it, and a test that drops a list
// along the way has to clear it again before the next call it examines.
std::set<std::string> g_destroyed;

// A song that notes its name when it is destroyed.
class TracedSong : public CSongInfoBase {
public:
    explicit TracedSong(const std::string& name) { SetSongName(name); }
    // The base part is destroyed after this body, so the name is still readable. Two songs of the
    // same name would count as one in the set.
    ~TracedSong() override { g_destroyed.insert(GetSongName()); }
};

CSongInfoBase* LocalSong(const std::string& name, const std::string& path, int start = 0, int end = 0) {
    CSongInfoBase* song = new TracedSong(name);
    CLocalResource* res = new CLocalResource;
    res->SetPath(path);
    res->SetStartPos(start);
    res->SetEndPos(end);
    song->SetLocalRes(res);
    return song;
}

CSongInfoBase* CloudSong(const std::string& name, uint32_t a, uint32_t b) {
    CSongInfoBase* song = new TracedSong(name);
    CCloudResource* res = new CCloudResource;
    res->SetSig(Sign(a, b));
    song->SetCloudRes(res);
    return song;
}

CSongInfoBase* RidSong(const std::string& name, const std::string& rid) {
    CSongInfoBase* song = new TracedSong(name);
    song->SetRid(rid);
    return song;
}

class DeleteRepeat : public testing::Test {
protected:
    qztest::QuietLogs quiet;
    BaseListCreater creater;
    CSongListMgr mgr{&creater};
    void SetUp() override { g_destroyed.clear(); }

    // A, B, A2 where A2 plays the same file as A.
    std::unique_ptr<CSongListBase> ABA() {
        return MakeList({LocalSong("A", "C:\\music\\a.mp3"), RidSong("B", "7"),
                         LocalSong("A2", "C:\\music\\a.mp3")});
    }
};

TEST_F(DeleteRepeat, KeepFirstChoosesTheSurvivor) {
    auto list = ABA();
    // The result is a flag, not a count: it is 1 here for one removed song and still 1 below where
    // three or four go.
    EXPECT_EQ(1, mgr.DeleteRepeat(list.get(), nullptr, 1));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), Names(*list));
    EXPECT_EQ(std::set<std::string>{"A2"}, g_destroyed);

    g_destroyed.clear();
    list = ABA();
    g_destroyed.clear();  // the first list's songs went with it
    // With 0 the last occurrence stays, and the survivors keep their order: A, B, A2 becomes B,
    // A2.
    EXPECT_EQ(1, mgr.DeleteRepeat(list.get(), nullptr, 0));
    EXPECT_EQ((std::vector<std::string>{"B", "A2"}), Names(*list));
    EXPECT_EQ(std::set<std::string>{"A"}, g_destroyed);

    // Nothing left to remove.
    g_destroyed.clear();
    EXPECT_EQ(0, mgr.DeleteRepeat(list.get(), nullptr, 0));
    EXPECT_EQ(0, mgr.DeleteRepeat(list.get(), nullptr, 1));
    EXPECT_TRUE(g_destroyed.empty());
}

TEST_F(DeleteRepeat, KeptSongWinsWhateverKeepFirstSays) {
    for (int keepFirst : {0, 1}) {
        auto list = ABA();
        CSongInfoBase* a2 = (*list->GetSongInfoVector())[2];
        // The list of the round before was destroyed at the end of the loop body and left B and A2
        // in the set.
        g_destroyed.clear();
        EXPECT_EQ(1, mgr.DeleteRepeat(list.get(), a2, keepFirst));
        EXPECT_EQ((std::vector<std::string>{"B", "A2"}), Names(*list)) << keepFirst;
        EXPECT_EQ(std::set<std::string>{"A"}, g_destroyed);
    }
    // A kept song outside the list removes every song with its key.
    auto list = MakeList({LocalSong("A", "x.mp3"), RidSong("B", "7"), LocalSong("A2", "x.mp3"),
                          LocalSong("A3", "x.mp3")});
    // The test owns this song, not the list. O must be absent from the destroyed names below, so
    // the call leaves it alive.
    std::unique_ptr<CSongInfoBase> outside(LocalSong("O", "x.mp3"));
    g_destroyed.clear();
    EXPECT_EQ(1, mgr.DeleteRepeat(list.get(), outside.get(), 1));
    EXPECT_EQ(std::vector<std::string>{"B"}, Names(*list));
    EXPECT_EQ((std::set<std::string>{"A", "A2", "A3"}), g_destroyed);
}

TEST_F(DeleteRepeat, KeyTellsSongsApart) {
    auto list = MakeList({
        LocalSong("p", "C:\\a.mp3"),
        LocalSong("P", "C:\\A.mp3"),            // the path's case counts
        LocalSong("p 10", "C:\\a.mp3", 10, 0),  // so do the positions
        LocalSong("p 0 5", "C:\\a.mp3", 0, 5),
        CloudSong("c", 1, 4294967295u),
        CloudSong("c local", 1, 4294967295u),   // with a cloud copy the local file is ignored
        CloudSong("c2", 4294967295u, 1),
        RidSong("r1", "42"),
        RidSong("r2", "42"),
        RidSong("e1", ""),                      // empty keys: duplicates of each other
        RidSong("e2", ""),
        LocalSong("empty path", ""),            // no path: falls back to the (empty) id
    });
    CLocalResource* extra = new CLocalResource;
    extra->SetPath("D:\\other.mp3");
    (*list->GetSongInfoVector())[5]->SetLocalRes(extra);

    EXPECT_EQ("C:\\a.mp3-10-0", QzSorting::DuplicateKey((*list->GetSongInfoVector())[2]));
    // 4294967295 is the largest uint32_t; formatted as signed it would read -1. The two numbers
    // keep their order, which is why c2, with them swapped, stays.
    EXPECT_EQ("1.4294967295", QzSorting::DuplicateKey((*list->GetSongInfoVector())[5]));

    // Four of the twelve go: c local repeats c, r2 repeats r1, and e2 and empty path repeat e1.
    EXPECT_EQ(1, mgr.DeleteRepeat(list.get(), nullptr, 1));
    EXPECT_EQ((std::vector<std::string>{"p", "P", "p 10", "p 0 5", "c", "c2", "r1", "e1"}),
              Names(*list));
    EXPECT_EQ((std::set<std::string>{"c local", "r2", "e2", "empty path"}), g_destroyed);
}

TEST_F(DeleteRepeat, IndexNamesOnlySurvivors) {
    for (int keepFirst : {0, 1}) {
        auto list = ABA();
        list->SetBuildIndex(1);
        // A copy, because the call changes the list's own vector. Afterwards the pointer to the
        // removed song dangles, so use only the survivor and songs[1].
        std::vector<CSongInfoBase*> songs = *list->GetSongInfoVector();
        const std::string key = songs[0]->HitTestKey();
        ASSERT_EQ(key, songs[2]->HitTestKey());
        ASSERT_EQ(1, mgr.DeleteRepeat(list.get(), nullptr, keepFirst));
        CSongInfoBase* survivor = keepFirst ? songs[0] : songs[2];
        EXPECT_EQ(survivor, list->FindSongByHitKey(key, nullptr)) << keepFirst;
        EXPECT_TRUE(list->HitTest(survivor));
        EXPECT_EQ(songs[1], list->FindSongByHitKey(songs[1]->HitTestKey(), nullptr));
    }
}

TEST_F(DeleteRepeat, ManagersOnTwoThreadsDoNotShareKeys) {
    // Each call keeps its own key set: two managers working at once both get
    // the result they would get alone.
    auto work = [](int seed, std::vector<std::string>* names) {
        BaseListCreater creater;
        CSongListMgr mgr(&creater);
        for (int round = 0; round < 200; ++round) {
            std::vector<CSongInfoBase*> songs;
            for (int i = 0; i < 30; ++i) {
                // Not a TracedSong: its destructor would insert into g_destroyed from both threads
                // without a lock.
                CSongInfoBase* s = new CSongInfoBase;
                s->SetSongName(std::to_string(i));
                // Each id occurs three times: with seed 1, songs 0, 10 and 20 all get 1000, so
                // keeping the first leaves the names 0 to 9. The threads' ids never meet, as they
                // run from 1000 to 1009 and from 2000 to 2009.
                s->SetRid(std::to_string(seed * 1000 + i % 10));
                songs.push_back(s);
            }
            auto list = MakeList(songs);
            mgr.DeleteRepeat(list.get(), nullptr, 1);
            *names = Names(*list);
        }
    };
    std::vector<std::string> a, b;
    std::thread t1(work, 1, &a), t2(work, 2, &b);
    // The threads write a and b through pointers, so both must end before the vectors are read.
    t1.join();
    t2.join();
    const std::vector<std::string> first10{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    EXPECT_EQ(first10, a);
    EXPECT_EQ(first10, b);
}

}  // namespace
