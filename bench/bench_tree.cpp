// Loading a whole tree of 200 lists (two groups of 100 lists of 500 songs, each
// list in its own file): on demand on the UI thread, and in the background with
// method 1 (worker thread) and method 2 (overlapped reads) through the
// reference work queue. The anchor parses the same 200 files with bare pugixml
// on one thread. For the background methods the CPU time of the UI thread
// (starting the load, then running the hand-over items) is reported as a share
// of the total wall time of the load.

#include "SongGen.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/host/queue/WorkQueue.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/persist/Loading.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <sys/stat.h>

#include <time.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

using namespace qzbench;

namespace {

constexpr int kGroups = 2;
constexpr int kListsPerGroup = 100;
constexpr size_t kSongsPerList = 500;
const char* const kTop = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed";                         // 播放列表
const char* const kGroupNames[kGroups] = {"\xc1\xd0\xb1\xed\xd7\xe9" "1", "\xc1\xd0\xb1\xed\xd7\xe9" "2"};  // 列表组1, 列表组2

using Clock = std::chrono::steady_clock;

// CPU time of the calling thread, in seconds: the UI side's work, which a busy
// machine does not stretch the way it stretches wall time.
double ThreadCpu() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string TreeDir() { return WorkDir() + "tree/"; }

struct Tree {
    BaseListCreater factory;
    std::unique_ptr<CSongListMgr> mgr;
    std::vector<BenchList*> leaves;

    Tree() : mgr(new CSongListMgr(&factory)) {
        BenchList* top = new BenchList(kTop);
        mgr->AddSongList(nullptr, top, 0);
        for (const char* g : kGroupNames) {
            BenchList* group = new BenchList(g);
            mgr->AddSongList(top, group, -1);
            for (int i = 0; i < kListsPerGroup; ++i) {
                BenchList* list = new BenchList("list" + std::to_string(i));
                mgr->AddSongList(group, list, -1);
                leaves.push_back(list);
            }
        }
    }
    size_t Songs() {
        size_t n = 0;
        for (BenchList* l : leaves) n += l->Songs().size();
        return n;
    }
};

// The 200 list files, written once per process.
const std::vector<std::string>& TreeFiles() {
    static const std::vector<std::string> files = [] {
        mkdir(TreeDir().c_str(), 0755);
        Tree tree;
        std::vector<std::string> out;
        uint32_t seed = 100;
        for (BenchList* l : tree.leaves) {
            std::vector<CSongInfoBase*> songs = MakeSongs(kSongsPerList, seed++);
            l->Adopt(songs);
            l->SaveToFile(TreeDir());
            out.push_back(TreeDir() + l->GetSaveFileName());
        }
        return out;
    }();
    return files;
}

// A fresh tree whose lists are still in their files.
std::unique_ptr<Tree> FreshTree() {
    TreeFiles();
    std::unique_ptr<Tree> tree(new Tree());
    for (BenchList* l : tree->leaves) l->MarkOnDisk(TreeDir());
    return tree;
}

void Check(benchmark::State& st, Tree& tree) {
    if (tree.Songs() != kGroups * kListsPerGroup * kSongsPerList) st.SkipWithError("songs missing");
}

void Tree_OnDemand(benchmark::State& st) {
    for (auto _ : st) {
        st.PauseTiming();
        std::unique_ptr<Tree> tree = FreshTree();
        st.ResumeTiming();
        for (BenchList* l : tree->leaves) l->GetSongInfoVector();
        st.PauseTiming();
        Check(st, *tree);
        tree.reset();
        st.ResumeTiming();
    }
    st.counters["ui_share"] = 1.0;
}

void Background(benchmark::State& st, ListLoadingMethod method) {
    double ui = 0, total = 0;
    IListLoadingListener listener;
    for (auto _ : st) {
        st.PauseTiming();
        std::unique_ptr<Tree> tree = FreshTree();
        std::unique_ptr<CWorkQueue> queue(new CWorkQueue());
        st.ResumeTiming();
        const Clock::time_point start = Clock::now();
        const double cpu0 = ThreadCpu();
        tree->mgr->SetLoadingMethod(method);
        if (!tree->mgr->StartLoading(queue.get(), &listener)) st.SkipWithError("StartLoading failed");
        double uiNow = ThreadCpu() - cpu0;
        while (!tree->mgr->IsLoadingComplete()) {
            const double t0 = ThreadCpu();
            const int ran = queue->RunPending();
            if (ran > 0)
                uiNow += ThreadCpu() - t0;
            else
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
        ui += uiNow;
        st.PauseTiming();
        Check(st, *tree);
        queue->Stop();
        queue.reset();
        tree.reset();
        st.ResumeTiming();
    }
    st.counters["ui_share"] = total > 0 ? ui / total : 0;
    st.counters["ui_ms"] = st.iterations() ? 1000 * ui / static_cast<double>(st.iterations()) : 0;
}

void Tree_Method1(benchmark::State& st) { Background(st, LoadMethodWorker); }
void Tree_Method2(benchmark::State& st) { Background(st, LoadMethodOverlapped); }

void Tree_BarePugixml(benchmark::State& st) {
    const std::vector<std::string>& files = TreeFiles();
    for (auto _ : st) {
        for (const std::string& f : files) {
            pugi::xml_document doc;
            doc.load_file(QzPlatform::NativePath(f).c_str(), pugi::parse_default,
                          pugi::encoding_utf8);
            benchmark::DoNotOptimize(ReadAllAttributes(doc));
        }
    }
}

}  // namespace

BENCHMARK(Tree_OnDemand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Tree_Method1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Tree_Method2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Tree_BarePugixml)->Unit(benchmark::kMillisecond)->UseRealTime();
