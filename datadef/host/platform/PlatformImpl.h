#pragma once

// What the platform layer's files share among themselves. Internal.

#include <cstdint>

namespace QzPlatform {

struct Overlapped;

// The id of this process (for temporary names and the folder lock's holder).
uint32_t CurrentProcessId();
// Ends the binding of a file to its completion port (Overlapped.cpp); called
// by CloseFile before the file is closed.
void UnbindIoFile(int fd);
// Records that `fd` is associated with a system completion port, so that
// ReadFileOverlapped starts its reads with the system.
void MarkSystemBound(int fd);
// Starts a read on a file associated with a system completion port; false
// with errno set when the system refuses it. Only on Windows: elsewhere no
// file is ever so associated.
bool StartSystemRead(int fd, void* buf, uint32_t n, Overlapped* ov);
// Lowers the calling thread as far as the system lets an unprivileged
// process (the idle thread).
void LowerThisThread();
// The system's own debugger output for a trace line (none on POSIX).
void SystemTrace(const char* text);

}  // namespace QzPlatform
