/*
 * Copies a network-list song and moves its own fields to and from two stored forms, XML attributes
 * and the legacy SONG_INFO record. The XML side handles the new and hot flags, the legacy side the
 * new and recommand flags, play count and release time. One template body reads either a
 * parse-tree node or a plain-form element, since the overloads of OwnAttrsOf pick the matching
 * reader at compile time. The copying of the plain ONE_SINGER_INFO record is defined here too.
 */
#include "datadef/song/NetSongInfo.h"

#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlib/XmlFlatImpl.h"
#include "datadef/host/qzlib/XmlWriteImpl.h"
#include "datadef/song/SongInfoLegacy.h"

namespace {

// The kind's own attributes, in the order ChildSave writes them; looked up in
// one pass over a plain-form element, by name in a parse tree.
const char* const kOwnNames[] = {"new", "h"};

struct FlatOwnAttrs {
    const char* values[2];
    FlatOwnAttrs(const QzLib::Xml::FlatElement& element, uint64_t unread) {
        // Built once, on first use, and then shared; the language makes that initialisation
        // thread-safe.
        static const QzLib::Xml::FlatNameSet kSet(kOwnNames);
        element.FindAttrs(kSet, values, unread);
    }
    template <typename T>
    int GetAttr(int a, T& out) const { return QzLib::Xml::detail::ReadValue(values[a], out); }
};

struct TreeOwnAttrs {
    // Held by reference, so the node must outlive this reader; ReadOwnAttributes keeps it as a
    // local.
    const QzLib::Xml::XmlNode& node;
    template <typename T>
    int GetAttr(int a, T& out) const { return node.GetAttr(kOwnNames[a], out); }
};

// Tree lookup goes by name, so the mask is ignored; the parameter lets both overloads be called
// alike.
TreeOwnAttrs OwnAttrsOf(const QzLib::Xml::XmlNode& node, uint64_t) { return TreeOwnAttrs{node}; }
FlatOwnAttrs OwnAttrsOf(const QzLib::Xml::FlatElement& element, uint64_t unread) {
    return FlatOwnAttrs(element, unread);
}

}  // namespace

CNetSongInfo::CNetSongInfo()
    : newFlag(0), hotFlag(0), playCnt(0), releaseTime(0), recommand(0), msShow(0),
      rankingState(0), index(0)
{
}

CNetSongInfo::CNetSongInfo(const CNetSongInfo& other)
    : CSongInfoBase(other), partLyric(other.partLyric), newFlag(other.newFlag),
      hotFlag(other.hotFlag), playCnt(other.playCnt), releaseTime(other.releaseTime),
      recommand(other.recommand), msShow(other.msShow), rankingState(other.rankingState),
      index(other.index)
{
}

const CNetSongInfo& CNetSongInfo::operator=(const CNetSongInfo& other)
{
    if (this != &other) {
        CSongInfoBase::operator=(other);
        partLyric = other.partLyric;
        newFlag = other.newFlag;
        hotFlag = other.hotFlag;
        playCnt = other.playCnt;
        releaseTime = other.releaseTime;
        recommand = other.recommand;
        msShow = other.msShow;
        rankingState = other.rankingState;
        index = other.index;
    }
    return *this;
}

CNetSongInfo::~CNetSongInfo() = default;

CSongInfoBase* CNetSongInfo::Clone() const
{
    return new CNetSongInfo(*this);
}

void CNetSongInfo::SetRankingState(unsigned char s)
{
    // As s is unsigned, one upper bound covers the range: 2 stays 2, 3 becomes 0.
    rankingState = s <= 2 ? s : 0;
}

void CNetSongInfo::ChildSave(QzLib::Xml::XmlNode& node) const
{
    QzLib::Xml::NodeWriter out(node, false);
    WriteOwnAttributes(out);
}

template <class Out>
void CNetSongInfo::WriteOwnAttributes(Out& out) const
{
    // A flag of 0 leaves no attribute; other values are written as they are, so 2 stays 2.
    if (newFlag != 0)
        out.Put(kOwnNames[0], newFlag);
    if (hotFlag != 0)
        out.Put(kOwnNames[1], hotFlag);
}

// The template's body is visible in this source file alone, so this instantiation lets other
// sources link against the ChildText form.
template void CNetSongInfo::WriteOwnAttributes(QzLib::Xml::ChildText&) const;

void CNetSongInfo::ChildLoad(QzLib::Xml::XmlNode& node)
{
    ReadOwnAttributes(node);
}

template <class Element>
void CNetSongInfo::ReadOwnAttributes(const Element& node, uint64_t unread)
{
    const auto own = OwnAttrsOf(node, unread);
    // These indexes are positions in kOwnNames, as in WriteOwnAttributes; reordering the names
    // means changing both.
    own.GetAttr(0, newFlag);
    own.GetAttr(1, hotFlag);
}

template void CNetSongInfo::ReadOwnAttributes(const QzLib::Xml::FlatElement&, uint64_t);

void CNetSongInfo::ChildSaveOldSongInfo(SONG_INFO& info) const
{
    // The record keeps a yes or no: a recommand of 2 is saved as false and loads back as 0.
    info.isRecommand = recommand == 1;
    info.isNew = newFlag == 1;
    info.playCnt = playCnt;
    info.releaseTime = releaseTime;
}

void CNetSongInfo::ChildLoadOldSongInfo(SONG_INFO& info)
{
    recommand = info.isRecommand ? 1 : 0;
    newFlag = info.isNew ? 1 : 0;
    playCnt = info.playCnt;
    releaseTime = info.releaseTime;
}

ONE_SINGER_INFO::ONE_SINGER_INFO()
    : singerId(0), sortKey(0), number2(0), number3(0), hostWords{0, 0, 0, 0, 0, 0}
{
}

ONE_SINGER_INFO::ONE_SINGER_INFO(const ONE_SINGER_INFO& other) = default;

// Copies hostWords as the copy constructor does, so that a copy made either
// way hands the host back the same words.
ONE_SINGER_INFO& ONE_SINGER_INFO::operator=(const ONE_SINGER_INFO& other)
{
    if (this != &other) {
        singerName = other.singerName;
        singerId = other.singerId;
        text2 = other.text2;
        text3 = other.text3;
        sortKey = other.sortKey;
        number2 = other.number2;
        number3 = other.number3;
        for (int i = 0; i < 6; ++i)
            hostWords[i] = other.hostWords[i];
    }
    return *this;
}

ONE_SINGER_INFO::~ONE_SINGER_INFO() = default;
