// A piece of song-file text, read by the plain-form reader and by the XML
// parser the way the piece reader hands pieces to it: whenever the reader
// takes a piece, the parser must read the same elements, attribute for
// attribute; a piece the reader declines must be left as it was.

#include "FuzzCommon.h"

#include "../tests/support/XmlDump.h"
#include "datadef/host/qzlib/XmlFlatImpl.h"

#include <pugixml.hpp>

#include <string>

QZ_FUZZ_QUIET_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string piece = qzfuzz::AsText(data, size);
    std::string text = piece;
    QzLib::Xml::FlatScanner scanner;
    if (!scanner.Scan(&text[0], text.size())) {
        QZ_FUZZ_CHECK(text == piece);
        return 0;
    }
    std::string flat;
    for (QzLib::Xml::FlatElement e = scanner.First(); e.IsValid(); e = e.NextSibling())
        QZ_FUZZ_CHECK(qztest::Dump(e, flat));

    std::string parsed = piece;
    pugi::xml_document doc;
    QZ_FUZZ_CHECK(doc.load_buffer_inplace(&parsed[0], parsed.size(),
                                          pugi::parse_default | pugi::parse_fragment,
                                          pugi::encoding_utf8));
    std::string tree;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) qztest::Dump(n, tree);
    QZ_FUZZ_CHECK(flat == tree);
    return 0;
}
