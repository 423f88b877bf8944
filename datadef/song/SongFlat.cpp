/*
 * Moves a song to and from its flat XML text without a parse tree when its exact kind allows that.
 * Reading runs the base part first, which returns the attributes it left unread, and the derived
 * kind then takes its own from those. Writing follows the same split into one text buffer, and a
 * kind the type test does not know goes through a tree node instead.
 */
#include "datadef/song/SongFlatImpl.h"

#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlib/XmlFlatImpl.h"
#include "datadef/host/qzlib/XmlWriteImpl.h"
#include "datadef/song/NetSongInfo.h"
#include "datadef/song/PlaySongInfo.h"
#include "datadef/song/SongInfoBase.h"

#include <typeinfo>

namespace QzSongXml {

// typeid on a reference gives the exact dynamic type, so a class derived from CPlaySongInfo is
// refused here, where a dynamic_cast would accept it.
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

bool FlatWriter::Write(const CSongInfoBase& song, QzLib::Xml::ChildText& out) {
    if (!FlatReader::Reads(song)) {
        QzLib::Xml::XmlNode element("so");
        song.SaveToXml(QzLib::Xml::iterator(element));
        return out.Take(element);
    }
    out.Begin("so");
    song.WriteFields(out);
    // The kind's own attributes, as its ChildSave writes them.
    const std::type_info& kind = typeid(song);
    if (kind == typeid(CPlaySongInfo))
        static_cast<const CPlaySongInfo&>(song).WriteOwnAttributes(out);
    else if (kind == typeid(CNetSongInfo))
        static_cast<const CNetSongInfo&>(song).WriteOwnAttributes(out);
    return true;
}

}  // namespace QzSongXml
