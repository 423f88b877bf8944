#pragma once

// Shared by the fuzz targets: a quiet process (no log files, alerts to
// /dev/null), a check that aborts with a message so libFuzzer records the
// input, the input as text, and a reader of structured values from the input
// bytes.

#include "datadef/host/qzlog/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define QZ_FUZZ_CHECK(cond)                                                        \
    do {                                                                           \
        if (!(cond)) {                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
                         #cond);                                                   \
            std::abort();                                                          \
        }                                                                          \
    } while (0)

// For a target that needs nothing set up but a quiet process.
#define QZ_FUZZ_QUIET_INITIALIZE()                         \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {  \
        qzfuzz::Quiet();                                   \
        return 0;                                          \
    }

namespace qzfuzz {

// Log lines go nowhere, and the manager's alerts on standard output neither.
inline void Quiet() {
    QzLog::SetLogFolder("");
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
}

// The whole input as text.
inline std::string AsText(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A scratch file for targets whose reader takes a path: one per process, so
// parallel fuzzing jobs do not share it.
inline std::string ScratchFile(const char* suffix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    return dir + "/qzfuzz-" + std::to_string(::getpid()) + suffix;
}

inline bool WriteScratch(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Takes values off the front of the input; past the end it gives zeros.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool empty() const { return p_ == end_; }
    size_t left() const { return static_cast<size_t>(end_ - p_); }
    uint8_t U8() { return p_ < end_ ? *p_++ : 0; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | U8();
        return v;
    }
    // The rest of the input as text.
    std::string Rest() {
        std::string s(reinterpret_cast<const char*>(p_), left());
        p_ = end_;
        return s;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

}  // namespace qzfuzz
