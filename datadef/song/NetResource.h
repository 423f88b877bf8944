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

// A network resource of a song, one per media format. A plain record: each
// getter returns what its setter stored (texts as copies), with no check,
// unless said; the numbers are kept as the service gives them. Texts are GBK.
// Destroyed through its virtual destructor by the song that owns it.
class QZDATADEF_API CNetResource {
public:
    // Construction, copying and Clone copy every field (texts are the
    // object's own); assigning an object to itself does nothing; Clone gives
    // a new copy that the caller owns.
    ///@{
    CNetResource();
    CNetResource(const CNetResource& other);
    virtual ~CNetResource();
    const CNetResource& operator=(const CNetResource& other);
    CNetResource* Clone();
    ///@}

    ///@{
    // Format as a number (enNetSongFormat); 0xFFFFFFFF when not set (a song
    // read from XML sets it from the slot).
    uint32_t GetFormat() const;
    void SetFormat(uint32_t v);
    ///@}
    ///@{
    // The resource's id on the music service ("" none).
    std::string GetRid() const;
    void SetRid(std::string v);
    ///@}
    ///@{
    // The resource's media code (MC_NONE, 0, for a new one).
    eMediaCode GetMediaCode() const;
    void SetMediaCode(eMediaCode v);
    ///@}
    ///@{
    // The content signature; {0, 0}: not known.
    Sign GetSign() const;
    void SetSign(Sign v);
    ///@}
    ///@{
    // File size and play length, popularity, marks and local marks.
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
    ///@}
    ///@{
    // Provider and source texts (the legacy record takes the WMA resource's
    // source as the song's path).
    std::string GetProvider() const;
    void SetProvider(std::string v);
    std::string GetSource() const;
    void SetSource(std::string v);
    ///@}
    ///@{
    // Karaoke kind (the host's values); 0: none.
    enKalaOk GetKalaOk() const;
    void SetKalaOk(enKalaOk v);
    ///@}
    // 1 when the karaoke kind is not 0, else 0.
    int IsKalaOk() const;
    ///@{
    // Sample rate as text, and bit rate.
    std::string GetSampleRate() const;
    void SetSampleRate(std::string v);
    int GetKpbs() const;
    void SetKpbs(int v);
    ///@}
    ///@{
    // Download progress in percent: overall, and of the contiguous part.
    int GetTotalDownPercent() const;
    void SetTotalDownPercent(int v);
    int GetConsequentPercent() const;
    void SetConsequentPercent(int v);
    ///@}
    ///@{
    // Copyright flag.
    int IfHasCopyRight() const;
    void SetHasCopyRight(int v);
    ///@}
    ///@{
    // Path of the peer-to-peer cache file ("" none).
    std::string GetP2PCachePath() const;
    void SetP2pCachePath(const std::string& v);
    ///@}

private:
    // The provider, source, sample rate and cache path texts, which most
    // resources leave empty: owned, null while all four are (RareTextsImpl.h).
    enum RareText { kProvider, kSource, kSampleRate, kP2pCachePath, kRareTexts };

    uint32_t format;
    eMediaCode mediaCode;
    std::string rid;
    Sign sign;
    int fileSize;
    int length;
    int popularity;
    int marks;
    int localMarks;
    enKalaOk kalaOk;
    int kpbs;
    int totalDownPercent;
    int consequentPercent;
    int hasCopyRight;
    std::string* rareTexts;
};

// A song's copy in cloud storage. A plain record like CNetResource.
class QZDATADEF_API CCloudResource {
public:
    // Construction, copying and Clone copy every field (texts are the
    // object's own); assigning an object to itself does nothing; Clone gives
    // a new copy that the caller owns.
    ///@{
    CCloudResource();
    CCloudResource(const CCloudResource& other);
    ~CCloudResource();
    const CCloudResource& operator=(const CCloudResource& other);
    CCloudResource* Clone();
    ///@}

    ///@{
    // The content signature; {0, 0}: not known. It makes the song's hit key
    // when the song has no local file.
    Sign GetSig() const;
    void SetSig(Sign v);
    ///@}
    ///@{
    // Format as a number (enNetSongFormat; 0 for a new one).
    uint32_t GetFormat() const;
    void SetFormat(uint32_t v);
    ///@}
    ///@{
    // Path of the file in cloud storage.
    std::string GetPath() const;
    void SetPath(std::string v);
    ///@}
    // The bit rate text without its blanks and commas ("1,411 kbps" gives
    // "1411kbps"); the stored text is not changed.
    std::string GetBps() const;
    // The bit rate text as stored.
    void SetBps(std::string v);
    ///@{
    // File size.
    int GetFileSize() const;
    void SetFileSize(int v);
    ///@}
    ///@{
    // Upload state; -1: none (a new one).
    int GetUpLoadState() const;
    void SetUpLoadState(const int& v);
    ///@}
    ///@{
    // Download address.
    std::string GetDownUrl() const;
    void SetDownUrl(const std::string& v);
    ///@}
    ///@{
    // Upload progress, audio length, and bytes uploaded so far.
    float GetUploadPercent() const;
    void SetUploadPercent(float v);
    int32_t GetAudioLength() const;
    void SetAudioLength(int32_t v);
    int32_t GetUploadOffset() const;
    void SetUploadOffset(int32_t v);
    ///@}
    ///@{
    // Download quality; -1: none (a new one). The setter is SetQuality.
    int GetDownQuality() const;
    void SetQuality(int v);
    ///@}
    ///@{
    // Text of the last upload error.
    std::string GetUploadErrInfo() const;
    void SetUploadErrInfo(const std::string& v);
    ///@}
    ///@{
    // Download state, reco state and upload time, as the host keeps them.
    bool GetDownloadState() const;
    void SetDownloadState(bool v);
    int GetRecoState() const;
    void SetRecoState(int v);
    int GetUploadTime() const;
    void SetUploadTime(const int& v);
    ///@}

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

// A song's audition (preview) clip. A plain record like CNetResource.
class QZDATADEF_API CAuditionRes {
public:
    // Construction, copying and Clone copy every field (texts are the
    // object's own); assigning an object to itself does nothing; Clone gives
    // a new copy that the caller owns.
    ///@{
    CAuditionRes();
    CAuditionRes(const CAuditionRes& other);
    ~CAuditionRes();
    const CAuditionRes& operator=(const CAuditionRes& other);
    CAuditionRes* Clone();
    ///@}

    ///@{
    // The clip's duration, and its start and end in the song.
    int GetDuration() const;
    void SetDuration(int v);
    int GetStart() const;
    void SetStart(int v);
    int GetEnd() const;
    void SetEnd(int v);
    ///@}
    ///@{
    // The clip's address.
    std::string GetUrl() const;
    void SetUrl(std::string v);
    ///@}
    ///@{
    // The bit rate text, given back as stored.
    std::string GetBps() const;
    void SetBps(std::string v);
    ///@}

private:
    int duration;
    int start;
    int end;
    std::string url;
    std::string bps;
};

// A song's local file. A plain record like CNetResource.
class QZDATADEF_API CLocalResource {
public:
    // Construction, copying and Clone copy every field (texts are the
    // object's own); assigning an object to itself does nothing; Clone gives
    // a new copy that the caller owns.
    ///@{
    CLocalResource();
    CLocalResource(const CLocalResource& other);
    ~CLocalResource();
    const CLocalResource& operator=(const CLocalResource& other);
    CLocalResource* Clone();
    ///@}

    ///@{
    // Format as a number (enNetSongFormat; 0 for a new one).
    uint32_t GetFormat() const;
    void SetFormat(uint32_t v);
    ///@}
    ///@{
    // Path of the local file (GBK). With the start and end positions it makes
    // the song's hit key (letter case folded).
    std::string GetPath() const;
    void SetPath(std::string v);
    ///@}
    // The path lent in place, not copied: valid until it next changes.
    const std::string& GetPathRef() const;
    ///@{
    // File size and play length.
    int GetFileSize() const;
    void SetFileSize(int v);
    int GetLength() const;
    void SetLength(int v);
    ///@}
    ///@{
    // Upq state.
    uint32_t GetUpqState() const;
    void SetUpqState(uint32_t v);
    ///@}
    ///@{
    // Reco state; 0xFFFFFFFF when none (a new one).
    uint32_t GetRecoState() const;
    void SetRecoState(uint32_t v);
    ///@}
    ///@{
    // The content signature; {0, 0}: not known.
    Sign GetSig() const;
    void SetSig(Sign v);
    ///@}
    // The bit rate text without its blanks and commas; the stored text is not
    // changed.
    std::string GetBps() const;
    // The bit rate text as stored.
    void SetBps(std::string v);
    ///@{
    // Sample rate as text.
    std::string GetSampleRate() const;
    void SetSampleRate(std::string v);
    ///@}
    ///@{
    // Start and end position of the song in the file (a file may hold
    // several songs).
    int GetStartPos() const;
    void SetStartPos(int v);
    int GetEndPos() const;
    void SetEndPos(int v);
    ///@}
    ///@{
    // Quality at which the file was downloaded.
    int GetDownQuality() const;
    void SetDownQuality(int v);
    ///@}
    ///@{
    // Upload state of the file (the host's values).
    UPLOAD_STATE GetUploadState() const;
    void SetUploadState(UPLOAD_STATE v);
    ///@}
    ///@{
    // Upload token, server and fingerprint texts, and the path of an AAC copy
    // of the file.
    std::string GetUploadToken() const;
    void SetUploadToken(const std::string& v);
    std::string GetUploadServer() const;
    void SetUploadServer(const std::string& v);
    std::string GetAACPath() const;
    void SetAACPath(const std::string& v);
    std::string GetFingerprint() const;
    void SetFingerprint(const std::string& v);
    ///@}
    ///@{
    // Upload sizes of the file and of its AAC copy, the upload block size, the
    // AAC copy's signature and the failed upload attempts.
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
    ///@}
    ///@{
    // The file is played online.
    bool IsPlayOnLine() const;
    void SetPlayOnline(bool v);
    ///@}

    // Whether the file at the path is in an encrypted audio format, as the
    // host library answers it; `act` is its check-action value.
    int CheckIsEncrypted(bool act);

private:
    // The upload token, upload server, AAC path and fingerprint texts, which
    // most files leave empty: owned, null while all four are
    // (RareTextsImpl.h).
    enum RareText { kUploadToken, kUploadServer, kAACPath, kFingerprint, kRareTexts };

    std::string path;
    std::string bps;
    std::string sampleRate;
    std::string* rareTexts;
    uint32_t format;
    int fileSize;
    int length;
    uint32_t upqState;
    uint32_t recoState;
    Sign sig;
    int startPos;
    int endPos;
    int downQuality;
    UPLOAD_STATE uploadState;
    int uploadSize;
    int uploadAACSize;
    int blockSize;
    Sign aacSign;
    int uploadFailedCount;
    bool playOnline;
};
