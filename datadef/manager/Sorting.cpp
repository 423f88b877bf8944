// Sorting, shuffling and sorting a middle stretch of a list's songs.

#include "datadef/manager/SongListMgr.h"
#include "datadef/manager/SongSort.h"
#include "datadef/manager/SortingImpl.h"
#include "datadef/list/SongListBase.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/Sign.h"
#include "datadef/song/SongInfoBase.h"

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

// The text as strcoll sees it: up to its first zero byte. Under plain
// collation std::string's byte order of these is strcoll's order.
std::string CollationText(std::string text) {
    text.resize(std::strlen(text.c_str()));
    return text;
}

template <typename Entry, typename Less>
void SortEntries(std::vector<Entry>& entries, Less less) {
    std::sort(entries.begin(), entries.end(), less);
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
    case KeyKind::None:
        return;
    case KeyKind::Text: {
        // Keys in one array and a permutation of indices sorted over them:
        // the sort moves 4-byte indices instead of strings.
        std::vector<std::string> keys;
        keys.reserve(n);
        for (size_t i = 0; i < n; ++i) keys.push_back(CollationText(TextKey(range[i], sortType)));
        std::vector<uint32_t> order(n);
        for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
        if (PlainCollation()) {
            if (asc)
                SortEntries(order, [&keys](uint32_t x, uint32_t y) { return keys[x] < keys[y]; });
            else
                SortEntries(order, [&keys](uint32_t x, uint32_t y) { return keys[y] < keys[x]; });
        } else {
            // strxfrm keys do not always order as strcoll does (glibc's
            // disagree on some texts), so strcoll itself decides. Merge sort
            // stays inside the range should a locale's rules not be a strict
            // weak order; equal texts end in no defined order either way.
            auto before = [&keys](uint32_t x, uint32_t y) {
                return std::strcoll(keys[x].c_str(), keys[y].c_str()) < 0;
            };
            if (asc)
                std::stable_sort(order.begin(), order.end(), before);
            else
                std::stable_sort(order.begin(), order.end(),
                                 [&before](uint32_t x, uint32_t y) { return before(y, x); });
        }
        std::vector<CSongInfoBase*> sorted(n);
        for (size_t i = 0; i < n; ++i) sorted[i] = range[order[i]];
        std::copy(sorted.begin(), sorted.end(), range);
        return;
    }
    case KeyKind::Signed:
    case KeyKind::Unsigned:
    case KeyKind::Default: {
        std::vector<std::pair<int64_t, CSongInfoBase*>> entries;
        entries.reserve(n);
        for (size_t i = 0; i < n; ++i) entries.emplace_back(NumberKey(range[i], sortType), range[i]);
        // The default order is highest serial number first, whatever `asc` says.
        bool ascending = KindOf(sortType) == KeyKind::Default ? false : asc != 0;
        if (ascending)
            SortEntries(entries, [](const auto& x, const auto& y) { return x.first < y.first; });
        else
            SortEntries(entries, [](const auto& x, const auto& y) { return x.first > y.first; });
        for (size_t i = 0; i < n; ++i) range[i] = entries[i].second;
        return;
    }
    case KeyKind::AddTime: {
        std::vector<std::pair<TimeKeys, CSongInfoBase*>> entries;
        entries.reserve(n);
        size_t inCloud = 0;
        for (size_t i = 0; i < n; ++i) {
            entries.emplace_back(AddTimeKeys(range[i]), range[i]);
            if (entries.back().first.cloud) ++inCloud;
        }
        if (inCloud == 0 || inCloud == n) {
            // One 32-bit key for every pair. Each entry packs the key (biased
            // to unsigned, inverted for descending) above the song's position,
            // so one sort of plain integers puts the keys in order and leaves
            // songs with equal keys in the order they stood.
            std::vector<uint64_t> packed;
            packed.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                const int64_t key = inCloud ? entries[i].first.upload : entries[i].first.added;
                uint32_t biased = static_cast<uint32_t>(static_cast<int32_t>(key)) ^ 0x80000000u;
                if (!asc) biased = ~biased;
                packed.push_back(static_cast<uint64_t>(biased) << 32 | static_cast<uint32_t>(i));
            }
            SortByHighWord(packed);
            for (size_t i = 0; i < n; ++i) range[i] = entries[packed[i] & 0xFFFFFFFFu].second;
            return;
        } else {
            // Mixing cloud and local songs, upload and add times can contradict
            // each other (a before b before c before a). Introsort may then run
            // past the range; merge sort stays inside it with any comparison.
            std::stable_sort(entries.begin(), entries.end(), [asc](const auto& x, const auto& y) {
                return TimeBefore(x.first, y.first, asc);
            });
        }
        for (size_t i = 0; i < n; ++i) range[i] = entries[i].second;
        return;
    }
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
