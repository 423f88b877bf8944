#pragma once

// A read-only walk over a UTF-8 XML document of another program (a play list
// in XSPF, say), with element texts. The library's own files go through
// QzLib::Xml; this is for documents whose text lives in elements. Internal to
// the library.

#include <functional>
#include <string>

namespace QzLib {
namespace XmlText {

// One element as the walk hands it over (valid during the call only).
struct Element {
    int depth = 0;        // the root is 1
    std::string name;     // the local name: any "prefix:" removed
    std::string base;     // its "xml:base" attribute, "" when none
    std::string text;     // its own character data (text and CDATA children)
};

// Parses `utf8` and hands every element no deeper than `maxDepth` to `each`,
// in document order; deeper elements are passed over without a visit (the
// walk needs no stack of its own). false, with the parser's message in
// `error`, when the document is not well-formed; nothing is handed over then.
bool Walk(const std::string& utf8, int maxDepth, const std::function<void(const Element&)>& each,
          std::string& error);

}  // namespace XmlText
}  // namespace QzLib
