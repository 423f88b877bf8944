// A host queue written from datadef/host/core/IWorkQueue.h alone: one worker
// thread, one completion thread, UI items pumped by the test's thread. The
// loader must load through it with both methods, and a stop in the middle of
// a load must leave nothing of the load behind.

#include "LoadingFixture.h"

#include "datadef/host/core/IWorkQueue.h"
#include "datadef/host/platform/Platform.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using namespace loadtest;

// Runs the list loader on a small work queue with real threads and checks both a full load and one
// cut short. Worker items and posted reads each have a thread that sleeps on one shared condition
// variable, while UI items wait until the test's own thread pumps them. One mutex guards the
// queues, the busy count and the stopped flag, and it is released while an item or callback runs,
// so that these can queue more work. Stopping sets the event first, drains everything, and only
// then refuses new work and joins the threads.
class MinimalQueue : public IWorkQueue, public IWorkQueueData, public QzPlatform::IoCompletionPort {
public:
    // The threads start in the constructor's body, when all members they use exist. The second one
    // is given dummy_, which nothing fills, so it serves reads only.
    MinimalQueue() {
        context_.stopEvent = &stop_;
        worker_ = std::thread([this] { Serve(workerItems_, nullptr); });
        io_ = std::thread([this] { Serve(dummy_, &reads_); });
    }
    ~MinimalQueue() override { Stop(); }

    IWorkQueue* GetWorkQueue() override { return this; }

    // Returns -1 for a missing function, an unknown target or a stopped queue, and 0 once the item
    // is queued.
    int32_t QueueWorkItem(const char*, int target, work_func fn, void* object, void* param) override {
        if (!fn || (target != WorkTargetWorker && target != WorkTargetUI)) return -1;
        std::lock_guard<std::mutex> lock(mu_);
        if (stopped_) return -1;
        (target == WorkTargetWorker ? workerItems_ : uiItems_).push_back({fn, object, param});
        changed_.notify_all();
        return 0;
    }
    int32_t BindIoFile(void**, int file, overlapped_read*) override {
        return QzPlatform::BindIoCompletionPort(file, this) ? 0 : -1;
    }
    bool PostRead(const QzPlatform::OverlappedRequest& request) override {
        std::lock_guard<std::mutex> lock(mu_);
        if (stopped_) return false;
        reads_.push_back(request);
        changed_.notify_all();
        return true;
    }

    // Runs the UI items waiting now, in order, on the calling (UI) thread.
    void Pump() {
        std::unique_lock<std::mutex> lock(mu_);
        while (!uiItems_.empty()) {
            Item item = uiItems_.front();
            uiItems_.pop_front();
            lock.unlock();
            // The lock is off during the call, because an item that queues another one would
            // otherwise block on mu_.
            item.fn(item.object, &context_, item.param);
            lock.lock();
            changed_.notify_all();
        }
    }

    // Signals the stop event, then runs and completes everything still queued
    // or posted before the threads end.
    void Stop() override {
        // A second call does nothing, since the worker is already joined; the destructor relies on
        // this after a test has called Stop itself.
        if (!worker_.joinable()) return;
        stop_.Set();
        std::unique_lock<std::mutex> lock(mu_);
        for (;;) {
            lock.unlock();
            Pump();
            lock.lock();
            // Empty queues alone do not prove the end: an item already taken out may still be
            // running and queue more, and busy_ counts those. UI items are pumped here too, as a
            // worker item may add one at any time.
            if (uiItems_.empty() && workerItems_.empty() && reads_.empty() && busy_ == 0) break;
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        }
        // Set under the same lock as the check above, so no item can slip in between the two.
        stopped_ = true;
        changed_.notify_all();
        lock.unlock();
        worker_.join();
        io_.join();
        QzPlatform::UnbindIoCompletionPort(this);
    }

private:
    struct Item {
        work_func fn;
        void* object;
        void* param;
    };

    // One thread's loop: the worker's items, or the posted reads.
    void Serve(std::deque<Item>& items, std::deque<QzPlatform::OverlappedRequest>* reads) {
        std::unique_lock<std::mutex> lock(mu_);
        for (;;) {
            // Waiting ends on stopped_ as well, but the loop returns only when its queues are
            // empty too.
            changed_.wait(lock, [&] { return stopped_ || !items.empty() || (reads && !reads->empty()); });
            if (reads && !reads->empty()) {
                QzPlatform::OverlappedRequest request = reads->front();
                reads->pop_front();
                // Raised before the lock is released, so Stop never sees the request neither
                // queued nor busy.
                ++busy_;
                lock.unlock();
                const uint32_t got = QzPlatform::PerformOverlappedRead(request);
                // The cast relies on the request's overlapped pointer being the address of the
                // overlapped_read that was posted.
                overlapped_read* read = reinterpret_cast<overlapped_read*>(request.overlapped);
                read->bytesRead = got;
                if (read->callbackKind == 1)
                    read->callback(read->callbackObject, &context_, read->callbackParam);
                lock.lock();
                --busy_;
            } else if (!items.empty()) {
                Item item = items.front();
                items.pop_front();
                ++busy_;
                lock.unlock();
                item.fn(item.object, &context_, item.param);
                lock.lock();
                --busy_;
            } else {
                return;  // stopped and nothing left
            }
            changed_.notify_all();
        }
    }

    std::mutex mu_;
    std::condition_variable changed_;
    std::deque<Item> workerItems_, uiItems_, dummy_;
    std::deque<QzPlatform::OverlappedRequest> reads_;
    int busy_ = 0;
    bool stopped_ = false;
    QzPlatform::Event stop_;
    work_context context_;
    std::thread worker_, io_;
};

class HostQueueThreaded : public LoaderTree, public ::testing::WithParamInterface<ListLoadingMethod> {};

TEST_P(HostQueueThreaded, LoadsEveryListThroughAQueueWrittenFromTheHeader) {
    Build(RealTree());
    RecordingListener listener;
    MinimalQueue queue;
    mgr->SetLoadingMethod(GetParam());
    ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The test's thread plays the UI thread, so without this pumping no UI item would run. The
    // deadline turns a hang into a failure after 20 seconds.
    while (!mgr->IsLoadingComplete() && std::chrono::steady_clock::now() < deadline) {
        queue.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(mgr->IsLoadingComplete());
    EXPECT_FALSE(listener.offThread);
    ASSERT_EQ(1u, listener.Count("tree"));
    for (const ListSpec& s : plans) {
        if (s.onDemand) continue;
        CSongListBase* list = Find(s);
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(ListLoadingComplete, list->GetLoadingState()) << s.name;
        EXPECT_EQ(s.songs, SongNames(list)) << s.name;
    }
    queue.Stop();
    EXPECT_TRUE(WaitLoaderIdle());
}

TEST_P(HostQueueThreaded, StopInTheMiddleOfALoadLeavesNothingBehind) {
    Build(RealTree());
    RecordingListener listener;
    {
        MinimalQueue queue;
        mgr->SetLoadingMethod(GetParam());
        ASSERT_TRUE(mgr->StartLoading(&queue, &listener));
        // Stop still runs the queued UI items, but with the stop event already set.
        queue.Stop();  // before a single UI item was pumped
    }
    // Every job and read was released, and nobody was told of a list.
    EXPECT_TRUE(WaitLoaderIdle());
    EXPECT_EQ(0u, listener.Count("progress"));
    mgr.reset();
}

INSTANTIATE_TEST_SUITE_P(BothMethods, HostQueueThreaded,
                         ::testing::Values(LoadMethodWorker, LoadMethodOverlapped),
                         [](const ::testing::TestParamInfo<ListLoadingMethod>& info) {
                             // The names become part of the test names, so they hold letters only.
                             return info.param == LoadMethodWorker ? std::string("Worker")
                                                                   : std::string("Overlapped");
                         });

}  // namespace
