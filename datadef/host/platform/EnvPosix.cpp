// The seam on POSIX: the base Env is the system itself.

#include "datadef/host/platform/Platform.h"

#include "datadef/host/platform/PlatformImpl.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace QzPlatform {

namespace {

// The access mode is compared as a value under its mask, and whatever is not write or read-write
// opens read-only. kOpenToFlush and kOpenOverlapped are not translated: fsync here takes a
// read-only descriptor too.
int PosixFlags(uint32_t flags) {
    // Set in the open itself, so a child started by another thread cannot inherit the descriptor
    // before a later fcntl marks it.
    int out = O_CLOEXEC;
    switch (flags & kOpenAccessMask) {
        case kOpenWrite: out |= O_WRONLY; break;
        case kOpenReadWrite: out |= O_RDWR; break;
        default: out |= O_RDONLY; break;
    }
    if (flags & kOpenCreate) out |= O_CREAT;
    if (flags & kOpenExclusive) out |= O_EXCL;
    if (flags & kOpenTruncate) out |= O_TRUNC;
    if (flags & kOpenAppend) out |= O_APPEND;
    if (flags & kOpenFolder) out |= O_DIRECTORY;
    return out;
}

void FromStat(const struct stat& st, FileInfo* info) {
    // A negative size would turn into a huge number in the unsigned field, so it becomes 0.
    info->size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    // Keeps the permission bits and drops the type: 0100644 becomes 0644. The type survives in the
    // two flags below, both false for a pipe or a device.
    info->mode = static_cast<FileMode>(st.st_mode & 07777);
    info->isDirectory = S_ISDIR(st.st_mode);
    info->isRegular = S_ISREG(st.st_mode);
    // An inode number is unique within one device, so telling two files apart takes both fields.
    info->device = static_cast<uint64_t>(st.st_dev);
    info->id = static_cast<uint64_t>(st.st_ino);
}

}  // namespace

uint32_t CurrentProcessId() { return static_cast<uint32_t>(::getpid()); }

int Env::Open(const char* path, uint32_t flags, FileMode mode) {
    return ::open(path, PosixFlags(flags), static_cast<mode_t>(mode));
}
IoCount Env::Read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
IoCount Env::PRead(int fd, void* buf, size_t n, FileOffset offset) {
    return ::pread(fd, buf, n, static_cast<off_t>(offset));
}
IoCount Env::Write(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
int Env::Fsync(int fd) { return ::fsync(fd); }
int Env::Close(int fd) { return ::close(fd); }
int Env::Rename(const char* from, const char* to) { return ::rename(from, to); }
int Env::Unlink(const char* path) { return ::unlink(path); }
int Env::Stat(const char* path, FileInfo* info) {
    struct stat st;
    if (::stat(path, &st) != 0) return -1;
    FromStat(st, info);
    return 0;
}
int Env::Chmod(const char* path, FileMode mode) { return ::chmod(path, static_cast<mode_t>(mode)); }
int Env::Mkdir(const char* path, FileMode mode) { return ::mkdir(path, static_cast<mode_t>(mode)); }
int Env::Rmdir(const char* path) { return ::rmdir(path); }
IoCount Env::PWrite(int fd, const void* buf, size_t n, FileOffset offset) {
    return ::pwrite(fd, buf, n, static_cast<off_t>(offset));
}
FileOffset Env::Lseek(int fd, FileOffset offset, int whence) {
    return ::lseek(fd, static_cast<off_t>(offset), whence);
}
int Env::Fstat(int fd, FileInfo* info) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return -1;
    FromStat(st, info);
    return 0;
}

int Env::RenameNoReplace(const char* from, const char* to) {
    int rc = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    // EINVAL and ENOSYS mean that the flag or the call is not supported, and lead to the fallback.
    // Other errors, such as EEXIST for a taken name, are final.
    if (rc == 0 || (errno != EINVAL && errno != ENOSYS)) return rc;
    // File systems without RENAME_NOREPLACE: a hard link cannot replace either.
    if (::link(from, to) != 0) {
        if (errno != EPERM && errno != EXDEV) return -1;
        // No hard links here (or a folder): check first, then rename.
        struct stat st;
        // lstat does not follow links, so a dangling symbolic link at `to` also counts as a taken
        // name.
        if (::lstat(to, &st) == 0) {
            errno = EEXIST;
            return -1;
        }
        return ::rename(from, to);
    }
    // After the link both names lead to the same file; dropping the old one completes the move.
    return ::unlink(from);
}

int Env::ListDir(const char* path, std::vector<std::string>* names) {
    DIR* dir = ::opendir(path);
    if (!dir) return -1;
    // Cleared after the folder has opened, so a failed open leaves the caller's list as it was.
    names->clear();
    // readdir returns null both at the end and on an error, and errno alone tells them apart. It
    // must be zero before the call.
    errno = 0;
    try {
        while (struct dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names->push_back(std::move(name));
            // Growing the list may have changed errno, so it is reset before the next readdir.
            errno = 0;
        }
    } catch (...) {
        ::closedir(dir);  // out of memory: the descriptor is not lost
        throw;
    }
    // Saved first because closedir may overwrite it.
    int err = errno;
    ::closedir(dir);
    if (err != 0) {
        errno = err;
        return -1;
    }
    return 0;
}

int Env::Lock(int fd, LockOp op) {
    const int how = op == LockOp::Unlock ? LOCK_UN
                    : op == LockOp::TryExclusive ? LOCK_EX | LOCK_NB
                                                 : LOCK_EX;
    int rc;
    do {
        // A signal can interrupt the wait for a lock, so it is taken up again. TryExclusive on a
        // held lock fails with EWOULDBLOCK, which ends the loop.
        rc = ::flock(fd, how);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

void SystemTrace(const char*) {}

}  // namespace QzPlatform
