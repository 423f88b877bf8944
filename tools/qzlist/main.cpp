// qzlist: a play-list folder seen and changed through the QzDataDef library.

#include "Commands.h"
#include "Folder.h"
#include "Text.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: qzlist [options] FOLDER COMMAND [ARGS]\n"
                 "\n"
                 "FOLDER is a play-list folder (its main file is %s) or a main file.\n"
                 "LIST is a list's full name (\"播放列表->列表组1->默认列表\", or without the top\n"
                 "list, \"列表组1->默认列表\"; \"/\" may stand for \"->\"), or its own name when no\n"
                 "other list bears it. POS counts songs from 1, as `songs` lists them.\n"
                 "Commands that change the folder save it through the library; the others\n"
                 "leave it as it is.\n"
                 "\n"
                 "commands:\n%s"
                 "\n"
                 "options:\n"
                 "  --main NAME        the main file's name in FOLDER\n"
                 "  --method M         how songs load: worker (default), overlapped, demand\n"
                 "  -n, --dry-run      change in memory only; touch nothing on disk\n"
                 "  --wait SECONDS     how long a changing command waits for another writer\n"
                 "                     (default 30; 0: refuse at once). Writers take the lock\n"
                 "                     file .qzdatadef.lock in FOLDER (flock), as a player does\n"
                 "  -q, --quiet        no loading progress\n"
                 "  -h, --help         this text\n"
                 "\n"
                 "environment:\n"
                 "  QZDATADEF_LOG=off  the library writes no log files (a number N: only\n"
                 "                     lines of level N and above; 2 keeps the error alerts).\n"
                 "                     Each log file is kept under 1 MiB, with 3 older ones.\n",
                 qzlist::ToUtf8(qzlist::Folder::DefaultMainName()).c_str(), qzlist::CommandUsage().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    qzlist::Options options;
    std::vector<std::string> rest;
    try {
        int i = 1;
        for (; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "-h" || a == "--help" || a == "help") {
                PrintUsage(stdout);
                return 0;
            } else if (a == "-n" || a == "--dry-run") {
                options.dryRun = true;
            } else if (a == "-q" || a == "--quiet") {
                options.progress = false;
            } else if (a == "--wait") {
                if (i + 1 >= argc) throw qzlist::UsageError(a + " needs a value");
                const std::string v = argv[++i];
                if (v.empty() || v.size() > 6 || v.find_first_not_of("0123456789") != std::string::npos)
                    throw qzlist::UsageError("--wait takes whole seconds, not \"" + v + "\"");
                options.waitMs = static_cast<uint32_t>(std::stoul(v)) * 1000u;
            } else if (a == "--main" || a == "--method") {
                if (i + 1 >= argc) throw qzlist::UsageError(a + " needs a value");
                const std::string v = argv[++i];
                if (a == "--main") {
                    options.mainName = v;
                } else if (v == "worker") {
                    options.method = qzlist::LoadMethod::Worker;
                } else if (v == "overlapped") {
                    options.method = qzlist::LoadMethod::Overlapped;
                } else if (v == "demand") {
                    options.method = qzlist::LoadMethod::OnDemand;
                } else {
                    throw qzlist::UsageError("unknown loading method \"" + v +
                                             "\" (worker, overlapped or demand)");
                }
            } else if (a.size() > 1 && a[0] == '-') {
                throw qzlist::UsageError("unknown option " + a);
            } else {
                break;
            }
        }
        for (; i < argc; ++i) rest.push_back(argv[i]);
        if (rest.size() < 2) {
            if (rest.size() == 1 && qzlist::IsCommand(rest[0]))
                throw qzlist::UsageError("give the play-list folder before the command");
            throw qzlist::UsageError(rest.empty() ? "give a play-list folder and a command"
                                                  : "give a command after the folder");
        }
        const std::string folder = rest[0];
        const std::string command = rest[1];
        rest.erase(rest.begin(), rest.begin() + 2);
        return qzlist::RunCommand(options, folder, command, rest);
    } catch (const qzlist::UsageError& e) {
        std::fprintf(stderr, "qzlist: %s (qzlist --help shows the commands)\n", e.what());
        return 2;
    } catch (const qzlist::Error& e) {
        std::fprintf(stderr, "qzlist: error: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qzlist: internal error: %s\n", e.what());
        return 3;
    }
}
