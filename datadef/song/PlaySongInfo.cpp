#include "datadef/song/PlaySongInfo.h"

#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlib/XmlFlatImpl.h"
#include "datadef/host/qzlib/XmlWriteImpl.h"
#include "datadef/list/PlayList.h"

namespace {

// The kind's own attributes, in the order ChildSave writes them.
enum OwnAttr {
    OA_PLAYSOURCE, OA_FAVORITE, OA_UP, OA_EXPLAIN1, OA_EXPLAIN2, OA_EXPLAIN3, OA_EXPLAIN4,
    OA_EXPLAIN5, OA_LPSS1, OA_LPSS2, OA_LPMVS1, OA_LPMVS2, OA_COUNT
};
const char* const kOwnNames[OA_COUNT] = {
    "playsource",   "isfavorite",   "up",           "SongExplain1", "SongExplain2", "SongExplain3",
    "SongExplain4", "SongExplain5", "lpss1",        "lpss2",        "lpmvs1",       "lpmvs2"};
const char* const* const kExplainAttrs = kOwnNames + OA_EXPLAIN1;
const int kExplainCount = 5;

// Each own attribute by name, from a node of a parse tree.
struct TreeOwnAttrs {
    const QzLib::Xml::XmlNode& node;
    explicit TreeOwnAttrs(const QzLib::Xml::XmlNode& n) : node(n) {}
    template <typename T>
    int GetAttr(OwnAttr a, T& out) const { return node.GetAttr(kOwnNames[a], out); }
};

// All of them found in one pass over a plain-form element, then read as its
// GetAttr reads them.
struct FlatOwnAttrs {
    const char* values[OA_COUNT];
    FlatOwnAttrs(const QzLib::Xml::FlatElement& element, uint64_t unread) {
        static const QzLib::Xml::FlatNameSet kSet(kOwnNames);
        element.FindAttrs(kSet, values, unread);
        // The base part, read first, has already taken "playsource" into the
        // same field, the first of that name wherever it stands.
        values[OA_PLAYSOURCE] = nullptr;
    }
    template <typename T>
    int GetAttr(OwnAttr a, T& out) const { return QzLib::Xml::detail::ReadValue(values[a], out); }
};

TreeOwnAttrs OwnAttrsOf(const QzLib::Xml::XmlNode& node, uint64_t) { return TreeOwnAttrs(node); }
FlatOwnAttrs OwnAttrsOf(const QzLib::Xml::FlatElement& element, uint64_t unread) {
    return FlatOwnAttrs(element, unread);
}

}  // namespace

struct CPlaySongInfo::Texts {
    std::string errorString;
    std::vector<std::string> songExplains;
};

CPlaySongInfo::Texts& CPlaySongInfo::TextsToSet()
{
    if (!texts)
        texts = new Texts();
    return *texts;
}

CPlaySongInfo::CPlaySongInfo()
    : uploading(0), failed(0), favorite(0), texts(nullptr)
{
}

CPlaySongInfo::CPlaySongInfo(const CPlaySongInfo& other)
    : CSongInfoBase(other), uploading(0), failed(0), favorite(0), texts(nullptr)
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
    delete texts;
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
    if (other.texts && !other.texts->songExplains.empty())
        TextsToSet().songExplains = other.texts->songExplains;
    else if (texts)
        texts->songExplains.clear();
}

CSongInfoBase* CPlaySongInfo::Clone() const
{
    return new CPlaySongInfo(*this);
}

void CPlaySongInfo::SetFailed(int f)
{
    failed = f;
    if (f == 0 && texts)
        texts->errorString.clear();
}

std::string CPlaySongInfo::GetErrorString() const
{
    return texts ? texts->errorString : std::string();
}

void CPlaySongInfo::SetErrorString(std::string& s)
{
    if (!s.empty() || texts)
        TextsToSet().errorString = s;
}

void CPlaySongInfo::GetSongExplains(std::vector<std::string>& out) const
{
    if (texts)
        out = texts->songExplains;
    else
        out.clear();
}

void CPlaySongInfo::InsertSongExplain(std::string& text)
{
    if (!text.empty())
        TextsToSet().songExplains.push_back(text);
}

int CPlaySongInfo::IsPlaying()
{
    CSongListBase* list = GetParent();
    return list && CPlayList::IsPlayingItemOf(this, list) ? 1 : 0;
}

void CPlaySongInfo::ChildSave(QzLib::Xml::XmlNode& node) const
{
    // The base fields hold the same play source; it is set again here for a
    // node that another writer filled.
    const std::string source = GetPlaySource();
    if (!source.empty())
        node.SetAttr("playsource", source);
    QzLib::Xml::NodeWriter out(node, false);
    WriteOwnAttributes(out);
}

template <class Out>
void CPlaySongInfo::WriteOwnAttributes(Out& out) const
{
    if (favorite != 0)
        out.Put("isfavorite", favorite);
    if (uploading != 0)
        out.Put("up", uploading);
    const size_t explains = texts ? texts->songExplains.size() : 0;
    for (size_t i = 0; i < explains && i < kExplainCount; ++i)
        out.Put(kExplainAttrs[i], texts->songExplains[i]);
    if (lastPlaySongSign.sign1 != 0 || lastPlaySongSign.sign2 != 0) {
        out.Put("lpss1", lastPlaySongSign.sign1);
        out.Put("lpss2", lastPlaySongSign.sign2);
    }
    if (lastPlayMVSign.sign1 != 0 || lastPlayMVSign.sign2 != 0) {
        out.Put("lpmvs1", lastPlayMVSign.sign1);
        out.Put("lpmvs2", lastPlayMVSign.sign2);
    }
}

template void CPlaySongInfo::WriteOwnAttributes(QzLib::Xml::ChildText&) const;

void CPlaySongInfo::ChildLoad(QzLib::Xml::XmlNode& node)
{
    ReadOwnAttributes(node);
}

template <class Element>
void CPlaySongInfo::ReadOwnAttributes(const Element& node, uint64_t unread)
{
    const auto own = OwnAttrsOf(node, unread);
    std::string source;
    if (own.GetAttr(OA_PLAYSOURCE, source))
        SetPlaySource(std::move(source));
    own.GetAttr(OA_FAVORITE, favorite);
    own.GetAttr(OA_UP, uploading);
    for (int i = 0; i < kExplainCount; ++i) {
        std::string text;
        if (own.GetAttr(static_cast<OwnAttr>(OA_EXPLAIN1 + i), text) && !text.empty())
            TextsToSet().songExplains.push_back(std::move(text));
    }
    uint32_t a = 0, b = 0;
    own.GetAttr(OA_LPSS1, a);
    own.GetAttr(OA_LPSS2, b);
    lastPlaySongSign = Sign(a, b);
    own.GetAttr(OA_LPMVS1, a);
    own.GetAttr(OA_LPMVS2, b);
    lastPlayMVSign = Sign(a, b);
}

template void CPlaySongInfo::ReadOwnAttributes(const QzLib::Xml::FlatElement&, uint64_t);
