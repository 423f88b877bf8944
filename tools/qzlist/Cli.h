#pragma once

// The command line read against the command table: global options and the
// command's own options may stand anywhere ("delete L 1 -n"), take their
// value as the next word or after "=" ("--main=x"), and "--" ends them, so
// that a list named "-x" can still be given.

#include "CommandTable.h"

#include <map>
#include <string>
#include <vector>

namespace qzlist {

enum class OutputForm { Text, Json, Tsv };

struct CommandLine {
    // Global settings.
    std::string method;    // "" for the default
    std::string mainName;  // UTF-8; "" for the default
    std::string wait;      // --wait's seconds as given; "" for the default
    bool dryRun = false;
    bool quiet = false;
    OutputForm output = OutputForm::Text;
    // What to do instead of a command.
    bool help = false;
    bool version = false;
    bool man = false;
    bool completion = false;

    std::string folder;
    const CommandSpec* command = nullptr;  // null when none was given
    std::string commandWord;               // as typed, for an unknown command's error
    std::vector<std::string> args;         // the command's positional arguments
    std::map<std::string, std::string> options;  // the command's options by long name ("" for a flag)
};

// Throws UsageError on an unknown option, a missing value, or a command
// option that the command does not take.
CommandLine ParseCommandLine(int argc, char** argv);

// A command's arguments, as its code asks for them.
class Args {
public:
    Args(const CommandLine& line);

    // Whether the flag was given (by its long or short name).
    bool Flag(const std::string& name);
    // The option's value when it was given.
    bool Option(const std::string& name, std::string& value);
    // The next positional argument; UsageError naming `what` when there is none.
    std::string Take(const std::string& what);
    // Every remaining positional argument; at least one.
    std::vector<std::string> Rest(const std::string& what);
    // UsageError when an argument is left over.
    void Done();

private:
    const CommandSpec& command_;
    std::vector<std::string> args_;
    std::map<std::string, std::string> options_;
};

}  // namespace qzlist
