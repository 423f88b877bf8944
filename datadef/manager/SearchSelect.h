#pragma once

// Marks the songs that match a search text: by plain text, by the full pinyin
// of a field (from the start of a syllable) or by its initials. Built for one
// search, applied to every song of a list, and dropped.

#include "datadef/QzExport.h"

#include <string>
#include <vector>

class CSongInfoBase;
struct SongSearchField;

class QZDATADEF_API SearchSelectBase {
public:
    // The text is trimmed and its ASCII letters lowered byte by byte.
    SearchSelectBase(std::string text);
    SearchSelectBase(const SearchSelectBase& other);
    SearchSelectBase& operator=(const SearchSelectBase& other);
    ~SearchSelectBase();

    // Sets the song's search-hit flag to whether it matches; nothing for null.
    void operator()(CSongInfoBase* song);
    // The same for every song of `songs`, in order; returns how many hit.
    int MarkAll(const std::vector<CSongInfoBase*>& songs);

private:
    int CheckSearchHit(CSongInfoBase* song);
    // 1 when `sub` occurs in `text`, never from inside a double-byte character.
    int RealCheck(const std::string& text, const std::string& sub);
    // One lowered field against the search text.
    int FieldMatch(const SongSearchField& field);

    std::string searchText;
    // The search text without its spaces, for the pinyin match.
    std::string pinyinQuery;
    // Pinyin and initials are made only of lowercase letters and digits: a
    // text with anything else can match them in no field.
    bool pinyinPossible = false;
    bool initialsPossible = false;
};
