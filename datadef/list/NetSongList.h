#pragma once

// The list node of lists that come from the network: addresses, icon, flags,
// list type and the artist the list belongs to.

#include "datadef/QzExport.h"
#include "datadef/list/SongListBase.h"
#include "datadef/song/NetSongInfo.h"

#include <cstdint>
#include <string>

// Values are the host's; the library only stores and saves them.
enum ARTIST_RISE_TYPE : int32_t {};

class QZDATADEF_API CNetSongList : public CSongListBase {
public:
    CNetSongList();
    CNetSongList(const CNetSongList& other);
    CNetSongList& operator=(const CNetSongList& other);
    ~CNetSongList() override;
    using CSongListBase::operator=;

    CSongListBase* Clone() override;
    CSongInfoBase* CreateSongInfo() override;
    CSongListBase* CreateSongList() override;
    // Only the list's own attributes: a network list keeps no "property" child.
    void ChildLoad(QzLib::Xml::XmlNode& node) override;
    void ChildSave(QzLib::Xml::XmlNode& node) override;

    // The addresses and the list type come only from the list node or a copy.
    std::string GetBaseUrl() const { return baseUrl; }
    std::string GetNetUrl() const { return netUrl; }
    std::string GetHtmlUrl() const { return htmlUrl; }
    std::string GetUrl() const { return url; }
    uint32_t GetListType() const { return listType; }

    int GetCount() const { return count; }
    void SetCount(int c) { count = c; }
    std::string GetIcoFile() const { return icoFile; }
    void SetIcoFile(std::string s) { icoFile = s; }
    int IsNew() const { return newFlag; }
    void SetNew(int v) { newFlag = v; }
    int IsHot() const { return hotFlag; }
    void SetHot(int v) { hotFlag = v; }
    int IsDefaultShow() const { return defaultShow; }
    void SetDefaultShow(int v) { defaultShow = v; }
    ONE_SINGER_INFO& GetSingerInfo() { return singerInfo; }
    ARTIST_RISE_TYPE GetRiseType() const { return riseType; }
    void SetRiseType(ARTIST_RISE_TYPE t) { riseType = t; }
    std::string GetPublishTime() const { return publishTime; }
    void SetPublishTime(const std::string& s) { publishTime = s; }

private:
    void CopyData(const CNetSongList& other);

    std::string baseUrl;
    std::string netUrl;
    std::string htmlUrl;
    std::string url;
    int count;
    std::string icoFile;
    int newFlag;
    int hotFlag;
    int defaultShow;
    uint32_t listType;
    ONE_SINGER_INFO singerInfo;
    ARTIST_RISE_TYPE riseType;
    std::string publishTime;
};
