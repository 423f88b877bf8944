// The system completion port on Windows, and the real overlapped reads of the
// files associated with one.

#include "datadef/host/platform/Platform.h"

#include "datadef/host/platform/PlatformImpl.h"
#include "datadef/host/platform/WindowsImpl.h"

#include <cerrno>
#include <cstddef>

namespace QzPlatform {

// The block is handed to the system as it is.
static_assert(sizeof(Overlapped) == sizeof(OVERLAPPED), "OVERLAPPED layout");
static_assert(offsetof(Overlapped, Internal) == offsetof(OVERLAPPED, Internal), "layout");
static_assert(offsetof(Overlapped, InternalHigh) == offsetof(OVERLAPPED, InternalHigh), "layout");
static_assert(offsetof(Overlapped, Offset) == offsetof(OVERLAPPED, Offset), "layout");
static_assert(offsetof(Overlapped, OffsetHigh) == offsetof(OVERLAPPED, OffsetHigh), "layout");
static_assert(offsetof(Overlapped, hEvent) == offsetof(OVERLAPPED, hEvent), "layout");

SystemCompletionPort::SystemCompletionPort()
    : port_(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 0)) {}

SystemCompletionPort::~SystemCompletionPort() {
    if (port_) ::CloseHandle(static_cast<HANDLE>(port_));
}

bool SystemCompletionPort::Associate(int fd, uintptr_t key) {
    if (!port_ || fd < 0) {
        errno = EINVAL;
        return false;
    }
    if (!::CreateIoCompletionPort(HandleOf(fd), static_cast<HANDLE>(port_), key, 0))
        return FailFromLastError(), false;
    MarkSystemBound(fd);
    return true;
}

bool SystemCompletionPort::Post(uintptr_t key, Overlapped* ov, uint32_t bytes) {
    if (!port_) {
        errno = EINVAL;
        return false;
    }
    if (!::PostQueuedCompletionStatus(static_cast<HANDLE>(port_), bytes, key,
                                      reinterpret_cast<OVERLAPPED*>(ov)))
        return FailFromLastError(), false;
    return true;
}

bool SystemCompletionPort::Wait(uint32_t timeoutMs, Completion& out) {
    out = Completion();
    if (!port_) {
        errno = EINVAL;
        return false;
    }
    DWORD bytes = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* ov = nullptr;
    const BOOL ok = ::GetQueuedCompletionStatus(static_cast<HANDLE>(port_), &bytes, &key, &ov,
                                                timeoutMs == kInfinite ? INFINITE : timeoutMs);
    if (!ok && !ov) return FailFromLastError(), false;  // time-out, or the port failed
    out.key = key;
    out.overlapped = reinterpret_cast<Overlapped*>(ov);
    out.bytes = bytes;
    if (!ok) {  // a read that failed
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) {
            // A read at the end of the file: nothing read, nothing wrong.
            out.overlapped->Internal = 0;
            out.bytes = 0;
        } else {
            out.error = ErrnoFromWin32(error);
        }
    }
    return true;
}

bool StartSystemRead(int fd, void* buf, uint32_t n, Overlapped* ov) {
    if (::ReadFile(HandleOf(fd), buf, n, nullptr, reinterpret_cast<OVERLAPPED*>(ov))) return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_IO_PENDING) return true;
    // A read that fails at once (the end of a file cut short meanwhile, say)
    // queues no completion: the starter sees it refused.
    errno = ErrnoFromWin32(error);
    return false;
}

}  // namespace QzPlatform
