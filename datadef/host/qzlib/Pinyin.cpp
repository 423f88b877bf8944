#include "datadef/host/qzlib/Pinyin.h"

#include "datadef/host/platform/Platform.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace QzLib {
namespace utility {

namespace {

#include "datadef/host/qzlib/PinyinTable.inc"

constexpr size_t kSyllableCount = sizeof kPinyinSyllables / sizeof kPinyinSyllables[0];
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Words longer than this are not in the table (its longest has eight characters).
constexpr size_t kLongestWord = 16;
static_assert((kLongestWord & (kLongestWord - 1)) == 0, "the look-ahead ring is a power of two");

// The place of a code point among those of the ranges, or kNone.
uint32_t FlatIndex(char32_t cp) {
    uint32_t base = 0;
    for (const PinyinRange& range : kPinyinRanges) {
        if (cp >= range.first && cp <= range.last) return base + (cp - range.first);
        base += range.last - range.first + 1;
    }
    return kNone;
}

uint32_t FlatCount() {
    uint32_t n = 0;
    for (const PinyinRange& range : kPinyinRanges) n += range.last - range.first + 1;
    return n;
}

// Words of one kind (phrases or surnames): the words beginning with a character
// are together, longest first.
struct WordList {
    struct Word {
        uint32_t at;  // into cps and ids
        uint32_t length;
    };
    std::vector<Word> words;
    std::vector<char32_t> cps;
    std::vector<uint16_t> ids;
};

constexpr uint16_t kNoIndex = 0xFFFF;

// The tables decoded once: the search romanises whole lists, so nothing is
// looked for character by character.
struct Tables {
    // What a character of the ranges needs, in one place: its own syllable,
    // its other readings ([n, ids...] in othersPool) and the first word of each
    // list that begins with it (kNoIndex for none).
    struct Entry {
        uint16_t own = 0;
        uint16_t others = kNoIndex;
        uint16_t phrase = kNoIndex;
        uint16_t surname = kNoIndex;
    };
    unsigned char digit[256] = {};
    unsigned char length[kSyllableCount] = {};
    std::vector<Entry> chars;  // per flat index
    std::vector<uint16_t> othersPool;
    WordList phrases, surnames;

    Tables() {
        for (int i = 0; kPinyinDigits[i]; ++i)
            digit[static_cast<unsigned char>(kPinyinDigits[i])] = static_cast<unsigned char>(i);
        for (size_t i = 0; i < kSyllableCount; ++i)
            length[i] = static_cast<unsigned char>(std::strlen(kPinyinSyllables[i]));
        chars.reserve(FlatCount());
        for (const PinyinRange& range : kPinyinRanges) {
            for (char32_t cp = range.first; cp <= range.last; ++cp) {
                Entry e;
                e.own = Syllable(Number(range.codes + 2 * (cp - range.first), 2));
                chars.push_back(e);
            }
        }
        for (const char* p = kPinyinOthers; *p;) {
            const uint32_t flat = FlatIndex(Number(p, 3));
            const uint32_t n = Number(p + 3, 1);
            p += 4;
            if (flat != kNone && othersPool.size() < kNoIndex)
                chars[flat].others = static_cast<uint16_t>(othersPool.size());
            othersPool.push_back(static_cast<uint16_t>(n));
            for (uint32_t i = 0; i < n; ++i, p += 2) othersPool.push_back(Syllable(Number(p, 2)));
        }
        Words(kPinyinPhrases, phrases, &Entry::phrase);
        Words(kPinyinSurnames, surnames, &Entry::surname);
    }

    uint32_t Number(const char* code, int digits) const {
        uint32_t n = 0;
        for (int i = 0; i < digits; ++i) n = n * 64 + digit[static_cast<unsigned char>(code[i])];
        return n;
    }
    static uint16_t Syllable(uint32_t index) {
        return index < kSyllableCount ? static_cast<uint16_t>(index) : 0;
    }

    void Words(const char* p, WordList& list, uint16_t Entry::*first) {
        while (*p) {
            const uint32_t n = Number(p, 1);
            ++p;
            const uint32_t at = static_cast<uint32_t>(list.cps.size());
            for (uint32_t i = 0; i < n; ++i, p += 3) list.cps.push_back(Number(p, 3));
            for (uint32_t i = 0; i < n; ++i, p += 2) list.ids.push_back(Syllable(Number(p, 2)));
            const uint32_t flat = n ? FlatIndex(list.cps[at]) : kNone;
            if (flat == kNone || n > kLongestWord || list.words.size() >= kNoIndex) continue;
            if (chars[flat].*first == kNoIndex) chars[flat].*first = static_cast<uint16_t>(list.words.size());
            list.words.push_back({at, n});
        }
    }
};

const Tables& Table() {
    static const Tables table;
    return table;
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

// One character of the text.
struct Char {
    char32_t cp = 0;       // 0 for a byte that is no character
    uint32_t flat = kNone; // a Chinese character's place in the tables
    uint16_t id = 0;       // the syllable chosen for a Chinese character
    bool han = false;      // a Chinese character with a reading
    bool unit = false;     // gives a unit (han, or an ASCII letter or digit)
    bool separator = false;
    bool decided = false;  // han: its syllable is chosen
    char own[2] = {0, 0};  // the letter or digit of an ASCII unit
};

bool Separator(char32_t cp) {
    switch (cp) {
        case ' ': case '\t': case '/': case '\\': case '&': case '+': case ',': case ';': case '|':
        case 0x3000: case 0x3001: case 0xFF0F: case 0xFF3C: case 0xFF06: case 0xFF0B: case 0xFF0C:
        case 0xFF1B: case 0xFF5C:
            return true;
        default:
            return false;
    }
}

void Classify(char32_t cp, Char& c) {
    c.cp = cp;
    if (cp >= 0xFF10 && cp <= 0xFF19) cp = '0' + (cp - 0xFF10);
    else if (cp >= 0xFF21 && cp <= 0xFF3A) cp = 'a' + (cp - 0xFF21);
    else if (cp >= 0xFF41 && cp <= 0xFF5A) cp = 'a' + (cp - 0xFF41);
    if (cp < 0x80) {
        char32_t lower = cp >= 'A' && cp <= 'Z' ? cp - 'A' + 'a' : cp;
        if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
            c.unit = true;
            c.own[0] = static_cast<char>(lower);
        }
    } else if (cp == 0x3007) {  // 〇, the ideographic zero
        c.han = c.unit = true;
        c.decided = true;
        c.id = 0;
    } else {
        const uint32_t flat = FlatIndex(cp);
        const uint16_t id = flat == kNone ? 0 : Table().chars[flat].own;
        if (id) {
            c.han = c.unit = true;
            c.id = id;
            c.flat = flat;
        }
    }
    c.separator = !c.han && Separator(c.cp);
}

// Walks GBK (or GB18030) text one character at a time.
class CharReader {
public:
    explicit CharReader(const char* text) : p_(reinterpret_cast<const unsigned char*>(text ? text : "")) {}

    bool Next(Char& c) {
        c = Char();
        if (!*p_) return false;
        const unsigned char b = *p_;
        if (b < 0x80) {
            ++p_;
            Classify(b, c);
            return true;
        }
        const size_t len = CharLength();
        if (len == 0) {  // not the start of a character: a byte of nothing
            ++p_;
            return true;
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
        if (cp) Classify(cp, c);
        return true;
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

// One unit of romanised text.
struct Unit {
    const char* text = nullptr;
    size_t length = 0;
    uint32_t flat = kNone;
    uint16_t id = 0;  // the chosen syllable of a Chinese character, else 0
    char own[2] = {0, 0};
};

// Gives the units of a text with the readings chosen by the word: it looks
// ahead as far as the longest word.
class UnitReader {
public:
    UnitReader(const char* text, PinyinText kind)
        : chars_(text), names_(kind == PinyinText::Names), nameStart_(names_) {}

    bool Next(Unit& unit) {
        for (;;) {
            if (!Fill(1)) return false;
            if (At(0).han && !At(0).decided) Choose();
            const Char c = At(0);
            head_ = (head_ + 1) & (kRing - 1);
            --size_;
            nameStart_ = names_ && c.separator;
            if (!c.unit) continue;
            unit.flat = c.flat;
            unit.id = c.han ? c.id : 0;
            if (c.han) {
                if (c.cp == 0x3007) {
                    unit.text = "ling";
                    unit.length = 4;
                } else {
                    unit.text = kPinyinSyllables[c.id];
                    unit.length = table_.length[c.id];
                }
            } else {
                unit.own[0] = c.own[0];
                unit.own[1] = '\0';
                unit.text = unit.own;
                unit.length = 1;
            }
            return true;
        }
    }

private:
    static constexpr size_t kRing = kLongestWord;

    Char& At(size_t i) { return ring_[(head_ + i) & (kRing - 1)]; }

    bool Fill(size_t n) {
        while (size_ < n) {
            if (ended_ || !chars_.Next(ring_[(head_ + size_) & (kRing - 1)])) {
                ended_ = true;
                return false;
            }
            ++size_;
        }
        return true;
    }

    // The syllables of the word at the head, surnames first at a name's start;
    // else the head's own.
    void Choose() {
        const uint32_t flat = At(0).flat;
        if (flat != kNone) {
            const Tables::Entry& e = table_.chars[flat];
            if (nameStart_ && Apply(table_.surnames, e.surname)) return;
            if (Apply(table_.phrases, e.phrase)) return;
        }
        At(0).decided = true;  // its own syllable, set when it was read
    }

    bool Apply(const WordList& list, uint16_t first) {
        if (first == kNoIndex) return false;
        for (uint32_t w = first; w < list.words.size(); ++w) {
            const WordList::Word& word = list.words[w];
            if (list.cps[word.at] != At(0).cp) break;
            if (!Fill(word.length)) continue;
            bool same = true;
            for (uint32_t i = 1; i < word.length && same; ++i) {
                const Char& c = At(i);
                same = c.han && !c.decided && c.cp == list.cps[word.at + i];
            }
            if (!same) continue;
            for (uint32_t i = 0; i < word.length; ++i) {
                Char& c = At(i);
                if (const uint16_t id = list.ids[word.at + i]) c.id = id;
                c.decided = true;
            }
            return true;
        }
        return false;
    }

    const Tables& table_ = Table();
    CharReader chars_;
    Char ring_[kRing];
    size_t head_ = 0, size_ = 0;
    bool ended_ = false;
    const bool names_;
    bool nameStart_;
};

// Appends the other common readings of `unit`, the k-th, to `out`.
void AddOthers(const Unit& unit, int k, std::vector<uint16_t>& out) {
    if (!unit.id) return;
    const Tables& t = Table();
    const uint32_t flat = unit.flat;
    if (flat == kNone) return;
    const uint16_t own = t.chars[flat].own;
    const uint32_t at = t.chars[flat].others;
    uint16_t found[16];
    size_t n = 0;
    // The character's own reading is another one where a word chose otherwise.
    if (own != unit.id) found[n++] = own;
    if (at != kNoIndex) {
        for (uint16_t i = 0; i < t.othersPool[at] && n < 16; ++i) {
            const uint16_t id = t.othersPool[at + 1 + i];
            if (id != unit.id && id != own) found[n++] = id;
        }
    }
    if (n == 0) return;
    // Ascending, so that the same readings always look the same.
    for (size_t i = 1; i < n; ++i)
        for (size_t j = i; j > 0 && found[j - 1] > found[j]; --j) std::swap(found[j - 1], found[j]);
    out.push_back(static_cast<uint16_t>(k));
    out.push_back(static_cast<uint16_t>(n));
    out.insert(out.end(), found, found + n);
}

}  // namespace

int GetFirstLetter(char* buffer, const char* text, int* offsets, int offsetCount, PinyinText kind) {
    if (!buffer) return 0;
    int count = 0;
    int position = 0;
    UnitReader reader(text, kind);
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

int ChStringToPinyin(char* buffer, const char* text, int bufferSize, PinyinText kind) {
    if (!buffer || bufferSize <= 0) return 0;
    size_t room = static_cast<size_t>(bufferSize) - 1;
    size_t used = 0;
    UnitReader reader(text, kind);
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
                            int pinyinSize, const char* text, PinyinText kind,
                            std::vector<uint16_t>* others) {
    if (!initials) {
        ChStringToPinyin(pinyin, text, pinyinSize, kind);
        return 0;
    }
    int count = 0;
    int position = 0;
    bool pinyinOpen = pinyin && pinyinSize > 0;
    const size_t room = pinyinOpen ? static_cast<size_t>(pinyinSize) - 1 : 0;
    size_t used = 0;
    UnitReader reader(text, kind);
    Unit unit;
    while ((count < offsetCount || pinyinOpen) && reader.Next(unit)) {
        if (count < offsetCount) {
            initials[count] = unit.text[0];
            if (offsets) offsets[count] = position;
            if (others) AddOthers(unit, count, *others);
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

int PinyinSyllableCount() { return static_cast<int>(kSyllableCount); }

const char* PinyinSyllable(int id) {
    return id > 0 && static_cast<size_t>(id) < kSyllableCount ? kPinyinSyllables[id] : "";
}

}  // namespace utility
}  // namespace QzLib
