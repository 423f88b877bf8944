/*
 * Stores and copies what is known of a song's playable forms in four independent records. Data
 * goes in through setters that neither check it nor update a related field, and comes out through
 * getters that mostly return copies; two of the records also strip their bit rate text on reading.
 * Copy construction and assignment are written out member by member, and Clone goes through the
 * copy constructor, so a new field has to be added to the constructor, the copy constructor and
 * the assignment alike. The network and local records also own a separately held block of
 * seldom-used texts, reached by slot number, which copying must duplicate and destruction must
 * free.
 */
#include "datadef/song/NetResource.h"

#include "datadef/song/RareTextsImpl.h"

#include <utility>

namespace {

// The bit rate as the player shows it ("1,411 kbps") carries blanks and
// thousands separators that the number itself does not.
std::string WithoutBlanksAndCommas(const std::string& text) {
    // The result is never longer than the input, so one reservation is enough for the loop. An
    // empty text gives an empty text.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Only these two bytes are dropped; tabs, dots and letters stay. Testing single bytes does
        // not split a GBK character, since the second byte of a GBK pair is 0x40 or higher, above
        // both the blank (0x20) and the comma (0x2C).
        if (c != ' ' && c != ',') out += c;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// CNetResource

CNetResource::CNetResource()
    : format(0xFFFFFFFFu),
      mediaCode(MC_NONE),
      fileSize(0),
      length(0),
      popularity(0),
      marks(0),
      localMarks(0),
      kalaOk(enKalaOk(0)),
      kpbs(0),
      totalDownPercent(0),
      consequentPercent(0),
      hasCopyRight(0),
      rareTexts(nullptr) {}

// The owned pointer starts as null instead of taking the other object's value: with a shared
// pointer, both destructors would free the same block. The remaining members are copied directly.
CNetResource::CNetResource(const CNetResource& other)
    : format(other.format),
      mediaCode(other.mediaCode),
      rid(other.rid),
      sign(other.sign),
      fileSize(other.fileSize),
      length(other.length),
      popularity(other.popularity),
      marks(other.marks),
      localMarks(other.localMarks),
      kalaOk(other.kalaOk),
      kpbs(other.kpbs),
      totalDownPercent(other.totalDownPercent),
      consequentPercent(other.consequentPercent),
      hasCopyRight(other.hasCopyRight),
      rareTexts(nullptr) {
    // Runs in the body, when rareTexts already holds null. The assignment operator uses the same
    // call on an object that may already own a block, so the pointer must hold a definite value
    // before it gets here.
    QzRareTexts::Assign<kRareTexts>(rareTexts, other.rareTexts);
}

// Only the rare text block needs an explicit release; rid frees its own memory. The block may
// never have been created, in which case the pointer passed is still the null set at construction.
CNetResource::~CNetResource() { QzRareTexts::Free(rareTexts); }

// Returns a const reference, so a = b = c works, but a non-const method cannot be called on the
// result of an assignment.
const CNetResource& CNetResource::operator=(const CNetResource& other) {
    // Without this test the rare text call below would get one and the same block as both target
    // and source.
    if (this == &other) return *this;
    format = other.format;
    rid = other.rid;
    mediaCode = other.mediaCode;
    sign = other.sign;
    fileSize = other.fileSize;
    length = other.length;
    popularity = other.popularity;
    marks = other.marks;
    localMarks = other.localMarks;
    kalaOk = other.kalaOk;
    kpbs = other.kpbs;
    totalDownPercent = other.totalDownPercent;
    consequentPercent = other.consequentPercent;
    hasCopyRight = other.hasCopyRight;
    // Goes through the helper because a plain pointer assignment would lose the block this object
    // owns and leave two owners for the other one.
    QzRareTexts::Assign<kRareTexts>(rareTexts, other.rareTexts);
    return *this;
}

// Not virtual, unlike the destructor: called on an object of a derived class, it still makes a
// plain CNetResource with only the fields of this class.
CNetResource* CNetResource::Clone() { return new CNetResource(*this); }

// The unset value 0xFFFFFFFF lies outside the enNetSongFormat values 0 to 18, so it differs from
// NSF_UNKNOWN (0), with which the cloud and local records start. A test for "no format" has to
// allow for both.
uint32_t CNetResource::GetFormat() const { return format; }
void CNetResource::SetFormat(uint32_t v) { format = v; }
std::string CNetResource::GetRid() const { return rid; }
void CNetResource::SetRid(std::string v) { rid = std::move(v); }
eMediaCode CNetResource::GetMediaCode() const { return mediaCode; }
// Does not touch format. After SetMediaCode(MC_MP3192) on a new object, GetFormat still returns
// 0xFFFFFFFF; a caller that wants both to agree sets the format too, for example from
// MediaCode2Format.
void CNetResource::SetMediaCode(eMediaCode v) { mediaCode = v; }
Sign CNetResource::GetSign() const { return sign; }
void CNetResource::SetSign(Sign v) { sign = v; }
int CNetResource::GetFileSize() const { return fileSize; }
void CNetResource::SetFileSize(int v) { fileSize = v; }
int CNetResource::GetLength() const { return length; }
void CNetResource::SetLength(int v) { length = v; }
int CNetResource::GetPopularity() const { return popularity; }
void CNetResource::SetPopularity(int v) { popularity = v; }
int CNetResource::GetMarks() const { return marks; }
void CNetResource::SetMarks(int v) { marks = v; }
int CNetResource::GetLocalMarks() const { return localMarks; }
void CNetResource::SetLocalMarks(int v) { localMarks = v; }
// The enumerators serve as slot numbers: kProvider is 0, kP2pCachePath is 3, and kRareTexts,
// coming last, is 4, the number of slots. A new rare text therefore goes before kRareTexts.
std::string CNetResource::GetProvider() const { return QzRareTexts::Get<kRareTexts>(rareTexts, kProvider); }
void CNetResource::SetProvider(std::string v) {
    QzRareTexts::Set<kRareTexts>(rareTexts, kProvider, std::move(v));
}
std::string CNetResource::GetSource() const { return QzRareTexts::Get<kRareTexts>(rareTexts, kSource); }
void CNetResource::SetSource(std::string v) { QzRareTexts::Set<kRareTexts>(rareTexts, kSource, std::move(v)); }
enKalaOk CNetResource::GetKalaOk() const { return kalaOk; }
void CNetResource::SetKalaOk(enKalaOk v) { kalaOk = v; }
// Reduces the kind to a flag: kinds 1, 2 and -1 all give 1. The kind itself is available only from
// GetKalaOk.
int CNetResource::IsKalaOk() const { return kalaOk != 0 ? 1 : 0; }
std::string CNetResource::GetSampleRate() const {
    return QzRareTexts::Get<kRareTexts>(rareTexts, kSampleRate);
}
void CNetResource::SetSampleRate(std::string v) {
    QzRareTexts::Set<kRareTexts>(rareTexts, kSampleRate, std::move(v));
}
int CNetResource::GetKpbs() const { return kpbs; }
void CNetResource::SetKpbs(int v) { kpbs = v; }
int CNetResource::GetTotalDownPercent() const { return totalDownPercent; }
// Neither this nor the contiguous percentage is clamped or compared with the other, so keeping
// both within 0 to 100 and in step is up to the caller.
void CNetResource::SetTotalDownPercent(int v) { totalDownPercent = v; }
int CNetResource::GetConsequentPercent() const { return consequentPercent; }
void CNetResource::SetConsequentPercent(int v) { consequentPercent = v; }
int CNetResource::IfHasCopyRight() const { return hasCopyRight; }
// Kept as given, not reduced to 0 or 1 as IsKalaOk does: a stored 2 reads back as 2, so test it
// against 0 and not against 1.
void CNetResource::SetHasCopyRight(int v) { hasCopyRight = v; }
std::string CNetResource::GetP2PCachePath() const {
    return QzRareTexts::Get<kRareTexts>(rareTexts, kP2pCachePath);
}
void CNetResource::SetP2pCachePath(const std::string& v) {
    QzRareTexts::Set<kRareTexts>(rareTexts, kP2pCachePath, v);
}

// ---------------------------------------------------------------------------
// CCloudResource

CCloudResource::CCloudResource()
    : format(0),
      fileSize(0),
      upLoadState(-1),
      uploadPercent(0.0f),
      audioLength(0),
      uploadOffset(0),
      downQuality(-1),
      downloadState(false),
      recoState(0),
      uploadTime(0) {}

// A number left out of this list would hold an indeterminate value in the copy, not the default of
// the constructor above. The bit rate is taken from the member, not from GetBps, so the copy keeps
// its blanks and commas.
CCloudResource::CCloudResource(const CCloudResource& other)
    : sig(other.sig),
      format(other.format),
      path(other.path),
      bps(other.bps),
      fileSize(other.fileSize),
      upLoadState(other.upLoadState),
      downUrl(other.downUrl),
      uploadPercent(other.uploadPercent),
      audioLength(other.audioLength),
      uploadOffset(other.uploadOffset),
      downQuality(other.downQuality),
      uploadErrInfo(other.uploadErrInfo),
      downloadState(other.downloadState),
      recoState(other.recoState),
      uploadTime(other.uploadTime) {}

// The strings release themselves, and this record holds no raw pointer. An owned pointer added
// later would need a release here and a deep copy in both copying methods.
CCloudResource::~CCloudResource() = default;

const CCloudResource& CCloudResource::operator=(const CCloudResource& other) {
    // Merely saves work here, since assigning a string or a number to itself changes nothing.
    if (this == &other) return *this;
    sig = other.sig;
    format = other.format;
    path = other.path;
    bps = other.bps;
    fileSize = other.fileSize;
    upLoadState = other.upLoadState;
    downUrl = other.downUrl;
    uploadPercent = other.uploadPercent;
    audioLength = other.audioLength;
    uploadOffset = other.uploadOffset;
    downQuality = other.downQuality;
    uploadErrInfo = other.uploadErrInfo;
    downloadState = other.downloadState;
    recoState = other.recoState;
    uploadTime = other.uploadTime;
    return *this;
}

CCloudResource* CCloudResource::Clone() { return new CCloudResource(*this); }

Sign CCloudResource::GetSig() const { return sig; }
void CCloudResource::SetSig(Sign v) { sig = v; }
uint32_t CCloudResource::GetFormat() const { return format; }
void CCloudResource::SetFormat(uint32_t v) { format = v; }
std::string CCloudResource::GetPath() const { return path; }
void CCloudResource::SetPath(std::string v) { path = std::move(v); }
// Stripping happens on each read, so SetBps(GetBps()) is not neutral: a stored "320 kbps" becomes
// "320kbps" for good. To carry the text over unchanged, copy the whole record.
std::string CCloudResource::GetBps() const { return WithoutBlanksAndCommas(bps); }
void CCloudResource::SetBps(std::string v) { bps = std::move(v); }
int CCloudResource::GetFileSize() const { return fileSize; }
void CCloudResource::SetFileSize(int v) { fileSize = v; }
int CCloudResource::GetUpLoadState() const { return upLoadState; }
// The reference is read once and its value stored; later changes to the caller's variable have no
// effect here.
void CCloudResource::SetUpLoadState(const int& v) { upLoadState = v; }
std::string CCloudResource::GetDownUrl() const { return downUrl; }
void CCloudResource::SetDownUrl(const std::string& v) { downUrl = v; }
float CCloudResource::GetUploadPercent() const { return uploadPercent; }
// Not derived from the upload offset and the file size. Whoever advances the offset also has to
// set the percentage.
void CCloudResource::SetUploadPercent(float v) { uploadPercent = v; }
int32_t CCloudResource::GetAudioLength() const { return audioLength; }
void CCloudResource::SetAudioLength(int32_t v) { audioLength = v; }
int32_t CCloudResource::GetUploadOffset() const { return uploadOffset; }
void CCloudResource::SetUploadOffset(int32_t v) { uploadOffset = v; }
int CCloudResource::GetDownQuality() const { return downQuality; }
void CCloudResource::SetQuality(int v) { downQuality = v; }
std::string CCloudResource::GetUploadErrInfo() const { return uploadErrInfo; }
void CCloudResource::SetUploadErrInfo(const std::string& v) { uploadErrInfo = v; }
bool CCloudResource::GetDownloadState() const { return downloadState; }
void CCloudResource::SetDownloadState(bool v) { downloadState = v; }
int CCloudResource::GetRecoState() const { return recoState; }
void CCloudResource::SetRecoState(int v) { recoState = v; }
int CCloudResource::GetUploadTime() const { return uploadTime; }
void CCloudResource::SetUploadTime(const int& v) { uploadTime = v; }

// ---------------------------------------------------------------------------
// CAuditionRes

CAuditionRes::CAuditionRes() : duration(0), start(0), end(0) {}

// Copies carry the bit rate too: a copied song must not lose what it knew.
CAuditionRes::CAuditionRes(const CAuditionRes& other)
    : duration(other.duration),
      start(other.start),
      end(other.end),
      url(other.url),
      bps(other.bps) {}

CAuditionRes::~CAuditionRes() = default;

// Takes over all five fields, so an empty url or bps in the source clears the one held here.
const CAuditionRes& CAuditionRes::operator=(const CAuditionRes& other) {
    if (this == &other) return *this;
    duration = other.duration;
    start = other.start;
    end = other.end;
    url = other.url;
    bps = other.bps;
    return *this;
}

CAuditionRes* CAuditionRes::Clone() { return new CAuditionRes(*this); }

int CAuditionRes::GetDuration() const { return duration; }
// Independent of start and end: after SetStart(30) and SetEnd(90) on a new clip the duration is
// still 0, not 60, until it is set here.
void CAuditionRes::SetDuration(int v) { duration = v; }
int CAuditionRes::GetStart() const { return start; }
void CAuditionRes::SetStart(int v) { start = v; }
int CAuditionRes::GetEnd() const { return end; }
void CAuditionRes::SetEnd(int v) { end = v; }
std::string CAuditionRes::GetUrl() const { return url; }
void CAuditionRes::SetUrl(std::string v) { url = std::move(v); }
// The cloud and local records strip this text on reading, but this one does not: the same "1,411
// kbps" comes back unchanged here and as "1411kbps" there, so the results cannot be compared
// directly across records.
std::string CAuditionRes::GetBps() const { return bps; }
void CAuditionRes::SetBps(std::string v) { bps = std::move(v); }

// ---------------------------------------------------------------------------
// CLocalResource

CLocalResource::CLocalResource()
    : rareTexts(nullptr),
      format(0),
      fileSize(0),
      length(0),
      upqState(0),
      recoState(0xFFFFFFFFu),
      startPos(0),
      endPos(0),
      downQuality(0),
      uploadState(UPLOAD_STATE(0)),
      uploadSize(0),
      uploadAACSize(0),
      blockSize(0),
      uploadFailedCount(0),
      playOnline(false) {}

// Every field is copied, the upload server and the AAC signature included:
// the song's XML keeps both, so a copy that dropped them would lose them on
// the next save.
CLocalResource::CLocalResource(const CLocalResource& other)
    : path(other.path),
      bps(other.bps),
      sampleRate(other.sampleRate),
      rareTexts(nullptr),
      format(other.format),
      fileSize(other.fileSize),
      length(other.length),
      upqState(other.upqState),
      recoState(other.recoState),
      sig(other.sig),
      startPos(other.startPos),
      endPos(other.endPos),
      downQuality(other.downQuality),
      uploadState(other.uploadState),
      uploadSize(other.uploadSize),
      uploadAACSize(other.uploadAACSize),
      blockSize(other.blockSize),
      aacSign(other.aacSign),
      uploadFailedCount(other.uploadFailedCount),
      playOnline(other.playOnline) {
    // Gives the copy its own block of upload texts; the null in the list above is what makes the
    // pointer valid as a target.
    QzRareTexts::Assign<kRareTexts>(rareTexts, other.rareTexts);
}

CLocalResource::~CLocalResource() { QzRareTexts::Free(rareTexts); }

// The statements follow another order than the member declarations, which does no harm as no field
// depends on another. When adding a field, check it against the class declaration and not against
// the neighbouring lines.
const CLocalResource& CLocalResource::operator=(const CLocalResource& other) {
    if (this == &other) return *this;
    format = other.format;
    path = other.path;
    fileSize = other.fileSize;
    length = other.length;
    upqState = other.upqState;
    recoState = other.recoState;
    sig = other.sig;
    bps = other.bps;
    sampleRate = other.sampleRate;
    startPos = other.startPos;
    endPos = other.endPos;
    downQuality = other.downQuality;
    uploadState = other.uploadState;
    QzRareTexts::Assign<kRareTexts>(rareTexts, other.rareTexts);
    uploadSize = other.uploadSize;
    uploadAACSize = other.uploadAACSize;
    blockSize = other.blockSize;
    aacSign = other.aacSign;
    uploadFailedCount = other.uploadFailedCount;
    playOnline = other.playOnline;
    return *this;
}

CLocalResource* CLocalResource::Clone() { return new CLocalResource(*this); }

uint32_t CLocalResource::GetFormat() const { return format; }
void CLocalResource::SetFormat(uint32_t v) { format = v; }
std::string CLocalResource::GetPath() const { return path; }
// The reference follows the member, not the text it had at the time: after SetPath or an
// assignment to this object it shows the new path, and it dangles once the object is destroyed.
// Use GetPath to keep the old value.
const std::string& CLocalResource::GetPathRef() const { return path; }
// Changes the path alone. Size, length, signature, bit rate and positions still describe the
// previous file until the caller sets them.
void CLocalResource::SetPath(std::string v) { path = std::move(v); }
int CLocalResource::GetFileSize() const { return fileSize; }
void CLocalResource::SetFileSize(int v) { fileSize = v; }
int CLocalResource::GetLength() const { return length; }
void CLocalResource::SetLength(int v) { length = v; }
uint32_t CLocalResource::GetUpqState() const { return upqState; }
void CLocalResource::SetUpqState(uint32_t v) { upqState = v; }
// Starts as 0xFFFFFFFF, whereas the cloud record's reco state is a signed int starting at 0, so a
// value moved between the two does not keep the meaning of "none".
uint32_t CLocalResource::GetRecoState() const { return recoState; }
void CLocalResource::SetRecoState(uint32_t v) { recoState = v; }
Sign CLocalResource::GetSig() const { return sig; }
void CLocalResource::SetSig(Sign v) { sig = v; }
std::string CLocalResource::GetBps() const { return WithoutBlanksAndCommas(bps); }
void CLocalResource::SetBps(std::string v) { bps = std::move(v); }
std::string CLocalResource::GetSampleRate() const { return sampleRate; }
void CLocalResource::SetSampleRate(std::string v) { sampleRate = std::move(v); }
int CLocalResource::GetStartPos() const { return startPos; }
void CLocalResource::SetStartPos(int v) { startPos = v; }
int CLocalResource::GetEndPos() const { return endPos; }
// Not checked against the start position, so an end before the start is stored as it is. A new
// record has both at 0.
void CLocalResource::SetEndPos(int v) { endPos = v; }
int CLocalResource::GetDownQuality() const { return downQuality; }
void CLocalResource::SetDownQuality(int v) { downQuality = v; }
UPLOAD_STATE CLocalResource::GetUploadState() const { return uploadState; }
void CLocalResource::SetUploadState(UPLOAD_STATE v) { uploadState = v; }
// Slot numbers are private to each class: slot 0 is the upload token here but the provider in
// CNetResource, so a block of one class must not be handed to the other.
std::string CLocalResource::GetUploadToken() const {
    return QzRareTexts::Get<kRareTexts>(rareTexts, kUploadToken);
}
void CLocalResource::SetUploadToken(const std::string& v) {
    QzRareTexts::Set<kRareTexts>(rareTexts, kUploadToken, v);
}
std::string CLocalResource::GetUploadServer() const {
    return QzRareTexts::Get<kRareTexts>(rareTexts, kUploadServer);
}
void CLocalResource::SetUploadServer(const std::string& v) {
    QzRareTexts::Set<kRareTexts>(rareTexts, kUploadServer, v);
}
std::string CLocalResource::GetAACPath() const { return QzRareTexts::Get<kRareTexts>(rareTexts, kAACPath); }
void CLocalResource::SetAACPath(const std::string& v) {
    QzRareTexts::Set<kRareTexts>(rareTexts, kAACPath, v);
}
std::string CLocalResource::GetFingerprint() const {
    return QzRareTexts::Get<kRareTexts>(rareTexts, kFingerprint);
}
void CLocalResource::SetFingerprint(const std::string& v) {
    QzRareTexts::Set<kRareTexts>(rareTexts, kFingerprint, v);
}
int CLocalResource::GetUploadSize() const { return uploadSize; }
void CLocalResource::SetUploadSize(int v) { uploadSize = v; }
int CLocalResource::GetUploadAACSize() const { return uploadAACSize; }
void CLocalResource::SetUploadAACSize(int v) { uploadAACSize = v; }
int CLocalResource::GetBlockSize() const { return blockSize; }
void CLocalResource::SetBlockSize(int v) { blockSize = v; }
Sign CLocalResource::GetAACSign() const { return aacSign; }
void CLocalResource::SetAACSign(const Sign& v) { aacSign = v; }
int CLocalResource::GetUploadFailedCount() const { return uploadFailedCount; }
// Replaces the count and does not add to it; to record one more failure, a caller passes
// GetUploadFailedCount() + 1.
void CLocalResource::SetUploadFailedCount(int v) { uploadFailedCount = v; }
bool CLocalResource::IsPlayOnLine() const { return playOnline; }
void CLocalResource::SetPlayOnline(bool v) { playOnline = v; }
