#include "datadef/host/platform/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace QzPlatform {

namespace {

std::mutex g_traceLock;
std::shared_ptr<TraceSink> g_traceSink;  // null: the default sink

bool TraceToStderr() {
    static const bool enabled = std::getenv("QZDATADEF_TRACE") != nullptr;
    return enabled;
}

}  // namespace

void OutputDebugString(const char* text) {
    if (!text) return;
    std::shared_ptr<TraceSink> sink;
    {
        std::lock_guard<std::mutex> lock(g_traceLock);
        sink = g_traceSink;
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
    if (TraceToStderr()) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

void SetTraceSink(TraceSink sink) {
    std::shared_ptr<TraceSink> next = sink ? std::make_shared<TraceSink>(std::move(sink)) : nullptr;
    std::lock_guard<std::mutex> lock(g_traceLock);
    g_traceSink = std::move(next);
}

}  // namespace QzPlatform
