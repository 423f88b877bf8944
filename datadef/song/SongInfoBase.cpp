/*
 * Keeps the data of one song and the rules for copying, clearing and changing it. Common fields
 * and the owned resource pointers sit in the object, while rare ones go to a record made when
 * first needed and read through a shared empty one until then. A copy clears the target and then
 * duplicates each resource. Writes to searchable fields raise one atomic count, and the parent
 * list applies any pending renumbering before the serial is read or set. Media codes sit in inline
 * bytes or in the record, beside their source text when their names cannot rebuild it.
 */
#include "datadef/song/SongInfoBase.h"

#include "datadef/host/platform/NoDestructorImpl.h"
#include "datadef/host/qzlib/StringUtility.h"
#include "datadef/list/SongListBase.h"
#include "datadef/list/SongListImpl.h"
#include "datadef/song/MediaCode.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/SongChanges.h"
#include "datadef/song/SongExtraImpl.h"
#include "datadef/song/TResInfo.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <utility>

namespace {

// Takes the pointer by reference so that the slot is null afterwards. Clear can then run twice, as
// it does when a cleared song is destroyed, without deleting a resource again.
template <class T>
void DestroySlot(T*& slot) {
    delete slot;
    slot = nullptr;
}

// Duplicates the resource itself, not the pointer, because each song deletes what its slots hold.
// An empty slot stays empty.
template <class T>
T* CopyOf(const T* res) {
    return res ? new T(*res) : nullptr;
}

// Cut to 32 bits, the width of the token time it is compared with.
int32_t NowSeconds() {
    return static_cast<int32_t>(std::time(nullptr));
}

// Songs are written on the loader's and the list destroyer's threads as well.
std::atomic<uint64_t> songChanges{1};

}  // namespace

uint64_t QzSongChanges::Count() { return songChanges.load(std::memory_order_acquire); }
// fetch_add hands back the value before the addition: the first call returns 1 and leaves Count at
// 2.
uint64_t QzSongChanges::Note() { return songChanges.fetch_add(1, std::memory_order_acq_rel); }

// Clear does not reset inSearchBlock, so a song that a block once took in goes on counting its
// changes after it is cleared or assigned to.
void CSongInfoBase::NoteSearchChange() {
    if (inSearchBlock) QzSongChanges::Note();
}

// Clear sets most of these defaults again by hand, so a new field usually needs a line here, in
// Clear and in CopyData. The resource pointers must start null, since Clear deletes whatever they
// hold.
CSongInfoBase::CSongInfoBase()
    : searchHit(0),
      inSearchBlock(false),
      ownCodesText(false),
      mediaCodeCount(0),
      mediaCodesInline{},
      artistId(0),
      albumId(0),
      hasRing(0),
      addTime(0),
      parent(nullptr),
      songDefaultIndex(-1),
      selected(0),
      checked(0),
      hasRequestLyric(0),
      requestLyricTime(0),
      multiVersion(0),
      tanmuMv(0),
      playRight(0),
      downRight(0),
      copyrightOnline(1),
      ownedCopyright(1),
      cloudSong(0),
      songCharge(0),
      mvCharge(0),
      wma(nullptr),
      mp3(nullptr),
      wmv(nullptr),
      mkv(nullptr),
      mp4(nullptr),
      ape(nullptr),
      flac(nullptr),
      aac(nullptr),
      auditionRes(nullptr),
      cloudRes(nullptr),
      localRes(nullptr),
      extra(nullptr),
      playedTimes(0),
      lastPlayTime(0),
      state(0xFFFFFFFFu),
      codeHighest(0),
      songOrder(-1),
      disIndex(-1),
      needCloud(1),
      cantDownload(0),
      cantOnlinePlay(0),
      tPay(0),
      feeType(0),
      threeDaysVip(0) {}

// The default constructor has to run first: CopyData starts with Clear, which would otherwise
// delete through pointers that were never set.
CSongInfoBase::CSongInfoBase(const CSongInfoBase& other) : CSongInfoBase() {
    CopyData(other);
}

// Clone carries the data over through the copy constructor, while CreateSongInfo gives a song at
// its defaults. Nothing here keeps the new object, so it belongs to the caller.
CSongInfoBase* CSongInfoBase::Clone() const { return new CSongInfoBase(*this); }
CSongInfoBase* CSongInfoBase::CreateSongInfo() const { return new CSongInfoBase(); }
// The base kind adds nothing to these four hooks, so they leave their argument untouched.
void CSongInfoBase::ChildLoad(QzLib::Xml::XmlNode&) {}
void CSongInfoBase::ChildSave(QzLib::Xml::XmlNode&) const {}
void CSongInfoBase::ChildLoadOldSongInfo(SONG_INFO&) {}
void CSongInfoBase::ChildSaveOldSongInfo(SONG_INFO&) const {}
int CSongInfoBase::IsValid() const { return 1; }

// The test for self-assignment is needed because CopyData clears the target before it reads the
// source: without it, a song assigned to itself would lose its data.
const CSongInfoBase& CSongInfoBase::operator=(const CSongInfoBase& other) {
    if (&other != this)
        CopyData(other);
    return *this;
}

// Clear must come before the delete, as it still writes to the record and leaves it allocated. It
// also counts the change for a song that a search block took in.
CSongInfoBase::~CSongInfoBase() {
    Clear();
    delete extra;
}

// Lets getters read rare fields without allocating: a song with no record answers from one default
// record shared by such songs.
const CSongInfoBase::Extra& CSongInfoBase::Rare() const {
    // Never changed, and never destroyed: songs may outlive static teardown.
    static QzPlatform::NoDestructor<Extra> none;
    return extra ? *extra : *none;
}

// Allocates the record on first use and keeps it until the song is destroyed. Setters therefore
// test for a default value before calling this, so that writing an empty text to a plain song
// costs no memory.
CSongInfoBase::Extra& CSongInfoBase::RareToSet() {
    if (!extra)
        extra = new Extra();
    return *extra;
}

// Frees the resources and returns the fields to their defaults, except for the origin, the record
// that holds it and the inSearchBlock flag. The parent is needed for the pending serials, so it is
// dropped only after they are applied.
void CSongInfoBase::Clear() {
    NoteSearchChange();
    // A renumbering still pending must not overwrite the serial cleared here.
    QzListImpl::ApplyPendingSerials(parent, this);
    DestroySlot(wma);
    DestroySlot(mp3);
    DestroySlot(wmv);
    DestroySlot(mkv);
    DestroySlot(mp4);
    DestroySlot(ape);
    DestroySlot(flac);
    DestroySlot(aac);
    DestroySlot(auditionRes);
    DestroySlot(cloudRes);
    DestroySlot(localRes);

    // The origin survives clearing: it says where the song came from, not what
    // it is.
    rid.clear();
    artist.clear();
    artistId = 0;
    songName.clear();
    album.clear();
    albumId = 0;
    hasRing = 0;
    addTime = 0;
    searchHit = 0;
    selected = 0;
    checked = 0;
    parent = nullptr;
    hasRequestLyric = 0;
    requestLyricTime = 0;
    multiVersion = 0;
    tanmuMv = 0;
    songCharge = 0;
    playRight = 0;
    downRight = 0;
    copyrightOnline = 1;
    ownedCopyright = 1;
    // A zero count is enough to empty the inline codes, whose bytes stay as they were. It also
    // takes away the kCodesInExtra marker, which must not remain once the record's codes are
    // cleared below.
    mediaCodeCount = 0;
    ownCodesText = false;
    cloudSong = 0;
    playedTimes = 0;
    lastPlayTime = 0;
    state = 0xFFFFFFFFu;
    codeHighest = 0;
    songOrder = -1;
    disIndex = -1;
    needCloud = 1;
    cantDownload = 0;
    cantOnlinePlay = 0;
    tPay = 0;
    feeType = 0;
    songDefaultIndex = -1;
    threeDaysVip = 0;
    mvCharge = 0;
    // The record stays: the origin it holds may have been lent out.
    if (extra)
        extra->ClearKeepingOrigin();
}

// Expects src to be another song, since the first step wipes the target. The target's old
// resources are deleted there, so pointers to them taken earlier are no longer valid.
void CSongInfoBase::CopyData(const CSongInfoBase& src) {
    Clear();

    rid = src.rid;
    artist = src.artist;
    artistId = src.artistId;
    songName = src.songName;
    album = src.album;
    albumId = src.albumId;
    hasRing = src.hasRing;
    addTime = src.addTime;
    // searchHit, selected, checked, parent and songDefaultIndex stay at their
    // defaults: a copy belongs to no list until a list takes it in.
    hasRequestLyric = src.hasRequestLyric;
    requestLyricTime = src.requestLyricTime;
    multiVersion = src.multiVersion;
    tanmuMv = src.tanmuMv;
    songCharge = src.songCharge;
    playRight = src.playRight;
    downRight = src.downRight;
    copyrightOnline = src.copyrightOnline;
    ownedCopyright = src.ownedCopyright;

    // Each resource is duplicated, so either song can be cleared or destroyed without affecting
    // the other.
    wma = CopyOf(src.wma);
    mp3 = CopyOf(src.mp3);
    wmv = CopyOf(src.wmv);
    mkv = CopyOf(src.mkv);
    mp4 = CopyOf(src.mp4);
    ape = CopyOf(src.ape);
    flac = CopyOf(src.flac);
    aac = CopyOf(src.aac);
    auditionRes = CopyOf(src.auditionRes);
    cloudRes = CopyOf(src.cloudRes);
    localRes = CopyOf(src.localRes);

    // The count may be the kCodesInExtra marker, in which case the codes themselves arrive with
    // the record further down. The same holds for ownCodesText and the text it refers to.
    mediaCodeCount = src.mediaCodeCount;
    std::copy(src.mediaCodesInline, src.mediaCodesInline + kInlineCodes, mediaCodesInline);
    ownCodesText = src.ownCodesText;
    cloudSong = src.cloudSong;
    playedTimes = src.playedTimes;
    lastPlayTime = src.lastPlayTime;
    state = src.state;
    codeHighest = src.codeHighest;
    songOrder = src.songOrder;
    disIndex = src.disIndex;
    needCloud = src.needCloud;
    cantDownload = src.cantDownload;
    cantOnlinePlay = src.cantOnlinePlay;
    tPay = src.tPay;
    feeType = src.feeType;
    threeDaysVip = src.threeDaysVip;
    mvCharge = src.mvCharge;
    // Only a song that sits in a list knows where it came from; otherwise the
    // target keeps the origin it had.
    if (src.extra) {
        Extra& mine = RareToSet();
        // The origin is moved out first because assigning the whole record overwrites it. It is
        // put back only when the source has no parent.
        _stSongSource kept = std::move(mine.origin);
        mine = *src.extra;
        if (!src.parent)
            mine.origin = std::move(kept);
    } else if (src.parent && extra) {
        // A source in a list but without a record has an empty origin, and that is copied too. For
        // example, a target whose origin names list A ends with no origin here, but keeps A if the
        // source has no parent either.
        extra->origin = _stSongSource();
    }
}

// ---- identity --------------------------------------------------------------

std::string CSongInfoBase::GetRid() const {
    // The song's own id wins, then that of the WMA resource, then, for a cloud song only, that of
    // the AAC resource. A WMA resource ends the search even if its id is empty.
    if (!rid.empty())
        return rid;
    if (wma)
        return wma->GetRid();
    if (cloudSong && aac)
        return aac->GetRid();
    return std::string();
}

void CSongInfoBase::SetRid(const std::string& r) { rid = r; }

// A resource is compared only when the left-hand song has it, so the order of the operands
// matters: a song without WMA can equal one that has it, but not the other way round. Resources in
// the other slots, such as MP3, play no part.
bool CSongInfoBase::operator==(const CSongInfoBase& other) const {
    if (songName != other.songName || artist != other.artist || album != other.album)
        return false;
    if (wma) {
        if (!other.wma)
            return false;
        if (wma->GetRid() != other.wma->GetRid())
            return false;
        if (wma->GetSign() != other.wma->GetSign())
            return false;
    }
    if (cloudRes) {
        if (!other.cloudRes || cloudRes->GetSig() != other.cloudRes->GetSig())
            return false;
    }
    if (localRes) {
        if (!other.localRes || localRes->GetPath() != other.localRes->GetPath())
            return false;
    }
    return true;
}

// ---- plain accessors -------------------------------------------------------

std::string CSongInfoBase::GetArtist() const { return artist; }
// Artist, name, album and search hit are what a search block depends on, so their setters count a
// change, even when the new value equals the old one. The ids are not searched and count nothing.
void CSongInfoBase::SetArtist(std::string a) {
    artist = std::move(a);
    NoteSearchChange();
}
uint32_t CSongInfoBase::GetArtistID() const { return artistId; }
void CSongInfoBase::SetArtistID(uint32_t id) { artistId = id; }
std::string CSongInfoBase::GetSongName() const { return songName; }
void CSongInfoBase::SetSongName(std::string n) {
    songName = std::move(n);
    NoteSearchChange();
}
std::string CSongInfoBase::GetAlbum() const { return album; }
void CSongInfoBase::SetAlbum(std::string a) {
    album = std::move(a);
    NoteSearchChange();
}
uint32_t CSongInfoBase::GetAlbumID() const { return albumId; }
void CSongInfoBase::SetAlbumID(uint32_t id) { albumId = id; }
// These three lend the stored text without copying it. The reference shows later changes to the
// song and must not be used after the song is gone.
const std::string& CSongInfoBase::GetSongNameRef() const { return songName; }
const std::string& CSongInfoBase::GetArtistRef() const { return artist; }
const std::string& CSongInfoBase::GetAlbumRef() const { return album; }
std::string CSongInfoBase::GetPlaySource() const { return Rare().playSource; }
void CSongInfoBase::SetPlaySource(std::string s) {
    // An empty text is stored only if the record already exists, where it may have to replace an
    // older value. Without a record the getter returns an empty text anyway. The other setters of
    // rare texts follow the same pattern.
    if (!s.empty() || extra)
        RareToSet().playSource = std::move(s);
}
int CSongInfoBase::IfHasRing() const { return hasRing; }
void CSongInfoBase::SetHasRing(int r) { hasRing = r; }
int32_t CSongInfoBase::GetAddTime() const { return addTime; }
void CSongInfoBase::SetAddTime(int32_t t) { addTime = t; }
std::string CSongInfoBase::GetLyricFilePath() const { return Rare().lyricFilePath; }
void CSongInfoBase::SetLyricFilePath(std::string p) {
    if (!p.empty() || extra)
        RareToSet().lyricFilePath = std::move(p);
}

int CSongInfoBase::IsSearchHit() const { return searchHit; }
void CSongInfoBase::SetSearchHit(int h) {
    searchHit = h;
    NoteSearchChange();
}
int CSongInfoBase::IsSelected() const { return selected; }
void CSongInfoBase::SetSelected(int s) { selected = s; }
int CSongInfoBase::IsChecked() const { return checked; }
void CSongInfoBase::SetChecked(int c) { checked = c; }
CSongListBase* CSongInfoBase::GetParent() const { return parent; }
// Stores a back pointer only: the song does not join the list through this call and does not own
// it.
void CSongInfoBase::SetParent(CSongListBase* p) { parent = p; }

int CSongInfoBase::GetHasRequestLyric() const { return hasRequestLyric; }
void CSongInfoBase::SetHasRequestLyric(int h) { hasRequestLyric = h; }
uint32_t CSongInfoBase::GetRequestLyricTime() const { return requestLyricTime; }
// The signed argument is kept as unsigned, so -1 reads back as 4294967295.
void CSongInfoBase::SetRequestLyricTime(int t) { requestLyricTime = static_cast<uint32_t>(t); }
int CSongInfoBase::GetMultiVersion() const { return multiVersion; }
void CSongInfoBase::SetMultiVersion(int v) { multiVersion = v; }
int CSongInfoBase::IsTammuMv() const { return tanmuMv; }
void CSongInfoBase::SetTanmuMv(int v) { tanmuMv = v; }
uint64_t CSongInfoBase::GetSongCharge() const { return songCharge; }
void CSongInfoBase::SetSongCharge(uint64_t c) { songCharge = c; }
int CSongInfoBase::GetPlayRight() const { return playRight; }
void CSongInfoBase::SetPlayRight(int r) { playRight = r; }
int CSongInfoBase::GetDownRight() const { return downRight; }
void CSongInfoBase::SetDownRight(int r) { downRight = r; }
int CSongInfoBase::IsCopyrightOnline() const { return copyrightOnline; }
void CSongInfoBase::SetCopyrightOnline(int v) { copyrightOnline = v; }
int CSongInfoBase::IsOwnedCopyright() const { return ownedCopyright; }
void CSongInfoBase::SetOwneCopyright(int v) { ownedCopyright = v; }

CNetResource* CSongInfoBase::GetWMA() const { return wma; }
// The song takes over the resource and Clear deletes it, so it must come from new and sit in one
// slot of one song. The pointer held before is not deleted here, so it stays with the caller that
// replaces it. The other resource setters work alike.
void CSongInfoBase::SetWMA(CNetResource* r) { wma = r; }
CNetResource* CSongInfoBase::GetMP3() const { return mp3; }
void CSongInfoBase::SetMP3(CNetResource* r) { mp3 = r; }
CNetResource* CSongInfoBase::GetWMV() const { return wmv; }
void CSongInfoBase::SetWMV(CNetResource* r) { wmv = r; }
CNetResource* CSongInfoBase::GetMKV() const { return mkv; }
void CSongInfoBase::SetMKV(CNetResource* r) { mkv = r; }
CNetResource* CSongInfoBase::GetMP4() const { return mp4; }
void CSongInfoBase::SetMP4(CNetResource* r) { mp4 = r; }
CNetResource* CSongInfoBase::GetAPE() const { return ape; }
void CSongInfoBase::SetAPE(CNetResource* r) { ape = r; }
CNetResource* CSongInfoBase::GetFLAC() const { return flac; }
void CSongInfoBase::SetFLAC(CNetResource* r) { flac = r; }
CNetResource* CSongInfoBase::GetAAC() const { return aac; }
void CSongInfoBase::SetAAC(CNetResource* r) { aac = r; }
CAuditionRes* CSongInfoBase::GetAuditionRes() const { return auditionRes; }
void CSongInfoBase::SetAuditionRes(CAuditionRes* r) { auditionRes = r; }
CCloudResource* CSongInfoBase::GetCloudRes() const { return cloudRes; }
void CSongInfoBase::SetCloudRes(CCloudResource* r) { cloudRes = r; }
CLocalResource* CSongInfoBase::GetLocalRes() const { return localRes; }
void CSongInfoBase::SetLocalRes(CLocalResource* r) { localRes = r; }

std::string CSongInfoBase::GetApproveSn() const { return Rare().approveSn; }
void CSongInfoBase::SetApproveSn(const std::string& sn) {
    if (!sn.empty() || extra)
        RareToSet().approveSn = sn;
}
int CSongInfoBase::IsCloudSong() const { return cloudSong; }
void CSongInfoBase::SetCloudSong(int c) { cloudSong = c; }
int CSongInfoBase::GetPlayedTimes() const { return playedTimes; }
void CSongInfoBase::SetPlayedTimes(int t) { playedTimes = t; }
int32_t CSongInfoBase::GetLastPlayTime() const { return lastPlayTime; }
void CSongInfoBase::SetLastPlayTime(int32_t t) { lastPlayTime = t; }
uint32_t CSongInfoBase::GetState() const { return state; }
void CSongInfoBase::SetState(uint32_t s) { state = s; }
int CSongInfoBase::GetCodeHighest() const { return codeHighest; }
void CSongInfoBase::SetCodeHighest(int c) { codeHighest = c; }
int CSongInfoBase::GetSongOrder() const { return songOrder; }
void CSongInfoBase::SetSongOrder(int o) { songOrder = o; }
int CSongInfoBase::GetDisIndex() const { return disIndex; }
void CSongInfoBase::SetDisIndex(int i) { disIndex = i; }
int CSongInfoBase::IsNeedCloud() const { return needCloud; }
void CSongInfoBase::SetNeedCloud(int n) { needCloud = n; }
int CSongInfoBase::IsCantDownload() const { return cantDownload; }
void CSongInfoBase::SetCantDownload(int v) { cantDownload = v; }
int CSongInfoBase::IsCantOnlinePlay() const { return cantOnlinePlay; }
void CSongInfoBase::SetCantOnlinePlay(int v) { cantOnlinePlay = v; }

// While the song has no record, the reference points at the shared empty one, so it does not
// follow an origin that is set later.
const _stSongSource& CSongInfoBase::GetOrigin() const { return Rare().origin; }

// Keeps the names, not the pointers, so the origin can still be read after the list is gone. A
// list without a parent group gets an empty group name, and a null list blanks the origin without
// making a record.
void CSongInfoBase::SetOrigin(CSongListBase* list) {
    CSongListBase* group = list ? list->GetParent() : nullptr;
    if (!list) {
        if (extra)
            extra->origin = _stSongSource();
        return;
    }
    _stSongSource& origin = RareToSet().origin;
    origin.parentGroup = group ? group->GetName() : std::string();
    origin.parentList = list->GetName();
}

// Stricter than the version for a list: the song needs both a list and a group above it. A song in
// a list that has no parent blanks the origin, where passing that list directly would have kept
// its name.
void CSongInfoBase::SetOrigin(CSongInfoBase* song) {
    CSongListBase* list = song ? song->parent : nullptr;
    CSongListBase* group = list ? list->GetParent() : nullptr;
    if (!group) {
        if (extra)
            extra->origin = _stSongSource();
        return;
    }
    _stSongSource& origin = RareToSet().origin;
    origin.parentGroup = group->GetName();
    origin.parentList = list->GetName();
}

// Two empty names on a song with no record already match what GetOrigin returns, so nothing is
// allocated for them.
void CSongInfoBase::SetOrigin(const _stSongSource& source) {
    if (source.parentGroup.empty() && source.parentList.empty() && !extra)
        return;
    _stSongSource& origin = RareToSet().origin;
    origin.parentGroup = source.parentGroup;
    origin.parentList = source.parentList;
}

int CSongInfoBase::GetTPay() const { return tPay; }
void CSongInfoBase::SetTPay(int p) { tPay = p; }
void CSongInfoBase::SetFeeType(int f) { feeType = f; }
// The owning list may still hold a renumbering of its songs pending.
int CSongInfoBase::GetSongDefaultIndex() const {
    QzListImpl::ApplyPendingSerials(parent, this);
    return songDefaultIndex;
}
void CSongInfoBase::SetSongDefaultIndex(int i) {
    // Pending serials are settled first, or the list would later replace the value set here.
    QzListImpl::ApplyPendingSerials(parent, this);
    songDefaultIndex = i;
}
int CSongInfoBase::IsThreeDaysVip() const { return threeDaysVip; }
void CSongInfoBase::SetThreeDaysVipFlag(int v) { threeDaysVip = v; }
std::string CSongInfoBase::GetWebSource() const { return Rare().webSource; }
void CSongInfoBase::SetWebSource(const std::string& s) {
    if (!s.empty() || extra)
        RareToSet().webSource = s;
}
std::string CSongInfoBase::GetMvid() const { return Rare().mvid; }
void CSongInfoBase::SetMvid(const std::string& m) {
    if (!m.empty() || extra)
        RareToSet().mvid = m;
}
int CSongInfoBase::GetMvPlayRight() const { return Rare().mvPlayRight; }
void CSongInfoBase::SetMvPlayRight(int r) {
    // Zero is what a missing record reads as, so it is written only where a record may hold
    // something else.
    if (r || extra)
        RareToSet().mvPlayRight = r;
}
int CSongInfoBase::GetMvDownRight() const { return Rare().mvDownRight; }
void CSongInfoBase::SetMvDownRight(int r) {
    if (r || extra)
        RareToSet().mvDownRight = r;
}
uint64_t CSongInfoBase::GetMVCharge() const { return mvCharge; }
void CSongInfoBase::SetMVCharge(uint64_t c) { mvCharge = c; }
int32_t CSongInfoBase::GetTokenTime() const { return Rare().tokenTime; }
void CSongInfoBase::SetTokenTime(int32_t t) {
    if (t || extra)
        RareToSet().tokenTime = t;
}

// ---- media codes -----------------------------------------------------------

size_t CSongInfoBase::GetMediaCodeCount() const {
    // mediaCodeCount is either the number of codes held inline or the marker kCodesInExtra. The
    // marker is set only once the record exists, so extra needs no null test here.
    return mediaCodeCount == kCodesInExtra ? extra->mediaCodes.size() : mediaCodeCount;
}

// The index is not checked; it must be below GetMediaCodeCount.
eMediaCode CSongInfoBase::GetMediaCodeAt(size_t i) const {
    return mediaCodeCount == kCodesInExtra ? extra->mediaCodes[i]
                                           : static_cast<eMediaCode>(mediaCodesInline[i]);
}

// Codes go inline only if there are few enough and each one fits a byte; a single misfit sends
// them all to the record. Codes 3 and 300, for instance, both go there because of the 300. The
// kept text is not touched, so both callers settle it afterwards.
void CSongInfoBase::StoreMediaCodes(const eMediaCode* codes, size_t count) {
    bool inPlace = count <= kInlineCodes;
    for (size_t i = 0; i < count && inPlace; ++i)
        inPlace = codes[i] >= 0 && codes[i] <= 0xFF;
    if (inPlace) {
        for (size_t i = 0; i < count && i < kInlineCodes; ++i)
            mediaCodesInline[i] = static_cast<uint8_t>(codes[i]);
        mediaCodeCount = static_cast<uint8_t>(count);
        // Swapping with an empty vector gives the memory back, which clear would not do.
        if (extra)
            std::vector<eMediaCode>().swap(extra->mediaCodes);
        return;
    }
    // The codes must not point into this same vector, as assign replaces its contents.
    RareToSet().mediaCodes.assign(codes, codes + count);
    mediaCodeCount = kCodesInExtra;
}

void CSongInfoBase::MediaCodesText(std::string& out) const {
    if (ownCodesText) {
        out = extra->mediaCodesText;
        return;
    }
    out.clear();
    for (size_t i = 0, n = GetMediaCodeCount(); i < n; ++i) {
        if (i)
            out += '|';
        out += MediaCode2String(GetMediaCodeAt(i));
    }
}

// Compares the text with the joined names piece by piece, without building the joined string, and
// ignores any text kept apart. With names AA and B, the text AA|B moves the position from 0 to 2,
// past the bar to 3, then to 4, which is its size. A bar at the end would leave 4 against 5 and
// fail. A song without codes matches only an empty text.
bool CSongInfoBase::IsCodesText(const char* text, size_t size) const {
    size_t at = 0;
    for (size_t i = 0, n = GetMediaCodeCount(); i < n; ++i) {
        if (i) {
            if (at == size || text[at] != '|')
                return false;
            ++at;
        }
        const std::string& name = MediaCode2String(GetMediaCodeAt(i));
        // The remaining length is tested first so that the comparison stays inside the text. The
        // position never passes the size, so the subtraction cannot wrap.
        if (size - at < name.size() || name.compare(0, name.size(), text + at, name.size()) != 0)
            return false;
        at += name.size();
    }
    return at == size;
}

// The codes given here are the whole truth, so a text kept from an earlier parse is dropped and
// MediaCodesText joins the names again.
void CSongInfoBase::SetMediaCode(const std::vector<eMediaCode>& codes) {
    StoreMediaCodes(codes.data(), codes.size());
    ownCodesText = false;
    if (extra)
        std::string().swap(extra->mediaCodesText);
}

// An empty text changes nothing: the codes already set stay.
void CSongInfoBase::SetMediaCode(const std::string& text) {
    if (!text.empty())
        ParseMediaCodes(text.data(), text.size());
}

void CSongInfoBase::ParseMediaCodes(const char* text, size_t n) {
    // The pieces between "|" (never the trail byte of a double-byte
    // character), empty pieces skipped, as Tokenize cuts them.
    eMediaCode inPlace[kInlineCodes + 1];
    // Stays empty until inPlace is full. The array has one place more than the song can hold
    // inline, so one code too many is still seen by StoreMediaCodes as a count that does not fit.
    std::vector<eMediaCode> more;
    size_t count = 0;
    // The codes' names joined give the text back when every piece names a
    // code and no piece is empty (String2MediaCode matches a name exactly).
    bool joined = n > 0 && text[0] != '|' && text[n - 1] != '|';
    auto add = [&](eMediaCode c) {
        // A piece that names no code is still added as MC_NONE, but its spelling would be lost, so
        // the text has to be kept.
        joined = joined && c != MC_NONE;
        if (count < kInlineCodes + 1) {
            inPlace[count++] = c;
            return;
        }
        // True only for the first code beyond the array: those gathered so far are copied over
        // once, and from then on the vector holds the full sequence.
        if (more.empty())
            more.assign(inPlace, inPlace + count);
        more.push_back(c);
        ++count;
    };
    size_t start = 0;
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A lead byte takes the next byte with it, because a trail byte may have the value 0x7C,
        // which is the bar. The bytes 0x81 0x7C therefore stay within one piece. A lead byte at
        // the very end of the text is treated as a single byte.
        if (c >= 0x81 && c <= 0xFE && i + 1 < n) {
            i += 2;
            continue;
        }
        if (c == '|') {
            // Two bars in a row give i equal to start: no code is added, and joining the names
            // would lose one bar, so the text is kept.
            if (i > start)
                add(String2MediaCode(text + start, i - start));
            else
                joined = false;
            start = i + 1;
        }
        ++i;
    }
    // The last piece has no bar after it to trigger the add. If the text ends in a separating bar,
    // start equals n and nothing is added.
    if (start < n)
        add(String2MediaCode(text + start, n - start));
    if (more.empty())
        StoreMediaCodes(inPlace, count);
    else
        StoreMediaCodes(more.data(), more.size());
    // The text is kept apart only when the codes' names do not give it back.
    ownCodesText = !joined;
    if (ownCodesText)
        RareToSet().mediaCodesText.assign(text, n);
    else if (extra)
        std::string().swap(extra->mediaCodesText);
}

std::vector<eMediaCode> CSongInfoBase::GetMediaCode() const {
    std::vector<eMediaCode> codes(GetMediaCodeCount());
    for (size_t i = 0; i < codes.size(); ++i)
        codes[i] = GetMediaCodeAt(i);
    return codes;
}

int CSongInfoBase::IsExistMediaCode(eMediaCode code) const {
    for (size_t i = 0, n = GetMediaCodeCount(); i < n; ++i)
        if (GetMediaCodeAt(i) == code)
            return 1;
    return 0;
}

int CSongInfoBase::HasExMV() const {
    for (size_t i = 0, n = GetMediaCodeCount(); i < n; ++i) {
        const eMediaCode c = GetMediaCodeAt(i);
        // Tests a range of enumerator values, so it relies on their order: a code placed between
        // these two in the enum would count as well.
        if (c >= MC_EXMP4L && c <= MC_EXMP4BD)
            return 1;
    }
    return 0;
}

// Depends on the argument alone, not on the song's own codes. A quality outside 2 to 8 gives 0.
int CSongInfoBase::GetMediaCodeByQulity(int quality) {
    switch (quality) {
    case 2: return MC_MP3192;
    case 3: return MC_MP3H;
    case 4: return MC_ALFLAC;
    case 5: return MC_MP4;
    case 6: return MC_MP4HV;
    case 7: return MC_MP4UL;
    case 8: return MC_MP4BD;
    default: return 0;
    }
}

// ---- derived tests ---------------------------------------------------------

int CSongInfoBase::HasMV() const {
    // A default Sign is {0, 0}, meaning unknown, so a resource counts only once its signature is
    // known. One non-zero word is enough: {0, 5} counts.
    const Sign none;
    if (mp4 && mp4->GetSign() != none)
        return 1;
    if (mkv && mkv->GetSign() != none)
        return 1;
    return 0;
}

int CSongInfoBase::HasKTV() const { return 0; }

int CSongInfoBase::IsJustSong() const {
    // Bits 8 and 4 each overrule bit 2: a feeType of 2 gives 1, while 6 and 10 give 0.
    if (feeType & 8)
        return 0;
    if (feeType & 4)
        return 0;
    return (feeType & 2) ? 1 : 0;
}

// Separate bits of tPay, so a value of 3 answers 1 to both questions.
int CSongInfoBase::IsKidsReadingSong() const { return (tPay & 2) ? 1 : 0; }
int CSongInfoBase::IsAuditionSong() const { return (tPay & 1) ? 1 : 0; }

int CSongInfoBase::IsTokenResValid(int32_t seconds) const {
    // 32-bit wrapping sum, as the stored times are 32-bit.
    const int32_t until = static_cast<int32_t>(static_cast<uint32_t>(Rare().tokenTime) +
                                               static_cast<uint32_t>(seconds));
    // The end moment itself is no longer valid: a token time of 1000 and 60 seconds give 1060,
    // which passes at 1059 and fails at 1060. Without a record the token time is 0, so the seconds
    // alone are compared with the clock.
    return until > NowSeconds() ? 1 : 0;
}
