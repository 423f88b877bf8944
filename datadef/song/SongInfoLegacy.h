#pragma once

// The flat song record of the older player versions. The host still hands
// songs around in this form, and old play-list files are read through it.

#include "datadef/QzExport.h"

#include <cstdint>
#include <string>

struct QZDATADEF_API SONG_INFO {
    bool isLocal;
    std::string author;
    std::string songName;
    std::string album;
    uint32_t artistId;
    uint32_t albumId;
    // Local path, or the network source text ("wma:<src> mv:<src>" or a bare
    // source).
    std::string path;
    uint32_t songSig1;
    uint32_t songSig2;
    uint32_t mvSig1;
    uint32_t mvSig2;
    uint32_t mkvSig1;
    uint32_t mkvSig2;
    std::string hot;
    int isKalaok;
    int mkvIsKalaok;
    std::string mvProvider;
    uint32_t fileSize;
    std::string songRid;
    std::string mvRid;
    std::string mkvRid;
    std::string playSource;
    std::string bps;
    int netSongBps;
    uint32_t reserved1;
    uint32_t mp3Sig1;
    uint32_t mp3Sig2;
    bool hasRing;
    bool mkvMv;
    uint32_t mp3Size;
    std::string mp3Rid;
    uint32_t reserved2;
    bool reserved3;
    std::string musicInfoPage;
    std::string artistInfoPage;
    std::string albumPage;
    std::string activityPage;
    std::string tiebaPage;
    int playStartPos;
    int playDuration;
    int mediaTime;
    std::string sampleRate;
    int musicFormat;
    uint32_t reserved4;
    int playCnt;
    int releaseTime;
    bool isNew;
    bool isRecommand;
    std::string mvid;
    uint64_t mvCharge;

    SONG_INFO();
    SONG_INFO(const SONG_INFO& other);
    SONG_INFO& operator=(const SONG_INFO& other);
    ~SONG_INFO();

    // Every field back to its initial value.
    void Init();
};
