#pragma once

// A file opened through the seam that is closed when the object goes away, so
// that a failure on the way, out of memory included, does not leave it open
// (an open file keeps Windows from removing it or its folder). Internal.

#include "datadef/host/platform/Platform.h"

#include <cerrno>

namespace QzPlatform {

class ScopedFile {
public:
    ScopedFile(Env* env, int fd) : env_(env), fd_(fd) {}
    ~ScopedFile() {
        const int saved = errno;  // the caller's first failure stays its errno
        Close();
        errno = saved;
    }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;

    int get() const { return fd_; }
    // Gives the file up to the caller, who closes it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes it now: 0, or -1 with errno set (the file is released either way).
    int Close() {
        if (fd_ < 0) return 0;
        return env_->Close(release());
    }

private:
    Env* env_;
    int fd_;
};

}  // namespace QzPlatform
