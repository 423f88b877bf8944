// The seam's parts that every system shares: the forwarding wrapper and the
// environment in use. The system's own calls are EnvPosix.cpp or
// EnvWindows.cpp.

#include "datadef/host/platform/Platform.h"

#include "datadef/host/platform/NoDestructorImpl.h"

#include <atomic>

namespace QzPlatform {

// Like the forwarders below, passes its arguments unchanged and does nothing after the target
// returns, so result and errno arrive as the target left them. target_ is not checked for null
// here.
int EnvWrapper::Open(const char* path, uint32_t flags, FileMode mode) {
    return target_->Open(path, flags, mode);
}
IoCount EnvWrapper::Read(int fd, void* buf, size_t n) { return target_->Read(fd, buf, n); }
IoCount EnvWrapper::PRead(int fd, void* buf, size_t n, FileOffset offset) {
    return target_->PRead(fd, buf, n, offset);
}
IoCount EnvWrapper::Write(int fd, const void* buf, size_t n) { return target_->Write(fd, buf, n); }
int EnvWrapper::Fsync(int fd) { return target_->Fsync(fd); }
int EnvWrapper::Close(int fd) { return target_->Close(fd); }
int EnvWrapper::Rename(const char* from, const char* to) { return target_->Rename(from, to); }
int EnvWrapper::Unlink(const char* path) { return target_->Unlink(path); }
int EnvWrapper::Stat(const char* path, FileInfo* info) { return target_->Stat(path, info); }
int EnvWrapper::Chmod(const char* path, FileMode mode) { return target_->Chmod(path, mode); }
int EnvWrapper::Mkdir(const char* path, FileMode mode) { return target_->Mkdir(path, mode); }
int EnvWrapper::Rmdir(const char* path) { return target_->Rmdir(path); }
IoCount EnvWrapper::PWrite(int fd, const void* buf, size_t n, FileOffset offset) {
    return target_->PWrite(fd, buf, n, offset);
}
FileOffset EnvWrapper::Lseek(int fd, FileOffset offset, int whence) {
    return target_->Lseek(fd, offset, whence);
}
int EnvWrapper::Fstat(int fd, FileInfo* info) { return target_->Fstat(fd, info); }
int EnvWrapper::RenameNoReplace(const char* from, const char* to) {
    return target_->RenameNoReplace(from, to);
}
int EnvWrapper::ListDir(const char* path, std::vector<std::string>* names) {
    return target_->ListDir(path, names);
}
int EnvWrapper::Lock(int fd, LockOp op) { return target_->Lock(fd, op); }

namespace {
// Null means that no environment was set and the default one applies.
std::atomic<Env*> g_env{nullptr};
}

Env::~Env() = default;

// The environment is built on the first call, which the language makes safe between threads; every
// call returns the same object.
Env* DefaultEnv() {
    // Reached by threads nobody joins up to the end of the process.
    static NoDestructor<Env> env;
    return env.get();
}

Env* CurrentEnv() {
    // Acquire pairs with the release in SetEnv: a thread that sees the new pointer also sees what
    // was written to the object before it was set. One load serves both test and result, so a
    // concurrent SetEnv(nullptr) cannot make this return null.
    Env* env = g_env.load(std::memory_order_acquire);
    return env ? env : DefaultEnv();
}

// Stores the pointer only and frees nothing, so the caller keeps the object alive while any thread
// may still use it. A pointer fetched earlier through CurrentEnv is not affected by the switch;
// null brings the default back.
void SetEnv(Env* env) { g_env.store(env, std::memory_order_release); }

}  // namespace QzPlatform
