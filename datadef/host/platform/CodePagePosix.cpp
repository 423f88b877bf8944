/*
 * Strict conversion between GB text, UTF-16 and UTF-8 through iconv. The four public converters
 * all end in Convert, which takes its descriptor from a per-thread cache and gives the whole
 * result or none. GetGbCodePage decides once per process which GB charset they name, so both
 * directions use the same table.
 */
#include "datadef/host/platform/Platform.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

namespace QzPlatform {

namespace {

const char* GbCharset() {
    return GetGbCodePage() == 54936 ? "GB18030" : "GBK";
}

// One converter per direction and thread: iconv descriptors carry state and
// must not be shared between threads, and opening one per call is slow.
class Converters {
public:
    ~Converters() {
        for (auto& entry : open_) {
            if (entry.second != reinterpret_cast<iconv_t>(-1)) iconv_close(entry.second);
        }
    }
    iconv_t Get(const char* to, const char* from) {
        auto key = std::make_pair(std::string(to), std::string(from));
        auto it = open_.find(key);
        // A failed open is cached as -1 as well; Convert tests for it on each call.
        if (it == open_.end()) it = open_.emplace(key, iconv_open(to, from)).first;
        return it->second;
    }

private:
    std::map<std::pair<std::string, std::string>, iconv_t> open_;
};

// Converts the whole input or nothing: an invalid or truncated sequence, or a
// character the target lacks, fails the conversion.
bool Convert(const char* to, const char* from, const char* in, size_t inLen, std::string& out) {
    out.clear();
    if (inLen == 0) return true;
    thread_local Converters converters;
    iconv_t cd = converters.Get(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // An earlier conversion that failed midway may have left state in this shared descriptor.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    // A first guess, not a limit: 10 ASCII bytes to UTF-16LE need 20 of the 36 bytes, and a longer
    // result doubles the buffer.
    std::string buf(inLen * 2 + 16, '\0');
    char* src = const_cast<char*>(in);
    size_t srcLeft = inLen;
    size_t used = 0;
    for (;;) {
        // Taken afresh each round, since a resize may have moved the buffer.
        char* dst = &buf[used];
        size_t dstLeft = buf.size() - used;
        size_t rc = srcLeft ? iconv(cd, &src, &srcLeft, &dst, &dstLeft)
                            : iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        // Must come before the error checks: on E2BIG the bytes already written count, and the
        // retry appends after them.
        used = buf.size() - dstLeft;
        if (rc != static_cast<size_t>(-1)) {
            if (srcLeft == 0) {
                // Flush any shift state; our charsets have none but be exact.
                dst = &buf[used];
                dstLeft = buf.size() - used;
                if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) {
                    if (errno != E2BIG) return false;
                    buf.resize(buf.size() * 2);
                    continue;
                }
                used = buf.size() - dstLeft;
                break;
            }
            continue;
        }
        if (errno == E2BIG) {
            buf.resize(buf.size() * 2);
            continue;
        }
        return false;  // EILSEQ or EINVAL (truncated input)
    }
    buf.resize(used);
    // Set only on success; every failure above leaves out empty.
    out = std::move(buf);
    return true;
}

}  // namespace

uint32_t GetGbCodePage() {
    // Probes by opening a GB18030 converter; the static runs this once, even when threads race to
    // be first.
    static const uint32_t codePage = [] {
        iconv_t cd = iconv_open("UTF-16LE", "GB18030");
        if (cd == reinterpret_cast<iconv_t>(-1)) return 936u;
        iconv_close(cd);
        return 54936u;
    }();
    return codePage;
}

bool GbkToUtf16(const std::string& gbk, std::u16string& out) {
    out.clear();
    std::string bytes;
    if (!Convert("UTF-16LE", GbCharset(), gbk.data(), gbk.size(), bytes)) return false;
    out.resize(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        // Low byte first, whatever the host's byte order: bytes 2D 4E become 0x4E2D.
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return true;
}

bool Utf16ToGbk(const std::u16string& utf16, std::string& out) {
    out.clear();
    std::string bytes(utf16.size() * 2, '\0');
    for (size_t i = 0; i < utf16.size(); ++i) {
        // The reverse split: 0x4E2D is written as 2D 4E, matching the "UTF-16LE" named below.
        bytes[2 * i] = static_cast<char>(utf16[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(utf16[i] >> 8);
    }
    return Convert(GbCharset(), "UTF-16LE", bytes.data(), bytes.size(), out);
}

bool GbkToUtf8(const std::string& gbk, std::string& out) {
    return Convert("UTF-8", GbCharset(), gbk.data(), gbk.size(), out);
}

bool Utf8ToGbk(const std::string& utf8, std::string& out) {
    return Convert(GbCharset(), "UTF-8", utf8.data(), utf8.size(), out);
}

}  // namespace QzPlatform
