/*
 * Runs the tool and the generator as child processes in scratch folders, and reads their effect
 * back in two ways: as raw bytes and through the library. RunProgram is StartProgram followed by
 * Finish, and the methods of Sample add the lists folder and the home folder to such a run. A test
 * that must act during a run calls StartProgram, or Sample's StartToolOn, and later hands the
 * Started to Finish. Tree loads the lists in the test's own process, with names turned from UTF-8
 * to GBK on the way in and back on the way out.
 */
#include "ToolHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// Folders are entered as "<dir>", so an added or removed empty folder also makes two snapshots
// differ. An error while walking ends the walk, and a folder that can't be opened gives an empty
// map.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(qztest::FsPath(folder), ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string rel = std::filesystem::relative(it->path(), qztest::FsPath(folder)).generic_u8string();
        files[rel] = it->is_regular_file() ? qztest::ReadFileBytes(it->path().u8string()) : "<dir>";
    }
    return files;
}

// Looks at the last part of each path only, so "sub/a.qztmp.1" is found by its file name and a
// folder name above a file doesn't count for it. The lock file must match exactly, the other marks
// may stand anywhere in the name.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : Snapshot(folder)) {
        const std::string name = qztest::FsPath(entry.first).filename().u8string();
        bool temporary = name == ".qzdatadef.lock";
        for (const char* part : {".qztmp.", ".qzundo.", ".temp"})
            temporary = temporary || name.find(part) != std::string::npos;
        if (temporary) found.push_back(entry.first);
    }
    return found;
}

Started StartProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& home, const std::vector<std::string>& extraEnv, const RunIo& io) {
    Started started;
    // Shared, so that copies of Started keep the capture folder until Finish or the last copy lets
    // go of it.
    started.streams = std::make_shared<qztest::TempDir>();
    started.outPath = started.streams->file("out");
    started.errPath = started.streams->file("err");
    qztest::ProcessIo streams;
    if (io.input) {
        streams.stdinPath = started.streams->file("in");
        qztest::WriteFileBytes(streams.stdinPath, *io.input);
    }
    // outPath keeps naming the capture file even when stdout is sent elsewhere, so Finish doesn't
    // read the file the caller chose.
    streams.stdoutPath = io.stdoutPath.empty() ? started.outPath : io.stdoutPath;
    streams.stderrPath = started.errPath;
    // Scratch files of a run stay in its own folder, where a test can look
    // (TMPDIR on POSIX; TMP and TEMP on Windows).
    const std::vector<std::string> replaced = {"QZDATA_HOME", "TMPDIR", "TMP", "TEMP"};
    // The inherited values of these names are dropped before the new ones are added; otherwise the
    // child would get two entries for one name.
    std::vector<std::string> env;
    for (const std::string& e : qztest::CurrentEnvironment()) {
        std::string name = e.substr(0, e.find('='));
#ifdef _WIN32
        // Windows ignores case in variable names, so an inherited "Temp=..." has to match "TEMP"
        // in the list.
        for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
#endif
        if (std::find(replaced.begin(), replaced.end(), name) == replaced.end()) env.push_back(e);
    }
    env.push_back("QZDATA_HOME=" + home);
    // Creates `home` as well when it is missing, before the child starts and looks for its scratch
    // folder.
    std::filesystem::create_directories(qztest::FsPath(home + "/tmp"));
    for (const char* name : {"TMPDIR=", "TMP=", "TEMP="}) env.push_back(name + home + "/tmp");
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    EXPECT_TRUE(qztest::StartProcess(program, args, env, streams, started.child)) << program;
    return started;
}

// The order matters: the output files are complete only after the wait, and the capture folder is
// released only after both are read. Call it once for each Started.
RunResult Finish(Started& started) {
    RunResult r;
    r.status = qztest::WaitProcess(started.child);
    r.out = qztest::ReadFileBytes(started.outPath);
    r.err = qztest::ReadFileBytes(started.errPath);
    started.streams.reset();
    return r;
}

bool StillRunning(const Started& started) { return qztest::ProcessRunning(started.child); }

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& home, const std::vector<std::string>& env, const RunIo& io) {
    Started started = StartProgram(program, args, home, env, io);
    return Finish(started);
}

// The generator must fill the folder before any other method is of use. A constructor can't use
// ASSERT_EQ, which returns a value-less result, so a failed run is recorded here and the test goes
// on.
Sample::Sample() {
    const RunResult r =
        RunProgram(QZ_GEN_PATH, {"sample", QZ_SAMPLE_DESCRIPTION, Root()}, Root() + "home");
    EXPECT_EQ(0, r.status) << r.err;
    std::filesystem::create_directories(qztest::FsPath(Scratch()));
}

RunResult Sample::Tool(const std::vector<std::string>& args, const RunIo& io) const {
    return RunProgram(QZ_TOOL_PATH, args, Root() + "home", {}, io);
}

// Puts the folder in front: {"export", "x"} is run as {Lists(), "export", "x"}.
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

// The faults travel as extra environment variables of the child, so they don't touch the test
// process or later runs.
RunResult Sample::FaultyToolOn(const std::vector<std::string>& faults, const std::vector<std::string>& args) const {
    std::vector<std::string> all{Lists()};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(QZ_FAULTY_TOOL_PATH, all, Root() + "home", faults);
}

// The path is set through a static call and so outlives this Tree. It comes first because
// GetCdListFilePath takes no folder.
Tree::Tree(const std::string& listsFolder) {
    QzLib::Dir::SetQzPath(QzLib::Dir::Path_PlayList, G(listsFolder));
    mgr_.reset(new CSongListMgr(&factory_));
    CSongListBase* top = nullptr;
    // Leaves top_ null, which makes Ok() false and List() return null for every name.
    if (!mgr_->LoadSongListFromXmlFile(G(listsFolder + "播放列表.pl"), top) || !top) return;
    mgr_->AddSongList(nullptr, top, 0);
    top_ = top;
    // The CD lists live in the CD-list main file.
    CSongListBase* cdTop = nullptr;
    // A CD file that doesn't load, or has no HIFI_CD list, leaves the tree usable without that
    // branch.
    if (mgr_->LoadSongListFromXmlFile(CSongListBase::GetCdListFilePath(), cdTop) && cdTop) {
        CSongListBase* cd = nullptr;
        if (mgr_->GetSongList(cdTop, std::string("HIFI_CD"), cd) && cd) {
            // Detached first, so that deleting cdTop below doesn't take the list now in the main
            // tree with it.
            cdTop->DettachChild(cd);
            mgr_->AddSongList(top_, cd, -1);
        }
        delete cdTop;
    }
}

// Members go in reverse order of declaration, so mgr_ is destroyed before the factory it was given
// a pointer to.
Tree::~Tree() = default;

CSongListBase* Tree::List(const std::string& fullName) {
    CSongListBase* list = nullptr;
    if (!top_ || !mgr_->GetSongList(G(fullName), list)) return nullptr;
    return list;
}

// Returns a copy of the pointers, not of the songs. An unknown list fails the test and gives an
// empty vector, so callers needn't check for null.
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
