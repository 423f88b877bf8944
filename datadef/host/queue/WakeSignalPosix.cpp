#include "datadef/host/queue/WakeSignalImpl.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace QzQueue {

WakeSignal::WakeSignal() : handle_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeSignal::~WakeSignal() {
    if (handle_ >= 0) close(handle_);
}

void WakeSignal::Raise() {
    if (handle_ < 0) return;
    const uint64_t one = 1;
    // A full counter is still readable; nothing to do on failure.
    while (write(handle_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WakeSignal::Clear() {
    if (handle_ < 0) return;
    uint64_t count;
    while (read(handle_, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

}  // namespace QzQueue
