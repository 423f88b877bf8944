#pragma once

// The resources through which a song can be played: a network resource per
// media format, a cloud-storage copy, an audition clip and a local file. Each
// is a plain record that owns its strings and nothing else; the song owns the
// resources.

#include <cstdint>
#include <string>

#include "datadef/QzExport.h"
#include "datadef/song/MediaCode.h"
#include "datadef/song/Sign.h"

// Karaoke kind and upload state: values the host defines; the library only
// stores, copies and saves them.
enum enKalaOk : int32_t {};
enum UPLOAD_STATE : int32_t {};

class QZDATADEF_API CNetResource {
public:
    CNetResource();
    CNetResource(const CNetResource& other);
    virtual ~CNetResource();
    const CNetResource& operator=(const CNetResource& other);
    // A new copy; the caller owns it.
    CNetResource* Clone();

    // Format as a number (enNetSongFormat); 0xFFFFFFFF when not set.
    uint32_t GetFormat() const;
    void SetFormat(uint32_t v);
    std::string GetRid() const;
    void SetRid(std::string v);
    eMediaCode GetMediaCode() const;
    void SetMediaCode(eMediaCode v);
    Sign GetSign() const;
    void SetSign(Sign v);
    int GetFileSize() const;
    void SetFileSize(int v);
    int GetLength() const;
    void SetLength(int v);
    int GetPopularity() const;
    void SetPopularity(int v);
    int GetMarks() const;
    void SetMarks(int v);
    int GetLocalMarks() const;
    void SetLocalMarks(int v);
    std::string GetProvider() const;
    void SetProvider(std::string v);
    std::string GetSource() const;
    void SetSource(std::string v);
    enKalaOk GetKalaOk() const;
    void SetKalaOk(enKalaOk v);
    // 1 when the karaoke kind is not 0, else 0.
    int IsKalaOk() const;
    std::string GetSampleRate() const;
    void SetSampleRate(std::string v);
    int GetKpbs() const;
    void SetKpbs(int v);
    int GetTotalDownPercent() const;
    void SetTotalDownPercent(int v);
    int GetConsequentPercent() const;
    void SetConsequentPercent(int v);
    int IfHasCopyRight() const;
    void SetHasCopyRight(int v);
    std::string GetP2PCachePath() const;
    void SetP2pCachePath(const std::string& v);

private:
    uint32_t format;
    std::string rid;
    eMediaCode mediaCode;
    Sign sign;
    int fileSize;
    int length;
    int popularity;
    int marks;
    int localMarks;
    std::string provider;
    std::string source;
    enKalaOk kalaOk;
    std::string sampleRate;
    int kpbs;
    int totalDownPercent;
    int consequentPercent;
    int hasCopyRight;
    std::string p2pCachePath;
};

class QZDATADEF_API CCloudResource {
public:
    CCloudResource();
    CCloudResource(const CCloudResource& other);
    ~CCloudResource();
    const CCloudResource& operator=(const CCloudResource& other);
    CCloudResource* Clone();

    Sign GetSig() const;
    void SetSig(Sign v);
    uint32_t GetFormat() const;
    void SetFormat(uint32_t v);
    std::string GetPath() const;
    void SetPath(std::string v);
    // The bit rate text without its blanks and commas ("1,411 kbps" gives
    // "1411kbps"); the stored text is not changed.
    std::string GetBps() const;
    void SetBps(std::string v);
    int GetFileSize() const;
    void SetFileSize(int v);
    int GetUpLoadState() const;
    void SetUpLoadState(const int& v);
    std::string GetDownUrl() const;
    void SetDownUrl(const std::string& v);
    float GetUploadPercent() const;
    void SetUploadPercent(float v);
    int32_t GetAudioLength() const;
    void SetAudioLength(int32_t v);
    int32_t GetUploadOffset() const;
    void SetUploadOffset(int32_t v);
    int GetDownQuality() const;
    void SetQuality(int v);
    std::string GetUploadErrInfo() const;
    void SetUploadErrInfo(const std::string& v);
    bool GetDownloadState() const;
    void SetDownloadState(bool v);
    int GetRecoState() const;
    void SetRecoState(int v);
    int GetUploadTime() const;
    void SetUploadTime(const int& v);

private:
    Sign sig;
    uint32_t format;
    std::string path;
    std::string bps;
    int fileSize;
    int upLoadState;
    std::string downUrl;
    float uploadPercent;
    int32_t audioLength;
    int32_t uploadOffset;
    int downQuality;
    std::string uploadErrInfo;
    bool downloadState;
    int recoState;
    int uploadTime;
};

class QZDATADEF_API CAuditionRes {
public:
    CAuditionRes();
    CAuditionRes(const CAuditionRes& other);
    ~CAuditionRes();
    const CAuditionRes& operator=(const CAuditionRes& other);
    CAuditionRes* Clone();

    int GetDuration() const;
    void SetDuration(int v);
    int GetStart() const;
    void SetStart(int v);
    int GetEnd() const;
    void SetEnd(int v);
    std::string GetUrl() const;
    void SetUrl(std::string v);
    // The bit rate text as stored.
    std::string GetBps() const;
    void SetBps(std::string v);

private:
    int duration;
    int start;
    int end;
    std::string url;
    std::string bps;
};

class QZDATADEF_API CLocalResource {
public:
    CLocalResource();
    CLocalResource(const CLocalResource& other);
    ~CLocalResource();
    const CLocalResource& operator=(const CLocalResource& other);
    CLocalResource* Clone();

    uint32_t GetFormat() const;
    void SetFormat(uint32_t v);
    std::string GetPath() const;
    void SetPath(std::string v);
    int GetFileSize() const;
    void SetFileSize(int v);
    int GetLength() const;
    void SetLength(int v);
    uint32_t GetUpqState() const;
    void SetUpqState(uint32_t v);
    // 0xFFFFFFFF when none.
    uint32_t GetRecoState() const;
    void SetRecoState(uint32_t v);
    Sign GetSig() const;
    void SetSig(Sign v);
    // The bit rate text without its blanks and commas; the stored text is not
    // changed.
    std::string GetBps() const;
    void SetBps(std::string v);
    std::string GetSampleRate() const;
    void SetSampleRate(std::string v);
    int GetStartPos() const;
    void SetStartPos(int v);
    int GetEndPos() const;
    void SetEndPos(int v);
    int GetDownQuality() const;
    void SetDownQuality(int v);
    UPLOAD_STATE GetUploadState() const;
    void SetUploadState(UPLOAD_STATE v);
    std::string GetUploadToken() const;
    void SetUploadToken(const std::string& v);
    std::string GetUploadServer() const;
    void SetUploadServer(const std::string& v);
    std::string GetAACPath() const;
    void SetAACPath(const std::string& v);
    std::string GetFingerprint() const;
    void SetFingerprint(const std::string& v);
    int GetUploadSize() const;
    void SetUploadSize(int v);
    int GetUploadAACSize() const;
    void SetUploadAACSize(int v);
    int GetBlockSize() const;
    void SetBlockSize(int v);
    Sign GetAACSign() const;
    void SetAACSign(const Sign& v);
    int GetUploadFailedCount() const;
    void SetUploadFailedCount(int v);
    bool IsPlayOnLine() const;
    void SetPlayOnline(bool v);

    // Whether the file at the path is in an encrypted audio format, as the
    // host library answers it; `act` is its check-action value.
    int CheckIsEncrypted(bool act);

private:
    uint32_t format;
    std::string path;
    int fileSize;
    int length;
    uint32_t upqState;
    uint32_t recoState;
    Sign sig;
    std::string bps;
    std::string sampleRate;
    int startPos;
    int endPos;
    int downQuality;
    UPLOAD_STATE uploadState;
    std::string uploadToken;
    std::string uploadServer;
    std::string aacPath;
    std::string fingerprint;
    int uploadSize;
    int uploadAACSize;
    int blockSize;
    Sign aacSign;
    int uploadFailedCount;
    bool playOnline;
};
