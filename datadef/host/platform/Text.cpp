#include "datadef/host/platform/Platform.h"

#include <cstring>

namespace QzPlatform {

namespace {

// A GBK lead byte; the character it starts takes two bytes when a byte
// follows it.
inline bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace

const char* MbsStr(const char* hay, const char* needle) {
    if (!hay || !needle) return nullptr;
    size_t n = std::strlen(needle);
    if (n == 0) return hay;
    for (const char* p = hay; *p;) {
        if (std::strncmp(p, needle, n) == 0) return p;
        // Step over whole characters only, so a match never begins on a trail byte.
        p += (IsLead(static_cast<unsigned char>(*p)) && p[1] != '\0') ? 2 : 1;
    }
    return nullptr;
}

std::string AsciiLower(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace QzPlatform
