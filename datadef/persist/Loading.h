#pragma once

// Background loading of the tree's songs through the host's work queue: the
// listener the host implements and the records that travel between the UI
// thread, the queue's worker thread and its I/O completion threads. The queue
// interfaces themselves are in datadef/host/core/IWorkQueue.h.
//
// The protocol, as the host drives it on its UI thread:
//   mgr.SetLoadingMethod(LoadMethodWorker or LoadMethodOverlapped);
//   mgr.StartLoading(queueData, listener);
//   ... the host keeps running the queue's UI items; one per list arrives,
//   then a final one, after which IsLoadingComplete() is true and the
//   listener has heard OnTreeLoadingComplete.
// A host that goes away stops its queue (every item then sees the stop event
// and releases what it was given) before or after destroying the manager;
// items that reach a destroyed manager are dropped, and so are the items of a
// job of a manager that is gone when a new manager is made at its address
// (each item carries its job's number, never reused). A host may exit while a
// cancelled load still waits for reads: nothing that wait touches is
// destroyed at exit.
//
// Saving a list that the loader still holds (its songs not arrived yet):
// SaveToFile, directly or through an export into another folder, reads the
// list's file first on the calling thread, keeping songs added meanwhile, and
// takes the list back from the loader: its record is dropped when it comes,
// the listener hears nothing of that list (OnTreeLoadingComplete still comes)
// and the list is marked complete with the others at the end. A save never
// replaces a list's file with nothing: when the file cannot be read, the save
// is refused and logged. A save of the main file (SaveSongListMainFile) writes
// no list file and loads nothing.
//
// Method 2 keeps at most 64 reads in flight (the next starts as one ends), so
// that a tree of thousands of lists does not take the host's descriptors; an
// open that finds none free is tried again once a read ends, and is not taken
// for a damaged file.

#include "datadef/QzExport.h"
#include "datadef/host/core/IWorkQueue.h"
#include "datadef/list/SongListBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CSongInfoBase;
class CSongListBase;
class CSongListMgr;

// Told on the UI thread as the lists arrive; results are ignored. The lists
// passed are the live tree's, lent for the call (the tree keeps them). Not
// owned by the manager: it must stay alive until the load completes or the
// manager is destroyed, whichever comes first.
class QZDATADEF_API IListLoadingListener {
public:
    // from is always 1 (in progress), to always 2 (complete).
    virtual int OnListLoadingStateChanged(CSongListBase* /*list*/, int /*from*/, int /*to*/) {
        return 0;
    }
    // Both counts are the number of songs handed to the list.
    virtual int OnListLoadingProgress(CSongListBase* /*list*/, unsigned int /*loaded*/,
                                      unsigned int /*total*/) {
        return 0;
    }
    // success 1 when the top list was still the one loaded; top may be null.
    virtual int OnTreeLoadingComplete(int /*success*/, CSongListBase* /*top*/) { return 0; }
    virtual ~IListLoadingListener() {}
};

// One StartLoading run: made on the UI thread, owned and released by the
// worker (or, after a cancellation, once the last read has let go of it).
struct QZDATADEF_API loading_job {
    uint64_t id = 0;  // never reused; its items carry it
    IWorkQueue* queue = nullptr;       // the host's queue (not owned)
    CSongListMgr* manager = nullptr;   // the manager loading (not owned)
    CSongListBase* copy = nullptr;  // deep copy of the top list; owned
    CSongListBase* top = nullptr;   // the live top list when the copy was made
    // (live list, its counterpart in copy), in walk order.
    std::vector<std::pair<CSongListBase*, CSongListBase*>> pairs;

    loading_job();
    ~loading_job();  // destroys the copy
    loading_job(const loading_job&) = delete;
    loading_job& operator=(const loading_job&) = delete;
};

// What the background side hands to the UI thread: once per list, and once
// (final) at the end of a job.
struct QZDATADEF_API loading_result {
    uint64_t job = 0;               // the job that made it (loading_job::id)
    CSongListBase* list = nullptr;  // the live list to receive the songs
    std::string fullName;           // its full name when the copy was made
    std::vector<CSongInfoBase*> songs;  // the songs read; the record's until taken
    bool final = false;                 // the last record of its job

    loading_result() = default;
    // Songs that no list took over are destroyed with the record. Virtual:
    // the library posts records of its own kind that carry more.
    virtual ~loading_result();
    loading_result(const loading_result&) = delete;
    loading_result& operator=(const loading_result&) = delete;
};
