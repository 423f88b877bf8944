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

// Names looked up together by FlatElement::FindAttrs, given in the order they
// are usually written (at most 32, none longer than 63 bytes).
class FlatNameSet {
public:
    template <size_t N>
    explicit FlatNameSet(const char* const (&names)[N]) : FlatNameSet(names, N) {}
    FlatNameSet(const char* const* names, size_t count);

private:
    friend class FlatElement;
    const char* const* names_;
    uint32_t count_;
    uint8_t len_[32];
    uint64_t lengths_ = 0;  // bit L: some name is L bytes long
};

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
    // FindAttr for every name of `set` in one pass over the attributes:
    // values[k] is what FindAttr(names[k]) gives. Each attribute is tried
    // against the name after the last one found first. Only the attributes at
    // the positions whose bit is set in `among` are looked at (positions from
    // 64 on always are): a reader that has already taken the others passes
    // the rest.
    void FindAttrs(const FlatNameSet& set, const char** values,
                   uint64_t among = ~uint64_t(0)) const;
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
    // Reads the first element at the top of [text, text + size) and stops
    // where it ends: `used` is then the length of the text up to its end. What
    // follows it is not looked at. True when that element is in the plain
    // form; False (the text untouched) when it is not, or does not end.
    bool ScanFirst(char* text, size_t size, size_t& used);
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
    bool Read(char* text, size_t size, bool firstOnly, size_t& used);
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

// What a tolerant read found.
struct SalvageCounts {
    size_t read = 0;     // children handed over
    size_t skipped = 0;  // children, or stretches of damage, that did not read
};

// Reads what a damaged file of children of `rootTag` still holds, a piece at a
// time as ReadChildrenFlat does, but cut before every child that begins a line
// of its own (a line break, then a tab and any start tag, or a few blanks and
// a start tag with the tag `rootTag` too), each piece read on its own. The first element of a piece is
// handed to `flat` (read in the plain form) or `each` (read by the parser) when
// it reads whole; the rest of that piece, a piece that does not read and text
// before the first such line are damage: they are passed over, counted in
// `counts.skipped` (at least one for each such stretch, or its number of start
// tags of the child). A root start tag of another name, or UTF-16 text: not a
// file of this kind. A stretch with no child line in it is given up once it
// is 16 MiB long, so the reader holds no more than that at once. Results:
//   1  the file was read, whatever it held (`counts` says what);
//   0  the file could not be read;
//  -1  not a file of this kind: nothing was handed over.
int SalvageChildrenFlat(const std::string& path, const char* rootTag,
                        const std::function<void(iterator&)>& each,
                        const std::function<void(const FlatElement&)>& flat, SalvageCounts& counts);
// The same for `size` bytes of text in memory; never 0.
int SalvageChildrenFlatFromText(const char* text, size_t size, const char* rootTag,
                                const std::function<void(iterator&)>& each,
                                const std::function<void(const FlatElement&)>& flat,
                                SalvageCounts& counts);

}  // namespace Xml
}  // namespace QzLib
