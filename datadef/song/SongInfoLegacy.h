#pragma once

// The flat song record of the older player versions. The host still hands
// songs around in this form, and old play-list files are read through it.

#include "datadef/QzExport.h"

#include <cstdint>
#include <string>

// A plain record, texts GBK. Copying copies every field.
struct QZDATADEF_API SONG_INFO {
    bool isLocal;                // the song is a local file; `path` is then its path
    std::string author;          // artist name
    std::string songName;        // song title
    std::string album;           // album name
    uint32_t artistId;           // artist id
    uint32_t albumId;            // album id
    // Local path, or the network source text ("wma:<src> mv:<src>" or a bare
    // source).
    std::string path;
    uint32_t songSig1;           // WMA resource signature, first word
    uint32_t songSig2;           // WMA resource signature, second word
    uint32_t mvSig1;             // WMV resource signature, first word
    uint32_t mvSig2;             // WMV resource signature, second word
    uint32_t mkvSig1;            // MKV resource signature, first word
    uint32_t mkvSig2;            // MKV resource signature, second word
    std::string hot;             // the WMA resource's popularity as decimal text
    int isKalaok;                // karaoke value of the WMV resource
    int mkvIsKalaok;             // karaoke value of the MKV resource
    std::string mvProvider;      // provider of the MV resources
    uint32_t fileSize;           // file size of the WMA resource
    std::string songRid;         // resource id of the song (its WMA resource)
    std::string mvRid;           // resource id of the WMV resource
    std::string mkvRid;          // resource id of the MKV resource
    std::string playSource;      // play-source text
    std::string bps;             // bit-rate text of the local file
    int netSongBps;              // kbps of the WMA resource
    uint32_t reserved1;          // carried along only
    uint32_t mp3Sig1;            // MP3 resource signature, first word
    uint32_t mp3Sig2;            // MP3 resource signature, second word
    bool hasRing;                // ring-tone flag
    bool mkvMv;                  // the song has an MKV MV
    uint32_t mp3Size;            // file size of the MP3 resource
    std::string mp3Rid;          // resource id of the MP3 resource
    uint32_t reserved2;          // carried along only
    bool reserved3;              // carried along only
    std::string musicInfoPage;   // text of the old attribute of that name
    std::string artistInfoPage;  // text of the old attribute of that name
    std::string albumPage;       // text of the old attribute of that name
    std::string activityPage;    // text of the old attribute of that name
    std::string tiebaPage;       // text of the old attribute of that name
    int playStartPos;            // start position within the local file
    int playDuration;            // played length: end minus start position
    int mediaTime;               // length of the local file
    std::string sampleRate;      // sample-rate text
    int musicFormat;             // format code of the song's file (enNetSongFormat)
    uint32_t reserved4;          // carried along only
    int playCnt;                 // play count of a network song
    int releaseTime;             // release time of a network song
    bool isNew;                  // new flag of a network song
    bool isRecommand;            // recommended flag of a network song
    std::string mvid;            // id of the song's MV
    uint64_t mvCharge;           // charge bits of the MV

    // Every field at its initial value (texts empty, numbers 0, flags false).
    SONG_INFO();
    ///@{
    // Field-by-field copies.
    SONG_INFO(const SONG_INFO& other);
    SONG_INFO& operator=(const SONG_INFO& other);
    ///@}
    ~SONG_INFO();

    // Every field back to its initial value.
    void Init();
};
