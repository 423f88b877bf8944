#pragma once

// What the tool prints: the tree, a list's songs, sort types by name.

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
void PrintTree(Folder& folder);

// A list's songs, one line each, with a header; songs whose positions are in
// `marked` are flagged with "*". `onlyMarked` leaves the others out.
void PrintSongs(CSongListBase* list, const std::set<int>& marked, bool onlyMarked, bool longForm);

// One song as a short line: "晴天 — 周杰伦 (叶惠美)".
std::string SongLine(CSongInfoBase* song);

// The song's resources: "local mp3 /path", "net mp3 MP3128|MP3H", "cloud flac".
std::string SourceOf(CSongInfoBase* song);

}  // namespace qzlist
