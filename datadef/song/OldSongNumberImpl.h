#pragma once

// How the old flat record's texts become numbers. Private to the library.

#include <cstdint>
#include <string>

namespace QzOld {

// A decimal floating-point reading (leading blanks skipped, reading stops at
// the first character that cannot continue the number), cut toward zero to a
// 64-bit integer whose low 32 bits are the result: "4294967295" and "-1" both
// give 0xFFFFFFFF, "12.9" gives 12; no number, or one outside the 64-bit
// range, gives 0.
uint32_t OldTextToNumber(const std::string& text);

// atoi: leading blanks, an optional sign and decimal digits; 0 when there are
// none; clamped to the int range instead of overflowing.
int OldTextToInt(const std::string& text);

}  // namespace QzOld
