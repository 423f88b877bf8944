#pragma once

// Marks the songs that match a search text: by plain text, by the full pinyin
// of a field (from the start of a syllable) or by its initials. A character
// with more than one common reading is found by any of them: the pinyin or
// initials read with some of those other readings count too (from a syllable
// start; 重庆 is found by chongqing and by zhongqing). Built for one search,
// applied to every song of a list, and dropped.

#include "datadef/QzExport.h"

#include <cstdint>
#include <string>
#include <vector>

class CSongInfoBase;
struct ListSearchIndex;

// One search (see above). Threads: a search is used by one thread at a time;
// it reads and marks the songs it is given, which must not change meanwhile.
class QZDATADEF_API SearchSelectBase {
public:
    // The text is trimmed and its ASCII letters lowered byte by byte.
    SearchSelectBase(std::string text);
    // Copies of the prepared search.
    ///@{
    SearchSelectBase(const SearchSelectBase& other);
    SearchSelectBase& operator=(const SearchSelectBase& other);
    ///@}
    ~SearchSelectBase();

    // Sets the song's search-hit flag to whether it matches; nothing for null.
    void operator()(CSongInfoBase* song);
    // The same for every song of `songs`; returns how many hit. With `kept`,
    // the romanised fields are taken from that block where its songs and texts
    // are still those of `songs`, and the block is brought up to date.
    int MarkAll(const std::vector<CSongInfoBase*>& songs, ListSearchIndex* kept = nullptr);

private:
    int CheckSearchHit(CSongInfoBase* song);
    // 1 when `sub` occurs in `text`, never from inside a double-byte character.
    int RealCheck(const std::string& text, const std::string& sub);
    // Whether each song of the block matches, one byte per song.
    void Scan(const ListSearchIndex& index, std::vector<uint8_t>& hit) const;
    // Sets the flags of songs [from, end) from `hit`, counting the hits in
    // `hits` and setting `wrote` when a flag changed. With `check`, stops at
    // the first song whose texts are not those of the block's entry, and
    // returns its position; else returns the end.
    size_t Apply(const std::vector<CSongInfoBase*>& songs, const ListSearchIndex& index,
                 const std::vector<uint8_t>& hit, size_t from, bool check, int& hits,
                 bool& wrote) const;
    // One field of a block as the walks over other readings see it.
    struct FieldReadings;
    // The fields with other readings, for the songs not yet hit.
    void ScanOthers(const ListSearchIndex& index, std::vector<uint8_t>& hit) const;
    bool OthersSpellPinyin(const FieldReadings& f, std::vector<uint8_t>& a, std::vector<uint8_t>& b) const;
    bool SpelledBefore(const FieldReadings& f, size_t k, size_t p, std::vector<uint8_t>& a,
                       std::vector<uint8_t>& b) const;
    bool SpelledAfter(const FieldReadings& f, size_t k, size_t p, std::vector<uint8_t>& a,
                      std::vector<uint8_t>& b) const;
    bool OthersSpellInitials(const FieldReadings& f) const;

    std::string searchText;
    // The search text without its spaces, for the pinyin match.
    std::string pinyinQuery;
    // Pinyin and initials are made only of lowercase letters and digits: a
    // text with anything else can match them in no field.
    bool pinyinPossible = false;
    bool initialsPossible = false;
    // For other readings: each syllable's length; the places where each can
    // sit in the pinyin query (whole, or in part at its end), syllable id k's
    // in fits[fitAt[k], fitAt[k + 1]); whether each byte occurs in the search
    // text.
    struct Fit {
        uint32_t at;
        uint32_t length;
    };
    std::vector<const char*> syllableText;
    std::vector<uint8_t> syllableLength;
    std::vector<uint32_t> fitAt;
    std::vector<Fit> fits;
    bool letterLive[256] = {};
    // Per syllable id, what it can do as an other reading: sit somewhere in
    // the pinyin query, or give a letter of the search text as an initial.
    static constexpr uint8_t kOtherSpellsPinyin = 1, kOtherSpellsInitial = 2;
    std::vector<uint8_t> otherUse;
    // The bits of ListSearchIndex::otherLetters and otherMasks that this
    // search can use: initials for the initials, first letters and syllables
    // for the pinyin.
    uint64_t initialLetters = 0, pinyinLetters = 0, pinyinMask = 0;
};
