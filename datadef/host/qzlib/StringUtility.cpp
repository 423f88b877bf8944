#include "datadef/host/qzlib/StringUtility.h"

#include "datadef/host/platform/Platform.h"

#include <cstdio>
#include <cstring>

namespace QzLib {
namespace StringUtility {

namespace {

inline bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Length of the character starting at `i`: 2 for a GBK lead byte followed by
// another byte, else 1.
inline size_t CharLen(const std::string& s, size_t i) {
    return (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Finds `needle` at a character boundary of `s`, from `from` (a boundary).
size_t FindAtBoundary(const std::string& s, const std::string& needle, size_t from) {
    for (size_t i = from; i + needle.size() <= s.size(); i += CharLen(s, i))
        if (std::memcmp(s.data() + i, needle.data(), needle.size()) == 0) return i;
    return std::string::npos;
}

}  // namespace

std::string FormatV(const char* fmt, va_list args) {
    if (!fmt) return std::string();
    char small[512];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(&out[0], out.size() + 1, fmt, args);
    return out;
}

std::string Format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = FormatV(fmt, args);
    va_end(args);
    return out;
}

std::string Str2Lower(const std::string& s) {
    std::string out(s);
    for (size_t i = 0; i < out.size();) {
        size_t len = CharLen(out, i);
        if (len == 1 && out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
        i += len;
    }
    return out;
}

namespace {

// The simple lower-case mapping of the upper-case letters that GBK and the
// four-byte GB18030 sequences carry: Latin-1, Latin Extended-A, Greek,
// Cyrillic, Roman numerals, full-width Latin.
char16_t LowerUnit(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x178) return 0xFF;
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        // Pairs start on an even code point, except in these two runs.
        const bool oddFirst = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return (c % 2 == 1) == oddFirst ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x2160 && c <= 0x216F) return c + 0x10;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
    return c;
}

// One character through UTF-16: its lower-case form, or itself.
void AppendLowered(const char* bytes, size_t n, std::string& out) {
    std::u16string wide;
    std::string lowered;
    if (QzPlatform::GbkToUtf16(std::string(bytes, n), wide) && wide.size() == 1) {
        const char16_t lower = LowerUnit(wide[0]);
        if (lower != wide[0] && QzPlatform::Utf16ToGbk(std::u16string(1, lower), lowered)) {
            out += lowered;
            return;
        }
    }
    out.append(bytes, n);
}

}  // namespace

std::string FoldCase(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : static_cast<char>(c);
            ++i;
            continue;
        }
        const unsigned char t = i + 1 < n ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (IsLeadByte(c) && t >= 0x40 && t <= 0xFE && t != 0x7F) {
            // The GBK letters with a lower-case partner in GBK lie in four
            // runs, each at a fixed distance from its lower case.
            int shift = 0;
            if (c == 0xA2 && t >= 0xF1 && t <= 0xFA) shift = -0x50;       // Roman numerals
            else if (c == 0xA3 && t >= 0xC1 && t <= 0xDA) shift = 0x20;  // full-width Latin
            else if (c == 0xA6 && t >= 0xA1 && t <= 0xB8) shift = 0x20;  // Greek
            else if (c == 0xA7 && t >= 0xA1 && t <= 0xC1) shift = 0x30;  // Cyrillic
            if (c == 0xA2 && (t == 0xFB || t == 0xFC)) {
                AppendLowered(s.data() + i, 2, out);  // lower case is four bytes
            } else {
                out += static_cast<char>(c);
                out += static_cast<char>(t + shift);
            }
            i += 2;
            continue;
        }
        if (IsLeadByte(c) && t >= 0x30 && t <= 0x39 && i + 3 < n &&
            IsLeadByte(static_cast<unsigned char>(s[i + 2])) && s[i + 3] >= '0' && s[i + 3] <= '9') {
            AppendLowered(s.data() + i, 4, out);
            i += 4;
            continue;
        }
        // Not GBK: kept, taken in the units Str2Lower takes.
        const size_t len = CharLen(s, i);
        out.append(s, i, len);
        i += len;
    }
    return out;
}

int Tokenize(const std::string& s, const std::string& delimiters, std::vector<std::string>& out) {
    out.clear();
    size_t start = 0;
    for (size_t i = 0; i < s.size();) {
        size_t len = CharLen(s, i);
        if (len == 1 && delimiters.find(s[i]) != std::string::npos) {
            if (i > start) out.emplace_back(s, start, i - start);
            start = i + 1;
        }
        i += len;
    }
    if (start < s.size()) out.emplace_back(s, start, std::string::npos);
    return static_cast<int>(out.size());
}

int TokenizeEx(const std::string& s, const std::string& separator, std::vector<std::string>& out) {
    out.clear();
    if (s.empty()) return 0;
    if (separator.empty()) {
        out.push_back(s);
        return 1;
    }
    size_t start = 0;
    for (;;) {
        size_t pos = FindAtBoundary(s, separator, start);
        if (pos == std::string::npos) break;
        out.emplace_back(s, start, pos - start);
        start = pos + separator.size();
    }
    out.emplace_back(s, start, std::string::npos);
    return static_cast<int>(out.size());
}

std::string& Replace(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) return s;
    size_t pos = FindAtBoundary(s, from, 0);
    if (pos == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    size_t start = 0;
    while (pos != std::string::npos) {
        out.append(s, start, pos - start);
        out += to;
        start = pos + from.size();
        pos = FindAtBoundary(s, from, start);
    }
    out.append(s, start, std::string::npos);
    s.swap(out);
    return s;
}

std::string Replace(const std::string& s, const std::string& from, const std::string& to) {
    std::string copy(s);
    Replace(copy, from, to);
    return copy;
}

std::string Trim(const std::string& s) {
    size_t begin = 0, end = s.size();
    while (begin < end && IsBlank(s[begin])) ++begin;
    while (end > begin && IsBlank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

namespace {

bool IsReservedDeviceName(const std::string& name) {
    // The part before the first dot names the device on Windows ("con.txt" too).
    std::string stem = Str2Lower(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    static const char* const kNames[] = {"con", "prn", "aux", "nul"};
    for (const char* n : kNames)
        if (stem == n) return true;
    if (stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
        stem[3] >= '1' && stem[3] <= '9')
        return true;
    return false;
}

}  // namespace

int IsValidPath(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return 0;
    // Character by character: the trail byte of a GBK character may be "\\" or
    // "|", and is not one.
    for (size_t i = 0; i < name.size();) {
        size_t len = CharLen(name, i);
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (len == 1 && (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c))) return 0;
        i += len;
    }
    char last = name.back();
    if (last == '.' || last == ' ') return 0;
    if (IsReservedDeviceName(name)) return 0;
    // The name must convert, and fit a Linux file name once native.
    std::string native;
    if (!QzPlatform::GbkToUtf8(name, native)) return 0;
    if (native.size() > 255) return 0;
    return 1;
}

}  // namespace StringUtility
}  // namespace QzLib
