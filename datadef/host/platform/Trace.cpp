#include "datadef/host/platform/Platform.h"

#include "datadef/host/platform/NoDestructorImpl.h"
#include "datadef/host/platform/PlatformImpl.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace QzPlatform {

namespace {

// Threads nobody joins may trace until the process ends: never destroyed.
struct TraceState {
    std::mutex lock;
    std::shared_ptr<TraceSink> sink;  // guarded by lock; null: the default sink
};
TraceState& Trace() {
    static NoDestructor<TraceState> state;
    return *state;
}

bool TraceToStderr() {
    static const bool enabled = std::getenv("QZDATADEF_TRACE") != nullptr;
    return enabled;
}

}  // namespace

void OutputDebugString(const char* text) {
    if (!text) return;
    std::shared_ptr<TraceSink> sink;
    {
        std::lock_guard<std::mutex> lock(Trace().lock);
        sink = Trace().sink;
    }
    // Called outside the lock so that a sink may trace or replace itself.
    if (sink) {
        try {
            (*sink)(text);
        } catch (...) {
            // A sink that throws loses its line; the library goes on.
        }
        return;
    }
    SystemTrace(text);
    if (TraceToStderr()) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

void SetTraceSink(TraceSink sink) {
    std::shared_ptr<TraceSink> next = sink ? std::make_shared<TraceSink>(std::move(sink)) : nullptr;
    std::lock_guard<std::mutex> lock(Trace().lock);
    Trace().sink = std::move(next);
}

}  // namespace QzPlatform
