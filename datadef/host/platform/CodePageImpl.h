#pragma once

// The library's own rule for which byte strings are GB text, the same on
// every build: the systems' tables disagree at the edges (user-defined areas,
// a lone 0x80), so the rule, not the converter, decides what a valid name is.
// Internal to the library.

#include <cstddef>
#include <cstdint>

namespace QzPlatform {

// Length of the character that starts at `p` (`left` bytes remain): 1 for
// 0x00-0x7F; 2 for a lead byte 0x81-0xFE followed by 0x40-0x7E or 0x80-0xFE;
// 4, when `fourByte`, for 0x81-0xFE 0x30-0x39 0x81-0xFE 0x30-0x39 that stands
// for a Unicode character (U+0080-U+FFFF without the few that GB18030 writes
// in two bytes, or U+10000-U+10FFFF). 0 for anything else: 0x80, 0xFF, a lone
// or cut lead byte, a trail byte no character has.
size_t GbCharLength(const unsigned char* p, size_t left, bool fourByte);

// true when every character of the text passes GbCharLength.
bool IsValidGb(const char* text, size_t n, bool fourByte);

}  // namespace QzPlatform
