// Weak play-list handles: entries, holder records and the manager's table.

#include "datadef/persist/PlaylistHandle.h"

#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <unordered_set>

namespace {

// Strong holder records are filed under this tag. Adding and releasing must use the same one,
// because RemoveHolder matches the tag as well as the owner.
const char kManagerTag[] = "SongListMgr";

// The manager's lists are owned by the tree, never by an entry.
void KeepTarget(handle_entry*, void*) {}

// strncpy writes no terminator when the source fills the space, so the last byte is set by hand: a
// 70-byte text keeps its first 63 bytes. A null source gives the empty text.
void CopyCut(char (&dst)[64], const char* src) {
    std::strncpy(dst, src ? src : "", sizeof dst - 1);
    dst[sizeof dst - 1] = '\0';
}

// A handle is the entry's own address under another type, so these casts only relabel the pointer,
// and a handle stays usable just as long as its entry exists.
handle_entry* EntryOf(handle_weak* handle) { return reinterpret_cast<handle_entry*>(handle); }
handle_weak* HandleOf(handle_entry* entry) { return reinterpret_cast<handle_weak*>(entry); }

}  // namespace

namespace QzHandle {

void AddHolder(handle_holder*& list, void* owner, const char* tag) {
    if (!owner) return;
    auto* rec = static_cast<handle_holder*>(std::calloc(1, sizeof(handle_holder)));
    if (!rec) return;  // bookkeeping only; the counts still hold
    rec->owner = owner;
    CopyCut(rec->tag, tag);
    rec->next = list;
    list = rec;
}

void RemoveHolder(handle_holder*& list, void* owner, const char* tag) {
    if (!owner) return;
    const char* text = tag ? tag : "";  // a null tag is the empty tag
    // `link` is the address of the pointer that leads to the current record, so unlinking the
    // first record or a later one is the same assignment.
    for (handle_holder** link = &list; *link; link = &(*link)->next) {
        handle_holder* rec = *link;
        if (rec->owner == owner && std::strcmp(rec->tag, text) == 0) {
            *link = rec->next;
            std::free(rec);
            return;
        }
    }
}

int CountHolders(const handle_holder* list) {
    int n = 0;
    for (; list; list = list->next) ++n;
    return n;
}

handle_entry* AddStrongRef(handle_entry* entry, void* owner) {
    // An entry whose list is gone cannot be revived by a new strong reference.
    if (!entry || !entry->target) return nullptr;
    entry->strongCount.fetch_add(1);
    AddHolder(entry->strongHolders, owner, kManagerTag);
    return entry;
}

int32_t ReleaseStrongRef(handle_entry* entry, void* owner) {
    if (!entry) return 0;
    RemoveHolder(entry->strongHolders, owner, kManagerTag);
    // fetch_sub returns the count before the subtraction, so only the call that takes it from 1 to
    // 0 runs the deleter.
    const int32_t now = entry->strongCount.fetch_sub(1) - 1;
    if (now == 0) {
        if (entry->deleter)
            entry->deleter(entry, entry->target);
        else
            delete entry->target;
        // The null target marks the entry as emptied: OpenHandleWeak2 no longer matches it and
        // OnListDelete skips it.
        entry->target = nullptr;
    }
    return now;
}

handle_entry* AddWeakRef(handle_entry* entry, void* owner, const char* tag) {
    if (!entry) return nullptr;
    entry->weakCount.fetch_add(1);
    AddHolder(entry->weakHolders, owner, tag);
    return entry;
}

int32_t ReleaseWeakRef(handle_entry* entry, void* owner, const char* tag) {
    if (!entry) return 0;
    RemoveHolder(entry->weakHolders, owner, tag);
    // A close without a matching open must not drive the count below zero,
    // or the entry could never be disposed of.
    int32_t cur = entry->weakCount.load();
    // A failed exchange reloads `cur`, so the loop retries with the fresh count. From 2 it stores
    // 1 and returns 1; from 0 it stores nothing and returns 0.
    while (cur > 0 && !entry->weakCount.compare_exchange_weak(cur, cur - 1)) {
    }
    const int32_t now = cur > 0 ? cur - 1 : 0;
    // This may free the entry, so the result is worked out beforehand.
    DestroyWhenReleased(entry);
    return now;
}

void DestroyWhenReleased(handle_entry* entry) {
    if (!entry || entry->strongCount.load() != 0 || entry->weakCount.load() != 0) return;
    // Records left by opens that were never matched by a close go here, through std::free because
    // AddHolder takes them from calloc.
    for (handle_holder** list : {&entry->strongHolders, &entry->weakHolders}) {
        while (handle_holder* rec = *list) {
            *list = rec->next;
            std::free(rec);
        }
    }
    // The callback takes over the deletion as well: playlist_handle_onentdestroy deletes the entry
    // itself.
    if (entry->onDestroy)
        entry->onDestroy(entry);
    else
        delete entry;
}

}  // namespace QzHandle

handle_weak* CSongListMgr::OpenHandleWeak2(void* owner, const char* tag, CSongListBase* list) {
    if (!list) return nullptr;
    for (handle_entry* entry : handleTable)
        if (entry->target == list) return HandleOf(QzHandle::AddWeakRef(entry, owner, tag));

    // Climbs to the top to prove that the list belongs to this manager; the root itself passes at
    // once.
    CSongListBase* p = list;
    while (p && p != rootList) p = p->GetParent();
    if (!p) return nullptr;  // not in this manager's tree

    auto* entry = new (std::nothrow) handle_entry();
    if (!entry) return nullptr;
    entry->deleter = KeepTarget;
    entry->onDestroy = &CSongListMgr::playlist_handle_onentdestroy;
    CSongListBase* parent = list->GetParent();
    // A list "Live" under "Rock" gives "Rock->Live"; without a parent it gives "->Live".
    const std::string path = (parent ? parent->GetName() : std::string()) + "->" + list->GetName();
    CopyCut(entry->listPath, path.c_str());
    entry->manager = this;
    // The target must be set before AddStrongRef, which refuses an entry without one. A new entry
    // then holds the manager's strong reference and the caller's weak one.
    entry->target = list;
    QzHandle::AddStrongRef(entry, this);
    handleTable.push_back(entry);
    return HandleOf(QzHandle::AddWeakRef(entry, owner, tag));
}

handle_weak* CSongListMgr::OpenHandleWeak(void* owner, const char* tag, const std::string& first,
                                          const std::string& second) {
    const std::vector<std::string> parts{first, second};
    CSongListBase* list = nullptr;
    if (!_IsValid())
        _AlertError("GetSongList4 NotValid");
    else
        list = _GetSongListByFullName(parts);
    // `list` is still null if the manager is not valid, and the caller then gets a null handle.
    return OpenHandleWeak2(owner, tag, list);
}

long CSongListMgr::CloseHandleWeak(void* owner, const char* tag, handle_weak* handle) {
    if (!handle) return 0;
    return QzHandle::ReleaseWeakRef(EntryOf(handle), owner, tag);
}

std::vector<CSongListBase*> QzHandle::CollectSubtree(CSongListBase* list) {
    std::vector<CSongListBase*> order;
    std::unordered_set<CSongListBase*> seen;
    std::deque<CSongListBase*> work{list};
    while (!work.empty()) {
        CSongListBase* cur = work.front();
        work.pop_front();
        // A list reached a second time is skipped, so each appears once and even a cycle would
        // end.
        if (!cur || !seen.insert(cur).second) continue;
        order.push_back(cur);
        for (CSongListBase* child : *cur->GetChildrenVector()) work.push_back(child);
    }
    return order;
}

// Must be called while the list and its descendants still exist, since the walk reads their
// children.
void CSongListMgr::OnListDelete(CSongListBase* list) {
    // Without entries there is nothing to release, and no reason to load the
    // contents of lists that are about to be destroyed.
    if (!list || handleTable.empty()) return;

    const std::vector<CSongListBase*> lists = QzHandle::CollectSubtree(list);
    const std::unordered_set<CSongListBase*> subtree(lists.begin(), lists.end());

    // A snapshot: disposing of an entry takes it out of the table.
    const std::vector<handle_entry*> entries(handleTable);
    for (handle_entry* entry : entries) {
        if (!entry->target || !subtree.count(entry->target)) continue;
        // Dropping the manager's reference empties the entry. Without open handles the next call
        // frees it; with two open, it waits for the second close in ReleaseWeakRef.
        QzHandle::ReleaseStrongRef(entry, this);
        QzHandle::DestroyWhenReleased(entry);
    }
}

void CSongListMgr::OnPlaylistHandleDestroy(handle_entry* entry) {
    auto it = std::find(handleTable.begin(), handleTable.end(), entry);
    if (it != handleTable.end()) handleTable.erase(it);
}

void CSongListMgr::playlist_handle_onentdestroy(handle_entry* entry) {
    if (!entry) return;
    if (entry->manager) entry->manager->OnPlaylistHandleDestroy(entry);
    delete entry;
}

void CSongListMgr::_DetachHandleTable() {
    std::vector<handle_entry*> entries;
    // The table is emptied and each entry's `manager` cleared before anything is released, so no
    // entry's destruction calls back into this manager.
    entries.swap(handleTable);
    for (handle_entry* entry : entries) {
        entry->manager = nullptr;
        // An entry already emptied by OnListDelete has given up its strong reference; a second
        // release would take the count to -1, and the entry would never be freed.
        if (entry->target) QzHandle::ReleaseStrongRef(entry, this);
        QzHandle::DestroyWhenReleased(entry);
    }
}
