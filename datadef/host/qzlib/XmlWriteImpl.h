#pragma once

// Writing XML text: the declaration, the watch for four-byte GB18030
// sequences, the buffered file writer, and song files written straight from
// their fields without a parse tree, byte for byte what the document writer
// gives for the same document (indented one tab a level, attribute values
// escaped alike). Internal to the library.

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Xml.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace QzLib {
namespace Xml {

// A document is declared GBK unless it holds a four-byte GB18030 sequence,
// which a GBK reader rejects.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n";
constexpr char kDeclaration18030[] = "<?xml version=\"1.0\" encoding=\"GB18030\"?>\n";

// Finds a four-byte GB18030 sequence in text handed over in pieces, walking it
// a character at a time so that a trail byte is never taken for a lead byte.
class FourByteFinder {
public:
    void Feed(const char* data, size_t n) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n && !found_; ++i) {
            // Runs of ASCII, most of the text, are passed eight bytes at a time.
            if (state_ == 0) {
                uint64_t word;
                while (i + 8 <= n && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ull) == 0))
                    i += 8;
                if (i >= n) break;
            }
            const unsigned char c = p[i];
            switch (state_) {
                case 0:  // at the start of a character
                    if (c >= 0x80) state_ = IsLead(c) ? 1 : 0;
                    break;
                case 1:  // after a lead byte
                    state_ = IsDigit(c) ? 2 : 0;
                    break;
                case 2:  // lead, digit
                    state_ = IsLead(c) ? 3 : 0;
                    break;
                default:  // lead, digit, lead
                    if (IsDigit(c))
                        found_ = true;
                    else
                        state_ = IsLead(c) ? 1 : 0;
                    break;
            }
        }
    }
    bool Found() const { return found_; }

private:
    static bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
    static bool IsDigit(unsigned char c) { return c >= 0x30 && c <= 0x39; }
    int state_ = 0;
    bool found_ = false;
};

// Text gathered into large writes to a file; after a failed write the rest is
// dropped. It begins with the declaration and watches the text for four-byte
// sequences: while nothing has reached the file yet, the declaration still
// can change.
class TextFileWriter {
public:
    TextFileWriter(const QzPlatform::FileSink& sink, bool gb18030);
    void Write(const char* data, size_t size);
    // False when the text needs the GB18030 declaration and the GBK one has
    // already gone out: the document must be written again, so declared.
    bool DeclarationHolds();
    // Writes what is left; false when any write failed.
    bool Finish();

private:
    void Flush();
    static constexpr size_t kSize = size_t(1) << 20;
    const QzPlatform::FileSink& sink_;
    std::string buffer_;
    FourByteFinder finder_;
    bool gb18030_;
    bool flushed_ = false;
    bool ok_ = true;
};

// Writes what `make` hands to its writer to `path`, replacing it as
// XmlNode::SaveFile (or, without `sync`, SaveFileUnflushed) does. A text whose
// first four-byte sequence comes after its first megabyte is made a second
// time, declared GB18030. False when it was not written (errno says why) or
// `make` returned false; the old file is then untouched.
bool WriteTextFile(const std::string& path, bool sync,
                   const std::function<bool(TextFileWriter&)>& make);

// Appends ` name="value"` as the document writer writes an attribute: the
// value up to its first zero byte, with "&", "<", "\"" and the control
// characters written as references.
void AppendAttribute(std::string& out, const char* name, const char* value);

// An element that holds only attributes, inside a ChildText.
class LeafText {
public:
    template <typename T>
    void Put(const char* name, const T& value) {
        char buf[40];
        AppendAttribute(out_, name, detail::AttrText(value, buf));
    }
    void Close() { out_ += " />\n"; }

private:
    friend class ChildText;
    explicit LeafText(std::string& out) : out_(out) {}
    std::string& out_;
};

// The text of one child of the root: attributes (in the order put) and leaf
// children (in the order begun), however the two are interleaved.
class ChildText {
public:
    // Starts the element; what was made before is dropped.
    void Begin(const char* tag);
    template <typename T>
    void Put(const char* name, const T& value) {
        char buf[40];
        AppendAttribute(head_, name, detail::AttrText(value, buf));
    }
    // Its next child, open until the LeafText is closed; nothing else may be
    // put meanwhile.
    LeafText Child(const char* tag);
    // The whole element from a parse-tree node, as the document writer writes
    // it there. False when it nests too deep to be indented (the document
    // writer would then write the whole document without indentation).
    bool Take(const XmlNode& element);

    bool Empty() const { return head_.empty(); }
    void Clear();
    // The finished text, appended to `out`.
    void AppendTo(std::string& out);

private:
    std::string tag_;
    std::string head_;  // "\t<tag" and the attributes, or the whole element
    std::string kids_;  // the children's lines
    bool whole_ = false;
};

// The same writing into a parse-tree node, for the writers that serve both
// forms: while the element held no attributes (`fresh`) each is appended
// without looking for one of that name; otherwise each is set, replacing one of
// that name in its place.
class NodeWriter {
public:
    NodeWriter(XmlNode node, bool fresh) : node_(std::move(node)), fresh_(fresh) {}
    template <typename T>
    void Put(const char* name, const T& value) {
        if (fresh_)
            node_.AppendAttr(name, value);
        else
            node_.SetAttr(name, value);
    }
    // A new last child, with its own writer.
    NodeWriter Child(const char* tag) { return NodeWriter(node_.AppendChild(tag), true); }
    void Close() {}

private:
    XmlNode node_;
    bool fresh_;
};

// Writes a document whose root `rootTag` holds, in order, the children that
// `make(i, child)` makes for i = 0 .. count-1 (one left empty is left out),
// replacing `path` as XmlNode::SaveFile (or, without `sync`,
// SaveFileUnflushed) does: the same bytes as that of the same document.
//   1  written;
//   0  not written (errno says why; the old file is untouched);
//  -1  `make` gave up (a child that could not be written so): nothing written.
// `make` may be called again for the same children (a text that turns out to
// need the GB18030 declaration is written a second time).
int WriteChildren(const std::string& path, bool sync, const char* rootTag, size_t count,
                  const std::function<bool(size_t, ChildText&)>& make);

}  // namespace Xml
}  // namespace QzLib
