#pragma once

// A real tree for the loader tests: list groups with song lists whose songs
// live in files of their own, a radio and a CD group that must stay on
// demand; a listener that records what it hears; a trace recorder.

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Dir.h"
#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/persist/Loading.h"
#include "datadef/persist/LoadingImpl.h"
#include "datadef/song/SongInfoBase.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace loadtest {

const std::string kTop = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed";      // 播放列表
const std::string kGroup1 = "\xc1\xd0\xb1\xed\xd7\xe9" "1";        // 列表组1
const std::string kGroup2 = "\xc1\xd0\xb1\xed\xd7\xe9" "2";        // 列表组2
const std::string kDefault = "\xc4\xac\xc8\xcf\xc1\xd0\xb1\xed";  // 默认列表
const std::string kFavourites = "\xce\xd2\xb5\xc4\xca\xd5\xb2\xd8";  // 我的收藏
const std::string kRadio = "\xd2\xf4\xc0\xd6\xb5\xe7\xcc\xa8";    // 音乐电台
const std::string kCd = "HIFI_CD";

struct ListSpec {
    std::string group;
    std::string name;
    std::vector<std::string> songs;
    bool onDemand = false;  // under the radio or CD group
};

inline std::vector<ListSpec> RealTree() {
    return {
        {kGroup1, kDefault, {"a1", "a2", "a3"}},
        {kGroup1, kFavourites, {"f1", "f2"}},
        {kGroup2, "g2a", {"b1", "b2", "b3", "b4"}},
        {"grouphist", "hist1", {"h1", "h2"}},
        {"groupplaying", "now", {"n1"}},
        {kRadio, "radio1", {"r1", "r2"}, true},
        {kCd, "cd1", {"c1"}, true},
    };
}

inline std::vector<std::string> SongNames(CSongListBase* list) {
    std::vector<std::string> out;
    for (CSongInfoBase* s : *list->GetSongInfoVector()) out.push_back(s->GetSongName());
    return out;
}

// The file name a list of the tree is kept under.
inline std::string ListFileName(const ListSpec& plan) {
    return kTop + "-" + plan.group + "-" + plan.name + ".pl";
}

// Writes the song file of one list, as the list itself saves it.
inline void WriteListFile(const std::string& folder, const ListSpec& plan) {
    CSongListBase top;
    top.SetName(kTop);
    CSongListBase* group = new CSongListBase;
    group->SetName(plan.group);
    top.AttachChild(group, -1);
    CSongListBase* list = new CSongListBase;
    list->SetName(plan.name);
    group->AttachChild(list, -1);
    for (const std::string& n : plan.songs) {
        CSongInfoBase* song = new CSongInfoBase;
        song->SetSongName(n);
        list->InsertOneSong(-1, song, 0);
    }
    list->SaveToFile(folder);
}

// The main file of the tree: every list keeps its contents in its own file.
inline std::string MainXml(const std::vector<ListSpec>& plans) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<pl n=\"" + kTop + "\">";
    std::vector<std::string> groups;
    for (const ListSpec& s : plans) {
        bool seen = false;
        for (const std::string& g : groups) seen = seen || g == s.group;
        if (!seen) groups.push_back(s.group);
    }
    for (const std::string& g : groups) {
        xml += "<pl n=\"" + g + "\">";
        for (const ListSpec& s : plans)
            if (s.group == g) xml += "<pl n=\"" + s.name + "\" ref=\"local\"/>";
        xml += "</pl>";
    }
    return xml + "</pl>";
}

// What a listener heard, in order, and on which thread.
struct Heard {
    std::string what;  // "progress", "state", "tree"
    CSongListBase* list;
    long a;
    long b;
};

class RecordingListener : public IListLoadingListener {
public:
    RecordingListener() : owner_(std::this_thread::get_id()) {}
    int OnListLoadingStateChanged(CSongListBase* list, int from, int to) override {
        Note({"state", list, from, to});
        return 0;
    }
    int OnListLoadingProgress(CSongListBase* list, unsigned int loaded, unsigned int total) override {
        Note({"progress", list, static_cast<long>(loaded), static_cast<long>(total)});
        return 0;
    }
    int OnTreeLoadingComplete(int success, CSongListBase* top) override {
        Note({"tree", top, success, 0});
        return 0;
    }
    std::vector<Heard> heard;
    bool offThread = false;  // a call came on another thread than the owner's

    // The calls about one list, in order.
    std::vector<Heard> About(CSongListBase* list) const {
        std::vector<Heard> out;
        for (const Heard& h : heard)
            if (h.list == list && h.what != "tree") out.push_back(h);
        return out;
    }
    size_t Count(const std::string& what) const {
        size_t n = 0;
        for (const Heard& h : heard) n += h.what == what;
        return n;
    }

private:
    void Note(const Heard& h) {
        if (std::this_thread::get_id() != owner_) offThread = true;
        heard.push_back(h);
    }
    std::thread::id owner_;
};

// Collects the debugger output while it lives (from any thread).
class TraceRecorder {
public:
    TraceRecorder() {
        QzPlatform::SetTraceSink([this](const char* text) {
            std::lock_guard<std::mutex> lock(mu_);
            lines_.push_back(text);
        });
    }
    ~TraceRecorder() { QzPlatform::SetTraceSink(nullptr); }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(mu_);
        return lines_;
    }
    bool Has(const std::string& line) {
        for (const std::string& l : Lines())
            if (l == line) return true;
        return false;
    }
    size_t CountPrefix(const std::string& prefix) {
        size_t n = 0;
        for (const std::string& l : Lines()) n += l.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

private:
    std::mutex mu_;
    std::vector<std::string> lines_;
};

// Waits (a condition, not a timing) until every job and read of the loader
// has been released.
inline bool WaitLoaderIdle(int timeoutMs = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (QzLoading::LiveJobCount() != 0 || QzLoading::LiveReadCount() != 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A manager holding the tree of `plans`, read from its main file, with each
// list's file in `dir`/lists/.
class LoaderTree : public ::testing::Test {
protected:
    void SetUp() override {
        folder = dir.path() + "lists/";
        ASSERT_TRUE(QzPlatform::MakeDir(folder));
        // The play-list folder lies elsewhere, so damaged files are not
        // repaired behind the test's back.
        QzLib::Dir::SetQzPath(118, dir.path() + "playlist/");
        QzLib::Dir::SetQzPath(100, dir.path() + "work/");
        mgr.reset(new CSongListMgr(&factory));
    }
    void TearDown() override { mgr.reset(); }

    void Build(const std::vector<ListSpec>& tree) {
        plans = tree;
        for (const ListSpec& s : plans) WriteListFile(folder, s);
        CSongListBase* top = nullptr;
        ASSERT_EQ(1, mgr->LoadSongListFromXmlString(MainXml(plans), top, folder));
        ASSERT_EQ(ListNameOk, mgr->AddSongList(nullptr, top, 0));
    }

    CSongListBase* Find(const std::string& group, const std::string& name) {
        CSongListBase* out = nullptr;
        mgr->GetSongList(kTop + "->" + group + "->" + name, out);
        return out;
    }
    CSongListBase* Find(const ListSpec& s) { return Find(s.group, s.name); }
    CSongListBase* Top() {
        CSongListBase* out = nullptr;
        mgr->GetSongList(kTop, out);
        return out;
    }

    qztest::TempDir dir;
    std::string folder;
    BaseListCreater factory;
    std::unique_ptr<CSongListMgr> mgr;
    std::vector<ListSpec> plans;
};

}  // namespace loadtest
