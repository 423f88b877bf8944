#include "datadef/song/PlaySongInfo.h"

#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlib/XmlFlatImpl.h"
#include "datadef/list/PlayList.h"

namespace {

const char* const kExplainAttrs[] = {"SongExplain1", "SongExplain2", "SongExplain3",
                                     "SongExplain4", "SongExplain5"};

}  // namespace

CPlaySongInfo::CPlaySongInfo()
    : uploading(0), failed(0), favorite(0)
{
}

CPlaySongInfo::CPlaySongInfo(const CPlaySongInfo& other)
    : CSongInfoBase(other), uploading(0), failed(0), favorite(0)
{
    CopyOwn(other);
}

const CPlaySongInfo& CPlaySongInfo::operator=(const CPlaySongInfo& other)
{
    if (this != &other) {
        CSongInfoBase::operator=(other);
        CopyOwn(other);
    }
    return *this;
}

CPlaySongInfo::~CPlaySongInfo()
{
    // Every play list playing this song lets go of it, its owning list first
    // among them; the owning-list pointer itself is never followed, since a
    // song taken out of a list keeps it after the list may be gone.
    CPlayList::ForgetPlayingSong(this);
}

// The upload state and the failure text belong to the song object, not to
// what it plays: a copy starts without them.
void CPlaySongInfo::CopyOwn(const CPlaySongInfo& other)
{
    failed = 0;
    favorite = other.favorite;
    SetPlaySource(other.GetPlaySource());
    lastPlaySongSign = other.lastPlaySongSign;
    lastPlayMVSign = other.lastPlayMVSign;
    songExplains = other.songExplains;
}

CSongInfoBase* CPlaySongInfo::Clone() const
{
    return new CPlaySongInfo(*this);
}

void CPlaySongInfo::SetFailed(int f)
{
    failed = f;
    if (f == 0)
        errorString.clear();
}

void CPlaySongInfo::GetSongExplains(std::vector<std::string>& out) const
{
    out = songExplains;
}

void CPlaySongInfo::InsertSongExplain(std::string& text)
{
    if (!text.empty())
        songExplains.push_back(text);
}

int CPlaySongInfo::IsPlaying()
{
    CSongListBase* list = GetParent();
    return list && CPlayList::IsPlayingItemOf(this, list) ? 1 : 0;
}

void CPlaySongInfo::ChildSave(QzLib::Xml::XmlNode& node) const
{
    const std::string source = GetPlaySource();
    if (!source.empty())
        node.SetAttr("playsource", source);
    if (favorite != 0)
        node.SetAttr("isfavorite", favorite);
    if (uploading != 0)
        node.SetAttr("up", uploading);
    for (size_t i = 0; i < songExplains.size() && i < 5; ++i)
        node.SetAttr(kExplainAttrs[i], songExplains[i]);
    if (lastPlaySongSign.sign1 != 0 || lastPlaySongSign.sign2 != 0) {
        node.SetAttr("lpss1", lastPlaySongSign.sign1);
        node.SetAttr("lpss2", lastPlaySongSign.sign2);
    }
    if (lastPlayMVSign.sign1 != 0 || lastPlayMVSign.sign2 != 0) {
        node.SetAttr("lpmvs1", lastPlayMVSign.sign1);
        node.SetAttr("lpmvs2", lastPlayMVSign.sign2);
    }
}

void CPlaySongInfo::ChildLoad(QzLib::Xml::XmlNode& node)
{
    ReadOwnAttributes(node);
}

template <class Element>
void CPlaySongInfo::ReadOwnAttributes(const Element& node)
{
    std::string source;
    if (node.GetAttr("playsource", source))
        SetPlaySource(source);
    node.GetAttr("isfavorite", favorite);
    node.GetAttr("up", uploading);
    for (const char* name : kExplainAttrs) {
        std::string text;
        if (node.GetAttr(name, text) && !text.empty())
            songExplains.push_back(text);
    }
    uint32_t a = 0, b = 0;
    node.GetAttr("lpss1", a);
    node.GetAttr("lpss2", b);
    lastPlaySongSign = Sign(a, b);
    node.GetAttr("lpmvs1", a);
    node.GetAttr("lpmvs2", b);
    lastPlayMVSign = Sign(a, b);
}

template void CPlaySongInfo::ReadOwnAttributes(const QzLib::Xml::FlatElement&);
