// Memory of a load of a song file, with base and with play-kind songs, at each
// size: the heap the songs hold once loaded, and the peak resident size while
// loading, both against the file's size. Each load runs in a forked child whose peak is reset first, so that
// the benchmark process's own memory does not count.

#include "SongGen.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pugixml.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

using namespace qzbench;

namespace {

// VmRSS or VmHWM of this process, in bytes.
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t len = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, len, field) == 0) return std::atol(line.c_str() + len + 1) * 1024;
    return -1;
}

struct Figures {
    double peak = 0;  // bytes above the resident size before the load
    double held = 0;  // heap bytes still held after the load
};

// Runs `load` in a child; `load` returns once the loaded data is in memory
// (and holds it until `after` runs).
Figures InChild(const std::function<void(const std::function<void()>& after)>& load) {
    int fds[2];
    Figures f;
    if (pipe(fds) != 0) return f;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        malloc_trim(0);
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5";  // resets the peak resident size to the current one
        }
        const long rssBefore = StatusKb("VmRSS:");
        const size_t heapBefore = mallinfo2().uordblks;
        Figures out;
        load([&] {
            out.held = static_cast<double>(mallinfo2().uordblks - heapBefore);
            out.peak = static_cast<double>(StatusKb("VmHWM:") - rssBefore);
        });
        if (write(fds[1], &out, sizeof out) != static_cast<ssize_t>(sizeof out)) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    if (read(fds[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f)) f = Figures();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return f;
}

void Report(benchmark::State& st, const Figures& f, size_t n, size_t fileBytes) {
    st.counters["peak_x_file"] = f.peak / static_cast<double>(fileBytes);
    st.counters["held_x_file"] = f.held / static_cast<double>(fileBytes);
    st.counters["bytes_per_song"] = f.held / static_cast<double>(n);
    st.counters["file_bytes"] = static_cast<double>(fileBytes);
}

template <class List>
void LoadInChild(benchmark::State& st, const std::string& path, const std::string& name) {
    const size_t n = static_cast<size_t>(st.range(0));
    Figures f;
    for (auto _ : st) {
        f = InChild([&](const std::function<void()>& after) {
            List list(name);
            list.LoadFrom(WorkDir());
            after();
        });
    }
    Report(st, f, n, FileSize(path));
}

void Memory_Load(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    LoadInChild<BenchList>(st, SongFile(n), SongFileList(n));
}

// The play-kind file read into play-kind songs.
void Memory_LoadPlay(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    LoadInChild<PlayBenchList>(st, PlayFile(n), PlayFileList(n));
}

void Memory_BarePugixml(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    const std::string path = SongFile(n);
    Figures f;
    for (auto _ : st) {
        f = InChild([&](const std::function<void()>& after) {
            pugi::xml_document doc;
            doc.load_file(path.c_str(), pugi::parse_default, pugi::encoding_utf8);
            after();
        });
    }
    Report(st, f, n, FileSize(path));
}

void EverySize(benchmark::internal::Benchmark* b) {
    for (const size_t n : BenchSizes()) b->Arg(static_cast<int64_t>(n));
    b->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(Memory_Load)->Apply(EverySize);
BENCHMARK(Memory_LoadPlay)->Apply(EverySize);
BENCHMARK(Memory_BarePugixml)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
