#pragma once

// Process-wide state that threads nobody joins may still reach while the
// process exits (the idle thread that destroys a deleted tree, the loader's
// drain after a cancelled load). Such state is built on first use and never
// destroyed: a destroyed condition variable with a thread blocked on it hangs
// exit, and a destroyed map or lock under a running thread crashes it.

#include <new>
#include <type_traits>
#include <utility>

namespace QzPlatform {

template <typename T>
class NoDestructor {
public:
    template <typename... Args>
    explicit NoDestructor(Args&&... args) {
        new (storage_) T(std::forward<Args>(args)...);
    }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;

    T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
    T& operator*() { return *get(); }
    T* operator->() { return get(); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace QzPlatform
