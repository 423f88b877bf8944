#include "datadef/host/queue/WorkQueue.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/host/platform/PlatformImpl.h"
#include "datadef/host/queue/WakeSignalImpl.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

struct Item {
    std::string name;
    work_func fn;
    void* object;
    void* param;
};

enum class State { Running, Stopping, Stopped };

// Completion keys on the system port: a read, a read for the I/O threads to
// perform (of a file the system would not take), or a thread told to leave.
constexpr uintptr_t kReadKey = 1;
constexpr uintptr_t kPerformKey = 2;
constexpr uintptr_t kLeaveKey = 3;

}  // namespace

struct CWorkQueue::Impl : QzPlatform::IoCompletionPort {
    std::mutex mu;
    // Every change of the queues or of the threads' business: new items, an
    // item finished, stopping. Few waiters, so one condition serves all.
    std::condition_variable changed;
    std::deque<Item> workerItems;
    std::deque<Item> uiItems;
    std::deque<QzPlatform::OverlappedRequest> reads;
    bool workerBusy = false;
    int readsBusy = 0;
    // Where the system has a completion port (Windows), reads of the files
    // bound to the queue are real overlapped reads that complete there; the
    // I/O threads wait on it. Elsewhere the I/O threads perform the reads.
    QzPlatform::SystemCompletionPort systemPort;
    std::unordered_set<int> systemFiles;  // associated with systemPort
    int systemReads = 0;                  // started with the system, not yet completed
    bool shutdown = false;  // the threads leave
    State state = State::Running;

    QzPlatform::Event stopEvent;
    work_context context;
    std::thread::id owner;
    std::thread worker;
    std::vector<std::thread> ioThreads;
    // Raised while UI items wait (see GetWakeFd).
    QzQueue::WakeSignal wakeSignal;
    std::function<void()> wake;  // guarded by mu

    // A UI item was queued onto an empty UI queue (under mu): returns the
    // wake-up to call once mu is released.
    std::function<void()> NoteUiItem() {
        wakeSignal.Raise();
        return wake;
    }

    // Lowers the signal (under mu, before the items are taken).
    void DrainWake() { wakeSignal.Clear(); }

    void Run(const Item& item) {
        try {
            item.fn(item.object, &context, item.param);
        } catch (...) {
            // An item's exception must not end a queue thread.
        }
    }

    void WorkerLoop() {
        std::unique_lock<std::mutex> lock(mu);
        for (;;) {
            changed.wait(lock, [this] { return shutdown || !workerItems.empty(); });
            if (workerItems.empty()) return;  // shut down
            Item item = std::move(workerItems.front());
            workerItems.pop_front();
            workerBusy = true;
            lock.unlock();
            Run(item);
            lock.lock();
            workerBusy = false;
            changed.notify_all();
        }
    }

    void IoLoop() {
        if (systemPort.IsOpen()) return SystemIoLoop();
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mu);
                changed.wait(lock, [this] { return shutdown || !reads.empty(); });
                if (reads.empty()) return;  // shut down
            }
            PerformOne();
        }
    }

    // Takes the completions of the system's reads until told to leave.
    void SystemIoLoop() {
        for (;;) {
            QzPlatform::SystemCompletionPort::Completion done;
            if (!systemPort.Wait(QzPlatform::kInfinite, done)) return;  // the port failed
            if (done.key == kLeaveKey) return;
            if (done.key == kPerformKey) {
                PerformOne();
                continue;
            }
            QzPlatform::Overlapped* ov = done.overlapped;
            // The block's status as PerformOverlappedRead leaves it: 0 or the
            // errno, and the count.
            ov->Internal = static_cast<uintptr_t>(done.error);
            ov->InternalHigh = done.error ? 0 : done.bytes;
            Report(ov, done.error ? 0 : done.bytes);
            std::lock_guard<std::mutex> lock(mu);
            --systemReads;
            changed.notify_all();
        }
    }

    // One read of `reads`, as a thread of IoLoop performs it.
    void PerformOne() {
        std::unique_lock<std::mutex> lock(mu);
        if (reads.empty()) return;
        QzPlatform::OverlappedRequest request = reads.front();
        reads.pop_front();
        ++readsBusy;
        lock.unlock();
        Complete(request);
        lock.lock();
        --readsBusy;
        changed.notify_all();
    }

    void Complete(const QzPlatform::OverlappedRequest& request) {
        Report(request.overlapped, QzPlatform::PerformOverlappedRead(request));
    }

    void Report(QzPlatform::Overlapped* ov, uint32_t got) {
        // The block leads the request record (its first member).
        overlapped_read* read = reinterpret_cast<overlapped_read*>(ov);
        read->bytesRead = got;
        if (read->callbackKind == 1 && read->callback) {
            try {
                read->callback(read->callbackObject, &context, read->callbackParam);
            } catch (...) {
            }
        }
        // The record may be gone now.
    }

    bool PostRead(const QzPlatform::OverlappedRequest& request) override {
        {
            std::lock_guard<std::mutex> lock(mu);
            if (state == State::Stopped) return false;
            if (!systemFiles.count(request.fd)) {
                reads.push_back(request);
                // The I/O threads wait on the system's port where there is one.
                if (systemPort.IsOpen() && !systemPort.Post(kPerformKey, nullptr, 0)) {
                    reads.pop_back();
                    return false;
                }
                changed.notify_all();
                return true;
            }
            // Counted before it starts: it may complete at once.
            ++systemReads;
        }
        if (QzPlatform::StartSystemRead(request.fd, request.buffer, request.size, request.overlapped))
            return true;
        std::lock_guard<std::mutex> lock(mu);
        --systemReads;
        changed.notify_all();
        return false;
    }

    bool Idle() const {
        return workerItems.empty() && !workerBusy && reads.empty() && readsBusy == 0 &&
               systemReads == 0 && uiItems.empty();
    }
};

CWorkQueue::CWorkQueue(int ioThreads) : impl_(new Impl) {
    impl_->context.stopEvent = &impl_->stopEvent;
    impl_->owner = std::this_thread::get_id();
    impl_->worker = std::thread([this] { impl_->WorkerLoop(); });
    if (ioThreads < 1) ioThreads = 1;
    for (int i = 0; i < ioThreads; ++i)
        impl_->ioThreads.emplace_back([this] { impl_->IoLoop(); });
}

CWorkQueue::~CWorkQueue() { Stop(); }

const char* CWorkQueue::GetName() { return "CWorkQueue"; }

IWorkQueue* CWorkQueue::GetWorkQueue() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->state == State::Stopped ? nullptr : this;
}

int32_t CWorkQueue::Start() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return impl_->state == State::Stopped ? -1 : 0;
}

void CWorkQueue::Stop() {
    Impl& q = *impl_;
    {
        std::lock_guard<std::mutex> lock(q.mu);
        if (q.state == State::Stopped) return;
        q.state = State::Stopping;
    }
    q.stopEvent.Set();
    {
        std::unique_lock<std::mutex> lock(q.mu);
        for (;;) {
            q.DrainWake();
            while (!q.uiItems.empty()) {
                Item item = std::move(q.uiItems.front());
                q.uiItems.pop_front();
                lock.unlock();
                q.Run(item);
                lock.lock();
            }
            if (q.Idle()) break;
            q.changed.wait(lock, [&q] { return !q.uiItems.empty() || q.Idle(); });
        }
        // Nothing is queued or running, and nothing can be queued any more.
        q.state = State::Stopped;
        q.shutdown = true;
        q.changed.notify_all();
    }
    for (size_t i = 0; i < q.ioThreads.size(); ++i) q.systemPort.Post(kLeaveKey, nullptr, 0);
    if (q.worker.joinable()) q.worker.join();
    for (std::thread& t : q.ioThreads)
        if (t.joinable()) t.join();
    QzPlatform::UnbindIoCompletionPort(&q);
}

bool CWorkQueue::IsStopping() { return impl_->stopEvent.IsSet(); }

int32_t CWorkQueue::GetPendingCount() {
    std::lock_guard<std::mutex> lock(impl_->mu);
    return static_cast<int32_t>(impl_->workerItems.size() + impl_->uiItems.size());
}

int32_t CWorkQueue::QueueWorkItem(const char* name, int target, work_func fn, void* object,
                                  void* param) {
    if (!fn || (target != WorkTargetWorker && target != WorkTargetUI)) return -1;
    try {
        Item item{name ? name : "", fn, object, param};
        std::function<void()> wake;
        {
            std::lock_guard<std::mutex> lock(impl_->mu);
            if (impl_->state == State::Stopped) return -1;
            std::deque<Item>& items =
                target == WorkTargetWorker ? impl_->workerItems : impl_->uiItems;
            const bool first = items.empty();
            items.push_back(std::move(item));
            if (target == WorkTargetUI && first) wake = impl_->NoteUiItem();
            impl_->changed.notify_all();
        }
        // Outside the lock: the host's wake-up may call back into the queue.
        if (wake) wake();
        return 0;
    } catch (...) {
        return -1;
    }
}

int32_t CWorkQueue::BindIoFile(void** cookie, int file, overlapped_read* request) {
    {
        std::lock_guard<std::mutex> lock(impl_->mu);
        if (impl_->state == State::Stopped) return -1;
    }
    // A file the system can read overlapped goes to the system's port (once
    // associated, a file stays so: a second binding finds it there); its
    // reads still pass PostRead, which starts them with the system.
    if (file >= 0 && impl_->systemPort.IsOpen() && impl_->systemPort.Associate(file, kReadKey)) {
        std::lock_guard<std::mutex> lock(impl_->mu);
        impl_->systemFiles.insert(file);
    }
    if (!QzPlatform::BindIoCompletionPort(file, impl_.get())) return -1;
    if (cookie) *cookie = this;
    return 0;
}

int CWorkQueue::RunPending() {
    Impl& q = *impl_;
    if (std::this_thread::get_id() != q.owner) return -1;
    std::deque<Item> now;
    {
        std::lock_guard<std::mutex> lock(q.mu);
        q.DrainWake();
        now.swap(q.uiItems);
    }
    for (const Item& item : now) q.Run(item);
    if (!now.empty()) {
        std::lock_guard<std::mutex> lock(q.mu);
        q.changed.notify_all();
    }
    return static_cast<int>(now.size());
}

bool CWorkQueue::RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
    Impl& q = *impl_;
    if (std::this_thread::get_id() != q.owner) return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        RunPending();
        if (done && done()) return true;
        std::unique_lock<std::mutex> lock(q.mu);
        if (Clock::now() >= deadline) break;
        // `done` may turn on things the queue does not see: look again at
        // least every few milliseconds.
        auto until = std::min(deadline, Clock::now() + std::chrono::milliseconds(10));
        q.changed.wait_until(lock, until, [&q] { return !q.uiItems.empty(); });
    }
    return done ? done() : false;
}

int CWorkQueue::GetWakeFd() { return impl_->wakeSignal.Handle(); }

void CWorkQueue::SetWakeCallback(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->wake = std::move(wake);
}

work_context* CWorkQueue::Context() { return &impl_->context; }
