#pragma once

// Small byte helpers for the readers of stored files and the searches, in
// portable form: memmem and memrchr are not in every C library, and the bit
// and cache built-ins are the compiler's.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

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

// The first `len` bytes of `needle` in the `n` bytes at `hay` (memmem); null
// when absent; `hay` for an empty needle.
inline const char* FindBytes(const char* hay, size_t n, const char* needle, size_t len) {
#if defined(__GLIBC__)
    return static_cast<const char*>(memmem(hay, n, needle, len));
#else
    if (len == 0) return hay;
    if (n < len) return nullptr;
    const char* last = hay + (n - len);
    for (const char* p = hay; p <= last; ++p) {
        p = static_cast<const char*>(std::memchr(p, needle[0], static_cast<size_t>(last - p) + 1));
        if (!p) return nullptr;
        if (std::memcmp(p + 1, needle + 1, len - 1) == 0) return p;
    }
    return nullptr;
#endif
}

// The last `c` in the `n` bytes at `p` (memrchr), or null.
inline const char* FindLastByte(const char* p, size_t n, char c) {
#if defined(__GLIBC__)
    return static_cast<const char*>(memrchr(p, c, n));
#else
    while (n > 0)
        if (p[--n] == c) return p + n;
    return nullptr;
#endif
}

// The position of the lowest set bit of a non-zero mask.
inline unsigned LowestBit(unsigned mask) {
#if defined(_MSC_VER)
    unsigned long at;
    _BitScanForward(&at, mask);
    return static_cast<unsigned>(at);
#else
    return static_cast<unsigned>(__builtin_ctz(mask));
#endif
}

inline unsigned LowestBit64(uint64_t mask) {
#if defined(_MSC_VER) && defined(_WIN64)
    unsigned long at;
    _BitScanForward64(&at, mask);
    return static_cast<unsigned>(at);
#elif defined(_MSC_VER)
    const uint32_t low = static_cast<uint32_t>(mask);
    return low ? LowestBit(low) : 32 + LowestBit(static_cast<uint32_t>(mask >> 32));
#else
    return static_cast<unsigned>(__builtin_ctzll(mask));
#endif
}

// Asks for the cache line of `p` ahead of its use: for reading, or for
// writing.
inline void Prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}
inline void PrefetchForWrite(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

}  // namespace QzLib
