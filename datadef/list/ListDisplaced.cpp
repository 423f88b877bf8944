// Contents displaced when a list reads its file over contents already in
// memory. A caller may still hold them, so the list keeps them alive; but
// once one passes to another owner (a song destroyed by DeleteSongs, taken by
// another list or by the caller, a node detached or attached elsewhere) it is
// no longer the list's to destroy.
//
// A song's owner field may name a list that is long gone (songs handed back
// keep it), so displaced songs are recorded process-wide, song -> list, and
// a list destroys only the displaced songs that the record still gives it.
// The record is empty almost always: every lookup is skipped while it is.

#include "datadef/list/SongListBase.h"

#include "datadef/host/platform/NoDestructorImpl.h"
#include "datadef/song/SongInfoBase.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

struct DisplacedSongs {
    std::mutex lock;
    std::unordered_map<const CSongInfoBase*, const CSongListBase*> holder;  // guarded by lock
    // Size of `holder`, read without the lock to skip lookups.
    std::atomic<size_t> count{0};
};

// Lists are destroyed on threads nobody joins (a deleted tree, the loader's
// copy): the record is never destroyed.
DisplacedSongs& Displaced() {
    static QzPlatform::NoDestructor<DisplacedSongs> record;
    return *record;
}

}  // namespace

void CSongListBase::HoldDisplacedSong(CSongInfoBase* song) {
    if (!song) return;
    DisplacedSongs& d = Displaced();
    std::lock_guard<std::mutex> lock(d.lock);
    d.holder[song] = this;
    d.count.store(d.holder.size(), std::memory_order_release);
    displacedSongs.push_back(song);
}

void CSongListBase::ForgetDisplacedSong(const CSongInfoBase* song, const CSongListBase* holder) {
    DisplacedSongs& d = Displaced();
    if (!song || d.count.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> lock(d.lock);
    auto it = d.holder.find(song);
    if (it == d.holder.end() || (holder && it->second != holder)) return;
    d.holder.erase(it);
    d.count.store(d.holder.size(), std::memory_order_release);
}

void CSongListBase::ForgetDisplacedSongs(const std::vector<CSongInfoBase*>& songs) {
    if (Displaced().count.load(std::memory_order_acquire) == 0) return;
    for (const CSongInfoBase* song : songs) ForgetDisplacedSong(song, nullptr);
}

void CSongListBase::HoldDisplacedChild(CSongListBase* child) {
    if (!child) return;
    const bool ownedClone =
        std::find(virtualClones.begin(), virtualClones.end(), child) != virtualClones.end();
    if (child->virtualFlag && !ownedClone) {
        // A virtual child is its maker's: it only leaves the tree.
        if (child->parent == this) child->parent = nullptr;
        return;
    }
    virtualClones.erase(std::remove(virtualClones.begin(), virtualClones.end(), child),
                        virtualClones.end());
    displacedChildren.push_back(child);
}

void CSongListBase::ForgetDisplacedChild(CSongListBase* child) {
    if (!child || !child->parent) return;
    std::vector<CSongListBase*>& held = child->parent->displacedChildren;
    held.erase(std::remove(held.begin(), held.end(), child), held.end());
}

void CSongListBase::DestroyDisplaced() {
    std::vector<CSongListBase*> nodes;
    nodes.swap(displacedChildren);
    for (CSongListBase* node : nodes) delete node;

    std::vector<CSongInfoBase*> mine;
    if (!displacedSongs.empty()) {
        DisplacedSongs& d = Displaced();
        std::lock_guard<std::mutex> lock(d.lock);
        for (CSongInfoBase* song : displacedSongs) {
            auto it = d.holder.find(song);
            if (it == d.holder.end() || it->second != this) continue;
            d.holder.erase(it);
            mine.push_back(song);
        }
        d.count.store(d.holder.size(), std::memory_order_release);
        displacedSongs.clear();
    }
    for (CSongInfoBase* song : mine) delete song;
}

size_t CSongListBase::TakeOutVirtualLists() {
    size_t taken = 0;
    std::vector<CSongListBase*> walk{this};
    while (!walk.empty()) {
        CSongListBase* node = walk.back();
        walk.pop_back();
        for (std::vector<CSongListBase*>* kids : {&node->children, &node->displacedChildren}) {
            for (size_t i = 0; i < kids->size();) {
                CSongListBase* child = (*kids)[i];
                const bool hosts = child && child->virtualFlag &&
                                   std::find(node->virtualClones.begin(), node->virtualClones.end(),
                                             child) == node->virtualClones.end();
                if (!hosts) {
                    if (child) walk.push_back(child);
                    ++i;
                    continue;
                }
                kids->erase(kids->begin() + i);
                if (child->parent == node) child->parent = nullptr;
                ++taken;
            }
        }
    }
    return taken;
}
