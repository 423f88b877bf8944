#pragma once

// The record behind a play-list handle: one entry per list that was ever asked
// for a handle, with its reference counts and its target. It stands beside the
// list node because a list follows its upstream handle to the list it names;
// the counting and the manager's table are in datadef/persist/PlaylistHandle.h.

#include <atomic>
#include <cstdint>

class CSongListBase;
class CSongListMgr;

// Who holds a reference (a record for bookkeeping; the counts decide lifetime).
// Allocated zero-filled with calloc, released with free.
struct handle_holder {
    handle_holder* next;  // the next record; new holders go to the front
    void* owner;          // whatever the holder passed (not owned)
    char tag[64];         // the holder's text, cut to 63 bytes, zero-terminated
};

// A plain record, zero-filled when the manager makes it; a handle_weak* is its
// address. The counts change only atomically, so handles may be counted from
// any thread; everything else changes on the UI thread.
struct handle_entry {
    // Called when the strong count reaches 0; the manager's does nothing,
    // since the entry never owns the list. Null: the target is deleted.
    void (*deleter)(handle_entry* entry, void* target);
    // Disposes of the entry once both counts are 0. Null: plain delete.
    void (*onDestroy)(handle_entry* entry);
    // 1 while the manager holds the list, 0 once the list was deleted.
    std::atomic<int32_t> strongCount;
    // Weak handles opened and not closed yet.
    std::atomic<int32_t> weakCount;
    // The manager whose table holds the entry; null once it is destroyed.
    CSongListMgr* manager;
    // "<parent's name>-><list's name>" cut to 63 bytes, zero-terminated (GBK).
    char listPath[64];
    // Who holds the strong and the weak references (first record or null;
    // the records are the entry's).
    ///@{
    handle_holder* strongHolders;
    handle_holder* weakHolders;
    ///@}
    // The list (not owned); null once it was deleted.
    CSongListBase* target;
};
