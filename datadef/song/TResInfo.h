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

struct QZDATADEF_API TResInfo {
    std::string url;
    std::string sUrl;
    std::string id;
    std::string fmt;
    // Millisecond tick count (QzPlatform::GetTickCount) at which the record
    // was obtained.
    uint32_t tick;
    int br;
    int fileDuration;
    Sign sign;
    int quality;  // 1..8
    TP2PTaskTypeTag p2pType;
    int extra;    // stored and copied only

    TResInfo();
    TResInfo(const std::string& url, const std::string& id, const std::string& fmt, int br,
             int tick, int fileDuration, Sign sign, const std::string& sUrl, int quality,
             int extra);
    TResInfo(const TResInfo& other);
    void operator=(const TResInfo& other);

    void setP2PType(TP2PTaskTypeTag type);
    // True when the record is younger than `minutes` (tick arithmetic wraps)
    // and has both an address and an id.
    bool isValid(int minutes) const;
    // Compact JSON for the downloader: url, sUrl, id, taskType, fmt, br,
    // fileDuration (in ms); then every pair of extraMembers as a string member,
    // replacing a member of the same name. "" when url or id is empty.
    std::string toJson(std::map<std::string, std::string> extraMembers) const;
};

struct QZDATADEF_API TokenResInfo {
    int word0 = 0;       // kept for the host
    int quality = 0;     // level 1..8
    int word2 = 0;       // kept for the host
    int word3 = 0;       // kept for the host
    std::string token;
    std::string qualityKey;  // "L" ... "BD"
    std::string resText;     // not empty: the token exists
    std::string extraText;   // kept for the host
    eMediaCode mediaCode = MC_NONE;
    TResInfo resInfo;
};
