#pragma once

// Reading back what a node wrote: one attribute's text, or the names of all
// its attributes in order.

#include "datadef/host/qzlib/Xml.h"

#include <string>
#include <vector>

namespace qztest {

// The attribute's text, or "<absent>".
inline std::string Attr(const QzLib::Xml::XmlNode& node, const char* name)
{
    std::string value;
    return node._GetAttr(name, value) ? value : "<absent>";
}

inline std::vector<std::string> AttrNames(const QzLib::Xml::XmlNode& node)
{
    std::vector<std::string> names;
    node.EnumAttribute(
        [](void* ctx, const char* name, const char*) {
            static_cast<std::vector<std::string>*>(ctx)->push_back(name);
            return 0;
        },
        &names);
    return names;
}

}  // namespace qztest
