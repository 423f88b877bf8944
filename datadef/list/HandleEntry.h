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
    handle_holder* next;
    void* owner;
    char tag[64];
};

struct handle_entry {
    // Called when the strong count reaches 0; the manager's does nothing,
    // since the entry never owns the list. Null: the target is deleted.
    void (*deleter)(handle_entry* entry, void* target);
    // Disposes of the entry once both counts are 0. Null: plain delete.
    void (*onDestroy)(handle_entry* entry);
    std::atomic<int32_t> strongCount;
    std::atomic<int32_t> weakCount;
    CSongListMgr* manager;
    char listPath[64];
    handle_holder* strongHolders;
    handle_holder* weakHolders;
    CSongListBase* target;
};
