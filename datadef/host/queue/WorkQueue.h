#pragma once

// A reference work queue: the host object that hands the library's loader
// (CSongListMgr::StartLoading) a worker thread, a UI-side queue and I/O
// completion. A Linux player, the command-line tool, the tests and the
// benchmarks use it; a host with a main loop of its own can take it as it is:
// the loop watches GetWakeFd() or is woken by SetWakeCallback(), then calls
// RunPending().
//
// Threads:
//   - the owning thread: the one that constructs the queue. It owns the tree
//     of song lists, so target-1 (UI) items run only there, when it pumps the
//     queue with RunPending() or RunUntil(). Stop() and the destructor belong
//     there too.
//   - one worker thread: runs target-0 items one after another, in order.
//   - I/O completion threads: complete the overlapped reads started on files
//     bound with BindIoFile (QzPlatform::ReadFileOverlapped). On Windows the
//     reads are the system's own, on an I/O completion port the threads wait
//     on; elsewhere the threads perform them. They set the
//     request's bytesRead (and the status in its Overlapped block: 0, or the
//     errno of a failed read) and call the request's callback with the
//     queue's work_context. Completions may run on several threads at once.
//
// Stopping: Stop() signals the stop event of the work_context, then lets
// every item see it: the worker finishes what it is running and runs what is
// queued, the completion threads finish the reads in flight, and the UI items
// run on the calling thread, until nothing is left; then it joins its threads.
// Items queued while it stops are still run (they see the event and only
// release what they carry); once stopped, QueueWorkItem and BindIoFile fail
// and GetWorkQueue() gives null. The destructor stops the queue.
//
// A typical host:
//   CWorkQueue queue;
//   mgr.SetLoadingMethod(LoadMethodOverlapped);
//   mgr.StartLoading(&queue, &listener);
//   queue.RunUntil([&] { return mgr.IsLoadingComplete(); }, 30000);
//   ...
//   queue.Stop();  // before or after the manager goes away

#include "datadef/QzExport.h"
#include "datadef/host/core/IWorkQueue.h"

#include <cstdint>
#include <functional>
#include <memory>

class QZDATADEF_API CWorkQueue : public IWorkQueue, public IWorkQueueData {
public:
    // Starts the worker and `ioThreads` completion threads (at least one).
    explicit CWorkQueue(int ioThreads = 2);
    ~CWorkQueue() override;
    CWorkQueue(const CWorkQueue&) = delete;
    CWorkQueue& operator=(const CWorkQueue&) = delete;

    // ---- IWorkQueueData -------------------------------------------------
    // "CWorkQueue".
    const char* GetName() override;
    // This queue, or null once it has stopped.
    IWorkQueue* GetWorkQueue() override;

    // ---- IWorkQueue -----------------------------------------------------
    // 0 while the queue runs, -1 once it has stopped (it does not restart).
    int32_t Start() override;
    // Stops for good (see Stopping above): signals the stop event, runs on
    // this thread the UI items still queued and waits until every item and
    // posted read is done, then ends the queue's threads. Once only; later
    // calls return at once.
    void Stop() override;
    // True from the moment Stop() signals the event.
    bool IsStopping() override;
    // Items queued and not yet run, on both targets.
    int32_t GetPendingCount() override;
    // `name` is kept (copied) for diagnostics. -1 for a null function, a
    // target other than 0 or 1, or a stopped queue; else 0.
    int32_t QueueWorkItem(const char* name, int target, work_func fn, void* object,
                          void* param) override;
    // Binds `file` to the completion threads; the cookie receives the queue.
    // -1 for a stopped queue or a bad descriptor. The request header is read
    // back from the Overlapped block that each read names.
    int32_t BindIoFile(void** cookie, int file, overlapped_read* request) override;

    // ---- the owning thread's side ----------------------------------------
    // Runs the UI items pending now (not those they queue in turn); their
    // number, or -1 when called from another thread.
    int RunPending();
    // Runs UI items as they arrive until `done` is true (tested after each
    // round) or `timeoutMs` has passed; the last value of `done`. false at
    // once from another thread.
    bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs);

    // ---- waking a main loop ----------------------------------------------
    // Ways for a GUI main loop to learn that UI items wait, instead of
    // calling RunPending() on a timer. Either one serves; both may be used.
    //
    // A descriptor for the loop to watch for reading (poll/epoll, a GLib
    // watch, a QSocketNotifier): it becomes readable when a UI item is queued
    // and RunPending() (or RunUntil) makes it unreadable again before it runs
    // the items, so an item queued meanwhile makes it readable anew. On
    // Windows it is the value of a manual-reset event's HANDLE, signaled and
    // reset in the same way: wait on
    // reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)) with
    // MsgWaitForMultipleObjects or the like. The queue owns it: never read,
    // write, set or close it. -1 when the system gave none.
    int GetWakeFd();
    // `wake` is called each time a UI item is queued while no other waits,
    // on the thread that queues it (the worker, a completion thread, or any
    // thread a host queues from): it must only wake the loop (post an event,
    // write to the loop's own pipe) and never run items or touch the tree.
    // Null removes it. Set it before the loading starts.
    void SetWakeCallback(std::function<void()> wake);

    // The context the items run with, and its stop event; the queue's own,
    // valid as long as the queue.
    work_context* Context();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
