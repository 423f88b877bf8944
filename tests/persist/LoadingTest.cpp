// Background loading of the tree: the loading methods and their states, the
// protocol through a recording queue, and whole loads through the reference
// work queue (suites named *Threaded*), with damaged, missing and short
// files, lists that change while loading, and a queue stopped midway.

#include "LoadingFixture.h"

#include "datadef/host/queue/WorkQueue.h"
#include "support/Process.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <new>
#include <set>
#include <thread>

using namespace loadtest;

namespace {

// A queue that only records what it is given; the test runs the items.
class RecordingQueue : public IWorkQueue, public IWorkQueueData {
public:
    struct Item {
        std::string name;
        int target;
        work_func fn;
        void* object;
        void* param;
    };
    IWorkQueue* GetWorkQueue() override { return this; }
    int32_t QueueWorkItem(const char* name, int target, work_func fn, void* object,
                          void* param) override {
        if (refuse) return -1;
        items.push_back({name, target, fn, object, param});
        return 0;
    }
    int32_t BindIoFile(void**, int, overlapped_read*) override { return -1; }
    void RunFirst() {
        Item item = items.front();
        items.erase(items.begin());
        item.fn(item.object, nullptr, item.param);
    }
    // Runs items until none is left, those they queue included.
    void RunAll() {
        while (!items.empty()) {
            Item item = items.front();
            items.erase(items.begin());
            item.fn(item.object, nullptr, item.param);
        }
    }
    std::vector<Item> items;
    bool refuse = false;
};

class NoQueue : public IWorkQueueData {
public:
    IWorkQueue* GetWorkQueue() override { return nullptr; }
};

std::vector<ListLoadingState> States(const std::vector<CSongListBase*>& lists) {
    std::vector<ListLoadingState> out;
    for (CSongListBase* l : lists) out.push_back(l->GetLoadingState());
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Methods and states, and the protocol with a queue the test drives.

class Loading : public LoaderTree {};

TEST_F(Loading, MethodNeedsSongListsAndZeroGivesThemBack) {
    // Only on-demand groups: nothing to claim, so no method is taken.
    Build({{kRadio, "radio1", {"r1"}, true}, {kCd, "cd1", {"c1"}, true}});
    RecordingQueue queue;
    EXPECT_TRUE(mgr->SetLoadingMethod(LoadMethodWorker));
    EXPECT_EQ(LoadMethodNone, mgr->GetLoadMethod());
    EXPECT_TRUE(mgr->IsLoadingComplete());
    EXPECT_FALSE(mgr->StartLoading(&queue, nullptr));
    EXPECT_TRUE(queue.items.empty());
}

TEST_F(Loading, StartLoadingRefusals) {
    Build(RealTree());
    std::vector<CSongListBase*> lists;
    for (const ListSpec& s : plans)
        if (!s.onDemand) lists.push_back(Find(s));
    RecordingQueue queue;
    NoQueue noQueue;

    EXPECT_FALSE(mgr->StartLoading(&queue, nullptr));  // no method yet
    EXPECT_TRUE(mgr->SetLoadingMethod(LoadMethodOverlapped));
    EXPECT_EQ(LoadMethodOverlapped, mgr->GetLoadMethod());
    EXPECT_EQ(ListLoadingInProgress, mgr->GetLoadingState());
    EXPECT_FALSE(mgr->IsLoadingComplete());
    EXPECT_EQ(std::vector<ListLoadingState>(lists.size(), ListLoadingInProgress), States(lists));
    EXPECT_EQ(ListLoadingIdle, Find(kRadio, "radio1")->GetLoadingState());

    EXPECT_FALSE(mgr->StartLoading(nullptr, nullptr));
    EXPECT_FALSE(mgr->StartLoading(&noQueue, nullptr));
    queue.refuse = true;
    const size_t jobsBefore = QzLoading::LiveJobCount();
    EXPECT_FALSE(mgr->StartLoading(&queue, nullptr));
    EXPECT_EQ(jobsBefore, QzLoading::LiveJobCount());  // the job and its copy went

    // A failed start leaves the claims; method 0 gives them back, and with
    // no method loading counts as complete whatever the state.
    EXPECT_EQ(std::vector<ListLoadingState>(lists.size(), ListLoadingInProgress), States(lists));
    EXPECT_EQ(ListLoadingInProgress, mgr->GetLoadingState());
    EXPECT_TRUE(mgr->SetLoadingMethod(LoadMethodNone));
    EXPECT_EQ(std::vector<ListLoadingState>(lists.size(), ListLoadingIdle), States(lists));
    EXPECT_EQ(ListLoadingIdle, mgr->GetLoadingState());
    EXPECT_TRUE(mgr->IsLoadingComplete());
    EXPECT_EQ(plans[0].songs, SongNames(lists[0]));  // on demand again

    // An empty root has nothing to load.
    CSongListBase* top = Top();
    EXPECT_TRUE(mgr->SetLoadingMethod(LoadMethodWorker));
    queue.refuse = false;
    ASSERT_EQ(1, mgr->DeleteSongList(top));
    EXPECT_FALSE(mgr->StartLoading(&queue, nullptr));
    EXPECT_TRUE(queue.items.empty());
}

TEST_F(Loading, WorkerProtocolItemByItem) {
    Build(RealTree());
    RecordingQueue queue;
    RecordingListener listener;
    ASSERT_TRUE(mgr->SetLoadingMethod(LoadMethodWorker));
    ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
    ASSERT_EQ(1u, queue.items.size());
    EXPECT_EQ("CSongListMgr.StartLoading", queue.items[0].name);
    EXPECT_EQ(WorkTargetWorker, queue.items[0].target);
    EXPECT_EQ(mgr.get(), queue.items[0].object);

    // The worker's pass: one UI record per song list in walk order, then
    // the final one. The live tree is untouched until they run.
    RecordingQueue::Item worker = queue.items[0];
    queue.items.clear();
    worker.fn(worker.object, nullptr, worker.param);
    std::vector<CSongListBase*> walk;
    for (const ListSpec& s : plans)
        if (!s.onDemand) walk.push_back(Find(s));
    ASSERT_EQ(walk.size() + 1, queue.items.size());
    for (const RecordingQueue::Item& item : queue.items) {
        EXPECT_EQ("AsyncLoadingWorkFunc.1", item.name);
        EXPECT_EQ(WorkTargetUI, item.target);
        EXPECT_EQ(mgr.get(), item.object);
    }
    EXPECT_EQ(0, walk[0]->CountSongs());
    EXPECT_TRUE(listener.heard.empty());

    queue.RunAll();
    ASSERT_EQ(2 * walk.size() + 3, listener.heard.size());
    for (size_t i = 0; i < walk.size(); ++i) {
        const long n = static_cast<long>(plans[i].songs.size());
        EXPECT_EQ("progress", listener.heard[2 * i].what);
        EXPECT_EQ(walk[i], listener.heard[2 * i].list);
        EXPECT_EQ(n, listener.heard[2 * i].a);
        EXPECT_EQ(n, listener.heard[2 * i].b);
        EXPECT_EQ("state", listener.heard[2 * i + 1].what);
        EXPECT_EQ(1, listener.heard[2 * i + 1].a);
        EXPECT_EQ(2, listener.heard[2 * i + 1].b);
        EXPECT_EQ(plans[i].songs, SongNames(walk[i]));
    }
    EXPECT_EQ("tree", listener.heard.back().what);
    EXPECT_EQ(1, listener.heard.back().a);
    EXPECT_EQ(Top(), listener.heard.back().list);
    EXPECT_TRUE(mgr->IsLoadingComplete());

    // Choosing a method again claims the lists anew.
    EXPECT_TRUE(mgr->SetLoadingMethod(LoadMethodWorker));
    EXPECT_EQ(ListLoadingInProgress, mgr->GetLoadingState());
    EXPECT_FALSE(mgr->IsLoadingComplete());
    EXPECT_EQ(ListLoadingInProgress, walk[0]->GetLoadingState());
}

TEST_F(Loading, ResultsForListsNoLongerClaimedAreNotAttachedTwice) {
    Build(RealTree());
    RecordingQueue queue;
    RecordingListener listener;
    ASSERT_TRUE(mgr->SetLoadingMethod(LoadMethodWorker));
    ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
    queue.RunFirst();  // the worker's pass; its records are now queued
    ASSERT_FALSE(queue.items.empty());
    // The host gives the lists back and touches one: it loads on demand.
    ASSERT_TRUE(mgr->SetLoadingMethod(LoadMethodNone));
    CSongListBase* def = Find(plans[0]);
    EXPECT_EQ(plans[0].songs, SongNames(def));
    queue.RunAll();
    EXPECT_EQ(plans[0].songs, SongNames(def));
    EXPECT_TRUE(listener.About(def).empty());
}

TEST_F(Loading, ANewManagerWhereTheOldStoodGetsNoneOfTheOldJobsRecords) {
    Build(RealTree());
    RecordingQueue queue;
    RecordingListener oldListener, listener;
    ASSERT_TRUE(mgr->SetLoadingMethod(LoadMethodWorker));
    ASSERT_TRUE(mgr->StartLoading(&queue, &oldListener));
    queue.RunFirst();  // the worker's pass; its records are now queued
    const size_t oldRecords = queue.items.size();
    ASSERT_GT(oldRecords, 1u);

    // The host destroys its manager and makes a new one at the very same
    // address (as delete then new nearly always does), with a tree of the
    // same names, and loads it.
    CSongListMgr* place = mgr.release();
    place->~CSongListMgr();
    new (place) CSongListMgr(&factory);
    mgr.reset(place);
    Build(RealTree());
    ASSERT_TRUE(mgr->SetLoadingMethod(LoadMethodWorker));
    ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
    ASSERT_EQ(place, queue.items.front().object);  // the old records name this address

    // The old records run first: each is only released.
    for (size_t i = 0; i < oldRecords; ++i) queue.RunFirst();
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_FALSE(mgr->IsLoadingComplete());
    EXPECT_EQ(0, Find(plans[0])->CountSongs());

    queue.RunAll();
    EXPECT_TRUE(oldListener.heard.empty());
    EXPECT_EQ(1u, listener.Count("tree"));
    EXPECT_EQ("tree", listener.heard.back().what);
    EXPECT_EQ(1, listener.heard.back().a);
    EXPECT_TRUE(mgr->IsLoadingComplete());
    for (const ListSpec& s : plans) {
        if (s.onDemand) continue;
        EXPECT_EQ(s.songs, SongNames(Find(s))) << s.name;
        EXPECT_EQ(2u, listener.About(Find(s)).size()) << s.name;
    }
    EXPECT_EQ(0u, QzLoading::LiveJobCount());
}

// A save of a list whose songs are still in its file reads them first, on
// the caller's thread, also while the loader holds the list; the loader's
// record for it is then dropped, and the songs are there once.
TEST_F(Loading, SavingAListNotLoadedYetReadsItFirst) {
    struct Case {
        const char* what;
        bool claimed;    // the loader holds the list when it is saved
        bool exported;   // saved through an export into another folder
    };
    const Case cases[] = {
        {"claimed, its own file", true, false},
        {"claimed, exported", true, true},
        {"not claimed, its own file", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mgr.reset(new CSongListMgr(&factory));
        Build(RealTree());
        RecordingQueue queue;
        RecordingListener listener;
        if (c.claimed) {
            ASSERT_TRUE(mgr->SetLoadingMethod(LoadMethodWorker));
            ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
        }
        CSongListBase* def = Find(plans[0]);
        ASSERT_EQ(0, def->CountSongs());  // still in its file
        CSongInfoBase* song = new CSongInfoBase;
        song->SetSongName("added");
        ASSERT_GE(mgr->AddSongInfo(def, song, -1), 0);
        std::vector<std::string> expect = plans[0].songs;
        expect.insert(expect.begin(), "added");

        qztest::TempDir other;
        std::string savedTo = folder;
        if (c.exported) {
            savedTo = other.path();
            ASSERT_EQ(1, mgr->SaveSongListToXmlFile(Top(), other.path() + "tree.pl"));
        } else {
            def->SaveToFile(folder);
        }
        CSongListBase written;
        ASSERT_TRUE(written.OpenQzlFile(savedTo + ListFileName(plans[0])));
        EXPECT_EQ(expect, SongNames(&written));
        EXPECT_EQ(expect, SongNames(def));

        queue.RunAll();
        EXPECT_EQ(expect, SongNames(def));  // not handed over again
        if (c.claimed) {
            EXPECT_TRUE(listener.About(def).empty());
            EXPECT_EQ(1u, listener.Count("tree"));
            EXPECT_TRUE(mgr->IsLoadingComplete());
            EXPECT_EQ(plans[1].songs, SongNames(Find(plans[1])));
        }
    }
}

// A list whose file cannot be read is not saved over it.
TEST_F(Loading, ASaveNeverReplacesAnUnreadableListFileWithNothing) {
    Build(RealTree());
    const std::string path = folder + ListFileName(plans[0]);
    const std::string damaged = "<so><so name=\"a\"";
    ASSERT_TRUE(QzPlatform::WriteFileAtomic(path, damaged));
    CSongListBase* def = Find(plans[0]);
    def->SetNoSave();
    def->SaveToFile(folder);
    std::string bytes;
    ASSERT_TRUE(QzPlatform::ReadWholeFile(path, bytes));
    EXPECT_EQ(damaged, bytes);
    EXPECT_TRUE(def->IsNoSave());
}

// A list whose songs are already in memory when its record arrives keeps
// them as they are; songs the host added to a list still waiting for its
// file stay once, whether or not the file could be read.
TEST_F(Loading, SongsAlreadyInMemoryAreNotAddedAgain) {
    struct Case {
        const char* what;
        bool touchFirst;      // loaded on demand before the method is chosen
        bool loadTwice;       // a second load after a completed one
        bool addWhileQueued;  // the host adds a song to the claimed list
        bool fileMissing;
    };
    const Case cases[] = {
        {"touched before", true, false, false, false},
        {"loaded twice", false, true, false, false},
        {"song added, file read", false, false, true, false},
        {"song added, file missing", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mgr.reset(new CSongListMgr(&factory));
        Build(RealTree());
        CSongListBase* def = Find(plans[0]);
        std::vector<std::string> expect = plans[0].songs;
        if (c.touchFirst) {
            EXPECT_EQ(expect, SongNames(def));
        }
        if (c.fileMissing) {
            ASSERT_TRUE(QzPlatform::DeleteFile(folder + ListFileName(plans[0])));
            expect.clear();
        }
        RecordingQueue queue;
        for (int run = 0; run < (c.loadTwice ? 2 : 1); ++run) {
            ASSERT_TRUE(mgr->SetLoadingMethod(LoadMethodWorker));
            if (c.addWhileQueued) {
                CSongInfoBase* song = new CSongInfoBase;
                song->SetSongName("added");
                ASSERT_GE(mgr->AddSongInfo(def, song, -1), 0);
                expect.insert(expect.begin(), "added");
            }
            ASSERT_TRUE(mgr->StartLoading(&queue, nullptr));
            queue.RunAll();
            ASSERT_TRUE(mgr->IsLoadingComplete());
        }
        EXPECT_EQ(expect, SongNames(def));
        EXPECT_EQ(plans[1].songs, SongNames(Find(plans[1])));
    }
}

// ---------------------------------------------------------------------------
// Whole loads through the reference queue.

class LoadingThreaded : public LoaderTree,
                        public ::testing::WithParamInterface<ListLoadingMethod> {
protected:
    // Starts loading and pumps the queue until the load has completed.
    void LoadAll(CWorkQueue& queue, RecordingListener& listener) {
        ASSERT_TRUE(mgr->SetLoadingMethod(GetParam()));
        ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
        ASSERT_TRUE(queue.RunUntil([&] { return listener.Count("tree") == 1; }, 30000));
    }
};

INSTANTIATE_TEST_SUITE_P(Methods, LoadingThreaded,
                         ::testing::Values(LoadMethodWorker, LoadMethodOverlapped),
                         [](const ::testing::TestParamInfo<ListLoadingMethod>& info) {
                             return info.param == LoadMethodWorker ? "Worker" : "Overlapped";
                         });

TEST_P(LoadingThreaded, RealTreeLoads) {
    Build(RealTree());
    CWorkQueue queue;
    RecordingListener listener;
    ASSERT_TRUE(mgr->SetLoadingMethod(GetParam()));
    // A claimed list is not loaded on demand while it waits.
    EXPECT_TRUE(Find(plans[0])->GetSongInfoVector()->empty());
    ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
    ASSERT_TRUE(queue.RunUntil([&] { return mgr->IsLoadingComplete(); }, 30000));

    EXPECT_EQ(ListLoadingComplete, mgr->GetLoadingState());
    EXPECT_FALSE(listener.offThread);
    EXPECT_EQ(1u, listener.Count("tree"));
    EXPECT_EQ("tree", listener.heard.back().what);
    EXPECT_EQ(1, listener.heard.back().a);
    EXPECT_EQ(Top(), listener.heard.back().list);

    std::vector<CSongListBase*> inOrder;
    for (const Heard& h : listener.heard)
        if (h.what == "progress" && h.list != Top()) inOrder.push_back(h.list);
    std::vector<CSongListBase*> walk;
    for (const ListSpec& s : plans) {
        CSongListBase* list = Find(s);
        ASSERT_NE(nullptr, list) << s.name;
        if (s.onDemand) {
            EXPECT_EQ(0, list->CountSongs()) << s.name;
            EXPECT_EQ(ListLoadingIdle, list->GetLoadingState()) << s.name;
            EXPECT_TRUE(listener.About(list).empty()) << s.name;
            EXPECT_EQ(s.songs, SongNames(list)) << s.name;  // touched: loads now
            continue;
        }
        walk.push_back(list);
        EXPECT_EQ(ListLoadingComplete, list->GetLoadingState()) << s.name;
        EXPECT_EQ(s.songs, SongNames(list)) << s.name;
        const long n = static_cast<long>(s.songs.size());
        std::vector<Heard> about = listener.About(list);
        ASSERT_EQ(2u, about.size()) << s.name;
        EXPECT_EQ("progress", about[0].what);
        EXPECT_EQ(n, about[0].a);
        EXPECT_EQ(n, about[0].b);
        EXPECT_EQ("state", about[1].what);
        EXPECT_EQ(1, about[1].a);
        EXPECT_EQ(2, about[1].b);
    }
    if (GetParam() == LoadMethodWorker) {
        EXPECT_EQ(walk, inOrder);  // walk order
    } else {
        EXPECT_EQ(walk.size(), inOrder.size());  // order of completion
    }
    queue.Stop();
    EXPECT_TRUE(WaitLoaderIdle());
}

TEST_P(LoadingThreaded, ListsBeyondOneWaitBatch) {
    std::vector<ListSpec> tree;
    for (int i = 0; i < 70; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "L%02d", i);
        ListSpec s{kGroup2, name, {}};
        for (int k = 0; k <= i % 3; ++k) s.songs.push_back(std::string(name) + "-" + std::to_string(k));
        tree.push_back(s);
    }
    Build(tree);
    CWorkQueue queue(3);
    RecordingListener listener;
    LoadAll(queue, listener);
    EXPECT_TRUE(mgr->IsLoadingComplete());
    EXPECT_EQ(70u + 1, listener.Count("progress"));
    for (const ListSpec& s : plans) EXPECT_EQ(s.songs, SongNames(Find(s))) << s.name;
    queue.Stop();
    EXPECT_TRUE(WaitLoaderIdle());
}

TEST_P(LoadingThreaded, EmptyShortDamagedAndMissingFiles) {
    Build({{kGroup1, "empty", {"x"}},
           {kGroup1, "short", {"x"}},
           {kGroup1, "bad", {"x"}},
           {kGroup1, "missing", {"x"}},
           {kGroup1, "good", {"g1", "g2"}}});
    // Names are GBK: the files go through the platform layer, as the
    // library's own do.
    ASSERT_TRUE(QzPlatform::WriteFileAtomic(folder + ListFileName(plans[0]), ""));
    ASSERT_TRUE(QzPlatform::WriteFileAtomic(folder + ListFileName(plans[1]), "<"));
    const std::string badPath = folder + ListFileName(plans[2]);
    std::string goodText;
    ASSERT_TRUE(QzPlatform::ReadWholeFile(folder + ListFileName(plans[4]), goodText));
    ASSERT_TRUE(QzPlatform::WriteFileAtomic(badPath, goodText.substr(0, goodText.size() / 2)));
    const std::string missingPath = folder + ListFileName(plans[3]);
    ASSERT_TRUE(QzPlatform::DeleteFile(missingPath));

    TraceRecorder trace;
    CWorkQueue queue;
    RecordingListener listener;
    LoadAll(queue, listener);
    EXPECT_TRUE(mgr->IsLoadingComplete());
    EXPECT_EQ(1, listener.heard.back().a);
    CSongListBase* empty = Find(plans[0]);
    CSongListBase* shortList = Find(plans[1]);
    CSongListBase* bad = Find(plans[2]);
    CSongListBase* missing = Find(plans[3]);
    EXPECT_EQ(plans[4].songs, SongNames(Find(plans[4])));

    // Files of 0 and 1 bytes: a record without songs.
    for (CSongListBase* list : {empty, shortList}) {
        std::vector<Heard> about = listener.About(list);
        ASSERT_EQ(2u, about.size()) << list->GetName();
        EXPECT_EQ(0, about[0].a);
        EXPECT_EQ(0, about[0].b);
        EXPECT_TRUE(SongNames(list).empty());
    }
    if (GetParam() == LoadMethodOverlapped) {
        // Rejected text and a failed open: traced, no record; the lists load
        // on demand once touched.
        EXPECT_TRUE(trace.Has("OnLoadingCompleteUIWorkFunc2: fileDamaged\n"));
        EXPECT_TRUE(trace.Has("AsyncLoadingOverlappedWorkFunc: fileDamaged=1, " + missingPath + "\n"));
        EXPECT_TRUE(listener.About(bad).empty());
        EXPECT_TRUE(listener.About(missing).empty());
        EXPECT_EQ(ListLoadingComplete, bad->GetLoadingState());
        EXPECT_EQ(0, bad->CountSongs());
        ASSERT_TRUE(QzPlatform::WriteFileAtomic(badPath, goodText));  // mended meanwhile
        EXPECT_EQ(plans[4].songs, SongNames(bad));
    } else {
        // The list's own reader dealt with the file; its record still comes.
        EXPECT_EQ(2u, listener.About(bad).size());
        EXPECT_EQ(2u, listener.About(missing).size());
        EXPECT_TRUE(SongNames(bad).empty());
    }
    queue.Stop();
    EXPECT_TRUE(WaitLoaderIdle());
}

TEST_P(LoadingThreaded, SongAddedWhileQueuedStaysOnceWhenTheFileIsEmpty) {
    Build(RealTree());
    ASSERT_TRUE(QzPlatform::WriteFileAtomic(folder + ListFileName(plans[0]), ""));
    CSongListBase* def = Find(plans[0]);
    ASSERT_TRUE(mgr->SetLoadingMethod(GetParam()));
    CSongInfoBase* song = new CSongInfoBase;
    song->SetSongName("added");
    ASSERT_GE(mgr->AddSongInfo(def, song, -1), 0);
    CWorkQueue queue;
    RecordingListener listener;
    ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
    ASSERT_TRUE(queue.RunUntil([&] { return listener.Count("tree") == 1; }, 30000));
    EXPECT_EQ(std::vector<std::string>{"added"}, SongNames(def));
    EXPECT_EQ(plans[1].songs, SongNames(Find(plans[1])));
    queue.Stop();
    EXPECT_TRUE(WaitLoaderIdle());
}

// The songs handed over come with their owner and serial numbers as the
// attach gives them: a list the host filled meanwhile, holding a renumbering
// still pending while its songs are on their way, keeps its own songs first
// and renumbers all; the others take the numbers their files were read with.
TEST_P(LoadingThreaded, HandedOverSongsNameTheirListAndKeepTheirNumbers) {
    Build(RealTree());
    CSongListBase* def = Find(plans[0]);
    CWorkQueue queue;
    RecordingListener listener;
    ASSERT_TRUE(mgr->SetLoadingMethod(GetParam()));
    ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
    // More songs than are renumbered at once: the last renumbering waits.
    const int added = 70;
    std::vector<std::string> expect;
    for (int i = 0; i < added; ++i) {
        CSongInfoBase* song = new CSongInfoBase;
        song->SetSongName("added" + std::to_string(i));
        ASSERT_GE(mgr->AddSongInfo(def, song, -1), 0);
        expect.push_back(song->GetSongName());
    }
    ASSERT_TRUE(queue.RunUntil([&] { return listener.Count("tree") == 1; }, 30000));

    expect.insert(expect.end(), plans[0].songs.begin(), plans[0].songs.end());
    EXPECT_EQ(expect, SongNames(def));
    const int n = static_cast<int>(expect.size());
    EXPECT_EQ(n - 1, def->GetMaxSongsSerialNum());
    for (const ListSpec& s : plans) {
        if (s.onDemand) continue;
        CSongListBase* list = Find(s);
        std::vector<CSongInfoBase*>& songs = *list->GetSongInfoVector();
        if (list != def) {
            EXPECT_EQ(s.songs, SongNames(list)) << s.name;
            EXPECT_EQ(static_cast<int>(songs.size()) - 1, list->GetMaxSongsSerialNum()) << s.name;
        }
        for (size_t i = 0; i < songs.size(); ++i) {
            EXPECT_EQ(list, songs[i]->GetParent()) << s.name << " " << i;
            EXPECT_EQ(static_cast<int>(songs.size() - 1 - i), songs[i]->GetSongDefaultIndex())
                << s.name << " " << i;
        }
    }
    queue.Stop();
    EXPECT_TRUE(WaitLoaderIdle());
}

TEST_P(LoadingThreaded, ListsDeletedOrRenamedWhileLoading) {
    Build(RealTree());
    TraceRecorder trace;
    CWorkQueue queue;
    RecordingListener listener;
    ASSERT_TRUE(mgr->SetLoadingMethod(GetParam()));
    ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
    // The records are in flight (or not yet made); the tree changes now.
    CSongListBase* fav = Find(plans[1]);
    const std::string favName = fav->GetFullName();
    ASSERT_EQ(1, mgr->DeleteSongList(fav));
    CSongListBase* renamed = Find(plans[2]);
    ASSERT_EQ(ListNameOk, mgr->RenameSongList(renamed, "g2renamed"));
    ASSERT_TRUE(queue.RunUntil([&] { return listener.Count("tree") == 1; }, 30000));

    EXPECT_TRUE(mgr->IsLoadingComplete());
    EXPECT_EQ(1, listener.heard.back().a);
    EXPECT_TRUE(trace.CountPrefix("list " + favName + "(0x") == 1);
    EXPECT_TRUE(listener.About(renamed).empty());
    EXPECT_EQ(ListLoadingComplete, renamed->GetLoadingState());
    EXPECT_EQ(0, renamed->CountSongs());
    EXPECT_EQ(plans[2].songs, SongNames(renamed));  // from its renamed file, on demand
    EXPECT_EQ(plans[0].songs, SongNames(Find(plans[0])));
    // 5 song lists, 2 gone from the walk's view: 3 lists and the top heard.
    EXPECT_EQ(4u, listener.Count("progress"));
    queue.Stop();
    EXPECT_TRUE(WaitLoaderIdle());
}

TEST_P(LoadingThreaded, TopListReplacedWhileLoading) {
    Build(RealTree());
    TraceRecorder trace;
    CWorkQueue queue;
    RecordingListener listener;
    ASSERT_TRUE(mgr->SetLoadingMethod(GetParam()));
    ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
    CSongListBase* other = new CSongListBase;
    other->SetName("other");
    ASSERT_EQ(ListNameOk, mgr->AddSongList(nullptr, other, 0));
    ASSERT_TRUE(queue.RunUntil([&] { return listener.Count("tree") == 1; }, 30000));
    EXPECT_EQ(0, listener.heard.back().a);
    EXPECT_EQ(other, listener.heard.back().list);
    EXPECT_EQ(1u, listener.heard.size());  // nothing else found its list
    EXPECT_EQ(ListLoadingInProgress, mgr->GetLoadingState());
    EXPECT_FALSE(mgr->IsLoadingComplete());
    EXPECT_EQ(1u, trace.CountPrefix("list " + kTop + "(0x"));
    queue.Stop();
    EXPECT_TRUE(WaitLoaderIdle());
}

TEST_P(LoadingThreaded, QueueStoppedBeforeTheResultsRun) {
    Build(RealTree());
    RecordingListener listener;
    {
        CWorkQueue queue;
        ASSERT_TRUE(mgr->SetLoadingMethod(GetParam()));
        ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
        queue.Stop();
        EXPECT_EQ(nullptr, queue.GetWorkQueue());
    }
    EXPECT_TRUE(WaitLoaderIdle());
    EXPECT_TRUE(listener.heard.empty());  // nobody told
    EXPECT_EQ(ListLoadingInProgress, mgr->GetLoadingState());
    EXPECT_EQ(0, Find(plans[0])->CountSongs());
}

TEST_P(LoadingThreaded, ManagerGoneBeforeTheResultsRun) {
    Build(RealTree());
    CWorkQueue queue;
    RecordingListener listener;
    ASSERT_TRUE(mgr->SetLoadingMethod(GetParam()));
    ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
    mgr.reset();
    // Every record reaches a manager that is gone: each is only released.
    EXPECT_TRUE(queue.RunUntil(
        [&] { return QzLoading::LiveJobCount() == 0 && queue.GetPendingCount() == 0; }, 30000));
    queue.Stop();
    EXPECT_TRUE(WaitLoaderIdle());
    EXPECT_TRUE(listener.heard.empty());
}

namespace {

// Holds every read of a list file until opened; counts the reads held.
class GatedEnv : public QzPlatform::EnvWrapper {
public:
    GatedEnv() : EnvWrapper(QzPlatform::DefaultEnv()) {}
    QzPlatform::IoCount PRead(int fd, void* buf, size_t n, QzPlatform::FileOffset offset) override {
        {
            std::unique_lock<std::mutex> lock(mu_);
            ++held_;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        }
        return EnvWrapper::PRead(fd, buf, n, offset);
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mu_);
        open_ = true;
        changed_.notify_all();
    }
    bool WaitHeld(int n) {
        std::unique_lock<std::mutex> lock(mu_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return held_ >= n; });
    }

private:
    std::mutex mu_;
    std::condition_variable changed_;
    int held_ = 0;
    bool open_ = false;
};

}  // namespace

class LoadingCancelThreaded : public LoaderTree {};

TEST_F(LoadingCancelThreaded, OverlappedWaitGivesUpWithReadsOutstanding) {
    Build(RealTree());
    TraceRecorder trace;
    RecordingListener listener;
    GatedEnv gate;
    qztest::ScopedEnv scope(&gate);
    {
        CWorkQueue queue(2);
        ASSERT_TRUE(mgr->SetLoadingMethod(LoadMethodOverlapped));
        ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
        ASSERT_TRUE(gate.WaitHeld(1));
        // The reads are held; the queue stops; once the worker has given up
        // waiting, the reads may finish: they see the stop and let go.
        std::thread opener([&] {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!trace.Has("*** AsyncLoadingOverlappedWorkFunc: canceled.\n") &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            gate.Open();
        });
        queue.Stop();
        opener.join();
    }
    EXPECT_TRUE(trace.Has("*** AsyncLoadingOverlappedWorkFunc: canceled.\n"));
    EXPECT_TRUE(WaitLoaderIdle());  // the copy went once the last read had
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_FALSE(mgr->IsLoadingComplete());
}

// A host that exits while a cancelled overlapped load still waits for a read
// that never finishes: the thread that waits is nobody's to join, so nothing
// it waits on may be destroyed on the way out (a destroyed condition with a
// waiter hangs the exit).
TEST_F(LoadingCancelThreaded, ExitWhileTheDrainWaitsForAReadThatNeverEnds) {
    Build(RealTree());
    EXPECT_EXIT(
        {
            qztest::EndProcessAfter(20);  // a hung exit ends so, not with status 0
            TraceRecorder trace;
            GatedEnv gate;  // never opened
            QzPlatform::SetEnv(&gate);
            CWorkQueue* queue = new CWorkQueue(1);  // never stopped: its read stays held
            mgr->SetLoadingMethod(LoadMethodOverlapped);
            if (!mgr->StartLoading(queue, nullptr)) std::_Exit(2);
            if (!gate.WaitHeld(1)) std::_Exit(3);
            queue->Context()->stopEvent->Set();
            while (!trace.Has("*** AsyncLoadingOverlappedWorkFunc: canceled.\n"))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

// Gives the list files at most `cap` descriptors at once (a host with files
// of its own open), failing an open beyond it with EMFILE, and holds the
// reads until an open has failed so, every list is open, or half a second has
// passed (a bounded loader waits for its reads meanwhile); records the most
// list files open at once.
class ScarceDescriptorsEnv : public QzPlatform::EnvWrapper {
public:
    ScarceDescriptorsEnv(size_t cap, size_t lists)
        : EnvWrapper(QzPlatform::DefaultEnv()), cap_(cap), lists_(lists) {}
    int Open(const char* path, uint32_t flags, QzPlatform::FileMode mode) override {
        if (!IsListFile(path)) return EnvWrapper::Open(path, flags, mode);
        std::lock_guard<std::mutex> lock(mu_);
        if (open_.size() >= cap_) {
            refused_ = true;
            changed_.notify_all();
            errno = EMFILE;
            return -1;
        }
        int fd = EnvWrapper::Open(path, flags, mode);
        if (fd >= 0) {
            open_.insert(fd);
            peak_ = std::max(peak_, open_.size());
            ++opened_;
            changed_.notify_all();
        }
        return fd;
    }
    int Close(int fd) override {
        {
            std::lock_guard<std::mutex> lock(mu_);
            open_.erase(fd);
        }
        return EnvWrapper::Close(fd);
    }
    QzPlatform::IoCount PRead(int fd, void* buf, size_t n, QzPlatform::FileOffset offset) override {
        {
            std::unique_lock<std::mutex> lock(mu_);
            if (open_.count(fd) && !released_)
                changed_.wait_for(lock, std::chrono::milliseconds(500),
                                  [this] { return refused_ || opened_ >= lists_; });
            released_ = true;  // held once: the rest read at once
        }
        return EnvWrapper::PRead(fd, buf, n, offset);
    }
    size_t Peak() {
        std::lock_guard<std::mutex> lock(mu_);
        return peak_;
    }

private:
    static bool IsListFile(const char* path) {
        size_t n = std::strlen(path);
        return n > 3 && std::strcmp(path + n - 3, ".pl") == 0;
    }
    std::mutex mu_;
    std::condition_variable changed_;
    std::set<int> open_;
    size_t cap_, lists_;
    size_t peak_ = 0, opened_ = 0;
    bool refused_ = false;
    bool released_ = false;
};

}  // namespace

class LoadingDescriptorsThreaded : public LoaderTree {};

TEST_F(LoadingDescriptorsThreaded, ReadsInFlightAreBoundedAndEmfileIsNoDamage) {
    struct Case {
        size_t cap;    // descriptors the list files may have at once
        size_t lists;
    };
    for (const Case& c : {Case{70, 150}, Case{16, 100}}) {
        SCOPED_TRACE("cap " + std::to_string(c.cap) + ", " + std::to_string(c.lists) + " lists");
        mgr.reset(new CSongListMgr(&factory));
        std::vector<ListSpec> tree;
        for (size_t i = 0; i < c.lists; ++i) {
            const std::string name = "L" + std::to_string(i);
            tree.push_back({kGroup2, name, {name + "-a", name + "-b"}});
        }
        Build(tree);
        TraceRecorder trace;
        RecordingListener listener;
        ScarceDescriptorsEnv env(c.cap, c.lists);
        {
            qztest::ScopedEnv scope(&env);
            CWorkQueue queue(2);
            ASSERT_TRUE(mgr->SetLoadingMethod(LoadMethodOverlapped));
            ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
            EXPECT_TRUE(queue.RunUntil([&] { return listener.Count("tree") == 1; }, 60000));
            queue.Stop();
        }
        EXPECT_TRUE(WaitLoaderIdle());
        EXPECT_EQ(0u, trace.CountPrefix("AsyncLoadingOverlappedWorkFunc: fileDamaged"));
        EXPECT_LE(env.Peak(), std::min<size_t>(c.cap, 64));
        // Every list arrived from the background, none left to the UI thread.
        EXPECT_EQ(c.lists + 1, listener.Count("progress"));
        for (const ListSpec& s : plans) {
            CSongListBase* list = Find(s);
            ASSERT_NE(nullptr, list) << s.name;
            EXPECT_EQ(2, list->CountSongs()) << s.name;
        }
    }
}
