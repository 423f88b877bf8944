// Overlapped reads: the binding of files to completion ports, and the read a
// port performs on its own threads. The system completion port is
// OverlappedPosix.cpp / OverlappedWindows.cpp.

#include "datadef/host/platform/Platform.h"

#include "datadef/host/platform/NoDestructorImpl.h"
#include "datadef/host/platform/PlatformImpl.h"

#include <cerrno>
#include <mutex>
#include <unordered_map>

namespace QzPlatform {

namespace {

// A host's completion threads close files up to the end of the process (a
// queue held in a static): the binding is never destroyed.
std::mutex& BindingLock() {
    static NoDestructor<std::mutex> m;
    return *m;
}

// A file is bound to a host's port, or associated with a system port (port
// null): its reads are then started with the system.
std::unordered_map<int, IoCompletionPort*>& Bindings() {
    static NoDestructor<std::unordered_map<int, IoCompletionPort*>> table;
    return *table;
}

}  // namespace

void MarkSystemBound(int fd) {
    std::lock_guard<std::mutex> lock(BindingLock());
    Bindings()[fd] = nullptr;
}

// Called by CloseFile before the descriptor is closed, so that a number the
// system hands out again is never taken for a bound file.
void UnbindIoFile(int fd) {
    std::lock_guard<std::mutex> lock(BindingLock());
    Bindings().erase(fd);
}

IoCompletionPort::~IoCompletionPort() = default;

bool BindIoCompletionPort(int fd, IoCompletionPort* port) {
    if (fd < 0 || !port) return false;
    std::lock_guard<std::mutex> lock(BindingLock());
    Bindings()[fd] = port;
    return true;
}

void UnbindIoCompletionPort(IoCompletionPort* port) {
    if (!port) return;  // null stands for a system port's files
    std::lock_guard<std::mutex> lock(BindingLock());
    auto& table = Bindings();
    for (auto it = table.begin(); it != table.end();) {
        if (it->second == port)
            it = table.erase(it);
        else
            ++it;
    }
}

bool ReadFileOverlapped(int fd, void* buf, uint32_t n, Overlapped* ov) {
    if (fd < 0 || !ov || (n && !buf)) return false;
    // The port is called under the lock so that it cannot go away meanwhile.
    std::lock_guard<std::mutex> lock(BindingLock());
    auto it = Bindings().find(fd);
    if (it == Bindings().end()) return false;
    if (!it->second) return StartSystemRead(fd, buf, n, ov);
    OverlappedRequest request{fd, buf, n, ov};
    return it->second->PostRead(request);
}

uint32_t PerformOverlappedRead(const OverlappedRequest& request) {
    Overlapped* ov = request.overlapped;
    const FileOffset offset =
        static_cast<FileOffset>((static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset);
    IoCount got = request.size ? ReadAt(request.fd, request.buffer, request.size, offset) : 0;
    if (got < 0) {
        ov->Internal = static_cast<uintptr_t>(errno ? errno : EIO);
        ov->InternalHigh = 0;
        return 0;
    }
    ov->Internal = 0;
    ov->InternalHigh = static_cast<uintptr_t>(got);
    return static_cast<uint32_t>(got);
}

bool GetOpenFileSize(int fd, uint64_t& size) {
    FileInfo info;
    if (fd < 0 || CurrentEnv()->Fstat(fd, &info) != 0) return false;
    size = info.size;
    return true;
}

}  // namespace QzPlatform
