#pragma once

// An element and everything below it as text that differs when any tag,
// attribute (name, value, order) or child element differs: for comparing what
// two readers made of the same text.

#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlib/XmlFlatImpl.h"

#include <pugixml.hpp>

#include <string>

namespace qztest {

inline void DumpAttr(const char* name, const char* value, std::string& out) {
    out += ' ';
    out += name;
    out += "=[";
    out += value;
    out += ']';
}

inline void Dump(const QzLib::Xml::XmlNode& node, std::string& out) {
    out += '<';
    out += node.TagName();
    node.EnumAttribute(
        [](void* ctx, const char* name, const char* value) {
            DumpAttr(name, value, *static_cast<std::string*>(ctx));
            return 0;
        },
        &out);
    out += '>';
    for (QzLib::Xml::iterator it = node.ChildBegin(); it != node.ChildEnd(); ++it) Dump(*it, out);
    out += "</>";
}

// The same for an element of the plain-form reader; its lengths must be those
// of its texts.
inline bool Dump(const QzLib::Xml::FlatElement& e, std::string& out) {
    bool lengths = true;
    out += '<';
    out += e.Tag();
    for (size_t i = 0; i < e.AttrCount(); ++i) {
        const QzLib::Xml::FlatAttr& a = e.Attrs()[i];
        lengths = lengths && a.nameLen == std::strlen(a.name) && a.valueLen == std::strlen(a.value);
        DumpAttr(a.name, a.value, out);
    }
    out += '>';
    for (QzLib::Xml::FlatElement c = e.FirstChild(); c.IsValid(); c = c.NextSibling())
        lengths = Dump(c, out) && lengths;
    out += "</>";
    return lengths;
}

// The same for an element of a tree the XML parser made (element children
// only).
inline void Dump(pugi::xml_node n, std::string& out) {
    out += '<';
    out += n.name();
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        DumpAttr(a.name(), a.value(), out);
    out += '>';
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) Dump(c, out);
    out += "</>";
}

}  // namespace qztest
