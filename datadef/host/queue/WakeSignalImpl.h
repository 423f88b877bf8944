#pragma once

// The queue's wake-up for a host's main loop: an eventfd on Linux (readable
// while raised), a manual-reset event on Windows (signaled while raised).
// Internal to the library.

namespace QzQueue {

class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // The descriptor (Linux) or the value of the event's HANDLE (Windows);
    // -1 when the system gave none.
    int Handle() const { return handle_; }
    void Raise();
    void Clear();

private:
    int handle_ = -1;
};

}  // namespace QzQueue
