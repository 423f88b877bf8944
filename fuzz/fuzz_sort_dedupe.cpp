// Sorting, shuffling, sorting a middle stretch and duplicate removal, driven
// by the input against plain models of their rules: every sort leaves a
// permutation of the songs ordered by the sort type's key (first `head` and
// last `tail` songs untouched), the direction cycles as the rules say, and
// DeleteRepeat keeps exactly the songs the duplicate-key rule keeps, in order,
// leaving an index that still finds every survivor.

#include "FuzzCommon.h"

#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/SongInfoBase.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Joins zero to three parts, so empty and equal texts come up often. The mix of upper and lower
// case, two-byte characters and "1", "10", "9" separates byte order from alphabetical or numeric
// order. The modulus has to match the number of parts.
std::string Text(qzfuzz::Bytes& in) {
    static const char* const kParts[] = {"a", "B", "c", "\xd6\xd0", "\xce\xc4", " ", "1", "10", "9", "z"};
    std::string s;
    for (int n = in.U8() % 4; n > 0; --n) s += kParts[in.U8() % 10];
    return s;
}

// Makes bit-rate texts that strain a number parser: a comma, blank, minus sign or unit may stand
// anywhere, and "4294967296" is one more than 32 bits can hold. The modulus 9 is the size of the
// table.
std::string BpsText(qzfuzz::Bytes& in) {
    static const char* const kParts[] = {"1", "0", "9", ",", " ", "kbps", "-", "4294967296", "320"};
    std::string s;
    for (int n = in.U8() % 4; n > 0; --n) s += kParts[in.U8() % 9];
    return s;
}

// Builds one song from the input, drawing on small value ranges so that equal sort keys and
// duplicate songs are common. The bits of `flags` decide which resources exist; a resource's bytes
// are read only when its bit is set, so one flag shifts the meaning of all later input.
CSongInfoBase* MakeSong(qzfuzz::Bytes& in, int serial) {
    CSongInfoBase* song = new CSongInfoBase();
    song->SetSongName(Text(in));
    song->SetArtist(Text(in));
    song->SetAlbum(Text(in));
    const uint8_t flags = in.U8();
    // The cast to int8_t makes half of the byte values negative (0xFF becomes -1), so sorting is
    // tried on both sides of zero.
    song->SetPlayedTimes(static_cast<int8_t>(in.U8()));
    song->SetAddTime(static_cast<int8_t>(in.U8()));
    song->SetLastPlayTime(static_cast<int8_t>(in.U8()));
    song->SetCodeHighest(in.U8() % 5);
    song->SetHasRing(flags & 1);
    song->SetSongDefaultIndex(serial);
    if (flags & 2) song->SetMKV(new CNetResource());
    if (flags & 4) song->SetMP3(new CNetResource());
    if (flags & 8) {
        CNetResource* wma = new CNetResource();
        wma->SetPopularity(in.U8() % 120);
        wma->SetRid("MUSIC_" + std::to_string(in.U8() % 4));
        song->SetWMA(wma);
    }
    if (flags & 16) {
        CLocalResource* local = new CLocalResource();
        // Two spellings that differ only in case, or an empty path. With an empty path,
        // ModelDupKey passes over the local file and uses another key.
        local->SetPath(in.U8() & 1 ? "C:\\a.mp3" : (in.U8() & 1 ? "c:\\A.mp3" : ""));
        local->SetStartPos(in.U8() % 2);
        local->SetEndPos(in.U8() % 2);
        local->SetFileSize(static_cast<int8_t>(in.U8()));
        local->SetBps(BpsText(in));
        song->SetLocalRes(local);
    }
    if (flags & 32) {
        CCloudResource* cloud = new CCloudResource();
        cloud->SetSig(Sign(in.U8() % 3, in.U8() % 2));
        cloud->SetFileSize(static_cast<int8_t>(in.U8()));
        cloud->SetBps(BpsText(in));
        cloud->SetUploadTime(static_cast<int8_t>(in.U8()));
        song->SetCloudRes(cloud);
    }
    if (flags & 64) song->SetRid("MUSIC_" + std::to_string(in.U8() % 4));
    return song;
}

// ---- the model's keys -------------------------------------------------------

std::string ModelText(const CSongInfoBase* s, uint32_t type) {
    switch (type) {
        case 0: return s->GetSongName();
        case 1: return s->GetArtist();
        case 2: return s->GetAlbum();
        case 6: return s->GetMKV() ? "2" : "0";
        case 7: return s->GetMP3() ? "1" : "0";
        case 8: return s->GetAPE() ? "1" : "0";
        // Popularity is compared as text, not as a number: "10" sorts before "9" because strcmp
        // stops at the first differing byte.
        case 9: return s->GetWMA() ? std::to_string(s->GetWMA()->GetPopularity()) : "0";
        case 10: return s->IfHasRing() ? "1" : "0";
    }
    return "";
}

// strtoul of a 32-bit "unsigned long": a magnitude beyond 32 bits saturates;
// a minus sign negates in 32 bits.
uint32_t Strtoul32(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ') ++p;
    bool minus = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint64_t v = 0;
    // Capping at 2^33 keeps a long run of digits from overflowing 64 bits while staying above the
    // 32-bit limit tested next.
    for (; *p >= '0' && *p <= '9'; ++p) v = std::min<uint64_t>(v * 10 + (*p - '0'), 1ull << 33);
    // Tested before the sign is applied, so "-4294967296" saturates to 4294967295 as well, while
    // "-1" reaches the same value by negation. "320,9" stops at the comma and gives 320.
    if (v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    return minus ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// For size and bit rate (13 and 14) the local file wins over the cloud copy, and a song with
// neither counts as 0. The 64-bit result holds both negative sizes and the full unsigned range of
// Strtoul32.
int64_t ModelNumber(const CSongInfoBase* s, uint32_t type) {
    switch (type) {
        case 3: return s->GetPlayedTimes();
        case 5: return s->GetLastPlayTime();
        case 12: return s->GetCodeHighest();
        case 13:
            return s->GetLocalRes() ? s->GetLocalRes()->GetFileSize()
                                    : s->GetCloudRes() ? s->GetCloudRes()->GetFileSize() : 0;
        case 14:
            return Strtoul32(s->GetLocalRes() ? s->GetLocalRes()->GetBps()
                                              : s->GetCloudRes() ? s->GetCloudRes()->GetBps() : "");
        case 15: return s->GetSongDefaultIndex();
    }
    return 0;
}

bool IsText(uint32_t t) { return t <= 2 || (t >= 6 && t <= 10); }
bool IsNumber(uint32_t t) { return t == 3 || t == 5 || (t >= 12 && t <= 15); }

// Whether `a` must go before `b`; types without a strict weak order (the add
// time of mixed cloud and local songs, random) never get here.
bool ModelBefore(const CSongInfoBase* a, const CSongInfoBase* b, uint32_t type, int asc) {
    if (IsText(type)) {
        int c = std::strcmp(ModelText(a, type).c_str(), ModelText(b, type).c_str());
        return asc ? c < 0 : c > 0;
    }
    if (type == 4) {
        // Upload times count only when both songs are in the cloud. Mixed lists can therefore form
        // a circle: A (upload 1, added 9) goes before B (upload 2, added 3), B before local C
        // (added 5), and C before A.
        bool cloud = a->GetCloudRes() && b->GetCloudRes();
        int64_t ka = cloud ? a->GetCloudRes()->GetUploadTime() : a->GetAddTime();
        int64_t kb = cloud ? b->GetCloudRes()->GetUploadTime() : b->GetAddTime();
        return asc ? ka < kb : ka > kb;
    }
    // Type 15 ignores `asc`: the higher default index goes first in either direction.
    if (type == 15) return ModelNumber(a, type) > ModelNumber(b, type);
    int64_t ka = ModelNumber(a, type), kb = ModelNumber(b, type);
    return asc ? ka < kb : ka > kb;
}

// Tells whether the range can be checked for order at all. Types 11, 16 and 17 have no key here,
// and type 4 has one only if the range holds nothing but cloud songs or none.
bool HasOrder(const std::vector<CSongInfoBase*>& songs, size_t first, size_t last, uint32_t type) {
    if (IsText(type) || IsNumber(type)) return true;
    if (type != 4) return false;
    size_t cloud = 0;
    for (size_t i = first; i < last; ++i) cloud += songs[i]->GetCloudRes() != nullptr;
    return cloud == 0 || cloud == last - first;
}

void CheckSorted(const std::vector<CSongInfoBase*>& before, const std::vector<CSongInfoBase*>& after,
                 size_t first, size_t last, uint32_t type, int asc, bool reorders) {
    QZ_FUZZ_CHECK(after.size() == before.size());
    // Comparing the pointers as multisets shows that no song was lost, added or doubled, whatever
    // the order.
    QZ_FUZZ_CHECK(std::multiset<CSongInfoBase*>(after.begin(), after.end()) ==
                  std::multiset<CSongInfoBase*>(before.begin(), before.end()));
    for (size_t i = 0; i < after.size(); ++i)
        if (i < first || i >= last || !reorders) QZ_FUZZ_CHECK(after[i] == before[i]);
    if (reorders && HasOrder(before, first, last, type))
        for (size_t i = first; i + 1 < last; ++i) QZ_FUZZ_CHECK(!ModelBefore(after[i + 1], after[i], type, asc));
}

// The first rule that fits gives the key: path and play range for a local file without a cloud
// copy, such as "C:\a.mp3-0-1"; then the cloud signature, such as "2.1"; then the rid.
std::string ModelDupKey(const CSongInfoBase* s) {
    const CLocalResource* local = s->GetLocalRes();
    const CCloudResource* cloud = s->GetCloudRes();
    if (local && !cloud && !local->GetPath().empty())
        return local->GetPath() + "-" + std::to_string(local->GetStartPos()) + "-" +
               std::to_string(local->GetEndPos());
    if (cloud) return std::to_string(cloud->GetSig().sign1) + "." + std::to_string(cloud->GetSig().sign2);
    return s->GetRid();
}

std::vector<CSongInfoBase*> ModelDeleteRepeat(std::vector<CSongInfoBase*> songs, CSongInfoBase* keep,
                                              int keepFirst) {
    // Reversing before and after the walk turns "keep the first" into "keep the last" without
    // changing the order of the survivors. For keys A, B, A the result is A, B with `keepFirst`
    // set, and B, A without it.
    if (!keepFirst) std::reverse(songs.begin(), songs.end());
    std::set<std::string> seen;
    std::vector<CSongInfoBase*> out;
    const std::string keepKey = keep ? ModelDupKey(keep) : "";
    for (CSongInfoBase* s : songs) {
        // `keep` is matched by pointer before its key is looked at, so it survives even when an
        // equal song stands ahead of it. Other songs with its key are dropped, also when `keep` is
        // not in the list.
        if (keep && s == keep) {
            out.push_back(s);
            continue;
        }
        const std::string key = ModelDupKey(s);
        if (keep && key == keepKey) continue;
        if (seen.insert(key).second) out.push_back(s);
    }
    if (!keepFirst) std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

QZ_FUZZ_QUIET_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Bytes in(data, size);
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    CSongListBase list;
    list.SetBuildIndex(in.U8() & 1);
    const int count = in.U8() % 24;
    for (int i = 0; i < count; ++i) list.InsertOneSong(-1, MakeSong(in, count - i + in.U8() % 3), 0);
    // Never inserted into the list, so it can serve as a `keep` that the list does not hold, and
    // it must be deleted here at the end.
    CSongInfoBase* outsider = MakeSong(in, 0);
    // These two follow the sort state the list should have, and carry over from round to round
    // because the next direction depends on the last sort.
    uint32_t listType = list.GetDwSortType();
    int listAsc = list.IsAscSort();

    for (int round = 0; round < 6 && !in.empty(); ++round) {
        std::vector<CSongInfoBase*>& songs = *list.GetSongInfoVector();
        // `songs` is the list's live vector, so the order before the operation has to be copied.
        const std::vector<CSongInfoBase*> before = songs;
        const uint8_t op = in.U8();
        uint32_t type = in.U8() % 18;
        if (op % 3 == 0) {
            int asc = in.U8() & 1;
            const int toDefault = in.U8() & 1;
            const int ascIn = asc;
            uint32_t expectType = type;
            int expectAsc = 1;
            // A new type starts ascending; repeating it flips the direction. With `toDefault` set,
            // a repeat after descending goes to type 15 instead: asking for type 2 three times
            // gives 2 up, 2 down, then 15.
            if (type != 11 && listType == type) {
                if (toDefault && listAsc == 0) expectType = 15;
                else expectAsc = listAsc == 0 ? 1 : 0;
            }
            QZ_FUZZ_CHECK(mgr.SortSongInfos(&list, type, asc, toDefault) == 1);
            if (type == 11) {
                // Type 11 leaves `asc` alone, and `listAsc` is not updated. That is harmless,
                // since any other type asked for next differs from 11 and starts ascending.
                QZ_FUZZ_CHECK(asc == ascIn);
                CheckSorted(before, songs, 0, songs.size(), type, asc, true);
                listType = 11;
            } else {
                QZ_FUZZ_CHECK(type == expectType && asc == expectAsc);
                listType = expectType;
                listAsc = expectAsc;
                // `type` and `asc` were rewritten by the sort, so the check uses the order really
                // applied. Types above 15 must leave the songs where they were.
                CheckSorted(before, songs, 0, songs.size(), type, asc, type <= 15);
            }
            QZ_FUZZ_CHECK(list.GetDwSortType() == listType);
            if (type != 11) QZ_FUZZ_CHECK(list.IsAscSort() == listAsc);
        } else if (op % 3 == 1) {
            const int asc = in.U8() & 1;
            const uint32_t head = in.U8() % 8, tail = in.U8() % 8;
            const int result = mgr.SortSongInfosInSpecialArea(&list, type, asc, head, tail);
            // A refused request must not touch the tracked state either, hence the `continue`
            // before it is updated.
            if (type == 11) {
                QZ_FUZZ_CHECK(result == 0 && songs == before);
                continue;
            }
            QZ_FUZZ_CHECK(result == 1);
            listType = type;
            listAsc = asc;
            // Both ends are clamped so the subtraction cannot wrap. With 5 songs, head 4 and tail
            // 3, `first` is 4 and `last` is 2; the larger is passed as the end, giving an empty
            // range in which nothing may move.
            const size_t first = std::min<size_t>(head, songs.size());
            const size_t last = songs.size() - std::min<size_t>(tail, songs.size());
            CheckSorted(before, songs, first, std::max(first, last), type, asc, type <= 15);
        } else {
            const uint8_t pick = in.U8();
            CSongInfoBase* keep = nullptr;
            if (pick % 3 == 1 && !songs.empty()) keep = songs[pick % songs.size()];
            if (pick % 3 == 2) keep = outsider;
            const int keepFirst = in.U8() & 1;
            // Worked out before DeleteRepeat runs, because the model reads the keys through the
            // song pointers. Afterwards only the pointers are compared.
            const std::vector<CSongInfoBase*> expect = ModelDeleteRepeat(before, keep, keepFirst);
            const int result = mgr.DeleteRepeat(&list, keep, keepFirst);
            QZ_FUZZ_CHECK(result == (expect.size() < before.size() ? 1 : 0));
            QZ_FUZZ_CHECK(songs == expect);
            for (CSongInfoBase* s : songs) QZ_FUZZ_CHECK(list.HitTest(s));
        }
    }
    delete outsider;
    return 0;
}
