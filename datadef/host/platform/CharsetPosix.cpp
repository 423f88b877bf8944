/*
 * Converts text of a named charset to UTF-8 with iconv, going on past bad bytes. Both public
 * functions get their descriptor from a cache kept per thread, so asking whether a charset
 * converts also opens it for the conversion that follows.
 */
#include "datadef/host/platform/CharsetImpl.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <utility>

namespace QzPlatform {

namespace {

// One descriptor per charset and thread (descriptors carry state).
class Cache {
public:
    ~Cache() {
        for (auto& entry : open_)
            if (entry.second != reinterpret_cast<iconv_t>(-1)) iconv_close(entry.second);
    }
    iconv_t Get(const std::string& from) {
        auto it = open_.find(from);
        // A failed open is stored too, so an unknown name costs one iconv_open per thread.
        if (it == open_.end()) it = open_.emplace(from, iconv_open("UTF-8", from.c_str())).first;
        return it->second;
    }

private:
    std::map<std::string, iconv_t> open_;
};

iconv_t Descriptor(const std::string& charset) {
    thread_local Cache cache;
    return cache.Get(charset);
}

}  // namespace

bool CanConvertToUtf8(const std::string& charset) {
    return !charset.empty() && Descriptor(charset) != reinterpret_cast<iconv_t>(-1);
}

bool ToUtf8Lenient(const std::string& charset, const std::string& in, std::string& out, size_t& replaced) {
    out.clear();
    iconv_t cd = charset.empty() ? reinterpret_cast<iconv_t>(-1) : Descriptor(charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // The descriptor is reused, so shift state left by the last text must go first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.reserve(in.size() + in.size() / 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[4096];
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        const size_t rc = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (rc != static_cast<size_t>(-1)) break;
        // Only buf was full: src and left have already moved on, so the next round resumes there.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a truncated sequence at the end): one "?" for the
        // byte, then on with the next one.
        out.push_back('?');
        ++replaced;
        // Bytes 41 FF 42 read as UTF-8 give "A?B" and add 1 to replaced.
        ++src;
        --left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    return true;
}

}  // namespace QzPlatform
