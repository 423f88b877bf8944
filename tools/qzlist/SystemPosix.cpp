#include "System.h"

#include "Commit.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qzlist {
namespace sys {

std::vector<std::string> StartProcess(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

long ProcessId() { return static_cast<long>(getpid()); }

bool ProcessGone(long pid) { return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

bool HardLink(const std::string& from, const std::string& to) { return link(from.c_str(), to.c_str()) == 0; }

std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return std::string();
    std::string out(real);
    std::free(real);
    return out;
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

bool UtcTime(std::time_t t, std::tm& out) { return gmtime_r(&t, &out) != nullptr; }

std::string MakeScratchFile(std::string& folder) {
    const char* tmp = std::getenv("TMPDIR");
    folder = tmp && *tmp ? tmp : "/tmp";
    std::string pattern = folder + "/qzlist-XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0) return std::string();
    close(fd);
    return pattern;
}

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

}  // namespace sys

// ---------------------------------------------------------------------------
// Signals held while a change lands.
namespace {

const int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t g_holding = 0;
volatile sig_atomic_t g_pending = 0;
int g_deferred = 0;
char g_lockFile[4096];  // native path of the writer lock we hold, or ""

extern "C" void OnSignal(int sig) {
    if (g_holding) {
        g_pending = sig;
        return;
    }
    // Cut off before anything moved: nothing to finish, only the lock file to
    // take along. unlink(2) and raise(3) are safe in a handler.
    if (g_lockFile[0]) unlink(g_lockFile);
    signal(sig, SIG_DFL);
    raise(sig);
}

void InstallHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kHeldSignals) {
        struct sigaction old;
        sigaction(sig, nullptr, &old);
        // An ignored signal stays ignored (a background job, nohup).
        if (old.sa_handler != SIG_IGN) sigaction(sig, &action, nullptr);
    }
}

extern "C" void RaiseDeferred() {
    std::fflush(nullptr);
    raise(g_deferred);
}

}  // namespace

SignalHold::SignalHold() {
    InstallHandlers();
    g_pending = 0;
    g_holding = 1;
}

SignalHold::~SignalHold() {
    g_holding = 0;
    const int sig = g_pending;
    if (sig == 0) return;
    g_pending = 0;
    std::fprintf(stderr, "qzlist: interrupted (%s); the change was finished first\n", strsignal(sig));
    // The process ends as the signal would have ended it, once the folder's
    // lock and working files are let go on the way out.
    if (g_deferred == 0) std::atexit(RaiseDeferred);
    g_deferred = sig;
}

void RemoveLockFileOnSignal(const std::string& nativePath) {
    InstallHandlers();
    if (nativePath.size() >= sizeof g_lockFile) return;
    g_holding = 1;  // not while the path is half written
    std::memcpy(g_lockFile, nativePath.c_str(), nativePath.size() + 1);
    g_holding = 0;
}

void ForgetLockFile() { g_lockFile[0] = '\0'; }

}  // namespace qzlist
