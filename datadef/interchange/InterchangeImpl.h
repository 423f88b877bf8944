#pragma once

// Inside the interchange part: the entry that readers produce and writers
// consume, the text codec between files and the library's GBK, and the
// location helpers. Not installed.

#include "datadef/interchange/Interchange.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QzInterchange {
namespace detail {

// One entry of a play-list file. Texts are UTF-8 while read from or written to
// a file.
struct Entry {
    std::string location;
    std::string title;
    std::string artist;
    std::string album;
    int duration = -1;  // seconds; -1 unknown
    // XSPF: the base URI `location` is relative to, and further locations
    // (each with its base), tried in order when `location` names nothing.
    std::string base;
    std::vector<std::pair<std::string, std::string>> more;
};

// ---- text ------------------------------------------------------------------

// true when `n` bytes at `p` are strict UTF-8 (no overlong forms, surrogates,
// or code points past U+10FFFF).
bool IsValidUtf8(const char* p, size_t n);
// Whole-file strict UTF-8 check that can be fed piece by piece.
class Utf8Validator {
public:
    void Feed(const char* p, size_t n);
    bool Valid() const { return valid_ && need_ == 0; }
    bool Ascii() const { return ascii_; }

private:
    bool valid_ = true;
    bool ascii_ = true;
    int need_ = 0;          // continuation bytes still expected
    uint32_t cp_ = 0;       // the code point being read
    uint32_t min_ = 0;      // smallest code point its length may encode
};
// `s` with every invalid sequence replaced by "?" (each counted).
std::string SanitizeUtf8(const std::string& s, uint64_t& replaced);

// UTF-8 -> the library's GBK. Invalid sequences and control characters other
// than tab become "?" (counted in report.replaced); characters outside GBK
// keep their GB18030 four-byte form (counted in report.beyondGbk).
std::string ToLibrary(const std::string& utf8, Report& report);
// The library's text -> UTF-8 (bytes that are not GB18030 become "?", counted).
std::string FromLibrary(const std::string& gbk, Report& report);
// The library's text -> plain GBK: four-byte sequences and invalid bytes
// become "?" (counted).
std::string ToPlainGbk(const std::string& gbk, Report& report);

// Decodes a UTF-16 stream piece by piece into UTF-8; a lone surrogate becomes
// "?" (counted).
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool bigEndian) : big_(bigEndian) {}
    void Feed(const char* p, size_t n, std::string& out, uint64_t& replaced);
    void Finish(std::string& out, uint64_t& replaced);

private:
    void Unit(uint16_t u, std::string& out, uint64_t& replaced);
    bool big_;
    bool haveByte_ = false;
    unsigned char byte_ = 0;
    uint16_t high_ = 0;  // a pending high surrogate, 0 when none
};

void AppendUtf8(uint32_t cp, std::string& out);

// ---- reading a text file line by line -----------------------------------------

// Decides a text file's encoding (byte-order mark, then the caller's choice,
// then `utf8ByName`, then a strict UTF-8 check, then the detector) and hands
// its lines, converted to UTF-8, to `line`; a line longer than kMaxLineBytes
// is handed over empty with `tooLong` set. false (report.error) when the file
// cannot be read.
bool ReadTextLines(const std::string& path, const std::string& forcedEncoding, bool utf8ByName,
                   Report& report, const std::function<void(std::string& line, bool tooLong)>& line);
// The whole file, with its size bounded (false and report.error beyond it).
bool ReadWholeFileBounded(const std::string& path, uint64_t limit, std::string& bytes, Report& report);

// Trims ASCII blanks (space, tab, CR, LF) at both ends.
std::string Trim(const std::string& s);
// Splits "Artist - Title" at the first " - "; a text without one is a title.
void SplitArtistTitle(const std::string& text, std::string& artist, std::string& title);
// The "Artist - Title" text a reader of SplitArtistTitle reads back exactly;
// empty for a song with neither.
std::string JoinArtistTitle(const std::string& artist, const std::string& title);
// Lower-cases ASCII letters.
std::string AsciiLower(const std::string& s);

// ---- locations -----------------------------------------------------------------

enum class LocationKind { Local, Url, Bad };
struct Location {
    LocationKind kind = LocationKind::Bad;
    std::string text;  // Local: the library's path (GBK); Url: the URL (GBK)
};

// A play-list file's folder (GBK), absolute, ending with its separator.
std::string AbsoluteFolderOf(const std::string& path);
// The file URI of an absolute library path (UTF-8, percent-encoded).
std::string FileUriOf(const std::string& utf8Path);
// A location of an M3U or PLS line (UTF-8): a URL, a file URI, a Windows or a
// POSIX absolute path, or a path relative to `folder` (GBK).
Location ResolvePlain(const std::string& utf8, const std::string& folder, Report& report);
// The path ResolvePlain makes of a line that is neither a URL nor a file URI
// (UTF-8, not yet converted).
std::string PlainPath(const std::string& utf8, const std::string& folder);
// An XSPF location: a URI reference resolved against `baseUri` (UTF-8).
Location ResolveUri(const std::string& utf8, const std::string& baseUri, Report& report);
// Resolves a URI reference against a base URI (both UTF-8), lexically.
std::string ResolveReference(const std::string& ref, const std::string& base);
// true for "scheme://..." with a scheme of two characters or more.
bool HasUrlScheme(const std::string& text);

// The text an export writes for a local path (GBK) given as `path`: made
// relative to `outFolder` when `relative` and both lie under one root.
std::string PathForExport(const std::string& path, const std::string& outFolder, bool relative);
// The same as an XSPF location (a file URI, or a relative URI reference).
std::string UriForExport(const std::string& utf8Path, bool isRelative);

// ---- the formats ---------------------------------------------------------------

using EntrySink = std::function<void(Entry&)>;
bool ReadM3u(const std::string& path, bool utf8ByName, const std::string& forcedEncoding, Report& report,
             const EntrySink& sink);
bool ReadPls(const std::string& path, const std::string& forcedEncoding, Report& report, const EntrySink& sink);
bool ReadXspf(const std::string& path, Report& report, const EntrySink& sink);

// Writers take entries whose texts are final (UTF-8; GBK for an M3U written in
// GBK; an XSPF location already a URI) and hand text to `out`, which returns
// false when it could not be written.
using TextSink = std::function<bool(const std::string&)>;
class FormatWriter {
public:
    virtual ~FormatWriter() {}
    virtual bool Begin() = 0;
    virtual bool Add(const Entry& e) = 0;
    virtual bool End() = 0;
};
// Characters a format cannot carry (XML's forbidden controls, line breaks in
// a line-based format) become "?" and are counted in `replaced`.
std::unique_ptr<FormatWriter> MakeM3uWriter(const TextSink& out, uint64_t& replaced);
std::unique_ptr<FormatWriter> MakePlsWriter(const TextSink& out, uint64_t& replaced);
std::unique_ptr<FormatWriter> MakeXspfWriter(const TextSink& out, const std::string& title, uint64_t& replaced);
// A text for one line: CR and LF become "?" (counted).
std::string OneLine(const std::string& s, uint64_t& replaced);

}  // namespace detail
}  // namespace QzInterchange
