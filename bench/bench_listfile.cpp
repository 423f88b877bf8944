// Loading and saving a song file, each against bare pugixml doing the least the
// same work needs: parse the same file and read every attribute; build the
// same document, save it, parse it once and fsync one file of the same size.

#include "SongGen.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pugixml.hpp>
#include <unistd.h>

#include <cstring>
#include <memory>

using namespace qzbench;

namespace {

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

void SetBytes(benchmark::State& st, const std::string& path) {
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) *
                         static_cast<int64_t>(FileSize(path)));
    st.counters["file_bytes"] = static_cast<double>(FileSize(path));
}

// A copy of `from` below `to`, element by element and attribute by attribute.
void Build(pugi::xml_node to, pugi::xml_node from) {
    for (pugi::xml_node e = from.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) continue;
        pugi::xml_node c = to.append_child(e.name());
        for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
            c.append_attribute(a.name()).set_value(a.value());
        Build(c, e);
    }
}

void FsyncFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Each iteration reads the file of list `name` (n songs) into a fresh `List`;
// freeing the songs is not timed.
template <class List>
void LoadList(benchmark::State& st, const std::string& name, size_t n) {
    for (auto _ : st) {
        auto list = std::make_unique<List>(name);
        list->LoadFrom(WorkDir());
        benchmark::DoNotOptimize(list->Songs().data());
        st.PauseTiming();
        if (list->Songs().size() != n) st.SkipWithError("song count differs");
        list.reset();
        st.ResumeTiming();
    }
}

void Load_Library(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    const std::string path = SongFile(n);
    LoadList<BenchList>(st, SongFileList(n), n);
    SetBytes(st, path);
}

void Load_BarePugixml(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    const std::string path = SongFile(n);
    for (auto _ : st) {
        pugi::xml_document doc;
        doc.load_file(path.c_str(), pugi::parse_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(ReadAllAttributes(doc));
    }
    SetBytes(st, path);
}

void Save_Library(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    const std::string path = SongFile(n);
    BenchList list("save" + std::to_string(n));
    std::vector<CSongInfoBase*> songs = MakeSongs(n, static_cast<uint32_t>(n));
    list.Adopt(songs);
    for (auto _ : st) list.SaveToFile(WorkDir());
    SetBytes(st, WorkDir() + list.GetSaveFileName());
}

void Save_BarePugixml(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    const std::string path = SongFile(n);
    pugi::xml_document source;
    source.load_file(path.c_str(), pugi::parse_default, pugi::encoding_utf8);
    const std::string out = WorkDir() + "bare-save-" + std::to_string(n) + ".xml";
    for (auto _ : st) {
        {
            pugi::xml_document doc;
            pugi::xml_node decl = doc.append_child(pugi::node_declaration);
            decl.append_attribute("version") = "1.0";
            decl.append_attribute("encoding") = "GBK";
            Build(doc, source);
            doc.save_file(out.c_str(), "\t", pugi::format_default, pugi::encoding_utf8);
        }
        pugi::xml_document check;
        check.load_file(out.c_str(), pugi::parse_default, pugi::encoding_utf8);
        FsyncFile(out);
        benchmark::DoNotOptimize(check.first_child());
    }
    SetBytes(st, out);
}

// The same play-kind file read into play-kind songs and into base songs: the
// kind's own attributes are all the difference.
template <class List>
void LoadPlayFile(benchmark::State& st) {
    const size_t n = static_cast<size_t>(st.range(0));
    PlayFile(n);
    LoadList<List>(st, PlayFileList(n), n);
}

void Load_PlayKind(benchmark::State& st) { LoadPlayFile<PlayBenchList>(st); }
void Load_PlayAsBase(benchmark::State& st) { LoadPlayFile<BenchList>(st); }

}  // namespace

BENCHMARK(Load_Library)->Apply(Sizes);
BENCHMARK(Load_BarePugixml)->Apply(Sizes);
BENCHMARK(Save_Library)->Apply(Sizes);
BENCHMARK(Save_BarePugixml)->Apply(Sizes);
BENCHMARK(Load_PlayKind)->Apply(Sizes);
BENCHMARK(Load_PlayAsBase)->Apply(Sizes);
