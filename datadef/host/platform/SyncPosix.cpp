#include "datadef/host/platform/Platform.h"

#include "datadef/host/platform/NoDestructorImpl.h"
#include "datadef/host/platform/PlatformImpl.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace QzPlatform {

// One lock and one condition for every event: a wait for all of several events
// must see their states at one instant, and the library waits on few events.
// Threads nobody joins wait on them (the loader's drain after a cancelled
// load) up to the very end of the process: they are never destroyed.
struct EventAccess {
    static std::mutex& Lock() {
        static NoDestructor<std::mutex> m;
        return *m;
    }
    static std::condition_variable& Changed() {
        static NoDestructor<std::condition_variable> cv;
        return *cv;
    }
    static bool& Flag(const Event& e) { return const_cast<Event&>(e).set_; }
};

namespace {

using Clock = std::chrono::steady_clock;

template <typename Ready>
bool WaitUntil(uint32_t timeoutMs, Ready ready) {
    std::unique_lock<std::mutex> lock(EventAccess::Lock());
    if (timeoutMs == kInfinite) {
        EventAccess::Changed().wait(lock, ready);
        return true;
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    return EventAccess::Changed().wait_until(lock, deadline, ready);
}

}  // namespace

Event::Event(bool initiallySet) : set_(initiallySet) {}

Event::~Event() = default;

void Event::Set() {
    {
        std::lock_guard<std::mutex> lock(EventAccess::Lock());
        set_ = true;
    }
    EventAccess::Changed().notify_all();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(EventAccess::Lock());
    set_ = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lock(EventAccess::Lock());
    return set_;
}

bool Event::Wait(uint32_t timeoutMs) const {
    return WaitUntil(timeoutMs, [this] { return EventAccess::Flag(*this); });
}

WaitResult WaitForAll(const std::vector<const Event*>& events, uint32_t timeoutMs) {
    if (events.empty() || events.size() > kMaxWaitObjects) return WaitResult::Failed;
    for (const Event* e : events) {
        if (!e) return WaitResult::Failed;
    }
    bool all = WaitUntil(timeoutMs, [&events] {
        for (const Event* e : events) {
            if (!EventAccess::Flag(*e)) return false;
        }
        return true;
    });
    return all ? WaitResult::Signaled : WaitResult::Timeout;
}

WaitResult WaitForAny(const std::vector<const Event*>& events, uint32_t timeoutMs, size_t* which) {
    if (events.empty() || events.size() > kMaxWaitObjects) return WaitResult::Failed;
    for (const Event* e : events) {
        if (!e) return WaitResult::Failed;
    }
    size_t found = 0;
    bool any = WaitUntil(timeoutMs, [&events, &found] {
        for (size_t i = 0; i < events.size(); ++i) {
            if (EventAccess::Flag(*events[i])) {
                found = i;
                return true;
            }
        }
        return false;
    });
    if (any && which) *which = found;
    return any ? WaitResult::Signaled : WaitResult::Timeout;
}

// The idle policy where there is one, else the weakest nice value.
void LowerThisThread() {
#ifdef SCHED_IDLE
    sched_param param{};
    param.sched_priority = 0;
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0) return;
#endif
    // On Linux the nice value belongs to the thread named by its id.
    setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
}

uint32_t GetTickCount() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        Clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

}  // namespace QzPlatform
