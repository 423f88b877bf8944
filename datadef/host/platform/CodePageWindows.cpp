#include "datadef/host/platform/CodePageImpl.h"
#include "datadef/host/platform/Platform.h"

#include <windows.h>

#include <climits>

namespace QzPlatform {

namespace {

bool FourByte() { return GetGbCodePage() == 54936; }

// No lone surrogate: the systems would turn one into a default character.
bool IsValidUtf16(const char16_t* w, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = w[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == n || w[i + 1] < 0xDC00 || w[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// Multi-byte text of `codePage` -> UTF-16; false on any sequence the code
// page does not map (MB_ERR_INVALID_CHARS is allowed with every code page the
// library uses: 936, 54936 and UTF-8).
bool ToWide(UINT codePage, const char* p, size_t n, std::u16string& out) {
    out.clear();
    if (n == 0) return true;
    if (n > static_cast<size_t>(INT_MAX)) return false;
    const int len = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, p, static_cast<int>(n), nullptr, 0);
    if (len <= 0) return false;
    out.resize(static_cast<size_t>(len));
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, p, static_cast<int>(n),
                            reinterpret_cast<wchar_t*>(&out[0]), len) != len) {
        out.clear();
        return false;
    }
    return true;
}

// UTF-16 -> multi-byte text of `codePage` with the flags given; `usedDefault`
// is null where the code page refuses it (UTF-8, 54936).
bool FromWide(UINT codePage, DWORD flags, const char16_t* w, size_t n, std::string& out, BOOL* usedDefault) {
    out.clear();
    if (n == 0) return true;
    if (n > static_cast<size_t>(INT_MAX) / 4) return false;
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(w);
    const int len = WideCharToMultiByte(codePage, flags, wide, static_cast<int>(n), nullptr, 0, nullptr, usedDefault);
    if (len <= 0) return false;
    out.resize(static_cast<size_t>(len));
    if (WideCharToMultiByte(codePage, flags, wide, static_cast<int>(n), &out[0], len, nullptr, usedDefault) != len) {
        out.clear();
        return false;
    }
    return true;
}

bool GbToWide(const char* p, size_t n, std::u16string& out) {
    out.clear();
    // The rule first: it refuses what the system's table would let through
    // (0x80 as the euro sign under 936) so that both builds agree.
    if (!IsValidGb(p, n, FourByte())) return false;
    return ToWide(GetGbCodePage(), p, n, out);
}

bool WideToGb(const char16_t* w, size_t n, std::string& out) {
    out.clear();
    if (!IsValidUtf16(w, n)) return false;
    const UINT cp = GetGbCodePage();
    BOOL usedDefault = FALSE;
    // 54936 takes no flags and no default-character report: a character it
    // cannot write comes back as "?", which the round trip below catches.
    const bool ok = cp == 54936 ? FromWide(cp, 0, w, n, out, nullptr)
                                : FromWide(cp, WC_NO_BEST_FIT_CHARS, w, n, out, &usedDefault);
    std::u16string back;
    if (!ok || usedDefault || !IsValidGb(out.data(), out.size(), cp == 54936) ||
        !ToWide(cp, out.data(), out.size(), back) || back.size() != n ||
        back.compare(0, n, w, n) != 0) {
        out.clear();
        return false;
    }
    return true;
}

bool Utf8ToWide(const std::string& utf8, std::u16string& out) {
    return ToWide(CP_UTF8, utf8.data(), utf8.size(), out);
}

bool WideToUtf8(const std::u16string& wide, std::string& out) {
    if (!IsValidUtf16(wide.data(), wide.size())) {
        out.clear();
        return false;
    }
    return FromWide(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), wide.size(), out, nullptr);
}

}  // namespace

uint32_t GetGbCodePage() {
    static const uint32_t codePage = [] {
        CPINFO info;
        return GetCPInfo(54936, &info) ? 54936u : 936u;
    }();
    return codePage;
}

bool GbkToUtf16(const std::string& gbk, std::u16string& out) { return GbToWide(gbk.data(), gbk.size(), out); }

bool Utf16ToGbk(const std::u16string& utf16, std::string& out) {
    return WideToGb(utf16.data(), utf16.size(), out);
}

bool GbkToUtf8(const std::string& gbk, std::string& out) {
    out.clear();
    std::u16string wide;
    return GbToWide(gbk.data(), gbk.size(), wide) && WideToUtf8(wide, out);
}

bool Utf8ToGbk(const std::string& utf8, std::string& out) {
    out.clear();
    std::u16string wide;
    return Utf8ToWide(utf8, wide) && WideToGb(wide.data(), wide.size(), out);
}

}  // namespace QzPlatform
