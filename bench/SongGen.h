#pragma once

// Synthetic songs and song files for the benchmarks: names in Chinese (GBK) and
// Latin letters, a local file, one or two network resources, media codes, with
// the field sizes of real lists. Everything is deterministic for a given seed,
// so every run measures the same bytes.

#include "datadef/list/SongListBase.h"
#include "datadef/song/SongInfoBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

namespace qzbench {

// `n` new songs, owned by the caller. With `dupRate` > 0 about that share of
// the songs repeat the local file of an earlier one (duplicates for
// DeleteRepeat). Serial numbers run n-1 .. 0, as a list numbers its songs.
std::vector<CSongInfoBase*> MakeSongs(size_t n, uint32_t seed, double dupRate = 0.0);
void FreeSongs(std::vector<CSongInfoBase*>& songs);

// The list sizes of the rows measured at every size: $QZ_BENCH_SIZES
// (comma-separated, as scripts/bench --sizes passes it), else 1,000 and
// 100,000.
std::vector<size_t> BenchSizes();

// The folder that holds the benchmark's files: $QZ_BENCH_DIR, else a folder
// under /tmp made for this process. Logs of the library go there too.
const std::string& WorkDir();

// A list node whose internals the benchmarks reach: its songs are set
// directly, and its file is read the way a list marked "ref=local" reads it on
// first access.
class BenchList : public CSongListBase {
public:
    explicit BenchList(const std::string& name) { SetName(name); }
    // Takes the songs over as they stand (numbered n-1 .. 0).
    void Adopt(std::vector<CSongInfoBase*>& fresh);
    // Forgets the songs without destroying them; the caller owns them.
    void Release(std::vector<CSongInfoBase*>& out);
    // Reads the list's file from `folder` as the first access would.
    int LoadFrom(const std::string& folder);
    std::vector<CSongInfoBase*>& Songs() { return songs; }
    // Marks the list as a main file does one whose songs are in its own file
    // in `folder`: not loaded, read on first access (or by the loader).
    void MarkOnDisk(const std::string& folder);
};

// A list whose songs are of the play kind, as a player's lists hold them.
class PlayBenchList : public BenchList {
public:
    using BenchList::BenchList;
    CSongInfoBase* CreateSongInfo() override;
};

// The path of a song file holding `n` songs (seed fixed by n), written once per
// process through the library's own SaveToFile. Its list is named "n<n>".
std::string SongFile(size_t n);
std::string SongFileList(size_t n);  // the list name
size_t FileSize(const std::string& path);

// The path of the songs of SongFile(n) as play-kind songs with their own
// attributes the way a player leaves them: a last-played sign on most, a
// favourite mark on some, an explanation on a few. Written once per process;
// its list is named PlayFileList(n).
std::string PlayFile(size_t n);
std::string PlayFileList(size_t n);

// What a bare anchor does with a parsed document: touches every attribute of
// every element below `node` (a sum, so the work cannot be optimised away).
size_t ReadAllAttributes(pugi::xml_node node);

}  // namespace qzbench
