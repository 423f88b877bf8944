#include "Text.h"

#include "datadef/QzDataDef.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace qzlist {
namespace {

// Decodes one UTF-8 sequence at `i`; returns its length (0 when invalid).
size_t DecodeUtf8(const std::string& s, size_t i, uint32_t& cp) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

int CharWidth(uint32_t cp) {
    if (cp == 0) return 0;
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return 0;
    if ((cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x200B && cp <= 0x200F) || cp == 0xFE0F)
        return 0;
    if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
        (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
        (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
        (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
        (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
        (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
        (cp >= 0x20000 && cp <= 0x3FFFD))
        return 2;
    return 1;
}

// The library converts with GB18030 where the system has it, which reaches
// every character through four-byte sequences; GBK proper has none of those.
bool IsPlainGbk(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 >= bytes.size()) return false;
        const unsigned char t = static_cast<unsigned char>(bytes[i + 1]);
        if (t >= 0x30 && t <= 0x39) return false;
        i += 2;
    }
    return true;
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
    uint32_t cp;
    for (size_t i = 0; i < text.size();) {
        const size_t n = DecodeUtf8(text, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string ToGbk(const std::string& utf8, const std::string& what) {
    if (!IsValidUtf8(utf8)) throw Error("the " + what + " is not valid UTF-8 text");
    std::string gbk;
    if (!QzPlatform::Utf8ToGbk(utf8, gbk) || !IsPlainGbk(gbk)) {
        // Name the first character that GBK lacks, so the user knows what to change.
        uint32_t cp;
        for (size_t i = 0; i < utf8.size();) {
            const size_t n = DecodeUtf8(utf8, i, cp);
            std::string one;
            if (!QzPlatform::Utf8ToGbk(utf8.substr(i, n), one) || !IsPlainGbk(one)) {
                char code[16];
                std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
                throw Error("the " + what + " \"" + utf8 + "\" cannot be represented in GBK, " +
                            "the library's text encoding: \"" + utf8.substr(i, n) + "\" (" +
                            code + ") has no GBK form");
            }
            i += n;
        }
        throw Error("the " + what + " \"" + utf8 + "\" cannot be represented in GBK");
    }
    return gbk;
}

namespace {

// Library text to UTF-8 the slow way: the whole text through the library's
// converter, else piece by piece.
std::string ConvertWhole(const std::string& gbk) {
    std::string out;
    if (QzPlatform::GbkToUtf8(gbk, out)) return out;
    // Convert piece by piece: ASCII as it is, double-byte characters when they
    // convert, any other byte escaped.
    out.clear();
    for (size_t i = 0; i < gbk.size();) {
        const unsigned char c = static_cast<unsigned char>(gbk[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::string piece;
        if (i + 1 < gbk.size() && QzPlatform::GbkToUtf8(gbk.substr(i, 2), piece)) {
            out += piece;
            i += 2;
            continue;
        }
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\x%02X", c);
        out += esc;
        ++i;
    }
    return out;
}

// The UTF-8 of every double-byte character (lead 0x81..0xFE, trail
// 0x40..0xFE) met so far, each converted once by the library's converter, with
// the columns it takes. The character sets are stateless, so a text of ASCII
// and such characters converts to the concatenation of its characters' forms.
// `songs` converts a few texts for each song of lists of a million.
class PairForms {
public:
    // Appends the UTF-8 of `n` bytes from `s`, fitted to `width` columns as
    // AppendFit does unless `width` is kNoFit; false (`out` as it was) when
    // the text holds anything else, or a character that does not convert
    // alone: the whole-text conversion then decides.
    bool Append(std::string& out, const char* s, size_t n, size_t width) {
        const size_t start = out.size();
        // At most three bytes of UTF-8 for two of GBK, one for one of ASCII.
        out.resize(start + n + n / 2 + (width == kNoFit ? 0 : width + 3));
        char* const base = &out[0];
        char* p = base + start;
        size_t used = 0;        // columns so far
        char* cut = nullptr;    // where a cut text ends: before the first
        size_t cutUsed = 0;     // character that leaves no room for "…"
        for (size_t i = 0; i < n;) {
            // Eight printable ASCII characters at once, where no cut can fall.
            if (i + 8 <= n && (cut != nullptr || used + 9 <= width)) {
                uint64_t eight;
                std::memcpy(&eight, s + i, 8);
                if (Printable(eight)) {
                    std::memcpy(p, s + i, 8);
                    p += 8;
                    used += 8;
                    i += 8;
                    continue;
                }
            }
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c < 0x80) {
                const size_t w = AsciiWidth(c);
                if (cut == nullptr && used + w + 1 > width) {
                    cut = p;
                    cutUsed = used;
                }
                used += w;
                *p++ = static_cast<char>(c);
                ++i;
                continue;
            }
            const unsigned char t = i + 1 < n ? static_cast<unsigned char>(s[i + 1]) : 0;
            if (c < 0x81 || c > 0xFE || t < 0x40 || t > 0xFE) {
                out.resize(start);
                return false;
            }
            Form& f = forms_[(c - 0x81) * kTrails + (t - 0x40)];
            if (f.len == 0) Fill(f, s + i);
            if (f.len > 3) {
                out.resize(start);
                return false;
            }
            if (cut == nullptr && used + f.width + 1 > width) {
                cut = p;
                cutUsed = used;
            }
            used += f.width;
            std::memcpy(p, f.bytes, 3);  // room for three was made
            p += f.len;
            i += 2;
        }
        if (width == kNoFit || used <= width) {
            if (width != kNoFit) {
                std::memset(p, ' ', width - used);
                p += width - used;
            }
        } else {
            // Wider than the column: cut where the text and "…" fill it.
            p = cut;
            if (width > 0) {
                std::memcpy(p, "\xE2\x80\xA6", 3);
                p += 3;
                ++cutUsed;
            }
            std::memset(p, ' ', width - cutUsed);
            p += width - cutUsed;
        }
        out.resize(static_cast<size_t>(p - base));
        return true;
    }

    static constexpr size_t kNoFit = ~static_cast<size_t>(0) / 2;

private:
    static constexpr size_t kLeads = 0xFE - 0x81 + 1, kTrails = 0xFE - 0x40 + 1;
    struct Form {
        uint8_t len;    // 0 not converted yet; 4: does not convert alone
        uint8_t width;  // columns
        char bytes[3];
    };
    // CharWidth of an ASCII character: none for the control characters.
    static size_t AsciiWidth(unsigned char c) { return c >= 0x20 && c != 0x7F ? 1 : 0; }
    // Whether eight bytes are all printable ASCII (0x20..0x7E), one column
    // each. A byte below 0x20 or equal to 0x7F turns on the top bit of the
    // lowest such byte (the usual has-less and has-zero tests per byte).
    static bool Printable(uint64_t x) {
        constexpr uint64_t kOnes = 0x0101010101010101u, kTops = 0x8080808080808080u;
        const uint64_t below = (x - 0x20 * kOnes) & ~x & kTops;
        const uint64_t del = x ^ (0x7F * kOnes);
        const uint64_t isDel = (del - kOnes) & ~del & kTops;
        return ((x & kTops) | below | isDel) == 0;
    }
    static void Fill(Form& f, const char* pair) {
        std::string utf8;
        uint32_t cp = 0;
        // One character of at most three bytes, as DisplayWidth reads it.
        if (QzPlatform::GbkToUtf8(std::string(pair, 2), utf8) && !utf8.empty() && utf8.size() <= 3 &&
            DecodeUtf8(utf8, 0, cp) == utf8.size()) {
            std::memcpy(f.bytes, utf8.data(), utf8.size());
            f.len = static_cast<uint8_t>(utf8.size());
            f.width = static_cast<uint8_t>(CharWidth(cp));
        } else {
            f.len = 4;
        }
    }
    Form forms_[kLeads * kTrails] = {};
};

PairForms& Forms() {
    static PairForms forms;
    return forms;
}

}  // namespace

void AppendUtf8(std::string& out, const std::string& gbk) {
    if (!Forms().Append(out, gbk.data(), gbk.size(), PairForms::kNoFit)) out += ConvertWhole(gbk);
}

void AppendFitUtf8(std::string& out, const std::string& gbk, size_t width) {
    if (width >= PairForms::kNoFit || !Forms().Append(out, gbk.data(), gbk.size(), width))
        AppendFit(out, ConvertWhole(gbk), width);
}

std::string ToUtf8(const std::string& gbk) {
    std::string out;
    AppendUtf8(out, gbk);
    return out;
}

size_t DisplayWidth(const std::string& utf8) {
    size_t width = 0;
    uint32_t cp;
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = DecodeUtf8(utf8, i, cp);
        if (n == 0) {
            ++width;
            ++i;
            continue;
        }
        width += static_cast<size_t>(CharWidth(cp));
        i += n;
    }
    return width;
}

void AppendFit(std::string& out, const std::string& utf8, size_t width) {
    const size_t w = DisplayWidth(utf8);
    if (w <= width) {
        out += utf8;
        out.append(width - w, ' ');
        return;
    }
    // Cut at a character boundary so that the text and "…" fill the width.
    size_t used = 0;
    uint32_t cp;
    for (size_t i = 0; i < utf8.size();) {
        size_t n = DecodeUtf8(utf8, i, cp);
        int cw = 1;
        if (n == 0)
            n = 1;
        else
            cw = CharWidth(cp);
        if (used + static_cast<size_t>(cw) + 1 > width) break;
        out.append(utf8, i, n);
        used += static_cast<size_t>(cw);
        i += n;
    }
    if (width > 0) {
        out += "\xE2\x80\xA6";  // …
        ++used;
    }
    out.append(width > used ? width - used : 0, ' ');
}

std::string Fit(const std::string& utf8, size_t width) {
    std::string out;
    AppendFit(out, utf8, width);
    return out;
}

std::string FitRight(const std::string& utf8, size_t width) {
    const size_t w = DisplayWidth(utf8);
    if (w >= width) return utf8;
    return std::string(width - w, ' ') + utf8;
}

std::string ToListName(const std::string& utf8) {
    const std::string gbk = ToGbk(utf8, "list name");
    if (gbk.size() > kMaxListNameBytes)
        throw Error("the list name \"" + utf8 + "\" is " + std::to_string(gbk.size()) +
                    " bytes in GBK; list names are at most " + std::to_string(kMaxListNameBytes) +
                    " (64 Chinese characters)");
    return gbk;
}

namespace {
int gOutputErrno = 0;
}  // namespace

void FlushOutput() {
    errno = 0;
    if (std::fflush(stdout) != 0 && gOutputErrno == 0) gOutputErrno = errno;
}

bool WriteOutput(const char* data, size_t size) {
    errno = 0;
    if (std::fwrite(data, 1, size, stdout) == size) return true;
    if (gOutputErrno == 0) gOutputErrno = errno;
    return false;
}

int OutputError() { return gOutputErrno; }

std::string ShowPath(const std::string& gbk) {
    std::string out = ToUtf8(gbk);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

}  // namespace qzlist
