#pragma once

// Writes play-list folders through the library, as a player would: the main
// file (and the CD-list main file) plus one list file per list, all GBK.
//
//   MakeSampleFolder     the sample folder described by samples/sample-folder.txt
//   MakeSyntheticFolder  n lists of m songs with realistic fields, for
//                        benchmarks and stress tests
//
// Paths are UTF-8 (they are converted to the library's GBK here). Both return
// false and say why in `error` on failure.

#include <cstdint>
#include <string>

namespace qzgen {

// The main file's name in a generated folder ("播放列表.pl"), UTF-8.
std::string MainFileName();

struct SyntheticSpec {
    int lists = 10;        // song lists, spread over the two list groups
    int songs = 100;       // songs per list
    uint32_t seed = 1;     // same seed, same folder
    bool cdLists = false;  // also a HIFI_CD group with two lists (CD-list main file)
};

// Writes the folder `folder` (created when missing; must hold no main file yet).
bool MakeSyntheticFolder(const std::string& folder, const SyntheticSpec& shape, std::string* error);

// Reads the description file and writes, under `out`: playlist/ (the folder),
// old-playlist.xml (an old-format play list to import) and music/ (small
// stand-in audio files to add).
bool MakeSampleFolder(const std::string& description, const std::string& out, std::string* error);

}  // namespace qzgen
