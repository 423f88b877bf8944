#pragma once

// Weak play-list handles. Each list that was ever asked for a handle has one
// handle_entry, shared by all its handles; a handle_weak* is the address of
// the entry and is opaque to callers. The manager holds the single strong
// reference while the list lives; deleting the list (or an ancestor) drops it,
// which empties the entry; the entry is freed when its last handle closes.
//
// When the manager is destroyed it releases the strong reference of every
// entry still in its table and detaches the entries from itself (`manager`
// becomes null): entries without open handles are freed at once, the others
// stay alive with a null target until their last handle is closed, and
// closing them then never reaches back into the destroyed manager.

#include "datadef/QzExport.h"
#include "datadef/list/HandleEntry.h"

#include <cstdint>
#include <vector>

class CSongListBase;
class CSongListMgr;

// Internal reference operations on one entry (exposed for the tests). Hosts
// open and close handles through CSongListMgr (OpenHandleWeak2,
// CloseHandleWeak) and need none of these.
namespace QzHandle {
// One more strong reference (holder `owner`, "SongListMgr"): the entry, or
// null (nothing changes) for a null entry or one whose list is gone.
QZDATADEF_API handle_entry* AddStrongRef(handle_entry* entry, void* owner);
// One strong reference less; at 0 the deleter runs and the target becomes
// null (the entry itself stays). The new count; 0 for a null entry.
QZDATADEF_API int32_t ReleaseStrongRef(handle_entry* entry, void* owner);
// One more weak reference (holder `owner`, `tag`; none recorded for a null
// owner): the entry as the handle, or null for a null entry.
QZDATADEF_API handle_entry* AddWeakRef(handle_entry* entry, void* owner, const char* tag);
// One weak reference less (the holder record, if any, removed; the count
// never drops below 0), then DestroyWhenReleased: the new count, 0 for a null
// entry. At 0 with no strong reference the entry is freed.
QZDATADEF_API int32_t ReleaseWeakRef(handle_entry* entry, void* owner, const char* tag);
// Frees the entry and its holder records when both counts are 0 (through
// onDestroy, else delete); otherwise nothing. The entry must not be used
// after a call that freed it.
QZDATADEF_API void DestroyWhenReleased(handle_entry* entry);
// Pushes a holder record (owner, tag cut to 63 bytes) to the front of
// `list`; nothing for a null owner. The record belongs to the list.
QZDATADEF_API void AddHolder(handle_holder*& list, void* owner, const char* tag);
// Removes and frees the first record of `owner` with exactly `tag` (null
// reads as ""); nothing for a null owner or when none matches.
QZDATADEF_API void RemoveHolder(handle_holder*& list, void* owner, const char* tag);
// Number of holder records in a list.
QZDATADEF_API int CountHolders(const handle_holder* list);
// The list and all its descendants, breadth first (the list, then its
// children in order, then theirs), each list's children loaded on demand.
QZDATADEF_API std::vector<CSongListBase*> CollectSubtree(CSongListBase* list);
}  // namespace QzHandle
