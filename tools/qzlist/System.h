#pragma once

// The few system calls of the tool, one implementation per system
// (SystemPosix.cpp, SystemWindows.cpp). Paths here are native: UTF-8.

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace qzlist {
namespace sys {

// The program's arguments as UTF-8 (on Windows taken from the wide command
// line), with standard input and output set to pass bytes unchanged.
std::vector<std::string> StartProcess(int argc, char** argv);

long ProcessId();
// true only when no process has the id now.
bool ProcessGone(long pid);
// A second name for a file; false where the file system has none (errno set).
bool HardLink(const std::string& from, const std::string& to);
// The absolute form of a path with links resolved; empty on failure.
std::string RealPath(const std::string& path);
bool IsTerminal(std::FILE* stream);
// `t` as UTC; false when it cannot be told.
bool UtcTime(std::time_t t, std::tm& out);

// An empty file of this process's own in the temporary folder; empty (errno
// set) when none could be made. `folder` receives the folder tried.
std::string MakeScratchFile(std::string& folder);
// fopen by a UTF-8 path.
std::FILE* OpenFile(const std::string& path, const char* mode);
bool RemoveFile(const std::string& path);

}  // namespace sys
}  // namespace qzlist
