#include "datadef/host/qzlib/Xml.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/StringUtility.h"
#include "datadef/host/qzlib/XmlFlatImpl.h"
#include "datadef/host/qzlib/XmlValueImpl.h"
#include "datadef/host/qzlib/XmlWriteImpl.h"

#include <pugixml.hpp>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <string.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace QzLib {
namespace Xml {

// The document and the text it was parsed from: parsing is done in place, so
// attribute values point into `buffer`, which must outlive `doc`.
struct XmlDocument {
    std::string buffer;
    pugi::xml_document doc;
    std::string lastError;
    bool outOfMemory = false;  // the load that made it ran out of memory
    // Whether elements nest deep enough to be written without indentation.
    // Known as a document is built (no element can be taken away); a loaded
    // one is measured when it is written.
    enum class Depth { Shallow, Deep, Unknown } depth = Depth::Shallow;
};

namespace {

// What a handle stands for after a load that ran out of memory: made at
// start-up, since making one then could fail too, and never destroyed, so
// that no thread can meet it half gone at exit.
std::shared_ptr<XmlDocument>* MakeOutOfMemory() {
    auto* doc = new std::shared_ptr<XmlDocument>(std::make_shared<XmlDocument>());
    (*doc)->lastError = "Out of memory";
    (*doc)->outOfMemory = true;
    return doc;
}
const std::shared_ptr<XmlDocument>* const gOutOfMemory = MakeOutOfMemory();

inline pugi::xml_node Node(void* p) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }

pugi::xml_node FirstElement(pugi::xml_node n) {
    while (n && n.type() != pugi::node_element) n = n.next_sibling();
    return n;
}

// ---------------------------------------------------------------------------
// Text encodings on load.

enum class SourceEncoding { Gbk, Utf8, Utf16LE, Utf16BE };

size_t Utf8SequenceLength(const std::string& s, size_t i);

bool IsValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t len = Utf8SequenceLength(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

bool StartsWith(const std::string& s, const char* prefix, size_t n) {
    return s.size() >= n && std::memcmp(s.data(), prefix, n) == 0;
}

char AsciiLowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The encoding named in an 8-bit XML declaration, lowered; "" when none.
std::string DeclaredEncoding(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    if (s.compare(i, 5, "<?xml") != 0) return std::string();
    size_t end = s.find("?>", i);
    if (end == std::string::npos || end - i > 1024) return std::string();
    size_t pos = s.find("encoding", i);
    if (pos == std::string::npos || pos > end) return std::string();
    pos += 8;
    while (pos < end && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\r' || s[pos] == '\n')) ++pos;
    if (pos >= end || s[pos] != '=') return std::string();
    ++pos;
    while (pos < end && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\r' || s[pos] == '\n')) ++pos;
    if (pos >= end || (s[pos] != '"' && s[pos] != '\'')) return std::string();
    char quote = s[pos++];
    size_t close = s.find(quote, pos);
    if (close == std::string::npos || close > end) return std::string();
    std::string name = s.substr(pos, close - pos);
    for (char& c : name) c = AsciiLowerChar(c);
    return name;
}

// Decides the encoding and drops a byte-order mark. Text without a mark or a
// declaration of UTF-8/UTF-16 is the library's own GBK.
SourceEncoding DetectEncoding(std::string& bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF", 3)) {
        bytes.erase(0, 3);
        return SourceEncoding::Utf8;
    }
    if (StartsWith(bytes, "\xFF\xFE", 2)) {
        bytes.erase(0, 2);
        return SourceEncoding::Utf16LE;
    }
    if (StartsWith(bytes, "\xFE\xFF", 2)) {
        bytes.erase(0, 2);
        return SourceEncoding::Utf16BE;
    }
    if (StartsWith(bytes, "<\0?\0", 4)) return SourceEncoding::Utf16LE;
    if (StartsWith(bytes, "\0<\0?", 4)) return SourceEncoding::Utf16BE;
    // A declaration alone is weaker evidence than a mark: text declared UTF-8
    // that is not UTF-8 at all was written as GBK by a tool that declared
    // the wrong encoding, and is read as GBK.
    // Text that declares no encoding is UTF-8 by XML's rule when it is valid
    // UTF-8; the library's own files always declare theirs.
    std::string declared = DeclaredEncoding(bytes);
    if ((declared.empty() || declared == "utf-8" || declared == "utf8") && IsValidUtf8(bytes))
        return SourceEncoding::Utf8;
    return SourceEncoding::Gbk;
}

// The library's rule for GBK text, the same on every platform: ASCII, or a
// lead byte 0x81-0xFE with a trail byte 0x40-0xFE other than 0x7F. GB18030
// adds four-byte sequences: 0x81-0xFE, 0x30-0x39, 0x81-0xFE, 0x30-0x39.
inline bool IsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool IsDigit(unsigned char c) { return c >= 0x30 && c <= 0x39; }

bool IsValidGbText(const std::string& s, bool fourByte) {
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (!IsLead(c) || i + 1 >= n) return false;
        const unsigned char t = static_cast<unsigned char>(s[i + 1]);
        if (t >= 0x40 && t <= 0xFE && t != 0x7F) {
            i += 2;
        } else if (fourByte && IsDigit(t) && i + 3 < n &&
                   IsLead(static_cast<unsigned char>(s[i + 2])) &&
                   IsDigit(static_cast<unsigned char>(s[i + 3]))) {
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

bool IsValidUtf16(const std::string& bytes, bool bigEndian) {
    if (bytes.size() % 2) return false;
    bool high = false;  // a high surrogate waits for its low half
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const unsigned a = static_cast<unsigned char>(bytes[i]);
        const unsigned b = static_cast<unsigned char>(bytes[i + 1]);
        const unsigned unit = bigEndian ? (a << 8 | b) : (b << 8 | a);
        const bool isHigh = unit >= 0xD800 && unit <= 0xDBFF;
        const bool isLow = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high != isLow) return false;
        high = isHigh;
    }
    return !high;
}

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not one.
size_t Utf8SequenceLength(const std::string& s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
                                : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return len;
}

// UTF-8 -> GBK. A character that GBK lacks, or a broken sequence, becomes "?"
// rather than losing the whole document.
std::string Utf8ToGbkLossy(const std::string& utf8) {
    std::string out;
    if (QzPlatform::Utf8ToGbk(utf8, out)) return out;
    out.clear();
    out.reserve(utf8.size());
    const size_t kChunk = 4096;
    size_t i = 0;
    while (i < utf8.size()) {
        // A chunk cut at a character boundary, converted whole when it can be.
        size_t end = i;
        bool broken = false;
        while (end < utf8.size() && end - i < kChunk) {
            size_t len = Utf8SequenceLength(utf8, end);
            if (len == 0) {
                broken = true;
                break;
            }
            end += len;
        }
        std::string piece;
        if (end > i && QzPlatform::Utf8ToGbk(utf8.substr(i, end - i), piece)) {
            out += piece;
        } else {
            for (size_t k = i; k < end;) {
                size_t len = Utf8SequenceLength(utf8, k);
                if (len == 1) {
                    out += utf8[k];
                } else if (QzPlatform::Utf8ToGbk(utf8.substr(k, len), piece)) {
                    out += piece;
                } else {
                    out += '?';
                }
                k += len;
            }
        }
        i = end;
        if (broken) {
            out += '?';
            ++i;
        }
    }
    return out;
}

std::string Utf16ToGbkLossy(const std::string& bytes, bool bigEndian) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned char a = static_cast<unsigned char>(bytes[i]);
        unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
        text.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    std::string out;
    if (QzPlatform::Utf16ToGbk(text, out)) return out;
    out.clear();
    out.reserve(text.size() * 2);
    const size_t kChunk = 2048;
    std::string piece;
    for (size_t i = 0; i < text.size();) {
        size_t end = std::min(text.size(), i + kChunk);
        // Never cut a surrogate pair.
        if (end < text.size() && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) ++end;
        if (QzPlatform::Utf16ToGbk(text.substr(i, end - i), piece)) {
            out += piece;
        } else {
            for (size_t k = i; k < end;) {
                size_t len = (text[k] >= 0xD800 && text[k] <= 0xDBFF && k + 1 < end) ? 2 : 1;
                if (text[k] < 0x80)
                    out += static_cast<char>(text[k]);
                else if (QzPlatform::Utf16ToGbk(text.substr(k, len), piece))
                    out += piece;
                else
                    out += '?';
                k += len;
            }
        }
        i = end;
    }
    return out;
}

// The parser turns a character reference into UTF-8 bytes; in a GBK document
// a reference above ASCII must become the character's GBK bytes instead ("?"
// when GBK lacks it). References to ASCII are left for the parser.
void GbkCharacterReferences(std::string& text) {
    size_t pos = text.find("&#");
    if (pos == std::string::npos) return;
    std::string out;
    size_t start = 0;
    bool replaced = false;
    while (pos != std::string::npos) {
        size_t p = pos + 2;
        bool hex = p < text.size() && text[p] == 'x';
        if (hex) ++p;
        uint32_t cp = 0;
        size_t digits = 0;
        for (; p < text.size(); ++p, ++digits) {
            char c = text[p];
            int d = (c >= '0' && c <= '9') ? c - '0'
                    : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (hex && c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            if (d < 0) break;
            if (cp <= 0x10FFFF) cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
        if (digits == 0 || p >= text.size() || text[p] != ';' || cp < 0x80) {
            pos = text.find("&#", pos + 2);
            continue;
        }
        if (!replaced) out.reserve(text.size());
        replaced = true;
        out.append(text, start, pos - start);
        std::u16string unit;
        if (cp > 0xFFFF && cp <= 0x10FFFF) {
            unit.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            unit.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else if (cp <= 0xFFFF && (cp < 0xD800 || cp > 0xDFFF)) {
            unit.push_back(static_cast<char16_t>(cp));
        }
        std::string gbk;
        if (!unit.empty() && QzPlatform::Utf16ToGbk(unit, gbk))
            out += gbk;
        else
            out += '?';
        start = p + 1;
        pos = text.find("&#", start);
    }
    if (!replaced) return;
    out.append(text, start, std::string::npos);
    text.swap(out);
}

// ---------------------------------------------------------------------------
// Numbers from attribute text.

// The deepest nesting of elements below `root` (walked without recursion).
size_t MaxDepth(pugi::xml_node root, size_t stopAt) {
    size_t depth = 0, deepest = 0;
    pugi::xml_node n = root.first_child();
    if (!n) return 0;
    depth = 1;
    while (n) {
        if (depth > deepest) {
            deepest = depth;
            if (deepest >= stopAt) return deepest;
        }
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        while (n && !n.next_sibling() && n != root) {
            n = n.parent();
            --depth;
        }
        if (!n || n == root) break;
        n = n.next_sibling();
    }
    return deepest;
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

// Indentation grows with depth; a document nested this deep is written without
// it so that its size stays that of its content.
constexpr size_t kRawDepth = 64;

// Whether `node` lies kRawDepth levels down (the root is level 1): a walk up
// of at most that many steps.
bool ReachesRawDepth(pugi::xml_node node) {
    size_t level = 0;
    for (pugi::xml_node n = node; n && n.type() != pugi::node_document; n = n.parent())
        if (++level >= kRawDepth) return true;
    return false;
}

unsigned SaveFlags(const XmlDocument& doc) {
    const bool deep = doc.depth == XmlDocument::Depth::Unknown
                          ? MaxDepth(doc.doc, kRawDepth) >= kRawDepth
                          : doc.depth == XmlDocument::Depth::Deep;
    return pugi::format_no_declaration | (deep ? pugi::format_raw : pugi::format_indent);
}

// pugixml's output handed to the file writer.
class DocumentToFile : public pugi::xml_writer {
public:
    explicit DocumentToFile(TextFileWriter& out) : out_(out) {}
    void write(const void* data, size_t size) override {
        out_.Write(static_cast<const char*>(data), size);
    }

private:
    TextFileWriter& out_;
};

}  // namespace

// ---------------------------------------------------------------------------

XmlNode::XmlNode() : doc_(std::make_shared<XmlDocument>()) {}

XmlNode::XmlNode(const char* tag) : doc_(std::make_shared<XmlDocument>()) {
    if (tag && *tag) node_ = doc_->doc.append_child(tag).internal_object();
}

XmlNode::XmlNode(const std::string& tag) : XmlNode(tag.c_str()) {}

int XmlNode::LoadBytes(std::string bytes) {
    try {
        auto doc = std::make_shared<XmlDocument>();
        doc->depth = XmlDocument::Depth::Unknown;
        switch (DetectEncoding(bytes)) {
            case SourceEncoding::Gbk: doc->buffer.swap(bytes); break;
            case SourceEncoding::Utf8: doc->buffer = Utf8ToGbkLossy(bytes); break;
            case SourceEncoding::Utf16LE: doc->buffer = Utf16ToGbkLossy(bytes, false); break;
            case SourceEncoding::Utf16BE: doc->buffer = Utf16ToGbkLossy(bytes, true); break;
        }
        bytes = std::string();
        GbkCharacterReferences(doc->buffer);
        // The bytes are taken as they are (GBK passes through unchanged).
        pugi::xml_parse_result result = doc->doc.load_buffer_inplace(
            &doc->buffer[0], doc->buffer.size(), pugi::parse_default, pugi::encoding_utf8);
        if (result.status == pugi::status_out_of_memory) throw std::bad_alloc();
        pugi::xml_node root = doc->doc.document_element();
        doc_ = doc;
        if (!result || !root) {
            doc->lastError = QzLib::StringUtility::Format(
                "%s at offset %lld", result ? "No document element found" : result.description(),
                static_cast<long long>(result.offset));
            node_ = nullptr;
            return 0;
        }
        node_ = root.internal_object();
        return 1;
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
}

int XmlNode::OutOfMemory() {
    doc_ = *gOutOfMemory;  // no allocation
    node_ = nullptr;
    return 0;
}

int XmlNode::RanOutOfMemory() const { return doc_ && doc_->outOfMemory ? 1 : 0; }

bool IsAttributeName(const char* name) {
    if (!name || !*name) return false;
    // Decided by the parser that reads the files back, so that what passes is
    // exactly what reads back as itself.
    try {
        std::string text = "<p ";
        text += name;
        text += "=\"\"/>";
        pugi::xml_document doc;
        if (!doc.load_buffer_inplace(&text[0], text.size(), pugi::parse_default, pugi::encoding_utf8))
            return false;
        pugi::xml_attribute attr = doc.document_element().first_attribute();
        return attr && !attr.next_attribute() && std::strcmp(attr.name(), name) == 0;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool HasValidEncoding(const std::string& text) {
    if (StartsWith(text, "\xEF\xBB\xBF", 3)) return IsValidUtf8(text.substr(3));
    if (StartsWith(text, "\xFF\xFE", 2)) return IsValidUtf16(text.substr(2), false);
    if (StartsWith(text, "\xFE\xFF", 2)) return IsValidUtf16(text.substr(2), true);
    if (StartsWith(text, "<\0?\0", 4)) return IsValidUtf16(text, false);
    if (StartsWith(text, "\0<\0?", 4)) return IsValidUtf16(text, true);
    const std::string declared = DeclaredEncoding(text);
    if (declared == "utf-8" || declared == "utf8") return IsValidUtf8(text);
    if (declared.empty()) return IsValidUtf8(text) || IsValidGbText(text, false);
    // Any other declaration is read as the library's own text.
    return IsValidGbText(text, declared == "gb18030");
}

int XmlNode::LoadFile(const std::string& path) {
    std::string bytes;
    try {
        if (!QzPlatform::ReadWholeFile(path, bytes)) {
            auto doc = std::make_shared<XmlDocument>();
            doc->lastError = "Cannot read file " + path;
            doc_ = doc;
            node_ = nullptr;
            return 0;
        }
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    return LoadBytes(std::move(bytes));
}

namespace {

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// What a piece holds that matters before it is parsed: a NUL byte, markup
// other than elements ("<!", "<?"), or a character reference ("&#"). One pass
// over the bytes: 16 at a time are compared with the second bytes of those
// pairs, which are rare in list files.
struct PieceMarks {
    bool other = false;      // NUL, "<!" or "<?"
    bool reference = false;  // "&#"
};

void CheckPair(const char* p, size_t i, PieceMarks& marks) {
    const char c = p[i];
    if (c == '\0')
        marks.other = true;
    else if (i > 0 && c == '#')
        marks.reference = marks.reference || p[i - 1] == '&';
    else if (i > 0 && (c == '!' || c == '?'))
        marks.other = marks.other || p[i - 1] == '<';
}

PieceMarks MarksOf(const char* p, size_t n) {
    PieceMarks marks;
    size_t i = 0;
#ifdef __SSE2__
    const __m128i nul = _mm_setzero_si128(), bang = _mm_set1_epi8('!'), ask = _mm_set1_epi8('?'),
                  hash = _mm_set1_epi8('#');
    for (; i + 16 <= n && !marks.other; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, nul), _mm_cmpeq_epi8(v, bang)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, ask), _mm_cmpeq_epi8(v, hash)));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        while (mask) {
            CheckPair(p, i + static_cast<size_t>(QzLib::LowestBit(mask)), marks);
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n && !marks.other; ++i)
        if (p[i] == '\0' || p[i] == '!' || p[i] == '?' || p[i] == '#') CheckPair(p, i, marks);
    return marks;
}

}  // namespace

// The piece reader: the text after the root's start tag is cut just before a
// child's start tag that opens a line one tab deep ("\n\t<"), and each piece
// is parsed on its own as a fragment. A cut that is not between two children
// (inside a value, a comment or a nested element) leaves a piece that fails to
// parse, and the whole file is then left to LoadFile. What the parser treats
// differently at the top of a fragment (a document type, a NUL byte ending
// the text) and what it would do to the whole text first (another encoding)
// is left to LoadFile as well.
class PieceReader {
public:
    PieceReader(const char* rootTag, const std::function<void(iterator&)>& each,
                const std::function<void(const FlatElement&)>* flat)
        : tag_(rootTag), each_(each), flat_(flat) {}

    int Read(const std::string& path) {
        QzPlatform::Env* env = QzPlatform::CurrentEnv();
        const int fd = env->Open(QzPlatform::NativePath(path).c_str(), QzPlatform::kOpenRead, 0);
        if (fd < 0) return 0;
        int answer = -1;
        bool failed = false;
        try {
            answer = Pump(env, fd, failed);
        } catch (const std::bad_alloc&) {
            answer = -1;
        }
        const int saved = errno;
        env->Close(fd);
        errno = saved;
        return failed ? 0 : answer;
    }

    // The same for text in memory (a copy is read, the text is not changed).
    int ReadText(const char* text, size_t size) {
        try {
            buffer_.reset(new char[size ? size : 1]);
            if (size) std::memcpy(buffer_.get(), text, size);
            size_ = len_ = size;
            return Take(true) ? 1 : -1;
        } catch (const std::bad_alloc&) {
            return -1;
        }
    }

    // Tolerant reads (SalvageChildrenFlat): the same pieces, cut at every
    // child, each read on its own; a piece that does not read is counted and
    // passed over.
    void SetSalvage(SalvageCounts* counts) { salvage_ = counts; }

private:
    static constexpr size_t kBlock = size_t(1) << 20;  // one read
    static constexpr size_t kPiece = size_t(1) << 16;  // text parsed at once

    int Pump(QzPlatform::Env* env, int fd, bool& failed) {
        for (;;) {
            // Room for one more read; the text grows past a piece only while
            // no cut is found in it.
            if (size_ < len_ + kBlock) {
                const size_t size = std::max(len_ + kBlock, 2 * size_);
                std::unique_ptr<char[]> bigger(new char[size]);
                if (len_) std::memcpy(bigger.get(), buffer_.get(), len_);
                buffer_ = std::move(bigger);
                size_ = size;
            }
            const QzPlatform::IoCount r = env->Read(fd, buffer_.get() + len_, kBlock);
            if (r < 0) {
                if (errno == EINTR) continue;
                failed = true;
                return 0;
            }
            const bool eof = r == 0;
            len_ += static_cast<size_t>(r);
            if (!Take(eof)) return -1;
            if (eof) return 1;
            // What is left moves to the front.
            if (pos_ > 0) {
                std::memmove(buffer_.get(), buffer_.get() + pos_, len_ - pos_);
                len_ -= pos_;
                searchFrom_ = searchFrom_ > pos_ ? searchFrom_ - pos_ : 0;
                pos_ = 0;
            }
        }
    }

    // Parses what can be parsed of the text read so far; false when the file
    // is not in the form this reader takes.
    bool Take(bool eof) {
        if (salvage_) return SalvageTake(eof);
        if (!headDone_) {
            const int head = Head(eof);
            if (head <= 0) return head == 0 && !eof;
        }
        for (;;) {
            size_t from = std::max(pos_ + kPiece, searchFrom_);
            const char* found = nullptr;
            if (from + 3 < len_) {
                const char* p = buffer_.get() + from;
                const char* end = buffer_.get() + len_;
                while ((p = QzLib::FindBytes(p, end - p, "\n\t<", 3)) != nullptr) {
                    if (p + 3 >= end) break;
                    if (p[3] != '/') {
                        found = p + 2;
                        break;
                    }
                    p += 3;
                }
            }
            if (!found) break;
            const size_t cut = static_cast<size_t>(found - buffer_.get());
            if (!Piece(pos_, cut)) return false;
            pos_ = searchFrom_ = cut;
        }
        searchFrom_ = std::max(searchFrom_, len_ > 3 ? len_ - 3 : 0);
        if (!eof) return true;
        // The end: the root's end tag, then nothing but blanks.
        const char* begin = buffer_.get() + pos_;
        const char* last = QzLib::FindLastByte(begin, len_ - pos_, '<');
        if (!last) return false;
        const char* end = buffer_.get() + len_;
        const char* p = last;
        if (end - p < static_cast<ptrdiff_t>(tag_.size() + 2) || p[1] != '/' ||
            std::memcmp(p + 2, tag_.data(), tag_.size()) != 0)
            return false;
        p += 2 + tag_.size();
        while (p < end && IsXmlSpace(*p)) ++p;
        if (p == end || *p != '>') return false;
        for (++p; p < end; ++p)
            if (!IsXmlSpace(*p)) return false;
        return Piece(pos_, static_cast<size_t>(last - buffer_.get()));
    }

    // The declaration and the root's start tag: 1 when read (pos_ after it), 0
    // when more text is needed, -1 when the file is not in this form.
    int Head(bool eof) {
        const char* b = buffer_.get();
        const size_t n = len_;
        if (n >= 2 && ((b[0] == '\xEF' && n >= 3 && b[1] == '\xBB' && b[2] == '\xBF') ||
                       (b[0] == '\xFF' && b[1] == '\xFE') || (b[0] == '\xFE' && b[1] == '\xFF') ||
                       b[0] == '\0' || (b[0] == '<' && b[1] == '\0')))
            return -1;
        size_t i = 0;
        while (i < n && IsXmlSpace(b[i])) ++i;
        if (i + 5 <= n && std::memcmp(b + i, "<?xml", 5) == 0) {
            const char* close = QzLib::FindBytes(b + i, n - i, "?>", 2);
            if (!close) return n < 65536 && !eof ? 0 : -1;
            i = static_cast<size_t>(close - b) + 2;
            while (i < n && IsXmlSpace(b[i])) ++i;
        }
        if (i + tag_.size() + 2 > n) return n < 65536 && !eof ? 0 : -1;
        if (b[i] != '<' || std::memcmp(b + i + 1, tag_.data(), tag_.size()) != 0) return -1;
        size_t j = i + 1 + tag_.size();
        if (b[j] != '>' && !IsXmlSpace(b[j])) return -1;
        // The end of the start tag, past quoted values.
        for (; j < n && b[j] != '>'; ++j) {
            if (b[j] == '"' || b[j] == '\'') {
                const char* q = static_cast<const char*>(std::memchr(b + j + 1, b[j], n - j - 1));
                if (!q) break;
                j = static_cast<size_t>(q - b);
            }
        }
        if (j >= n) return n < 65536 && !eof ? 0 : -1;
        if (b[j - 1] == '/') return -1;  // an empty root: rare, LoadFile reads it
        // The head read on its own, closed, must be what LoadFile would see.
        std::string head(b, j + 1);
        if (std::memchr(head.data(), '\0', head.size())) return -1;
        // Only text declared GBK or GB18030 is taken as it stands; text that
        // declares nothing may be UTF-8, which only the whole text can tell.
        const std::string declared = DeclaredEncoding(head);
        if (declared != "gbk" && declared != "gb18030" && declared != "gb2312") return -1;
        head += "</";
        head += tag_;
        head += '>';
        GbkCharacterReferences(head);
        pugi::xml_document doc;
        if (!doc.load_buffer_inplace(&head[0], head.size(), pugi::parse_default, pugi::encoding_utf8) ||
            tag_ != doc.document_element().name())
            return -1;
        headDone_ = true;
        pos_ = searchFrom_ = j + 1;
        return 1;
    }

    // Parses the children in [from, to) and hands them over.
    bool Piece(size_t from, size_t to) {
        if (to <= from) return true;
        char* text = buffer_.get() + from;
        size_t size = to - from;
        // The plain reader declines any piece holding what the marks below
        // look for.
        if (flat_ && scanner_.Scan(text, size)) {
            for (FlatElement e = scanner_.First(); e.IsValid(); e = e.NextSibling()) (*flat_)(e);
            return true;
        }
        const PieceMarks marks = MarksOf(text, size);
        if (marks.other) return false;
        auto doc = std::make_shared<XmlDocument>();
        if (marks.reference) {
            doc->buffer.assign(text, size);
            GbkCharacterReferences(doc->buffer);
            text = &doc->buffer[0];
            size = doc->buffer.size();
        }
        if (!doc->doc.load_buffer_inplace(text, size, pugi::parse_default | pugi::parse_fragment,
                                          pugi::encoding_utf8))
            return false;
        for (pugi::xml_node n = FirstElement(doc->doc.first_child()); n;
             n = FirstElement(n.next_sibling())) {
            iterator it(XmlNode(doc, n.internal_object()));
            each_(it);
        }
        return true;
    }

    // ---- tolerant reads ----------------------------------------------------
    // A child is found again where a line begins with a start tag one tab
    // deep, as the library writes every child (nested elements are deeper),
    // or, at another depth, with the child's own start tag: a line break, a
    // few blanks, "<", the tag and a blank, "/" or ">".
    static constexpr size_t kMaxIndent = 64;
    // A stretch of text in which no child begins is dropped, counted, once it
    // is this long, so that a hostile file cannot make the reader hold it all.
    static constexpr size_t kMaxStretch = size_t(16) << 20;

    static bool IsIndent(char c) { return c == ' ' || c == '\t' || c == '\r'; }
    bool EndsTag(char c) const { return IsXmlSpace(c) || c == '/' || c == '>'; }

    // The start of the first child line at or after `from`: its "<". npos
    // when there is none in what was read; `undecided` is then where a search
    // must start again once more text is read.
    size_t FindChildLine(size_t from, bool eof, size_t& undecided) const {
        const char* b = buffer_.get();
        const size_t need = tag_.size() + 2;  // "<", the tag, one more byte
        undecided = len_;
        for (size_t i = from; i < len_;) {
            const char* nl = static_cast<const char*>(std::memchr(b + i, '\n', len_ - i));
            if (!nl) break;
            const size_t line = static_cast<size_t>(nl - b);
            size_t j = line + 1;
            const size_t indentEnd = j + kMaxIndent;
            while (j < len_ && j < indentEnd && IsIndent(b[j])) ++j;
            if (j == len_ || (b[j] == '<' && j + need > len_)) {
                // At the end, a child line cut short is one.
                if (eof && j < len_) return j;
                undecided = line;
                break;
            }
            // One tab deep, any element (the cut of the piece reader); at
            // another depth, the child's tag.
            const bool oneTab = j == line + 2 && b[line + 1] == '\t';
            if (b[j] == '<' &&
                (oneTab ? IsNameStart(b[j + 1])
                        : std::memcmp(b + j + 1, tag_.data(), tag_.size()) == 0 &&
                              EndsTag(b[j + 1 + tag_.size()])))
                return j;
            i = line + 1;
        }
        return std::string::npos;
    }

    // Start tags of the child in [from, to): songs a damaged stretch took with it.
    size_t StartTags(size_t from, size_t to) const {
        size_t count = 0;
        const char* b = buffer_.get();
        const size_t need = tag_.size() + 2;
        for (size_t i = from; i + need <= to;) {
            const char* lt = static_cast<const char*>(std::memchr(b + i, '<', to - i));
            if (!lt) break;
            const size_t k = static_cast<size_t>(lt - b);
            if (k + need <= to && std::memcmp(lt + 1, tag_.data(), tag_.size()) == 0 &&
                EndsTag(lt[1 + tag_.size()]))
                ++count;
            i = k + 1;
        }
        return count;
    }

    // The declaration and the root's start tag of a file that may be damaged:
    // 1 when the children start at pos_ (after the start tag, or at the first
    // byte when there is no readable start tag), 0 when more text is needed,
    // -1 when the file is another kind (another root, UTF-16 text).
    int SalvageHead(bool eof) {
        const char* b = buffer_.get();
        const size_t n = len_;
        // Too little text to decide: more, unless there is no more.
        auto undecided = [&] { return !eof && n < 65536 ? 0 : StartAt(0); };
        if (n < 4 && !eof) return 0;
        if (n >= 2 && ((b[0] == '\xFF' && b[1] == '\xFE') || (b[0] == '\xFE' && b[1] == '\xFF') ||
                       (b[0] == '\0' && b[1] == '<') || (b[0] == '<' && b[1] == '\0')))
            return -1;
        size_t i = 0;
        bool utf8 = n >= 3 && std::memcmp(b, "\xEF\xBB\xBF", 3) == 0;
        if (utf8) i = 3;
        while (i < n && IsXmlSpace(b[i])) ++i;
        if (i + 5 <= n && std::memcmp(b + i, "<?xml", 5) == 0) {
            const size_t span = std::min(n - i, size_t(1024));
            const char* close = QzLib::FindBytes(b + i, span, "?>", 2);
            // No end to the declaration: the children are looked for from the
            // first byte.
            if (!close) return span < 1024 ? undecided() : StartAt(0);
            const std::string declared =
                DeclaredEncoding(std::string(b + i, static_cast<size_t>(close - b) + 2 - i));
            utf8 = utf8 || declared == "utf-8" || declared == "utf8";
            i = static_cast<size_t>(close - b) + 2;
            while (i < n && IsXmlSpace(b[i])) ++i;
        }
        utf8_ = utf8;
        if (i + 1 >= n) return undecided();
        if (b[i] != '<' || !IsNameStart(b[i + 1])) return StartAt(0);
        size_t j = i + 1;
        while (j < n && j - i < 256 && (IsNameStart(b[j]) || (b[j] >= '0' && b[j] <= '9') ||
                                        b[j] == '-' || b[j] == '.'))
            ++j;
        if (j >= n) return undecided();
        if (!EndsTag(b[j])) return StartAt(0);
        if (j - i - 1 != tag_.size() || std::memcmp(b + i + 1, tag_.data(), tag_.size()) != 0)
            return -1;
        // The end of the start tag, past quoted values; the children start
        // after it.
        const size_t limit = std::min(n, j + 65536);
        for (; j < limit && b[j] != '>'; ++j) {
            if (b[j] == '"' || b[j] == '\'') {
                const char* q = static_cast<const char*>(std::memchr(b + j + 1, b[j], limit - j - 1));
                if (!q) break;
                j = static_cast<size_t>(q - b);
            }
        }
        if (j >= limit) return undecided();
        return StartAt(j + 1);
    }

    static bool IsNameStart(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
    }

    // The children are looked for from `at`, which is no child line.
    int StartAt(size_t at) {
        headDone_ = true;
        pos_ = searchFrom_ = at;
        stretchAtChild_ = false;
        return 1;
    }

    bool SalvageTake(bool eof) {
        if (!headDone_) {
            const int head = SalvageHead(eof);
            if (head < 0) return false;
            if (head == 0) return true;
        }
        for (;;) {
            size_t undecided = len_;
            const size_t at = FindChildLine(std::max(searchFrom_, pos_), eof, undecided);
            if (at == std::string::npos) {
                searchFrom_ = std::max(pos_, undecided);
                break;
            }
            Stretch(pos_, at);
            pos_ = searchFrom_ = at;
            stretchAtChild_ = true;
        }
        if (!eof) {
            if (len_ - pos_ > kMaxStretch) {
                // Read as it stands, keeping the tail in which a child line
                // may be starting.
                const size_t keep = std::min(len_ - pos_, kMaxIndent + tag_.size() + 2);
                Stretch(pos_, len_ - keep);
                pos_ = searchFrom_ = len_ - keep;
                stretchAtChild_ = false;
            }
            return true;
        }
        // The end: the root's end tag, when it is there, is not a child.
        size_t to = len_;
        const char* begin = buffer_.get() + pos_;
        if (const char* last = QzLib::FindLastByte(begin, len_ - pos_, '<')) {
            const char* end = buffer_.get() + len_;
            const char* p = last;
            if (end - p >= static_cast<ptrdiff_t>(tag_.size() + 2) && p[1] == '/' &&
                std::memcmp(p + 2, tag_.data(), tag_.size()) == 0) {
                p += 2 + tag_.size();
                while (p < end && IsXmlSpace(*p)) ++p;
                if (p < end && *p == '>') {
                    for (++p; p < end && IsXmlSpace(*p);) ++p;
                    if (p == end) to = static_cast<size_t>(last - buffer_.get());
                }
            }
        }
        Stretch(pos_, to);
        pos_ = len_;
        return true;
    }

    // One stretch of the children: from a child line, its first element is
    // handed over when it reads; anything else in it is damage.
    void Stretch(size_t from, size_t to) {
        if (to <= from) return;
        const bool atChild = stretchAtChild_;
        bool blank = true;
        for (size_t i = from; i < to && blank; ++i) blank = IsXmlSpace(buffer_.get()[i]);
        if (blank) return;
        // Start tags counted before the text is changed in place.
        const size_t tags = StartTags(from, to);
        size_t used = 0;
        if (atChild && ReadFirstChild(from, to, used)) {
            ++salvage_->read;
            if (tags > 1) salvage_->skipped += tags - 1;
            return;
        }
        salvage_->skipped += std::max<size_t>(1, tags);
    }

    // Reads the element at the start of [from, to) and hands it over; false
    // when it does not read.
    bool ReadFirstChild(size_t from, size_t to, size_t& used) {
        char* text = buffer_.get() + from;
        size_t size = to - from;
        std::string converted;
        if (utf8_) {
            converted = Utf8ToGbkLossy(std::string(text, size));
            text = &converted[0];
            size = converted.size();
        }
        if (flat_ && scanner_.ScanFirst(text, size, used)) {
            (*flat_)(scanner_.First());
            return true;
        }
        // The parser takes the stretch whole, up to a zero byte (the end of
        // its text), and gives its first element.
        if (const void* nul = std::memchr(text, '\0', size))
            size = static_cast<size_t>(static_cast<const char*>(nul) - text);
        auto doc = std::make_shared<XmlDocument>();
        doc->buffer.assign(text, size);
        GbkCharacterReferences(doc->buffer);
        if (!doc->doc.load_buffer_inplace(&doc->buffer[0], doc->buffer.size(),
                                          pugi::parse_default | pugi::parse_fragment,
                                          pugi::encoding_utf8))
            return false;
        pugi::xml_node first = doc->doc.first_child();
        if (first.type() != pugi::node_element) return false;
        iterator it(XmlNode(doc, first.internal_object()));
        each_(it);
        return true;
    }

    std::string tag_;
    const std::function<void(iterator&)>& each_;
    const std::function<void(const FlatElement&)>* flat_;
    SalvageCounts* salvage_ = nullptr;
    bool utf8_ = false;             // tolerant reads: the text is UTF-8
    bool stretchAtChild_ = false;   // tolerant reads: the text at pos_ is a child line
    FlatScanner scanner_;
    std::unique_ptr<char[]> buffer_;
    size_t size_ = 0;        // of buffer_
    size_t len_ = 0;         // bytes of buffer_ that hold text
    size_t pos_ = 0;         // the text before this is handed over
    size_t searchFrom_ = 0;  // no cut lies before this
    bool headDone_ = false;
};

int XmlNode::ReadChildren(const std::string& path, const char* rootTag,
                          const std::function<void(iterator&)>& each) {
    return ReadChildrenFlat(path, rootTag, each, {});
}

int ReadChildrenFlat(const std::string& path, const char* rootTag,
                     const std::function<void(iterator&)>& each,
                     const std::function<void(const FlatElement&)>& flat) {
    if (!rootTag || !*rootTag) return -1;
    try {
        PieceReader reader(rootTag, each, flat ? &flat : nullptr);
        return reader.Read(path);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int ReadChildrenFlatFromText(const char* text, size_t size, const char* rootTag,
                             const std::function<void(iterator&)>& each,
                             const std::function<void(const FlatElement&)>& flat) {
    if (!text || !rootTag || !*rootTag) return -1;
    try {
        PieceReader reader(rootTag, each, flat ? &flat : nullptr);
        return reader.ReadText(text, size);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int SalvageChildrenFlat(const std::string& path, const char* rootTag,
                        const std::function<void(iterator&)>& each,
                        const std::function<void(const FlatElement&)>& flat, SalvageCounts& counts) {
    counts = SalvageCounts();
    if (!rootTag || !*rootTag) return -1;
    PieceReader reader(rootTag, each, flat ? &flat : nullptr);
    reader.SetSalvage(&counts);
    return reader.Read(path);
}

int SalvageChildrenFlatFromText(const char* text, size_t size, const char* rootTag,
                                const std::function<void(iterator&)>& each,
                                const std::function<void(const FlatElement&)>& flat,
                                SalvageCounts& counts) {
    counts = SalvageCounts();
    if (!text || !rootTag || !*rootTag) return -1;
    PieceReader reader(rootTag, each, flat ? &flat : nullptr);
    reader.SetSalvage(&counts);
    return reader.ReadText(text, size);
}

int XmlNode::loadString(const char* text) {
    try {
        if (!text) {
            auto doc = std::make_shared<XmlDocument>();
            doc->lastError = "No text";
            doc_ = doc;
            node_ = nullptr;
            return 0;
        }
        std::string bytes(text);
        return LoadBytes(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
}

int XmlNode::loadString(const std::string& text) {
    try {
        std::string bytes(text);
        return LoadBytes(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
}

std::string XmlNode::ToString() const {
    pugi::xml_node root = doc_->doc.document_element();
    if (!root) return std::string();
    StringWriter writer;
    writer.text = kDeclaration;
    doc_->doc.save(writer, "\t", SaveFlags(*doc_), pugi::encoding_utf8);
    FourByteFinder finder;
    finder.Feed(writer.text.data() + (sizeof kDeclaration - 1), writer.text.size() - (sizeof kDeclaration - 1));
    if (finder.Found()) writer.text.replace(0, sizeof kDeclaration - 1, kDeclaration18030);
    return std::move(writer.text);
}

int XmlNode::WriteFile(const std::string& path, bool sync) const {
    // The text goes to the file as it is made, without a copy of the whole.
    try {
        if (!doc_->doc.document_element()) return 0;
        const unsigned flags = SaveFlags(*doc_);
        const bool written = WriteTextFile(path, sync, [&](TextFileWriter& writer) {
            DocumentToFile text(writer);
            doc_->doc.save(text, "\t", flags, pugi::encoding_utf8);
            return true;
        });
        return written ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

bool ChildText::Take(const XmlNode& element) {
    Clear();
    if (!element.node_) return true;
    // Its own levels below the root's child it stands for: from the level at
    // which the writer stops indenting, the document is written without.
    const pugi::xml_node node = Node(element.node_);
    if (2 + MaxDepth(node, kRawDepth) >= kRawDepth) return false;
    StringWriter writer;
    writer.text.swap(head_);
    node.print(writer, "\t", pugi::format_indent, pugi::encoding_utf8, 1);
    head_.swap(writer.text);
    whole_ = true;
    return true;
}

int XmlNode::SaveFile(const std::string& path) const { return WriteFile(path, true); }

int XmlNode::SaveFileUnflushed(const std::string& path) const { return WriteFile(path, false); }

int XmlNode::IsValid() const { return node_ != nullptr; }

std::string XmlNode::TagName() const { return node_ ? Node(node_).name() : std::string(); }

XmlNode XmlNode::AppendChild(const CStr& tag) {
    if (!node_) return XmlNode(doc_, nullptr);
    pugi::xml_node child = Node(node_).append_child(tag.c_str());
    if (child && doc_->depth == XmlDocument::Depth::Shallow && ReachesRawDepth(child))
        doc_->depth = XmlDocument::Depth::Deep;
    return XmlNode(doc_, child.internal_object());
}

XmlNode XmlNode::FirstChildren(const CStr& tag) const {
    if (!node_) return XmlNode(doc_, nullptr);
    return XmlNode(doc_, Node(node_).child(tag.c_str()).internal_object());
}

std::vector<XmlNode> XmlNode::FindChildren(const CStr& tag) const {
    std::vector<XmlNode> out;
    if (!node_) return out;
    for (pugi::xml_node n = Node(node_).child(tag.c_str()); n; n = n.next_sibling(tag.c_str()))
        out.push_back(XmlNode(doc_, n.internal_object()));
    return out;
}

iterator XmlNode::ChildBegin() const {
    if (!node_) return iterator(XmlNode(doc_, nullptr));
    return iterator(XmlNode(doc_, FirstElement(Node(node_).first_child()).internal_object()));
}

iterator XmlNode::ChildEnd() const { return iterator(XmlNode(doc_, nullptr)); }

iterator& iterator::operator++() {
    if (node_.node_)
        node_.node_ = FirstElement(Node(node_.node_).next_sibling()).internal_object();
    return *this;
}

int XmlNode::SetAttrText(const char* name, const char* value) {
    if (!node_ || !*name) return 0;
    pugi::xml_node n = Node(node_);
    pugi::xml_attribute attr = n.attribute(name);
    if (!attr) attr = n.append_attribute(name);
    return attr && attr.set_value(value) ? 1 : 0;
}

int XmlNode::_SetAttr(const CStr& name, const CStr& value) { return SetAttrText(name.c_str(), value.c_str()); }

int XmlNode::AppendAttrText(const char* name, const char* value) {
    if (!node_ || !*name) return 0;
    pugi::xml_attribute attr = Node(node_).append_attribute(name);
    return attr && attr.set_value(value) ? 1 : 0;
}

int XmlNode::HasAttributes() const { return node_ && Node(node_).first_attribute() ? 1 : 0; }

const char* XmlNode::FindAttr(const char* name) const {
    if (!node_) return nullptr;
    pugi::xml_attribute attr = Node(node_).attribute(name);
    return attr ? attr.value() : nullptr;
}

int XmlNode::_GetAttr(const CStr& name, std::string& out) const {
    return detail::ReadValue(FindAttr(name.c_str()), out);
}

int XmlNode::GetAttr(const CStr& name, std::string& out) const { return _GetAttr(name, out); }
int XmlNode::GetAttr(const CStr& name, int& out) const {
    return detail::ReadValue(FindAttr(name.c_str()), out);
}
int XmlNode::GetAttr(const CStr& name, unsigned int& out) const {
    return detail::ReadValue(FindAttr(name.c_str()), out);
}
int XmlNode::GetAttr(const CStr& name, long& out) const {
    return detail::ReadValue(FindAttr(name.c_str()), out);
}
int XmlNode::GetAttr(const CStr& name, unsigned long& out) const {
    return detail::ReadValue(FindAttr(name.c_str()), out);
}
int XmlNode::GetAttr(const CStr& name, long long& out) const {
    return detail::ReadValue(FindAttr(name.c_str()), out);
}
int XmlNode::GetAttr(const CStr& name, unsigned long long& out) const {
    return detail::ReadValue(FindAttr(name.c_str()), out);
}
int XmlNode::GetAttr(const CStr& name, bool& out) const {
    return detail::ReadValue(FindAttr(name.c_str()), out);
}

int XmlNode::EnumAttribute(EnumAttributeCallback callback, void* ctx) const {
    if (!node_) return 0;
    if (!callback) return 1;
    for (pugi::xml_attribute a = Node(node_).first_attribute(); a; a = a.next_attribute())
        if (callback(ctx, a.name(), a.value()) != 0) break;
    return 1;
}

std::string XmlNode::LastError() const { return doc_ ? doc_->lastError : std::string(); }

}  // namespace Xml
}  // namespace QzLib
