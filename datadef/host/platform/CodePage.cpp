#include "datadef/host/platform/CodePageImpl.h"
#include "datadef/host/platform/Platform.h"

namespace QzPlatform {

namespace {

// Four-byte GB18030 sequences by linear index: (((b1-0x81)*10 + b2-0x30)*126
// + b3-0x81)*10 + b4-0x30. The BMP range ends at U+FFFF; two runs inside it
// stand for characters GB18030 gives two-byte codes (U+9FB4-U+9FBB,
// U+FE10-U+FE19) and are no characters of their own; the planes above the
// BMP start at 0x90308130.
constexpr uint32_t kBmpLast = 39419;
constexpr uint32_t kHoles[][2] = {{19057, 19064}, {39076, 39085}};
constexpr uint32_t kPlanesFirst = 189000;
constexpr uint32_t kPlanesLast = kPlanesFirst + 0x100000 - 1;

inline bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool IsDigit(unsigned char c) { return c >= 0x30 && c <= 0x39; }

bool FourByteStandsForCharacter(const unsigned char* p) {
    const uint32_t index = ((static_cast<uint32_t>(p[0] - 0x81) * 10 + (p[1] - 0x30)) * 126 +
                            (p[2] - 0x81)) * 10 + (p[3] - 0x30);
    if (index >= kPlanesFirst) return index <= kPlanesLast;
    if (index > kBmpLast) return false;
    for (const auto& hole : kHoles)
        if (index >= hole[0] && index <= hole[1]) return false;
    return true;
}

}  // namespace

size_t GbCharLength(const unsigned char* p, size_t left, bool fourByte) {
    if (left == 0) return 0;
    if (p[0] < 0x80) return 1;
    if (!IsLead(p[0]) || left < 2) return 0;
    const unsigned char t = p[1];
    if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE)) return 2;
    if (fourByte && IsDigit(t) && left >= 4 && IsLead(p[2]) && IsDigit(p[3]) &&
        FourByteStandsForCharacter(p))
        return 4;
    return 0;
}

bool IsValidGb(const char* text, size_t n, bool fourByte) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t len = GbCharLength(p + i, n - i, fourByte);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string NativePath(const std::string& gbkPath) {
    std::string native;
    // Convert first: a GBK trail byte may be 0x5C, which is not a separator.
    if (!GbkToUtf8(gbkPath, native)) native = gbkPath;
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    return native;
}

}  // namespace QzPlatform
