// Ctrl-C (SIGINT) in the middle of a save: the tool lets the save land whole
// before it ends.

#include "ToolHarness.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tooltest {
namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ToolSafety, AnInterruptDuringTheSaveOfABigFolderWaitsForItToLand) {
    Sample s;
    const std::string big = s.Root() + "big/";
    const RunResult gen = RunProgram(QZ_GEN_PATH, {"synthetic", big, "-n", "6", "-m", "2000"}, s.Home());
    ASSERT_EQ(0, gen.status) << gen.err;
    std::vector<std::string> args{"-q", big, "delete", "列表组1->华语经典 1", "1"};
    Started run = StartProgram(QZ_TOOL_PATH, args, s.Home());
    // Interrupt it as soon as it is writing.
    bool seen = false;
    // Up to 20000 looks with 500 microseconds between them, so at least 10 seconds before giving
    // up. It ends early when the tool exits.
    for (int i = 0; i < 20000 && !seen && StillRunning(run); ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(qztest::FsPath(big))) {
            const std::string name = entry.path().filename().u8string();
            // The lock file isn't counted, as it alone wouldn't show that a list is being written.
            if (Has(name, ".qztmp.") || Has(name, ".qzundo.") || Has(name, ".temp")) seen = true;
        }
        if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ASSERT_TRUE(seen) << "the save was never seen under way";
    kill(static_cast<pid_t>(run.child.pid), SIGINT);
    const RunResult r = Finish(run);
    // With SIGINT as 2 this is 130. A process killed outright would give the same status, so the
    // checks below are what prove the save was finished.
    EXPECT_EQ(128 + SIGINT, r.status) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "saved")) << r.out;
    EXPECT_EQ(std::vector<std::string>{}, Temporaries(big));
    // One song of 2000 was deleted, so 1999 shows the new state landed; 2000 would mean the old
    // file was still there.
    EXPECT_EQ(1999u, Tree(big).Names("列表组1->华语经典 1").size());
    // The list read above is one of several, so the whole folder is validated too.
    EXPECT_EQ(0, RunProgram(QZ_TOOL_PATH, {"-q", big, "validate"}, s.Home()).status);
}

}  // namespace
}  // namespace tooltest
