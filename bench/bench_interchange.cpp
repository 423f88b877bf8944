// Other players' play lists: writing a list's songs as M3U8 and XSPF and
// reading them back into new songs, against the anchor of reading the same
// file and splitting it into lines with nothing else done.

#include "SongGen.h"

#include "datadef/interchange/Interchange.h"
#include "datadef/host/platform/Platform.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace qzbench;

namespace {

// Every benchmark here runs at the same two sizes, so each import can be set against the bare
// anchor of equal n.
void Sizes(benchmark::internal::Benchmark* b) { b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond); }

// For example, "interchange-10000.m3u8" in the work folder. Benchmarks with the same extension and
// size share this file and rewrite it with songs from the same seed.
std::string PathFor(const char* ext, int64_t n) {
    return WorkDir() + "interchange-" + std::to_string(n) + "." + ext;
}

// The songs are made before the loop and freed after it, so only the writing is timed.
void Export(benchmark::State& st, const char* ext) {
    std::vector<CSongInfoBase*> songs = MakeSongs(static_cast<size_t>(st.range(0)), 7);
    const std::string path = PathFor(ext, st.range(0));
    for (auto _ : st) {
        QzInterchange::Report report;
        if (!QzInterchange::WritePlaylist(path, songs, QzInterchange::WriteOptions(), report))
            st.SkipWithError("write failed");
        benchmark::DoNotOptimize(report.songs);
    }
    FreeSongs(songs);
}

// Writes its own input first, so it does not depend on an export benchmark having run, for example
// under a name filter.
void Import(benchmark::State& st, const char* ext) {
    const std::string path = PathFor(ext, st.range(0));
    {
        std::vector<CSongInfoBase*> songs = MakeSongs(static_cast<size_t>(st.range(0)), 7);
        QzInterchange::Report report;
        QzInterchange::WritePlaylist(path, songs, QzInterchange::WriteOptions(), report);
        FreeSongs(songs);
    }
    for (auto _ : st) {
        // A new vector in each pass keeps the songs of one read from piling onto the next.
        std::vector<CSongInfoBase*> songs;
        QzInterchange::Report report;
        if (!QzInterchange::ReadPlaylist(path, QzInterchange::ReadOptions(), songs, report))
            st.SkipWithError("read failed");
        // Destroying the songs is not part of reading a play list, so the clock stops for it.
        st.PauseTiming();
        FreeSongs(songs);
        st.ResumeTiming();
    }
}

void Export_M3u8(benchmark::State& st) { Export(st, "m3u8"); }
void Export_Xspf(benchmark::State& st) { Export(st, "xspf"); }
void Import_M3u8(benchmark::State& st) { Import(st, "m3u8"); }
void Import_Xspf(benchmark::State& st) { Import(st, "xspf"); }

// The anchor: the M3U8 file read whole and cut into lines.
void Import_BareLines(benchmark::State& st) {
    const std::string path = PathFor("m3u8", st.range(0));
    {
        std::vector<CSongInfoBase*> songs = MakeSongs(static_cast<size_t>(st.range(0)), 7);
        QzInterchange::Report report;
        QzInterchange::WritePlaylist(path, songs, QzInterchange::WriteOptions(), report);
        FreeSongs(songs);
    }
    for (auto _ : st) {
        std::string bytes;
        QzPlatform::ReadWholeFile(path, bytes);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n') {
                // Copies the line without its newline, so the anchor pays for one string per line.
                // Bytes after the last newline are not kept.
                lines.emplace_back(bytes, start, i - start);
                start = i + 1;
            }
        // Keeps the compiler from dropping the splitting as unused work.
        benchmark::DoNotOptimize(lines.data());
    }
}

}  // namespace

BENCHMARK(Export_M3u8)->Apply(Sizes);
BENCHMARK(Export_Xspf)->Apply(Sizes);
BENCHMARK(Import_M3u8)->Apply(Sizes);
BENCHMARK(Import_Xspf)->Apply(Sizes);
BENCHMARK(Import_BareLines)->Apply(Sizes);
