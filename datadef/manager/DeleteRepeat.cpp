// Removing songs that occur more than once in a list.

#include "datadef/manager/SongListMgr.h"
#include "datadef/manager/SortingImpl.h"
#include "datadef/list/SongListBase.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/Sign.h"
#include "datadef/song/SongInfoBase.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

namespace QzSorting {

std::string DuplicateKey(const CSongInfoBase* song) {
    if (!song) return std::string();
    const CLocalResource* local = song->GetLocalRes();
    const CCloudResource* cloud = song->GetCloudRes();
    if (local && !cloud) {
        std::string path = local->GetPath();
        if (!path.empty()) {
            char tail[32];
            std::snprintf(tail, sizeof tail, "-%d-%d", static_cast<int>(local->GetStartPos()),
                          static_cast<int>(local->GetEndPos()));
            return path + tail;
        }
    }
    if (cloud) {
        Sign sig = cloud->GetSig();
        char text[32];
        std::snprintf(text, sizeof text, "%" PRIu32 ".%" PRIu32, static_cast<uint32_t>(sig.sign1),
                      static_cast<uint32_t>(sig.sign2));
        return text;
    }
    return song->GetRid();
}

}  // namespace QzSorting

int CSongListMgr::DeleteRepeat(CSongListBase* list, CSongInfoBase* keep, int keepFirst) {
    if (!_IsValid()) {
        _AlertError("DeleteRepeat NotValid");
        return 0;
    }
    std::vector<CSongInfoBase*>* songs = nullptr;
    if (!_GetSongInfoVector_s(list, songs) || !songs) {
        _AlertError(
            "DeleteRepeat\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xb8\xe8\xc7\xfa\xd0\xc5\xcf\xa2vector"
            "\xca\xa7\xb0\xdc");
        return 0;
    }

    // The keys seen so far belong to this call alone, so managers on different
    // threads never share them.
    struct Walk {
        CSongInfoBase* keep;
        std::string keepKey;
        std::unordered_set<std::string> seen;
    } walk{keep, keep ? QzSorting::DuplicateKey(keep) : std::string(), {}};
    walk.seen.reserve(songs->size());

    auto doomed = [](int, CSongInfoBase* song, void* context) -> bool {
        Walk& w = *static_cast<Walk*>(context);
        if (!song || song == w.keep) return false;
        std::string key = QzSorting::DuplicateKey(song);
        if (w.keep && key == w.keepKey) return true;
        return !w.seen.insert(std::move(key)).second;
    };

    // Walking from the last song makes the last occurrence the one that stays.
    if (!keepFirst) std::reverse(songs->begin(), songs->end());
    unsigned int removed = list->DeleteSongsIf(doomed, &walk);
    if (!keepFirst) std::reverse(songs->begin(), songs->end());
    if (removed == 0) return 0;

    // A removed song may have held the index entry of a key that a surviving
    // song shares; rebuilding from the survivors keeps every key findable.
    if (list->IsBuildIndex()) list->TryBuildIndex();
    return 1;
}
