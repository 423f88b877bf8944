// Text between play-list files (UTF-8, UTF-16, GBK, Big5, single-byte sets)
// and the library's GBK.

#include "datadef/interchange/InterchangeImpl.h"

#include "datadef/host/platform/Platform.h"

namespace QzInterchange {
namespace detail {

namespace {

// The length of the UTF-8 sequence at p[0..n) when valid, else 0.
size_t Utf8SequenceLength(const unsigned char* p, size_t n) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    size_t len;
    uint32_t cp, min;
    // The lead byte fixes the length, and min is the smallest code point that needs that many
    // bytes. C0 and C1 could only begin overlong forms, and F5 and above would pass 0x10FFFF, so
    // none of them counts as a lead.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is invalid here. Utf8Validator is the one to use
    // when text comes in pieces.
    if (n < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The bit pattern alone is not enough. E0 80 AF decodes to 0x2F, below the minimum of 0x800,
    // so it is overlong; ED A0 80 decodes to the surrogate 0xD800. Both give 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// The length of the GB18030 character at p[0..n): 1, 2 or 4, or 0 when the
// bytes there form none.
size_t GbLength(const unsigned char* p, size_t n) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    if (c == 0x80 || c == 0xFF || n < 2) return 0;
    const unsigned char t = p[1];
    // The second byte decides the length: 0x40 to 0xFE without 0x7F makes a pair, while a digit
    // 0x30 to 0x39 announces four bytes. So 81 40 gives 2 and 81 30 81 30 gives 4.
    if (t >= 0x40 && t <= 0xFE && t != 0x7F) return 2;
    if (t >= 0x30 && t <= 0x39 && n >= 4 && p[2] >= 0x81 && p[2] <= 0xFE && p[3] >= 0x30 && p[3] <= 0x39)
        return 4;
    // After a 0 the callers move on by a single byte, so an ASCII byte behind a stray lead is
    // still read as itself.
    return 0;
}

// Tab is the one control that passes; line breaks count as controls, so ToLibrary turns them into
// "?".
bool IsControl(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

}  // namespace

// The caller must pass at most 0x10FFFF and no surrogate, as neither is checked. 0x20AC takes the
// three-byte branch and becomes E2 82 AC.
void AppendUtf8(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsValidUtf8(const char* p, size_t n) {
    Utf8Validator v;
    v.Feed(p, n);
    return v.Valid();
}

// The members need_, cp_ and min_ outlive the call, so a sequence may be split between two pieces:
// E2 at the end of one leaves need_ at 2, and 82 AC at the start of the next completes it. The
// first error is final; later calls then do nothing.
void Utf8Validator::Feed(const char* p, size_t n) {
    for (size_t i = 0; i < n && valid_; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (need_ > 0) {
            if ((c & 0xC0) != 0x80) {
                valid_ = false;
                break;
            }
            cp_ = (cp_ << 6) | (c & 0x3F);
            // The range can be judged only when the last continuation byte is in, since cp_ is
            // incomplete until then.
            if (--need_ == 0 && (cp_ < min_ || cp_ > 0x10FFFF || (cp_ >= 0xD800 && cp_ <= 0xDFFF)))
                valid_ = false;
            continue;
        }
        if (c < 0x80) continue;
        // Cleared by any byte from 0x80 up, valid or not. ReadTextLines uses it to report "ASCII"
        // rather than "UTF-8".
        ascii_ = false;
        if (c >= 0xC2 && c <= 0xDF) {
            need_ = 1, cp_ = c & 0x1F, min_ = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need_ = 2, cp_ = c & 0x0F, min_ = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need_ = 3, cp_ = c & 0x07, min_ = 0x10000;
        } else {
            valid_ = false;
        }
    }
}

std::string SanitizeUtf8(const std::string& s, uint64_t& replaced) {
    if (IsValidUtf8(s.data(), s.size())) return s;
    std::string out;
    out.reserve(s.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t i = 0;
    while (i < s.size()) {
        const size_t len = Utf8SequenceLength(p + i, s.size() - i);
        if (len == 0) {
            out.push_back('?');
            ++replaced;
            ++i;
        } else {
            out.append(s, i, len);
            i += len;
        }
    }
    return out;
}

// Works in three passes: bad bytes and controls become "?", the result is converted to GBK, and
// the characters that took four bytes are counted. The order matters, because the
// character-by-character fallback needs clean UTF-8 to step through.
std::string ToLibrary(const std::string& utf8, Report& report) {
    // Fast path: plain ASCII without controls is the same text.
    bool plain = true;
    for (unsigned char c : utf8)
        if (c >= 0x80 || IsControl(c)) {
            plain = false;
            break;
        }
    if (plain) return utf8;

    std::string clean;
    clean.reserve(utf8.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t len = Utf8SequenceLength(p + i, utf8.size() - i);
        // A control is valid UTF-8 of length 1, so it needs its own test beside the invalid bytes
        // of length 0. Either way exactly one byte is consumed.
        if (len == 0 || (len == 1 && IsControl(p[i]))) {
            clean.push_back('?');
            ++report.replaced;
            i += len ? len : 1;
            continue;
        }
        clean.append(utf8, i, len);
        i += len;
    }
    std::string gbk;
    if (!QzPlatform::Utf8ToGbk(clean, gbk)) {
        // Character by character: what the conversion refuses becomes "?".
        gbk.clear();
        std::string one;
        for (size_t k = 0; k < clean.size();) {
            // The length cannot be 0 here, since clean holds nothing but valid sequences and "?";
            // that is what keeps this loop moving.
            const size_t len = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(clean.data()) + k,
                                                  clean.size() - k);
            if (QzPlatform::Utf8ToGbk(clean.substr(k, len), one)) {
                gbk += one;
            } else {
                gbk.push_back('?');
                ++report.replaced;
            }
            k += len;
        }
    }
    const unsigned char* g = reinterpret_cast<const unsigned char*>(gbk.data());
    for (size_t k = 0; k < gbk.size();) {
        const size_t len = GbLength(g + k, gbk.size() - k);
        // Four-byte characters stay in the result and are only counted. ToPlainGbk is the method
        // that replaces them.
        if (len == 4) ++report.beyondGbk;
        k += len ? len : 1;
    }
    return gbk;
}

// The whole string is tried first. Only when that is refused is the text walked character by
// character, so that one bad spot costs a "?" and not the entire string.
std::string FromLibrary(const std::string& gbk, Report& report) {
    std::string utf8;
    if (QzPlatform::GbkToUtf8(gbk, utf8)) return utf8;
    utf8.clear();
    std::string one;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(gbk.data());
    for (size_t i = 0; i < gbk.size();) {
        const size_t len = GbLength(p + i, gbk.size() - i);
        // A byte that forms no character is skipped alone, while a well-formed character the
        // conversion refuses is skipped whole. Each case leaves one "?".
        if (len && QzPlatform::GbkToUtf8(gbk.substr(i, len), one)) {
            utf8 += one;
        } else {
            utf8.push_back('?');
            ++report.replaced;
        }
        i += len ? len : 1;
    }
    return utf8;
}

// Keeps the one-byte and two-byte characters only. A four-byte character such as 81 30 81 30
// shrinks to a single "?", whereas bytes that form no character give one "?" each.
std::string ToPlainGbk(const std::string& gbk, Report& report) {
    std::string out;
    out.reserve(gbk.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(gbk.data());
    for (size_t i = 0; i < gbk.size();) {
        const size_t len = GbLength(p + i, gbk.size() - i);
        if (len == 1 || len == 2) {
            out.append(gbk, i, len);
        } else {
            out.push_back('?');
            ++report.replaced;
        }
        i += len ? len : 1;
    }
    return out;
}

// Takes one code unit. A high surrogate writes nothing yet; it waits in high_ for the next unit,
// which may come from a later Feed.
void Utf16Decoder::Unit(uint16_t u, std::string& out, uint64_t& replaced) {
    if (high_) {
        if (u >= 0xDC00 && u <= 0xDFFF) {
            // Each surrogate carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            AppendUtf8(0x10000 + ((static_cast<uint32_t>(high_) - 0xD800) << 10) + (u - 0xDC00), out);
            high_ = 0;
            return;
        }
        // The waiting high surrogate had no partner. It becomes "?", and the current unit is then
        // handled below as usual, so it is not lost with it.
        out.push_back('?');
        ++replaced;
        high_ = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
        high_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
        out.push_back('?');
        ++replaced;
    } else {
        AppendUtf8(u, out);
    }
}

void Utf16Decoder::Feed(const char* p, size_t n, std::string& out, uint64_t& replaced) {
    size_t i = 0;
    // A byte left over from the previous piece is the first half of a unit, so it is joined with
    // p[0] before the pairs are read. For little-endian 41 then 00 this gives 0x0041.
    if (haveByte_ && n > 0) {
        const unsigned char b = static_cast<unsigned char>(p[0]);
        Unit(static_cast<uint16_t>(big_ ? (byte_ << 8) | b : (b << 8) | byte_), out, replaced);
        haveByte_ = false;
        i = 1;
    }
    for (; i + 1 < n; i += 2) {
        const unsigned char a = static_cast<unsigned char>(p[i]);
        const unsigned char b = static_cast<unsigned char>(p[i + 1]);
        Unit(static_cast<uint16_t>(big_ ? (a << 8) | b : (b << 8) | a), out, replaced);
    }
    // An odd byte at the end waits for the next Feed; without this, all later units would be
    // shifted by one byte.
    if (i < n) {
        byte_ = static_cast<unsigned char>(p[i]);
        haveByte_ = true;
    }
}

void Utf16Decoder::Finish(std::string& out, uint64_t& replaced) {
    // Text that ends in the middle of a character gives one "?", even when both a surrogate and a
    // single byte are pending. The decoder is then back in its starting state.
    if (high_ || haveByte_) {
        out.push_back('?');
        ++replaced;
    }
    high_ = 0;
    haveByte_ = false;
}

// Removes ASCII blanks only. None of these four values occurs inside a multi-byte character of
// UTF-8 or GBK, so no character is cut. Text that is all blanks gives an empty string.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// The first " - " separates, so "A - B - C" gives artist "A" and title "B - C". Callers must not
// trim beforehand: "Artist - " would lose its last blank, and the artist would be taken for a
// title.
void SplitArtistTitle(const std::string& text, std::string& artist, std::string& title) {
    const size_t sep = text.find(" - ");
    if (sep == std::string::npos) {
        artist.clear();
        title = Trim(text);
        return;
    }
    artist = Trim(text.substr(0, sep));
    title = Trim(text.substr(sep + 3));
}

std::string JoinArtistTitle(const std::string& artist, const std::string& title) {
    if (artist.empty()) {
        // A title that holds " - " itself needs an empty artist in front.
        return title.find(" - ") == std::string::npos ? title : " - " + title;
    }
    // An artist without a title becomes "Artist - ", which SplitArtistTitle reads back as an
    // artist alone. An artist that itself holds " - " does not survive the round trip; M3uWriter
    // tests for that.
    return artist + " - " + title;
}

// Changes A to Z only and ignores the locale, so multi-byte UTF-8 passes through intact.
std::string AsciiLower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace detail
}  // namespace QzInterchange
