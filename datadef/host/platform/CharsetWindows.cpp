#include "datadef/host/platform/CharsetImpl.h"
#include "datadef/host/platform/CodePageImpl.h"
#include "datadef/host/platform/Platform.h"

#include <windows.h>

#include <climits>
#include <cstring>

namespace QzPlatform {

namespace {

// The charset names detectors and files give (the common iconv names and
// aliases), compared in capitals without "-", "_", "." and blanks.
constexpr UINT kGb = 1;  // stands for the library's own GB conversion
constexpr UINT kUtf16Le = 2, kUtf16Be = 3, kUtf16 = 4;
struct Named {
    const char* name;
    UINT codePage;
};
constexpr Named kNames[] = {
    {"ASCII", 20127},      {"USASCII", 20127},     {"ANSIX341968", 20127}, {"UTF8", CP_UTF8},
    {"UTF7", CP_UTF7},     {"UTF16LE", kUtf16Le},  {"UTF16BE", kUtf16Be},  {"UTF16", kUtf16},
    {"GB18030", kGb},      {"GBK", kGb},           {"GB2312", kGb},        {"CP936", kGb},
    {"EUCCN", kGb},        {"WINDOWS936", kGb},    {"MS936", kGb},         {"HZGB2312", 52936},
    {"HZ", 52936},         {"BIG5", 950},          {"CP950", 950},         {"BIG5HKSCS", 950},
    {"SHIFTJIS", 932},     {"SJIS", 932},          {"CP932", 932},         {"WINDOWS31J", 932},
    {"MSKANJI", 932},      {"EUCJP", 20932},       {"ISO2022JP", 50220},   {"EUCKR", 51949},
    {"CP949", 949},        {"UHC", 949},           {"ISO2022KR", 50225},   {"KOI8R", 20866},
    {"KOI8U", 21866},      {"IBM866", 866},        {"CP866", 866},         {"IBM855", 855},
    {"CP855", 855},        {"IBM437", 437},        {"CP437", 437},         {"IBM850", 850},
    {"CP850", 850},        {"IBM852", 852},        {"CP852", 852},         {"MACCYRILLIC", 10007},
    {"MACINTOSH", 10000},  {"MACROMAN", 10000},    {"MACCENTRALEUROPE", 10029},
    {"TIS620", 874},       {"CP874", 874},         {"WINDOWS874", 874},    {"ISO885911", 874},
    {"WINDOWS1250", 1250}, {"WINDOWS1251", 1251},  {"WINDOWS1252", 1252},  {"WINDOWS1253", 1253},
    {"WINDOWS1254", 1254}, {"WINDOWS1255", 1255},  {"WINDOWS1256", 1256},  {"WINDOWS1257", 1257},
    {"WINDOWS1258", 1258}, {"CP1250", 1250},       {"CP1251", 1251},       {"CP1252", 1252},
    {"CP1253", 1253},      {"CP1254", 1254},       {"CP1255", 1255},       {"CP1256", 1256},
    {"CP1257", 1257},      {"CP1258", 1258},       {"ISO88591", 28591},    {"LATIN1", 28591},
    {"ISO88592", 28592},   {"LATIN2", 28592},      {"ISO88593", 28593},    {"ISO88594", 28594},
    {"ISO88595", 28595},   {"ISO88596", 28596},    {"ISO88597", 28597},    {"ISO88598", 28598},
    {"ISO88599", 28599},   {"ISO885913", 28603},   {"ISO885915", 28605},
};

UINT CodePageOf(const std::string& charset) {
    std::string key;
    for (char c : charset) {
        if (c == '-' || c == '_' || c == '.' || c == ' ') continue;
        key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    for (const Named& n : kNames)
        if (key == n.name) return n.codePage;
    return 0;
}

bool WideToUtf8(const wchar_t* w, int n, std::string& out) {
    if (n <= 0) return n == 0;
    const int len = WideCharToMultiByte(CP_UTF8, 0, w, n, nullptr, 0, nullptr, nullptr);
    if (len <= 0) return false;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(len));
    return WideCharToMultiByte(CP_UTF8, 0, w, n, &out[at], len, nullptr, nullptr) == len;
}

// UTF-16 without a byte-order mark is read big-endian, as the standard has
// it; a lone surrogate or an odd last byte is one "?".
void Utf16ToUtf8Lenient(bool bigEndian, const std::string& in, std::string& out, size_t& replaced) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    size_t i = 0;
    if (n >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE))) {
        bigEndian = p[0] == 0xFE;
        i = 2;
    }
    std::wstring wide;
    wide.reserve(n / 2);
    for (; i + 1 < n; i += 2)
        wide.push_back(static_cast<wchar_t>(bigEndian ? (p[i] << 8) | p[i + 1] : p[i] | (p[i + 1] << 8)));
    for (size_t k = 0; k < wide.size(); ++k) {
        const wchar_t c = wide[k];
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < wide.size() && wide[k + 1] >= 0xDC00 && wide[k + 1] <= 0xDFFF) {
            ++k;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            wide[k] = L'?';
            ++replaced;
        }
    }
    if (i < n) {
        wide.push_back(L'?');
        ++replaced;
    }
    WideToUtf8(wide.data(), static_cast<int>(wide.size()), out);
}

// Appends the UTF-8 form of `n` bytes of `codePage`; false when the code page
// does not map them all.
bool AppendStrict(UINT codePage, const char* p, size_t n, std::string& out) {
    if (n > static_cast<size_t>(INT_MAX)) return false;
    // Code pages that take no flags (ISO-2022, HZ, UTF-7) cannot report
    // errors; what they give is taken as it is.
    const DWORD flags = (codePage >= 50220 && codePage <= 50229) || codePage == 52936 || codePage == CP_UTF7
                            ? 0
                            : MB_ERR_INVALID_CHARS;
    const int len = MultiByteToWideChar(codePage, flags, p, static_cast<int>(n), nullptr, 0);
    if (len <= 0) return false;
    std::wstring wide(static_cast<size_t>(len), L'\0');
    if (MultiByteToWideChar(codePage, flags, p, static_cast<int>(n), &wide[0], len) != len) return false;
    return WideToUtf8(wide.data(), len, out);
}

// A byte at a time where the whole text does not convert: the shortest run
// (up to four bytes) that converts is one character, else the byte is one "?".
void AppendLenient(UINT codePage, const std::string& in, std::string& out, size_t& replaced) {
    if (AppendStrict(codePage, in.data(), in.size(), out)) return;
    for (size_t i = 0; i < in.size();) {
        size_t len = 1;
        for (; len <= 4 && i + len <= in.size(); ++len)
            if (AppendStrict(codePage, in.data() + i, len, out)) break;
        if (len > 4 || i + len > in.size()) {
            out.push_back('?');
            ++replaced;
            len = 1;
        }
        i += len;
    }
}

// GB text by the library's own rule: the same characters are valid on every
// build, whichever GB code page the system has.
void GbToUtf8Lenient(const std::string& in, std::string& out, size_t& replaced) {
    const bool fourByte = GetGbCodePage() == 54936;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
    size_t run = 0;  // start of the valid run not yet converted
    // Converts the valid run before `end`; a character in it that the
    // system's table lacks is one "?".
    auto flush = [&](size_t end) {
        std::string utf8;
        if (end <= run) return;
        if (GbkToUtf8(in.substr(run, end - run), utf8)) {
            out += utf8;
            return;
        }
        for (size_t k = run; k < end;) {
            const size_t len = GbCharLength(p + k, end - k, true);
            if (GbkToUtf8(in.substr(k, len), utf8)) {
                out += utf8;
            } else {
                out.push_back('?');
                ++replaced;
            }
            k += len;
        }
    };
    for (size_t i = 0; i < in.size();) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        size_t len = GbCharLength(p + i, in.size() - i, true);
        if (len == 4 && !fourByte) {
            // A GB18030 character the system has no table for: one "?".
            flush(i);
            out.push_back('?');
            ++replaced;
            run = i += 4;
            continue;
        }
        if (len == 0) {
            flush(i);
            out.push_back('?');
            ++replaced;
            run = ++i;
            continue;
        }
        i += len;
    }
    flush(in.size());
}

}  // namespace

bool CanConvertToUtf8(const std::string& charset) {
    const UINT cp = CodePageOf(charset);
    if (cp == 0) return false;
    if (cp <= kUtf16) return true;
    return IsValidCodePage(cp) != 0;
}

bool ToUtf8Lenient(const std::string& charset, const std::string& in, std::string& out, size_t& replaced) {
    out.clear();
    if (!CanConvertToUtf8(charset)) return false;
    out.reserve(in.size() + in.size() / 2 + 8);
    switch (const UINT cp = CodePageOf(charset)) {
        case kGb: GbToUtf8Lenient(in, out, replaced); break;
        case kUtf16Le: Utf16ToUtf8Lenient(false, in, out, replaced); break;
        case kUtf16Be:
        case kUtf16: Utf16ToUtf8Lenient(true, in, out, replaced); break;
        default: AppendLenient(cp, in, out, replaced); break;
    }
    return true;
}

}  // namespace QzPlatform
