// The writer lock of a play-list folder: one holder at a time, a folder at
// rest without a lock file, a waiter that gets the lock when it is let go.

#include "datadef/host/platform/FolderLock.h"
#include "datadef/host/platform/Platform.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

using QzPlatform::FolderLock;
using QzPlatform::FolderLockResult;

TEST(FolderLock, OneHolderAtATimeAndNoFileLeftBehind) {
    qztest::TempDir dir;
    const std::string lockFile = dir.file(FolderLock::FileName());
    FolderLock first, second;
    ASSERT_EQ(FolderLockResult::Locked, first.Lock(dir.path(), 0));
    EXPECT_TRUE(first.IsLocked());
    EXPECT_EQ(qztest::CurrentProcessId(), FolderLock::HolderPid(dir.path()));
    EXPECT_EQ(FolderLockResult::Busy, second.Lock(dir.path(), 0));
    EXPECT_EQ(FolderLockResult::Busy, second.Lock(dir.path(), 60)) << "a short wait gives up too";
    EXPECT_FALSE(second.IsLocked());
    first.Unlock();
    EXPECT_FALSE(QzPlatform::FileExists(lockFile));
    EXPECT_EQ(0, FolderLock::HolderPid(dir.path()));
    ASSERT_EQ(FolderLockResult::Locked, second.Lock(dir.path(), 0));
    // A missing folder is a failure with the system's reason.
    FolderLock third;
    errno = 0;
    EXPECT_EQ(FolderLockResult::Failed, third.Lock(dir.file("missing"), 0));
    EXPECT_EQ(ENOENT, errno);
}

TEST(FolderLock, AWaiterThreadedGetsTheLockWhenItIsLetGo) {
    qztest::TempDir dir;
    FolderLock holder;
    ASSERT_EQ(FolderLockResult::Locked, holder.Lock(dir.path(), 0));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        holder.Unlock();
    });
    FolderLock waiter;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FolderLockResult::Locked, waiter.Lock(dir.path(), QzPlatform::kInfinite));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    release.join();
    // The waiter holds the file that is in the folder now, not the deleted one.
    FolderLock late;
    EXPECT_EQ(FolderLockResult::Busy, late.Lock(dir.path(), 0));
}

}  // namespace
