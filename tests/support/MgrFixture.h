#pragma once

// Helpers for the list-manager tests: a factory of plain nodes and songs that
// counts the nodes alive (so a test can wait for a background destruction),
// tree and song builders, a fixture over the usual tree, and a recorder of the manager's alerts.

#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/song/SongInfoBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qztest {

// GBK names of the usual tree.
extern const char* const kPlayLists;   // "播放列表"
extern const char* const kGroup1;      // "列表组1"
extern const char* const kGroup2;      // "列表组2"
extern const char* const kDefaultList; // "默认列表"
extern const char* const kRadioGroup;  // "音乐电台"

// A plain list node that counts how many of its kind are alive.
class CountedList : public CSongListBase {
public:
    CountedList();
    ~CountedList() override;
    CSongListBase* CreateSongList() override;
    CSongListBase* Clone() override;

    static int Alive();
    // Waits until at most `n` counted lists are alive; false on time-out.
    static bool WaitAliveAtMost(int n, int timeoutMs = 5000);
};

// Makes CountedList nodes and plain CSongInfoBase songs.
class TestFactory : public ICreateFactory {
public:
    CSongInfoBase* CreateSongInfo() override;
    CSongListBase* CreateSongList() override;
};

CSongListBase* NewList(const std::string& name);
CSongInfoBase* NewSong(const std::string& name);
// Appends `n` songs named prefix0, prefix1, ... to the list.
void FillSongs(CSongListBase* list, int n, const std::string& prefix = "s");
// The names of a list's songs, in order.
std::vector<std::string> SongNames(CSongListBase* list);

// The usual tree under a manager: top list "播放列表", groups "列表组1" (with
// "默认列表" and "second") and "列表组2" (empty), and "音乐电台" (empty).
struct StdTree {
    CSongListBase* top = nullptr;
    CSongListBase* group1 = nullptr;
    CSongListBase* group2 = nullptr;
    CSongListBase* radio = nullptr;
    CSongListBase* defaultList = nullptr;
    CSongListBase* second = nullptr;
};
StdTree BuildStdTree(CSongListMgr& mgr);

// A manager over the usual tree, for fixtures to derive from; `list` is its
// "默认列表".
class StdTreeTest : public ::testing::Test {
protected:
    TestFactory factory;
    CSongListMgr mgr{&factory};
    StdTree t = BuildStdTree(mgr);
    CSongListBase* list = t.defaultList;
};

// Captures what the manager writes to standard output and what it logs
// through YL_Log while it lives.
class AlertRecorder {
public:
    AlertRecorder();
    ~AlertRecorder();
    // Stops capturing and returns the standard-output text (once).
    std::string Stdout();
    struct LogLine {
        std::string log;
        int level;
        std::string source;
        std::string message;
    };
    const std::vector<LogLine>& Logs() const { return logs_; }

private:
    bool capturing_ = true;
    std::string out_;
    std::vector<LogLine> logs_;
};

}  // namespace qztest
