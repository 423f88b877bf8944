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
