#pragma once

// Reading songs from elements of a piece read in the plain form (no parse
// tree). Only the library's own song kinds are read so: a kind derived
// elsewhere may read more of its element through ChildLoad, which takes a
// parse-tree node, so its lists are read through the tree.

class CSongInfoBase;

namespace QzLib {
namespace Xml {
class FlatElement;
}  // namespace Xml
}  // namespace QzLib

namespace QzSongXml {

struct FlatReader {
    // Whether songs of exactly this kind can be read from plain elements.
    static bool Reads(const CSongInfoBase& song);
    // What LoadFromXml reads from the same element as a tree node.
    static void Load(CSongInfoBase& song, const QzLib::Xml::FlatElement& element);
};

}  // namespace QzSongXml
