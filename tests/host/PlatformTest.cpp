/*
 * Exercises the platform layer through real files, threads and clocks, from GBK/UTF-8 conversion
 * and path handling to atomic writes, events and tracing. File tests build their own temporary
 * folder, act through the library, then check the bytes and the folder listing, so a leftover
 * temporary file shows up as an extra name. Failures are produced by FaultEnv, which sits between
 * the library and the real system and spoils one kind of call. ScopedEnv installs it for a block,
 * and results are checked after that block ends. The installed environment and the trace sink are
 * process-wide state, so a test that changes one has to put it back.
 */
#include "datadef/host/platform/Platform.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace QP = QzPlatform;

namespace {

// 周杰伦 in GBK and UTF-8.
const std::string kZjlGbk = "\xd6\xdc\xbd\xdc\xc2\xd7";
// Three characters take six bytes in GBK and nine here, so a name that skipped conversion cannot
// compare equal by chance.
const std::string kZjlUtf8 = "\xe5\x91\xa8\xe6\x9d\xb0\xe4\xbc\xa6";

// Keeps the order ListFolder gives, so comparing with a whole vector checks order as well as
// content: "list.pl" has to come before "source". A failed listing is recorded, but the test goes
// on with whatever entries were filled in.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<QP::DirEntry> entries;
    EXPECT_TRUE(QP::ListFolder(folder, entries));
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    return names;
}

// Installs an environment for the length of a test.
class ScopedEnv {
public:
    // The environment is passed as a bare pointer and not owned here, so it has to be declared
    // before the guard and outlive it.
    explicit ScopedEnv(QP::Env* env) { QP::SetEnv(env); }
    // Passes null, not the environment installed earlier, so an inner guard would end an outer
    // one's override too.
    ~ScopedEnv() { QP::SetEnv(nullptr); }
};

}  // namespace

TEST(PlatformCodePage, ChosenOnceAndGb18030Here) {
    uint32_t cp = QP::GetGbCodePage();
    // 54936 is GB18030 and 936 is GBK. Which one is found depends on the system, so both are
    // accepted, but a second call has to repeat the first answer.
    EXPECT_TRUE(cp == 54936u || cp == 936u);
    EXPECT_EQ(cp, QP::GetGbCodePage());
}

TEST(PlatformCodePage, ConvertsValidText) {
    std::string utf8;
    // The ASCII on both sides shows that single bytes pass through unchanged and that decoding is
    // back in step after the last two-byte character.
    ASSERT_TRUE(QP::GbkToUtf8("ab" + kZjlGbk + "1", utf8));
    EXPECT_EQ(utf8, "ab" + kZjlUtf8 + "1");
    std::string gbk;
    ASSERT_TRUE(QP::Utf8ToGbk(utf8, gbk));
    EXPECT_EQ(gbk, "ab" + kZjlGbk + "1");

    std::u16string wide;
    ASSERT_TRUE(QP::GbkToUtf16(kZjlGbk, wide));
    // Six GBK bytes become three UTF-16 units, one for each character.
    EXPECT_EQ(wide, std::u16string(u"\u5468\u6770\u4f26"));
    ASSERT_TRUE(QP::Utf16ToGbk(wide, gbk));
    EXPECT_EQ(gbk, kZjlGbk);

    // utf8 still holds the earlier result, so this also shows that empty input succeeds and clears
    // the output.
    ASSERT_TRUE(QP::GbkToUtf8("", utf8));
    EXPECT_EQ(utf8, "");
}

TEST(PlatformCodePage, RejectsInvalidAndTruncatedInput) {
    const char* badGbk[] = {
        "\xd6",              // lead byte at the end
        "ab\xd6\xdc\xbd",    // second character cut
        "\x81\x20",          // lead followed by a byte no character has
        "\xff\xa1",          // no such lead byte
        "\x81\x30\x81",      // four-byte sequence cut
    };
    for (const char* bad : badGbk) {
        // A filled output tells a failure that clears it from one that leaves it alone. Callers
        // get an empty string, not old text or a half-converted prefix.
        std::string out = "stale";
        EXPECT_FALSE(QP::GbkToUtf8(bad, out)) << bad;
        EXPECT_EQ(out, "");
        std::u16string wide = u"stale";
        EXPECT_FALSE(QP::GbkToUtf16(bad, wide));
        EXPECT_TRUE(wide.empty());
    }
    // In order: a three-byte sequence cut after two bytes, an overlong form of "/", an encoded
    // surrogate (U+D800), and a byte that UTF-8 does not use.
    const char* badUtf8[] = {"\xe5\x91", "\xc0\xaf", "\xed\xa0\x80", "a\xff"};
    for (const char* bad : badUtf8) {
        std::string out = "stale";
        EXPECT_FALSE(QP::Utf8ToGbk(bad, out)) << bad;
        EXPECT_EQ(out, "");
    }
    std::string out;
    EXPECT_FALSE(QP::Utf16ToGbk(std::u16string(1, char16_t(0xD800)), out));  // lone surrogate
}

// A character GBK lacks is kept as its four-byte GB18030 sequence, not
// refused; every GBK character keeps its two bytes.
TEST(PlatformCodePage, CharactersGbkLacksBecomeFourByteSequences) {
    // Code page 936 has no four-byte sequences, so the table below holds for 54936 alone.
    if (QP::GetGbCodePage() != 54936) GTEST_SKIP() << "no GB18030 on this system";
    // Each pair is UTF-8 first, then the expected GB18030. The literals are split before "b"
    // because a hex escape would take that letter as one more digit.
    const std::pair<const char*, const char*> cases[] = {
        {"\xf0\x9f\x8e\xb5", "\x94\x39\xc1\x39"},                // U+1F3B5, outside the BMP
        {"\xe2\x82\xac", "\xa2\xe3"},                            // U+20AC, two bytes in GB18030
        {"a\xef\xbc\xa1" "b", "a\xa3\xc1" "b"},                   // U+FF21, a GBK two-byte code
        {"\xc3\x80", "\x81\x30\x86\x38"},                        // U+00C0, not in GBK
    };
    for (const auto& c : cases) {
        std::string gbk;
        ASSERT_TRUE(QP::Utf8ToGbk(c.first, gbk)) << c.first;
        EXPECT_EQ(gbk, c.second);
        std::string back;
        // Converting back shows that nothing was lost, which a substitute character such as "?"
        // would not survive.
        ASSERT_TRUE(QP::GbkToUtf8(gbk, back));
        EXPECT_EQ(back, c.first);
    }
}

TEST(PlatformPath, MakesGbkPathsNative) {
    // The drive letter is kept as plain text; only the separators change.
    EXPECT_EQ(QP::NativePath("C:\\music\\a.pl"), "C:/music/a.pl");
    EXPECT_EQ(QP::NativePath("/tmp/x/" + kZjlGbk + ".pl"), "/tmp/x/" + kZjlUtf8 + ".pl");
    // 0x5C as a trail byte is part of a character, not a separator.
    EXPECT_EQ(QP::NativePath("a\\\x81\x5c.pl"), "a/\xe4\xb9\x97.pl");
    // Not GBK: the bytes stay, only separators change.
    EXPECT_EQ(QP::NativePath("a\\\xff\\b"), "a/\xff/b");
}

TEST(PlatformFiles, WriteReadAndReplace) {
    qztest::TempDir dir;
    std::string path = dir.path() + kZjlGbk + ".pl";
    // The length is given because the literal holds a zero byte, where a plain C string would end
    // after "a". The last two bytes are a GBK character, which shows that contents, unlike names,
    // are not converted.
    std::string bytes("a\0b\xd6\xdc", 5);
    ASSERT_TRUE(QP::WriteFileAtomic(path, bytes));
    EXPECT_EQ(qztest::ReadFileBytes(dir.path() + kZjlUtf8 + ".pl"), bytes);  // native name is UTF-8
    std::string read;
    ASSERT_TRUE(QP::ReadWholeFile(path, read));
    EXPECT_EQ(read, bytes);
    uint64_t size = 0;
    ASSERT_TRUE(QP::GetFileSize(path, size));
    EXPECT_EQ(size, 5u);

    ASSERT_TRUE(QP::WriteFileAtomic(path, "new"));
    ASSERT_TRUE(QP::ReadWholeFile(path, read));
    EXPECT_EQ(read, "new");
    // One entry means the second write replaced the file and left no temporary one behind. The
    // name comes back in GBK although the disk holds it in UTF-8.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{kZjlGbk + ".pl"});

    read = "stale";
    EXPECT_FALSE(QP::ReadWholeFile(dir.path() + "missing", read));
    EXPECT_EQ(read, "");
    // The backslashes are separators, so this names a folder that does not exist. Writing a file
    // does not create its parents.
    EXPECT_FALSE(QP::WriteFileAtomic(dir.path() + "no\\such\\a.pl", "x"));

    // A read-only file is not replaced.
    ASSERT_TRUE(QP::SetReadOnly(path, true));
    // POSIX rename goes by the folder's permissions and not by the target's mode, so this refusal
    // depends on an explicit check before the rename.
    EXPECT_FALSE(QP::WriteFileAtomic(path, "other"));
    ASSERT_TRUE(QP::ReadWholeFile(path, read));
    EXPECT_EQ(read, "new");
}

namespace {

// ShortWrites is the one a writer can get over by trying again; Write, Fsync, Close and Rename are
// reported as hard errors.
enum class Fault { None, Write, ShortWrites, Fsync, Close, Rename };

// Makes one kind of call fail; the rest pass through to the real system.
class FaultEnv : public QP::EnvWrapper {
public:
    explicit FaultEnv(Fault fault) : EnvWrapper(QP::DefaultEnv()), fault_(fault) {}
    QzPlatform::IoCount Write(int fd, const void* buf, size_t n) override {
        if (fault_ == Fault::Write) {
            errno = ENOSPC;
            return -1;
        }
        // The count goes up first, so call 1 fails with EINTR, call 2 writes one byte, and so on.
        // "twelve bytes" therefore needs 24 calls, and a writer that gives up on EINTR or ignores
        // the returned count loses data.
        if (fault_ == Fault::ShortWrites) {
            // Interrupted every other call, one byte at a time otherwise.
            if (++calls_ % 2) {
                errno = EINTR;
                return -1;
            }
            // A request for zero bytes stays at zero, so nothing is read from an empty buffer.
            return EnvWrapper::Write(fd, buf, n ? 1 : 0);
        }
        return EnvWrapper::Write(fd, buf, n);
    }
    int Fsync(int fd) override {
        if (fault_ == Fault::Fsync) {
            errno = EIO;
            return -1;
        }
        return EnvWrapper::Fsync(fd);
    }
    // The descriptor is really closed before the error is reported, so the test leaks none and the
    // caller has nothing left to close.
    int Close(int fd) override {
        int rc = EnvWrapper::Close(fd);
        if (fault_ == Fault::Close) {
            errno = EIO;
            return -1;
        }
        return rc;
    }
    // The real rename is not made, so both names are still on disk when the caller sees the error.
    int Rename(const char* from, const char* to) override {
        if (fault_ == Fault::Rename) {
            errno = EXDEV;
            return -1;
        }
        return EnvWrapper::Rename(from, to);
    }

private:
    Fault fault_;
    // Counts calls under ShortWrites alone; the other faults do not depend on how many calls came
    // before.
    int calls_ = 0;
};

}  // namespace

// Each fault hits a different step of the save: writing, flushing, closing, renaming. Whichever
// one fails, the target keeps its old bytes and the temporary file is gone.
TEST(PlatformFiles, FailedAtomicWriteLeavesOldFileAndNoTemp) {
    for (Fault fault : {Fault::Write, Fault::Fsync, Fault::Close, Fault::Rename}) {
        qztest::TempDir dir;
        std::string path = dir.file("list.pl");
        std::string source = dir.file("source");
        qztest::WriteFileBytes(path, "old contents");
        qztest::WriteFileBytes(source, "new contents");
        FaultEnv env(fault);
        {
            ScopedEnv scoped(&env);
            // Cleared so that the check after the call sees a code from this failure. Removing the
            // temporary file must not wipe it out either.
            errno = 0;
            EXPECT_FALSE(QP::WriteFileAtomic(path, "new contents"));
            EXPECT_NE(errno, 0);
            // A copy goes through a temporary file the same way.
            EXPECT_FALSE(QP::CopyFile(source, path, false));
        }
        EXPECT_EQ(qztest::ReadFileBytes(path), "old contents") << static_cast<int>(fault);
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"list.pl", "source"}))
            << static_cast<int>(fault);
    }
}

TEST(PlatformFiles, AtomicWriteSurvivesShortAndInterruptedWrites) {
    qztest::TempDir dir;
    std::string path = dir.file("list.pl");
    FaultEnv env(Fault::ShortWrites);
    {
        ScopedEnv scoped(&env);
        ASSERT_TRUE(QP::WriteFileAtomic(path, "twelve bytes"));
    }
    EXPECT_EQ(qztest::ReadFileBytes(path), "twelve bytes");
}

TEST(PlatformFiles, ReplaceFileFailureKeepsBothFiles) {
    for (Fault fault : {Fault::Fsync, Fault::Rename}) {
        qztest::TempDir dir;
        qztest::WriteFileBytes(dir.file("a.pl"), "old");
        qztest::WriteFileBytes(dir.file("a.pl.temp"), "new");
        FaultEnv env(fault);
        {
            ScopedEnv scoped(&env);
            // With Fsync failing, a.pl still has to read "old", so the new file must be flushed
            // before the rename. Done the other way round, a crash could leave the name pointing
            // at data that never reached the disk.
            EXPECT_FALSE(QP::ReplaceFile(dir.path() + "a.pl.temp", dir.path() + "a.pl"));
        }
        EXPECT_EQ(qztest::ReadFileBytes(dir.file("a.pl")), "old");
        EXPECT_EQ(qztest::ReadFileBytes(dir.file("a.pl.temp")), "new");
    }
    qztest::TempDir dir;
    qztest::WriteFileBytes(dir.file("a.pl"), "old");
    qztest::WriteFileBytes(dir.file("a.pl.temp"), "new");
    ASSERT_TRUE(QP::ReplaceFile(dir.path() + "a.pl.temp", dir.path() + "a.pl"));
    EXPECT_EQ(qztest::ReadFileBytes(dir.file("a.pl")), "new");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.pl"});
}

TEST(PlatformFiles, MoveCopyDeleteAndAttributes) {
    qztest::TempDir dir;
    std::string a = dir.file("a"), b = dir.file("b"), c = dir.file("c");
    qztest::WriteFileBytes(a, "A");
    qztest::WriteFileBytes(b, "B");

    EXPECT_FALSE(QP::MoveFile(a, b));  // never replaces
    EXPECT_EQ(qztest::ReadFileBytes(b), "B");
    ASSERT_TRUE(QP::MoveFile(a, c));
    EXPECT_FALSE(QP::FileExists(a));
    EXPECT_EQ(qztest::ReadFileBytes(c), "A");

    // The last argument decides about an existing target: true refuses it and leaves its bytes
    // alone, false replaces it.
    EXPECT_FALSE(QP::CopyFile(c, b, true));
    EXPECT_EQ(qztest::ReadFileBytes(b), "B");
    ASSERT_TRUE(QP::CopyFile(c, b, false));
    EXPECT_EQ(qztest::ReadFileBytes(b), "A");
    // Works with true because the earlier move took "a" away.
    ASSERT_TRUE(QP::CopyFile(c, a, true));
    EXPECT_EQ(qztest::ReadFileBytes(a), "A");
    EXPECT_FALSE(QP::CopyFile(dir.file("none"), dir.file("d"), true));
    // A missing source must not leave an empty target behind.
    EXPECT_FALSE(QP::FileExists(dir.file("d")));

    // Read-only: no write bit for anyone; kept by a copy; guards deletion.
    EXPECT_FALSE(QP::IsReadOnly(a));
    ASSERT_TRUE(QP::SetReadOnly(a, true));
    EXPECT_TRUE(QP::IsReadOnly(a));
    ASSERT_TRUE(QP::CopyFile(a, dir.file("ro"), true));
    EXPECT_TRUE(QP::IsReadOnly(dir.file("ro")));
    // POSIX unlink does not look at the file's own mode either, so a read-only file is kept by a
    // check in the library.
    EXPECT_FALSE(QP::DeleteFile(a));
    EXPECT_TRUE(QP::FileExists(a));
    ASSERT_TRUE(QP::SetReadOnly(a, false));
    EXPECT_TRUE(QP::DeleteFile(a));
    EXPECT_FALSE(QP::FileExists(a));
    // Deleting a file that is already gone counts as a failure, unlike making a folder that
    // already exists.
    EXPECT_FALSE(QP::DeleteFile(a));

    // Folders.
    std::string sub = dir.path() + "sub\\";
    ASSERT_TRUE(QP::MakeDir(sub));
    EXPECT_TRUE(QP::MakeDir(sub));  // already there
    EXPECT_TRUE(QP::IsDirectory(sub));
    EXPECT_FALSE(QP::IsDirectory(b));
    EXPECT_FALSE(QP::MakeDir(b));   // a file stands there
    // Folders are turned away by the file calls: deletion needs RemoveDir, and a folder has no
    // size to give.
    EXPECT_FALSE(QP::DeleteFile(sub));
    uint64_t size;
    EXPECT_FALSE(QP::GetFileSize(sub, size));
    std::vector<QP::DirEntry> entries;
    ASSERT_TRUE(QP::ListFolder(dir.path(), entries));
    // "a" was deleted and "d" never came to be, which leaves four entries in name order.
    ASSERT_EQ(entries.size(), 4u);  // b c ro sub
    EXPECT_EQ(entries[0].name, "b");
    EXPECT_EQ(entries[3].name, "sub");
    EXPECT_TRUE(entries[3].isDirectory);
    EXPECT_FALSE(entries[0].isDirectory);
    qztest::WriteFileBytes(dir.file("sub/x"), "");
    EXPECT_FALSE(QP::RemoveDir(sub));  // not empty
    ASSERT_TRUE(QP::DeleteFile(sub + "x"));
    EXPECT_TRUE(QP::RemoveDir(sub));
    EXPECT_FALSE(QP::FileExists(sub));
}

TEST(PlatformFiles, DescriptorReadWriteAt) {
    qztest::TempDir dir;
    qztest::WriteFileBytes(dir.file("f"), "abcdef");
    int fd = QP::OpenFile(dir.path() + "f", QzPlatform::kOpenReadWrite);
    ASSERT_GE(fd, 0);
    char buf[16];
    // From offset 2 of six bytes only four are left. Reaching the end gives a short count, not an
    // error.
    EXPECT_EQ(QP::ReadAt(fd, buf, sizeof buf, 2), 4);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    // The arguments are length 2, then offset 1, so "bc" is overwritten and the file keeps its six
    // bytes.
    EXPECT_TRUE(QP::WriteAt(fd, "XY", 2, 1));
    EXPECT_TRUE(QP::CloseFile(fd));
    EXPECT_EQ(qztest::ReadFileBytes(dir.file("f")), "aXYdef");
    EXPECT_LT(QP::OpenFile(dir.path() + "missing", QzPlatform::kOpenRead), 0);
}

TEST(PlatformEvents, SetResetAndTimedWaits) {
    QP::Event e;
    EXPECT_FALSE(e.IsSet());
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(e.Wait(30));
    // Five milliseconds less than the wait asked for, to allow for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
    EXPECT_FALSE(e.Wait(0));

    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e.Set();
    });
    EXPECT_TRUE(e.Wait(QP::kInfinite));
    // The thread uses the local event by reference, so it has to finish before the test returns.
    setter.join();
    EXPECT_TRUE(e.Wait(0));  // manual reset: stays set
    EXPECT_TRUE(e.IsSet());
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
    // The constructor argument is the initial state.
    EXPECT_TRUE(QP::Event(true).Wait(0));
}

TEST(PlatformEvents, WaitForAll) {
    std::vector<std::unique_ptr<QP::Event>> events;
    std::vector<const QP::Event*> ptrs;
    for (int i = 0; i < 64; ++i) {
        // All but the last event start set, so a wait that returns after any one of them, or skips
        // index 63, is caught.
        events.push_back(std::make_unique<QP::Event>(i != 63));
        ptrs.push_back(events.back().get());
    }
    EXPECT_EQ(QP::WaitForAll(ptrs, 20), QP::WaitResult::Timeout);  // one still unset
    // An empty list is refused; it does not count as "all set".
    EXPECT_EQ(QP::WaitForAll({}, 0), QP::WaitResult::Failed);
    QP::Event extra(true);
    auto tooMany = ptrs;
    tooMany.push_back(&extra);
    // 65 events are one over the limit. The answer is Failed and not Timeout, although event 63 is
    // still unset, so the count is checked before any waiting.
    EXPECT_EQ(QP::WaitForAll(tooMany, 0), QP::WaitResult::Failed);

    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        events[63]->Set();
    });
    EXPECT_EQ(QP::WaitForAll(ptrs, 5000), QP::WaitResult::Signaled);
    setter.join();
    events[0]->Reset();
    EXPECT_EQ(QP::WaitForAll(ptrs, 0), QP::WaitResult::Timeout);
}

TEST(PlatformThreads, IdleThreadRunsAtLowestPriority) {
    QP::Event done;
    std::atomic<int> policy{-1};
    std::atomic<int> nice{0};
    ASSERT_TRUE(QP::StartIdleThread([&] {
        // Zero means the calling thread. Linux also keeps the nice value per thread, which is why
        // getpriority gets a thread id. Both results are stored before done is set, so the main
        // thread reads finished values.
        policy = sched_getscheduler(0);
        errno = 0;
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
        done.Set();
    }));
    ASSERT_TRUE(done.Wait(5000));
    // Either way of lowering the priority is accepted: the idle policy, or the highest nice value,
    // 19.
    EXPECT_TRUE(policy == SCHED_IDLE || nice == 19) << policy << " " << nice;
    EXPECT_FALSE(QP::StartIdleThread(nullptr));

    // An exception in the body must not end the process.
    QP::Event after;
    ASSERT_TRUE(QP::StartIdleThread([&] {
        after.Set();
        throw 1;
    }));
    ASSERT_TRUE(after.Wait(5000));
    // The event is set before the throw, so this pause gives the exception time to leave the body
    // while the test is still running. Uncaught, it would end the whole test program.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(PlatformTime, TickCountAdvances) {
    uint32_t a = QP::GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    uint32_t b = QP::GetTickCount();
    // Unsigned subtraction stays right when the 32-bit counter wraps: from 0xFFFFFFF0 to 0x10
    // gives 32. The upper bound would catch a wrong unit, since 30 ms in microseconds is 30000.
    EXPECT_GE(static_cast<uint32_t>(b - a), 25u);
    EXPECT_LT(static_cast<uint32_t>(b - a), 5000u);
}

TEST(PlatformTrace, SinkIsReplaceable) {
    std::string seen;
    QP::SetTraceSink([&](const char* text) { seen += text; });
    QP::OutputDebugString("one\n");
    // Null has to be dropped before it reaches the sink, which would append it to a string.
    QP::OutputDebugString(nullptr);
    QP::OutputDebugString("two\n");
    // The sink refers to the local string, so it has to be removed before the test returns.
    QP::SetTraceSink(nullptr);
    QP::OutputDebugString("not seen\n");
    EXPECT_EQ(seen, "one\ntwo\n");
}

TEST(PlatformText, MbsStrRespectsDoubleByteCharacters) {
    // 周杰 = D6 DC BD DC: a plain byte search finds "\xdc\xbd" across the two.
    const std::string zj = "\xd6\xdc\xbd\xdc";
    // Shows that the trap is real: a search by bytes does match here, at offset 1.
    EXPECT_NE(strstr(zj.c_str(), "\xdc\xbd"), nullptr);
    EXPECT_EQ(QP::MbsStr(zj.c_str(), "\xdc\xbd"), nullptr);
    EXPECT_EQ(QP::MbsStr(zj.c_str(), "\xbd\xdc"), zj.c_str() + 2);
    // A trail byte in the ASCII range ("\x81\x41", trail 'A') is not an 'A'.
    const std::string trail = "\x81\x41x\x41";
    // The bytes are 81 41 78 41. The first 41 belongs to a two-byte character, so the match is at
    // offset 3.
    EXPECT_EQ(QP::MbsStr(trail.c_str(), "A"), trail.c_str() + 3);
    EXPECT_EQ(QP::MbsStr("\x81\x41", "A"), nullptr);
    const char* hay = "abc";
    EXPECT_EQ(QP::MbsStr(hay, ""), hay);
    EXPECT_EQ(QP::MbsStr(hay, "abcd"), nullptr);
    EXPECT_EQ(QP::MbsStr(hay, "bc"), hay + 1);
    EXPECT_EQ(QP::MbsStr(nullptr, "a"), nullptr);
}

TEST(PlatformText, AsciiLowerIsByteWise) {
    EXPECT_EQ(QP::AsciiLower("AbC z\xd6\xdc"), "abc z\xd6\xdc");
    // The counterpart of MbsStr: this one ignores character boundaries, so the trail byte 41
    // becomes 61. It suits comparing keys, not changing GBK text that will be shown.
    EXPECT_EQ(QP::AsciiLower("\x81\x41"), "\x81\x61");  // a trail byte in A-Z too
}
