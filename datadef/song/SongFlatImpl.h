#pragma once

// Reading songs from elements of a piece read in the plain form, and writing
// them as that text, without a parse tree. Only the library's own song kinds
// are read and written so: a kind derived elsewhere may read or write more of
// its element through ChildLoad and ChildSave, which take a parse-tree node,
// so its lists are read through the tree and its songs written through one.

class CSongInfoBase;

namespace QzLib {
namespace Xml {
class ChildText;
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

struct FlatWriter {
    // Makes `out` the text of the element that SaveToXml writes into a new
    // "so" child of a song file's root. False when it cannot be written so:
    // a kind derived elsewhere whose element nests too deep for indentation.
    static bool Write(const CSongInfoBase& song, QzLib::Xml::ChildText& out);
};

}  // namespace QzSongXml
