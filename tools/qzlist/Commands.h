#pragma once

// The tool's commands. Each reads its arguments, works on the folder through
// the library, prints what it did and, when it changed something, saves.

#include "Cli.h"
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
    OutputForm output = OutputForm::Text;
};

// Runs the command of `line` (its command is known) on the folder it names;
// returns the exit code. Throws Error on bad input or a failed operation.
int RunCommand(const Options& options, const CommandLine& line);

}  // namespace qzlist
