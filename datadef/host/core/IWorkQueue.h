#pragma once

// The interfaces a host implements to run the library's background work (its
// work queue and the object that hands the queue out), the record of a running
// item, and the request record of an overlapped read that the queue completes.
// The loader that uses them is datadef/persist/Loading.h; the library's own
// implementation, CWorkQueue (datadef/host/queue/WorkQueue.h), can serve as it
// is or as a model.
//
// The contract a host queue keeps:
//
// Items. QueueWorkItem is called from several threads at once: the UI thread
// (StartLoading), the queue's worker thread and its completion threads. It
// must be safe for that, must not run the item before it returns, and must
// not block on the UI thread. Target 0 (WorkTargetWorker) items run on a
// thread of the queue, one after another; target 1 (WorkTargetUI) items run
// only on the UI thread (the one that owns the tree), in the order they were
// queued. Every item is called once with the queue's work_context, whose stop
// event the item tests. A negative result means the item was not taken and
// will never run; the caller then releases what it carries.
//
// Overlapped reads (LoadMethodOverlapped). For each list file the loader
// opens the file, calls BindIoFile(cookie, file, request) and then starts the
// read with QzPlatform::ReadFileOverlapped(file, ..., &request->overlapped).
// The queue learns of the read through the platform's completion port:
//   - in BindIoFile it calls QzPlatform::BindIoCompletionPort(file, port) with
//     a QzPlatform::IoCompletionPort of its own (negative result on failure);
//   - the port's PostRead(r) is then called on the loader's thread for the
//     read; it only records r (no blocking, no reading there) and returns
//     true, or false to refuse the read (the loader then releases it at once);
//   - a thread of the queue later calls QzPlatform::PerformOverlappedRead(r),
//     which reads the file and sets r.overlapped->Internal (0, or the errno of
//     a failed read) and InternalHigh; then the queue sets the request's
//     bytesRead to the count it returned and, when callbackKind is 1, calls
//     callback(callbackObject, context, callbackParam). The request header
//     leads overlapped_read, so reinterpret_cast<overlapped_read*>(
//     r.overlapped) is the request.
// A completion of a failed read (Internal not 0) hands no songs over and
// releases the read; the list loads on demand later. Completions may run on
// several threads at once; each touches only its own request. The request may
// be freed by its callback: the queue must not touch it afterwards.
// Before the port goes away the queue calls
// QzPlatform::UnbindIoCompletionPort(port).
//
// Stopping. Stopping signals the context's stop event first, and then still
// runs every item queued and completes every read posted, until none is
// left; only then may its threads end. A queue that drops a posted read or a
// queued item instead leaves the loader's copy of the tree alive, its files
// open, and a library thread waiting for it forever (which hangs exit).
// Items and reads that see the stop event only release what they carry.

#include "datadef/QzExport.h"
#include "datadef/host/platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CSongListBase;
class CSongListMgr;
class IWorkQueue;
struct overlapped_read;

// The host's record of a running work item. The library only tests its stop
// event; a host may derive from it to carry more.
struct work_context {
    // Signalled when the queue stops; null when the queue never stops.
    QzPlatform::Event* stopEvent = nullptr;
};

// True when the queue that runs the item is stopping.
inline bool IsWorkQueueStopping(work_context* context) {
    // A look at the flag, as a wait of no time would give, without the wait.
    return context && context->stopEvent && context->stopEvent->IsSet();
}

// A work item: called with the object and the parameter it was queued with,
// and the context of the run. The result is not examined.
typedef int (*work_func)(void* object, work_context* context, void* param);

// Targets of QueueWorkItem.
enum : int {
    WorkTargetWorker = 0,  // the queue's worker thread
    WorkTargetUI = 1,      // the UI thread, the one that owns the tree
};

// The host's work queue. Slots the library does not call have harmless
// defaults, so a host overrides only what it offers.
class QZDATADEF_API IWorkQueue {
public:
    // Slots the library never calls, for the host's own use of its queue:
    // start it (0 or more on success), stop it (see "Stopping" above),
    // whether it is stopping, and the items not yet run.
    ///@{
    virtual int32_t Start() { return 0; }
    virtual void Stop() {}
    virtual bool IsStopping() { return false; }
    virtual int32_t GetPendingCount() { return 0; }
    ///@}
    // Queues a call of `fn(object, context, param)` on `target` (0 worker,
    // 1 UI). 0 or more when queued, negative when not (nothing is called).
    virtual int32_t QueueWorkItem(const char* name, int target, work_func fn, void* object,
                                  void* param) = 0;
    // Not called by the library: QueueWorkItem after `delayMs` milliseconds
    // (the default refuses, -1), and dropping the items queued for `object`
    // (the default drops none, 0).
    ///@{
    virtual int32_t QueueDelayedWorkItem(const char* /*name*/, int /*target*/, work_func /*fn*/,
                                         void* /*object*/, void* /*param*/,
                                         uint32_t /*delayMs*/) {
        return -1;
    }
    virtual int32_t CancelWorkItems(void* /*object*/) { return 0; }
    ///@}
    // Binds a file opened for overlapped reads to the queue's completion
    // handling: once a read started on it (QzPlatform::ReadFileOverlapped)
    // finishes, the queue sets the request's bytesRead and calls its callback
    // (callbackKind 1) with callbackObject, the item's context and
    // callbackParam. Negative on failure. The cookie is the queue's; the
    // request stays the loader's (the queue only reads and writes its header
    // until the callback has been called).
    virtual int32_t BindIoFile(void** cookie, int file, overlapped_read* request) = 0;
    virtual ~IWorkQueue() {}
};

// The object through which StartLoading reaches the host's queue; not kept
// by the library after StartLoading returns.
class QZDATADEF_API IWorkQueueData {
public:
    // Not called by the library: the host's own set-up, tear-down and name
    // (a text the object keeps).
    ///@{
    virtual int32_t Initialize() { return 0; }
    virtual void Uninitialize() {}
    virtual const char* GetName() { return ""; }
    ///@}
    // The queue, or null when none is available.
    virtual IWorkQueue* GetWorkQueue() = 0;
    virtual ~IWorkQueueData() {}
};

// One overlapped read of a list file. The part up to `file` is the request
// header that the queue reads and writes; the field order is fixed (120 bytes
// on a 32-bit build; pointers widen the record on 64 bits).
struct QZDATADEF_API overlapped_read {
    QzPlatform::Overlapped overlapped;  // zero: read from offset 0, no event
    uint32_t callbackKind;              // 1 once the read is started
    void* callbackObject;               // the record
    void* callbackParam;                // the record
    work_func callback;                 // calls OnReadComplete
    uint32_t reserved[6];               // the queue's
    int file;                           // -1 until open
    overlapped_read* self;              // the record's own address
    char* buffer;                       // the file's text; the record's
    uint32_t capacity;                  // file size + 1
    uint32_t lastError;                 // system error of a failed open
    uint32_t bytesRead;                 // set by the queue before callback
    void* (*alloc)(size_t);             // allocates buffer (malloc)
    void (*release)(void*);             // frees buffer (free)
    uint32_t reserved2;                 // zero
    CSongListBase* list;                // the live list
    CSongListMgr* manager;              // the manager loading (not owned)
    CSongListBase* copy;                // its counterpart in the job's copy
    IWorkQueue* queue;                  // the queue bound to (not owned)
    int32_t damaged;                    // 0 none, 1 open failed, 2 text rejected
    QzPlatform::Event* doneEvent;       // set when the record is released

    // A record in its initial state (header zero, no file, no buffer).
    static overlapped_read* Create();
    // Opens the file, sizes the buffer, binds the file to `queue` and starts
    // the read; false when any step fails (damaged 1 only for an open that
    // failed for another reason than a lack of descriptors: then lastError is
    // 4, ERROR_TOO_MANY_OPEN_FILES, and damaged stays 0).
    static bool StartRead(overlapped_read* read, const std::string& path);
    // Signals doneEvent, closes the file and frees the buffer (when still
    // held), and frees the record (one made by Create) with the songs it
    // still carries.
    static void ReleaseRead(overlapped_read* read);
    // The read has finished (bytesRead is set); on a completion thread. The
    // text is parsed into the copy, the file closed and the text freed here,
    // and the songs made ready for the hand-over.
    int OnReadComplete(work_context* context, void* param);
};

static_assert(offsetof(overlapped_read, overlapped) == 0, "the header leads the record");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(QzPlatform::Overlapped) == 20, "OVERLAPPED block");
static_assert(offsetof(overlapped_read, callbackKind) == 0x14, "layout");
static_assert(offsetof(overlapped_read, callback) == 0x20, "layout");
static_assert(offsetof(overlapped_read, file) == 0x3C, "layout");
static_assert(offsetof(overlapped_read, bytesRead) == 0x50, "layout");
static_assert(offsetof(overlapped_read, list) == 0x60, "layout");
static_assert(offsetof(overlapped_read, damaged) == 0x70, "layout");
static_assert(offsetof(overlapped_read, doneEvent) == 0x74, "layout");
static_assert(sizeof(overlapped_read) == 120, "layout");
#endif
