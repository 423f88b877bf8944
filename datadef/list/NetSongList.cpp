/*
 * Gives network lists their copying, their factory methods and their XML attributes. The base's
 * SaveToXml and LoadFromXml handle the common attributes and call ChildSave and ChildLoad here for
 * the rest. Copies run in two stages, the base part first, then CopyData for the fields of this
 * class. A new field therefore needs a line in CopyData and, if it is to be kept on disk, in
 * ChildSave and ChildLoad.
 */
#include "datadef/list/NetSongList.h"

#include "datadef/host/qzlib/Xml.h"

CNetSongList::CNetSongList()
    : count(0), newFlag(0), hotFlag(0), defaultShow(0), listType(0),
      riseType(static_cast<ARTIST_RISE_TYPE>(0))
{
}

CNetSongList::CNetSongList(const CNetSongList& other)
    : CSongListBase(other), count(0), newFlag(0), hotFlag(0), defaultShow(0), listType(0),
      riseType(static_cast<ARTIST_RISE_TYPE>(0))
{
    CopyData(other);
}

CNetSongList& CNetSongList::operator=(const CNetSongList& other)
{
    if (this != &other) {
        // Qualified because the CopyData of this class hides the base's; without the prefix the
        // base part would stay as it was.
        CSongListBase::CopyData(other);
        CopyData(other);
    }
    return *this;
}

CNetSongList::~CNetSongList() = default;

void CNetSongList::CopyData(const CNetSongList& other)
{
    baseUrl = other.baseUrl;
    netUrl = other.netUrl;
    htmlUrl = other.htmlUrl;
    url = other.url;
    count = other.count;
    icoFile = other.icoFile;
    newFlag = other.newFlag;
    hotFlag = other.hotFlag;
    defaultShow = other.defaultShow;
    listType = other.listType;
    singerInfo = other.singerInfo;
    riseType = other.riseType;
    publishTime = other.publishTime;
}

CSongListBase* CNetSongList::Clone()
{
    return new CNetSongList(*this);
}

CSongInfoBase* CNetSongList::CreateSongInfo()
{
    return new CNetSongInfo;
}

CSongListBase* CNetSongList::CreateSongList()
{
    return new CNetSongList;
}

void CNetSongList::ChildSave(QzLib::Xml::XmlNode& node)
{
    auto text = [&node](const char* name, const std::string& value) {
        if (!value.empty())
            node.SetAttr(name, value);
    };
    // Zero is left out, other values are written: a count of 12 gives c="12", a count of 0 no
    // attribute. The auto parameter keeps listType unsigned and the flags int.
    auto number = [&node](const char* name, auto value) {
        if (value != 0)
            node.SetAttr(name, value);
    };
    text("bu", baseUrl);
    text("nu", netUrl);
    text("hu", htmlUrl);
    text("u", url);
    number("c", count);
    text("i", icoFile);
    number("new", newFlag);
    number("h", hotFlag);
    number("s", defaultShow);
    number("t", listType);
    number("r", static_cast<int32_t>(riseType));
    text("date", publishTime);
}

void CNetSongList::ChildLoad(QzLib::Xml::XmlNode& node)
{
    node.GetAttr("bu", baseUrl);
    node.GetAttr("nu", netUrl);
    node.GetAttr("hu", htmlUrl);
    node.GetAttr("u", url);
    node.GetAttr("c", count);
    node.GetAttr("i", icoFile);
    node.GetAttr("new", newFlag);
    node.GetAttr("h", hotFlag);
    node.GetAttr("s", defaultShow);
    node.GetAttr("t", listType);
    // The enum passes through an int that starts at the current value, mirroring the cast in
    // ChildSave.
    int rise = static_cast<int32_t>(riseType);
    node.GetAttr("r", rise);
    riseType = static_cast<ARTIST_RISE_TYPE>(rise);
    node.GetAttr("date", publishTime);
}
