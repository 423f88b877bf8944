/*
 * Turns the text fields of old records into numbers without reading past the first character that
 * doesn't fit. Both readers start with SkipBlanksAndSign; one then goes through a double, the
 * other adds up digits in a wider integer.
 */
#include "datadef/song/OldSongNumberImpl.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace QzOld {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the number after leading blanks and an optional sign begins.
size_t SkipBlanksAndSign(const std::string& text, bool& negative)
{
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && IsBlank(text[i]))
        ++i;
    negative = false;
    // Takes one sign at most, so "+-5" stops at the minus and reads as 0.
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    return i;
}

}  // namespace

uint32_t OldTextToNumber(const std::string& text)
{
    bool negative = false;
    size_t i = SkipBlanksAndSign(text, negative);
    const size_t n = text.size();

    // Only plain decimal forms: no hexadecimal, "inf" or "nan".
    const size_t start = i;
    // Counts digits on both sides of the point: ".5" and "5." are numbers, "." alone isn't.
    size_t digits = 0;
    while (i < n && IsDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return 0;
    // An exponent counts only if a digit follows: "1e3" gives 1000, "12e" gives 12.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < n && IsDigit(text[j])) {
            while (j < n && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }

    double value = 0;
    // from_chars accepts no leading plus, so the range starts after the sign, which is applied
    // below.
    const auto res = std::from_chars(text.data() + start, text.data() + i, value);
    if (res.ec != std::errc())
        return 0;  // out of range for a double
    if (negative)
        value = -value;
    value = std::trunc(value);
    // The 64-bit range is [-2^63, 2^63).
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return 0;
    // The range check above must come first, as converting an out-of-range double is undefined.
    // "4294967301" keeps its low 32 bits, 5.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

int OldTextToInt(const std::string& text)
{
    bool negative = false;
    size_t i = SkipBlanksAndSign(text, negative);
    const size_t n = text.size();
    long long value = 0;
    for (; i < n && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is one above INT_MAX so that "-2147483648" still reaches INT_MIN once negated.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;  // saturate; clamped below
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace QzOld
