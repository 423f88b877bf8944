#include "datadef/song/Sign.h"

#include <locale>
#include <sstream>

namespace {

// One part of "a,b": read as a stream reads a double (leading white space
// skipped, stopping at the first character that cannot continue the number),
// truncated toward zero to 64 bits; the low 32 bits are the word. Nothing
// readable, or a value beyond the 64-bit range (the stream saturates on
// overflow), gives 0.
uint32_t ParseWord(const std::string& part) {
    std::istringstream in(part);
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;  // a failed extraction leaves 0, an overflow the saturated value
    // 2^63 is exactly representable; NaN fails both comparisons.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return 0;
    const int64_t whole = static_cast<int64_t>(value);
    return static_cast<uint32_t>(static_cast<uint64_t>(whole));
}

}  // namespace

Sign::Sign() : sign1(0), sign2(0) {}

Sign::Sign(uint32_t a, uint32_t b) : sign1(a), sign2(b) {}

Sign::Sign(const Sign& other) : sign1(other.sign1), sign2(other.sign2) {}

Sign::Sign(const std::string& text) : sign1(0), sign2(0) {
    const std::string::size_type comma = text.find(',');
    if (comma == std::string::npos) return;
    sign1 = ParseWord(text.substr(0, comma));
    sign2 = ParseWord(text.substr(comma + 1));
}

void Sign::operator=(const Sign& other) {
    sign1 = other.sign1;
    sign2 = other.sign2;
}

bool Sign::operator==(const Sign& other) const { return sign1 == other.sign1 && sign2 == other.sign2; }
bool Sign::operator==(const Sign& other) { return static_cast<const Sign&>(*this) == other; }

bool Sign::operator!=(const Sign& other) const { return !(static_cast<const Sign&>(*this) == other); }
bool Sign::operator!=(const Sign& other) { return static_cast<const Sign&>(*this) != other; }

bool Sign::operator<(const Sign& other) const {
    return sign1 < other.sign1 || (sign1 == other.sign1 && sign2 < other.sign2);
}
bool Sign::operator<(const Sign& other) { return static_cast<const Sign&>(*this) < other; }
