// No system completion port on POSIX: a queue binds its files with
// BindIoCompletionPort and performs the reads on its own threads.

#include "datadef/host/platform/Platform.h"

#include "datadef/host/platform/PlatformImpl.h"

#include <cerrno>

namespace QzPlatform {

SystemCompletionPort::SystemCompletionPort() = default;
SystemCompletionPort::~SystemCompletionPort() = default;

bool SystemCompletionPort::Associate(int, uintptr_t) {
    errno = ENOSYS;
    return false;
}

bool SystemCompletionPort::Post(uintptr_t, Overlapped*, uint32_t) {
    errno = ENOSYS;
    return false;
}

bool SystemCompletionPort::Wait(uint32_t, Completion&) {
    errno = ENOSYS;
    return false;
}

bool StartSystemRead(int, void*, uint32_t, Overlapped*) {
    errno = ENOSYS;
    return false;
}

}  // namespace QzPlatform
