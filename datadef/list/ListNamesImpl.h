#pragma once

// Names of the fixed nodes of the tree and helpers shared by the list files.
// GBK bytes; a hex escape is closed before a following digit.

#include <string>

namespace QzListImpl {

constexpr const char kPlayLists[] = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed";   // play lists
constexpr const char kGroup1[] = "\xc1\xd0\xb1\xed\xd7\xe9" "1";          // list group 1
constexpr const char kGroup2[] = "\xc1\xd0\xb1\xed\xd7\xe9" "2";          // list group 2
constexpr const char kRadio[] = "\xd2\xf4\xc0\xd6\xb5\xe7\xcc\xa8";       // music radio
constexpr const char kGroupHist[] = "grouphist";
constexpr const char kGroupPlaying[] = "groupplaying";
constexpr const char kDefaultList[] = "\xc4\xac\xc8\xcf\xc1\xd0\xb1\xed";  // default list
// File name (without extension) of the default list of group 1.
constexpr const char kGroup1DefaultFile[] =
    "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed-\xc1\xd0\xb1\xed\xd7\xe9" "1-\xc4\xac\xc8\xcf\xc1\xd0\xb1\xed";
// Prefix of the file names of group 2's lists: 17 bytes.
constexpr const char kGroup2FilePrefix[] = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed-\xc1\xd0\xb1\xed\xd7\xe9" "2-";

// True for a lead byte of a GBK double-byte character.
inline bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool IsGbkTrail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

}  // namespace QzListImpl
