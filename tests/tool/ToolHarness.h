#pragma once

// Drives the qzlist tool on a scratch copy of the sample folder and reads the
// folder back through the library, as a player would, to check each effect.

#include "datadef/QzDataDef.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tooltest {

struct RunResult {
    int status = -1;  // exit code; on POSIX 128 + signal when killed by one
    std::string out;  // stdout
    std::string err;  // stderr
};

// Every file below `folder` (relative path -> bytes), to prove a folder unchanged.
std::map<std::string, std::string> Snapshot(const std::string& folder);

// The files below `folder` (relative paths) that a writer leaves beside the
// files it replaces while it works, and its lock file.
std::vector<std::string> Temporaries(const std::string& folder);

// Where a run's standard streams go, beyond the defaults (stdin inherited,
// stdout and stderr captured).
struct RunIo {
    const std::string* input = nullptr;  // bytes fed to stdin
    std::string stdoutPath;              // stdout to this file (e.g. /dev/full); not captured
};

// Runs a program with arguments, output captured; logs go to `home`, scratch
// files to `home`/tmp. `env` adds variables ("NAME=value").
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& home, const std::vector<std::string>& env = {},
                     const RunIo& io = RunIo());

// A program started and not yet waited for.
struct Started {
    qztest::ChildProcess child;
    std::shared_ptr<qztest::TempDir> streams;  // where its output is captured
    std::string outPath, errPath;
};
Started StartProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& home, const std::vector<std::string>& env = {},
                     const RunIo& io = RunIo());
// Waits for it to end.
RunResult Finish(Started& started);
// Whether it is still running.
bool StillRunning(const Started& started);

// The sample written by qzgen into a fresh scratch folder.
class Sample {
public:
    Sample();
    const std::string& Root() const { return dir_.path(); }  // UTF-8, ends with "/"
    std::string Lists() const { return Root() + "playlist/"; }
    std::string Main() const { return Lists() + "播放列表.pl"; }
    std::string OldFile() const { return Root() + "old-playlist.xml"; }
    std::string Music() const { return Root() + "music/"; }
    std::string Scratch() const { return Root() + "scratch/"; }

    // qzlist with the arguments (UTF-8), the folder first when `withFolder`.
    RunResult Tool(const std::vector<std::string>& args, const RunIo& io = RunIo()) const;
    RunResult ToolOn(const std::vector<std::string>& args, const RunIo& io = RunIo()) const;  // on Lists()
    // The tool started on Lists() without waiting for it.
    Started StartToolOn(const std::vector<std::string>& args) const;
    // The tool on Lists() over a file system that fails as `faults` tell
    // ("QZ_FAULT_SPACE=0": a full disk).
    RunResult FaultyToolOn(const std::vector<std::string>& faults, const std::vector<std::string>& args) const;
    std::string Home() const { return Root() + "home/"; }

private:
    qztest::TempDir dir_;
};


// The folder's tree, read back through the library.
class Tree {
public:
    explicit Tree(const std::string& listsFolder);
    ~Tree();
    bool Ok() const { return top_ != nullptr; }
    // A list by its full name (UTF-8, "列表组1->默认列表"), or null.
    CSongListBase* List(const std::string& fullName);
    // Song names of a list (UTF-8), in order.
    std::vector<std::string> Names(const std::string& fullName);
    std::vector<CSongInfoBase*> Songs(const std::string& fullName);

private:
    struct Factory : ICreateFactory {
        CSongInfoBase* CreateSongInfo() override { return new CPlaySongInfo; }
        CSongListBase* CreateSongList() override { return new CPlayList; }
    } factory_;
    std::unique_ptr<CSongListMgr> mgr_;
    CSongListBase* top_ = nullptr;
};

std::string G(const std::string& utf8);  // UTF-8 -> GBK
std::string U(const std::string& gbk);   // GBK -> UTF-8

}  // namespace tooltest
