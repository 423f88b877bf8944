/*
 * Construction, copying and reset of the flat song record. The default constructor relies on Init
 * for every starting value, so a new record and a reset one are in the same state, while copies
 * are made member by member.
 */
#include "datadef/song/SongInfoLegacy.h"

SONG_INFO::SONG_INFO() { Init(); }

SONG_INFO::SONG_INFO(const SONG_INFO& other) = default;

SONG_INFO& SONG_INFO::operator=(const SONG_INFO& other) = default;

SONG_INFO::~SONG_INFO() = default;

// The struct gives its numbers and flags no initialisers, so a field added there must be reset
// here too, or new records would hold an indeterminate value.
void SONG_INFO::Init()
{
    isLocal = false;
    author.clear();
    songName.clear();
    album.clear();
    artistId = 0;
    albumId = 0;
    path.clear();
    songSig1 = songSig2 = 0;
    mvSig1 = mvSig2 = 0;
    mkvSig1 = mkvSig2 = 0;
    hot.clear();
    isKalaok = 0;
    mkvIsKalaok = 0;
    mvProvider.clear();
    fileSize = 0;
    songRid.clear();
    mvRid.clear();
    mkvRid.clear();
    playSource.clear();
    bps.clear();
    netSongBps = 0;
    reserved1 = 0;
    mp3Sig1 = mp3Sig2 = 0;
    hasRing = false;
    mkvMv = false;
    mp3Size = 0;
    mp3Rid.clear();
    reserved2 = 0;
    reserved3 = false;
    musicInfoPage.clear();
    artistInfoPage.clear();
    albumPage.clear();
    activityPage.clear();
    tiebaPage.clear();
    playStartPos = 0;
    playDuration = 0;
    mediaTime = 0;
    sampleRate.clear();
    musicFormat = 0;
    reserved4 = 0;
    playCnt = 0;
    releaseTime = 0;
    isNew = false;
    isRecommand = false;
    mvid.clear();
    mvCharge = 0;
}
