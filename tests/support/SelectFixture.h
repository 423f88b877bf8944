#pragma once

// Small helpers for the selection, search and sorting tests: songs built from
// a few fields, a list that owns them, and the alert text an operation prints.

#include "datadef/host/qzlog/Log.h"
#include "datadef/list/SongListBase.h"
#include "datadef/song/SongInfoBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qztest {

inline CSongInfoBase* MakeSong(const std::string& name, const std::string& artist = "",
                               const std::string& album = "") {
    CSongInfoBase* song = new CSongInfoBase;
    song->SetSongName(name);
    song->SetArtist(artist);
    song->SetAlbum(album);
    return song;
}

// A detached list holding the given songs in order (owned by the list).
inline std::unique_ptr<CSongListBase> MakeList(const std::vector<CSongInfoBase*>& songs) {
    std::unique_ptr<CSongListBase> list(new CSongListBase);
    for (CSongInfoBase* song : songs) list->InsertOneSong(-1, song, 0);
    return list;
}

inline std::vector<std::string> Names(const std::vector<CSongInfoBase*>& songs) {
    std::vector<std::string> names;
    for (const CSongInfoBase* song : songs) names.push_back(song ? song->GetSongName() : "<null>");
    return names;
}

inline std::vector<std::string> Names(CSongListBase& list) {
    return Names(*list.GetSongInfoVector());
}

// What `fn` writes to standard output (an alert is its text and a line break).
inline std::string StdoutOf(const std::function<void()>& fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

// Keeps alerts out of the log folder while a test runs.
class QuietLogs {
public:
    QuietLogs() : saved_(QzLog::GetLogFolder()) { QzLog::SetLogFolder(""); }
    ~QuietLogs() { QzLog::SetLogFolder(saved_); }

private:
    std::string saved_;
};

}  // namespace qztest
