// The qzlist tool as a user runs it, on a synthetic folder of 400,000 songs
// (eight lists of 50,000, written once by qzgen): `songs L` (the command, its
// process start and its output to /dev/null) against a bare pugixml parse of
// the files it needs (the main file and L's file), and `tree` against a bare
// parse of every list file. The tool is run as a program, so the figure is
// what a script waiting for it sees.

#include "SongGen.h"

#include "datadef/host/platform/Platform.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pugixml.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

using namespace qzbench;

namespace {

constexpr int kLists = 8;
constexpr int kSongsPerList = 50000;
const char kList[] = "列表组1->默认列表";
const char kListFile[] = "播放列表-列表组1-默认列表.pl";
const char kMainFile[] = "播放列表.pl";

std::string FolderDir() { return WorkDir() + "tool/"; }

// Runs a program to its end with stdout to /dev/null; its exit status.
int Run(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QZDATA_HOME=", 12) != 0) env.push_back(*e);
    env.push_back("QZDATA_HOME=" + WorkDir() + "home");  // the tool's logs
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#if defined(QZ_BENCH_QZLIST) && defined(QZ_BENCH_QZGEN)
bool MakeFolder() {
    static const bool made = [] {
        const std::string dir = FolderDir();
        if (access((dir + kMainFile).c_str(), F_OK) == 0) return true;
        return Run({QZ_BENCH_QZGEN, "synthetic", dir, "-n", std::to_string(kLists), "-m",
                    std::to_string(kSongsPerList)}) == 0;
    }();
    return made;
}

void Tool(benchmark::State& st, const std::vector<std::string>& command) {
    if (!MakeFolder()) {
        st.SkipWithError("qzgen could not write the folder");
        return;
    }
    std::vector<std::string> args{QZ_BENCH_QZLIST, "-q", FolderDir()};
    args.insert(args.end(), command.begin(), command.end());
    for (auto _ : st)
        if (Run(args) != 0) st.SkipWithError("qzlist failed");
}

void Tool_Songs(benchmark::State& st) { Tool(st, {"songs", kList}); }
void Tool_Tree(benchmark::State& st) { Tool(st, {"tree"}); }
#else
void Tool_Songs(benchmark::State& st) { st.SkipWithError("built without the tools"); }
void Tool_Tree(benchmark::State& st) { st.SkipWithError("built without the tools"); }
bool MakeFolder() { return false; }
#endif

void Parse(const std::vector<std::string>& files) {
    for (const std::string& f : files) {
        pugi::xml_document doc;
        doc.load_file(f.c_str(), pugi::parse_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(ReadAllAttributes(doc));
    }
}

void Tool_SongsBarePugixml(benchmark::State& st) {
    if (!MakeFolder()) {
        st.SkipWithError("no folder");
        return;
    }
    const std::vector<std::string> files{FolderDir() + kMainFile, FolderDir() + kListFile};
    for (auto _ : st) Parse(files);
}

void Tool_TreeBarePugixml(benchmark::State& st) {
    if (!MakeFolder()) {
        st.SkipWithError("no folder");
        return;
    }
    std::vector<std::string> files{FolderDir() + kMainFile};
    pugi::xml_document main;
    main.load_file(files[0].c_str());
    // Every list file the main file names: "播放列表-GROUP-LIST.pl", the
    // names GBK in the file, UTF-8 on disk.
    const std::string top = main.document_element().attribute("n").value();
    for (pugi::xml_node g : main.document_element().children("pl"))
        for (pugi::xml_node l : g.children("pl"))
            if (std::strcmp(l.attribute("ref").value(), "local") == 0)
                files.push_back(FolderDir() + QzPlatform::NativePath(top + "-" + g.attribute("n").value() + "-" +
                                                                     l.attribute("n").value() + ".pl"));
    if (files.size() != kLists + 1) st.SkipWithError("not every list file found");
    for (auto _ : st) Parse(files);
}

}  // namespace

BENCHMARK(Tool_Songs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(Tool_SongsBarePugixml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(Tool_Tree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(Tool_TreeBarePugixml)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
