// The reference work queue: which thread runs what, pumping the UI side,
// overlapped reads of bound files, and stopping.

#include "datadef/host/platform/Platform.h"
#include "datadef/host/queue/WorkQueue.h"
#include "datadef/persist/Loading.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What one item saw when it ran.
struct ItemRun {
    int id;
    std::thread::id thread;
    bool stopping;
};

struct Log {
    std::mutex mu;
    std::vector<ItemRun> runs;
    std::atomic<int> count{0};
};

struct Ctx {
    Log* log;
    int id;
};

int Note(void* object, work_context* context, void* param) {
    Log* log = static_cast<Log*>(object);
    std::lock_guard<std::mutex> lock(log->mu);
    log->runs.push_back({static_cast<int>(reinterpret_cast<intptr_t>(param)),
                         std::this_thread::get_id(), IsWorkQueueStopping(context)});
    ++log->count;
    return 0;
}

// A worker item that queues a UI item in turn.
CWorkQueue* g_queue = nullptr;
int ChainToUi(void* object, work_context* context, void* param) {
    Note(object, context, param);
    g_queue->QueueWorkItem("ui", WorkTargetUI, &Note, object,
                           reinterpret_cast<void*>(static_cast<intptr_t>(100)));
    return 0;
}

void* Id(int i) { return reinterpret_cast<void*>(static_cast<intptr_t>(i)); }

}  // namespace

TEST(WorkQueueThreaded, WorkerRunsInOrderAndUiWaitsForThePump) {
    Log log;
    CWorkQueue queue;
    g_queue = &queue;
    EXPECT_EQ(&queue, queue.GetWorkQueue());
    EXPECT_EQ(0, queue.Start());
    for (int i = 0; i < 20; ++i) ASSERT_EQ(0, queue.QueueWorkItem("w", WorkTargetWorker, &Note, &log, Id(i)));
    ASSERT_EQ(0, queue.QueueWorkItem("chain", WorkTargetWorker, &ChainToUi, &log, Id(20)));
    ASSERT_EQ(0, queue.QueueWorkItem("ui", WorkTargetUI, &Note, &log, Id(50)));

    // UI items run only here, when pumped, and never from another thread.
    int fromOther = 0;
    std::thread([&] { fromOther = queue.RunPending(); }).join();
    EXPECT_EQ(-1, fromOther);
    ASSERT_TRUE(queue.RunUntil([&] { return log.count.load() == 23; }, 10000));

    std::lock_guard<std::mutex> lock(log.mu);
    std::vector<int> workerIds, uiIds;
    for (const ItemRun& r : log.runs) {
        EXPECT_FALSE(r.stopping);
        if (r.id >= 50) {
            uiIds.push_back(r.id);
            EXPECT_EQ(std::this_thread::get_id(), r.thread);
        } else {
            workerIds.push_back(r.id);
            EXPECT_NE(std::this_thread::get_id(), r.thread);
        }
    }
    std::vector<int> expected;
    for (int i = 0; i <= 20; ++i) expected.push_back(i);
    EXPECT_EQ(expected, workerIds);
    EXPECT_EQ(2u, uiIds.size());
}

bool Readable(int fd, int timeoutMs) {
    pollfd watch{fd, POLLIN, 0};
    return poll(&watch, 1, timeoutMs) == 1 && (watch.revents & POLLIN);
}

TEST(WorkQueueThreaded, WakeDescriptorIsReadableWhileUiItemsWait) {
    Log log;
    CWorkQueue queue;
    g_queue = &queue;
    const int fd = queue.GetWakeFd();
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(Readable(fd, 0));
    // Worker items alone do not wake the loop; the UI item they queue does.
    ASSERT_EQ(0, queue.QueueWorkItem("w", WorkTargetWorker, &Note, &log, Id(1)));
    ASSERT_EQ(0, queue.QueueWorkItem("chain", WorkTargetWorker, &ChainToUi, &log, Id(2)));
    ASSERT_TRUE(Readable(fd, 10000));
    while (log.count.load() < 2) std::this_thread::yield();
    EXPECT_EQ(1, queue.RunPending());
    EXPECT_FALSE(Readable(fd, 0));
    // Again from another thread, more than once before the pump: one pump
    // runs them all and leaves the descriptor quiet.
    std::thread([&] {
        for (int i = 0; i < 3; ++i) queue.QueueWorkItem("ui", WorkTargetUI, &Note, &log, Id(60 + i));
    }).join();
    EXPECT_TRUE(Readable(fd, 0));
    EXPECT_EQ(3, queue.RunPending());
    EXPECT_FALSE(Readable(fd, 0));
}

TEST(WorkQueueThreaded, WakeCallbackRunsOnTheQueuingThreadWhenUiItemsArrive) {
    Log log;
    CWorkQueue queue;
    std::mutex mu;
    std::vector<std::thread::id> wakes;
    queue.SetWakeCallback([&] {
        std::lock_guard<std::mutex> lock(mu);
        wakes.push_back(std::this_thread::get_id());
    });
    std::thread::id other;
    std::thread t([&] {
        other = std::this_thread::get_id();
        for (int i = 0; i < 3; ++i) queue.QueueWorkItem("ui", WorkTargetUI, &Note, &log, Id(60 + i));
    });
    t.join();
    {
        std::lock_guard<std::mutex> lock(mu);
        // Once for the three: the loop is woken, the pump takes them all.
        ASSERT_EQ(1u, wakes.size());
        EXPECT_EQ(other, wakes[0]);
    }
    EXPECT_EQ(3, queue.RunPending());
    ASSERT_EQ(0, queue.QueueWorkItem("ui", WorkTargetUI, &Note, &log, Id(70)));
    {
        std::lock_guard<std::mutex> lock(mu);
        EXPECT_EQ(2u, wakes.size());
    }
    queue.SetWakeCallback(nullptr);
    EXPECT_EQ(1, queue.RunPending());
    ASSERT_EQ(0, queue.QueueWorkItem("ui", WorkTargetUI, &Note, &log, Id(71)));
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(2u, wakes.size());
}

TEST(WorkQueueThreaded, RefusesBadItems) {
    Log log;
    CWorkQueue queue;
    EXPECT_EQ(-1, queue.QueueWorkItem("x", 2, &Note, &log, nullptr));
    EXPECT_EQ(-1, queue.QueueWorkItem("x", -1, &Note, &log, nullptr));
    EXPECT_EQ(-1, queue.QueueWorkItem("x", WorkTargetUI, nullptr, &log, nullptr));
    EXPECT_EQ(-1, queue.BindIoFile(nullptr, -1, nullptr));
    EXPECT_EQ(0, queue.RunPending());
}

TEST(WorkQueueThreaded, StopLetsEveryItemSeeTheEvent) {
    Log log;
    {
        CWorkQueue queue;
        g_queue = &queue;
        QzPlatform::Event hold;
        // The worker is held, so what follows is still queued when Stop comes.
        ASSERT_EQ(0, queue.QueueWorkItem("hold", WorkTargetWorker,
                                         [](void* o, work_context*, void*) {
                                             static_cast<QzPlatform::Event*>(o)->Wait(10000);
                                             return 0;
                                         },
                                         &hold, nullptr));
        ASSERT_EQ(0, queue.QueueWorkItem("w", WorkTargetWorker, &ChainToUi, &log, Id(1)));
        ASSERT_EQ(0, queue.QueueWorkItem("ui", WorkTargetUI, &Note, &log, Id(51)));
        EXPECT_FALSE(queue.IsStopping());
        std::thread release([&] {
            queue.Context()->stopEvent->Wait(10000);
            hold.Set();
        });
        queue.Stop();
        release.join();
        EXPECT_TRUE(queue.IsStopping());
        EXPECT_EQ(nullptr, queue.GetWorkQueue());
        EXPECT_EQ(-1, queue.Start());
        EXPECT_EQ(-1, queue.QueueWorkItem("late", WorkTargetUI, &Note, &log, Id(52)));
        queue.Stop();  // a second stop is harmless
    }
    // The worker item, the UI item it queued while stopping, and the UI item
    // that was waiting: all ran, all saw the stop.
    std::lock_guard<std::mutex> lock(log.mu);
    ASSERT_EQ(3u, log.runs.size());
    for (const ItemRun& r : log.runs) EXPECT_TRUE(r.stopping) << r.id;
}

namespace {

struct ReadSeen {
    std::atomic<int> calls{0};
    uint32_t bytes = 0;
    uintptr_t status = 0;
    std::string text;
    std::thread::id thread;
};

int OnRead(void* object, work_context* context, void* param) {
    overlapped_read* read = static_cast<overlapped_read*>(object);
    ReadSeen* seen = static_cast<ReadSeen*>(param);
    seen->bytes = read->bytesRead;
    seen->status = read->overlapped.Internal;
    seen->text.assign(read->buffer, read->bytesRead);
    seen->thread = std::this_thread::get_id();
    ++seen->calls;
    return 0;
}

// A request header as the loader fills it, for a read of `size` bytes.
struct Request {
    overlapped_read read{};
    std::vector<char> buffer;
    Request(int fd, size_t size, ReadSeen* seen) : buffer(size + 1) {
        read.file = fd;
        read.self = &read;
        read.buffer = buffer.data();
        read.capacity = static_cast<uint32_t>(buffer.size());
        read.callbackKind = 1;
        read.callbackObject = &read;
        read.callbackParam = seen;
        read.callback = &OnRead;
    }
};

bool WaitCalls(ReadSeen& seen) {
    for (int i = 0; i < 5000 && seen.calls.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return seen.calls.load() == 1;
}

}  // namespace

TEST(WorkQueueThreaded, CompletesOverlappedReadsOfBoundFiles) {
    qztest::TempDir dir;
    const std::string path = dir.file("data.bin");
    qztest::WriteFileBytes(path, "hello, overlapped");
    CWorkQueue queue;

    int fd = QzPlatform::OpenFile(path, QzPlatform::kOpenRead);
    ASSERT_GE(fd, 0);
    ReadSeen seen;
    Request req(fd, 17, &seen);
    // Not bound yet: the read cannot start.
    EXPECT_FALSE(QzPlatform::ReadFileOverlapped(fd, req.read.buffer, 17, &req.read.overlapped));
    void* cookie = nullptr;
    ASSERT_EQ(0, queue.BindIoFile(&cookie, fd, &req.read));
    EXPECT_EQ(static_cast<IWorkQueue*>(&queue), cookie);
    ASSERT_TRUE(QzPlatform::ReadFileOverlapped(fd, req.read.buffer, 17, &req.read.overlapped));
    ASSERT_TRUE(WaitCalls(seen));
    EXPECT_EQ(17u, seen.bytes);
    EXPECT_EQ(0u, seen.status);
    EXPECT_EQ("hello, overlapped", seen.text);
    EXPECT_NE(std::this_thread::get_id(), seen.thread);

    // Reading at an offset, and past the end.
    ReadSeen tail;
    Request at(fd, 16, &tail);
    at.read.overlapped.Offset = 7;
    ASSERT_TRUE(QzPlatform::ReadFileOverlapped(fd, at.read.buffer, 16, &at.read.overlapped));
    ASSERT_TRUE(WaitCalls(tail));
    EXPECT_EQ("overlapped", tail.text);
    EXPECT_TRUE(QzPlatform::CloseFile(fd));
    // Closed: the binding is gone with the file.
    EXPECT_FALSE(QzPlatform::ReadFileOverlapped(fd, req.read.buffer, 17, &req.read.overlapped));

    // A read that fails still completes, with its status set.
    int dirFd = QzPlatform::OpenFile(dir.path(), QzPlatform::kOpenRead);
    ASSERT_GE(dirFd, 0);
    ReadSeen failed;
    Request bad(dirFd, 8, &failed);
    ASSERT_EQ(0, queue.BindIoFile(nullptr, dirFd, &bad.read));
    ASSERT_TRUE(QzPlatform::ReadFileOverlapped(dirFd, bad.read.buffer, 8, &bad.read.overlapped));
    ASSERT_TRUE(WaitCalls(failed));
    EXPECT_NE(0u, failed.status);
    EXPECT_EQ(0u, failed.bytes);
    EXPECT_TRUE(QzPlatform::CloseFile(dirFd));

    // A stopped queue takes no more files or reads.
    queue.Stop();
    int again = QzPlatform::OpenFile(path, QzPlatform::kOpenRead);
    ASSERT_GE(again, 0);
    EXPECT_EQ(-1, queue.BindIoFile(nullptr, again, &req.read));
    EXPECT_FALSE(QzPlatform::ReadFileOverlapped(again, req.read.buffer, 17, &req.read.overlapped));
    EXPECT_TRUE(QzPlatform::CloseFile(again));
}
