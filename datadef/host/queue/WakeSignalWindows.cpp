#include "datadef/host/queue/WakeSignalImpl.h"

#include <windows.h>

#include <cstdint>

namespace QzQueue {

namespace {

// Handles fit in 32 bits, so the value serves as the int a host is given.
HANDLE AsHandle(int value) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(value)); }

}  // namespace

WakeSignal::WakeSignal() {
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event) handle_ = static_cast<int>(reinterpret_cast<intptr_t>(event));
}

WakeSignal::~WakeSignal() {
    if (handle_ != -1) ::CloseHandle(AsHandle(handle_));
}

void WakeSignal::Raise() {
    if (handle_ != -1) ::SetEvent(AsHandle(handle_));
}

void WakeSignal::Clear() {
    if (handle_ != -1) ::ResetEvent(AsHandle(handle_));
}

}  // namespace QzQueue
