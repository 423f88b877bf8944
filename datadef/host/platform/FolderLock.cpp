#include "datadef/host/platform/FolderLock.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/host/platform/PlatformImpl.h"
#include "datadef/host/platform/ScopedFileImpl.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

namespace QzPlatform {
namespace {

constexpr char kLockName[] = ".qzdatadef.lock";
// How often a waiting writer tries again.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::string LockPath(const std::string& folder) {
    std::string path = NativePath(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    return path + kLockName;
}

// Whether `fd` is still the file at `path`: a holder that removed or replaced
// the file before letting go leaves us a lock on a file nobody else opens.
bool StillAtPath(Env* env, int fd, const std::string& path) {
    FileInfo held, named;
    if (env->Fstat(fd, &held) != 0) return false;
    if (env->Stat(path.c_str(), &named) != 0) return false;
    return held.device == named.device && held.id == named.id;
}

}  // namespace

FolderLock::~FolderLock() { Unlock(); }

const char* FolderLock::FileName() { return kLockName; }

long FolderLock::HolderPid(const std::string& folder) {
    std::string bytes;
    const std::string native = LockPath(folder);
    Env* env = CurrentEnv();
    const int fd = env->Open(native.c_str(), kOpenRead, 0);
    if (fd < 0) return 0;
    char buf[32] = {0};
    const IoCount n = env->PRead(fd, buf, sizeof buf - 1, 0);
    env->Close(fd);
    if (n <= 0) return 0;
    return std::strtol(buf, nullptr, 10);
}

FolderLockResult FolderLock::Lock(const std::string& folder, uint32_t timeoutMs) {
    Unlock();
    Env* env = CurrentEnv();
    const std::string path = LockPath(folder);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Closed on every way out but a taken lock (out of memory included,
        // which would otherwise keep the lock until the process ends).
        ScopedFile file(env, env->Open(path.c_str(), kOpenReadWrite | kOpenCreate, 0644));
        const int fd = file.get();
        // EBUSY: the file is on its way out (a holder that lets go deleted it
        // and has not yet closed it; only Windows says so): try again.
        if (fd < 0 && errno != EBUSY) return FolderLockResult::Failed;
        if (fd >= 0 && env->Lock(fd, LockOp::TryExclusive) == 0) {
            if (StillAtPath(env, fd, path)) {
                // Fixed width, so that a shorter id never leaves digits of a
                // longer one behind.
                char text[32];
                const int n = std::snprintf(text, sizeof text, "%-20lu\n",
                                            static_cast<unsigned long>(CurrentProcessId()));
                env->PWrite(fd, text, static_cast<size_t>(n), 0);
                path_ = path;
                fd_ = file.release();
                return FolderLockResult::Locked;
            }
            continue;
        }
        const int err = errno;
        file.Close();
        if (err != EWOULDBLOCK && err != EAGAIN && err != EBUSY) {
            errno = err;
            return FolderLockResult::Failed;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        if (timeoutMs != kInfinite && waited.count() >= static_cast<long long>(timeoutMs)) {
            errno = EWOULDBLOCK;
            return FolderLockResult::Busy;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

void FolderLock::Unlock() {
    if (fd_ < 0) return;
    Env* env = CurrentEnv();
    // Deleted while still held: a writer waiting on this file then finds it
    // gone from the folder and makes a new one. Out of memory for the check
    // (a path made wide on Windows), the file stays; the lock goes all the same.
    try {
        if (StillAtPath(env, fd_, path_)) env->Unlink(path_.c_str());
    } catch (const std::bad_alloc&) {
    }
    env->Lock(fd_, LockOp::Unlock);
    env->Close(fd_);
    fd_ = -1;
    path_.clear();
}

}  // namespace QzPlatform
