#pragma once

// The tool's commands. Each reads its arguments, works on the folder through
// the library, prints what it did and, when it changed something, saves.

#include "Folder.h"

#include <string>
#include <vector>

namespace qzlist {

struct Options {
    LoadMethod method = LoadMethod::Worker;
    bool progress = true;
    bool dryRun = false;
    // How long a changing command waits for another writer's lock.
    uint32_t waitMs = 30000;
    std::string mainName;  // UTF-8; empty: the default
};

// Runs `command` on the folder at `location`; returns the exit code. Throws
// Error on bad input or a failed operation.
int RunCommand(const Options& options, const std::string& location, const std::string& command,
               std::vector<std::string> args);

// Whether `command` names a command.
bool IsCommand(const std::string& command);

// The usage text of every command.
std::string CommandUsage();

}  // namespace qzlist
