#include "Loading.h"

#include "Progress.h"
#include "Text.h"

#include <deque>

namespace qzlist {

// Interim: the song lists load on demand, one after the other, until the
// background loader is wired in.
void LoadSongs(CSongListMgr& mgr, CSongListBase* top, LoadMethod method, bool progress) {
    std::vector<CSongListBase*> lists;
    std::deque<CSongListBase*> work{top};
    while (!work.empty()) {
        CSongListBase* l = work.front();
        work.pop_front();
        if (l->IsSongListNode()) lists.push_back(l);
        if (l->IsSongListParent())
            for (CSongListBase* c : *l->GetChildrenVector()) work.push_back(c);
    }
    Progress bar(progress, lists.size());
    for (CSongListBase* l : lists) bar.Step(ToUtf8(l->GetFullName()), l->GetSongInfoVector()->size());
    bar.Done(true);
}

}  // namespace qzlist
