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

// A network list node (its songs are CNetSongInfo). Threads as
// CSongListBase. Texts are GBK; the accessors return what their setters stored,
// with no check; the XML attribute each field is saved as is named where it
// has one. Every field is 0 or "" for a new list.
class QZDATADEF_API CNetSongList : public CSongListBase {
public:
    // Construction and copying: the base part as CSongListBase copies it (a
    // deep copy), then every field of this kind, the artist record included;
    // assigning a list to itself does nothing.
    ///@{
    CNetSongList();
    CNetSongList(const CNetSongList& other);
    CNetSongList& operator=(const CNetSongList& other);
    ///@}
    ~CNetSongList() override;
    using CSongListBase::operator=;

    // A new CNetSongList copied from this one; the caller owns it.
    CSongListBase* Clone() override;
    // A new CNetSongInfo; the caller owns it.
    CSongInfoBase* CreateSongInfo() override;
    // A new CNetSongList; the caller owns it.
    CSongListBase* CreateSongList() override;
    // Only the list's own attributes: a network list keeps no "property" child.
    ///@{
    void ChildLoad(QzLib::Xml::XmlNode& node) override;
    void ChildSave(QzLib::Xml::XmlNode& node) override;
    ///@}

    // The addresses and the list type come only from the list node or a copy:
    // the base address ("bu"), the network address ("nu"), the page address
    // ("hu"), the address ("u") and the list type ("t", the host's values).
    ///@{
    std::string GetBaseUrl() const { return baseUrl; }
    std::string GetNetUrl() const { return netUrl; }
    std::string GetHtmlUrl() const { return htmlUrl; }
    std::string GetUrl() const { return url; }
    uint32_t GetListType() const { return listType; }
    ///@}

    ///@{
    // The song count the service gives ("c"); the songs are the real count.
    int GetCount() const { return count; }
    void SetCount(int c) { count = c; }
    ///@}
    ///@{
    // The icon file ("i").
    std::string GetIcoFile() const { return icoFile; }
    void SetIcoFile(std::string s) { icoFile = s; }
    ///@}
    ///@{
    // Flags: new list ("new"), hot list ("h"), shown by default ("s").
    int IsNew() const { return newFlag; }
    void SetNew(int v) { newFlag = v; }
    int IsHot() const { return hotFlag; }
    void SetHot(int v) { hotFlag = v; }
    int IsDefaultShow() const { return defaultShow; }
    void SetDefaultShow(int v) { defaultShow = v; }
    ///@}
    // The record of the artist the list belongs to, lent for reading and
    // changing (the list's own; not saved).
    ONE_SINGER_INFO& GetSingerInfo() { return singerInfo; }
    ///@{
    // The artist's rise type ("r", the host's values).
    ARTIST_RISE_TYPE GetRiseType() const { return riseType; }
    void SetRiseType(ARTIST_RISE_TYPE t) { riseType = t; }
    ///@}
    ///@{
    // The publication time text ("date").
    std::string GetPublishTime() const { return publishTime; }
    void SetPublishTime(const std::string& s) { publishTime = s; }
    ///@}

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
