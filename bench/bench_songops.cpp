// Appending songs to a list and asking a list whether it holds a song: the
// manager's and the list's calls against the bare container work.

#include "SongGen.h"

#include "datadef/manager/SongListMgr.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_set>

using namespace qzbench;

namespace {

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

// New songs, as the host hands them over: no serial number yet.
std::vector<CSongInfoBase*> Fresh(size_t n) {
    std::vector<CSongInfoBase*> songs = MakeSongs(n, 7);
    for (CSongInfoBase* s : songs) s->SetSongDefaultIndex(-1);
    return songs;
}

void Renew(std::vector<CSongInfoBase*>& songs) {
    for (CSongInfoBase* s : songs) {
        s->SetSongDefaultIndex(-1);
        s->SetParent(nullptr);
    }
}

// Each round hands all of a fresh set of songs to a new list through `add`
// (timed), then takes them back out, unnumbered again. `checkSerials` looks,
// untimed, that the first song got the top serial.
template <typename Add>
void AppendRounds(benchmark::State& st, Add add, bool checkSerials) {
    const size_t n = static_cast<size_t>(st.range(0));
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    std::vector<CSongInfoBase*> songs = Fresh(n);
    for (auto _ : st) {
        auto list = std::make_unique<BenchList>("append");
        add(mgr, list.get(), songs);
        // The serials as the host sees them next.
        benchmark::DoNotOptimize(list->GetSongInfoVector()->front()->GetSongDefaultIndex());
        st.PauseTiming();
        if (checkSerials && list->Access(0)->GetSongDefaultIndex() != static_cast<int>(n) - 1)
            st.SkipWithError("serials differ");
        std::vector<CSongInfoBase*> back;
        list->Release(back);
        Renew(songs);
        st.ResumeTiming();
    }
    FreeSongs(songs);
}

void Append_OneByOne(benchmark::State& st) {
    AppendRounds(
        st,
        [](CSongListMgr& mgr, CSongListBase* list, const std::vector<CSongInfoBase*>& songs) {
            for (CSongInfoBase* s : songs) mgr.AddSongInfo(list, s, -1);
        },
        true);
}

void Append_Block(benchmark::State& st) {
    AppendRounds(
        st,
        [](CSongListMgr& mgr, CSongListBase* list, const std::vector<CSongInfoBase*>& songs) {
            mgr.AddSongInfo(list, songs, -1);
        },
        false);
}

void Append_BareVector(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    std::vector<CSongInfoBase*> songs = Fresh(n);
    for (auto _ : st) {
        std::vector<CSongInfoBase*> v;
        for (CSongInfoBase* s : songs) v.push_back(s);
        benchmark::DoNotOptimize(v.data());
    }
    FreeSongs(songs);
}

// A list of 100,000 songs and 16 probes, half of them copies of songs of the
// list, half songs it does not hold.
constexpr size_t kListSize = 100000;
constexpr size_t kProbes = 16;

struct HitSetup {
    BenchList list{"hit"};
    std::vector<CSongInfoBase*> probes;
    HitSetup() {
        std::vector<CSongInfoBase*> songs = MakeSongs(kListSize, 11);
        list.Adopt(songs);
        std::vector<CSongInfoBase*> others = MakeSongs(kProbes / 2, 12);
        for (size_t i = 0; i < kProbes / 2; ++i) {
            probes.push_back(list.Access(static_cast<int>(i * (kListSize / kProbes)))->Clone());
            probes.push_back(others[i]);
        }
    }
    ~HitSetup() { FreeSongs(probes); }
};

void HitTest_Index(benchmark::State& st) {
    HitSetup s;
    s.list.SetBuildIndex(1);
    for (auto _ : st)
        for (CSongInfoBase* p : s.probes) benchmark::DoNotOptimize(s.list.HitTest(p));
}

void HitTest_NoIndex(benchmark::State& st) {
    HitSetup s;
    for (auto _ : st)
        for (CSongInfoBase* p : s.probes) benchmark::DoNotOptimize(s.list.HitTest(p));
}

void HitTest_BareSet(benchmark::State& st) {
    HitSetup s;
    std::unordered_set<std::string> keys;
    for (int i = 0; CSongInfoBase* song = s.list.Access(i); ++i) keys.insert(song->HitTestKey());
    std::vector<std::string> probeKeys;
    for (CSongInfoBase* p : s.probes) probeKeys.push_back(p->HitTestKey());
    for (auto _ : st)
        for (const std::string& k : probeKeys) benchmark::DoNotOptimize(keys.count(k));
}

}  // namespace

BENCHMARK(Append_OneByOne)->Apply(Sizes);
BENCHMARK(Append_Block)->Apply(Sizes);
BENCHMARK(Append_BareVector)->Apply(Sizes);
BENCHMARK(HitTest_Index)->Unit(benchmark::kMicrosecond);
BENCHMARK(HitTest_NoIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(HitTest_BareSet)->Unit(benchmark::kMicrosecond);
