// A host that knows only the installed package.
#include <datadef/QzDataDef.h>

#include <cstdio>
#include <cstring>
#include <vector>

// Checks the library from outside, as a host program would: each wrong answer prints a message to
// stderr and ends the run with exit code 1. The steps go from the version text through the media
// codes and the song sign to a play list, which is written to the current folder and read back,
// and then to a folder lock. Only a run that passes them all prints the summary and returns 0.
int main() {
    const char* v = QzDataDefVersion();
    if (!v || std::strlen(v) == 0) {
        std::fprintf(stderr, "no version\n");
        return 1;
    }
    if (String2MediaCode("MP3192") != MC_MP3192 || MediaCode2String(MC_MP4HV) != "MP4HV" ||
        MediaCode2Format(MC_AAC48) != NSF_M4A || MusicFormat("flac", 0) != NSF_FLAC ||
        SongFileExtense().size() != 12) {
        std::fprintf(stderr, "media-code vocabulary wrong\n");
        return 1;
    }
    Sign sign("123,456");
    if (!(sign == Sign(123, 456))) {
        std::fprintf(stderr, "Sign text wrong\n");
        return 1;
    }
    // The play-list reader, whose charset detector the package links privately.
    std::FILE* f = std::fopen("consumer.m3u", "wb");
    // The title holds raw bytes that are not valid UTF-8, so the reader has to settle on another
    // encoding and say where it got it.
    if (!f || std::fputs("#EXTINF:7,\xd6\xdc\xbd\xdc\xc2\xd7 - \xc6\xdf\xc0\xef\xcf\xe3\n/music/a.mp3\n", f) < 0 ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write a play list\n");
        return 1;
    }
    std::vector<CSongInfoBase*> songs;
    QzInterchange::Report report;
    if (!QzInterchange::ReadPlaylist("consumer.m3u", QzInterchange::ReadOptions(), songs, report) ||
        songs.size() != 1 || songs[0]->GetLocalRes() == nullptr || report.encodingSource.empty()) {
        std::fprintf(stderr, "play-list reader wrong\n");
        return 1;
    }
    // The songs read belong to the caller, who deletes them.
    for (CSongInfoBase* s : songs) delete s;
    // The folder's writer lock, as a player takes it: a second holder is refused.
    {
        QzPlatform::FolderLock first, second;
        if (first.Lock(".", 0) != QzPlatform::FolderLockResult::Locked ||
            second.Lock(".", 0) != QzPlatform::FolderLockResult::Busy) {
            std::fprintf(stderr, "folder lock wrong\n");
            return 1;
        }
    }
    std::printf("consumer: QzDataDef %s, %s, play list in %s\n", v, Format2String(NSF_WAVPACK).c_str(),
                report.encoding.c_str());
    return 0;
}
