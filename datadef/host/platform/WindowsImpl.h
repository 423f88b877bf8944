#pragma once

// What the Windows files of the platform layer share. Internal; includes
// <windows.h>, so only *Windows.cpp files include it.

#include <windows.h>

#include <cstdint>
#include <string>

namespace QzPlatform {

// A file of the seam is the value of its handle (handles fit in 32 bits).
inline HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)); }
inline int FileOf(HANDLE h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)); }

// The errno value for a Win32 error.
int ErrnoFromWin32(DWORD error);
// Sets errno from GetLastError() and returns -1.
int FailFromLastError();

// A native path (UTF-8, "/" or "\\") as the wide path the W calls take:
// "\\" separators, and the "\\?\" form (from the full path) when it is too
// long for the plain form. false (errno ENOENT) when it is not valid UTF-8.
bool WidePath(const char* native, std::wstring& wide);
// UTF-16 from the system -> UTF-8.
std::string Utf8FromWide(const wchar_t* text, size_t n);

}  // namespace QzPlatform
