// qzlist: a play-list folder seen and changed through the QzDataDef library.

#include "Cli.h"
#include "CommandTable.h"
#include "Commands.h"
#include "System.h"
#include "Text.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

// The match is exact and case-sensitive; an empty value selects the same method as "worker", and
// any other word throws a UsageError.
qzlist::LoadMethod ParseMethod(const std::string& v) {
    if (v.empty() || v == "worker") return qzlist::LoadMethod::Worker;
    if (v == "overlapped") return qzlist::LoadMethod::Overlapped;
    if (v == "demand") return qzlist::LoadMethod::OnDemand;
    throw qzlist::UsageError("unknown loading method \"" + v + "\" (worker, overlapped or demand)");
}

// Returns the exit code, while bad input leaves as an exception that main turns into a message and
// a code. Version, manual and completion requests are answered first, so they need neither folder
// nor command.
int Run(int argc, char** argv) {
    const qzlist::CommandLine line = qzlist::ParseCommandLine(argc, argv);
    if (line.version) {
        std::fputs(qzlist::VersionText().c_str(), stdout);
        return qzlist::kExitOk;
    }
    if (line.man) {
        std::fputs(qzlist::ManPage().c_str(), stdout);
        return qzlist::kExitOk;
    }
    if (line.completion) {
        std::fputs(qzlist::BashCompletion().c_str(), stdout);
        return qzlist::kExitOk;
    }
    // The bare word "help" in the folder position asks for help too, so a folder of that name has
    // to be given in another form, such as "./help".
    if (line.help || line.folder == "help") {
        std::fputs(line.command ? qzlist::CommandHelp(*line.command).c_str() : qzlist::UsageText().c_str(), stdout);
        return qzlist::kExitOk;
    }
    if (line.folder.empty() && !line.command) throw qzlist::UsageError("give a play-list folder and a command");
    if (line.folder.empty()) throw qzlist::UsageError("give the play-list folder before the command");
    if (line.commandWord.empty()) throw qzlist::UsageError("give a command after the folder");
    // A null command here means that a word was typed but matched nothing. This test must precede
    // the lines below, which dereference the pointer.
    if (!line.command) throw qzlist::UsageError("unknown command \"" + line.commandWord + "\"");
    if (line.output != qzlist::OutputForm::Text && !line.command->printsData)
        throw qzlist::UsageError(std::string(line.command->name) +
                                 " prints no data: --json and --tsv are for the commands that do");

    qzlist::Options options;
    options.method = ParseMethod(line.method);
    options.progress = !line.quiet;
    options.dryRun = line.dryRun;
    options.mainName = line.mainName;
    options.output = line.output;
    if (!line.wait.empty()) {
        const std::string& v = line.wait;
        // Digits only, so std::stoul cannot throw and a sign is refused. Six digits at most keep
        // the milliseconds within 32 bits: 999999 gives 999999000, while 9999999 would wrap.
        if (v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos)
            throw qzlist::UsageError("--wait takes whole seconds, not \"" + v + "\"");
        options.waitMs = static_cast<uint32_t>(std::stoul(v)) * 1000u;
    }
    return qzlist::RunCommand(options, line);
}

}  // namespace

int main(int argc, char** argv) {
    // Off a terminal, output is written in large blocks, flushed by
    // FlushOutput, which keeps the system's reason when a write fails.
    static char outBuffer[1 << 20];
    std::vector<std::string> args = qzlist::sys::StartProcess(argc, argv);
    std::vector<char*> argPointers;
    // The pointers lead into the strings of `args`, which must stay unchanged and alive until Run
    // returns.
    for (std::string& a : args) argPointers.push_back(&a[0]);
    argPointers.push_back(nullptr);
    // The buffer is static because stdout still uses it when the C runtime closes the stream after
    // main returns.
    if (!qzlist::sys::IsTerminal(stdout)) std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    int code = qzlist::kExitOk;
    // Handlers run from the most derived type to the base; with std::exception first, usage errors
    // would be reported as internal ones.
    try {
        code = Run(static_cast<int>(args.size()), argPointers.data());
    } catch (const qzlist::UsageError& e) {
        std::fprintf(stderr, "qzlist: %s (qzlist --help shows the commands)\n", e.what());
        code = qzlist::kExitUsage;
    } catch (const qzlist::Error& e) {
        std::fprintf(stderr, "qzlist: error: %s\n", e.what());
        code = qzlist::kExitFailed;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qzlist: internal error: %s\n", e.what());
        code = qzlist::kExitInternal;
    }
    // Output that did not arrive (a full disk, a closed pipe) is a failure that
    // a script must see.
    qzlist::FlushOutput();
    // The error flag is sticky, so it also reveals failures of the fputs calls in Run, whose
    // results are ignored. For those OutputError may be 0, and the message then gives no reason.
    if (std::ferror(stdout)) {
        const int err = qzlist::OutputError();
        std::fprintf(stderr, "qzlist: error: cannot write the output%s%s\n", err ? ": " : "",
                     err ? std::strerror(err) : "");
        // A code from an earlier failure is kept.
        if (code == qzlist::kExitOk) code = qzlist::kExitFailed;
    }
    return code;
}
