#pragma once

// A reader for the plain form in which the library writes its song files:
// elements with quoted attributes, nested a few levels, with nothing else
// between them but blanks and ignored text. It reads such a piece of text
// without building a parse tree: each element becomes a record of spans into
// the text itself. It takes only what it can read exactly as the XML parser
// would; on anything else it declines and the parser reads the piece.

#include "datadef/host/qzlib/BytesImpl.h"
#include "datadef/host/qzlib/XmlValueImpl.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace QzLib {
namespace Xml {

class FlatScanner;

struct FlatAttr {
    const char* name;   // zero-terminated
    const char* value;  // zero-terminated, entities replaced
    uint32_t nameLen;
    uint32_t valueLen;
};

// One element of a piece read by FlatScanner; valid while the scanner holds
// that piece.
class FlatElement {
public:
    FlatElement() = default;
    bool IsValid() const { return scan_ != nullptr; }
    const char* Tag() const;
    size_t AttrCount() const;
    const FlatAttr* Attrs() const;
    // Child elements in document order.
    FlatElement FirstChild() const;
    FlatElement NextSibling() const;

    // The value of the first attribute of that name, null when absent: what
    // the parse tree's lookup by name finds.
    const char* FindAttr(const char* name) const;
    // XmlNode's GetAttr forms, with the same results.
    template <typename T>
    int GetAttr(const char* name, T& out) const {
        return detail::ReadValue(FindAttr(name), out);
    }

private:
    friend class FlatScanner;

    FlatElement(const FlatScanner* scan, uint32_t index) : scan_(scan), index_(index) {}
    const FlatScanner* scan_ = nullptr;
    uint32_t index_ = 0;
};

class FlatScanner {
public:
    // Reads the elements in [text, text + size). True when the piece is in the
    // plain form and was read; the text is then changed in place (names and
    // values ended with a zero, entities replaced). False when it is not: the
    // text is then untouched.
    bool Scan(char* text, size_t size);
    // The elements at the top of the piece, in document order.
    FlatElement First() const { return top_ == kNone ? FlatElement() : FlatElement(this, top_); }

private:
    friend class FlatElement;
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr uint32_t kEntityBit = uint32_t(1) << 31;
    struct Element {
        char* tag;
        uint32_t tagLen;
        uint32_t attrBegin, attrEnd;
        uint32_t firstChild = kNone, lastChild = kNone, nextSibling = kNone;
    };
    bool Read(char* text, size_t size);
    void Commit();

    std::vector<Element> elements_;
    std::vector<FlatAttr> attrs_;
    std::vector<uint32_t> open_;   // elements not yet closed
    uint32_t top_ = kNone, topLast_ = kNone;
};

inline const char* FlatElement::Tag() const { return scan_->elements_[index_].tag; }
inline size_t FlatElement::AttrCount() const {
    const FlatScanner::Element& e = scan_->elements_[index_];
    return e.attrEnd - e.attrBegin;
}
inline const FlatAttr* FlatElement::Attrs() const {
    return scan_->attrs_.data() + scan_->elements_[index_].attrBegin;
}
inline FlatElement FlatElement::FirstChild() const {
    const uint32_t c = scan_->elements_[index_].firstChild;
    return c == FlatScanner::kNone ? FlatElement() : FlatElement(scan_, c);
}
inline FlatElement FlatElement::NextSibling() const {
    const uint32_t s = scan_->elements_[index_].nextSibling;
    return s == FlatScanner::kNone ? FlatElement() : FlatElement(scan_, s);
}

class iterator;

// XmlNode::ReadChildren, with the children of each piece in the plain form
// handed to `flat` instead of `each` (both in document order, as the pieces
// come); the results are those of ReadChildren. An empty `flat`: every piece
// goes to `each`.
int ReadChildrenFlat(const std::string& path, const char* rootTag,
                     const std::function<void(iterator&)>& each,
                     const std::function<void(const FlatElement&)>& flat);
// The same for a document's text in memory, `size` bytes from `text`, as
// XmlNode::loadString would read those bytes; never 0 (nothing is read from a
// file).
int ReadChildrenFlatFromText(const char* text, size_t size, const char* rootTag,
                             const std::function<void(iterator&)>& each,
                             const std::function<void(const FlatElement&)>& flat);

}  // namespace Xml
}  // namespace QzLib
