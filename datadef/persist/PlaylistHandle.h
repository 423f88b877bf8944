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

// Internal reference operations on one entry (exposed for the tests).
namespace QzHandle {
QZDATADEF_API handle_entry* AddStrongRef(handle_entry* entry, void* owner);
QZDATADEF_API int32_t ReleaseStrongRef(handle_entry* entry, void* owner);
QZDATADEF_API handle_entry* AddWeakRef(handle_entry* entry, void* owner, const char* tag);
QZDATADEF_API int32_t ReleaseWeakRef(handle_entry* entry, void* owner, const char* tag);
QZDATADEF_API void DestroyWhenReleased(handle_entry* entry);
QZDATADEF_API void AddHolder(handle_holder*& list, void* owner, const char* tag);
QZDATADEF_API void RemoveHolder(handle_holder*& list, void* owner, const char* tag);
// Number of holder records in a list.
QZDATADEF_API int CountHolders(const handle_holder* list);
// The list and all its descendants, breadth first (the list, then its
// children in order, then theirs), each list's children loaded on demand.
QZDATADEF_API std::vector<CSongListBase*> CollectSubtree(CSongListBase* list);
}  // namespace QzHandle
