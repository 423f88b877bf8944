// Puts a fault-injecting environment under the tool before main() runs, set up
// from the process environment:
//   QZ_FAULT_SPACE=N      the disk has N bytes free: writes beyond them fail
//                         with ENOSPC (deleting files frees nothing).
//   QZ_FAULT_PATH=TEXT    limits the faults to files whose path holds TEXT.

#include "datadef/QzDataDef.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// A variable's value as UTF-8, like the paths the environment is given (the
// narrow getenv of Windows reads the ANSI code page).
std::string Variable(const char* name) {
#ifdef _WIN32
    const std::wstring wide(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wide.c_str());
    if (!value) return std::string();
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, value, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, value, -1, &out[0], n, nullptr, nullptr);
    return out;
#else
    const char* value = std::getenv(name);
    return value ? value : "";
#endif
}

class FaultFromEnvironment : public QzPlatform::EnvWrapper {
public:
    FaultFromEnvironment(long long space, std::string path)
        : EnvWrapper(QzPlatform::DefaultEnv()), space_(space), path_(std::move(path)) {}

    int Open(const char* path, uint32_t flags, QzPlatform::FileMode mode) override {
        const int fd = EnvWrapper::Open(path, flags, mode);
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd >= 0) watched_[fd] = path_.empty() || std::string(path).find(path_) != std::string::npos;
        return fd;
    }
    int Close(int fd) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            watched_.erase(fd);
        }
        return EnvWrapper::Close(fd);
    }
    QzPlatform::IoCount Write(int fd, const void* buf, size_t n) override {
        if (!Take(fd, n)) return Full();
        return EnvWrapper::Write(fd, buf, n);
    }
    QzPlatform::IoCount PWrite(int fd, const void* buf, size_t n, QzPlatform::FileOffset offset) override {
        if (!Take(fd, n)) return Full();
        return EnvWrapper::PWrite(fd, buf, n, offset);
    }

private:
    static ssize_t Full() {
        errno = ENOSPC;
        return -1;
    }
    bool Take(int fd, size_t n) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = watched_.find(fd);
        if (it == watched_.end() || !it->second) return true;
        if (static_cast<long long>(n) > space_) return false;
        space_ -= static_cast<long long>(n);
        return true;
    }

    std::mutex mutex_;
    long long space_;
    std::string path_;
    std::map<int, bool> watched_;
};

struct Install {
    Install() {
        const char* space = std::getenv("QZ_FAULT_SPACE");
        if (!space) return;
        static FaultFromEnvironment env(std::atoll(space), Variable("QZ_FAULT_PATH"));
        QzPlatform::SetEnv(&env);
    }
} install;

}  // namespace
