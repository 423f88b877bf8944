/*
 * Holds a temporary file for the life of an object and moves bytes between it and the standard
 * streams in blocks. Failures surface as Error with the system's reason, taken from errno.
 */
#include "Stdio.h"

#include "System.h"
#include "Text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qzlist {
namespace {

std::string Reason() { return std::strerror(errno); }

// Copies `from` to `to` to the end; false (errno set) on a write error, true
// with `readFailed` set on a read error.
bool Copy(std::FILE* from, std::FILE* to, bool& readFailed) {
    char buf[65536];
    readFailed = false;
    for (;;) {
        const size_t n = std::fread(buf, 1, sizeof buf, from);
        if (n > 0 && std::fwrite(buf, 1, n, to) != n) return false;
        // A short read means the end or an error, and ferror tells which. Input of exactly 65536
        // bytes takes a second read, which returns 0.
        if (n < sizeof buf) {
            readFailed = std::ferror(from) != 0;
            return true;
        }
    }
}

}  // namespace

ScratchFile::ScratchFile() {
    std::string folder;
    path_ = sys::MakeScratchFile(folder);
    if (path_.empty()) throw Error("cannot make a scratch file in " + folder + ": " + Reason());
}

// Failed removals are ignored, as the ".temp" file may not exist.
ScratchFile::~ScratchFile() {
    sys::RemoveFile(path_);
    // The library writes through "<path>.temp"; never leave one behind.
    sys::RemoveFile(path_ + ".temp");
}

void ScratchFile::FillFromStdin() {
    std::FILE* out = sys::OpenFile(path_, "wb");
    if (!out) throw Error("cannot write the scratch file " + path_ + ": " + Reason());
    bool readFailed = false;
    const bool written = Copy(stdin, out, readFailed);
    // Saved now, because fclose may change errno.
    const std::string why = Reason();
    // fclose comes first so that the file is closed even after a failed copy. It also writes out
    // what is still buffered, so a full disk may show only here.
    if (std::fclose(out) != 0 || !written) {
        throw Error("cannot write the scratch file " + path_ + ": " + (written ? Reason() : why));
    }
    if (readFailed) throw Error("cannot read standard input: " + why);
}

void ScratchFile::SendToStdout() {
    FlushOutput();
    std::FILE* in = sys::OpenFile(path_, "rb");
    if (!in) throw Error("cannot read the scratch file " + path_ + ": " + Reason());
    bool readFailed = false;
    // The flush belongs to the test: bytes still buffered could fail to go out after Copy has
    // returned true.
    const bool written = Copy(in, stdout, readFailed) && std::fflush(stdout) == 0;
    const std::string why = Reason();
    std::fclose(in);
    if (!written) throw Error("cannot write the output: " + why);
}

}  // namespace qzlist
