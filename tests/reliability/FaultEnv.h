#pragma once

// An environment that counts every file-system call going through the
// platform seam and makes the N-th one fail: once, or from then on (a disk
// that has filled up, a device that has gone away). Writes fail with ENOSPC,
// everything else with EIO; a failed close still releases the descriptor, as
// close(2) does on Linux.

#include "datadef/host/platform/Platform.h"
#include "support/ScopedEnv.h"

#include <cerrno>
#include <string>
#include <vector>

namespace qztest {

class FaultEnv : public QzPlatform::EnvWrapper {
public:
    enum class Mode { Never, Once, FromThenOn };

    FaultEnv() : EnvWrapper(QzPlatform::DefaultEnv()) {}

    // Fails call number `n` (1-based, counted from now) in the given way.
    void Arm(Mode mode, long n) {
        mode_ = mode;
        failAt_ = n;
        calls_ = 0;
        failed_ = 0;
        trace_.clear();
    }
    long calls() const { return calls_; }
    long failed() const { return failed_; }
    // "Open Write Fsync ..." of the calls made since Arm, for messages.
    const std::vector<std::string>& trace() const { return trace_; }

    int Open(const char* path, uint32_t flags, QzPlatform::FileMode mode) override {
        return Fails("Open") ? Err(EIO) : EnvWrapper::Open(path, flags, mode);
    }
    QzPlatform::IoCount Read(int fd, void* buf, size_t n) override {
        return Fails("Read") ? Err(EIO) : EnvWrapper::Read(fd, buf, n);
    }
    QzPlatform::IoCount PRead(int fd, void* buf, size_t n, QzPlatform::FileOffset offset) override {
        return Fails("PRead") ? Err(EIO) : EnvWrapper::PRead(fd, buf, n, offset);
    }
    QzPlatform::IoCount Write(int fd, const void* buf, size_t n) override {
        return Fails("Write") ? Err(ENOSPC) : EnvWrapper::Write(fd, buf, n);
    }
    QzPlatform::IoCount PWrite(int fd, const void* buf, size_t n, QzPlatform::FileOffset offset) override {
        return Fails("PWrite") ? Err(ENOSPC) : EnvWrapper::PWrite(fd, buf, n, offset);
    }
    int Fsync(int fd) override { return Fails("Fsync") ? Err(EIO) : EnvWrapper::Fsync(fd); }
    int Close(int fd) override {
        if (!Fails("Close")) return EnvWrapper::Close(fd);
        EnvWrapper::Close(fd);
        return Err(EIO);
    }
    int Rename(const char* from, const char* to) override {
        return Fails("Rename") ? Err(EIO) : EnvWrapper::Rename(from, to);
    }
    int RenameNoReplace(const char* from, const char* to) override {
        return Fails("RenameNoReplace") ? Err(EIO) : EnvWrapper::RenameNoReplace(from, to);
    }
    int Unlink(const char* path) override {
        return Fails("Unlink") ? Err(EIO) : EnvWrapper::Unlink(path);
    }
    int Stat(const char* path, QzPlatform::FileInfo* st) override {
        return Fails("Stat") ? Err(EIO) : EnvWrapper::Stat(path, st);
    }
    int Fstat(int fd, QzPlatform::FileInfo* st) override {
        return Fails("Fstat") ? Err(EIO) : EnvWrapper::Fstat(fd, st);
    }
    int Chmod(const char* path, QzPlatform::FileMode mode) override {
        return Fails("Chmod") ? Err(EIO) : EnvWrapper::Chmod(path, mode);
    }
    int Mkdir(const char* path, QzPlatform::FileMode mode) override {
        return Fails("Mkdir") ? Err(EIO) : EnvWrapper::Mkdir(path, mode);
    }
    int Rmdir(const char* path) override {
        return Fails("Rmdir") ? Err(EIO) : EnvWrapper::Rmdir(path);
    }
    QzPlatform::FileOffset Lseek(int fd, QzPlatform::FileOffset offset, int whence) override {
        return Fails("Lseek") ? Err(EIO) : EnvWrapper::Lseek(fd, offset, whence);
    }
    int ListDir(const char* path, std::vector<std::string>* names) override {
        return Fails("ListDir") ? Err(EIO) : EnvWrapper::ListDir(path, names);
    }

private:
    bool Fails(const char* call) {
        ++calls_;
        trace_.push_back(call);
        bool fail = (mode_ == Mode::Once && calls_ == failAt_) ||
                    (mode_ == Mode::FromThenOn && calls_ >= failAt_);
        if (fail) {
            ++failed_;
            trace_.back() += "*";
        }
        return fail;
    }
    static int Err(int e) {
        errno = e;
        return -1;
    }

    Mode mode_ = Mode::Never;
    long failAt_ = 0;
    long calls_ = 0;
    long failed_ = 0;
    std::vector<std::string> trace_;
};

}  // namespace qztest
