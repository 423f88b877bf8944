#pragma once

// Small byte helpers for the readers of stored files.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace QzLib {

// Equality of two short byte runs of the same length (names of attributes and
// elements), inline: a call of memcmp costs more than the comparison.
inline bool SameBytes(const char* a, const char* b, size_t n) {
    if (n >= 8) {
        uint64_t x, y, u, v;
        if (n > 16) return std::memcmp(a, b, n) == 0;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        std::memcpy(&u, a + n - 8, 8);
        std::memcpy(&v, b + n - 8, 8);
        return ((x ^ y) | (u ^ v)) == 0;
    }
    if (n >= 4) {
        uint32_t x, y, u, v;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        std::memcpy(&u, a + n - 4, 4);
        std::memcpy(&v, b + n - 4, 4);
        return ((x ^ y) | (u ^ v)) == 0;
    }
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace QzLib
