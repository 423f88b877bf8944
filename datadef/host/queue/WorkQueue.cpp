#include "datadef/host/queue/WorkQueue.h"

#include "datadef/host/platform/Platform.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Item {
    std::string name;
    work_func fn;
    void* object;
    void* param;
};

enum class State { Running, Stopping, Stopped };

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
    bool shutdown = false;  // the threads leave
    State state = State::Running;

    QzPlatform::Event stopEvent;
    work_context context;
    std::thread::id owner;
    std::thread worker;
    std::vector<std::thread> ioThreads;
    // Readable while UI items wait (see GetWakeFd); -1 when none was had.
    int wakeFd = -1;
    std::function<void()> wake;  // guarded by mu

    // A UI item was queued onto an empty UI queue (under mu): returns the
    // wake-up to call once mu is released.
    std::function<void()> NoteUiItem() {
        if (wakeFd >= 0) {
            const uint64_t one = 1;
            // A full counter is still readable; nothing to do on failure.
            while (write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
            }
        }
        return wake;
    }

    // Makes the descriptor unreadable (under mu, before the items are taken).
    void DrainWake() {
        if (wakeFd < 0) return;
        uint64_t count;
        while (read(wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }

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
        std::unique_lock<std::mutex> lock(mu);
        for (;;) {
            changed.wait(lock, [this] { return shutdown || !reads.empty(); });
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
    }

    void Complete(const QzPlatform::OverlappedRequest& request) {
        uint32_t got = QzPlatform::PerformOverlappedRead(request);
        // The block leads the request record (its first member).
        overlapped_read* read = reinterpret_cast<overlapped_read*>(request.overlapped);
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
        std::lock_guard<std::mutex> lock(mu);
        if (state == State::Stopped) return false;
        reads.push_back(request);
        changed.notify_all();
        return true;
    }

    bool Idle() const {
        return workerItems.empty() && !workerBusy && reads.empty() && readsBusy == 0 &&
               uiItems.empty();
    }
};

CWorkQueue::CWorkQueue(int ioThreads) : impl_(new Impl) {
    impl_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    impl_->context.stopEvent = &impl_->stopEvent;
    impl_->owner = std::this_thread::get_id();
    impl_->worker = std::thread([this] { impl_->WorkerLoop(); });
    if (ioThreads < 1) ioThreads = 1;
    for (int i = 0; i < ioThreads; ++i)
        impl_->ioThreads.emplace_back([this] { impl_->IoLoop(); });
}

CWorkQueue::~CWorkQueue() {
    Stop();
    if (impl_->wakeFd >= 0) close(impl_->wakeFd);
}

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

int CWorkQueue::GetWakeFd() { return impl_->wakeFd; }

void CWorkQueue::SetWakeCallback(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->wake = std::move(wake);
}

work_context* CWorkQueue::Context() { return &impl_->context; }
