#pragma once

// Helpers shared by the reliability tests: numbered song sets that can be
// told apart on disk, and a recorder of what the library logs and reports.

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlog/Log.h"
#include "datadef/list/SongListBase.h"
#include "datadef/song/SongInfoBase.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace qztest {

// Whole files by GBK path, through the platform layer (call these with no
// fault in place).
inline std::string ReadGbk(const std::string& path) {
    std::string bytes;
    QzPlatform::ReadWholeFile(path, bytes);
    return bytes;
}
inline void WriteGbk(const std::string& path, const std::string& bytes) {
    if (!QzPlatform::WriteFileAtomic(path, bytes)) std::abort();
}

// A list "L" of group 1 under the top list, its file in `folder`, read on first
// access (the tree a host holds when it opens one list of the play-list folder).
struct Group1List {
    CSongListBase root;
    CSongListBase* list = new CSongListBase();
    explicit Group1List(const std::string& folder) {
        CSongListBase* top = new CSongListBase();
        top->SetName("\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed");
        root.AttachChild(top, -1);
        CSongListBase* group = new CSongListBase();
        group->SetName("\xc1\xd0\xb1\xed\xd7\xe9" "1");
        top->AttachChild(group, -1);
        list->SetName("L");
        group->AttachChild(list, -1);
        QzLib::Xml::XmlNode node("pl");
        node._SetAttr("ref", "local");
        QzLib::Xml::iterator it(node);
        list->LoadFromXml(it, folder);
    }
};

// Song set number `n`: 1 + n % 7 songs named "v<n>-<k>", so a torn or mixed
// file never passes for a complete set.
inline std::vector<std::string> SongSet(long n) {
    std::vector<std::string> names;
    for (long k = 0; k <= n % 7; ++k) names.push_back("v" + std::to_string(n) + "-" + std::to_string(k));
    return names;
}

// Replaces the songs of `list` with song set `n`.
inline void FillWithSet(CSongListBase* list, long n) {
    list->DeleteAllSongs();
    for (const std::string& name : SongSet(n)) {
        CSongInfoBase* song = new CSongInfoBase();
        song->SetSongName(name);
        song->SetRid("MUSIC_" + std::to_string(n));
        list->InsertOneSong(-1, song, 1);
    }
}

// The song names a song file holds, read the way the library reads a file at
// a path; false when it does not open as a song file.
inline bool ReadSongNames(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    CSongListBase reader;
    if (!reader.OpenQzlFile(path)) return false;
    for (int i = 0; CSongInfoBase* s = reader.Access(i); ++i) names.push_back(s->GetSongName());
    return true;
}

// Which set `names` is, or -1 when it is no complete set.
inline long WhichSet(const std::vector<std::string>& names) {
    if (names.empty() || names[0].size() < 2 || names[0][0] != 'v') return -1;
    long n = std::strtol(names[0].c_str() + 1, nullptr, 10);
    return SongSet(n) == names ? n : -1;
}

// Records every log line and user-action message while it lives; log files
// are not written meanwhile.
class Reports {
public:
    struct Line {
        std::string log, source, message;
        int level;
    };
    Reports() {
        saved_ = QzLog::GetLogFolder();
        QzLog::SetLogFolder("");
        QzLog::SetLogObserver([this](const std::string& log, int level, const std::string& source,
                                     const std::string& message) {
            logs.push_back(Line{log, source, message, level});
        });
        QzLog::SetUserActObserver(
            [this](const std::string& kind, const std::string& message, const char*, bool) {
                userActs.emplace_back(kind, message);
            });
    }
    ~Reports() {
        QzLog::SetLogObserver(nullptr);
        QzLog::SetUserActObserver(nullptr);
        QzLog::SetLogFolder(saved_);
    }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;
    void Clear() {
        logs.clear();
        userActs.clear();
    }

    std::vector<Line> logs;
    std::vector<std::pair<std::string, std::string>> userActs;

private:
    std::string saved_;
};

}  // namespace qztest

#include "datadef/host/qzlib/Dir.h"

#include <map>

namespace qztest {

// Every regular file directly in a folder, name -> bytes.
inline std::map<std::string, std::string> FolderFiles(const std::string& folder) {
    std::vector<QzPlatform::DirEntry> entries;
    std::map<std::string, std::string> out;
    if (!QzPlatform::ListFolder(folder, entries)) return out;
    for (const QzPlatform::DirEntry& e : entries)
        if (!e.isDirectory) out[e.name] = ReadGbk(folder + e.name);
    return out;
}

// Makes a folder hold exactly these files.
inline void ResetFolder(const std::string& folder, const std::map<std::string, std::string>& files) {
    QzPlatform::MakeDir(folder);
    for (const auto& [name, bytes] : FolderFiles(folder))
        if (!files.count(name)) QzPlatform::DeleteFile(folder + name);
    for (const auto& [name, bytes] : files) WriteGbk(folder + name, bytes);
}

}  // namespace qztest

#include "support/MgrFixture.h"

#include "datadef/manager/SongListMgr.h"

#include <gtest/gtest.h>

namespace qztest {

// `lists`main.pl naming lists "a" and "b" of three songs each, which keep
// files of their own in `lists`; written by the library itself.
inline void WriteTwoListFolder(const std::string& lists) {
    TestFactory factory;
    CSongListMgr mgr(&factory);
    CSongListBase* top = NewList("top");
    mgr.AddSongList(nullptr, top, 0);
    for (const char* name : {"a", "b"}) {
        CSongListBase* l = NewList(name);
        top->AttachChild(l, -1);
        FillSongs(l, 3, name);
        l->SetLocalPath(lists);
        l->SaveToFile(lists);
    }
    ASSERT_EQ(1, mgr.SaveSongListMainFile(nullptr, lists + "main.pl"));
}

}  // namespace qztest
