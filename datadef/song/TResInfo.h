#pragma once

// Quality tokens: for each quality level of a song ("L" up to "BD") the token
// text and the record of where and how to fetch that level.

#include <cstdint>
#include <map>
#include <string>

#include "datadef/QzExport.h"
#include "datadef/song/MediaCode.h"
#include "datadef/song/Sign.h"

// Peer-to-peer task type: values the host defines.
enum TP2PTaskTypeTag : int32_t {};

// Where and how to fetch one quality level: a plain record (texts GBK) that
// the host fills and the downloader reads (toJson).
struct QZDATADEF_API TResInfo {
    std::string url;   // the resource's address ("url")
    std::string sUrl;  // a second address ("sUrl")
    std::string id;    // the resource's id ("id")
    std::string fmt;   // format text ("fmt")
    // Millisecond tick count (QzPlatform::GetTickCount) at which the record
    // was obtained.
    uint32_t tick;
    int br;            // bit rate ("br")
    int fileDuration;  // the file's duration in seconds (toJson gives ms)
    Sign sign;         // content signature
    int quality;  // 1..8
    TP2PTaskTypeTag p2pType;  // the host's task type ("taskType")
    int extra;    // stored and copied only

    // Empty texts, every number 0.
    TResInfo();
    // The fields from the arguments (note their order); p2pType 0.
    TResInfo(const std::string& url, const std::string& id, const std::string& fmt, int br,
             int tick, int fileDuration, Sign sign, const std::string& sUrl, int quality,
             int extra);
    ///@{
    // Copies every field; assigning a record to itself does nothing.
    TResInfo(const TResInfo& other);
    void operator=(const TResInfo& other);
    ///@}

    // Sets p2pType.
    void setP2PType(TP2PTaskTypeTag type);
    // True when the record is younger than `minutes` (tick arithmetic wraps)
    // and has both an address and an id.
    bool isValid(int minutes) const;
    // Compact JSON for the downloader: url, sUrl, id, taskType, fmt, br,
    // fileDuration (in ms); then every pair of extraMembers as a string member,
    // replacing a member of the same name. "" when url or id is empty.
    std::string toJson(std::map<std::string, std::string> extraMembers) const;
};

// A song's token for one quality level, with its resource record. A plain
// record; copying copies every field.
struct QZDATADEF_API TokenResInfo {
    int word0 = 0;       // kept for the host
    int quality = 0;     // level 1..8
    int word2 = 0;       // kept for the host
    int word3 = 0;       // kept for the host
    std::string token;       // the token text
    std::string qualityKey;  // "L" ... "BD"
    std::string resText;     // not empty: the token exists
    std::string extraText;   // kept for the host
    eMediaCode mediaCode = MC_NONE;  // media code of the token's level
    TResInfo resInfo;                // the level's resource record
};
