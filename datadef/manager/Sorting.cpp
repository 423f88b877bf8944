// Sorting, shuffling and sorting a middle stretch of a list's songs.

#include "datadef/manager/SongListMgr.h"
#include "datadef/manager/SongSort.h"
#include "datadef/manager/SortingImpl.h"
#include "datadef/list/SongListBase.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/Sign.h"
#include "datadef/song/SongInfoBase.h"
#include "datadef/host/qzlib/BytesImpl.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#if !defined(_WIN32)
#include <langinfo.h>
#include <locale.h>
#endif
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace QzSorting {
namespace {

enum class KeyKind { Text, Signed, Unsigned, AddTime, Default, None };

KeyKind KindOf(uint32_t sortType) {
    switch (sortType) {
    case SongSortName:
    case SongSortArtist:
    case SongSortAlbum:
    case SongSortHasMv:
    case SongSortHasMp3:
    case SongSortHasApe:
    case SongSortPopularity:
    case SongSortHasRing:
        return KeyKind::Text;
    case SongSortPlayedTimes:
    case SongSortLastPlayTime:
    case SongSortCodeHighest:
    case SongSortFileSize:
        return KeyKind::Signed;
    case SongSortBps:
        return KeyKind::Unsigned;
    case SongSortAddTime:
        return KeyKind::AddTime;
    case SongSortDefault:
        return KeyKind::Default;
    default:  // SongSortRandom and every value above 15
        return KeyKind::None;
    }
}

std::string TextKey(const CSongInfoBase* song, uint32_t sortType) {
    if (!song) return std::string();
    switch (sortType) {
    case SongSortName: return song->GetSongName();
    case SongSortArtist: return song->GetArtist();
    case SongSortAlbum: return song->GetAlbum();
    case SongSortHasMv: return song->GetMKV() ? "2" : "0";
    case SongSortHasMp3: return song->GetMP3() ? "1" : "0";
    case SongSortHasApe: return song->GetAPE() ? "1" : "0";
    case SongSortPopularity: {
        const CNetResource* wma = song->GetWMA();
        if (!wma) return "0";
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(wma->GetPopularity()));
        return text;
    }
    case SongSortHasRing: return song->IfHasRing() ? "1" : "0";
    default: return std::string();
    }
}

std::string BpsText(const CSongInfoBase* song) {
    if (const CLocalResource* local = song->GetLocalRes()) return local->GetBps();
    if (const CCloudResource* cloud = song->GetCloudRes()) return cloud->GetBps();
    return std::string();
}

int64_t NumberKey(const CSongInfoBase* song, uint32_t sortType) {
    if (!song) return 0;
    switch (sortType) {
    case SongSortPlayedTimes: return song->GetPlayedTimes();
    case SongSortLastPlayTime: return song->GetLastPlayTime();
    case SongSortCodeHighest: return song->GetCodeHighest();
    case SongSortFileSize:
        if (const CLocalResource* local = song->GetLocalRes()) return local->GetFileSize();
        if (const CCloudResource* cloud = song->GetCloudRes()) return cloud->GetFileSize();
        return 0;
    case SongSortBps: return ReadUnsigned32(BpsText(song));
    case SongSortDefault: return song->GetSongDefaultIndex();
    default: return 0;
    }
}

struct TimeKeys {
    bool cloud = false;
    int64_t upload = 0;
    int64_t added = 0;
};

TimeKeys AddTimeKeys(const CSongInfoBase* song) {
    TimeKeys keys;
    if (!song) return keys;
    keys.added = song->GetAddTime();
    if (const CCloudResource* cloud = song->GetCloudRes()) {
        keys.cloud = true;
        keys.upload = cloud->GetUploadTime();
    }
    return keys;
}

// Two songs are compared by upload time only when both are in the cloud.
bool TimeBefore(const TimeKeys& a, const TimeKeys& b, int asc) {
    int64_t ka = (a.cloud && b.cloud) ? a.upload : a.added;
    int64_t kb = (a.cloud && b.cloud) ? b.upload : b.added;
    return asc ? ka < kb : ka > kb;
}

// True when the calling thread's collation is plain byte order (the C locale,
// and in glibc every locale without collation rules, such as C.UTF-8), where
// strcoll is strcmp and the texts themselves serve as collation keys.
bool PlainCollation() {
#if defined(__GLIBC__)
    // glibc's strcoll and strxfrm fall back to strcmp and a copy exactly when
    // the locale has no collation rules.
    // The count is a word kept in the same union slot as the returned
    // pointer, at its start.
    const char* item = nl_langinfo(_NL_COLLATE_NRULES);
    uint32_t rules = 0;
    std::memcpy(&rules, &item, sizeof rules);
    return rules == 0;
#else
#if !defined(_WIN32)
    // A thread locale of its own: not known to be plain. (On Windows the
    // query below already tells the calling thread's locale.)
    if (uselocale(static_cast<locale_t>(0)) != LC_GLOBAL_LOCALE) return false;
#endif
    const char* name = std::setlocale(LC_COLLATE, nullptr);
    return name && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0);
#endif
}

template <typename Entry, typename Less>
void SortEntries(std::vector<Entry>& entries, Less less) {
    std::sort(entries.begin(), entries.end(), less);
}

// Songs lie all over the heap and gathering a key costs little else, so the
// songs some places ahead are fetched early: their objects first, then the
// texts (or resources) those point to.
constexpr size_t kFar = 16, kNear = 8;

// Where one text key of a sort lives: in one pool of bytes shared by all keys,
// its first eight bytes also held in the entry (big-endian, zero-padded) so
// that most comparisons look at the entries alone. Keys hold no zero byte, so
// comparing the prefixes as numbers orders them as the texts.
struct TextEntry {
    uint64_t prefix;
    uint32_t index;   // the song's place in the range
    uint32_t length;  // bytes in the pool
};

uint64_t PrefixOf(const char* text, size_t length) {
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i)
        prefix = prefix << 8 | (i < length ? static_cast<unsigned char>(text[i]) : 0u);
    return prefix;
}

}  // namespace

// Reads the keys of songs in place, so that gathering a list's keys copies
// each text once, into the sort's own pool.
struct KeyReader {
    // The text a name, artist or album sort compares; null for other types.
    static const std::string* Text(const CSongInfoBase* song, uint32_t sortType) {
        if (!song) return nullptr;
        switch (sortType) {
        case SongSortName: return &song->songName;
        case SongSortArtist: return &song->artist;
        case SongSortAlbum: return &song->album;
        default: return nullptr;
        }
    }
    // Fetches the member the key is read from, and with `deep` what it points to.
    static void Fetch(const CSongInfoBase* song, uint32_t sortType, bool deep) {
        if (!song) return;
        switch (sortType) {
        case SongSortName:
        case SongSortArtist:
        case SongSortAlbum: {
            const std::string* text = Text(song, sortType);
            QzLib::Prefetch(deep ? static_cast<const void*>(text->data()) : text);
            return;
        }
        case SongSortAddTime:
            QzLib::Prefetch(&song->addTime);
            if (deep && song->cloudRes) QzLib::Prefetch(song->cloudRes);
            return;
        case SongSortFileSize:
        case SongSortBps:
            QzLib::Prefetch(&song->localRes);
            if (deep && song->localRes) QzLib::Prefetch(song->localRes);
            return;
        case SongSortPlayedTimes: QzLib::Prefetch(&song->playedTimes); return;
        case SongSortLastPlayTime: QzLib::Prefetch(&song->lastPlayTime); return;
        case SongSortCodeHighest: QzLib::Prefetch(&song->codeHighest); return;
        case SongSortDefault: QzLib::Prefetch(&song->songDefaultIndex); return;
        default: QzLib::Prefetch(song); return;
        }
    }
    static void FetchAhead(CSongInfoBase* const* range, size_t i, size_t n, uint32_t sortType) {
        if (i + kFar < n) Fetch(range[i + kFar], sortType, false);
        if (i + kNear < n) Fetch(range[i + kNear], sortType, true);
    }
};

namespace {

// The sorts below gather every key once into arrays of their own, sort there,
// and then move the songs once. Each orders exactly as the comparison does
// (SongGoesBefore) under the same algorithm as sorting the songs themselves,
// so that songs with equal keys end where that sort leaves them too.

void SortTexts(CSongInfoBase** range, size_t n, uint32_t sortType, int asc) {
    std::string pool;
    pool.reserve(n * 16);
    std::vector<size_t> at(n);
    std::vector<TextEntry> entries(n);
    std::string small;
    for (size_t i = 0; i < n; ++i) {
        KeyReader::FetchAhead(range, i, n, sortType);
        const std::string* text = KeyReader::Text(range[i], sortType);
        if (!text) {
            small = TextKey(range[i], sortType);
            text = &small;
        }
        // strcoll sees the text up to its first zero byte.
        const void* zero = std::memchr(text->data(), 0, text->size());
        const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text->data())
                                   : text->size();
        at[i] = pool.size();
        pool.append(text->data(), length);
        pool.push_back('\0');
        entries[i] = {PrefixOf(text->data(), length), static_cast<uint32_t>(i),
                      static_cast<uint32_t>(length)};
    }
    const char* bytes = pool.data();
    std::vector<CSongInfoBase*> sorted(n);
    if (PlainCollation()) {
        // Byte order, as std::string compares.
        auto less = [bytes, &at](const TextEntry& x, const TextEntry& y) {
            if (x.prefix != y.prefix) return x.prefix < y.prefix;
            const size_t common = std::min(x.length, y.length);
            if (common > 8) {
                const int c = std::memcmp(bytes + at[x.index] + 8, bytes + at[y.index] + 8, common - 8);
                if (c != 0) return c < 0;
            }
            return x.length < y.length;
        };
        if (asc)
            SortEntries(entries, less);
        else
            SortEntries(entries, [&less](const TextEntry& x, const TextEntry& y) { return less(y, x); });
        for (size_t i = 0; i < n; ++i) sorted[i] = range[entries[i].index];
    } else {
        // strxfrm keys do not always order as strcoll does (glibc's disagree
        // on some texts), so strcoll itself decides. Merge sort stays inside
        // the range should a locale's rules not be a strict weak order.
        std::vector<uint32_t> order(n);
        for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
        auto before = [bytes, &at](uint32_t x, uint32_t y) {
            return std::strcoll(bytes + at[x], bytes + at[y]) < 0;
        };
        if (asc)
            std::stable_sort(order.begin(), order.end(), before);
        else
            std::stable_sort(order.begin(), order.end(),
                             [&before](uint32_t x, uint32_t y) { return before(y, x); });
        for (size_t i = 0; i < n; ++i) sorted[i] = range[order[i]];
    }
    std::copy(sorted.begin(), sorted.end(), range);
}

void SortNumbers(CSongInfoBase** range, size_t n, uint32_t sortType, int asc) {
    // Every number key is a 32-bit value: each entry packs it (signed ones
    // biased to unsigned order) above the song's place, and the comparison
    // looks at the key alone, as with the key and the song side by side.
    const bool isSigned = KindOf(sortType) != KeyKind::Unsigned;
    std::vector<uint64_t> packed(n);
    for (size_t i = 0; i < n; ++i) {
        KeyReader::FetchAhead(range, i, n, sortType);
        const int64_t key = NumberKey(range[i], sortType);
        const uint32_t word = isSigned ? static_cast<uint32_t>(static_cast<int32_t>(key)) ^ 0x80000000u
                                       : static_cast<uint32_t>(key);
        packed[i] = static_cast<uint64_t>(word) << 32 | static_cast<uint32_t>(i);
    }
    // The default order is highest serial number first, whatever `asc` says.
    const bool ascending = KindOf(sortType) == KeyKind::Default ? false : asc != 0;
    if (ascending)
        SortEntries(packed, [](uint64_t x, uint64_t y) { return x >> 32 < y >> 32; });
    else
        SortEntries(packed, [](uint64_t x, uint64_t y) { return x >> 32 > y >> 32; });
    std::vector<CSongInfoBase*> sorted(n);
    for (size_t i = 0; i < n; ++i) sorted[i] = range[packed[i] & 0xFFFFFFFFu];
    std::copy(sorted.begin(), sorted.end(), range);
}

void SortAddTimes(CSongInfoBase** range, size_t n, int asc) {
    // Both times of every song, and whether it is in the cloud: the keys of
    // the common case, a list all local or all in the cloud, in one pass.
    std::vector<int32_t> added(n), upload(n);
    std::vector<uint8_t> cloud(n);
    size_t inCloud = 0;
    for (size_t i = 0; i < n; ++i) {
        KeyReader::FetchAhead(range, i, n, SongSortAddTime);
        const TimeKeys keys = AddTimeKeys(range[i]);
        added[i] = static_cast<int32_t>(keys.added);
        upload[i] = static_cast<int32_t>(keys.upload);
        cloud[i] = keys.cloud;
        inCloud += keys.cloud;
    }
    std::vector<CSongInfoBase*> sorted(n);
    if (inCloud == 0 || inCloud == n) {
        // One 32-bit key for every pair. Each entry packs the key (biased to
        // unsigned, inverted for descending) above the song's position, so
        // one sort of plain integers puts the keys in order and leaves songs
        // with equal keys in the order they stood.
        const std::vector<int32_t>& key = inCloud ? upload : added;
        std::vector<uint64_t> packed(n);
        for (size_t i = 0; i < n; ++i) {
            uint32_t biased = static_cast<uint32_t>(key[i]) ^ 0x80000000u;
            if (!asc) biased = ~biased;
            packed[i] = static_cast<uint64_t>(biased) << 32 | static_cast<uint32_t>(i);
        }
        SortByHighWord(packed);
        for (size_t i = 0; i < n; ++i) sorted[i] = range[packed[i] & 0xFFFFFFFFu];
    } else {
        // Mixing cloud and local songs, upload and add times can contradict
        // each other (a before b before c before a). Introsort may then run
        // past the range; merge sort stays inside it with any comparison.
        std::vector<std::pair<TimeKeys, CSongInfoBase*>> entries(n);
        for (size_t i = 0; i < n; ++i) entries[i] = {{cloud[i] != 0, upload[i], added[i]}, range[i]};
        std::stable_sort(entries.begin(), entries.end(), [asc](const auto& x, const auto& y) {
            return TimeBefore(x.first, y.first, asc);
        });
        for (size_t i = 0; i < n; ++i) sorted[i] = entries[i].second;
    }
    std::copy(sorted.begin(), sorted.end(), range);
}

}  // namespace

bool SongGoesBefore(const CSongInfoBase* a, const CSongInfoBase* b, uint32_t sortType, int asc) {
    switch (KindOf(sortType)) {
    case KeyKind::Text: {
        int c = std::strcoll(TextKey(a, sortType).c_str(), TextKey(b, sortType).c_str());
        return asc ? c < 0 : c > 0;
    }
    case KeyKind::Signed:
    case KeyKind::Unsigned: {
        int64_t ka = NumberKey(a, sortType), kb = NumberKey(b, sortType);
        return asc ? ka < kb : ka > kb;
    }
    case KeyKind::AddTime:
        return TimeBefore(AddTimeKeys(a), AddTimeKeys(b), asc);
    case KeyKind::Default:
        return NumberKey(a, sortType) > NumberKey(b, sortType);
    case KeyKind::None:
        return false;
    }
    return false;
}

void SortRange(std::vector<CSongInfoBase*>& songs, size_t first, size_t last,
               uint32_t sortType, int asc) {
    if (last > songs.size()) last = songs.size();
    if (first >= last || last - first < 2) return;
    const size_t n = last - first;
    CSongInfoBase** range = songs.data() + first;

    switch (KindOf(sortType)) {
    case KeyKind::None: return;
    case KeyKind::Text: SortTexts(range, n, sortType, asc); return;
    case KeyKind::Signed:
    case KeyKind::Unsigned:
    case KeyKind::Default: SortNumbers(range, n, sortType, asc); return;
    case KeyKind::AddTime: SortAddTimes(range, n, asc); return;
    }
}

void SortByHighWord(std::vector<uint64_t>& values) {
    const size_t n = values.size();
    if (n < 256) {
        std::sort(values.begin(), values.end());
        return;
    }
    // Four stable passes, one per byte of the high word, lowest first; a pass
    // whose byte is the same in every value is skipped. Equal high words keep
    // the order of their positions, which is the order of the low words.
    size_t counts[4][256] = {};
    for (uint64_t v : values)
        for (int b = 0; b < 4; ++b) ++counts[b][(v >> (32 + 8 * b)) & 0xFF];
    std::vector<uint64_t> other(n);
    uint64_t* from = values.data();
    uint64_t* to = other.data();
    for (int b = 0; b < 4; ++b) {
        size_t* count = counts[b];
        if (count[(from[0] >> (32 + 8 * b)) & 0xFF] == n) continue;
        size_t start = 0;
        for (int d = 0; d < 256; ++d) {
            const size_t c = count[d];
            count[d] = start;
            start += c;
        }
        for (size_t i = 0; i < n; ++i) to[count[(from[i] >> (32 + 8 * b)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != values.data()) std::copy(from, from + n, values.data());
}

void Shuffle(std::vector<CSongInfoBase*>& songs, int (*rng)()) {
    const size_t n = songs.size();
    if (n < 2) return;
    for (size_t i = 0; i < n; ++i) {
        size_t r = static_cast<size_t>(static_cast<unsigned>(rng())) % n;
        if (n >= 3 && r == i) r = (i == n - 1) ? i - 1 : i + 1;
        std::swap(songs[i], songs[r]);
        if (n == 2) break;
    }
}

uint32_t ReadUnsigned32(const std::string& text) {
    const char* p = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;
        }
    }
    if (overflow) return 0xFFFFFFFFu;
    uint32_t v = static_cast<uint32_t>(value);
    return negative ? static_cast<uint32_t>(0u - v) : v;
}

}  // namespace QzSorting

// ---------------------------------------------------------------------------

namespace {
const char kNoSongVector[] =
    "SortSongInfos\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xb8\xe8\xc7\xfa\xd0\xc5\xcf\xa2vector\xca\xa7\xb0\xdc";
}  // namespace

int CSongListMgr::SortSongInfos(CSongListBase* list, uint32_t& sortType, int& asc, int toDefault) {
    if (!_IsValid()) {
        _AlertError("SortSongInfos NotValid");
        return 0;
    }
    std::vector<CSongInfoBase*>* songs = nullptr;
    if (!_GetSongInfoVector_s(list, songs) || !songs) {
        _AlertError(kNoSongVector);
        return 0;
    }
    if (sortType == SongSortRandom) {
        QzSorting::Shuffle(*songs, &std::rand);
        list->SetSortType(SongSortRandom);
        return 1;
    }
    asc = 1;
    if (list->GetDwSortType() == sortType) {
        // The same column again flips the direction; with toDefault the turn
        // after descending goes back to the list's default order.
        if (toDefault && list->IsAscSort() == 0)
            sortType = SongSortDefault;
        else
            asc = list->IsAscSort() == 0 ? 1 : 0;
    }
    list->SetAscSort(asc);
    QzSorting::SortRange(*songs, 0, songs->size(), sortType, asc);
    list->SetSortType(sortType);
    return 1;
}

void CSongListMgr::SortSongInfos(std::vector<CSongInfoBase*>& songs, uint32_t& sortType, int& asc) {
    QzSorting::SortRange(songs, 0, songs.size(), sortType, asc);
}

int CSongListMgr::SortSongInfosInSpecialArea(CSongListBase* list, const uint32_t& sortType, int asc,
                                             uint32_t head, uint32_t tail) {
    std::vector<CSongInfoBase*>* songs = nullptr;
    if (!_GetSongInfoVector_s(list, songs) || !songs) {
        _AlertError(kNoSongVector);
        return 0;
    }
    if (sortType == SongSortRandom) return 0;
    list->SetAscSort(asc);
    list->SetSortType(sortType);
    // When head and tail together cover the whole list there is no middle
    // stretch left to sort.
    const size_t count = songs->size();
    const size_t first = std::min<size_t>(head, count);
    const size_t last = count - std::min<size_t>(tail, count);
    if (first < last) QzSorting::SortRange(*songs, first, last, sortType, asc);
    return 1;
}
