// Overlapped reads: the binding of files to completion ports, and the read a
// port performs on its own threads.

#include "datadef/host/platform/Platform.h"

#include "datadef/host/platform/NoDestructorImpl.h"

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

std::unordered_map<int, IoCompletionPort*>& Bindings() {
    static NoDestructor<std::unordered_map<int, IoCompletionPort*>> table;
    return *table;
}

}  // namespace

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
    OverlappedRequest request{fd, buf, n, ov};
    return it->second->PostRead(request);
}

uint32_t PerformOverlappedRead(const OverlappedRequest& request) {
    Overlapped* ov = request.overlapped;
    off_t offset = static_cast<off_t>((static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset);
    ssize_t got = request.size ? ReadAt(request.fd, request.buffer, request.size, offset) : 0;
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
    struct stat st;
    if (fd < 0 || CurrentEnv()->Fstat(fd, &st) != 0) return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

}  // namespace QzPlatform
