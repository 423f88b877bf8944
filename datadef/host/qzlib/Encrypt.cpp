/*
 * Tells whether a file starts with the container's header, reading at most 16 bytes and never
 * decoding the audio. The quick check is settled by the magic alone; the full one also needs a
 * complete header and the file's size.
 */
#include "datadef/host/qzlib/Encrypt.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/host/platform/ScopedFileImpl.h"

#include <errno.h>

#include <cstdint>
#include <cstring>

namespace {

const char kMagic[8] = {'Q', 'Z', 'E', 'N', 'C', 'A', 'U', 'D'};
const size_t kHeaderSize = 16;

// Built from single bytes, so the host's byte order does not matter: 01 00 00 00 gives 1.
uint32_t LittleEndian32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool Music_CheckIsEncryptedA(const char* path, CheckEncryptAct act) {
    if (!path || !*path) return false;
    QzPlatform::Env* env = QzPlatform::CurrentEnv();
    const std::string native = QzPlatform::NativePath(path);
    QzPlatform::ScopedFile file(env, env->Open(native.c_str(), QzPlatform::kOpenRead, 0));
    const int fd = file.get();
    if (fd < 0) return false;
    unsigned char header[kHeaderSize];
    size_t got = 0;
    // A read may return less than asked, so it repeats until the header is full, the file ends or
    // a real error comes.
    while (got < kHeaderSize) {
        QzPlatform::IoCount n = env->Read(fd, header + got, kHeaderSize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    QzPlatform::FileInfo info;
    bool haveSize = env->Stat(native.c_str(), &info) == 0;
    file.Close();

    if (got < sizeof kMagic || std::memcmp(header, kMagic, sizeof kMagic) != 0) return false;
    if (act == CheckEncrypt_Quick) return true;
    if (got < kHeaderSize || !haveSize) return false;
    uint32_t version = LittleEndian32(header + 8);
    uint32_t headerLength = LittleEndian32(header + 12);
    return version == 1 && headerLength >= kHeaderSize &&
           info.size >= headerLength;
}
