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
    // Every occurrence is found with strstr; one counts only where a whole
    // character begins, so a match never begins on a trail byte. `p` stays on
    // character starts, walked from the beginning of the text.
    for (const char* p = hay; *p;) {
        const char* q = std::strstr(p, needle);
        if (!q) return nullptr;
        while (p < q) p += (IsLead(static_cast<unsigned char>(*p)) && p[1] != '\0') ? 2 : 1;
        if (p == q) return q;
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
