#pragma once

// Internals of sorting, shuffling and duplicate removal, shared by the manager
// sources and reachable from the tests.

#include <cstdint>
#include <string>
#include <vector>

class CSongInfoBase;

namespace QzSorting {

// Does `a` go before `b` under `sortType` and `asc`? Reads the keys afresh on
// every call; the sorts below precompute them instead but order the same way.
bool SongGoesBefore(const CSongInfoBase* a, const CSongInfoBase* b, uint32_t sortType, int asc);

// Sorts songs[first, last) with the comparison of `sortType` and `asc`.
// Types 11 and above 15 order nothing, so the range is left as it is.
void SortRange(std::vector<CSongInfoBase*>& songs, size_t first, size_t last,
               uint32_t sortType, int asc);

// The shuffle of sort type 11, drawing from `rng` (non-negative values, as
// rand() gives): for each position i, r = rng() % n, moved off i when n >= 3,
// and the songs at i and r swapped; a pair is swapped at most once.
void Shuffle(std::vector<CSongInfoBase*>& songs, int (*rng)());

// strtoul(text, 10) as a 32-bit unsigned long reads it: leading blanks, an
// optional sign, decimal digits; overflow saturates, a minus negates modulo
// 2^32, no digits give 0.
uint32_t ReadUnsigned32(const std::string& text);

// Sorts values whose low 32 bits, in the order given, are strictly increasing
// (a position): the result is that of std::sort, found by a stable radix sort
// of the high 32 bits.
void SortByHighWord(std::vector<uint64_t>& values);

// The key by which DeleteRepeat tells duplicates apart.
std::string DuplicateKey(const CSongInfoBase* song);

}  // namespace QzSorting
