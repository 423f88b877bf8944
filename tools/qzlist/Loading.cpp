#include "Loading.h"

#include "Progress.h"
#include "Text.h"

#include <deque>

namespace qzlist {
namespace {

// The lists the loader takes: the song lists below the list groups, the
// history and the now-playing group (the library's own walk decides; this
// only counts them for the progress line).
std::vector<CSongListBase*> SongLists(CSongListBase* top) {
    std::vector<CSongListBase*> lists;
    std::deque<CSongListBase*> work{top};
    while (!work.empty()) {
        CSongListBase* l = work.front();
        work.pop_front();
        if (l->IsSongListNode()) lists.push_back(l);
        if (l->IsSongListParent())
            for (CSongListBase* c : *l->GetChildrenVector()) work.push_back(c);
    }
    return lists;
}

// Hears the loader on the owning thread, while the queue is pumped.
class Listener : public IListLoadingListener {
public:
    Listener(Progress& bar, CSongListBase* top) : bar_(bar), top_(top) {}
    int OnListLoadingProgress(CSongListBase*, unsigned int loaded, unsigned int) override {
        songs_ = loaded;
        return 0;
    }
    int OnListLoadingStateChanged(CSongListBase* list, int, int) override {
        // The closing record is handed to the top list: not one of the lists.
        if (list != top_) bar_.Step(ToUtf8(list->GetFullName()), songs_);
        return 0;
    }
    int OnTreeLoadingComplete(int success, CSongListBase*) override {
        done = true;
        complete = success != 0;
        return 0;
    }
    bool done = false;
    bool complete = false;

private:
    Progress& bar_;
    CSongListBase* top_;
    unsigned int songs_ = 0;
};

}  // namespace

void LoadSongs(CSongListMgr& mgr, CSongListBase* top, LoadMethod method, bool progress) {
    const std::vector<CSongListBase*> lists = SongLists(top);
    Progress bar(progress, lists.size());
    if (method == LoadMethod::OnDemand) {
        // Each list reads its file when first touched; touch them in turn.
        for (CSongListBase* l : lists) bar.Step(ToUtf8(l->GetFullName()), l->GetSongInfoVector()->size());
        bar.Done(true);
        return;
    }
    mgr.SetLoadingMethod(method == LoadMethod::Worker ? LoadMethodWorker : LoadMethodOverlapped);
    if (mgr.GetLoadMethod() == LoadMethodNone) {
        bar.Done(true);  // no song list to load
        return;
    }
    CWorkQueue queue;
    Listener listener(bar, top);
    if (!mgr.StartLoading(&queue, &listener)) {
        mgr.SetLoadingMethod(LoadMethodNone);
        throw Error("the background loader could not start");
    }
    // A tree of any size arrives in well under this; a loader that never
    // finishes is a fault, not a wait.
    const uint32_t kLimitMs = 10 * 60 * 1000;
    const bool arrived = queue.RunUntil([&] { return listener.done; }, kLimitMs);
    queue.Stop();
    bar.Done(arrived && listener.complete);
    if (!arrived) throw Error("the background loader did not finish");
}

}  // namespace qzlist
