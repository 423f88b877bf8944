// Sorting, search selection and duplicate removal over 100,000 songs, each
// against the bare work on the same keys: std::sort of the keys with the same
// comparison, a substring scan of the three fields, an unordered_set pass.

#include "SongGen.h"

#include "datadef/manager/SongListMgr.h"
#include "datadef/manager/SortingImpl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

using namespace qzbench;

namespace {

constexpr size_t kSongs = 100000;

struct MgrList {
    BaseListCreater factory;
    CSongListMgr mgr{&factory};
    BenchList list{"mgr"};
    std::vector<CSongInfoBase*> original;  // the order before each run
    explicit MgrList(double dupRate = 0.0) {
        std::vector<CSongInfoBase*> songs = MakeSongs(kSongs, 21, dupRate);
        original = songs;
        list.Adopt(songs);
    }
    void Restore() {
        list.Songs() = original;
        list.SetSortType(0xFFFFFFFFu);
        list.SetAscSort(0);
    }
};

void SortTypes(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(1)->Arg(4)->Arg(14)->Unit(benchmark::kMillisecond);
}

void Sort_Library(benchmark::State& st) {
    MgrList m;
    for (auto _ : st) {
        st.PauseTiming();
        m.Restore();
        st.ResumeTiming();
        uint32_t type = static_cast<uint32_t>(st.range(0));
        int asc = 1;
        m.mgr.SortSongInfos(&m.list, type, asc, 0);
        if (asc != 1) st.SkipWithError("not ascending");
    }
}

void Sort_BareKeys(benchmark::State& st) {
    MgrList m;
    const int type = static_cast<int>(st.range(0));
    for (auto _ : st) {
        if (type == 0 || type == 1) {
            std::vector<std::string> keys;
            keys.reserve(m.original.size());
            for (CSongInfoBase* s : m.original)
                keys.push_back(type == 0 ? s->GetSongName() : s->GetArtist());
            std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
                return std::strcoll(a.c_str(), b.c_str()) < 0;
            });
            benchmark::DoNotOptimize(keys.data());
        } else if (type == 4) {
            std::vector<int32_t> keys;
            keys.reserve(m.original.size());
            for (CSongInfoBase* s : m.original) keys.push_back(s->GetAddTime());
            std::sort(keys.begin(), keys.end());
            benchmark::DoNotOptimize(keys.data());
        } else {
            std::vector<unsigned long> keys;
            keys.reserve(m.original.size());
            for (CSongInfoBase* s : m.original)
                keys.push_back(std::strtoul(s->GetLocalRes()->GetBps().c_str(), nullptr, 10));
            std::sort(keys.begin(), keys.end());
            benchmark::DoNotOptimize(keys.data());
        }
    }
}

// 0: a Latin word; 1: a pinyin syllable, which Chinese names match through
// their romanisation.
const char* Query(int64_t which) { return which == 0 ? "love" : "zhang"; }

// Repeated searches, as while the user types: the first one, which makes what
// the list keeps for searching, is measured by Search_First.
void Search_Library(benchmark::State& st) {
    MgrList m;
    const std::string query = Query(st.range(0));
    m.mgr.SelectBySearch(&m.list, query);
    int hits = 0;
    for (auto _ : st) {
        m.mgr.SelectBySearch(&m.list, query);
        st.PauseTiming();
        hits = 0;
        for (CSongInfoBase* s : m.original) hits += s->IsSearchHit() ? 1 : 0;
        st.ResumeTiming();
    }
    st.counters["hits"] = hits;
}

// The first search of a list that was just loaded.
void Search_First(benchmark::State& st) {
    MgrList m;
    const std::string query = Query(st.range(0));
    std::vector<CSongInfoBase*> songs;
    int hits = 0;
    for (auto _ : st) {
        st.PauseTiming();
        BenchList fresh("first");
        m.list.Release(songs);
        fresh.Adopt(songs);
        st.ResumeTiming();
        hits = m.mgr.SelectBySearch(&fresh, query);
        st.PauseTiming();
        fresh.Release(songs);
        m.list.Adopt(songs);
        st.ResumeTiming();
    }
    st.counters["hits"] = hits;
}

// The anchor of both queries: the search text found with strstr in the three
// fields, lowered beforehand. The pinyin query (1) is measured too, but it is
// no fair anchor: hardly any field holds a 'z', so strstr returns as soon as
// strchr has passed over the bytes, which is no substring scan at all.
void Search_BareScan(benchmark::State& st) {
    MgrList m;
    const std::string query = Query(st.range(0));
    struct Fields {
        std::string name, artist, album;
    };
    std::vector<Fields> fields;
    // Lowered once here: the scan itself is the anchor.
    auto lower = [](std::string t) {
        for (char& c : t)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return t;
    };
    for (CSongInfoBase* s : m.original)
        fields.push_back({lower(s->GetSongName()), lower(s->GetArtist()), lower(s->GetAlbum())});
    std::vector<char> hit(fields.size());
    int hits = 0;
    for (auto _ : st) {
        hits = 0;
        for (size_t i = 0; i < fields.size(); ++i) {
            const Fields& f = fields[i];
            hit[i] = std::strstr(f.name.c_str(), query.c_str()) ||
                     std::strstr(f.artist.c_str(), query.c_str()) ||
                     std::strstr(f.album.c_str(), query.c_str());
            hits += hit[i];
        }
        benchmark::DoNotOptimize(hit.data());
    }
    st.counters["hits"] = hits;
}

// 10% of the songs repeat the local file of an earlier one.
constexpr double kDupRate = 0.1;

void DeleteRepeat_Library(benchmark::State& st) {
    MgrList m(kDupRate);
    std::vector<CSongInfoBase*> master;
    m.list.Release(master);
    size_t left = 0;
    for (auto _ : st) {
        st.PauseTiming();
        std::vector<CSongInfoBase*> copies;
        copies.reserve(master.size());
        for (CSongInfoBase* s : master) copies.push_back(s->Clone());
        BenchList list("dups");
        list.Adopt(copies);
        st.ResumeTiming();
        m.mgr.DeleteRepeat(&list, nullptr, 1);
        st.PauseTiming();
        left = list.Songs().size();
        st.ResumeTiming();
    }
    FreeSongs(master);
    st.counters["left"] = static_cast<double>(left);
}

void DeleteRepeat_BareSet(benchmark::State& st) {
    MgrList m(kDupRate);
    std::vector<std::string> keys;
    for (CSongInfoBase* s : m.original) keys.push_back(QzSorting::DuplicateKey(s));
    size_t left = 0;
    for (auto _ : st) {
        std::unordered_set<std::string> seen;
        std::vector<CSongInfoBase*> kept;
        for (size_t i = 0; i < keys.size(); ++i)
            if (seen.insert(keys[i]).second) kept.push_back(m.original[i]);
        left = kept.size();
        benchmark::DoNotOptimize(kept.data());
    }
    st.counters["left"] = static_cast<double>(left);
}

}  // namespace

BENCHMARK(Sort_Library)->Apply(SortTypes);
BENCHMARK(Sort_BareKeys)->Apply(SortTypes);
BENCHMARK(Search_Library)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Search_First)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Search_BareScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DeleteRepeat_Library)->Unit(benchmark::kMillisecond);
BENCHMARK(DeleteRepeat_BareSet)->Unit(benchmark::kMillisecond);
