#pragma once

// What the search matcher needs of one song field, made once and kept with the
// song: a search over a long list then costs a few substring scans per field
// instead of romanising every field again.

#include <cstdint>
#include <string>
#include <vector>

struct SongSearchField {
    std::string source;   // the field's text when this was made
    std::string lowered;  // ASCII letters lowered byte by byte
    std::string initials;
    std::string pinyin;
    // Syllable starts in `pinyin`, one per initial (at most the helpers' limit).
    std::vector<int> offsets;
    // The bytes that occur in `initials`, as a 256-bit set.
    uint64_t initialBytes[4] = {0, 0, 0, 0};
    bool made = false;

    bool HasInitial(unsigned char c) const { return (initialBytes[c >> 6] >> (c & 63)) & 1u; }
    // Makes the entry for `text` unless it was made from that text already.
    void Renew(const std::string& text);
};

struct SongSearchText {
    SongSearchField name, artist, album;
};

namespace QzSearch {
// Room the pinyin helpers get for one field: the text of its full pinyin or
// initials, and the syllable offsets of its characters.
constexpr int kPinyinBufferSize = 1024;
constexpr int kMaxOffsets = 512;
}  // namespace QzSearch
