// Import of play lists in the older XML format (root "Playlist", one element
// per song, flat attributes).

#include "datadef/manager/SongListMgr.h"

#include "datadef/host/qzlib/Xml.h"
#include "datadef/song/OldSongNumberImpl.h"
#include "datadef/song/SongInfoBase.h"
#include "datadef/song/SongInfoLegacy.h"

#include <memory>

namespace {

// "LoadSongsFromOldXmlFile 加载xml文件失败"
const char kAlertLoadFailed[] =
    "LoadSongsFromOldXmlFile \xbc\xd3\xd4\xd8" "xml" "\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc";
// "LoadSongsFromOldXmlFile 看起来不像旧的播放列表格式啊"
const char kAlertNotOldFormat[] =
    "LoadSongsFromOldXmlFile \xbf\xb4\xc6\xf0\xc0\xb4\xb2\xbb\xcf\xf1\xbe\xc9\xb5\xc4"
    "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed\xb8\xf1\xca\xbd\xb0\xa1";
// "LoadSongsFromOldXmlFile 没有创建歌曲的工厂" (the manager has no factory)
const char kAlertNoFactory[] =
    "LoadSongsFromOldXmlFile \xc3\xbb\xd3\xd0\xb4\xb4\xbd\xa8\xb8\xe8\xc7\xfa\xb5\xc4"
    "\xb9\xa4\xb3\xa7";
// "LoadSongsFromOldXmlFile 创建歌曲失败" (the factory gave no song)
const char kAlertCreateFailed[] =
    "LoadSongsFromOldXmlFile \xb4\xb4\xbd\xa8\xb8\xe8\xc7\xfa\xca\xa7\xb0\xdc";

}  // namespace

// Reads the file at `path` and appends one song per child of its root to `songs`, giving 1 on
// success and 0 after an alert on failure. The import is all or nothing: `songs` is touched only
// after the last child has been read, and what it already held stays in front. The songs are
// handed over as raw pointers, so from then on they belong to whoever owns the list.
int CSongListMgr::LoadSongsFromOldXmlFile(std::string path, std::vector<CSongInfoBase*>& songs)
{
    // Without a factory there is nothing to make the songs with.
    if (factory == nullptr) {
        _AlertError(kAlertNoFactory);
        return 0;
    }
    QzLib::Xml::XmlNode doc("");
    // `IsValid` is asked only once `LoadFile` has succeeded; either failure ends in the same
    // alert.
    if (!doc.LoadFile(path) || !doc.IsValid()) {
        _AlertError(kAlertLoadFailed);
        return 0;
    }
    if (doc.TagName() != "Playlist") {
        _AlertError(kAlertNotOldFormat);
        return 0;
    }

    // Collected apart so that a failure part-way appends nothing.
    std::vector<std::unique_ptr<CSongInfoBase>> read;
    // The tag of a child is not looked at: whatever stands under the root is read as a song, in
    // file order.
    for (QzLib::Xml::iterator it = doc.ChildBegin(); it != doc.ChildEnd(); ++it) {
        // Declared inside the loop so that no value of one song can carry over into the next.
        SONG_INFO info;
        _ReadOneSongInfo(it, info);
        std::unique_ptr<CSongInfoBase> song(factory->CreateSongInfo());
        // Returning here also destroys the songs read so far, since `read` still owns them.
        if (!song) {
            _AlertError(kAlertCreateFailed);
            return 0;
        }
        song->LoadFromOldSongInfo(info);
        read.push_back(std::move(song));
    }
    // Room is made before any ownership moves: with 200 songs held and 50 read, it asks for 250.
    // The `push_back` calls below then cannot reallocate and throw, which would leak a song
    // already released.
    songs.reserve(songs.size() + read.size());
    for (auto& song : read)
        songs.push_back(song.release());
    // A "Playlist" root without children also ends here, with nothing appended.
    return 1;
}

// The result of `GetAttr` is not passed on: `value` starts empty, so an attribute that writes
// nothing to it reads the same as one present but empty.
std::string CSongListMgr::_OldGetAttr(QzLib::Xml::iterator element, std::string name)
{
    std::string value;
    element->GetAttr(name, value);
    return value;
}

void CSongListMgr::_ReadOneSongInfo(QzLib::Xml::iterator element, SONG_INFO& info)
{
    using QzOld::OldTextToNumber;
    using QzOld::OldTextToInt;

    info.playSource = _OldGetAttr(element, "playsource");
    info.bps = _OldGetAttr(element, "bps");
    info.songName = _OldGetAttr(element, "name");
    info.author = _OldGetAttr(element, "author");
    info.album = _OldGetAttr(element, "album");

    // A local path wins; "source" is only looked at for a network song.
    std::string text = _OldGetAttr(element, "path");
    if (!text.empty()) {
        info.path = text;
        info.isLocal = true;
    } else {
        // With both attributes empty the entry still counts as a network song, with an empty path.
        info.path = _OldGetAttr(element, "source");
        info.isLocal = false;
    }

    info.songRid = _OldGetAttr(element, "songrid");
    info.mvRid = _OldGetAttr(element, "mvrid");
    info.mkvRid = _OldGetAttr(element, "mkvrid");
    info.songSig1 = OldTextToNumber(_OldGetAttr(element, "songsig1"));
    info.songSig2 = OldTextToNumber(_OldGetAttr(element, "songsig2"));
    info.mvSig1 = OldTextToNumber(_OldGetAttr(element, "mvsig1"));
    info.mvSig2 = OldTextToNumber(_OldGetAttr(element, "mvsig2"));
    info.mkvSig1 = OldTextToNumber(_OldGetAttr(element, "mkvsig1"));
    info.mkvSig2 = OldTextToNumber(_OldGetAttr(element, "mkvsig2"));
    // True only when the text converts to exactly 1; a 2 gives false.
    info.mkvMv = OldTextToInt(_OldGetAttr(element, "mkvmv")) == 1;
    info.hot = _OldGetAttr(element, "hot");
    info.mvProvider = _OldGetAttr(element, "mvprovider");
    info.fileSize = OldTextToNumber(_OldGetAttr(element, "filesize"));
    // This flag is compared as text, unlike "mkvmv": only a lowercase "true" gives 1, while "True"
    // or "1" gives 0.
    info.isKalaok = _OldGetAttr(element, "iskalaok") == "true" ? 1 : 0;
    info.mkvIsKalaok = _OldGetAttr(element, "mkviskalaok") == "true" ? 1 : 0;
    info.mp3Rid = _OldGetAttr(element, "mp3rid");
    info.mp3Sig1 = OldTextToNumber(_OldGetAttr(element, "mp3sig1"));
    info.mp3Sig2 = OldTextToNumber(_OldGetAttr(element, "mp3sig2"));
    info.mp3Size = OldTextToNumber(_OldGetAttr(element, "mp3size"));
    info.hasRing = _OldGetAttr(element, "hasRing") == "true";
    info.musicInfoPage = _OldGetAttr(element, "MusicInfoPage");
    info.artistInfoPage = _OldGetAttr(element, "ArtistInfoPage");
    info.albumPage = _OldGetAttr(element, "AlbumPage");
    info.activityPage = _OldGetAttr(element, "ActivityPage");
    info.tiebaPage = _OldGetAttr(element, "TiebaPage");
    info.playStartPos = OldTextToInt(_OldGetAttr(element, "PlayStartPos"));
    info.playDuration = OldTextToInt(_OldGetAttr(element, "PlayDuration"));
    info.mediaTime = OldTextToInt(_OldGetAttr(element, "MediaTime"));
    // Kept as text, like "bps", while the format and "NetSongBPs" below are converted to integers.
    info.sampleRate = _OldGetAttr(element, "SampleRate");
    info.musicFormat = OldTextToInt(_OldGetAttr(element, "MusicFormat"));
    info.netSongBps = OldTextToInt(_OldGetAttr(element, "NetSongBPs"));
}
