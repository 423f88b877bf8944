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

// Where a song came from: the group above its former list and that list.
// Kept in the song's XML as "parentgroup" and "parentlist".
struct QZDATADEF_API _stSongSource {
    std::string parentGroup;
    std::string parentList;
};

class QZDATADEF_API CSongInfoBase {
public:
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
    virtual void ChildLoad(QzLib::Xml::XmlNode& node);
    virtual void ChildSave(QzLib::Xml::XmlNode& node) const;
    // The kind's own fields of the legacy flat record.
    virtual void ChildLoadOldSongInfo(SONG_INFO& info);
    virtual void ChildSaveOldSongInfo(SONG_INFO& info) const;
    virtual int IsValid() const;
    // Copies the base part only (marks, owning list and serial number stay at
    // their defaults); nothing when given this object itself.
    virtual const CSongInfoBase& operator=(const CSongInfoBase& other);
    virtual ~CSongInfoBase();

    // ---- identity ----------------------------------------------------------
    // `rid`; when empty, the WMA resource's id, else (cloud songs only) the AAC
    // resource's id, else "".
    std::string GetRid() const;
    void SetRid(const std::string& rid);
    // Same name, artist and album, and every resource that THIS song holds
    // (WMA id and sign, cloud sign, local path) matched by `other`. Resources
    // that only `other` holds do not count, so the relation is not symmetric.
    bool operator==(const CSongInfoBase& other) const;

    // ---- metadata ----------------------------------------------------------
    std::string GetArtist() const;
    void SetArtist(std::string artist);
    uint32_t GetArtistID() const;
    void SetArtistID(uint32_t id);
    std::string GetSongName() const;
    void SetSongName(std::string name);
    std::string GetAlbum() const;
    void SetAlbum(std::string album);
    uint32_t GetAlbumID() const;
    void SetAlbumID(uint32_t id);
    std::string GetPlaySource() const;
    void SetPlaySource(std::string source);
    int IfHasRing() const;
    void SetHasRing(int ring);
    int32_t GetAddTime() const;
    void SetAddTime(int32_t t);
    std::string GetLyricFilePath() const;
    void SetLyricFilePath(std::string path);

    // ---- marks and owning list ---------------------------------------------
    int IsSearchHit() const;
    void SetSearchHit(int hit);
    int IsSelected() const;
    void SetSelected(int selected);
    int IsChecked() const;
    void SetChecked(int checked);
    // The list that owns the song; not owned. Setting it touches no list.
    CSongListBase* GetParent() const;
    void SetParent(CSongListBase* parent);

    // ---- lyric, versions, charges, rights ----------------------------------
    int GetHasRequestLyric() const;
    void SetHasRequestLyric(int has);
    uint32_t GetRequestLyricTime() const;
    void SetRequestLyricTime(int t);
    int GetMultiVersion() const;
    void SetMultiVersion(int v);
    int IsTammuMv() const;
    void SetTanmuMv(int v);
    uint64_t GetSongCharge() const;
    void SetSongCharge(uint64_t charge);
    int GetPlayRight() const;
    void SetPlayRight(int right);
    int GetDownRight() const;
    void SetDownRight(int right);
    int IsCopyrightOnline() const;
    void SetCopyrightOnline(int v);
    int IsOwnedCopyright() const;
    void SetOwneCopyright(int v);

    // ---- resources ---------------------------------------------------------
    // Each setter stores the pointer and so takes ownership of it; it does NOT
    // destroy the resource the slot held before, which stays the caller's to
    // destroy. Null empties the slot.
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

    // ---- media codes -------------------------------------------------------
    // The codes, and their names joined by "|" as the text.
    void SetMediaCode(const std::vector<eMediaCode>& codes);
    // The text split at "|" into codes; an empty text changes nothing.
    void SetMediaCode(const std::string& text);
    std::vector<eMediaCode> GetMediaCode() const;
    int IsExistMediaCode(eMediaCode code) const;
    // 1 when any of the extended MP4 codes (MC_EXMP4L .. MC_EXMP4BD) is held.
    int HasExMV() const;
    // The media code standing for a quality level (2..8); 0 otherwise.
    static int GetMediaCodeByQulity(int quality);

    // ---- more plain fields -------------------------------------------------
    std::string GetApproveSn() const;
    void SetApproveSn(const std::string& sn);
    int IsCloudSong() const;
    void SetCloudSong(int cloud);
    int GetPlayedTimes() const;
    void SetPlayedTimes(int times);
    int32_t GetLastPlayTime() const;
    void SetLastPlayTime(int32_t t);
    uint32_t GetState() const;
    void SetState(uint32_t state);
    int GetCodeHighest() const;
    void SetCodeHighest(int code);
    int GetSongOrder() const;
    void SetSongOrder(int order);
    int GetDisIndex() const;
    void SetDisIndex(int index);
    int IsNeedCloud() const;
    void SetNeedCloud(int need);
    int IsCantDownload() const;
    void SetCantDownload(int v);
    int IsCantOnlinePlay() const;
    void SetCantOnlinePlay(int v);

    // ---- origin ------------------------------------------------------------
    const _stSongSource& GetOrigin() const;
    // The list's parent name and the list's name; both empty for null.
    void SetOrigin(CSongListBase* list);
    // Taken from the song's owning list and that list's parent; both empty
    // when any of them is missing.
    void SetOrigin(CSongInfoBase* song);
    void SetOrigin(const _stSongSource& source);

    int GetTPay() const;
    void SetTPay(int pay);
    void SetFeeType(int feeType);
    // The song's serial number in its list's default order; negative: none.
    int GetSongDefaultIndex() const;
    void SetSongDefaultIndex(int index);
    int IsThreeDaysVip() const;
    void SetThreeDaysVipFlag(int v);
    std::string GetWebSource() const;
    void SetWebSource(const std::string& source);
    std::string GetMvid() const;
    void SetMvid(const std::string& mvid);
    int GetMvPlayRight() const;
    void SetMvPlayRight(int right);
    int GetMvDownRight() const;
    void SetMvDownRight(int right);
    uint64_t GetMVCharge() const;
    void SetMVCharge(uint64_t charge);
    int32_t GetTokenTime() const;
    void SetTokenTime(int32_t t);

    // ---- derived tests -----------------------------------------------------
    // An MP4 or MKV resource with a known sign.
    int HasMV() const;
    // The record keeps no karaoke information.
    int HasKTV() const;
    int IsJustSong() const;
    int IsKidsReadingSong() const;
    int IsAuditionSong() const;
    // 1 while tokenTime + seconds lies after the current time.
    int IsTokenResValid(int32_t seconds) const;

    // ---- quality tokens ----------------------------------------------------
    static std::string GetTokenResKeyByQulity(int quality);
    static int GetQulityByTokenResKey(std::string key);
    const std::vector<TokenResInfo>& GetTokenResVec() const;
    // Appends a copy of `t` unless a token of the same quality is held.
    void setQulityToken(const TokenResInfo& t);
    // Merges a new set of tokens (or, with `clear`, drops every token). Sets
    // each given token's quality from its key, in the caller's vector.
    void setQulityToken(std::vector<TokenResInfo>& tokens, int clear);
    // Gives `r` to the first token of the same quality.
    void setQualityRes(const TResInfo& r);
    TokenResInfo getQulityMatchTokenRes(int quality, int higher, int orFirst) const;
    // Searches downward from `quality` for a token with a resource text.
    bool getExistResInfo(int quality, int video, TokenResInfo& out, int& foundQuality) const;
    std::vector<TokenResInfo> getAllTResIds(bool video) const;

    // ---- XML node ----------------------------------------------------------
    void SaveToXml(QzLib::Xml::iterator it) const;
    void LoadFromXml(QzLib::Xml::iterator it);

    // ---- defined with the legacy record and with the list index -------------
    void SaveToOldSongInfo(SONG_INFO& info) const;
    void LoadFromOldSongInfo(SONG_INFO& info);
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
    void LoadFromFlat(const QzLib::Xml::FlatElement& element);
    // LoadFromXml's reading of the base fields, from either form of element.
    template <class Element>
    void ReadElement(const Element& node);

    void Clear();
    void CopyData(const CSongInfoBase& src);
    // SaveToXml's writing of the base fields and resources, into a parse-tree
    // node or as the plain text of a list file (QzSongXml::FlatWriter).
    friend struct QzSongXml::FlatWriter;
    template <class Out>
    void WriteFields(Out& out) const;

    // A search reads the three texts and writes the flag of every song of a
    // list: kept together, they share two or three cache lines.
    std::string artist;
    std::string songName;
    std::string album;
    int searchHit;
    std::string rid;
    uint32_t artistId;
    uint32_t albumId;
    std::string playSource;
    int hasRing;
    int32_t addTime;
    std::string lyricFilePath;
    int selected;
    int checked;
    // A list taking over songs reads and sets both of these for each song:
    // kept together, they share one cache line.
    CSongListBase* parent;
    int songDefaultIndex;
    int hasRequestLyric;
    uint32_t requestLyricTime;
    int multiVersion;
    int tanmuMv;
    uint64_t songCharge;
    int playRight;
    int downRight;
    int copyrightOnline;
    int ownedCopyright;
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
    std::string mediaCodesText;
    std::vector<eMediaCode> mediaCodes;
    std::string approveSn;
    int cloudSong;
    int playedTimes;
    int32_t lastPlayTime;
    uint32_t state;
    int codeHighest;
    int songOrder;
    int disIndex;
    int needCloud;
    int cantDownload;
    int cantOnlinePlay;
    _stSongSource origin;
    int tPay;
    int feeType;
    int threeDaysVip;
    std::string webSource;
    std::string mvid;
    int mvPlayRight;
    int mvDownRight;
    uint64_t mvCharge;
    int32_t tokenTime;
    std::vector<TokenResInfo> tokenRes;
};
