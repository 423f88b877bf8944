#pragma once

// The song of a network list, and the artist record such a list belongs to.

#include "datadef/QzExport.h"
#include "datadef/song/SongInfoBase.h"

#include <cstdint>
#include <string>

// The song of a network list (CNetSongList). Threads and ownership as
// CSongInfoBase. The accessors below return what their setters stored, with no
// check unless said; every field is 0 or "" for a new song.
class QZDATADEF_API CNetSongInfo : public CSongInfoBase {
public:
    // Construction and copying: the base part as CSongInfoBase copies it (no
    // list, marks or serial), then this kind's own fields; assigning a song to
    // itself does nothing. Assigning through a CSongInfoBase reference copies
    // the base part only.
    ///@{
    CNetSongInfo();
    CNetSongInfo(const CNetSongInfo& other);
    const CNetSongInfo& operator=(const CNetSongInfo& other);
    ///@}
    ~CNetSongInfo() override;
    using CSongInfoBase::operator=;

    // A new CNetSongInfo copy of this song; the caller owns it.
    CSongInfoBase* Clone() const override;
    // This kind's attributes on the song's XML element.
    ///@{
    void ChildLoad(QzLib::Xml::XmlNode& node) override;
    void ChildSave(QzLib::Xml::XmlNode& node) const override;
    ///@}
    // This kind's fields of the legacy record (play count, release time, new
    // and recommended flags).
    ///@{
    void ChildLoadOldSongInfo(SONG_INFO& info) override;
    void ChildSaveOldSongInfo(SONG_INFO& info) const override;
    ///@}

    ///@{
    // A part of the lyric (GBK).
    std::string GetPartLyric() const { return partLyric; }
    void SetPartLyric(std::string s) { partLyric = s; }
    ///@}
    ///@{
    // The service's flags: new song, hot song.
    int IsNew() const { return newFlag; }
    void SetNew(int v) { newFlag = v; }
    int IsHot() const { return hotFlag; }
    void SetHot(int v) { hotFlag = v; }
    ///@}
    ///@{
    // Play count and release time, as the service gives them.
    int GetPlayCnt() const { return playCnt; }
    void SetPlayCnt(int v) { playCnt = v; }
    int GetReleaseTime() const { return releaseTime; }
    void SetReleaseTime(int v) { releaseTime = v; }
    ///@}
    ///@{
    // Recommended song (flag).
    int IsRecommand() const { return recommand; }
    void SetRecommand(int v) { recommand = v; }
    ///@}
    ///@{
    // The service's ms-show value.
    int GetMsShow() const { return msShow; }
    void SetMsShow(int v) { msShow = v; }
    ///@}
    // The ranking state: 0, 1 or 2.
    unsigned char GetRankingState() const { return rankingState; }
    // Only 0, 1 and 2 are states; anything else stores 0.
    void SetRankingState(unsigned char s);
    ///@{
    // The song's index, set by the host.
    int GetIndex() const { return index; }
    void SetIndex(int v) { index = v; }
    ///@}

private:
    friend struct QzSongXml::FlatReader;
    friend struct QzSongXml::FlatWriter;
    // ChildLoad's reading, from either form of element; of a plain-form
    // element, only the attributes at the positions set in `unread` (as
    // FlatElement::FindAttrs takes them).
    template <class Element>
    void ReadOwnAttributes(const Element& node, uint64_t unread = ~uint64_t(0));
    // ChildSave's writing, into a node or as plain text.
    template <class Out>
    void WriteOwnAttributes(Out& out) const;
    std::string partLyric;
    int newFlag;
    int hotFlag;
    int playCnt;
    int releaseTime;
    int recommand;
    int msShow;
    unsigned char rankingState;
    int index;
};

// An artist record of the host's: plain values the library stores, copies and
// orders (texts GBK).
struct QZDATADEF_API ONE_SINGER_INFO {
    std::string singerName;  // first text: the artist's name
    int32_t singerId;        // first number: the artist's id
    std::string text2;       // second text
    std::string text3;       // third text
    uint32_t sortKey;        // the order of operator<
    int32_t number2;         // second number
    int32_t number3;         // third number
    // Kept for the host; the library never reads them.
    uint32_t hostWords[6];

    // Empty texts, every number 0.
    ONE_SINGER_INFO();
    ///@{
    // Copies every field, hostWords included; assigning a record to itself
    // does nothing.
    ONE_SINGER_INFO(const ONE_SINGER_INFO& other);
    ONE_SINGER_INFO& operator=(const ONE_SINGER_INFO& other);
    ///@}
    ~ONE_SINGER_INFO();
    // By sortKey (unsigned).
    bool operator<(const ONE_SINGER_INFO& other) const { return sortKey < other.sortKey; }
};
