/*
 * Starts, polls, kills and waits for child processes, and reads or changes this process's own
 * environment and figures, with one implementation for Windows and one for POSIX. StartProcess
 * fills a ChildProcess that the other calls take; WaitProcess collects the exit code and resets
 * it, so it comes last. Windows works from the process handle and POSIX from the pid, and both
 * treat a child that was never started or already waited for as not running.
 */
#include "support/Process.h"

#include <algorithm>
#include <cstdlib>

#include <chrono>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;
#endif

namespace qztest {

#ifdef _WIN32

namespace {

// The first call measures and the second converts. As the length is passed, no terminator is
// counted: a two-byte UTF-8 letter such as e-acute gives n = 1. Empty text returns early because
// the API rejects a length of 0.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

std::string Utf8(const wchar_t* wide, size_t len) {
    if (len == 0) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(len), &out[0], n, nullptr, nullptr);
    return out;
}

// One argument as the C runtime's command-line parser reads it back.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    // An empty argument needs its quotes too, or it would vanish from the line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    // Backslashes are held back until the next character shows how to write them: one before a
    // quote becomes 2 * 1 + 1 = 3, one before a letter stays one.
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // Trailing backslashes are doubled, or the last one would escape the closing quote.
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

HANDLE OpenStream(const std::string& path, bool write) {
    // TRUE makes the handle inheritable, without which the child could not use it.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(Wide(path).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, const ProcessIo& io, ChildProcess& child) {
    std::wstring line;
    AppendQuoted(line, Wide(program));
    for (const std::string& a : args) AppendQuoted(line, Wide(a));
    // The block wants its variables sorted by name, ignoring case.
    std::vector<std::wstring> vars;
    for (const std::string& e : env) vars.push_back(Wide(e));
    std::sort(vars.begin(), vars.end(), [](const std::wstring& a, const std::wstring& b) {
        return _wcsicmp(a.c_str(), b.c_str()) < 0;
    });
    std::wstring block;
    // Each variable ends in a null and one more closes the block, so A=1 and B=2 become A=1, null,
    // B=2, null, null.
    for (const std::wstring& v : vars) block += v + L'\0';
    block += L'\0';

    STARTUPINFOW si{};
    si.cb = sizeof(si);
    // With this flag all three slots count, so a stream without a file gets this process's own
    // handle.
    si.dwFlags = STARTF_USESTDHANDLES;
    HANDLE opened[3] = {nullptr, nullptr, nullptr};
    const std::string* paths[3] = {&io.stdinPath, &io.stdoutPath, &io.stderrPath};
    const DWORD standard[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE* slots[3] = {&si.hStdInput, &si.hStdOutput, &si.hStdError};
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        if (paths[i]->empty()) {
            *slots[i] = GetStdHandle(standard[i]);
            continue;
        }
        opened[i] = OpenStream(*paths[i], i > 0);
        if (opened[i] == INVALID_HANDLE_VALUE) {
            // Cleared so that the closing loop below skips it.
            opened[i] = nullptr;
            ok = false;
        }
        *slots[i] = opened[i];
    }
    PROCESS_INFORMATION pi{};
    if (ok)
        ok = CreateProcessW(Wide(program).c_str(), &line[0], nullptr, nullptr, TRUE,
                            CREATE_UNICODE_ENVIRONMENT, &block[0], nullptr, &si, &pi) != 0;
    // The child has inherited its own copies, so these are closed whether or not it started.
    for (HANDLE h : opened)
        if (h) CloseHandle(h);
    if (!ok) return false;
    // The process handle is kept for the later calls, and WaitProcess closes it.
    CloseHandle(pi.hThread);
    child.pid = static_cast<long>(pi.dwProcessId);
    child.handle = pi.hProcess;
    return true;
}

int WaitProcess(ChildProcess& child) {
    if (!child.handle) return -1;
    WaitForSingleObject(child.handle, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.handle, &code);
    CloseHandle(child.handle);
    child.handle = nullptr;
    child.pid = -1;
    return static_cast<int>(code);
}

bool ProcessRunning(const ChildProcess& child) {
    // A zero time-out only polls: the handle is signalled once the process has ended.
    return child.handle && WaitForSingleObject(child.handle, 0) == WAIT_TIMEOUT;
}

void KillProcess(const ChildProcess& child) {
    // 137 is 128 + 9, what the POSIX WaitProcess reports after SIGKILL.
    if (child.handle) TerminateProcess(child.handle, 137);
}

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> vars;
    wchar_t* block = GetEnvironmentStringsW();
    // Steps over each string and its null; an empty string marks the end of the block.
    for (const wchar_t* p = block; p && *p; p += wcslen(p) + 1) vars.push_back(Utf8(p, wcslen(p)));
    if (block) FreeEnvironmentStringsW(block);
    return vars;
}

void SetEnvVar(const std::string& name, const char* value) {
    // Both the C runtime's copy (getenv) and the process's own block.
    _wputenv_s(Wide(name).c_str(), value ? Wide(value).c_str() : L"");
    SetEnvironmentVariableW(Wide(name).c_str(), value ? Wide(value).c_str() : nullptr);
}

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

std::string CurrentExecutable() {
    std::wstring path(32768, L'\0');
    // The returned length leaves out the terminator, and is 0 on failure, which gives an empty
    // path.
    const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    return Utf8(path.data(), n);
}

long PeakMemoryMb() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return -1;
    return static_cast<long>(counters.PeakWorkingSetSize / (1024 * 1024));
}

void SleepMicroseconds(long us) {
    // Sleep() counts in timer ticks (up to 16 ms); the crash test wants its
    // kills spread over a few milliseconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
    while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

#else  // POSIX

// The file actions are carried out in the child, so this process's own streams stay as they are.
// The program is taken as a path, with no search through PATH.
bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, const ProcessIo& io, ChildProcess& child) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!io.stdinPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, io.stdinPath.c_str(), O_RDONLY, 0);
    if (!io.stdoutPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, io.stdoutPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!io.stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, io.stderrPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A copy gives writable strings. It is complete before pointers into it are taken and outlives
    // the spawn.
    std::vector<std::string> vars(env);
    std::vector<char*> envp;
    for (std::string& e : vars) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_t pid;
    const bool ok = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // Set only on success, so after a failed start a fresh ChildProcess keeps -1 and the other
    // calls leave it alone.
    if (ok) child.pid = pid;
    return ok;
}

int WaitProcess(ChildProcess& child) {
    // waitpid would take -1 as any child and 0 as any in this process group.
    if (child.pid <= 0) return -1;
    int status = 0;
    waitpid(static_cast<pid_t>(child.pid), &status, 0);
    child.pid = -1;
    // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ProcessRunning(const ChildProcess& child) {
    if (child.pid <= 0) return false;
    // Zeroed first, because si_pid still being 0 after the call is the sign that the child has not
    // ended.
    siginfo_t info{};
    // WNOWAIT leaves it to be waited for by WaitProcess.
    return waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

void KillProcess(const ChildProcess& child) {
    // The guard matters: kill with -1 would signal every process it may reach, and with 0 the
    // whole process group.
    if (child.pid > 0) kill(static_cast<pid_t>(child.pid), SIGKILL);
}

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) vars.push_back(*e);
    return vars;
}

void SetEnvVar(const std::string& name, const char* value) {
    if (value) setenv(name.c_str(), value, 1);
    else unsetenv(name.c_str());
}

long CurrentProcessId() { return static_cast<long>(getpid()); }

std::string CurrentExecutable() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", &path[0], path.size());
    // readlink adds no terminator, so the string is cut to the bytes it wrote, or to nothing on
    // failure.
    path.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return path;
}

long PeakMemoryMb() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, so 524288 becomes 512 MiB.
    return usage.ru_maxrss / 1024;
}

void SleepMicroseconds(long us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

#endif

}  // namespace qztest
