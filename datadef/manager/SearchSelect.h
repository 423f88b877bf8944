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

class QZDATADEF_API SearchSelectBase {
public:
    // The text is trimmed and its ASCII letters lowered byte by byte.
    SearchSelectBase(std::string text);
    SearchSelectBase(const SearchSelectBase& other);
    SearchSelectBase& operator=(const SearchSelectBase& other);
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
    // `hits`. With `check`, stops at the first song whose texts are not those
    // of the block's entry, and returns its position; else returns the end.
    size_t Apply(const std::vector<CSongInfoBase*>& songs, const ListSearchIndex& index,
                 const std::vector<uint8_t>& hit, size_t from, bool check, int& hits) const;
    // The fields with other readings, for the songs not yet hit.
    void ScanOthers(const ListSearchIndex& index, std::vector<uint8_t>& hit) const;
    bool OthersMatchPinyin(const ListSearchIndex& index, size_t field, std::vector<uint8_t>& cur,
                           std::vector<uint8_t>& next) const;
    bool OthersMatchInitials(const ListSearchIndex& index, size_t field, std::vector<uint8_t>& cur,
                             std::vector<uint8_t>& next) const;

    std::string searchText;
    // The search text without its spaces, for the pinyin match.
    std::string pinyinQuery;
    // Pinyin and initials are made only of lowercase letters and digits: a
    // text with anything else can match them in no field.
    bool pinyinPossible = false;
    bool initialsPossible = false;
    // Per syllable id: whether it can take part in a pinyin match of the query
    // (it occurs in it, or a tail of the query begins it); per byte: whether
    // the letter occurs in the search text. A field whose other readings are
    // all of neither kind cannot match by them.
    std::vector<uint8_t> syllableLive;
    bool letterLive[256] = {};
};
