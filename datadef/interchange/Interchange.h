#pragma once

// Play lists of other players: M3U and extended M3U, M3U8, PLS and XSPF. A
// reader turns a play-list file into new songs; a writer puts songs out in one
// of these formats. Both work on songs alone: adding what was read to a list
// (and numbering it into the list's default order) is the caller's, e.g.
// CSongListMgr::AddSongInfo.
//
// Nothing is opened or fetched but the play-list file itself: a location
// becomes the song's local path (a file) or a network resource (a URL).
//
// Texts of songs are the library's GBK; a character GBK cannot hold is kept as
// its GB18030 four-byte sequence (as the library's own files keep it) and
// counted in the report. Paths passed in are GBK, "\\" or "/" separated.
//
// Thread safety: every function here may be called from any thread; calls
// share no state. The songs handed out belong to the caller.

#include "datadef/QzExport.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSongInfoBase;

namespace QzInterchange {

enum class PlaylistFormat {
    Unknown = 0,
    M3U,   // ".m3u": plain or extended M3U, any encoding (detected on reading)
    M3U8,  // ".m3u8": extended M3U in UTF-8
    PLS,   // ".pls"
    XSPF,  // ".xspf": XML Shareable Playlist Format
};

// The format a file name's extension names (letter case ignored); Unknown for
// any other. "m3u", "m3u8", "pls", "xspf".
QZDATADEF_API PlaylistFormat FormatFromPath(const std::string& path);
// The format of a name as FormatName gives it ("m3u", "m3u8", "pls", "xspf");
// Unknown for any other.
QZDATADEF_API PlaylistFormat FormatFromName(const std::string& name);
// "m3u", "m3u8", "pls", "xspf"; "" for Unknown.
QZDATADEF_API const char* FormatName(PlaylistFormat format);
// The four formats, in the order above.
QZDATADEF_API const std::vector<PlaylistFormat>& AllFormats();

// Why an entry of a file gave no song (the index into Report::skipped).
enum SkipReason {
    kSkipNoLocation = 0,   // an entry without a location (or an empty one)
    kSkipBadLocation,      // a location that names nothing: an invalid percent
                           // escape, a NUL, a "file:" URI of another host
    kSkipLineTooLong,      // a line longer than kMaxLineBytes
    kSkipTooMany,          // past kMaxEntries
    kSkipNoPlayable,       // export: a song with neither a local path nor a URL
    kSkipReasonCount
};
// The words the tool prints for a reason ("no location", ...); "" for any
// other value. A static text: never freed.
QZDATADEF_API const char* SkipReasonText(SkipReason reason);

// Bounds on hostile input.
constexpr size_t kMaxLineBytes = 64 * 1024;          // a longer line is one skipped entry
constexpr size_t kMaxEntries = 10 * 1000 * 1000;     // entries past this are skipped
constexpr uint64_t kMaxXmlBytes = 512ull << 20;      // a larger XSPF file is refused

// What one import or export did.
struct QZDATADEF_API Report {
    PlaylistFormat format = PlaylistFormat::Unknown;  // the format read or written
    uint64_t entries = 0;   // entries read from the file (import) or songs given (export)
    uint64_t songs = 0;     // songs made (import) or written (export)
    uint64_t skipped[kSkipReasonCount] = {};  // entries skipped, by reason
    // Characters that could not be carried over and became "?": invalid
    // sequences of the file's encoding on import; on export to GBK, characters
    // GBK cannot hold.
    uint64_t replaced = 0;
    // Import: characters outside GBK kept as GB18030 four-byte sequences.
    uint64_t beyondGbk = 0;
    // The file's text encoding: "UTF-8", "UTF-16LE", "UTF-16BE", "GB18030",
    // "BIG5", "WINDOWS-1252", "ASCII", ...; and how it was chosen:
    // "byte-order mark", "extension", "declaration", "valid UTF-8", "detected",
    // "assumed" (nothing could tell: the library's own GB18030), "chosen"
    // (export, or a caller's choice).
    ///@{
    std::string encoding;
    std::string encodingSource;
    ///@}
    // Set when the whole file was refused (result false): why, in words.
    std::string error;

    // The sum of `skipped` over every reason.
    uint64_t SkippedTotal() const;
};

// How ReadPlaylist reads.
struct QZDATADEF_API ReadOptions {
    // Unknown: by the file's extension.
    PlaylistFormat format = PlaylistFormat::Unknown;
    // Makes each new song; the host's factory (or a list's CreateSongInfo)
    // so that songs are of the host's kind. Unset, or when it gives null: a
    // plain CSongInfoBase. The song it returns is handed to the caller with
    // the others.
    std::function<CSongInfoBase*()> makeSong;
    // An encoding to read M3U and PLS text in (an iconv name such as "GBK" or
    // "BIG5"), overriding detection; a byte-order mark still wins.
    std::string encoding;
};

// Reads the play-list file `path` and appends one new song per entry that has
// a location to `songs`, in the file's order; the caller owns them. true when
// the file was read (an empty file, or one whose entries were all skipped,
// included); false when it could not be opened or read, its format is not
// known, or an XSPF document is not well-formed (report.error says which);
// nothing is appended then. `report` is filled either way.
QZDATADEF_API bool ReadPlaylist(const std::string& path, const ReadOptions& options,
                                std::vector<CSongInfoBase*>& songs, Report& report);

enum class TextEncoding {
    Utf8,  // without a byte-order mark
    Gbk,   // for older Windows software; characters GBK lacks become "?"
};

// How WritePlaylist writes.
struct QZDATADEF_API WriteOptions {
    // Unknown: by the file's extension.
    PlaylistFormat format = PlaylistFormat::Unknown;
    // The text of an M3U file (M3U8, PLS and XSPF are always UTF-8).
    TextEncoding m3uEncoding = TextEncoding::Utf8;
    // Local paths relative to the output file's folder where they lie below a
    // common root with it; absolute otherwise (and always when false).
    bool relativePaths = false;
    // XSPF only: the playlist's title; none when empty. GBK.
    std::string title;
};

// Writes the songs to the file `path` in the chosen format, replacing it in
// one step (a failure leaves an existing file as it was). A song's location
// is its local path, else the first network resource whose source is a URL;
// a song with neither is skipped and counted. true on success (also when
// every song was skipped: the file then holds no entries); false when the
// format is not known or the file could not be written (report.error). The
// songs are only read: they stay the caller's.
QZDATADEF_API bool WritePlaylist(const std::string& path, const std::vector<CSongInfoBase*>& songs,
                                 const WriteOptions& options, Report& report);

}  // namespace QzInterchange
