#include "ToolHarness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tooltest {

std::string G(const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(QzPlatform::Utf8ToGbk(utf8, out)) << utf8;
    return out;
}

std::string U(const std::string& gbk) {
    std::string out;
    EXPECT_TRUE(QzPlatform::GbkToUtf8(gbk, out));
    return out;
}

std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string rel = std::filesystem::relative(it->path(), folder).string();
        files[rel] = it->is_regular_file() ? qztest::ReadFileBytes(it->path().string()) : "<dir>";
    }
    return files;
}

Started StartProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& home, const std::vector<std::string>& extraEnv, const RunIo& io) {
    Started started;
    char outPath[] = "/tmp/qztool-outXXXXXX";
    char errPath[] = "/tmp/qztool-errXXXXXX";
    char inPath[] = "/tmp/qztool-inXXXXXX";
    const int outFd = mkstemp(outPath);
    const int errFd = mkstemp(errPath);
    int inFd = -1;
    started.outPath = outPath;
    started.errPath = errPath;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (io.input) {
        inFd = mkstemp(inPath);
        started.inPath = inPath;
        qztest::WriteFileBytes(inPath, *io.input);
        posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
    }
    if (io.stdoutPath.empty())
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, io.stdoutPath.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).compare(0, 12, "QZDATA_HOME=") != 0 && std::string(*e).compare(0, 7, "TMPDIR=") != 0)
            env.push_back(*e);
    env.push_back("QZDATA_HOME=" + home);
    // Scratch files of a run stay in its own folder, where a test can look.
    std::filesystem::create_directories(home + "/tmp");
    env.push_back("TMPDIR=" + home + "/tmp");
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) started.pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    close(outFd);
    close(errFd);
    if (inFd >= 0) close(inFd);
    return started;
}

RunResult Finish(Started& started) {
    RunResult r;
    if (started.pid > 0) {
        int status = 0;
        waitpid(started.pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        started.pid = -1;
    }
    r.out = qztest::ReadFileBytes(started.outPath);
    r.err = qztest::ReadFileBytes(started.errPath);
    unlink(started.outPath.c_str());
    unlink(started.errPath.c_str());
    if (!started.inPath.empty()) unlink(started.inPath.c_str());
    return r;
}

bool StillRunning(const Started& started) {
    if (started.pid <= 0) return false;
    siginfo_t info{};
    // WNOWAIT leaves it to be waited for by Finish.
    return waitid(P_PID, static_cast<id_t>(started.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& home, const std::vector<std::string>& env, const RunIo& io) {
    Started started = StartProgram(program, args, home, env, io);
    return Finish(started);
}

Sample::Sample() {
    const RunResult r =
        RunProgram(QZ_GEN_PATH, {"sample", QZ_SAMPLE_DESCRIPTION, Root()}, Root() + "home");
    EXPECT_EQ(0, r.status) << r.err;
    std::filesystem::create_directories(Scratch());
}

RunResult Sample::Tool(const std::vector<std::string>& args, const RunIo& io) const {
    return RunProgram(QZ_TOOL_PATH, args, Root() + "home", {}, io);
}

RunResult Sample::ToolOn(const std::vector<std::string>& args, const RunIo& io) const {
    std::vector<std::string> all{Lists()};
    all.insert(all.end(), args.begin(), args.end());
    return Tool(all, io);
}

Started Sample::StartToolOn(const std::vector<std::string>& args) const {
    std::vector<std::string> all{Lists()};
    all.insert(all.end(), args.begin(), args.end());
    return StartProgram(QZ_TOOL_PATH, all, Root() + "home");
}

RunResult Sample::FaultyToolOn(const std::vector<std::string>& faults, const std::vector<std::string>& args) const {
    std::vector<std::string> all{Lists()};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(QZ_FAULTY_TOOL_PATH, all, Root() + "home", faults);
}

Tree::Tree(const std::string& listsFolder) {
    QzLib::Dir::SetQzPath(QzLib::Dir::Path_PlayList, G(listsFolder));
    mgr_.reset(new CSongListMgr(&factory_));
    CSongListBase* top = nullptr;
    if (!mgr_->LoadSongListFromXmlFile(G(listsFolder + "播放列表.pl"), top) || !top) return;
    mgr_->AddSongList(nullptr, top, 0);
    top_ = top;
    // The CD lists live in the CD-list main file.
    CSongListBase* cdTop = nullptr;
    if (mgr_->LoadSongListFromXmlFile(CSongListBase::GetCdListFilePath(), cdTop) && cdTop) {
        CSongListBase* cd = nullptr;
        if (mgr_->GetSongList(cdTop, std::string("HIFI_CD"), cd) && cd) {
            cdTop->DettachChild(cd);
            mgr_->AddSongList(top_, cd, -1);
        }
        delete cdTop;
    }
}

Tree::~Tree() = default;

CSongListBase* Tree::List(const std::string& fullName) {
    CSongListBase* list = nullptr;
    if (!top_ || !mgr_->GetSongList(G(fullName), list)) return nullptr;
    return list;
}

std::vector<CSongInfoBase*> Tree::Songs(const std::string& fullName) {
    CSongListBase* list = List(fullName);
    EXPECT_NE(nullptr, list) << fullName;
    return list ? *list->GetSongInfoVector() : std::vector<CSongInfoBase*>{};
}

std::vector<std::string> Tree::Names(const std::string& fullName) {
    std::vector<std::string> names;
    for (CSongInfoBase* s : Songs(fullName)) names.push_back(U(s->GetSongName()));
    return names;
}

}  // namespace tooltest
