#pragma once

// What the tool prints: the tree, a list's songs, sort types by name.

#include "Cli.h"
#include "Folder.h"

#include <cstdint>
#include <set>
#include <string>

namespace qzlist {

// The sixteen sort types: by number (0 to 15) or by name ("name", "artist",
// ..., or the enumerator, "SongSortArtist"). Throws Error naming them all.
uint32_t ParseSortType(const std::string& text);
// "name", "artist", ... for a sort type; "" for none.
std::string SortTypeName(uint32_t type);
// "sorted by artist, ascending", "shuffled", "in default order", "unsorted".
std::string SortState(CSongListBase* list);

// The tree: groups and lists with their song counts and flags.
void PrintTree(Folder& folder, OutputForm form);

// Every list's full name, one a line; `slash`: without the top list, "/"
// between the names, as a user types them.
void PrintListNames(Folder& folder, bool slash, OutputForm form);

// What a search adds to the song list's output.
struct SearchInfo {
    std::string query;  // UTF-8
    int hits = 0;
};

// A list's songs, one line each, with a header; songs whose positions are in
// `marked` are flagged with "*". `onlyMarked` leaves the others out. A search
// (`search` not null) adds its query and hit count, and a hit flag per song.
void PrintSongs(CSongListBase* list, const std::set<int>& marked, bool onlyMarked, bool longForm,
                OutputForm form, const SearchInfo* search = nullptr);

// What `validate` found.
struct ValidateReport {
    std::string mainPath;  // GBK
    bool mainValid = false;
    std::string error;  // UTF-8: why the tree could not be read; "" when it was
    size_t listFiles = 0;
    std::vector<FileProblem> problems;
    // For each problem, what a repair would salvage (songs -1: nothing).
    struct Salvage {
        int songs = -1;
        int skipped = 0;  // damaged stretches passed over
    };
    std::vector<Salvage> salvage;
    bool Valid() const { return mainValid && error.empty() && problems.empty(); }
};
void PrintValidate(const ValidateReport& report, OutputForm form);

// A message about what a command did (not its data): standard output, or
// standard error while standard output carries data for a program (JSON,
// TSV, an exported file).
void Say(const char* format, ...) QZDATADEF_PRINTF(1, 2);
void SendMessagesToStderr(bool on);

// One song as a short line: "晴天 — 周杰伦 (叶惠美)".
std::string SongLine(CSongInfoBase* song);

// The song's resources: "local mp3 /path", "net mp3 MP3128|MP3H", "cloud flac".
std::string SourceOf(CSongInfoBase* song);
// The same, appended to `out`.
void AppendSource(std::string& out, CSongInfoBase* song);

}  // namespace qzlist
