// Conversion between a song and the flat record of the older player versions.

#include "datadef/host/platform/Platform.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/OldSongNumberImpl.h"
#include "datadef/song/SongInfoBase.h"
#include "datadef/song/SongInfoLegacy.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

std::string IntToText(int value)
{
    char text[12];
    const int n = std::snprintf(text, sizeof text, "%d", value);
    if (n < 0 || n >= static_cast<int>(sizeof text))
        return std::string();
    return std::string(text, static_cast<size_t>(n));
}

bool Contains(const std::string& hay, const char* needle)
{
    return QzPlatform::MbsStr(hay.c_str(), needle) != nullptr;
}

// Old records carry no trustworthy popularity below 10; such songs get a
// pseudo-random 20..29 so that they do not all sort together at the bottom.
// The seed moves on by 1000 per draw so that songs read within the same
// second still differ. One lock keeps seed, draw and counter together.
std::mutex g_popularityLock;
unsigned int g_popularityCounter = 0;

int OldPopularity(const std::string& hot)
{
    const int h = QzOld::OldTextToInt(hot);
    std::lock_guard<std::mutex> lock(g_popularityLock);
    if (g_popularityCounter > 100000)
        g_popularityCounter = 0;
    if (h > 100)
        return 100;
    if (h >= 10)
        return h;
    std::srand(static_cast<unsigned int>(std::time(nullptr)) + g_popularityCounter);
    // Scaled to 0..9 whatever RAND_MAX the C library has.
    const int draw = static_cast<int>(static_cast<double>(std::rand()) /
                                      (static_cast<double>(RAND_MAX) + 1.0) * 10.0);
    g_popularityCounter += 1000;
    return 20 + draw;
}

CNetResource* NewNetResource(uint32_t format, const std::string& rid, uint32_t sig1,
                             uint32_t sig2)
{
    CNetResource* res = new CNetResource;
    res->SetFormat(format);
    res->SetRid(rid);
    res->SetSign(Sign(sig1, sig2));
    return res;
}

// The record keeps a resource's signature as two numbers; false, and nothing
// written, without the resource.
bool SplitSign(const CNetResource* res, uint32_t& sig1, uint32_t& sig2)
{
    if (!res)
        return false;
    const Sign s = res->GetSign();
    sig1 = s.sign1;
    sig2 = s.sign2;
    return true;
}

}  // namespace

void CSongInfoBase::SaveToOldSongInfo(SONG_INFO& info) const
{
    info.isLocal = localRes != nullptr;
    info.author = artist;
    info.songName = songName;
    info.album = album;
    info.playSource = GetPlaySource();

    if (localRes)
        info.path = localRes->GetPath();
    else if (wma)
        info.path = wma->GetSource();

    SplitSign(wma, info.songSig1, info.songSig2);
    SplitSign(mp3, info.mp3Sig1, info.mp3Sig2);
    SplitSign(wmv, info.mvSig1, info.mvSig2);
    if (SplitSign(mkv, info.mkvSig1, info.mkvSig2))
        info.mkvMv = true;

    if (wma) {
        info.hot = IntToText(wma->GetPopularity());
        info.fileSize = static_cast<uint32_t>(wma->GetFileSize());
        info.songRid = wma->GetRid();
    }
    if (wmv)
        info.mvRid = wmv->GetRid();
    if (mkv)
        info.mkvRid = mkv->GetRid();
    if (mkv && mkv->GetKalaOk() != 0)
        info.mkvIsKalaok = static_cast<int>(mkv->GetKalaOk());
    if (wmv && wmv->GetKalaOk() != 0)
        info.isKalaok = static_cast<int>(wmv->GetKalaOk());
    if (localRes)
        info.bps = localRes->GetBps();
    if (wma)
        info.netSongBps = wma->GetKpbs();
    if (mp3) {
        info.mp3Rid = mp3->GetRid();
        info.mp3Size = static_cast<uint32_t>(mp3->GetFileSize());
    }
    if (localRes) {
        info.playStartPos = localRes->GetStartPos();
        info.playDuration = localRes->GetEndPos() - localRes->GetStartPos();
        info.mediaTime = localRes->GetLength();
        info.sampleRate = localRes->GetSampleRate();
    }
    if (localRes)
        info.musicFormat = static_cast<int>(localRes->GetFormat());
    else if (mp3)
        info.musicFormat = static_cast<int>(mp3->GetFormat());
    else if (wma)
        info.musicFormat = static_cast<int>(wma->GetFormat());
    if (wmv)
        info.mvProvider = wmv->GetProvider();
    // The song's own id, not GetRid's fallback to a resource.
    if (info.songRid.empty())
        info.songRid = rid;

    ChildSaveOldSongInfo(info);
}

void CSongInfoBase::LoadFromOldSongInfo(SONG_INFO& info)
{
    Clear();

    rid = info.songRid;
    songName = info.songName;
    artist = info.author;
    album = info.album;
    SetPlaySource(info.playSource);
    albumId = info.albumId;
    artistId = info.artistId;
    SetMvid(info.mvid);
    mvCharge = info.mvCharge;

    // A network path reads "wma:<song source><one separator>mv:<mv source>";
    // anything else is the song source alone.
    std::string wmaSource;
    std::string mvSource;
    if (!info.path.empty()) {
        const char* text = info.path.c_str();
        const char* mv = QzPlatform::MbsStr(text, "mv:");
        if (Contains(info.path, "wma:") && mv != nullptr) {
            const size_t mvPos = static_cast<size_t>(mv - text);
            // A "mv:" too close to the start leaves no room for a song source.
            if (mvPos > 4)
                wmaSource = info.path.substr(4, mvPos - 5);
            mvSource = info.path.substr(mvPos + 3);
        } else {
            wmaSource = info.path;
        }
    }

    if (info.songSig1 != 0) {
        CNetResource* res = NewNetResource(1, info.songRid, info.songSig1, info.songSig2);
        res->SetFileSize(static_cast<int>(info.fileSize));
        res->SetSource(wmaSource);
        res->SetSampleRate(info.sampleRate);
        res->SetKpbs(info.netSongBps);
        res->SetPopularity(OldPopularity(info.hot));
        wma = res;
    }
    // The two video forms share the provider and the mv source, which belongs
    // to the form whose extension it bears.
    auto video = [&](uint32_t format, const std::string& videoRid, uint32_t sig1, uint32_t sig2,
                     int kalaOk, const char* extension) {
        CNetResource* res = NewNetResource(format, videoRid, sig1, sig2);
        res->SetKalaOk(static_cast<enKalaOk>(kalaOk));
        res->SetProvider(info.mvProvider);
        if (Contains(mvSource, extension))
            res->SetSource(mvSource);
        return res;
    };
    if (info.mvSig1 != 0)
        wmv = video(16, info.mvRid, info.mvSig1, info.mvSig2, info.isKalaok, ".wmv");
    if (info.mkvSig1 != 0)
        mkv = video(17, info.mkvRid, info.mkvSig1, info.mkvSig2, info.mkvIsKalaok, ".mkv");
    if (info.mp3Sig1 != 0) {
        CNetResource* res = NewNetResource(2, info.mp3Rid, info.mp3Sig1, info.mp3Sig2);
        res->SetFileSize(static_cast<int>(info.mp3Size));
        mp3 = res;
    }
    if (info.isLocal) {
        CLocalResource* res = new CLocalResource;
        res->SetPath(info.path);
        localRes = res;
    }

    ChildLoadOldSongInfo(info);
}
