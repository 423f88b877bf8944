// XSPF: playlist/trackList/track elements with location, title, creator,
// album and duration (milliseconds); xml:base on any of them. A track with
// several locations takes the first one that names a file or a URL.

#include "datadef/interchange/InterchangeImpl.h"

#include "datadef/host/platform/CharsetImpl.h"
#include "datadef/host/qzlib/XmlTextImpl.h"

#include <cstdlib>

namespace QzInterchange {
namespace detail {

namespace {

// The encoding an XML declaration names, "" when there is none.
std::string DeclaredEncoding(const std::string& text) {
    // The declaration must be the very first thing in the text; even a blank before it means that
    // none is found.
    if (text.compare(0, 5, "<?xml") != 0) return std::string();
    const size_t end = text.find("?>");
    // Without a closing "?>" the position is npos, and the search covers the whole text.
    const std::string decl = text.substr(0, end);
    size_t at = decl.find("encoding");
    if (at == std::string::npos) return std::string();
    at = decl.find_first_of("\"'", at);
    if (at == std::string::npos) return std::string();
    // The name ends at the same kind of quote that opened it. For encoding='gbk' the result is
    // "GBK", in upper case for the comparisons in DecodeDocument.
    const size_t close = decl.find(decl[at], at + 1);
    if (close == std::string::npos) return std::string();
    std::string name = decl.substr(at + 1, close - at - 1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// The document as UTF-8, by its byte-order mark or declaration.
bool DecodeDocument(std::string& bytes, Report& report) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(bytes.data());
    // With a UTF-16 mark the declaration is not consulted, as its bytes could not be read before
    // decoding.
    if (bytes.size() >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF))) {
        const bool big = u[0] == 0xFE;
        report.encoding = big ? "UTF-16BE" : "UTF-16LE";
        report.encodingSource = "byte-order mark";
        Utf16Decoder d(big);
        std::string out;
        // The document is held whole, so one Feed does; Finish still has to follow, to account for
        // an odd last byte or half a surrogate pair.
        d.Feed(bytes.data() + 2, bytes.size() - 2, out, report.replaced);
        d.Finish(out, report.replaced);
        bytes.swap(out);
        return true;
    }
    if (bytes.size() >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
        bytes.erase(0, 3);
        report.encoding = "UTF-8";
        report.encodingSource = "byte-order mark";
    } else {
        const std::string declared = DeclaredEncoding(bytes);
        report.encoding = declared.empty() ? "UTF-8" : declared;
        report.encodingSource = declared.empty() ? "XML default" : "declaration";
        // UTF-8 under either spelling skips the converter and is cleaned by SanitizeUtf8 at the
        // end, just like a document with a UTF-8 mark or with no declaration.
        if (!declared.empty() && declared != "UTF-8" && declared != "UTF8") {
            std::string out;
            size_t replaced = 0;
            // An encoding that the converter does not know fails the whole read, whereas single
            // bad characters are merely counted in replaced.
            if (!QzPlatform::ToUtf8Lenient(declared, bytes, out, replaced)) {
                report.error = "the document declares an unknown encoding \"" + declared + "\"";
                return false;
            }
            report.replaced += replaced;
            bytes.swap(out);
            return true;
        }
    }
    bytes = SanitizeUtf8(bytes, report.replaced);
    return true;
}

// Rounds down to whole seconds: "215999" gives 215. Text without a number, a negative value or one
// too large gives -1, the mark for unknown. On overflow strtoll returns its largest value, which
// the range test also rejects.
int ParseMilliseconds(const std::string& text) {
    const std::string t = Trim(text);
    char* end = nullptr;
    const long long ms = std::strtoll(t.c_str(), &end, 10);
    if (end == t.c_str() || ms < 0 || ms / 1000 > 2147483647) return -1;
    return static_cast<int>(ms / 1000);
}

}  // namespace

bool ReadXspf(const std::string& path, Report& report, const EntrySink& sink) {
    std::string bytes;
    if (!ReadWholeFileBounded(path, kMaxXmlBytes, bytes, report)) return false;
    if (Trim(bytes).empty()) {
        // An empty file holds no tracks; there is nothing to refuse.
        report.encoding = "UTF-8";
        report.encodingSource = "XML default";
        return true;
    }
    if (!DecodeDocument(bytes, report)) return false;

    // Relative locations are relative to the play list's own folder.
    std::string names[5];
    // Both arrays are indexed by element depth, 1 to 4, and hold the latest element seen at each
    // level. Slot 0 of bases is the document's own base, so depth 1 has something to inherit from.
    std::string bases[5];
    bases[0] = FileUriOf(AbsoluteFolderOf(path));
    bool isPlaylist = false, rootSeen = false, inTrack = false;
    Entry track;
    // These flags tell "seen" from "empty": a blank first title still keeps a second title from
    // being used.
    bool hasLocation = false, hasTitle = false, hasCreator = false, hasAlbum = false, hasDuration = false;
    // Closes the open track, if there is one, and passes it on or counts it as skipped. As inTrack
    // is cleared first, calling it again does nothing.
    auto finish = [&] {
        if (!inTrack) return;
        inTrack = false;
        ++report.entries;
        if (!hasLocation) {
            ++report.skipped[kSkipNoLocation];
            return;
        }
        sink(track);
    };
    // Relies on a parent being visited before its children, since names[2] and bases[el.depth - 1]
    // must already describe the element's ancestors.
    auto each = [&](const QzLib::XmlText::Element& el) {
        if (el.depth == 1) {
            rootSeen = true;
            isPlaylist = el.name == "playlist";
        }
        if (!isPlaylist) return;
        // An element at depth 3 or above it in the tree means that the previous track has ended.
        // This must run before track is reset for the next one.
        if (el.depth <= 3) finish();
        names[el.depth] = el.name;
        // A base applies to everything below it and may itself be relative, so it is resolved
        // against the parent's. An element without one inherits the parent's unchanged.
        bases[el.depth] = el.base.empty() ? bases[el.depth - 1] : ResolveReference(Trim(el.base), bases[el.depth - 1]);
        if (el.depth == 3 && names[2] == "trackList" && el.name == "track") {
            inTrack = true;
            track = Entry();
            hasLocation = hasTitle = hasCreator = hasAlbum = hasDuration = false;
            return;
        }
        if (el.depth != 4 || !inTrack) return;
        if (el.name == "location") {
            const std::string text = Trim(el.text);
            // A blank location is ignored and does not count as the first one. A track with
            // nothing but blank locations is skipped for having no location.
            if (text.empty()) return;
            if (!hasLocation) {
                track.location = text;
                track.base = bases[4];
                hasLocation = true;
            } else if (track.more.size() < 64) {
                // Further locations are kept as alternatives, each with its own base because
                // xml:base may differ between them. At most 64 are held beside the first, so a
                // single track cannot grow without bound.
                track.more.emplace_back(text, bases[4]);
            }
        } else if (el.name == "title" && !hasTitle) {
            // The first element of each kind wins; repeated ones are ignored.
            track.title = Trim(el.text), hasTitle = true;
        } else if (el.name == "creator" && !hasCreator) {
            track.artist = Trim(el.text), hasCreator = true;
        } else if (el.name == "album" && !hasAlbum) {
            track.album = Trim(el.text), hasAlbum = true;
        } else if (el.name == "duration" && !hasDuration) {
            track.duration = ParseMilliseconds(el.text), hasDuration = true;
        }
    };
    std::string error;
    // Only the first four levels matter; deeper ones are never visited.
    if (!QzLib::XmlText::Walk(bytes, 4, each, error)) {
        report.error = "not a well-formed XML document: " + error;
        return false;
    }
    // No later element closes the last track, so it is delivered here, and only once the whole
    // document has proved well-formed.
    finish();
    // With another root element, each returns early and no track has reached the sink by this
    // point.
    if (rootSeen && !isPlaylist) {
        report.error = "not an XSPF play list (its root element is not \"playlist\")";
        return false;
    }
    return true;
}

namespace {

// Begin, one Add for each entry, then End must run in that order to give a complete document. The
// sink and the counter are held by reference and must outlive the writer; the title is copied.
class XspfWriter : public FormatWriter {
public:
    XspfWriter(const TextSink& out, const std::string& title, uint64_t& replaced)
        : out_(out), title_(title), replaced_(replaced) {}
    bool Begin() override {
        std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">\n";
        if (!title_.empty()) head += "  <title>" + Escape(title_) + "</title>\n";
        return out_(head + "  <trackList>\n");
    }
    bool Add(const Entry& e) override {
        // The location is written even when empty, while the optional elements below are left out
        // if they have no value. The alternatives in e.more are not written.
        std::string t = "    <track>\n      <location>" + Escape(e.location) + "</location>\n";
        if (!e.title.empty()) t += "      <title>" + Escape(e.title) + "</title>\n";
        if (!e.artist.empty()) t += "      <creator>" + Escape(e.artist) + "</creator>\n";
        if (!e.album.empty()) t += "      <album>" + Escape(e.album) + "</album>\n";
        // A negative duration means unknown and leaves the element out. Seconds become
        // milliseconds, so 215 is written as 215000; the wider type is needed because a large int
        // times 1000 would overflow.
        if (e.duration >= 0)
            t += "      <duration>" + std::to_string(static_cast<long long>(e.duration) * 1000) + "</duration>\n";
        return out_(t + "    </track>\n");
    }
    bool End() override { return out_("  </trackList>\n</playlist>\n"); }

private:
    // XML text: markup escaped; characters XML 1.0 cannot hold at all become "?".
    std::string Escape(const std::string& s) {
        std::string out;
        out.reserve(s.size());
        // Going byte by byte is enough for UTF-8, since every byte of a multi-byte character is
        // 0x80 or above and matches none of the cases.
        for (char c : s) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                default:
                    // The cast matters where char is signed: a byte such as 0xE4 would be negative
                    // there and be taken for a control. Line breaks are also replaced, which keeps
                    // each value on one line.
                    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                        out.push_back('?');
                        ++replaced_;
                    } else {
                        out.push_back(c);
                    }
            }
        }
        return out;
    }
    const TextSink& out_;
    std::string title_;
    uint64_t& replaced_;
};

}  // namespace

std::unique_ptr<FormatWriter> MakeXspfWriter(const TextSink& out, const std::string& title, uint64_t& replaced) {
    return std::unique_ptr<FormatWriter>(new XspfWriter(out, title, replaced));
}

}  // namespace detail
}  // namespace QzInterchange
