// The platform layer's Win32 side: what differs from POSIX and what must
// still hold there. Built on Windows only (run under Wine in CI).

#ifdef _WIN32

// Before the library's headers on purpose: its names must survive the macros
// (MoveFile, DeleteFile, ...) that <windows.h> defines.
#include <windows.h>

#include "datadef/host/platform/FolderLock.h"
#include "datadef/host/platform/Platform.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

namespace QP = QzPlatform;
using qztest::TempDir;

// A failed read is recorded with its path, and the caller's comparison still runs on whatever
// bytes came back.
std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(QP::ReadWholeFile(path, bytes)) << path;
    return bytes;
}

TEST(PlatformWindows, RenamesAndReplacesWithTheMacroNamesInScope) {
    TempDir dir;
    const std::string a = dir.file("a.xml"), b = dir.file("b.xml");
    ASSERT_TRUE(QP::WriteFileAtomic(a, "first"));
    ASSERT_TRUE(QP::WriteFileAtomic(b, "bee"));
    errno = 0;
    EXPECT_FALSE(QP::MoveFile(a, b));  // MoveFileW here: the forwarding name
    // The code is checked as well as the result, so a caller can tell "target exists" from other
    // failures.
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(QP::ReplaceFile(a, b));
    EXPECT_FALSE(QP::FileExists(a));
    EXPECT_EQ(Read(b), "first");
    // A file written without a flush is flushed through a handle that may write.
    ASSERT_TRUE(QP::WriteFileFrom(a, false, [](const QP::FileSink& sink) {
        // The sink appends, so the two pieces give "xyz". The && stops at the first failed piece
        // and passes that failure on as the callback's result.
        return sink("x", 1) && sink("yz", 2);
    }));
    EXPECT_TRUE(QP::ReplaceFile(a, b));
    EXPECT_EQ(Read(b), "xyz");
    EXPECT_TRUE(QP::DeleteFile(b));
}

TEST(PlatformWindows, AFileBeingReadCanBeRenamedButNotReplaced) {
    TempDir dir;
    const std::string a = dir.file("a.xml");
    ASSERT_TRUE(QP::WriteFileAtomic(a, "hello"));
    // A reader that lets go soon: the replace waits for it.
    int reader = QP::OpenFile(a, QP::kOpenRead);
    ASSERT_GE(reader, 0);
    std::thread closer([reader] {
        ::Sleep(150);
        QP::CloseFile(reader);
    });
    // The reader lets go after about 150 ms, so success here means the write keeps trying for at
    // least that long instead of giving up at the first sharing error.
    EXPECT_TRUE(QP::WriteFileAtomic(a, "soon"));
    // Joined before reader is given a new descriptor and before the contents are checked.
    closer.join();
    EXPECT_EQ(Read(a), "soon");
    ASSERT_TRUE(QP::WriteFileAtomic(a, "hello"));
    reader = QP::OpenFile(a, QP::kOpenRead);
    ASSERT_GE(reader, 0);
    // One that keeps it open: the save fails cleanly: the old file stays, no
    // temporary file is left.
    errno = 0;
    EXPECT_FALSE(QP::WriteFileAtomic(a, "second"));
    EXPECT_EQ(errno, EACCES);
    std::vector<QP::DirEntry> entries;
    ASSERT_TRUE(QP::ListFolder(dir.path(), entries));
    EXPECT_EQ(entries.size(), 1u);
    // Windows permits this only if the reader's handle was opened with delete sharing, so it also
    // pins how OpenFile shares its files.
    EXPECT_TRUE(QP::MoveFile(a, dir.file("moved.xml")));
    char buf[8] = {0};
    // The handle follows the file to its new name. Five bytes go into a zeroed buffer of eight,
    // which leaves the terminator the string comparison needs.
    EXPECT_EQ(QP::ReadAt(reader, buf, 5, 0), 5);
    EXPECT_STREQ(buf, "hello");
    EXPECT_TRUE(QP::CloseFile(reader));
}

TEST(PlatformWindows, ReadOnlyIsTheAttribute) {
    TempDir dir;
    const std::string a = dir.file("a.xml"), b = dir.file("b.xml");
    ASSERT_TRUE(QP::WriteFileAtomic(a, "ro"));
    ASSERT_TRUE(QP::SetReadOnly(a, true));
    EXPECT_TRUE(QP::IsReadOnly(a));
    // Asks Win32 directly, so SetReadOnly and IsReadOnly cannot pass just by agreeing with each
    // other.
    EXPECT_NE(::GetFileAttributesA(a.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    errno = 0;
    EXPECT_FALSE(QP::DeleteFile(a));
    EXPECT_EQ(errno, EACCES);
    EXPECT_TRUE(QP::CopyFile(a, b, true));
    EXPECT_TRUE(QP::IsReadOnly(b));  // the copy keeps it
    ASSERT_TRUE(QP::SetReadOnly(a, false));
    // Windows refuses to delete a file with this attribute, so neither file is left with it at the
    // end.
    ASSERT_TRUE(QP::SetReadOnly(b, false));
    EXPECT_FALSE(QP::IsReadOnly(a));
}

TEST(PlatformWindows, OffsetsAndSizesPastFourGigabytes) {
    TempDir dir;
    const std::string path = dir.file("big");
    const int fd = QP::OpenFile(path, QP::kOpenReadWrite | QP::kOpenCreate);
    ASSERT_GE(fd, 0);
    // The conversion comes before the shift, which would overflow a 32-bit int. The offset is
    // 5368709123; cut to 32 bits it would be 1073741827, and the sizes below would give that away.
    const QP::FileOffset at = (QP::FileOffset(5) << 30) + 3;
    EXPECT_TRUE(QP::WriteAt(fd, "end", 3, at));
    char tail[4] = {0};
    EXPECT_EQ(QP::ReadAt(fd, tail, 3, at), 3);
    EXPECT_STREQ(tail, "end");
    uint64_t size = 0;
    EXPECT_TRUE(QP::GetOpenFileSize(fd, size));
    // Three bytes written at the offset make the size 5368709126. It is read through the handle
    // here and by path after the close, as the two calls may get it differently.
    EXPECT_EQ(size, uint64_t(at) + 3);
    EXPECT_TRUE(QP::CloseFile(fd));
    EXPECT_TRUE(QP::GetFileSize(path, size));
    EXPECT_EQ(size, uint64_t(at) + 3);
}

TEST(PlatformWindows, PathsLongerThanMaxPath) {
    TempDir dir;
    std::string deep = dir.path();
    // Six levels of 60 letters and a separator add 366 characters, well past MAX_PATH (260). Each
    // level is made in turn, so the limit is crossed in the middle of the loop and MakeDir is
    // tested on both sides of it.
    for (char c = 'a'; c < 'g'; ++c) {
        deep += std::string(60, c) + "\\";
        ASSERT_TRUE(QP::MakeDir(deep)) << deep.size();
    }
    const std::string file = deep + "long.xml";
    ASSERT_GT(file.size(), size_t(MAX_PATH));
    ASSERT_TRUE(QP::WriteFileAtomic(file, "deep"));
    EXPECT_EQ(Read(file), "deep");
    std::vector<QP::DirEntry> entries;
    ASSERT_TRUE(QP::ListFolder(deep, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "long.xml");
    EXPECT_TRUE(QP::DeleteFile(file));
}

TEST(PlatformWindows, FolderLockKeepsTheHolderReadableAndHandsOver) {
    TempDir dir;
    QP::FolderLock one, two;
    // A wait of 0 means a single try. The two locks belong to one process, so the Busy below shows
    // that the exclusion works between objects and not just between processes.
    ASSERT_EQ(one.Lock(dir.path(), 0), QP::FolderLockResult::Locked);
    // Read while the lock is held, so the holder must leave its file open to readers.
    EXPECT_EQ(QP::FolderLock::HolderPid(dir.path()), long(::GetCurrentProcessId()));
    EXPECT_EQ(two.Lock(dir.path(), 50), QP::FolderLockResult::Busy);
    std::atomic<bool> locked{false};
    // Waits far longer than the pause below, so the waiter is normally still trying when the first
    // lock is released.
    std::thread waiter([&] { locked = two.Lock(dir.path(), 5000) == QP::FolderLockResult::Locked; });
    ::Sleep(100);
    one.Unlock();  // deletes the file while the waiter polls it
    waiter.join();
    EXPECT_TRUE(locked);
    two.Unlock();
    // The last holder removes the lock file, so an unused folder keeps no trace of it.
    EXPECT_FALSE(QP::FileExists(dir.file(QP::FolderLock::FileName())));
}

TEST(PlatformWindows, EventsWaitOnWin32Handles) {
    QP::Event first, second;
    // Starts at a value that is no valid index, so the check below proves that it was written.
    size_t which = 9;
    EXPECT_EQ(QP::WaitForAny({&first, &second}, 10, &which), QP::WaitResult::Timeout);
    second.Set();
    EXPECT_EQ(QP::WaitForAny({&first, &second}, 10, &which), QP::WaitResult::Signaled);
    EXPECT_EQ(which, 1u);
    // Only the second event is set. It stayed set after the wait above, as these events are reset
    // by hand, so the timeout is down to the first.
    EXPECT_EQ(QP::WaitForAll({&first, &second}, 10), QP::WaitResult::Timeout);
    std::thread setter([&] {
        ::Sleep(30);
        first.Set();
    });
    EXPECT_EQ(QP::WaitForAll({&first, &second}, 5000), QP::WaitResult::Signaled);
    setter.join();
    first.Reset();
    EXPECT_FALSE(first.IsSet());
    // One more than the limit, and all of them set, so the refusal can only come from the count.
    std::vector<const QP::Event*> tooMany(QP::kMaxWaitObjects + 1, &second);
    EXPECT_EQ(QP::WaitForAny(tooMany, 0, nullptr), QP::WaitResult::Failed);

    QP::Event done;
    std::atomic<int> priority{0};
    ASSERT_TRUE(QP::StartIdleThread([&] {
        priority = ::GetThreadPriority(::GetCurrentThread());
        done.Set();
    }));
    ASSERT_TRUE(done.Wait(5000));
    // The variable starts at 0, which is normal priority, so a thread left unchanged would fail
    // this.
    EXPECT_EQ(priority, THREAD_PRIORITY_IDLE);
}

TEST(PlatformWindows, OverlappedReadCompletesOnTheSystemPort) {
    TempDir dir;
    const std::string path = dir.file("list.xml");
    const std::string text = std::string(100000, 'q') + "tail";
    ASSERT_TRUE(QP::WriteFileAtomic(path, text));
    const int fd = QP::OpenFile(path, QP::kOpenRead | QP::kOpenOverlapped);
    ASSERT_GE(fd, 0);
    QP::SystemCompletionPort port;
    ASSERT_TRUE(port.IsOpen());
    // The key comes back with each completion on this handle and tells the receiver which file it
    // belongs to.
    ASSERT_TRUE(port.Associate(fd, 7));
    std::string buffer(text.size() + 1, '\0');
    QP::Overlapped ov{};
    // The zeroed block means offset 0. The system writes to both the buffer and the block until
    // the read completes, so neither may move or go away before Wait returns it.
    ASSERT_TRUE(QP::ReadFileOverlapped(fd, &buffer[0], uint32_t(buffer.size() - 1), &ov));
    QP::SystemCompletionPort::Completion done;
    ASSERT_TRUE(port.Wait(5000, done));
    EXPECT_EQ(done.key, 7u);
    // The same address comes back, which is how a completion is matched to its request.
    EXPECT_EQ(done.overlapped, &ov);
    EXPECT_EQ(done.error, 0);
    EXPECT_EQ(done.bytes, text.size());
    EXPECT_EQ(buffer.compare(0, text.size(), text), 0);
    // A read at an offset on the same handle waits for itself and leaves
    // nothing on the port.
    char last[5] = {0};
    EXPECT_EQ(QP::ReadAt(fd, last, 4, QP::FileOffset(text.size() - 4)), 4);
    EXPECT_STREQ(last, "tail");
    errno = 0;
    // The port has to stay empty after ReadAt. A stray completion would be taken by the next Wait
    // as the answer to some other request.
    EXPECT_FALSE(port.Wait(50, done));
    EXPECT_EQ(errno, ETIMEDOUT);
    // A completion posted by hand, with no block, is handed out as it is.
    ASSERT_TRUE(port.Post(3, nullptr, 0));
    // A wait of 0 is enough, because a posted completion is queued before Post returns.
    ASSERT_TRUE(port.Wait(0, done));
    EXPECT_EQ(done.key, 3u);
    EXPECT_EQ(done.overlapped, nullptr);
    EXPECT_TRUE(QP::CloseFile(fd));
}

TEST(PlatformWindows, NativeNamesThatAreNotTextDoNotOpen) {
    errno = 0;
    // Open takes the native UTF-8 name, and 0xFF cannot occur in UTF-8, so there is no UTF-16 name
    // to ask Windows for. The caller sees the same code as for a missing file.
    EXPECT_LT(QP::CurrentEnv()->Open("bad\xff.xml", QP::kOpenRead, 0), 0);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace

#endif  // _WIN32
