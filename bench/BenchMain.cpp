// The benchmarks run under the process's locale, as a host sets it (strcoll,
// tolower); the library itself never changes it.

#include "SongGen.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("collate_locale", std::setlocale(LC_COLLATE, nullptr));
    benchmark::AddCustomContext("work_dir", qzbench::WorkDir());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
