#pragma once

// The song record: one object per song in a list. It holds the song's metadata,
// rights and charge flags, play statistics, marks, owning list, origin, media
// codes, its resources (owned) and its quality tokens.

#include "datadef/QzExport.h"
#include "datadef/song/MediaCode.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/TResInfo.h"

#include <cstdint>
#include <string>
#include <vector>

struct SONG_INFO;
class CSongListBase;
class SearchSelectBase;
struct ListSearchIndex;

namespace QzLib {
namespace Xml {
class XmlNode;
class iterator;
class FlatElement;
}  // namespace Xml
}  // namespace QzLib
namespace QzSongXml {
struct FlatReader;
struct FlatWriter;
}  // namespace QzSongXml
namespace QzSorting {
struct KeyReader;
}  // namespace QzSorting

// Where a song came from: the group above its former list and that list.
// Kept in the song's XML as "parentgroup" and "parentlist".
struct QZDATADEF_API _stSongSource {
    std::string parentGroup;  // name of the group above the former list (GBK)
    std::string parentList;   // name of the former list (GBK)
};

// A song. Texts are GBK, compared byte for byte; times are seconds since
// 1970 UTC (signed 32-bit); ids unsigned 32-bit; flags int (0 or non-zero).
// Threads: no lock; a song of the live tree is used on the UI thread only, one
// that no other thread reaches on any thread. A song in a list is owned by
// that list.
class QZDATADEF_API CSongInfoBase {
public:
    // Every field at its default: no texts, no resources, state 0xFFFFFFFF,
    // order, display index and serial -1, the copyright and need-cloud flags
    // 1, every other number 0.
    CSongInfoBase();
    // A copy belongs to no list, carries no marks and has no serial number;
    // it owns copies of every resource of `other`.
    CSongInfoBase(const CSongInfoBase& other);

    // ---- virtual slots, in this order --------------------------------------
    // A new plain copy of this song; the caller owns it.
    virtual CSongInfoBase* Clone() const;
    // A new default song of the plain kind; the caller owns it.
    virtual CSongInfoBase* CreateSongInfo() const;
    // The kind's own attributes of the song's XML element.
    // (The base reads and writes none.)
    ///@{
    virtual void ChildLoad(QzLib::Xml::XmlNode& node);
    virtual void ChildSave(QzLib::Xml::XmlNode& node) const;
    ///@}
    // The kind's own fields of the legacy flat record (the base: none).
    ///@{
    virtual void ChildLoadOldSongInfo(SONG_INFO& info);
    virtual void ChildSaveOldSongInfo(SONG_INFO& info) const;
    ///@}
    // Non-zero when the song may join a list read from a file (the base:
    // always 1; a kind may refuse incomplete records).
    virtual int IsValid() const;
    // Copies the base part only (marks, owning list and serial number stay at
    // their defaults); nothing when given this object itself.
    virtual const CSongInfoBase& operator=(const CSongInfoBase& other);
    virtual ~CSongInfoBase();

    // ---- identity ----------------------------------------------------------
    // `rid`; when empty, the WMA resource's id, else (cloud songs only) the AAC
    // resource's id, else "".
    std::string GetRid() const;
    // Sets `rid` alone (the resources' ids are not touched).
    void SetRid(const std::string& rid);
    // Same name, artist and album, and every resource that THIS song holds
    // (WMA id and sign, cloud sign, local path) matched by `other`. Resources
    // that only `other` holds do not count, so the relation is not symmetric.
    bool operator==(const CSongInfoBase& other) const;

    // ---- metadata ----------------------------------------------------------
    // Every getter below, to the derived tests, returns what its setter
    // stored (texts as a copy), with no check and no other effect unless said.
    ///@{
    // The artist's name (GBK; "" unknown) and the service's artist id (0
    // unknown).
    std::string GetArtist() const;
    void SetArtist(std::string artist);
    uint32_t GetArtistID() const;
    void SetArtistID(uint32_t id);
    ///@}
    ///@{
    // The song's title (GBK). A song read from a file without one is dropped.
    std::string GetSongName() const;
    void SetSongName(std::string name);
    ///@}
    ///@{
    // The album's name (GBK; "" unknown) and the service's album id (0
    // unknown).
    std::string GetAlbum() const;
    void SetAlbum(std::string album);
    uint32_t GetAlbumID() const;
    void SetAlbumID(uint32_t id);
    ///@}
    // The same three texts lent in place, not copied: valid until the song
    // changes them or is destroyed. For a host reading a whole list's texts.
    ///@{
    // The title (as GetSongName).
    const std::string& GetSongNameRef() const;
    // The artist's name (as GetArtist).
    const std::string& GetArtistRef() const;
    // The album's name (as GetAlbum).
    const std::string& GetAlbumRef() const;
    ///@}
    ///@{
    // The host's play-source text (GBK), kept and saved, never interpreted.
    std::string GetPlaySource() const;
    void SetPlaySource(std::string source);
    ///@}
    ///@{
    // The song has a ring tone (flag).
    int IfHasRing() const;
    void SetHasRing(int ring);
    ///@}
    ///@{
    // When the song was added to its list, seconds since 1970 UTC; a list
    // sets it to now when the song is inserted.
    int32_t GetAddTime() const;
    void SetAddTime(int32_t t);
    ///@}
    ///@{
    // Path of the song's lyric file (GBK; "" none).
    std::string GetLyricFilePath() const;
    void SetLyricFilePath(std::string path);
    ///@}

    // ---- marks and owning list ---------------------------------------------
    // Marks of the view; not copied with the song.
    ///@{
    // The song matches the current search (the search selection sets it).
    int IsSearchHit() const;
    void SetSearchHit(int hit);
    ///@}
    ///@{
    // The song is selected (the selection calls set it).
    int IsSelected() const;
    void SetSelected(int selected);
    ///@}
    ///@{
    // The song is checked in the view.
    int IsChecked() const;
    void SetChecked(int checked);
    ///@}
    ///@{
    // The list that owns the song; not owned, null outside a list. Setting it
    // touches no list (the lists set it as they take songs in).
    CSongListBase* GetParent() const;
    void SetParent(CSongListBase* parent);
    ///@}

    // ---- lyric, versions, charges, rights ----------------------------------
    ///@{
    // The lyric has been requested (flag), and when (seconds since 1970; the
    // setter takes int, the getter gives it unsigned).
    int GetHasRequestLyric() const;
    void SetHasRequestLyric(int has);
    uint32_t GetRequestLyricTime() const;
    void SetRequestLyricTime(int t);
    ///@}
    ///@{
    // The service's multi-version value of the song.
    int GetMultiVersion() const;
    void SetMultiVersion(int v);
    ///@}
    ///@{
    // The song's MV has bullet comments (flag).
    int IsTammuMv() const;
    void SetTanmuMv(int v);
    ///@}
    ///@{
    // Charge bits of the song (64-bit); reading a song element derives the
    // play and download rights from them.
    uint64_t GetSongCharge() const;
    void SetSongCharge(uint64_t charge);
    ///@}
    ///@{
    // The play and download rights, as the service gives them.
    int GetPlayRight() const;
    void SetPlayRight(int right);
    int GetDownRight() const;
    void SetDownRight(int right);
    ///@}
    ///@{
    // Copyright flags (both 1 for a new song): the copyright is online, and
    // owned.
    int IsCopyrightOnline() const;
    void SetCopyrightOnline(int v);
    int IsOwnedCopyright() const;
    void SetOwneCopyright(int v);
    ///@}

    // ---- resources ---------------------------------------------------------
    // Each setter stores the pointer and so takes ownership of it; it does NOT
    // destroy the resource the slot held before, which stays the caller's to
    // destroy. Null empties the slot. Each getter lends the slot's resource
    // (the song keeps it; null when empty).
    ///@{
    CNetResource* GetWMA() const;
    void SetWMA(CNetResource* res);
    CNetResource* GetMP3() const;
    void SetMP3(CNetResource* res);
    CNetResource* GetWMV() const;
    void SetWMV(CNetResource* res);
    CNetResource* GetMKV() const;
    void SetMKV(CNetResource* res);
    CNetResource* GetMP4() const;
    void SetMP4(CNetResource* res);
    CNetResource* GetAPE() const;
    void SetAPE(CNetResource* res);
    CNetResource* GetFLAC() const;
    void SetFLAC(CNetResource* res);
    CNetResource* GetAAC() const;
    void SetAAC(CNetResource* res);
    CAuditionRes* GetAuditionRes() const;
    void SetAuditionRes(CAuditionRes* res);
    CCloudResource* GetCloudRes() const;
    void SetCloudRes(CCloudResource* res);
    CLocalResource* GetLocalRes() const;
    void SetLocalRes(CLocalResource* res);
    ///@}

    // ---- media codes -------------------------------------------------------
    // The codes, and their names joined by "|" as the text.
    void SetMediaCode(const std::vector<eMediaCode>& codes);
    // The text split at "|" into codes; an empty text changes nothing.
    void SetMediaCode(const std::string& text);
    // A copy of the codes, in the order given.
    std::vector<eMediaCode> GetMediaCode() const;
    // How many codes the song holds: the codes read one by one, not copied.
    size_t GetMediaCodeCount() const;
    // The code at position `i` (below GetMediaCodeCount), in the order given.
    eMediaCode GetMediaCodeAt(size_t i) const;
    // 1 when `code` is among the song's codes, else 0.
    int IsExistMediaCode(eMediaCode code) const;
    // 1 when any of the extended MP4 codes (MC_EXMP4L .. MC_EXMP4BD) is held.
    int HasExMV() const;
    // The media code standing for a quality level (2..8); 0 otherwise.
    static int GetMediaCodeByQulity(int quality);

    // ---- more plain fields -------------------------------------------------
    ///@{
    // The approval serial number text.
    std::string GetApproveSn() const;
    void SetApproveSn(const std::string& sn);
    ///@}
    ///@{
    // The song is a cloud song (flag); GetRid then falls back on the AAC
    // resource's id.
    int IsCloudSong() const;
    void SetCloudSong(int cloud);
    ///@}
    ///@{
    // How often the song was played, and when last (seconds since 1970).
    int GetPlayedTimes() const;
    void SetPlayedTimes(int times);
    int32_t GetLastPlayTime() const;
    void SetLastPlayTime(int32_t t);
    ///@}
    ///@{
    // A state word kept for the host (0xFFFFFFFF for a new song); the library
    // never interprets it.
    uint32_t GetState() const;
    void SetState(uint32_t state);
    ///@}
    ///@{
    // The highest media code the service offers for the song.
    int GetCodeHighest() const;
    void SetCodeHighest(int code);
    ///@}
    ///@{
    // The song's order number and display index; -1: none.
    int GetSongOrder() const;
    void SetSongOrder(int order);
    int GetDisIndex() const;
    void SetDisIndex(int index);
    ///@}
    ///@{
    // Flags of the service: cloud needed (1 for a new song), cannot be
    // downloaded, cannot be played online.
    int IsNeedCloud() const;
    void SetNeedCloud(int need);
    int IsCantDownload() const;
    void SetCantDownload(int v);
    int IsCantOnlinePlay() const;
    void SetCantOnlinePlay(int v);
    ///@}

    // ---- origin ------------------------------------------------------------
    // Where the song came from (kept when the song is cleared; copied with a
    // song only from a song that has an owning list).
    const _stSongSource& GetOrigin() const;
    // The list's parent name and the list's name; both empty for null.
    void SetOrigin(CSongListBase* list);
    // Taken from the song's owning list and that list's parent; both empty
    // when any of them is missing.
    void SetOrigin(CSongInfoBase* song);
    // Copies both texts of `source`.
    void SetOrigin(const _stSongSource& source);

    ///@{
    // Pay bits: bit 0 audition song, bit 1 kids-reading song (see the tests
    // below).
    int GetTPay() const;
    void SetTPay(int pay);
    ///@}
    // Fee-type bits, read by IsJustSong (there is no getter).
    void SetFeeType(int feeType);
    ///@{
    // The song's serial number in its list's default order; negative: none.
    // The getter first writes a renumbering its list still holds pending.
    int GetSongDefaultIndex() const;
    void SetSongDefaultIndex(int index);
    ///@}
    ///@{
    // The three-day VIP flag.
    int IsThreeDaysVip() const;
    void SetThreeDaysVipFlag(int v);
    ///@}
    ///@{
    // The web-source text.
    std::string GetWebSource() const;
    void SetWebSource(const std::string& source);
    ///@}
    ///@{
    // The song's MV: its id ("" none), play and download rights, and charge
    // bits (64-bit).
    std::string GetMvid() const;
    void SetMvid(const std::string& mvid);
    int GetMvPlayRight() const;
    void SetMvPlayRight(int right);
    int GetMvDownRight() const;
    void SetMvDownRight(int right);
    uint64_t GetMVCharge() const;
    void SetMVCharge(uint64_t charge);
    ///@}
    ///@{
    // When the quality tokens were obtained, seconds since 1970 (0: never);
    // merging new tokens sets it to now.
    int32_t GetTokenTime() const;
    void SetTokenTime(int32_t t);
    ///@}

    // ---- derived tests -----------------------------------------------------
    // An MP4 or MKV resource with a known sign.
    int HasMV() const;
    // The record keeps no karaoke information.
    int HasKTV() const;
    // From the fee-type bits: 0 when bit 3 or bit 2 is set, else bit 1 (0/1).
    int IsJustSong() const;
    // Bit 1 of the pay bits (0/1).
    int IsKidsReadingSong() const;
    // Bit 0 of the pay bits (0/1).
    int IsAuditionSong() const;
    // 1 while tokenTime + seconds lies after the current time.
    int IsTokenResValid(int32_t seconds) const;

    // ---- quality tokens ----------------------------------------------------
    // Quality levels 1..8 and their keys "L", "H", "S", "F" (audio), "SD",
    // "HD", "FHD", "BD" (video).
    // The key of level `quality`; "" outside 1..8.
    static std::string GetTokenResKeyByQulity(int quality);
    // The level of key `key` (exact, case matters); 0 for an unknown key.
    static int GetQulityByTokenResKey(std::string key);
    // The song's tokens (the song's own; valid until they next change).
    const std::vector<TokenResInfo>& GetTokenResVec() const;
    // Appends a copy of `t` unless a token of the same quality is held.
    void setQulityToken(const TokenResInfo& t);
    // Merges a new set of tokens (or, with `clear`, drops every token). Sets
    // each given token's quality from its key, in the caller's vector.
    void setQulityToken(std::vector<TokenResInfo>& tokens, int clear);
    // Gives `r` to the first token of the same quality.
    void setQualityRes(const TResInfo& r);
    // A copy of the token of level `quality` (of the level above with
    // `higher`); failing that, with `orFirst`, of the first token; else an
    // empty token.
    TokenResInfo getQulityMatchTokenRes(int quality, int higher, int orFirst) const;
    // Searches downward from `quality` for a token with a resource text.
    bool getExistResInfo(int quality, int video, TokenResInfo& out, int& foundQuality) const;
    // Copies of the video tokens (levels 5..8) with `video`, else of the audio
    // ones, in the song's order.
    std::vector<TokenResInfo> getAllTResIds(bool video) const;

    // ---- XML node ----------------------------------------------------------
    // Writes the song into the element `it` points at: its fields as
    // attributes, its resources and tokens as child elements, then the kind's
    // own (ChildSave). The serial written is the one the owning list gives now.
    void SaveToXml(QzLib::Xml::iterator it) const;
    // Reads the song from the element `it` points at (as SaveToXml writes it),
    // then the kind's own part (ChildLoad). Resources read are the song's.
    void LoadFromXml(QzLib::Xml::iterator it);

    // ---- defined with the legacy record and with the list index -------------
    // Fills the legacy flat record from the song (the kind's own fields
    // through ChildSaveOldSongInfo).
    void SaveToOldSongInfo(SONG_INFO& info) const;
    // Clears the song, then fills it from the legacy flat record (the kind's
    // own fields through ChildLoadOldSongInfo).
    void LoadFromOldSongInfo(SONG_INFO& info);
    // The key the list's index files the song under: the local file's path,
    // letter case folded, with its start and end positions ("path-start-end");
    // else the cloud resource's two sign words ("sign1.sign2"); else `rid`.
    std::string HitTestKey() const;

private:
    // The search matcher reads the name, artist and album in place and sets
    // the search-hit flag of a whole list at once (datadef/manager/).
    friend class SearchSelectBase;
    friend struct ListSearchIndex;
    // A list taking over songs made on another thread fetches each song's
    // owner and serial ahead of use (datadef/list/).
    friend class CSongListBase;
    // The list files' reader reads elements without a parse tree as well.
    friend struct QzSongXml::FlatReader;
    // Sorting reads a whole list's keys in place, fetching songs ahead of use
    // (datadef/manager/).
    friend struct QzSorting::KeyReader;
    // The positions (below 64) of the element's attributes whose names the
    // base part does not read: where a kind's own attributes are.
    uint64_t LoadFromFlat(const QzLib::Xml::FlatElement& element);
    // LoadFromXml's reading of the base fields, from either form of element.
    template <class Element>
    void ReadElement(const Element& node);

    void Clear();
    void CopyData(const CSongInfoBase& src);
    // Every writer of the name, artist, album or search-hit flag calls this:
    // a song that a search block took in counts the change (SongChanges.h).
    void NoteSearchChange();
    // SaveToXml's writing of the base fields and resources, into a parse-tree
    // node or as the plain text of a list file (QzSongXml::FlatWriter).
    friend struct QzSongXml::FlatWriter;
    template <class Out>
    void WriteFields(Out& out) const;

    // Fields that most songs leave empty live in a record of their own, made
    // when one of them is first given a value (SongExtraImpl.h): a list of a
    // million songs does not carry their room in every song.
    struct Extra;
    // The record, or an empty one that is never changed.
    const Extra& Rare() const;
    // The record, made when the song has none.
    Extra& RareToSet();

    // Media codes: up to kInlineCodes codes of 0..255 in place (they fill the
    // flag word's cache line up to `rid`), any others in the record; the text is the codes' names joined by "|" unless
    // `ownCodesText` says the record holds a text of its own.
    static constexpr size_t kInlineCodes = 9;
    static constexpr uint8_t kCodesInExtra = 0xFF;
    void StoreMediaCodes(const eMediaCode* codes, size_t count);
    void ParseMediaCodes(const char* text, size_t size);
    // The text written as "mediacodes", in `out`.
    void MediaCodesText(std::string& out) const;
    // Whether `text` is what the codes held give as their text.
    bool IsCodesText(const char* text, size_t size) const;

    // A search reads the three texts and writes the flag of every song of a
    // list: kept together, they share two or three cache lines.
    std::string artist;
    std::string songName;
    std::string album;
    int searchHit;
    // Set once a search block has taken the song's texts; never cleared.
    bool inSearchBlock;
    bool ownCodesText;
    uint8_t mediaCodeCount;  // kCodesInExtra: the codes are in the record
    uint8_t mediaCodesInline[kInlineCodes];
    std::string rid;
    uint32_t artistId;
    uint32_t albumId;
    int hasRing;
    int32_t addTime;
    // A list taking over songs reads and sets both of these for each song:
    // kept together, they share one cache line.
    CSongListBase* parent;
    int songDefaultIndex;
    int selected;
    int checked;
    int hasRequestLyric;
    uint32_t requestLyricTime;
    int multiVersion;
    int tanmuMv;
    int playRight;
    int downRight;
    int copyrightOnline;
    int ownedCopyright;
    int cloudSong;
    uint64_t songCharge;
    uint64_t mvCharge;
    CNetResource* wma;
    CNetResource* mp3;
    CNetResource* wmv;
    CNetResource* mkv;
    CNetResource* mp4;
    CNetResource* ape;
    CNetResource* flac;
    CNetResource* aac;
    CAuditionRes* auditionRes;
    CCloudResource* cloudRes;
    CLocalResource* localRes;
    Extra* extra;  // owned; null while every field it holds is empty
    int playedTimes;
    int32_t lastPlayTime;
    uint32_t state;
    int codeHighest;
    int songOrder;
    int disIndex;
    int needCloud;
    int cantDownload;
    int cantOnlinePlay;
    int tPay;
    int feeType;
    int threeDaysVip;
};
