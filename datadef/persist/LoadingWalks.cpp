// The four walks of the loader over the tree: breadth-first from a start
// list, descending only into song-list parents (the root, the top list and
// the list groups), so the radio and CD groups keep loading on demand.

#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"

#include <cstddef>
#include <vector>

namespace {

constexpr size_t kReserve = 100;

// Applies `action` to every list of the walk; the number of lists it changed.
template <typename Action>
int WalkTree(CSongListBase* start, Action action) {
    if (!start) return 0;
    std::vector<CSongListBase*> work;
    work.reserve(kReserve);
    work.push_back(start);
    int changed = 0;
    for (size_t i = 0; i < work.size(); ++i) {
        CSongListBase* list = work[i];
        if (action(list)) ++changed;
        if (list->IsSongListParent()) {
            for (CSongListBase* child : *list->GetChildrenVector())
                if (child) work.push_back(child);
        }
    }
    return changed;
}

}  // namespace

int CSongListMgr::QueueSongLists() {
    return WalkTree(rootList, [](CSongListBase* list) {
        if (!list->IsSongListNode()) return false;
        list->SetLoadingState(ListLoadingInProgress);
        return true;
    });
}

int CSongListMgr::CollectQueuedLists(CSongListBase* start, std::vector<CSongListBase*>& out) {
    out.reserve(kReserve);
    return WalkTree(start, [&out](CSongListBase* list) {
        if (!list->IsSongListNode()) return false;
        list->SetLoadingState(ListLoadingInProgress);
        out.push_back(list);
        return true;
    });
}

int CSongListMgr::UnqueueSongLists() {
    return WalkTree(rootList, [](CSongListBase* list) {
        if (list->GetLoadingState() != ListLoadingInProgress) return false;
        list->SetLoadingState(ListLoadingIdle);
        return true;
    });
}

int CSongListMgr::MarkTreeLoaded() {
    return WalkTree(rootList, [](CSongListBase* list) {
        list->SetLoadingState(ListLoadingComplete);
        return true;
    });
}
