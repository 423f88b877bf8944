#include "Stdio.h"

#include "Text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qzlist {
namespace {

std::string Reason() { return std::strerror(errno); }

// Writes all of `n` bytes; false on an error.
bool WriteAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

ScratchFile::ScratchFile() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qzlist-XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0) throw Error("cannot make a scratch file in " + pattern.substr(0, pattern.rfind('/')) + ": " + Reason());
    close(fd);
    path_ = pattern;
}

ScratchFile::~ScratchFile() {
    unlink(path_.c_str());
    // The library writes through "<path>.temp"; never leave one behind.
    unlink((path_ + ".temp").c_str());
}

void ScratchFile::FillFromStdin() {
    const int out = open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) throw Error("cannot write the scratch file " + path_ + ": " + Reason());
    char buf[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string why = Reason();
            close(out);
            throw Error("cannot read standard input: " + why);
        }
        if (n == 0) break;
        if (!WriteAll(out, buf, static_cast<size_t>(n))) {
            const std::string why = Reason();
            close(out);
            throw Error("cannot write the scratch file " + path_ + ": " + why);
        }
    }
    if (close(out) != 0) throw Error("cannot write the scratch file " + path_ + ": " + Reason());
}

void ScratchFile::SendToStdout() {
    FlushOutput();
    const int in = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw Error("cannot read the scratch file " + path_ + ": " + Reason());
    char buf[65536];
    for (;;) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (!WriteAll(STDOUT_FILENO, buf, static_cast<size_t>(n))) {
            const std::string why = Reason();
            close(in);
            throw Error("cannot write the output: " + why);
        }
    }
    close(in);
}

}  // namespace qzlist
