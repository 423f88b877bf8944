#pragma once

// What the search matcher needs of a list's songs, kept with the list in one
// packed block: each field's text as it was, lowered, romanised (initials and
// full pinyin) and its syllable starts. A search then scans three contiguous
// buffers instead of visiting every song's strings where the heap put them,
// and romanises only the fields that changed since the block was made.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CSongInfoBase;

namespace QzSearch {
// Room the pinyin helpers get for one field: the text of its full pinyin or
// initials, and the syllable offsets of its characters.
constexpr int kPinyinBufferSize = 1024;
constexpr int kMaxOffsets = 512;
constexpr int kFieldsPerSong = 3;  // name, artist, album, in that order
constexpr int kArtistField = 1;    // read as names of people (surnames)
// The bits of ListSearchIndex::otherLetters and otherMasks for an other
// reading: its initial where the unit's own differs, its first letter, its id.
inline uint64_t OtherInitialBit(char letter) {
    return letter >= 'a' && letter <= 'z' ? uint64_t{1} << (letter - 'a') : 0;
}
inline uint64_t OtherFirstLetterBit(char letter) { return OtherInitialBit(letter) << 32; }
inline uint64_t OtherSyllableBit(unsigned id) { return uint64_t{1} << (id % 64); }
}  // namespace QzSearch

struct ListSearchIndex {
    // Field k is field k % 3 of the song at position k / 3. Every buffer below
    // holds the fields back to back; `...At` has the start of each field plus
    // one entry for the end, so field k spans [at[k], at[k + 1]) (32 bits: a
    // list's texts stay far below 4 GiB).
    // The songs the entries were made for: only their addresses are used, to
    // find a moved song's entry again; the texts decide whether it still holds.
    std::vector<const CSongInfoBase*> songs;
    std::string sources;                      // the texts the entries were made from
    std::vector<uint32_t> sourceAt;
    // Lowered text up to its first NUL, initials, full pinyin: each field ends
    // with a NUL, so no substring found in a buffer spans two fields. A field
    // whose initials are its pinyin letter for letter, with a syllable at each
    // letter and no other readings, keeps empty initials: the pinyin finds
    // what they would.
    std::string lowered, initials, pinyin;
    std::vector<uint32_t> loweredAt, initialsAt, pinyinAt;
    // Syllable starts in each field's pinyin, ascending, one per initial. They
    // are below kMaxOffsets times the longest syllable, so 16 bits hold them.
    std::vector<uint16_t> offsets;
    std::vector<uint32_t> offsetsAt;
    // The other common readings of the fields' characters, for the search that
    // accepts them: per field, records of (unit index, count n, n syllable
    // ids) as GetFirstLetterAndPinyin gives them, spanning
    // [othersAt[k], othersAt[k + 1]); `otherFields` lists, ascending, the
    // fields that have any, so that a search visits only those.
    std::vector<uint16_t> others;
    std::vector<uint32_t> othersAt;
    std::vector<uint32_t> otherFields;
    // Per entry of otherFields, what its other readings can do, so that a
    // search passes over most fields with two tests: otherLetters has bit i
    // (0-25) when some unit has an other reading of initial 'a' + i that its
    // own lacks, and bit 32 + i when some other reading begins with 'a' + i;
    // otherMasks has bit id % 64 for each other syllable id.
    std::vector<uint64_t> otherLetters;
    std::vector<uint64_t> otherMasks;

    // The song change count (SongChanges.h) at which the entries were last
    // known to hold the songs' texts and `marks` their search-hit flags, one
    // byte per song (0 for a null song); 0 when not known.
    uint64_t changes = 0;
    std::vector<uint8_t> marks;

    ListSearchIndex() { Clear(); }
    void Clear();
    size_t Size() const { return songs.size(); }
    // Whether the entries and marks are still those of `current` when the
    // change count reads `count`: no song of the block changed or died since
    // and the list holds the same songs in the same places. Reads the list's
    // vector, none of its songs.
    bool IsCurrent(const std::vector<CSongInfoBase*>& current, uint64_t count) const {
        return changes != 0 && changes == count && current.size() == songs.size() &&
               (current.empty() ||
                std::memcmp(current.data(), songs.data(), current.size() * sizeof current[0]) == 0);
    }
    bool SameText(size_t field, const std::string& text) const {
        const size_t at = sourceAt[field], len = sourceAt[field + 1] - at;
        return text.size() == len && std::memcmp(text.data(), sources.data() + at, len) == 0;
    }
    // Makes the entries for `current` in its order, taking each field over from
    // this block when its song and text are unchanged and romanising it anew
    // otherwise. Marks each song as taken in, so that its changes are counted
    // from then on; `changes` and `marks` are left unknown.
    void Update(const std::vector<CSongInfoBase*>& current);

private:
    void AddNull();
    void AddMade(const std::string& text, int f);
    void AddCopy(const ListSearchIndex& from, size_t field);
    void EndOthers(const char* initials);
    std::string scratch_;
};

// Frees the block a list keeps (SongListBase.h knows the block by name only).
void DropListSearchIndex(ListSearchIndex* index);
