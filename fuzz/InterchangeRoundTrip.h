#pragma once

// Shared by the play-list reader targets: any bytes read as a play list give
// songs or a refusal, never a crash; and what the writer makes of those songs
// reads back to the same fields (title, artist, album, location, length).

#include "FuzzCommon.h"

#include "datadef/interchange/Interchange.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/SongInfoBase.h"

#include <memory>
#include <string>
#include <vector>

namespace qzfuzz {

struct Fields {
    std::string title, artist, album, where;
    int length = 0;
    bool operator==(const Fields& o) const {
        return title == o.title && artist == o.artist && album == o.album && where == o.where && length == o.length;
    }
};

inline Fields FieldsOf(const CSongInfoBase* s) {
    Fields f;
    f.title = s->GetSongName();
    f.artist = s->GetArtist();
    f.album = s->GetAlbum();
    if (const CLocalResource* l = s->GetLocalRes()) {
        f.where = "local:" + l->GetPath();
        f.length = l->GetLength();
        return f;
    }
    const CNetResource* slots[] = {s->GetWMA(), s->GetMP3(), s->GetAPE(), s->GetFLAC(),
                                   s->GetAAC(), s->GetMKV(), s->GetMP4()};
    for (const CNetResource* r : slots)
        if (r) {
            f.where = "url:" + r->GetSource();
            f.length = r->GetLength();
            break;
        }
    return f;
}

inline std::vector<Fields> ReadBack(const std::string& path, QzInterchange::PlaylistFormat format, bool& ok) {
    QzInterchange::ReadOptions options;
    options.format = format;
    std::vector<CSongInfoBase*> songs;
    QzInterchange::Report report;
    ok = QzInterchange::ReadPlaylist(path, options, songs, report);
    std::vector<Fields> out;
    for (CSongInfoBase* s : songs) {
        out.push_back(FieldsOf(s));
        delete s;
    }
    QZ_FUZZ_CHECK(ok || songs.empty());
    QZ_FUZZ_CHECK(report.songs == out.size());
    QZ_FUZZ_CHECK(!ok || report.entries >= report.songs + report.SkippedTotal() ||
                  report.skipped[QzInterchange::kSkipTooMany] > 0);
    return out;
}

// The input as a file of `format`, then its songs written and read again.
inline void RoundTrip(const std::string& input, const std::string& output, QzInterchange::PlaylistFormat format,
                      const uint8_t* data, size_t size) {
    if (!WriteScratch(input, data, size)) return;
    QzInterchange::ReadOptions options;
    options.format = format;
    std::vector<CSongInfoBase*> songs;
    QzInterchange::Report report;
    const bool ok = QzInterchange::ReadPlaylist(input, options, songs, report);
    std::vector<std::unique_ptr<CSongInfoBase>> owned(songs.begin(), songs.end());
    if (!ok) {
        QZ_FUZZ_CHECK(songs.empty());
        QZ_FUZZ_CHECK(!report.error.empty());
        return;
    }
    // A writer may lengthen a line by a few bytes ("-1" for a missing length,
    // " - " before a title holding one): near the reader's line bound the
    // second read may rightly skip what the first took.
    size_t longest = 0, run = 0;
    for (size_t i = 0; i < size; ++i) {
        run = data[i] == '\n' || data[i] == '\r' ? 0 : run + 1;
        if (run > longest) longest = run;
    }
    if (format != QzInterchange::PlaylistFormat::XSPF && longest + 64 > QzInterchange::kMaxLineBytes) return;
    std::vector<Fields> first;
    for (const CSongInfoBase* s : songs) first.push_back(FieldsOf(s));

    QzInterchange::WriteOptions write;
    write.format = format;
    QzInterchange::Report written;
    QZ_FUZZ_CHECK(QzInterchange::WritePlaylist(output, songs, write, written));
    QZ_FUZZ_CHECK(written.songs == songs.size());
    QZ_FUZZ_CHECK(written.replaced == 0);
    bool again = false;
    const std::vector<Fields> second = ReadBack(output, format, again);
    QZ_FUZZ_CHECK(again);
    QZ_FUZZ_CHECK(second.size() == first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        Fields expected = first[i];
        // PLS has no album field.
        if (format == QzInterchange::PlaylistFormat::PLS) expected.album.clear();
        QZ_FUZZ_CHECK(second[i] == expected);
    }
}

}  // namespace qzfuzz
