// What both systems share of threads: the idle thread around the system's
// own way of lowering it (SyncPosix.cpp, SyncWindows.cpp).

#include "datadef/host/platform/Platform.h"

#include "datadef/host/platform/PlatformImpl.h"

#include <system_error>
#include <thread>

namespace QzPlatform {

bool StartIdleThread(std::function<void()> fn) {
    if (!fn) return false;
    try {
        std::thread worker([fn = std::move(fn)]() mutable {
            LowerThisThread();
            try {
                fn();
            } catch (...) {
                // Nobody joins this thread: an escaping exception would end
                // the process.
                OutputDebugString("QzPlatform: idle thread ended by an exception\n");
            }
        });
        worker.detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace QzPlatform
