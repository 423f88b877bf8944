/*
 * Builds the nodes, songs and standard tree that list-manager tests run on, and records what the
 * manager reports. The nodes are CountedList objects: their constructors and destructors move one
 * shared count under a mutex, and each destructor wakes the threads waiting for the count to fall.
 * AlertRecorder hooks standard output and the log observer when constructed and lets go of both
 * when destroyed.
 */
#include "support/MgrFixture.h"

#include "datadef/host/qzlog/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qztest {

const char* const kPlayLists = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed";
const char* const kGroup1 = "\xc1\xd0\xb1\xed\xd7\xe9" "1";
const char* const kGroup2 = "\xc1\xd0\xb1\xed\xd7\xe9" "2";
const char* const kDefaultList = "\xc4\xac\xc8\xcf\xc1\xd0\xb1\xed";
const char* const kRadioGroup = "\xd2\xf4\xc0\xd6\xb5\xe7\xcc\xa8";

namespace {
std::mutex gAliveMutex;
std::condition_variable gAliveCv;
int gAlive = 0;
}  // namespace

CountedList::CountedList() {
    std::lock_guard<std::mutex> lock(gAliveMutex);
    ++gAlive;
}

CountedList::~CountedList() {
    std::lock_guard<std::mutex> lock(gAliveMutex);
    --gAlive;
    gAliveCv.notify_all();
}

CSongListBase* CountedList::CreateSongList() { return new CountedList(); }

// The copy is default-constructed first so that it is counted: an implicit copy constructor would
// leave the count alone while the destructor still lowered it. The assignment then brings over the
// state without touching the count.
CSongListBase* CountedList::Clone() {
    auto* copy = new CountedList();
    *copy = *this;
    return copy;
}

int CountedList::Alive() {
    std::lock_guard<std::mutex> lock(gAliveMutex);
    return gAlive;
}

bool CountedList::WaitAliveAtMost(int n, int timeoutMs) {
    std::unique_lock<std::mutex> lock(gAliveMutex);
    // The condition is tested before any waiting, so a count already at or below n returns true at
    // once; on time-out the result is the condition's last value.
    return gAliveCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [n] { return gAlive <= n; });
}

CSongInfoBase* TestFactory::CreateSongInfo() { return new CSongInfoBase(); }
CSongListBase* TestFactory::CreateSongList() { return new CountedList(); }

CSongListBase* NewList(const std::string& name) {
    auto* list = new CountedList();
    list->SetName(name);
    return list;
}

CSongInfoBase* NewSong(const std::string& name) {
    auto* song = new CSongInfoBase();
    song->SetSongName(name);
    return song;
}

void FillSongs(CSongListBase* list, int n, const std::string& prefix) {
    for (int i = 0; i < n; ++i) list->InsertOneSong(-1, NewSong(prefix + std::to_string(i)), 1);
}

std::vector<std::string> SongNames(CSongListBase* list) {
    std::vector<std::string> names;
    for (CSongInfoBase* s : *list->GetSongInfoVector()) names.push_back(s ? s->GetSongName() : "<null>");
    return names;
}

StdTree BuildStdTree(CSongListMgr& mgr) {
    StdTree t;
    t.top = NewList(kPlayLists);
    // Each parent joins the manager before its children are added under it.
    EXPECT_EQ(ListNameOk, mgr.AddSongList(nullptr, t.top, -1));
    t.group1 = NewList(kGroup1);
    t.group2 = NewList(kGroup2);
    t.radio = NewList(kRadioGroup);
    EXPECT_EQ(ListNameOk, mgr.AddSongList(t.top, t.group1, -1));
    EXPECT_EQ(ListNameOk, mgr.AddSongList(t.top, t.group2, -1));
    EXPECT_EQ(ListNameOk, mgr.AddSongList(t.top, t.radio, -1));
    t.defaultList = NewList(kDefaultList);
    t.second = NewList("second");
    EXPECT_EQ(ListNameOk, mgr.AddSongList(t.group1, t.defaultList, -1));
    EXPECT_EQ(ListNameOk, mgr.AddSongList(t.group1, t.second, -1));
    return t;
}

AlertRecorder::AlertRecorder() {
    testing::internal::CaptureStdout();
    QzLog::SetLogObserver([this](const std::string& log, int level, const std::string& source,
                                 const std::string& message) {
        logs_.push_back({log, level, source, message});
    });
}

AlertRecorder::~AlertRecorder() {
    // The observer holds this, so it has to go before the members it writes to.
    QzLog::SetLogObserver(nullptr);
    Stdout();
}

std::string AlertRecorder::Stdout() {
    // GetCapturedStdout ends the capture, so it may run once per recorder; later calls, the
    // destructor's included, get the kept text.
    if (capturing_) {
        out_ = testing::internal::GetCapturedStdout();
        capturing_ = false;
    }
    return out_;
}

}  // namespace qztest
