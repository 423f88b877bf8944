/*
 * Turns argv into a CommandLine, then hands a command its arguments one at a time.
 * ParseCommandLine sorts the words into positional ones (folder, command, the command's own) and
 * options, and checks options against the command table; those seen before the command is known
 * are parked and checked at the end. Args removes from its own copies what a command asks for, so
 * the order of Take calls is the order of the arguments, and Done can tell whether a word is left.
 */
#include "Cli.h"

#include "Text.h"

#include <stdexcept>

namespace qzlist {
namespace {

// A lone "-" is a positional word: import, export and open take it for standard input or output.
bool IsOptionWord(const std::string& a) { return a.size() > 1 && a[0] == '-'; }

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine line;
    std::vector<std::string> positional;
    // Command options seen before the command is known wait for it.
    struct Early {
        std::string name, value;
        bool hasValue;
    };
    std::vector<Early> early;
    bool endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (endOfOptions || !IsOptionWord(a)) {
            positional.push_back(a);
            // The size is 2 only once, so a second word that FindCommand does not know leaves
            // command null, and later options are then refused unless global.
            if (positional.size() == 2 && !line.command) {
                line.commandWord = a;
                line.command = FindCommand(a);
            }
            continue;
        }
        if (a == "--") {
            endOfOptions = true;
            continue;
        }
        std::string name = a, value;
        bool hasValue = false;
        const size_t eq = a.find('=');
        // Only long options split, at the first "=": "--main=a=b" gives the value "a=b", while
        // "-x=1" is looked up whole.
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        // Global options come first, so a command option with the same spelling would not be
        // reached.
        const OptionSpec* opt = FindOption(GlobalOptions(), name);
        const bool global = opt != nullptr;
        if (!opt && line.command) opt = FindOption(line.command->options, name);
        if (!opt) {
            if (!line.command && positional.size() < 2) {
                // Perhaps an option of the command still to come.
                bool known = false;
                for (const CommandSpec& c : Commands()) known = known || FindOption(c.options, name);
                if (!known) throw UsageError("unknown option " + name);
                // A value, if the option takes one, is taken once the command is known.
                early.push_back({name, value, hasValue});
                continue;
            }
            throw UsageError((line.command ? std::string(line.command->name) + ": " : std::string()) +
                             "unknown option " + name);
        }
        if (opt->value && !hasValue) {
            if (i + 1 >= argc) throw UsageError(name + " needs a value");
            // The next word is taken whatever it looks like, even "-x" or "--", and the loop then
            // skips it.
            value = argv[++i];
            hasValue = true;
        } else if (!opt->value && hasValue) {
            throw UsageError(name + " takes no value");
        }
        if (!global) {
            // Stored under the long name even when typed short, because Args looks options up by
            // that name.
            line.options[opt->name] = value;
            continue;
        }
        const std::string n = opt->name;
        // An empty "--wait=" becomes "x", since "" in line.wait already means the default.
        if (n == "--main") line.mainName = value;
        else if (n == "--method") line.method = value;
        else if (n == "--wait") line.wait = value.empty() ? std::string("x") : value;
        else if (n == "--dry-run") line.dryRun = true;
        else if (n == "--quiet") line.quiet = true;
        else if (n == "--json") line.output = OutputForm::Json;
        else if (n == "--tsv") line.output = OutputForm::Tsv;
        else if (n == "--help") line.help = true;
        else if (n == "--version") line.version = true;
        else if (n == "--man") line.man = true;
        else if (n == "--completion") line.completion = true;
    }
    // `qzlist COMMAND --help` names no folder: the command is the first word.
    if (!line.command && !positional.empty() && FindCommand(positional[0])) {
        // In "songs L --help" the second word is no command, so songs becomes the command; the
        // empty folder put in front gives {"", songs, L}, which restores the usual indexes for the
        // lines below.
        if (line.help || positional.size() == 1) {
            line.commandWord = positional[0];
            line.command = FindCommand(positional[0]);
            positional.insert(positional.begin(), std::string());
        }
    }
    // Has to follow the one-word form above, which may only now have settled the command.
    for (const auto& e : early) {
        const OptionSpec* opt = line.command ? FindOption(line.command->options, e.name) : nullptr;
        if (!opt)
            throw UsageError((line.command ? std::string(line.command->name) + ": " : std::string()) +
                             "unknown option " + e.name);
        if (opt->value && !e.hasValue)
            throw UsageError("give " + e.name + " " + opt->value + " after the command, or as " + e.name + "=" +
                             opt->value);
        if (!opt->value && e.hasValue) throw UsageError(e.name + " takes no value");
        line.options[opt->name] = e.value;
    }
    if (!positional.empty()) line.folder = positional[0];
    if (positional.size() > 2) line.args.assign(positional.begin() + 2, positional.end());
    return line;
}

// line.command must not be null. The table entry is held by reference, as the table lives until
// exit; words and options are copied, so taking them leaves line unchanged.
Args::Args(const CommandLine& line) : command_(*line.command), args_(line.args), options_(line.options) {}

// A command asking for an option its table entry lacks is a fault of the
// tool: the option could never be given.
const OptionSpec& Declared(const CommandSpec& command, const std::string& name) {
    const OptionSpec* opt = FindOption(command.options, name);
    if (!opt) throw std::logic_error(std::string(command.name) + " asks for " + name + ", which its table entry lacks");
    return *opt;
}

// Asking also consumes: a second call for the same flag returns false.
bool Args::Flag(const std::string& name) { return options_.erase(Declared(command_, name).name) != 0; }

// Leaves value untouched when the option is absent, so the caller's initial value serves as the
// default.
bool Args::Option(const std::string& name, std::string& value) {
    const OptionSpec* opt = &Declared(command_, name);
    auto it = options_.find(opt->name);
    if (it == options_.end()) return false;
    value = it->second;
    options_.erase(it);
    return true;
}

std::string Args::Take(const std::string& what) {
    if (args_.empty()) throw UsageError(std::string(command_.name) + ": missing " + what);
    std::string v = args_.front();
    args_.erase(args_.begin());
    return v;
}

std::vector<std::string> Args::Rest(const std::string& what) {
    if (args_.empty()) throw UsageError(std::string(command_.name) + ": missing " + what);
    std::vector<std::string> rest;
    // Empties args_, so a command that ends with Rest needs no Done.
    rest.swap(args_);
    return rest;
}

void Args::Done() {
    if (!args_.empty())
        throw UsageError(std::string(command_.name) + ": unexpected argument \"" + args_.front() + "\"");
}

}  // namespace qzlist
