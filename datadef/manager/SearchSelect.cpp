// The search matcher: plain text, full pinyin from a syllable start, initials.
//
// The rules are those of one field at a time; they are applied here to a
// list's packed block (SearchText.h) with one substring scan per buffer, which
// gives the same marks: a field matches when its lowered text holds the search
// text at a character start, when the first place its pinyin holds the pinyin
// query is a syllable start, or when its initials hold the search text.

#include "datadef/manager/SearchSelect.h"
#include "datadef/list/SearchText.h"
#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/StringUtility.h"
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
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            if (len <= 2 || std::memcmp(hay + at + 1, needle + 1, len - 2) == 0) return hay + at;
            mask &= mask - 1;
        }
    }
#endif
    if (i >= size) return nullptr;
    return static_cast<const char*>(memmem(hay + i, size - i, needle, len));
}

}  // namespace

SearchSelectBase::SearchSelectBase(std::string text)
    : searchText(QzPlatform::AsciiLower(QzLib::StringUtility::Trim(text))) {
    pinyinQuery = searchText;
    QzLib::StringUtility::Replace(pinyinQuery, " ", "");
    pinyinPossible = PinyinAlphabetOnly(pinyinQuery);
    initialsPossible = PinyinAlphabetOnly(searchText);
}

SearchSelectBase::SearchSelectBase(const SearchSelectBase& other) = default;
SearchSelectBase& SearchSelectBase::operator=(const SearchSelectBase& other) = default;
SearchSelectBase::~SearchSelectBase() = default;

void SearchSelectBase::operator()(CSongInfoBase* song) {
    if (!song) return;
    song->SetSearchHit(CheckSearchHit(song));
}

int SearchSelectBase::MarkAll(const std::vector<CSongInfoBase*>& songs, ListSearchIndex* kept) {
    int hits = 0;
    if (searchText.empty()) {
        // Nothing matches an empty text: the flags only need clearing.
        for (CSongInfoBase* song : songs)
            if (song) song->searchHit = 0;
        return 0;
    }
    ListSearchIndex local;
    ListSearchIndex& index = kept ? *kept : local;
    bool fresh = false;
    if (index.Size() != songs.size()) {
        index.Update(songs);
        fresh = true;
    }
    std::vector<uint8_t> hit;
    Scan(index, hit);
    // The block is checked against the songs while their flags are set: songs
    // are written from many places, so the texts themselves are compared.
    const size_t stale = Apply(songs, index, hit, 0, !fresh, hits);
    if (stale < songs.size()) {
        // The songs before `stale` are unchanged, so their marks stand.
        index.Update(songs);
        Scan(index, hit);
        Apply(songs, index, hit, stale, false, hits);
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
}

size_t SearchSelectBase::Apply(const std::vector<CSongInfoBase*>& songs, const ListSearchIndex& index,
                               const std::vector<uint8_t>& hit, size_t from, bool check,
                               int& hits) const {
    // The songs lie all over the heap and each costs little work here, so the
    // time goes into waiting for memory: the songs some places ahead are
    // fetched early, their objects first, then the texts those point to.
    constexpr size_t kFar = 16, kNear = 8;
    const size_t n = songs.size();
    for (size_t i = from; i < n; ++i) {
        if (i + kFar < n) {
            if (const CSongInfoBase* s = songs[i + kFar]) {
                __builtin_prefetch(&s->artist);
                __builtin_prefetch(&s->songName);
                __builtin_prefetch(&s->searchHit);
            }
        }
        if (check && i + kNear < n) {
            if (const CSongInfoBase* s = songs[i + kNear]) {
                __builtin_prefetch(s->songName.data());
                __builtin_prefetch(s->artist.data());
                __builtin_prefetch(s->album.data());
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
        if (song->searchHit != hit[i]) song->searchHit = hit[i];
        hits += hit[i];
    }
    return n;
}
