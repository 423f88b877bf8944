#pragma once

// XML documents of the utility library. An `XmlNode` is a handle to an element
// of a document: copies of a handle share the document, and a change made
// through any handle belongs to that document. Texts are GBK bytes (with the
// four-byte sequences of GB18030 for characters GBK lacks) and pass through
// unchanged. Files are written declaring encoding="GBK", or encoding="GB18030"
// when the text holds a four-byte sequence; both are read back byte for byte.
// Files that declare (or carry the byte-order mark of) UTF-8 or UTF-16 are
// converted to GBK when they are loaded, and so is a file that declares no
// encoding and is valid UTF-8 (XML's default); one that is not is read as GBK.

#include "datadef/QzExport.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace QzLib {
namespace Xml {

class iterator;
class PieceReader;   // private: reads a file's children a piece at a time
class ChildText;     // private: a child's text made without a parse tree
struct XmlDocument;  // private: the parsed document and its buffer

// A zero-terminated text argument that may be given as `const char*` (null is
// taken as "") or as a std::string, without copying it.
class CStr {
public:
    // Lends the text; it must outlive the call the CStr is passed to.
    ///@{
    CStr(const char* s) : s_(s ? s : "") {}
    CStr(const std::string& s) : s_(s.c_str()) {}
    ///@}
    // The text (never null).
    const char* c_str() const { return s_; }

private:
    const char* s_;
};

// Called once per attribute by `EnumAttribute`; a non-zero result stops the walk.
typedef int (*EnumAttributeCallback)(void* ctx, const char* name, const char* value);

// A handle to an element of a shared document (see above). Threads: a
// document is used by one thread at a time; handles to different documents
// may be used on different threads.
class QZDATADEF_API XmlNode {
public:
    // An empty document, to be filled by LoadFile or loadString.
    XmlNode();
    // With a tag: a new document whose root element has that tag. With "": an
    // empty document.
    ///@{
    explicit XmlNode(const char* tag);
    explicit XmlNode(const std::string& tag);
    ///@}

    // Non-zero when the file (a GBK path) or text was parsed; the handle then
    // stands for the root element. On failure the handle stands for nothing and
    // LastError() says why. Copies made before the load keep the old document.
    ///@{
    int LoadFile(const std::string& path);
    int loadString(const char* text);
    int loadString(const std::string& text);
    ///@}

    // Writes the whole document (with an XML declaration of encoding GBK, or
    // GB18030 when the text holds a four-byte sequence) to `path`, replacing
    // an existing file atomically: a failed save leaves the old file as it was. Non-zero on success; 0 for a document without a root.
    int SaveFile(const std::string& path) const;
    // The same text, replacing `path` in one step, but not flushed to disk: for
    // a temporary file that is read back and then moved into place with
    // QzPlatform::ReplaceFile, which flushes it first.
    int SaveFileUnflushed(const std::string& path) const;
    // The whole document as the text SaveFile writes.
    std::string ToString() const;

    // Reads the file `path` a piece at a time, handing each child element of
    // its root to `each` in document order, so that neither the whole text nor
    // the whole parse tree is ever in memory. Only files in the plain form the
    // library writes are read so (GBK, a root `rootTag` holding its children
    // one per line); for any other the answer is left to LoadFile. Results:
    //   1  the file is a document with root `rootTag`, every child handed over,
    //      exactly as LoadFile would have read it;
    //   0  the file could not be read (LoadFile fails too);
    //  -1  not decided: read the file with LoadFile and ignore what `each` got.
    // The handles given to `each` are valid during the call only.
    static int ReadChildren(const std::string& path, const char* rootTag,
                            const std::function<void(iterator&)>& each);

    // Non-zero when the handle stands for an element.
    int IsValid() const;
    // The element's tag ("" when the handle stands for nothing).
    std::string TagName() const;

    // A new last child element with that tag (an invalid handle when this one
    // stands for nothing).
    XmlNode AppendChild(const CStr& tag);
    // The first child element with that tag; invalid when there is none.
    XmlNode FirstChildren(const CStr& tag) const;
    // All child elements with that tag, in document order.
    std::vector<XmlNode> FindChildren(const CStr& tag) const;
    // Iteration over all child elements, whatever their tags, in document order
    // (ChildEnd stands for nothing).
    ///@{
    iterator ChildBegin() const;
    iterator ChildEnd() const;
    ///@}

    // Sets the attribute, replacing one of the same name (which keeps its
    // place); a new attribute goes last. Non-zero on success.
    int _SetAttr(const CStr& name, const CStr& value);
    // Non-zero, with the value, when the attribute exists; 0 (out untouched)
    // when it does not.
    int _GetAttr(const CStr& name, std::string& out) const;

    // The int and string forms: non-zero with the value when present; 0 when
    // absent, the out-value then left as it was. Decimal text is read as a
    // 32-bit value (text that is not a number reads as 0).
    ///@{
    int GetAttr(const CStr& name, int& out) const;
    int GetAttr(const CStr& name, std::string& out) const;
    ///@}

    // The other forms: 1 with the value when present; when absent the
    // out-value is set to 0 (false) and the result is 0.
    //  - unsigned int (also uint32_t, the 32-bit "unsigned long" of the stored
    //    files): the low 32 bits of the decimal value ("-1" reads 0xFFFFFFFF);
    //  - long long (64-bit signed), unsigned long long (uint64_t): the decimal
    //    value; long and unsigned long likewise where long has 64 bits, and
    //    the low 32 bits of it (as the int forms) where it has 32 (Windows);
    //  - bool: true when the decimal value is not 0 (or the text is "true").
    // A 32-bit signed field is an int32_t, which is an int: it takes the int
    // form above.
    ///@{
    int GetAttr(const CStr& name, unsigned int& out) const;
    int GetAttr(const CStr& name, long& out) const;
    int GetAttr(const CStr& name, unsigned long& out) const;
    int GetAttr(const CStr& name, long long& out) const;
    int GetAttr(const CStr& name, unsigned long long& out) const;
    int GetAttr(const CStr& name, bool& out) const;
    ///@}

    // Writes any value as decimal text through _SetAttr: a bool as "1" or "0",
    // integers and enumerations in decimal (signed or unsigned as their type),
    // strings and character arrays as they are.
    template <typename T>
    int SetAttr(const CStr& name, const T& value);
    // The same text appended as a new last attribute, without looking for one
    // of the same name: for writers that know the element holds none.
    template <typename T>
    int AppendAttr(const CStr& name, const T& value);
    // Non-zero when the element has at least one attribute.
    int HasAttributes() const;

    // Calls `callback(ctx, name, value)` for every attribute, in order, until
    // it returns non-zero. 1 when the handle stands for an element, else 0.
    int EnumAttribute(EnumAttributeCallback callback, void* ctx) const;

    // A text about the last failed load (parser message and byte offset), for
    // logging; "" after a successful load.
    std::string LastError() const;
    // Non-zero when the last load failed for want of memory ("Out of memory"):
    // the file or text may well be sound, and is not to be taken for damaged.
    // No load lets std::bad_alloc out.
    int RanOutOfMemory() const;

    // Whether two handles stand for the same element (two handles that stand
    // for nothing are equal).
    ///@{
    bool operator==(const XmlNode& other) const { return node_ == other.node_; }
    bool operator!=(const XmlNode& other) const { return node_ != other.node_; }
    ///@}

private:
    friend class iterator;
    friend class PieceReader;
    friend class ChildText;
    XmlNode(std::shared_ptr<XmlDocument> doc, void* node) : doc_(std::move(doc)), node_(node) {}
    int LoadBytes(std::string bytes);
    int OutOfMemory();  // stands for nothing, RanOutOfMemory() non-zero; 0
    const char* FindAttr(const char* name) const;  // null when absent
    int SetAttrText(const char* name, const char* value);
    int AppendAttrText(const char* name, const char* value);
    int WriteFile(const std::string& path, bool sync) const;

    std::shared_ptr<XmlDocument> doc_;
    void* node_ = nullptr;  // the element inside doc_, null for none
};

// Whether `name` can stand as an attribute name in a file that reads back:
// not empty, starting with a letter, "_", ":" or a byte above 0x7F, and
// holding only those, digits, "-" and "." (no blank, quote, "=", "<", ...).
QZDATADEF_API bool IsAttributeName(const char* name);

// Whether a whole XML text is valid in the encoding it declares: UTF-8 or
// UTF-16 by its byte-order mark or declaration; GB18030 (two- and four-byte
// sequences) when declared so; otherwise GBK by the library's own rule (lead
// byte 0x81-0xFE, trail byte 0x40-0xFE other than 0x7F, the same on every
// platform). Text that declares no encoding may also be valid UTF-8.
QZDATADEF_API bool HasValidEncoding(const std::string& text);

// Stands on one element; its increment moves to the next sibling element.
// An iterator that stands for nothing is the end.
class QZDATADEF_API iterator {
public:
    // Stands for nothing (the end).
    iterator() = default;
    // Stands on `node`'s element (a copy of the handle).
    iterator(const XmlNode& node) : node_(node) {}

    // The handle of the element it stands on; the iterator's own, valid while
    // the iterator lives and does not move.
    ///@{
    XmlNode& operator*() { return node_; }
    const XmlNode& operator*() const { return node_; }
    XmlNode* operator->() { return &node_; }
    const XmlNode* operator->() const { return &node_; }
    ///@}

    // To the next sibling element (the end after the last).
    ///@{
    iterator& operator++();
    iterator operator++(int) {
        iterator old(*this);
        ++*this;
        return old;
    }
    ///@}

    // Whether both stand on the same element (or both at the end).
    ///@{
    bool operator==(const iterator& other) const { return node_.node_ == other.node_.node_; }
    bool operator!=(const iterator& other) const { return node_.node_ != other.node_.node_; }
    ///@}

private:
    XmlNode node_;
};

// ---------------------------------------------------------------------------

namespace detail {
template <typename T>
struct IsText
    : std::integral_constant<bool, std::is_same<T, std::string>::value ||
                                       std::is_convertible<const T&, const char*>::value> {};

// The decimal text of an attribute value: a bool as "1" or "0", integers and
// enumerations in decimal (signed or unsigned as their type), strings and
// character arrays as they are. `buf` holds the text of a number.
template <typename T>
const char* AttrText(const T& value, char (&buf)[40]) {
    if constexpr (std::is_same<T, bool>::value) {
        return value ? "1" : "0";
    } else if constexpr (std::is_same<T, std::string>::value) {
        return value.c_str();
    } else if constexpr (IsText<T>::value) {
        const char* s = static_cast<const char*>(value);
        return s ? s : "";
    } else if constexpr (std::is_enum<T>::value) {
        return AttrText(static_cast<typename std::underlying_type<T>::type>(value), buf);
    } else if constexpr (std::is_integral<T>::value) {
        *std::to_chars(buf, buf + sizeof buf - 1, value).ptr = '\0';
        return buf;
    } else {
        static_assert(std::is_floating_point<T>::value, "SetAttr: no text form for this type");
        std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(value));
        return buf;
    }
}
}  // namespace detail

template <typename T>
int XmlNode::SetAttr(const CStr& name, const T& value) {
    char buf[40];
    return _SetAttr(name, detail::AttrText(value, buf));
}

template <typename T>
int XmlNode::AppendAttr(const CStr& name, const T& value) {
    char buf[40];
    return AppendAttrText(name.c_str(), detail::AttrText(value, buf));
}

}  // namespace Xml
}  // namespace QzLib
