#pragma once

// The one description of the tool's command line: every command with its
// arguments and options, every global option and the exit codes. The usage
// text, `COMMAND --help`, the man page and the bash completion are all made
// from it, so they cannot tell different stories.

#include <string>
#include <vector>

namespace qzlist {

// Exit codes, as --help, the man page and README give them.
enum ExitCode {
    kExitOk = 0,        // done (validate: the folder is valid)
    kExitFailed = 1,    // the command failed, or found the folder not valid; nothing was changed
    kExitUsage = 2,     // bad command line: unknown command or option, missing argument
    kExitInternal = 3,  // a fault of the tool itself
};

struct OptionSpec {
    const char* name;       // "--long"
    const char* shortName;  // "-l", or nullptr
    const char* value;      // the value's placeholder ("POS"), or nullptr for a flag
    const char* help;
};

// What the first argument of a command is, for completion.
enum class ArgKind { None, List, Group };

struct CommandSpec {
    const char* name;
    const char* args;     // "LIST TEXT...", "" for none
    const char* summary;  // one line
    const char* details;  // paragraphs, '\n' between them; may be ""
    std::vector<OptionSpec> options;
    ArgKind first;
    bool changes;      // saves the folder when it succeeds
    bool printsData;   // takes --json and --tsv
    const char* json;  // the shape of its --json output, or ""
};

const std::vector<CommandSpec>& Commands();
const std::vector<OptionSpec>& GlobalOptions();
// The command of that name, or null.
const CommandSpec* FindCommand(const std::string& name);
// The option of that spelling (long or short) among `options`, or null.
const OptionSpec* FindOption(const std::vector<OptionSpec>& options, const std::string& spelling);

// `qzlist --help`.
std::string UsageText();
// `qzlist COMMAND --help`.
std::string CommandHelp(const CommandSpec& command);
// `qzlist --version`: the tool's and the library's versions.
std::string VersionText();
// The man page qzlist.1 (roff).
std::string ManPage();
// The bash completion script.
std::string BashCompletion();

}  // namespace qzlist
