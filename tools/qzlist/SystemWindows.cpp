/*
 * Carries out the tool's system calls with the wide Windows API, turning UTF-8 into UTF-16 on the
 * way in and back on the way out. The second half delays console interrupts: while a SignalHold
 * lives, the handler only records the event, and the destructor then reports it and arranges for
 * the process to end with the interrupt's status at exit. Outside a hold, an interrupt removes the
 * recorded lock file and ends the process.
 */
#include "System.h"

#include "Commit.h"

#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qzlist {
namespace sys {
namespace {

// The first call measures, the second converts. The length is passed explicitly, so no terminator
// is counted, and an empty string returns early because the API refuses a length of 0.
std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

std::string Narrow(const wchar_t* wide, size_t len) {
    if (len == 0) return std::string();
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(len), &out[0], n, nullptr, nullptr);
    return out;
}

std::string Narrow(const std::wstring& wide) { return Narrow(wide.data(), wide.size()); }

}  // namespace

std::vector<std::string> StartProcess(int argc, char** argv) {
    // Bytes in and out as they are: no CR/LF translation, no end at ^Z. The
    // messages too, so that they are the same lines as on other systems.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The tool writes UTF-8; a console shows it so.
    ::SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // argv is only the fallback, since its bytes are in the system's code page rather than UTF-8.
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) args.push_back(Narrow(wide[i], std::wcslen(wide[i])));
    ::LocalFree(wide);
    return args;
}

long ProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

bool ProcessGone(long pid) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // Any other error, such as access denied, does not show that the id is free, so the answer is
    // false.
    if (!process) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, so the exit code
    // decides.
    const bool ended = ::GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    ::CloseHandle(process);
    return ended;
}

// The API takes the new name first, hence the swapped arguments. It does not set errno, so a value
// is put there for callers that read it.
bool HardLink(const std::string& from, const std::string& to) {
    if (::CreateHardLinkW(Widen(to).c_str(), Widen(from).c_str(), nullptr)) return true;
    errno = EXDEV;
    return false;
}

std::string RealPath(const std::string& path) {
    const std::wstring wide = Widen(path);
    // Asked with no buffer, the call returns the size with the terminator; the second call returns
    // the length without it. For "C:\a" n is 5 and got is 4, so got >= n means the result did not
    // fit.
    const DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0) return std::string();
    std::wstring full(n, L'\0');
    const DWORD got = ::GetFullPathNameW(wide.c_str(), n, &full[0], nullptr);
    if (got == 0 || got >= n) return std::string();
    full.resize(got);
    // GetFullPathNameW works on the text alone, so a path that does not exist is caught here.
    if (::GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) return std::string();
    return Narrow(full);
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

// gmtime_s takes the result first and returns 0 on success.
bool UtcTime(std::time_t t, std::tm& out) { return gmtime_s(&out, &t) == 0; }

std::string MakeScratchFile(std::string& folder) {
    wchar_t dir[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, dir);
    folder = n ? Narrow(dir, n) : std::string(".");
    wchar_t name[MAX_PATH + 1];
    // With 0 as the number, the call picks a free name and creates the file, which reserves it.
    if (!n || !::GetTempFileNameW(dir, L"qzl", 0, name)) {
        errno = EACCES;
        return std::string();
    }
    return Narrow(name, std::wcslen(name));
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return _wfopen(Widen(path).c_str(), Widen(mode).c_str());
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(Widen(path).c_str()) != 0; }

}  // namespace sys

// ---------------------------------------------------------------------------
// Console interrupts (Ctrl-C, Ctrl-Break, the console closed) held while a
// change lands. The handler runs on a thread of its own.
namespace {

volatile LONG g_holding = 0;
// The 1 is added because Ctrl-C is event 0, which would otherwise look like no event: Ctrl-C is
// kept as 1, Ctrl-Break as 2.
volatile LONG g_pending = 0;  // the console event + 1, or 0
DWORD g_deferred = 0;
wchar_t g_lockFile[4096];     // the writer lock we hold, or ""

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (g_holding) {
        ::InterlockedExchange(&g_pending, static_cast<LONG>(event) + 1);
        return TRUE;  // the change is finished first
    }
    // No destructors run when the process ends this way, so the lock file has to be removed here.
    if (g_lockFile[0]) ::DeleteFileW(g_lockFile);
    return FALSE;  // the system's default: the process ends
}

// Guarded because each call to SetConsoleCtrlHandler would add the handler to the list again.
void InstallHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

const char* EventName(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT: return "Ctrl-C";
        case CTRL_BREAK_EVENT: return "Ctrl-Break";
        case CTRL_CLOSE_EVENT: return "the console was closed";
        default: return "the session ends";
    }
}

// _Exit does not flush the streams, so that is done first. It also sets the status, which an exit
// handler cannot do by returning.
extern "C" void EndDeferred() {
    std::fflush(nullptr);
    // The exit status of a program that Ctrl-C ended.
    std::_Exit(static_cast<int>(0xC000013Au));
}

}  // namespace

// g_pending is cleared before the hold begins; the other way round, an event that had just been
// recorded could be wiped. g_holding is a flag and not a count, so holds must not be nested.
SignalHold::SignalHold() {
    InstallHandlers();
    ::InterlockedExchange(&g_pending, 0);
    ::InterlockedExchange(&g_holding, 1);
}

SignalHold::~SignalHold() {
    ::InterlockedExchange(&g_holding, 0);
    const LONG pending = ::InterlockedExchange(&g_pending, 0);
    if (pending == 0) return;
    std::fprintf(stderr, "qzlist: interrupted (%s); the change was finished first\n",
                 EventName(static_cast<DWORD>(pending - 1)));
    // Registered once, however many holds are interrupted. The program runs on to its normal exit,
    // and EndDeferred then replaces the exit status.
    if (g_deferred == 0) std::atexit(EndDeferred);
    g_deferred = static_cast<DWORD>(pending);
}

// Must not be called during a SignalHold, because it leaves g_holding at 0.
void RemoveLockFileOnSignal(const std::string& nativePath) {
    InstallHandlers();
    const std::wstring wide = sys::Widen(nativePath);
    // There is room for 4095 characters and the terminator; a longer path is not recorded.
    if (wide.size() >= sizeof g_lockFile / sizeof g_lockFile[0]) return;
    ::InterlockedExchange(&g_holding, 1);  // not while the path is half written
    std::memcpy(g_lockFile, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    ::InterlockedExchange(&g_holding, 0);
}

// Clearing the first character is enough, as the handler tests only that. After this an interrupt
// no longer deletes the file at that path.
void ForgetLockFile() { g_lockFile[0] = L'\0'; }

}  // namespace qzlist
