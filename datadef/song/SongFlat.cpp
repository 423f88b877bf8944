#include "datadef/song/SongFlatImpl.h"

#include "datadef/host/qzlib/XmlFlatImpl.h"
#include "datadef/song/NetSongInfo.h"
#include "datadef/song/PlaySongInfo.h"
#include "datadef/song/SongInfoBase.h"

#include <typeinfo>

namespace QzSongXml {

bool FlatReader::Reads(const CSongInfoBase& song) {
    const std::type_info& kind = typeid(song);
    return kind == typeid(CSongInfoBase) || kind == typeid(CPlaySongInfo) ||
           kind == typeid(CNetSongInfo);
}

void FlatReader::Load(CSongInfoBase& song, const QzLib::Xml::FlatElement& element) {
    const uint64_t unread = song.LoadFromFlat(element);
    // The kind's own attributes, as its ChildLoad reads them, among those the
    // base part did not read.
    const std::type_info& kind = typeid(song);
    if (kind == typeid(CPlaySongInfo))
        static_cast<CPlaySongInfo&>(song).ReadOwnAttributes(element, unread);
    else if (kind == typeid(CNetSongInfo))
        static_cast<CNetSongInfo&>(song).ReadOwnAttributes(element, unread);
}

}  // namespace QzSongXml
