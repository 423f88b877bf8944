#pragma once

// Content signature of a file: two 32-bit words. {0, 0} means unknown.

#include <cstdint>
#include <string>

#include "datadef/QzExport.h"

// A plain value; each comparison exists as a const and a non-const member
// with the same result.
struct QZDATADEF_API Sign {
    uint32_t sign1;  // first word ("sign1" in a song's XML)
    uint32_t sign2;  // second word ("sign2")

    // {0, 0}: no signature known.
    Sign();
    // {a, b}.
    Sign(uint32_t a, uint32_t b);
    // A copy.
    Sign(const Sign& other);
    // "sign1,sign2": each part read as a decimal number the way a stream
    // extraction reads it, truncated toward zero to 64 bits, low 32 bits kept.
    // No comma gives {0, 0}; a part with no number, or a number beyond the
    // 64-bit range, gives 0.
    Sign(const std::string& text);

    // Copies both words (no result).
    void operator=(const Sign& other);

    ///@{
    // Both words equal.
    bool operator==(const Sign& other) const;
    bool operator==(const Sign& other);
    ///@}
    ///@{
    // Either word differs.
    bool operator!=(const Sign& other) const;
    bool operator!=(const Sign& other);
    ///@}
    // By sign1, then sign2, both unsigned.
    ///@{
    bool operator<(const Sign& other) const;
    bool operator<(const Sign& other);
    ///@}
};
