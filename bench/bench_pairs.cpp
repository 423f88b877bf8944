// The library and its anchor measured back to back, at every size of
// BenchSizes() and with base and play-kind songs: loading, saving, sorting by
// name, artist and add time, pinyin and plain search, and play-kind against
// base loading.
//
// Each repetition is one iteration (manual time: the library's) that runs the
// two sides in turn, `Runs(n)` times each, the side that goes first
// alternating from run to run, so that the drift of a shared machine reaches
// both alike. It reports the mean time of a run of each side (lib_ms,
// anchor_ms) and their ratio (ratio); the table shows the median of the
// repetitions' ratios.
//
// The anchors are the bare work the operation cannot avoid:
// - load: pugixml parses the file and copies every attribute of every song
//   into a record of its own (strings);
// - save: pugixml saves a document that is already built, parses the file
//   once and fsyncs it;
// - sort: std::sort over the keys gathered from the songs (text in strcoll's
//   order: byte order under a locale of plain collation such as C.UTF-8);
// - pinyin search: strstr of the query over every field's lowered text,
//   initials and full pinyin, made beforehand;
// - plain search: strstr of the query over the three fields, lowered
//   beforehand.
// The songs of the sort, search and save rows are those of a load of the
// same file, laid out in memory as a host gets them.

#include "SongGen.h"

#include "datadef/host/qzlib/Pinyin.h"
#include "datadef/manager/SongListMgr.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pugixml.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qzbench;

namespace {

enum Kind { kBase, kPlay };
const char* KindName(int kind) { return kind == kPlay ? "play" : "base"; }

using Clock = std::chrono::steady_clock;

template <class F>
double Seconds(F&& timed) {
    const auto start = Clock::now();
    timed();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Small lists run many times per repetition, so that a repetition is not
// one timer tick.
size_t Runs(size_t n) { return std::max<size_t>(1, 50000 / n); }

// One repetition. Each side does one run and returns the seconds of its timed
// part (what it sets up or checks around that is left out).
void Pair(benchmark::State& st, size_t runs, const std::function<double()>& library,
          const std::function<double()>& anchor) {
    static unsigned turn = 0;
    for (auto _ : st) {
        double lib = 0, bare = 0;
        for (size_t i = 0; i < runs; ++i) {
            if (turn++ % 2 == 0) {
                lib += library();
                bare += anchor();
            } else {
                bare += anchor();
                lib += library();
            }
        }
        st.SetIterationTime(lib / static_cast<double>(runs));
        st.counters["lib_ms"] = lib / static_cast<double>(runs) * 1e3;
        st.counters["anchor_ms"] = bare / static_cast<double>(runs) * 1e3;
        st.counters["ratio"] = bare > 0 ? lib / bare : 0;
    }
}

std::string FileOf(int kind, size_t n) { return kind == kPlay ? PlayFile(n) : SongFile(n); }
std::string ListOf(int kind, size_t n) { return kind == kPlay ? PlayFileList(n) : SongFileList(n); }

std::unique_ptr<BenchList> NewList(int kind, const std::string& name) {
    if (kind == kPlay) return std::make_unique<PlayBenchList>(name);
    return std::make_unique<BenchList>(name);
}

// Seconds of reading the file of (kind, n) into a fresh list of `listKind`'s
// songs; freeing them is not timed.
double TimedLoad(benchmark::State& st, int fileKind, int listKind, size_t n) {
    std::unique_ptr<BenchList> list;
    const double s = Seconds([&] {
        list = NewList(listKind, ListOf(fileKind, n));
        list->LoadFrom(WorkDir());
        benchmark::DoNotOptimize(list->Songs().data());
    });
    if (list->Songs().size() != n) st.SkipWithError("song count differs");
    return s;
}

// Every attribute value of `e` and the elements below it, copied.
void CopyFields(pugi::xml_node e, std::vector<std::string>& out) {
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
        out.emplace_back(a.value());
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) CopyFields(c, out);
}

// Each song (each element below the list's root) copied into a record of its
// own.
void CopySongs(const pugi::xml_document& doc, std::vector<std::vector<std::string>>& songs) {
    for (pugi::xml_node e = doc.document_element().first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element) continue;
        songs.emplace_back();
        CopyFields(e, songs.back());
    }
}

double TimedBareLoad(benchmark::State& st, const std::string& path, size_t n) {
    std::vector<std::vector<std::string>> songs;
    const double s = Seconds([&] {
        pugi::xml_document doc;
        doc.load_file(path.c_str(), pugi::parse_default, pugi::encoding_utf8);
        CopySongs(doc, songs);
    });
    if (songs.size() != n) st.SkipWithError("bare song count differs");
    return s;
}

void FsyncFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

constexpr int kFields = 3;  // name, artist, album

struct PlainFields {
    std::string name, artist, album;  // lowered
};
struct PinyinFields {
    std::string text[kFields][3];  // per field: lowered, initials, full pinyin
};

std::string Lowered(const std::string& text) {
    std::string t(text.c_str());  // up to the first NUL, as the matcher sees it
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
}

// What the rows of one (kind, n) share, made when first asked for and dropped
// when a row needs it no more, so that a million-song run holds no more than
// one row needs at once.
struct Shared {
    int kind = -1;
    size_t n = 0;
    BaseListCreater factory;
    CSongListMgr mgr{&factory};
    std::unique_ptr<BenchList> list;
    std::vector<CSongInfoBase*> original;  // the order of the file
    std::unique_ptr<pugi::xml_document> ready;
    std::vector<PlainFields> plain;
    std::vector<PinyinFields> pinyin;

    enum Need { kList = 1, kReady = 2, kPlain = 4, kPinyin = 8 };
    void Keep(int k, size_t size, unsigned need) {
        if (k != kind || size != n) {
            Drop(~0u);
            kind = k;
            n = size;
        }
        Drop(~need);
        if ((need & kList) && !list) {
            FileOf(kind, n);  // written once per process
            std::unique_ptr<BenchList> loaded = NewList(kind, ListOf(kind, n));
            loaded->LoadFrom(WorkDir());
            // A list of another name (renaming would move the file), so that
            // the save rows do not write over the file the others read.
            loaded->Release(original);
            list = NewList(kind, std::string("pairs-") + KindName(kind) + std::to_string(n));
            std::vector<CSongInfoBase*> songs = original;
            list->Adopt(songs);
        }
        if ((need & kReady) && !ready) {
            ready = std::make_unique<pugi::xml_document>();
            ready->load_file(FileOf(kind, n).c_str(), pugi::parse_default | pugi::parse_declaration,
                             pugi::encoding_utf8);
        }
        if ((need & kPlain) && plain.empty())
            for (CSongInfoBase* s : original)
                plain.push_back({Lowered(s->GetSongName()), Lowered(s->GetArtist()),
                                 Lowered(s->GetAlbum())});
        if ((need & kPinyin) && pinyin.empty()) MakePinyin();
    }
    void Restore() {
        list->Songs() = original;
        list->SetSortType(0xFFFFFFFFu);
        list->SetAscSort(0);
    }

private:
    void Drop(unsigned what) {
        if (what & kList) {
            list.reset();
            original.clear();
        }
        if (what & kReady) ready.reset();
        if (what & kPlain) std::vector<PlainFields>().swap(plain);
        if (what & kPinyin) std::vector<PinyinFields>().swap(pinyin);
    }
    void MakePinyin() {
        using QzLib::utility::PinyinText;
        constexpr int kRoom = 1024, kOffsets = 512;
        char initials[kRoom], full[kRoom];
        int offsets[kOffsets];
        pinyin.resize(original.size());
        for (size_t i = 0; i < original.size(); ++i) {
            const std::string fields[kFields] = {original[i]->GetSongName(),
                                                          original[i]->GetArtist(),
                                                          original[i]->GetAlbum()};
            for (int f = 0; f < kFields; ++f) {
                std::string* out = pinyin[i].text[f];
                out[0] = Lowered(fields[f]);
                QzLib::utility::GetFirstLetterAndPinyin(
                    initials, offsets, kOffsets, full, kRoom, out[0].c_str(),
                    f == 1 ? PinyinText::Names : PinyinText::Plain);
                initials[kRoom - 1] = full[kRoom - 1] = '\0';
                out[1] = initials;
                out[2] = full;
            }
        }
    }
};

Shared& Common() {
    static Shared* shared = new Shared();  // lives to the end: no teardown order
    return *shared;
}

void Pair_Load(benchmark::State& st, int kind, size_t n) {
    Shared& c = Common();
    c.Keep(kind, n, 0);
    const std::string path = FileOf(kind, n);
    Pair(st, Runs(n), [&] { return TimedLoad(st, kind, kind, n); },
         [&] { return TimedBareLoad(st, path, n); });
    st.counters["file_bytes"] = static_cast<double>(FileSize(path));
}

void Pair_Save(benchmark::State& st, int kind, size_t n) {
    Shared& c = Common();
    c.Keep(kind, n, Shared::kList | Shared::kReady);
    if (c.original.size() != n) st.SkipWithError("song count differs");
    const std::string out = WorkDir() + "pairs-bare-save.xml";
    Pair(st, Runs(n), [&] { return Seconds([&] { c.list->SaveToFile(WorkDir()); }); },
         [&] {
             return Seconds([&] {
                 c.ready->save_file(out.c_str(), "\t", pugi::format_default, pugi::encoding_utf8);
                 pugi::xml_document check;
                 check.load_file(out.c_str(), pugi::parse_default, pugi::encoding_utf8);
                 FsyncFile(out);
                 benchmark::DoNotOptimize(check.first_child());
             });
         });
    st.counters["file_bytes"] = static_cast<double>(FileSize(WorkDir() + c.list->GetSaveFileName()));
    st.counters["bare_file_bytes"] = static_cast<double>(FileSize(out));
}

// Whether the process's collation is byte order (strcoll is strcmp).
bool PlainCollation() {
    const std::string name = std::setlocale(LC_COLLATE, nullptr);
    return name == "C" || name == "POSIX" || name == "C.UTF-8" || name == "C.utf8";
}

// 0 by name, 1 by artist, 4 by add time (the list's sort types).
template <uint32_t kType>
void Pair_Sort(benchmark::State& st, int kind, size_t n) {
    Shared& c = Common();
    c.Keep(kind, n, Shared::kList);
    if (c.original.size() != n) st.SkipWithError("song count differs");
    const bool plain = PlainCollation();
    auto library = [&] {
        c.Restore();
        return Seconds([&] {
            uint32_t type = kType;
            int asc = 1;
            c.mgr.SortSongInfos(c.list.get(), type, asc, 0);
        });
    };
    auto anchor = [&] {
        if (kType == 4) {
            std::vector<int32_t> keys;
            return Seconds([&] {
                keys.reserve(c.original.size());
                for (CSongInfoBase* s : c.original) keys.push_back(s->GetAddTime());
                std::sort(keys.begin(), keys.end());
                benchmark::DoNotOptimize(keys.data());
            });
        }
        std::vector<std::string> keys;
        return Seconds([&] {
            keys.reserve(c.original.size());
            for (CSongInfoBase* s : c.original)
                keys.push_back(kType == 0 ? s->GetSongName() : s->GetArtist());
            if (plain)
                std::sort(keys.begin(), keys.end());
            else
                std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
                    return std::strcoll(a.c_str(), b.c_str()) < 0;
                });
            benchmark::DoNotOptimize(keys.data());
        });
    };
    Pair(st, Runs(n), library, anchor);
    c.Restore();
}

int LibraryHits(Shared& c, const std::string& query) {
    return c.mgr.SelectBySearch(c.list.get(), query);
}

// Repeated searches, as while the user types: the first one of each
// repetition, which brings what the list keeps for searching up to date, is
// not timed.
template <bool kPinyinQuery>
void Pair_Search(benchmark::State& st, int kind, size_t n) {
    Shared& c = Common();
    c.Keep(kind, n, Shared::kList | (kPinyinQuery ? Shared::kPinyin : Shared::kPlain));
    if (c.original.size() != n) st.SkipWithError("song count differs");
    c.Restore();
    const std::string query = kPinyinQuery ? "zhang" : "love";
    LibraryHits(c, query);
    std::vector<char> hit(c.original.size());
    int libHits = 0, bareHits = 0;
    auto library = [&] { return Seconds([&] { libHits = LibraryHits(c, query); }); };
    auto anchor = [&] {
        return Seconds([&] {
            bareHits = 0;
            const char* q = query.c_str();
            if (kPinyinQuery) {
                for (size_t i = 0; i < hit.size(); ++i) {
                    bool h = false;
                    for (const std::string(&field)[3] : c.pinyin[i].text)
                        for (const std::string& t : field) h = h || std::strstr(t.c_str(), q);
                    hit[i] = h;
                    bareHits += h;
                }
            } else {
                for (size_t i = 0; i < hit.size(); ++i) {
                    const PlainFields& f = c.plain[i];
                    hit[i] = std::strstr(f.name.c_str(), q) || std::strstr(f.artist.c_str(), q) ||
                             std::strstr(f.album.c_str(), q);
                    bareHits += hit[i];
                }
            }
            benchmark::DoNotOptimize(hit.data());
        });
    };
    Pair(st, Runs(n), library, anchor);
    st.counters["hits"] = libHits;
    st.counters["bare_hits"] = bareHits;
}

// The play-kind file read into play-kind songs against the same file read
// into base songs: the kind's own attributes are all the difference.
void Pair_PlayVsBase(benchmark::State& st, int, size_t n) {
    Common().Keep(kPlay, n, 0);
    Pair(st, Runs(n), [&] { return TimedLoad(st, kPlay, kPlay, n); },
         [&] { return TimedLoad(st, kPlay, kBase, n); });
}

using PairFn = void (*)(benchmark::State&, int, size_t);

// In this order for each size and kind, so that what the rows share is made
// once.
const bool kRegistered = [] {
    const struct {
        const char* name;
        PairFn fn;
    } kRows[] = {{"Load", Pair_Load},
                 {"Save", Pair_Save},
                 {"SortName", Pair_Sort<0>},
                 {"SortArtist", Pair_Sort<1>},
                 {"SortAddTime", Pair_Sort<4>},
                 {"SearchPinyin", Pair_Search<true>},
                 {"SearchPlain", Pair_Search<false>}};
    for (const size_t n : BenchSizes()) {
        for (const int kind : {kBase, kPlay})
            for (const auto& row : kRows) {
                const std::string name =
                    std::string("Pair_") + row.name + "/" + KindName(kind) + "/" + std::to_string(n);
                const PairFn fn = row.fn;
                benchmark::RegisterBenchmark(name.c_str(),
                                             [fn, kind, n](benchmark::State& st) { fn(st, kind, n); })
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        const std::string name = "Pair_PlayVsBase/play/" + std::to_string(n);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [n](benchmark::State& st) { Pair_PlayVsBase(st, kPlay, n); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
