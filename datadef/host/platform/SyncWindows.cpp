// Events, threads, time and the debugger output on Win32.

#include "datadef/host/platform/Platform.h"

#include "datadef/host/platform/PlatformImpl.h"
#include "datadef/host/platform/WindowsImpl.h"


namespace QzPlatform {

// Wraps kernel event objects and a few thread, clock and debugger calls. Waiting on several events
// passes through one routine that collects their handles, makes a single system wait and turns its
// code into a WaitResult. The only state is each event's handle, which may be null: setting and
// resetting then do nothing, and waits report failure.
struct EventAccess {
    static HANDLE Of(const Event& e) { return static_cast<HANDLE>(e.handle_); }
};

namespace {

DWORD Timeout(uint32_t timeoutMs) { return timeoutMs == kInfinite ? INFINITE : timeoutMs; }

// The events' handles, or false when the set cannot be waited on.
bool HandlesOf(const std::vector<const Event*>& events, std::vector<HANDLE>& handles) {
    if (events.empty() || events.size() > kMaxWaitObjects) return false;
    static_assert(kMaxWaitObjects == MAXIMUM_WAIT_OBJECTS, "the system's limit");
    for (const Event* e : events) {
        // One unusable event rejects the whole set, even for a wait that another event could
        // satisfy.
        if (!e || !EventAccess::Of(*e)) return false;
        // Handles keep the order of the events, so an index from the system is also an index into
        // the caller's vector.
        handles.push_back(EventAccess::Of(*e));
    }
    return true;
}

WaitResult WaitForMany(const std::vector<const Event*>& events, uint32_t timeoutMs, bool all,
                       size_t* which) {
    std::vector<HANDLE> handles;
    if (!HandlesOf(events, handles)) return WaitResult::Failed;
    const DWORD rc = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(),
                                              all ? TRUE : FALSE, Timeout(timeoutMs));
    if (rc == WAIT_TIMEOUT) return WaitResult::Timeout;
    if (rc >= WAIT_OBJECT_0 && rc < WAIT_OBJECT_0 + handles.size()) {
        // With three events of which the last two are set, a wait for any returns WAIT_OBJECT_0 +
        // 1, so the caller gets 1, the lowest set index.
        if (which) *which = rc - WAIT_OBJECT_0;
        return WaitResult::Signaled;
    }
    return WaitResult::Failed;
}

}  // namespace

// Manual reset, unnamed. A handle that could not be made leaves the event
// failing every wait.
Event::Event(bool initiallySet)
    : handle_(::CreateEventW(nullptr, TRUE, initiallySet ? TRUE : FALSE, nullptr)) {}

Event::~Event() {
    if (handle_) ::CloseHandle(static_cast<HANDLE>(handle_));
}

void Event::Set() {
    if (handle_) ::SetEvent(static_cast<HANDLE>(handle_));
}

void Event::Reset() {
    if (handle_) ::ResetEvent(static_cast<HANDLE>(handle_));
}

bool Event::IsSet() const {
    // A zero timeout only polls, and polling a manual-reset event leaves it set.
    return handle_ && ::WaitForSingleObject(static_cast<HANDLE>(handle_), 0) == WAIT_OBJECT_0;
}

bool Event::Wait(uint32_t timeoutMs) const {
    return handle_ &&
           ::WaitForSingleObject(static_cast<HANDLE>(handle_), Timeout(timeoutMs)) == WAIT_OBJECT_0;
}

WaitResult WaitForAll(const std::vector<const Event*>& events, uint32_t timeoutMs) {
    return WaitForMany(events, timeoutMs, true, nullptr);
}

WaitResult WaitForAny(const std::vector<const Event*>& events, uint32_t timeoutMs, size_t* which) {
    return WaitForMany(events, timeoutMs, false, which);
}

void LowerThisThread() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_IDLE); }

// The count wraps to zero after about 49.7 days, so compare times by unsigned subtraction.
uint32_t GetTickCount() { return ::GetTickCount(); }

void SystemTrace(const char* text) {
    std::u16string wide;
    // Text that does not convert from GBK is still output, as its raw bytes.
    if (GbkToUtf16(text, wide)) {
        ::OutputDebugStringW(reinterpret_cast<const wchar_t*>(wide.c_str()));
    } else {
        ::OutputDebugStringA(text);
    }
}

}  // namespace QzPlatform
