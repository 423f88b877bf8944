// A test program that crashes must fail. Under Wine the debugger that an
// unhandled exception starts sometimes ends the program with status 0, which
// CTest takes for a pass; here the exception is reported and the program ends
// with the exception's code instead (on Windows too, where no error dialog
// then waits for a click).

#include <windows.h>

#include <cstdio>

namespace {

LPTOP_LEVEL_EXCEPTION_FILTER gPrevious = nullptr;  // the C runtime's (signal emulation)

LONG WINAPI EndWithTheExceptionCode(EXCEPTION_POINTERS* info) {
    if (gPrevious && gPrevious(info) == EXCEPTION_CONTINUE_EXECUTION) return EXCEPTION_CONTINUE_EXECUTION;
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    // No stdio: the crash may have happened inside it, holding its lock.
    char text[96];
    const int n = std::snprintf(text, sizeof text, "unhandled exception 0x%08lx at %p\n",
                                static_cast<unsigned long>(record.ExceptionCode), record.ExceptionAddress);
    DWORD written = 0;
    if (n > 0) ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(n), &written, nullptr);
    ::TerminateProcess(::GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

struct Install {
    Install() { gPrevious = ::SetUnhandledExceptionFilter(EndWithTheExceptionCode); }
} gInstall;

}  // namespace
