/*
 * Turns element fields into XML text and streams it to a file in large blocks, declared GBK unless
 * a four-byte sequence calls for GB18030. WriteChildren drives the work: each child is made in a
 * ChildText, copied into one string and handed to the TextFileWriter that WriteTextFile sets up.
 * The declaration sits at the head of the writer's buffer and can be swapped until the first
 * flush; after that the whole document is produced again, so callers must be able to make the same
 * content twice.
 */
#include "datadef/host/qzlib/XmlWriteImpl.h"

#include <new>

namespace QzLib {
namespace Xml {

// ---------------------------------------------------------------------------
// The buffered file writer.

TextFileWriter::TextFileWriter(const QzPlatform::FileSink& sink, bool gb18030)
    : sink_(sink), gb18030_(gb18030) {
    buffer_.reserve(kSize);
    buffer_ = gb18030 ? kDeclaration18030 : kDeclaration;
}

void TextFileWriter::Write(const char* data, size_t size) {
    if (!ok_) return;
    // Once GB18030 is declared the outcome cannot change, so the text is no longer scanned.
    if (!gb18030_) finder_.Feed(data, size);
    // Flushing first keeps the text in order: a block of kSize or more then finds the buffer empty
    // and can go straight to the sink.
    if (buffer_.size() + size > kSize) Flush();
    if (!ok_) return;
    if (size >= kSize)
        ok_ = sink_(data, size);
    else
        buffer_.append(data, size);
}

// To be asked after the last Write and before Finish, whose flush sends the declaration out for
// good.
bool TextFileWriter::DeclarationHolds() {
    if (gb18030_ || !finder_.Found()) return true;
    if (flushed_) return false;
    // The minus one leaves out the array's closing zero; the new declaration is longer, and the
    // text behind it shifts.
    buffer_.replace(0, sizeof kDeclaration - 1, kDeclaration18030);
    gb18030_ = true;
    return true;
}

bool TextFileWriter::Finish() {
    Flush();
    return ok_;
}

void TextFileWriter::Flush() {
    if (ok_ && !buffer_.empty()) ok_ = sink_(buffer_.data(), buffer_.size());
    flushed_ = true;
    buffer_.clear();
}

// At most two passes: the second runs with gb18030 set, and then DeclarationHolds returns true at
// once. produce holds the flag by reference, so the same lambda serves both.
bool WriteTextFile(const std::string& path, bool sync,
                   const std::function<bool(TextFileWriter&)>& make) {
    bool gb18030 = false, again = false;
    auto produce = [&](const QzPlatform::FileSink& sink) {
        try {
            TextFileWriter out(sink, gb18030);
            if (!make(out)) return false;
            if (!out.DeclarationHolds()) {
                again = true;
                return false;
            }
            return out.Finish();
        } catch (const std::bad_alloc&) {
            return false;
        }
    };
    if (QzPlatform::WriteFileFrom(path, sync, produce)) return true;
    if (!again) return false;
    gb18030 = true;
    again = false;
    return QzPlatform::WriteFileFrom(path, sync, produce);
}

// ---------------------------------------------------------------------------
// Elements made from their fields.

namespace {

// Bytes an attribute value cannot hold as they are: the zero byte ends it.
struct AttrSpecials {
    bool special[256] = {};
    AttrSpecials() {
        for (int c = 0; c < 32; ++c) special[c] = true;
        special[static_cast<unsigned char>('&')] = true;
        special[static_cast<unsigned char>('<')] = true;
        special[static_cast<unsigned char>('"')] = true;
    }
};
const AttrSpecials kAttrSpecials;

void AppendEscaped(std::string& out, const char* s) {
    const bool* special = kAttrSpecials.special;
    for (;;) {
        // The zero byte is marked special too, so this scan needs no separate test for the end of
        // the string.
        const char* run = s;
        while (!special[static_cast<unsigned char>(*s)]) ++s;
        out.append(run, static_cast<size_t>(s - run));
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c == 0) return;
        ++s;
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            // Only codes 1 to 31 come here, so two digits are enough: a tab, 9, becomes "&#09;"
            // and 31 becomes "&#31;".
            default: {
                // Two decimal digits, as the document writer gives them.
                const char ref[] = {'&', '#', static_cast<char>('0' + c / 10),
                                    static_cast<char>('0' + c % 10), ';'};
                out.append(ref, sizeof ref);
            }
        }
    }
}

}  // namespace

void AppendAttribute(std::string& out, const char* name, const char* value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscaped(out, value);
    out += '"';
}

void ChildText::Begin(const char* tag) {
    Clear();
    tag_ = tag;
    head_ += "\t<";
    head_ += tag;
}

LeafText ChildText::Child(const char* tag) {
    kids_ += "\t\t<";
    kids_ += tag;
    return LeafText(kids_);
}

void ChildText::Clear() {
    head_.clear();
    kids_.clear();
    whole_ = false;
}

void ChildText::AppendTo(std::string& out) {
    if (whole_) {
        out += head_;
        return;
    }
    out += head_;
    if (kids_.empty()) {
        out += " />\n";
        return;
    }
    out += ">\n";
    out += kids_;
    out += "\t</";
    out += tag_;
    out += ">\n";
}

int WriteChildren(const std::string& path, bool sync, const char* rootTag, size_t count,
                  const std::function<bool(size_t, ChildText&)>& make) {
    try {
        bool gaveUp = false;
        ChildText child;
        std::string text;
        const std::string root(rootTag);
        const bool written = WriteTextFile(path, sync, [&](TextFileWriter& out) {
            bool open = false;
            for (size_t i = 0; i < count; ++i) {
                child.Clear();
                if (!make(i, child)) {
                    // Tells a refusal by make from a failed write, since WriteTextFile returns
                    // false for both.
                    gaveUp = true;
                    return false;
                }
                if (child.Empty()) continue;
                text.clear();
                // The root's start tag waits for the first child that is not empty, so a root
                // without any ends up as one self-closing tag.
                if (!open) {
                    text += '<';
                    text += root;
                    text += ">\n";
                    open = true;
                }
                child.AppendTo(text);
                out.Write(text.data(), text.size());
            }
            text = open ? "</" + root + ">\n" : "<" + root + " />\n";
            out.Write(text.data(), text.size());
            return true;
        });
        return written ? 1 : gaveUp ? -1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // namespace Xml
}  // namespace QzLib
