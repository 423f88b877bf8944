#pragma once

// The song of a network list, and the artist record such a list belongs to.

#include "datadef/QzExport.h"
#include "datadef/song/SongInfoBase.h"

#include <cstdint>
#include <string>

class QZDATADEF_API CNetSongInfo : public CSongInfoBase {
public:
    CNetSongInfo();
    CNetSongInfo(const CNetSongInfo& other);
    const CNetSongInfo& operator=(const CNetSongInfo& other);
    ~CNetSongInfo() override;
    using CSongInfoBase::operator=;

    CSongInfoBase* Clone() const override;
    void ChildLoad(QzLib::Xml::XmlNode& node) override;
    void ChildSave(QzLib::Xml::XmlNode& node) const override;
    void ChildLoadOldSongInfo(SONG_INFO& info) override;
    void ChildSaveOldSongInfo(SONG_INFO& info) const override;

    std::string GetPartLyric() const { return partLyric; }
    void SetPartLyric(std::string s) { partLyric = s; }
    int IsNew() const { return newFlag; }
    void SetNew(int v) { newFlag = v; }
    int IsHot() const { return hotFlag; }
    void SetHot(int v) { hotFlag = v; }
    int GetPlayCnt() const { return playCnt; }
    void SetPlayCnt(int v) { playCnt = v; }
    int GetReleaseTime() const { return releaseTime; }
    void SetReleaseTime(int v) { releaseTime = v; }
    int IsRecommand() const { return recommand; }
    void SetRecommand(int v) { recommand = v; }
    int GetMsShow() const { return msShow; }
    void SetMsShow(int v) { msShow = v; }
    unsigned char GetRankingState() const { return rankingState; }
    // Only 0, 1 and 2 are states; anything else stores 0.
    void SetRankingState(unsigned char s);
    int GetIndex() const { return index; }
    void SetIndex(int v) { index = v; }

private:
    friend struct QzSongXml::FlatReader;
    friend struct QzSongXml::FlatWriter;
    // ChildLoad's reading, from either form of element.
    template <class Element>
    void ReadOwnAttributes(const Element& node);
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

struct QZDATADEF_API ONE_SINGER_INFO {
    std::string singerName;
    int32_t singerId;
    std::string text2;
    std::string text3;
    uint32_t sortKey;
    int32_t number2;
    int32_t number3;
    // Kept for the host; the library never reads them.
    uint32_t hostWords[6];

    ONE_SINGER_INFO();
    ONE_SINGER_INFO(const ONE_SINGER_INFO& other);
    ONE_SINGER_INFO& operator=(const ONE_SINGER_INFO& other);
    ~ONE_SINGER_INFO();
    bool operator<(const ONE_SINGER_INFO& other) const { return sortKey < other.sortKey; }
};
