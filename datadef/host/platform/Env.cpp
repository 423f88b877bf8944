#include "datadef/host/platform/Platform.h"

#include "datadef/host/platform/NoDestructorImpl.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace QzPlatform {

// The base class is the POSIX environment itself.
Env::~Env() = default;

int Env::Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags | O_CLOEXEC, mode);
}
ssize_t Env::Read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
ssize_t Env::PRead(int fd, void* buf, size_t n, off_t offset) { return ::pread(fd, buf, n, offset); }
ssize_t Env::Write(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
int Env::Fsync(int fd) { return ::fsync(fd); }
int Env::Close(int fd) { return ::close(fd); }
int Env::Rename(const char* from, const char* to) { return ::rename(from, to); }
int Env::Unlink(const char* path) { return ::unlink(path); }
int Env::Stat(const char* path, struct stat* st) { return ::stat(path, st); }
int Env::Chmod(const char* path, mode_t mode) { return ::chmod(path, mode); }
int Env::Mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
int Env::Rmdir(const char* path) { return ::rmdir(path); }
ssize_t Env::PWrite(int fd, const void* buf, size_t n, off_t offset) {
    return ::pwrite(fd, buf, n, offset);
}
off_t Env::Lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int Env::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }

int Env::RenameNoReplace(const char* from, const char* to) {
    int rc = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    if (rc == 0 || (errno != EINVAL && errno != ENOSYS)) return rc;
    // File systems without RENAME_NOREPLACE: a hard link cannot replace either.
    if (::link(from, to) != 0) {
        if (errno != EPERM && errno != EXDEV) return -1;
        // No hard links here (or a folder): check first, then rename.
        struct stat st;
        if (::lstat(to, &st) == 0) {
            errno = EEXIST;
            return -1;
        }
        return ::rename(from, to);
    }
    return ::unlink(from);
}

int Env::ListDir(const char* path, std::vector<std::string>* names) {
    DIR* dir = ::opendir(path);
    if (!dir) return -1;
    names->clear();
    errno = 0;
    try {
        while (struct dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names->push_back(std::move(name));
            errno = 0;
        }
    } catch (...) {
        ::closedir(dir);  // out of memory: the descriptor is not lost
        throw;
    }
    int err = errno;
    ::closedir(dir);
    if (err != 0) {
        errno = err;
        return -1;
    }
    return 0;
}

int Env::Flock(int fd, int op) {
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

int EnvWrapper::Open(const char* path, int flags, mode_t mode) { return target_->Open(path, flags, mode); }
ssize_t EnvWrapper::Read(int fd, void* buf, size_t n) { return target_->Read(fd, buf, n); }
ssize_t EnvWrapper::PRead(int fd, void* buf, size_t n, off_t offset) {
    return target_->PRead(fd, buf, n, offset);
}
ssize_t EnvWrapper::Write(int fd, const void* buf, size_t n) { return target_->Write(fd, buf, n); }
int EnvWrapper::Fsync(int fd) { return target_->Fsync(fd); }
int EnvWrapper::Close(int fd) { return target_->Close(fd); }
int EnvWrapper::Rename(const char* from, const char* to) { return target_->Rename(from, to); }
int EnvWrapper::Unlink(const char* path) { return target_->Unlink(path); }
int EnvWrapper::Stat(const char* path, struct stat* st) { return target_->Stat(path, st); }
int EnvWrapper::Chmod(const char* path, mode_t mode) { return target_->Chmod(path, mode); }
int EnvWrapper::Mkdir(const char* path, mode_t mode) { return target_->Mkdir(path, mode); }
int EnvWrapper::Rmdir(const char* path) { return target_->Rmdir(path); }
ssize_t EnvWrapper::PWrite(int fd, const void* buf, size_t n, off_t offset) {
    return target_->PWrite(fd, buf, n, offset);
}
off_t EnvWrapper::Lseek(int fd, off_t offset, int whence) { return target_->Lseek(fd, offset, whence); }
int EnvWrapper::Fstat(int fd, struct stat* st) { return target_->Fstat(fd, st); }
int EnvWrapper::RenameNoReplace(const char* from, const char* to) {
    return target_->RenameNoReplace(from, to);
}
int EnvWrapper::ListDir(const char* path, std::vector<std::string>* names) {
    return target_->ListDir(path, names);
}

int EnvWrapper::Flock(int fd, int op) { return target_->Flock(fd, op); }

namespace {
std::atomic<Env*> g_env{nullptr};
}

Env* DefaultEnv() {
    // Reached by threads nobody joins up to the end of the process.
    static NoDestructor<Env> env;
    return env.get();
}

Env* CurrentEnv() {
    Env* env = g_env.load(std::memory_order_acquire);
    return env ? env : DefaultEnv();
}

void SetEnv(Env* env) { g_env.store(env, std::memory_order_release); }

}  // namespace QzPlatform
