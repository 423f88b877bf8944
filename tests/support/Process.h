#pragma once

// Processes and the environment, the same way on POSIX and Windows: the tool
// tests run the tools as child processes, the crash test kills a saver at a
// random moment. Strings are UTF-8.

#include <string>
#include <vector>

namespace qztest {

// Where a child's standard streams go: a file each, or (empty) inherited.
struct ProcessIo {
    std::string stdinPath;   // read from
    std::string stdoutPath;  // written to, created or emptied first
    std::string stderrPath;  // written to, created or emptied first
};

struct ChildProcess {
    long pid = -1;
    void* handle = nullptr;  // Windows: the process handle, closed by WaitProcess
};

// Starts `program` with `args` and exactly the variables `env` ("NAME=value").
// False when it could not be started.
bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env, const ProcessIo& io, ChildProcess& child);
// Waits for it to end: its exit code, or on POSIX 128 + the signal that ended it.
int WaitProcess(ChildProcess& child);
// Whether it has not ended yet (it stays to be waited for).
bool ProcessRunning(const ChildProcess& child);
// Ends it at once, giving it no chance to clean up (SIGKILL, TerminateProcess).
void KillProcess(const ChildProcess& child);

// This process's variables, "NAME=value" each.
std::vector<std::string> CurrentEnvironment();
// Sets (or, with null, removes) a variable of this process.
void SetEnvVar(const std::string& name, const char* value);
long CurrentProcessId();
// The path of this process's executable.
std::string CurrentExecutable();
// The most memory this process has held at once (resident set), in MiB.
long PeakMemoryMb();
// Sleeps at least `us` microseconds (finer than the system's timer on Windows).
void SleepMicroseconds(long us);

}  // namespace qztest
