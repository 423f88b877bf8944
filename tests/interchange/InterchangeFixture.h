#pragma once

// Shared by the interchange tests: reading a play-list file into a plain view
// of each song (UTF-8), and GBK/UTF-8 conversions for expectations.

#include "datadef/interchange/Interchange.h"
#include "datadef/host/platform/Platform.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/SongInfoBase.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace ictest {

inline std::string G(const std::string& utf8) {
    std::string out;
    QzPlatform::Utf8ToGbk(utf8, out);
    return out;
}
inline std::string U(const std::string& gbk) {
    std::string out;
    QzPlatform::GbkToUtf8(gbk, out);
    return out;
}

// A local path below `dir` as a reader resolves it: in the system's own form,
// which on Windows uses "\\".
inline std::string Resolved(std::string path, const std::string& dir) {
#ifdef _WIN32
    if (path.compare(0, dir.size(), dir) == 0)
        for (char& c : path)
            if (c == '/') c = '\\';
#else
    (void)dir;
#endif
    return path;
}

// What a reader made of one entry, in UTF-8.
struct SongView {
    std::string title, artist, album;
    std::string where;  // the local path, or "url:" + the network source
    int duration = 0;   // the resource's length (0: none)
    uint32_t format = 0;

    bool operator==(const SongView& o) const {
        return title == o.title && artist == o.artist && album == o.album && where == o.where &&
               duration == o.duration;
    }
};

inline std::ostream& operator<<(std::ostream& os, const SongView& v) {
    return os << "{" << v.title << " | " << v.artist << " | " << v.album << " | " << v.where << " | "
              << v.duration << "}";
}

inline SongView View(const CSongInfoBase* s) {
    SongView v;
    v.title = U(s->GetSongName());
    v.artist = U(s->GetArtist());
    v.album = U(s->GetAlbum());
    if (const CLocalResource* l = s->GetLocalRes()) {
        v.where = U(l->GetPath());
        v.duration = l->GetLength();
        v.format = l->GetFormat();
    }
    const CNetResource* slots[] = {s->GetWMA(), s->GetMP3(), s->GetAPE(), s->GetFLAC(),
                                   s->GetAAC(), s->GetMKV(), s->GetMP4()};
    for (const CNetResource* r : slots)
        if (r && v.where.empty()) {
            v.where = "url:" + U(r->GetSource());
            v.duration = r->GetLength();
            v.format = r->GetFormat();
        }
    return v;
}

struct ReadResult {
    bool ok = false;
    QzInterchange::Report report;
    std::vector<std::unique_ptr<CSongInfoBase>> songs;
    std::vector<SongView> views;
};

inline ReadResult Read(const std::string& utf8Path,
                       QzInterchange::ReadOptions options = QzInterchange::ReadOptions()) {
    ReadResult r;
    std::vector<CSongInfoBase*> songs;
    r.ok = QzInterchange::ReadPlaylist(G(utf8Path), options, songs, r.report);
    for (CSongInfoBase* s : songs) {
        r.songs.emplace_back(s);
        r.views.push_back(View(s));
    }
    return r;
}

}  // namespace ictest
