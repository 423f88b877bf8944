/*
 * Drives the logger through YL_Log and LogUserActMsg and reads back the files it wrote. The
 * folder, size limit, level and observers are settings shared by the whole process, so the fixture
 * points the logger at a fresh folder before each test and resets it afterwards. Messages take two
 * paths, to a file and to an observer, and several tests show that stopping the first does not
 * stop the second.
 */
#include "datadef/host/qzlog/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// "YYYY-MM-DD HH:MM:SS.mmm " at the start of a line.
bool HasTimeStamp(const std::string& line) {
    // Each d stands for a digit and every other character must match itself. The shape is 24
    // characters long, which is why the tests read a line's content from position 24.
    const std::string shape = "dddd-dd-dd dd:dd:dd.ddd ";
    if (line.size() < shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        // The cast matters for GBK text: a negative char passed to isdigit is undefined behaviour.
        bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
        if (shape[i] == 'd' ? !digit : line[i] != shape[i]) return false;
    }
    return true;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline drops the line end and gives no extra empty string after the last one, so the size
    // is the number of lines.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { QzLog::SetLogFolder(dir.path()); }
    // The observers capture local variables of a test body that has already ended, so they must be
    // removed before anything else is logged. The folder is cleared while dir still exists,
    // because members are destroyed after TearDown.
    void TearDown() override {
        QzLog::SetLogObserver(nullptr);
        QzLog::SetUserActObserver(nullptr);
        QzLog::SetLogFolder("");
        QzLog::SetLogLimit(1u << 20, 3);
        QzLog::SetLogLevel(0);
    }
    qztest::TempDir dir;
};

TEST_F(LogTest, EachCallAppendsOneLineToTheNamedLog) {
    const char* alert = "\xd1\xcf\xd6\xd8\xb4\xed\xce\xf3\xa3\xba%s\xa3\xa1";  // 严重错误：%s！
    YL_Log("BaseData.txt", 2, "CSongListMgr", alert, "AddSongList NotValid");
    // The newline inside the message is written as a space, which keeps one call to one line.
    YL_Log("BaseData.txt", 0, "CSongListMgr", "second\nline %d", 2);
    YL_Log("BaseDataDef", 0, "CSongListBase::SaveToFile", "%s", "other log");

    std::vector<std::string> lines = Lines(qztest::ReadFileBytes(dir.file("BaseData.txt")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(HasTimeStamp(lines[0])) << lines[0];
    EXPECT_EQ(lines[0].substr(24),
              "[2] CSongListMgr: \xd1\xcf\xd6\xd8\xb4\xed\xce\xf3\xa3\xba" "AddSongList NotValid\xa3\xa1");
    EXPECT_EQ(lines[1].substr(24), "[0] CSongListMgr: second line 2");
    EXPECT_EQ(Lines(qztest::ReadFileBytes(dir.file("BaseDataDef"))).size(), 1u);
}

TEST_F(LogTest, ObserversHearEveryMessage) {
    std::vector<std::string> logs, acts;
    QzLog::SetLogObserver([&](const std::string& log, int level, const std::string& source,
                              const std::string& message) {
        logs.push_back(log + "|" + std::to_string(level) + "|" + source + "|" + message);
    });
    QzLog::SetUserActObserver(
        [&](const std::string& kind, const std::string& message, const char* extra, bool flag) {
            // extra arrives as a null pointer when the caller gave none, and adding that to a
            // string would be undefined.
            acts.push_back(kind + "|" + message + "|" + (extra ? extra : "null") + "|" +
                           (flag ? "1" : "0"));
        });
    YL_Log("BaseDataDef.txt", 0, "CSongListBase::RealLoadSongInfo", "load suc[%s]", "a.pl");
    LogUserActMsg("SAVEXMLRES", "bSaveTmpSuc = 0", nullptr, false);

    EXPECT_EQ(logs, std::vector<std::string>{"BaseDataDef.txt|0|CSongListBase::RealLoadSongInfo|load suc[a.pl]"});
    EXPECT_EQ(acts, std::vector<std::string>{"SAVEXMLRES|bSaveTmpSuc = 0|null|0"});
    std::vector<std::string> lines = Lines(qztest::ReadFileBytes(dir.file("UserActMsg.txt")));
    ASSERT_EQ(lines.size(), 1u);
    // With no extra text, the line holds only the message and the flag in brackets.
    EXPECT_EQ(lines[0].substr(24), "SAVEXMLRES: bSaveTmpSuc = 0 (0)");

    // An empty folder stops the files, not the observers.
    QzLog::SetLogFolder("");
    YL_Log("Quiet.txt", 0, "t", "x");
    // The two entries are the YL_Log calls. LogUserActMsg reaches only its own observer.
    EXPECT_EQ(logs.size(), 2u);
    EXPECT_EQ(qztest::ReadFileBytes(dir.file("Quiet.txt")), "");
}

TEST_F(LogTest, FolderIsMadeAndLinesFromManyThreadsNeverInterleave) {
    // Two missing levels are created, and the backslash works as a separator: the file is read
    // back through nested/log.
    QzLog::SetLogFolder(dir.path() + "nested\\log");
    std::vector<std::thread> threads;
    const int kThreads = 8, kLines = 300;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                YL_Log("Mt.txt", 0, "thread", "t%d i%d %s", t, i, std::string(200, 'p').c_str());
        });
    for (auto& th : threads) th.join();
    std::vector<std::string> lines = Lines(qztest::ReadFileBytes(dir.path() + "nested/log/Mt.txt"));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    // next[t] is the line number expected from thread t. Lines of different threads may mix in any
    // order, but each thread's own must count 0, 1, 2 and so on.
    std::vector<int> next(kThreads, 0);  // each thread's lines arrive whole and in order
    for (const std::string& line : lines) {
        ASSERT_TRUE(HasTimeStamp(line)) << line;
        int t = -1, i = -1;
        char tail[256] = {0};
        // The width 255 leaves room for the terminator in tail.
        ASSERT_EQ(std::sscanf(line.c_str() + 24, "[0] thread: t%d i%d %255s", &t, &i, tail), 3) << line;
        // Must come before next[t] is used, as t was parsed from the file.
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_EQ(i, next[t]++);
        EXPECT_EQ(std::string(tail), std::string(200, 'p'));
    }
}

TEST_F(LogTest, AFullLogMovesAsideAndOnlyTheNewestFilesAreKept) {
    QzLog::SetLogLimit(1000, 2);
    // Lines of 24 + 4 + 8 + 2 + 100 + 1 = 139 bytes: seven to a file.
    const std::string text(100, 'x');
    // Seven lines take 973 bytes and an eighth would make 1112, over the limit of 1000. Forty
    // lines thus fill five files and leave five lines in the current one; of the full files, only
    // the newest two stay, as .1 and .2.
    for (int i = 0; i < 40; ++i) YL_Log("BaseDataDef", 0, "CSongLi", "%s", (std::to_string(i % 10) + text).c_str());
    const std::string log = dir.file("BaseDataDef");
    for (const std::string& f : {log, log + ".1", log + ".2"}) {
        ASSERT_TRUE(std::filesystem::exists(qztest::FsPath(f))) << f;
        EXPECT_LE(std::filesystem::file_size(qztest::FsPath(f)), 1000u) << f;
        EXPECT_GT(std::filesystem::file_size(qztest::FsPath(f)), 0u) << f;
    }
    EXPECT_FALSE(std::filesystem::exists(qztest::FsPath(log + ".3")));
    // The newest line is in the current file; a file moved aside is full.
    const std::vector<std::string> current = Lines(qztest::ReadFileBytes(log));
    ASSERT_FALSE(current.empty());
    // The last i is 39, and 39 % 10 gives the leading 9.
    EXPECT_EQ(current.back().substr(24), "[0] CSongLi: 9" + text);
    EXPECT_EQ(Lines(qztest::ReadFileBytes(log + ".1")).size(), 7u);
    EXPECT_EQ(Lines(qztest::ReadFileBytes(log + ".2")).size(), 7u);
}

TEST_F(LogTest, TurnedDownTheFilesKeepOnlyTheLevelsAskedForAndObserversHearAll) {
    int heard = 0;
    QzLog::SetLogObserver([&](const std::string&, int, const std::string&, const std::string&) { ++heard; });
    // From here files take level 2 and drop level 0.
    QzLog::SetLogLevel(2);
    EXPECT_EQ(2, QzLog::GetLogLevel());
    YL_Log("BaseData.txt", 0, "CSongListBase", "load suc[x]");
    YL_Log("BaseData.txt", 2, "CSongListMgr", "alert");
    // The lambda runs at once and cuts the time stamps, which differ from run to run.
    EXPECT_EQ(std::vector<std::string>{"[2] CSongListMgr: alert"},
              [&] {
                  std::vector<std::string> rest;
                  for (const std::string& l : Lines(qztest::ReadFileBytes(dir.file("BaseData.txt"))))
                      rest.push_back(l.substr(24));
                  return rest;
              }());
    QzLog::SetLogLevel(QzLog::kLogOff);
    YL_Log("Other.txt", 2, "CSongListMgr", "alert");
    LogUserActMsg("SAVEXMLRES", "m", nullptr, false);
    EXPECT_FALSE(std::filesystem::exists(qztest::FsPath(dir.file("Other.txt"))));
    EXPECT_FALSE(std::filesystem::exists(qztest::FsPath(dir.file("UserActMsg.txt"))));
    // Three YL_Log calls were heard, including the one below the level and the one made with files
    // off. LogUserActMsg does not count here.
    EXPECT_EQ(3, heard);
}

}  // namespace
