#include "datadef/host/qzlib/Pinyin.h"

#include "datadef/host/platform/Platform.h"

#include <cstring>
#include <string>
#include <vector>

namespace QzLib {
namespace utility {

namespace {

#include "datadef/host/qzlib/PinyinTable.inc"

constexpr size_t kSyllableCount = sizeof kPinyinSyllables / sizeof kPinyinSyllables[0];

// The value of each digit of the codes, and the length of each syllable: the
// search romanises whole lists, so neither is looked for character by character.
struct Digits {
    unsigned char value[256] = {};
    unsigned char length[kSyllableCount] = {};
    Digits() {
        for (int i = 0; kPinyinDigits[i]; ++i)
            value[static_cast<unsigned char>(kPinyinDigits[i])] = static_cast<unsigned char>(i);
        for (size_t i = 0; i < kSyllableCount; ++i)
            length[i] = static_cast<unsigned char>(std::strlen(kPinyinSyllables[i]));
    }
};

const Digits& DigitTable() {
    static const Digits table;
    return table;
}

// The syllable of a code point and its length, or null when it has none.
const char* SyllableOf(char32_t cp, size_t& length) {
    for (const PinyinRange& range : kPinyinRanges) {
        if (cp >= range.first && cp <= range.last) {
            const Digits& digits = DigitTable();
            const char* code = range.codes + 2 * (cp - range.first);
            const size_t index = digits.value[static_cast<unsigned char>(code[0])] * 64u +
                                 digits.value[static_cast<unsigned char>(code[1])];
            if (index == 0 || index >= kSyllableCount) return nullptr;
            length = digits.length[index];
            return kPinyinSyllables[index];
        }
    }
    if (cp == 0x3007) {  // 〇, the ideographic zero
        length = 4;
        return "ling";
    }
    return nullptr;
}

// One unit of romanised text: a syllable, or a single lowercase letter or
// digit held in `own`.
struct Unit {
    const char* text = nullptr;
    size_t length = 0;
    char own[2] = {0, 0};
};

bool AsciiUnit(unsigned char c, Unit& unit) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    unit.own[0] = static_cast<char>(c);
    unit.text = unit.own;
    unit.length = 1;
    return true;
}

bool CodePointUnit(char32_t cp, Unit& unit) {
    if (cp >= 0xFF10 && cp <= 0xFF19) return AsciiUnit(static_cast<unsigned char>('0' + (cp - 0xFF10)), unit);
    if (cp >= 0xFF21 && cp <= 0xFF3A) return AsciiUnit(static_cast<unsigned char>('a' + (cp - 0xFF21)), unit);
    if (cp >= 0xFF41 && cp <= 0xFF5A) return AsciiUnit(static_cast<unsigned char>('a' + (cp - 0xFF41)), unit);
    size_t length = 0;
    const char* syllable = SyllableOf(cp, length);
    if (!syllable) return false;
    unit.text = syllable;
    unit.length = length;
    return true;
}

// GBK double-byte character -> UTF-16, built once through the platform's
// conversion so that a search over many fields costs no conversion calls.
class DoubleByteTable {
public:
    DoubleByteTable() : units_(126 * 191, 0) {
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) continue;
                std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
                std::u16string wide;
                if (QzPlatform::GbkToUtf16(bytes, wide) && wide.size() == 1) {
                    units_[Index(lead, trail)] = wide[0];
                }
            }
        }
    }
    // 0 when the pair is no character.
    char16_t Get(unsigned char lead, unsigned char trail) const { return units_[Index(lead, trail)]; }

private:
    static size_t Index(unsigned lead, unsigned trail) { return (lead - 0x81) * 191 + (trail - 0x40); }
    std::vector<char16_t> units_;
};

const DoubleByteTable& DoubleBytes() {
    static const DoubleByteTable table;
    return table;
}

// Walks GBK (or GB18030) text one character at a time, giving the units of
// the characters that have one.
class UnitReader {
public:
    explicit UnitReader(const char* text) : p_(reinterpret_cast<const unsigned char*>(text ? text : "")) {}

    bool Next(Unit& unit) {
        while (*p_) {
            unsigned char c = *p_;
            if (c < 0x80) {
                ++p_;
                if (AsciiUnit(c, unit)) return true;
                continue;
            }
            size_t len = CharLength();
            if (len == 0) {  // not the start of a character: skip the byte
                ++p_;
                continue;
            }
            char32_t cp = 0;
            if (len == 2) {
                cp = DoubleBytes().Get(p_[0], p_[1]);
            } else {
                std::string bytes(reinterpret_cast<const char*>(p_), len);
                std::u16string wide;
                if (QzPlatform::GbkToUtf16(bytes, wide) && !wide.empty()) {
                    cp = wide[0];
                    if (wide.size() == 2 && cp >= 0xD800 && cp <= 0xDBFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[1] - 0xDC00);
                    }
                }
            }
            p_ += len;
            if (cp && CodePointUnit(cp, unit)) return true;
        }
        return false;
    }

private:
    // 2 or 4 for a well-formed multibyte character at p_, else 0.
    size_t CharLength() const {
        auto in = [](unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
        if (!in(p_[0], 0x81, 0xFE)) return 0;
        if (in(p_[1], 0x40, 0xFE) && p_[1] != 0x7F) return 2;
        if (in(p_[1], 0x30, 0x39) && in(p_[2], 0x81, 0xFE) && in(p_[3], 0x30, 0x39)) return 4;
        return 0;
    }

    const unsigned char* p_;
};

}  // namespace

int GetFirstLetter(char* buffer, const char* text, int* offsets, int offsetCount) {
    if (!buffer) return 0;
    int count = 0;
    int position = 0;
    UnitReader reader(text);
    Unit unit;
    while (count < offsetCount && reader.Next(unit)) {
        buffer[count] = unit.text[0];
        if (offsets) offsets[count] = position;
        position += static_cast<int>(unit.length);
        ++count;
    }
    buffer[count] = '\0';
    return count;
}

int ChStringToPinyin(char* buffer, const char* text, int bufferSize) {
    if (!buffer || bufferSize <= 0) return 0;
    size_t room = static_cast<size_t>(bufferSize) - 1;
    size_t used = 0;
    UnitReader reader(text);
    Unit unit;
    // A syllable that does not fit ends the text, so what is kept matches the
    // offsets of GetFirstLetter.
    while (reader.Next(unit) && unit.length <= room - used) {
        std::memcpy(buffer + used, unit.text, unit.length);
        used += unit.length;
    }
    buffer[used] = '\0';
    return static_cast<int>(used);
}

int GetFirstLetterAndPinyin(char* initials, int* offsets, int offsetCount, char* pinyin,
                            int pinyinSize, const char* text) {
    if (!initials) {
        ChStringToPinyin(pinyin, text, pinyinSize);
        return 0;
    }
    int count = 0;
    int position = 0;
    bool pinyinOpen = pinyin && pinyinSize > 0;
    const size_t room = pinyinOpen ? static_cast<size_t>(pinyinSize) - 1 : 0;
    size_t used = 0;
    UnitReader reader(text);
    Unit unit;
    while ((count < offsetCount || pinyinOpen) && reader.Next(unit)) {
        if (count < offsetCount) {
            initials[count] = unit.text[0];
            if (offsets) offsets[count] = position;
            position += static_cast<int>(unit.length);
            ++count;
        }
        if (pinyinOpen) {
            if (unit.length <= room - used) {
                std::memcpy(pinyin + used, unit.text, unit.length);
                used += unit.length;
            } else {
                pinyinOpen = false;  // as in ChStringToPinyin: the text ends here
            }
        }
    }
    initials[count] = '\0';
    if (pinyin && pinyinSize > 0) pinyin[used] = '\0';
    return count;
}

int FindPinyin(const char* fullPinyin, const char* query, bool& flag) {
    flag = false;
    if (!fullPinyin || !query || !*query) return -1;
    const char* hit = std::strstr(fullPinyin, query);
    if (!hit) return -1;
    flag = true;
    return static_cast<int>(hit - fullPinyin);
}

}  // namespace utility
}  // namespace QzLib
