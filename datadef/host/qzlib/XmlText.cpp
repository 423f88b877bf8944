/*
 * Parses a whole document into a pugixml tree, then visits its elements in pre-order, passing each
 * to the caller's callback. One record is refilled for every visit, so a callback must copy what
 * it keeps. Failures come back as false with a message.
 */
#include "datadef/host/qzlib/XmlTextImpl.h"

#include <pugixml.hpp>

#include <cstring>
#include <new>

namespace QzLib {
namespace XmlText {

namespace {

void Fill(const pugi::xml_node& node, int depth, Element& e) {
    e.depth = depth;
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    e.name = colon ? colon + 1 : name;
    e.base = node.attribute("xml:base").value();
    // The record still holds the previous element's text, and the loop appends, joining pieces on
    // either side of a child element.
    e.text.clear();
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) e.text += c.value();
}

}  // namespace

bool Walk(const std::string& utf8, int maxDepth, const std::function<void(const Element&)>& each,
          std::string& error) {
    error.clear();
    pugi::xml_document doc;
    try {
        const pugi::xml_parse_result r =
            doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!r) {
            error = std::string(r.description()) + " at byte " + std::to_string(r.offset);
            return false;
        }
        if (!doc.document_element()) {
            error = "no root element";
            return false;
        }
        // Pre-order over elements, climbing back through parent links.
        Element e;
        pugi::xml_node node = doc.document_element();
        int depth = 1;
        while (node) {
            if (node.type() == pugi::node_element) {
                Fill(node, depth, e);
                each(e);
                // The limit guards only the descent: the root is visited even when maxDepth is 0.
                if (depth < maxDepth && node.first_child()) {
                    node = node.first_child();
                    ++depth;
                    continue;
                }
            }
            // From a last child at depth 3 this climbs to its parent at depth 2, then takes that
            // one's sibling; reaching depth 0 ends the walk.
            while (node && !node.next_sibling()) {
                node = node.parent();
                --depth;
                if (depth < 1) node = pugi::xml_node();
            }
            if (node) node = node.next_sibling();
        }
    } catch (const std::bad_alloc&) {
        // A bad_alloc from the callback lands here too, so elements may already have been handed
        // over.
        error = "out of memory";
        return false;
    }
    return true;
}

}  // namespace XmlText
}  // namespace QzLib
