// The search matcher: plain text, full pinyin from a syllable start, initials.
//
// The rules are those of one field at a time; they are applied here to a
// list's packed block (SearchText.h) with one substring scan per buffer, which
// gives the same marks: a field matches when its lowered text holds the search
// text at a character start, when the first place its pinyin holds the pinyin
// query is a syllable start, or when its initials hold the search text.
//
// Other readings. A field whose characters can be read otherwise also matches
// when, from some syllable start on, the syllables (or initials) of the
// characters read with at least one other reading spell the pinyin query (or
// the search text); the last syllable may be spelled in part, as in the full
// pinyin. A query that no other reading helps to spell matches as before.

#include "datadef/manager/SearchSelect.h"
#include "datadef/list/SearchText.h"
#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/BytesImpl.h"
#include "datadef/host/qzlib/Pinyin.h"
#include "datadef/host/qzlib/StringUtility.h"
#include "datadef/song/SongChanges.h"
#include "datadef/song/SongInfoBase.h"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kF = QzSearch::kFieldsPerSong;

bool PinyinAlphabetOnly(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// A GBK lead byte; the character it starts takes two bytes when a byte
// follows it (the same steps as the platform's multibyte substring search).
inline bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// The field holding byte `at` of a buffer whose field starts are `starts`;
// `from` is a field at or before it (matches come in ascending order).
size_t FieldAt(const std::vector<uint32_t>& starts, size_t from, size_t at) {
    const size_t n = starts.size();
    size_t lo = from, step = 1, hi = from + 1;
    while (hi < n && starts[hi] <= at) {
        lo = hi;
        step *= 2;
        hi = lo + step;
    }
    hi = std::min(hi, n);
    return static_cast<size_t>(std::upper_bound(starts.begin() + lo, starts.begin() + hi, at) -
                               starts.begin()) - 1;
}

// The first place at or after `from` where `buffer` holds `needle` (len > 0).
// A block's buffers are a few megabytes searched for a short text: sixteen
// places are tested at once for the needle's first and last byte, and only
// where both agree are the bytes between compared.
const char* Find(const std::string& buffer, size_t from, const char* needle, size_t len) {
    const char* hay = buffer.data();
    const size_t size = buffer.size();
    size_t i = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[len - 1]);
    for (; i + len - 1 + 16 <= size; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + len - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const size_t at = i + static_cast<size_t>(QzLib::LowestBit(mask));
            if (len <= 2 || std::memcmp(hay + at + 1, needle + 1, len - 2) == 0) return hay + at;
            mask &= mask - 1;
        }
    }
#endif
    if (i >= size) return nullptr;
    return QzLib::FindBytes(hay + i, size - i, needle, len);
}

}  // namespace

SearchSelectBase::SearchSelectBase(std::string text)
    : searchText(QzPlatform::AsciiLower(QzLib::StringUtility::Trim(text))) {
    pinyinQuery = searchText;
    QzLib::StringUtility::Replace(pinyinQuery, " ", "");
    pinyinPossible = PinyinAlphabetOnly(pinyinQuery);
    initialsPossible = PinyinAlphabetOnly(searchText);
    if (pinyinPossible || initialsPossible) {
        const int count = QzLib::utility::PinyinSyllableCount();
        syllableText.assign(static_cast<size_t>(count), "");
        syllableLength.assign(static_cast<size_t>(count), 0);
        for (int id = 1; id < count; ++id) {
            syllableText[id] = QzLib::utility::PinyinSyllable(id);
            syllableLength[id] = static_cast<uint8_t>(std::strlen(syllableText[id]));
        }
    }
    if (pinyinPossible) {
        // Where each syllable can sit in the query: whole, or at its end in part.
        const std::string& q = pinyinQuery;
        const int count = QzLib::utility::PinyinSyllableCount();
        fitAt.assign(static_cast<size_t>(count) + 1, 0);
        for (int id = 1; id < count; ++id) {
            fitAt[id] = static_cast<uint32_t>(fits.size());
            const char* syllable = QzLib::utility::PinyinSyllable(id);
            const size_t len = syllableLength[id];
            for (size_t p = 0; p < q.size(); ++p) {
                const size_t rest = q.size() - p;
                if (std::strncmp(syllable, q.c_str() + p, std::min(len, rest)) == 0)
                    fits.push_back({static_cast<uint32_t>(p), static_cast<uint32_t>(len)});
            }
        }
        fitAt[count] = static_cast<uint32_t>(fits.size());
    }
    if (initialsPossible)
        for (char c : searchText) letterLive[static_cast<unsigned char>(c)] = true;
    // What each other reading can do for this search.
    otherUse.assign(syllableText.size(), 0);
    for (size_t id = 1; id < syllableText.size(); ++id) {
        if (pinyinPossible && fitAt[id + 1] > fitAt[id]) {
            otherUse[id] |= kOtherSpellsPinyin;
            pinyinMask |= QzSearch::OtherSyllableBit(static_cast<unsigned>(id));
            pinyinLetters |= QzSearch::OtherFirstLetterBit(syllableText[id][0]);
        }
        if (initialsPossible && letterLive[static_cast<unsigned char>(syllableText[id][0])])
            otherUse[id] |= kOtherSpellsInitial;
    }
    if (initialsPossible)
        for (char c : searchText) initialLetters |= QzSearch::OtherInitialBit(c);
}

SearchSelectBase::SearchSelectBase(const SearchSelectBase& other) = default;
SearchSelectBase& SearchSelectBase::operator=(const SearchSelectBase& other) = default;
SearchSelectBase::~SearchSelectBase() = default;

void SearchSelectBase::operator()(CSongInfoBase* song) {
    if (!song) return;
    song->SetSearchHit(CheckSearchHit(song));
}

int SearchSelectBase::MarkAll(const std::vector<CSongInfoBase*>& songs, ListSearchIndex* kept) {
    // Read before any song is: a change made while this search runs leaves the
    // block stale for the next one.
    const uint64_t count = QzSongChanges::Count();
    // A current block knows the songs' texts and flags: the search then reads
    // the block and writes only the flags that change, never visiting the
    // other songs.
    const bool current = kept && kept->IsCurrent(songs, count);
    const size_t n = songs.size();
    int hits = 0;
    bool wrote = false;
    std::vector<uint8_t> hit;
    if (searchText.empty()) {
        // Nothing matches an empty text: the flags only need clearing.
        for (size_t i = 0; i < n; ++i) {
            CSongInfoBase* song = songs[i];
            if (!song || (current && !kept->marks[i])) continue;
            if (song->searchHit != 0) {
                song->searchHit = 0;
                wrote = true;
            }
        }
        hit.assign(n, 0);
    } else if (current) {
        Scan(*kept, hit);
        const std::vector<uint8_t>& marks = kept->marks;
        for (size_t i = 0; i < n; ++i) {
            CSongInfoBase* song = songs[i];
            if (!song) {
                hit[i] = 0;
                continue;
            }
            hits += hit[i];
            if (hit[i] != marks[i]) {
                song->searchHit = hit[i];
                wrote = true;
            }
        }
    } else {
        ListSearchIndex local;
        ListSearchIndex& index = kept ? *kept : local;
        bool fresh = false;
        if (index.Size() != n) {
            index.Update(songs);
            fresh = true;
        }
        Scan(index, hit);
        // Without a current block the texts themselves are compared with the
        // block's while the flags are set.
        size_t stale = Apply(songs, index, hit, 0, !fresh, hits, wrote);
        if (stale < n) {
            // The songs before `stale` are unchanged, so their marks stand.
            index.Update(songs);
            Scan(index, hit);
            Apply(songs, index, hit, stale, false, hits, wrote);
        }
        for (size_t i = 0; i < n; ++i)
            if (!songs[i]) hit[i] = 0;
    }
    // The flags written here are changes other blocks must see; this block
    // stays current unless some other change came in meanwhile.
    uint64_t now = count;
    if (wrote) now = QzSongChanges::Note() == count ? count + 1 : 0;
    if (kept) {
        if (searchText.empty() && !current) {
            // The flags are known, but not whether the texts are still the block's.
            kept->changes = 0;
        } else {
            kept->changes = now;
            kept->marks.swap(hit);
        }
    }
    return hits;
}

int SearchSelectBase::CheckSearchHit(CSongInfoBase* song) {
    if (searchText.empty()) return 0;
    ListSearchIndex one;
    one.Update(std::vector<CSongInfoBase*>{song});
    std::vector<uint8_t> hit;
    Scan(one, hit);
    return hit[0];
}

int SearchSelectBase::RealCheck(const std::string& text, const std::string& sub) {
    return QzPlatform::MbsStr(text.c_str(), sub.c_str()) != nullptr ? 1 : 0;
}

void SearchSelectBase::Scan(const ListSearchIndex& index, std::vector<uint8_t>& hit) const {
    const size_t n = index.Size();
    hit.assign(n, 0);
    if (searchText.empty() || n == 0) return;
    // The fields are C strings to the matcher: the text ends at its first NUL,
    // and an empty one is found at the start of every field.
    const size_t len = std::strlen(searchText.c_str());
    if (len == 0) {
        hit.assign(n, 1);
        return;
    }

    // Plain text: a match counts only where a character begins, stepping from
    // the start of the field one character at a time.
    {
        const std::string& buf = index.lowered;
        const std::vector<uint32_t>& at = index.loweredAt;
        size_t pos = 0, field = 0, walkField = at.size(), walk = 0;
        while (pos < buf.size()) {
            const char* q = Find(buf, pos, searchText.c_str(), len);
            if (!q) break;
            const size_t p = static_cast<size_t>(q - buf.data());
            field = FieldAt(at, field, p);
            if (field != walkField) {
                walkField = field;
                walk = at[field];
            }
            while (walk < p)
                walk += (IsLead(static_cast<unsigned char>(buf[walk])) && buf[walk + 1] != '\0') ? 2 : 1;
            if (walk == p) {
                const size_t song = field / kF;
                hit[song] = 1;
                field = (song + 1) * kF;
                pos = at[field];
            } else {
                pos = p + 1;
            }
        }
    }

    // Full pinyin: only the first place a field's pinyin holds the query
    // counts, and only when a syllable begins there.
    if (pinyinPossible) {
        const std::string& buf = index.pinyin;
        const std::vector<uint32_t>& at = index.pinyinAt;
        size_t pos = 0, field = 0;
        while (pos < buf.size()) {
            const char* q = Find(buf, pos, pinyinQuery.c_str(), pinyinQuery.size());
            if (!q) break;
            const size_t p = static_cast<size_t>(q - buf.data());
            field = FieldAt(at, field, p);
            const size_t song = field / kF;
            if (!hit[song]) {
                const uint32_t offset = static_cast<uint32_t>(p - at[field]);
                const auto first = index.offsets.begin() + index.offsetsAt[field];
                const auto last = index.offsets.begin() + index.offsetsAt[field + 1];
                hit[song] = std::binary_search(first, last, offset) ? 1 : 0;
            }
            field = hit[song] ? (song + 1) * kF : field + 1;
            pos = at[field];
        }
    }

    // Initials: letters and digits only, so every byte starts a character.
    if (initialsPossible) {
        const std::string& buf = index.initials;
        const std::vector<uint32_t>& at = index.initialsAt;
        size_t pos = 0, field = 0;
        while (pos < buf.size()) {
            const char* q = Find(buf, pos, searchText.c_str(), len);
            if (!q) break;
            field = FieldAt(at, field, static_cast<size_t>(q - buf.data()));
            const size_t song = field / kF;
            hit[song] = 1;
            field = (song + 1) * kF;
            pos = at[field];
        }
    }

    if ((pinyinPossible || initialsPossible) && !index.otherFields.empty()) ScanOthers(index, hit);
}

struct SearchSelectBase::FieldReadings {
    const char* pinyin;
    size_t pinyinLen;
    const uint16_t* offsets;
    const char* letters;
    size_t count;  // initials
    static constexpr size_t kUnknown = ~size_t{0};
    mutable size_t units = kUnknown;  // units whose whole syllable is kept and whose end is known
    const uint16_t* records;
    const uint16_t* recordsEnd;

    FieldReadings(const ListSearchIndex& index, size_t field)
        : pinyin(index.pinyin.data() + index.pinyinAt[field]),
          pinyinLen(index.pinyinAt[field + 1] - index.pinyinAt[field] - 1),
          offsets(index.offsets.data() + index.offsetsAt[field]),
          letters(index.initials.data() + index.initialsAt[field]),
          count(index.offsetsAt[field + 1] - index.offsetsAt[field]),
          records(index.others.data() + index.othersAt[field]),
          recordsEnd(index.others.data() + index.othersAt[field + 1]) {}

    // Looked up only when a walk needs it: most fields never do.
    size_t Units() const {
        if (units == kUnknown) {
            // The last syllable of a field cut at the offsets' limit has no known end.
            units = count == static_cast<size_t>(QzSearch::kMaxOffsets) ? count - 1 : count;
            while (units > 0 && offsets[units - 1] >= pinyinLen) --units;
        }
        return units;
    }

    const char* Own(size_t k, size_t& len) const {
        len = (k + 1 < count ? offsets[k + 1] : pinyinLen) - offsets[k];
        return pinyin + offsets[k];
    }
    // The other readings of unit k: n syllable ids.
    const uint16_t* Others(size_t k, uint16_t& n) const {
        for (const uint16_t* r = records; r < recordsEnd && r[0] <= k; r += 2 + r[1]) {
            if (r[0] == k) {
                n = r[1];
                return r + 2;
            }
        }
        n = 0;
        return nullptr;
    }
};

void SearchSelectBase::ScanOthers(const ListSearchIndex& index, std::vector<uint8_t>& hit) const {
    std::vector<uint8_t> a, b;
    for (size_t x = 0; x < index.otherFields.size(); ++x) {
        const uint64_t can = index.otherLetters[x];
        const bool pinyin = (can & pinyinLetters) && (index.otherMasks[x] & pinyinMask);
        const bool initials = (can & initialLetters) != 0;
        if (!pinyin && !initials) continue;
        const uint32_t field = index.otherFields[x];
        const size_t song = field / kF;
        if (hit[song]) continue;
        const FieldReadings f(index, field);
        if ((pinyin && OthersSpellPinyin(f, a, b)) || (initials && OthersSpellInitials(f)))
            hit[song] = 1;
    }
}

// Each walk starts from an other reading that can sit at some place of the
// query and looks for readings of the characters before and after it that
// spell the rest: most fields fail at the first neighbour.
bool SearchSelectBase::OthersSpellPinyin(const FieldReadings& f, std::vector<uint8_t>& a,
                                         std::vector<uint8_t>& b) const {
    const size_t m = pinyinQuery.size();
    for (const uint16_t* r = f.records; r < f.recordsEnd; r += 2 + r[1]) {
        const size_t k = r[0];
        for (uint16_t i = 0; i < r[1]; ++i) {
            const uint16_t id = r[2 + i];
            if (fitAt[id] < fitAt[id + 1] && k >= f.Units()) return false;  // records ascend
            for (uint32_t x = fitAt[id]; x < fitAt[id + 1]; ++x) {
                const Fit& fit = fits[x];
                if (!SpelledBefore(f, k, fit.at, a, b)) continue;
                if (fit.at + fit.length >= m || SpelledAfter(f, k + 1, fit.at + fit.length, a, b))
                    return true;
            }
        }
    }
    return false;
}

// Whether units before k, ending at k - 1, spell the query's first p letters
// (read by any of their readings, from some syllable start on).
bool SearchSelectBase::SpelledBefore(const FieldReadings& f, size_t k, size_t p,
                                     std::vector<uint8_t>& a, std::vector<uint8_t>& b) const {
    if (p == 0) return true;
    const char* q = pinyinQuery.data();
    a.assign(p + 1, 0);
    a[p] = 1;
    for (size_t u = k; u-- > 0;) {
        b.assign(p + 1, 0);
        bool any = false;
        size_t ownLen = 0;
        const char* own = f.Own(u, ownLen);
        uint16_t n = 0;
        const uint16_t* ids = f.Others(u, n);
        for (size_t at = 1; at <= p; ++at) {
            if (!a[at]) continue;
            auto ends = [&](const char* text, size_t len) {
                if (len > at || std::memcmp(text, q + at - len, len) != 0) return false;
                if (at == len) return true;
                b[at - len] = 1;
                any = true;
                return false;
            };
            if (ends(own, ownLen)) return true;
            for (uint16_t i = 0; i < n; ++i)
                if (ends(syllableText[ids[i]], syllableLength[ids[i]])) return true;
        }
        if (!any) return false;
        a.swap(b);
    }
    return false;
}

// Whether units from k on spell the query from place p to its end, the last
// one perhaps in part.
bool SearchSelectBase::SpelledAfter(const FieldReadings& f, size_t k, size_t p,
                                    std::vector<uint8_t>& a, std::vector<uint8_t>& b) const {
    const char* q = pinyinQuery.data();
    const size_t m = pinyinQuery.size();
    a.assign(m, 0);
    a[p] = 1;
    for (size_t u = k; u < f.Units(); ++u) {
        b.assign(m, 0);
        bool any = false;
        size_t ownLen = 0;
        const char* own = f.Own(u, ownLen);
        uint16_t n = 0;
        const uint16_t* ids = f.Others(u, n);
        for (size_t at = p; at < m; ++at) {
            if (!a[at]) continue;
            auto goes = [&](const char* text, size_t len) {
                const size_t rest = m - at;
                if (rest <= len) return std::memcmp(text, q + at, rest) == 0;
                if (std::memcmp(text, q + at, len) == 0) {
                    b[at + len] = 1;
                    any = true;
                }
                return false;
            };
            if (goes(own, ownLen)) return true;
            for (uint16_t i = 0; i < n; ++i)
                if (goes(syllableText[ids[i]], syllableLength[ids[i]])) return true;
        }
        if (!any) return false;
        a.swap(b);
    }
    return false;
}

// Initials: one letter per unit, so a window of the query's length around the
// unit read otherwise.
bool SearchSelectBase::OthersSpellInitials(const FieldReadings& f) const {
    const std::string& q = searchText;
    const size_t m = q.size();
    for (const uint16_t* r = f.records; r < f.recordsEnd; r += 2 + r[1]) {
        const size_t k = r[0];
        for (uint16_t i = 0; i < r[1]; ++i) {
            const char initial = syllableText[r[2 + i]][0];
            if (initial == f.letters[k] || !(otherUse[r[2 + i]] & kOtherSpellsInitial)) continue;
            for (size_t j = 0; j < m && j <= k; ++j) {
                if (q[j] != initial || k - j + m > f.count) continue;
                const size_t from = k - j;
                bool spelled = true;
                for (size_t t = 0; t < m && spelled; ++t) {
                    const size_t u = from + t;
                    if (t == j || q[t] == f.letters[u]) continue;
                    uint16_t n = 0;
                    const uint16_t* ids = f.Others(u, n);
                    spelled = false;
                    for (uint16_t x = 0; x < n && !spelled; ++x)
                        spelled = syllableText[ids[x]][0] == q[t];
                }
                if (spelled) return true;
            }
        }
    }
    return false;
}

size_t SearchSelectBase::Apply(const std::vector<CSongInfoBase*>& songs, const ListSearchIndex& index,
                               const std::vector<uint8_t>& hit, size_t from, bool check,
                               int& hits, bool& wrote) const {
    // The songs lie all over the heap and each costs little work here, so the
    // time goes into waiting for memory: the songs some places ahead are
    // fetched early, their objects first, then the texts those point to.
    constexpr size_t kFar = 16, kNear = 8;
    const size_t n = songs.size();
    for (size_t i = from; i < n; ++i) {
        if (i + kFar < n) {
            if (const CSongInfoBase* s = songs[i + kFar]) {
                QzLib::Prefetch(&s->artist);
                QzLib::Prefetch(&s->songName);
                QzLib::Prefetch(&s->searchHit);
            }
        }
        if (check && i + kNear < n) {
            if (const CSongInfoBase* s = songs[i + kNear]) {
                QzLib::Prefetch(s->songName.data());
                QzLib::Prefetch(s->artist.data());
                QzLib::Prefetch(s->album.data());
            }
        }
        CSongInfoBase* song = songs[i];
        // The marks depend on the texts alone: a song in the place of another
        // with the same texts needs nothing renewed.
        if (check) {
            if (song && !(index.SameText(i * kF, song->songName) &&
                          index.SameText(i * kF + 1, song->artist) &&
                          index.SameText(i * kF + 2, song->album)))
                return i;
        }
        if (!song) continue;
        // Writing only a flag that changes spares the memory of writing back
        // every song of the list.
        if (song->searchHit != hit[i]) {
            song->searchHit = hit[i];
            wrote = true;
        }
        hits += hit[i];
    }
    return n;
}
