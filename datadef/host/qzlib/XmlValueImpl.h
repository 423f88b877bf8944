#pragma once

// How an attribute's text is read into a value by the GetAttr forms; shared by
// the parse tree's nodes and the plain-form reader, so both read alike.

#include <cstdint>
#include <cstring>
#include <string>

namespace QzLib {
namespace Xml {
namespace detail {

// Decimal text as strtoull reads it (blanks, a sign, digits): the magnitude
// saturates at 64 bits and a minus sign negates it modulo 2^64.
inline uint64_t ParseDecimal(const char* s) {
    while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n') ++s;
    bool negative = false;
    if (*s == '-' || *s == '+') negative = (*s++ == '-');
    uint64_t value = 0;
    // Nineteen digits always fit: the check below is needed from the
    // twentieth on. Every number of a song file is read here.
    for (int n = 0; n < 19 && static_cast<unsigned>(*s - '0') < 10u; ++n, ++s)
        value = value * 10 + static_cast<unsigned>(*s - '0');
    for (; *s >= '0' && *s <= '9'; ++s) {
        unsigned digit = static_cast<unsigned>(*s - '0');
        if (value > (UINT64_MAX - digit) / 10) {
            value = UINT64_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? (~value + 1) : value;
}

// `value` is null when the attribute is absent. The string and int forms then
// leave `out` as it was; the other forms set it to 0 (false).
inline int ReadValue(const char* value, std::string& out) {
    if (!value) return 0;
    out.assign(value);
    return 1;
}

inline int ReadValue(const char* value, int& out) {
    if (!value) return 0;
    out = static_cast<int>(static_cast<uint32_t>(ParseDecimal(value)));
    return 1;
}

inline int ReadValue(const char* value, bool& out) {
    if (!value) {
        out = false;
        return 0;
    }
    out = ParseDecimal(value) != 0 || std::strcmp(value, "true") == 0;
    return 1;
}

template <typename T>
int ReadValue(const char* value, T& out) {
    if (!value) {
        out = 0;
        return 0;
    }
    out = static_cast<T>(ParseDecimal(value));
    return 1;
}

}  // namespace detail
}  // namespace Xml
}  // namespace QzLib
