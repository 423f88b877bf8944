// Reading a play-list file into new songs and writing songs out: the formats'
// common part (locations, fields, bounds, the report).

#include "datadef/interchange/InterchangeImpl.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/song/MediaCode.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/SongInfoBase.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace QzInterchange {

using namespace detail;

namespace {

struct FormatRow {
    PlaylistFormat format;
    const char* name;
};
// FormatFromName and FormatName both look formats up in this table. A new format needs a row here
// as well as an entry in AllFormats and a case in ReadPlaylist.
const FormatRow kFormats[] = {
    {PlaylistFormat::M3U, "m3u"},
    {PlaylistFormat::M3U8, "m3u8"},
    {PlaylistFormat::PLS, "pls"},
    {PlaylistFormat::XSPF, "xspf"},
};

// The last part of a path, or of a URL's path (without its query).
std::string LastPart(const std::string& text, bool url) {
    std::string t = url ? text.substr(0, text.find_first_of("?#")) : text;
    const size_t sep = t.find_last_of(url ? "/" : "/\\");
    return sep == std::string::npos ? t : t.substr(sep + 1);
}

// What follows the last "." of the last part, lower case; "" when none.
std::string ExtensionOf(const std::string& text, bool url) {
    const std::string t = LastPart(text, url);
    const size_t dot = t.rfind('.');
    return dot == std::string::npos ? std::string() : detail::AsciiLower(t.substr(dot + 1));
}

// The last part without its extension.
std::string StemOf(const std::string& text, bool url) {
    const std::string t = LastPart(text, url);
    const size_t dot = t.rfind('.');
    // A leading dot starts no extension here, so ".mp3" stays whole rather than giving an empty
    // stem.
    return dot == std::string::npos || dot == 0 ? t : t.substr(0, dot);
}

// The network slot a URL's extension fits; MP3 (the common stream) otherwise.
void PutNetResource(CSongInfoBase* song, const std::string& url, int duration) {
    const std::string ext = ExtensionOf(url, true);
    // A duration of 0 or less is taken as unknown and leaves the length unset. The resource is
    // handed to the slot chosen below and not deleted here.
    CNetResource* res = new CNetResource;
    res->SetSource(url);
    if (duration > 0) res->SetLength(duration);
    if (ext == "wma") {
        res->SetFormat(NSF_WMA), song->SetWMA(res);
    } else if (ext == "ape") {
        res->SetFormat(NSF_APE), song->SetAPE(res);
    } else if (ext == "flac") {
        res->SetFormat(NSF_FLAC), song->SetFLAC(res);
    } else if (ext == "aac" || ext == "m4a") {
        res->SetFormat(NSF_M4A), song->SetAAC(res);
    } else if (ext == "mkv") {
        res->SetFormat(NSF_MKV), song->SetMKV(res);
    } else if (ext == "mp4") {
        res->SetFormat(NSF_MP4), song->SetMP4(res);
    } else {
        res->SetFormat(NSF_MP3), song->SetMP3(res);
    }
}

// Turns each entry the format readers deliver into a song, or counts why it was left out. It keeps
// references to the folder, options, list and report that ReadPlaylist passes in, so it must not
// outlive that call.
class SongMaker {
public:
    SongMaker(PlaylistFormat format, const std::string& folder, const ReadOptions& options,
              std::vector<CSongInfoBase*>& made, Report& report)
        : format_(format), folder_(folder), options_(options), made_(made), report_(report) {}

    void operator()(Entry& e) {
        if (made_.size() >= kMaxEntries) {
            ++report_.skipped[kSkipTooMany];
            return;
        }
        // The main location is tried first, then the alternatives in their order until one
        // resolves, each with its own base.
        Location loc = Resolve(e.location, e.base);
        for (size_t i = 0; loc.kind == LocationKind::Bad && i < e.more.size(); ++i)
            loc = Resolve(e.more[i].first, e.more[i].second);
        if (loc.kind == LocationKind::Bad) {
            ++report_.skipped[kSkipBadLocation];
            return;
        }
        CSongInfoBase* song = options_.makeSong ? options_.makeSong() : nullptr;
        if (!song) song = new CSongInfoBase;
        std::string title = ToLibrary(e.title, report_);
        std::string artist = ToLibrary(e.artist, report_);
        if (title.empty()) {
            // No title: the file's name, "Artist - Title" as players name files.
            const std::string stem = Trim(StemOf(loc.text, loc.kind == LocationKind::Url));
            // Split only when the entry names no artist and something is left for the title. "A -
            // B - C.mp3" gives artist "A" and title "B - C", since the first " - " counts; sep + 3
            // steps over the separator. If the artist is known, the whole stem is the title.
            const size_t sep = stem.find(" - ");
            if (sep != std::string::npos && artist.empty() && !Trim(stem.substr(sep + 3)).empty()) {
                artist = Trim(stem.substr(0, sep));
                title = Trim(stem.substr(sep + 3));
            } else {
                title = stem;
            }
        }
        song->SetSongName(title);
        song->SetArtist(artist);
        song->SetAlbum(ToLibrary(e.album, report_));
        if (loc.kind == LocationKind::Local) {
            CLocalResource* local = new CLocalResource;
            local->SetPath(loc.text);
            local->SetFormat(static_cast<uint32_t>(MusicFormat(ExtensionOf(loc.text, false), 0)));
            if (e.duration > 0) local->SetLength(e.duration);
            song->SetLocalRes(local);
        } else {
            PutNetResource(song, loc.text, e.duration);
        }
        // Listed here, not in the caller's vector: ReadPlaylist deletes these songs if the read
        // fails later on.
        made_.push_back(song);
    }

private:
    Location Resolve(const std::string& text, const std::string& base) {
        // Only XSPF uses the entry's base; the other formats resolve the trimmed text against the
        // play list's own folder.
        if (format_ == PlaylistFormat::XSPF) return ResolveUri(text, base, report_);
        const std::string t = Trim(text);
        if (t.empty()) return Location();
        return ResolvePlain(t, folder_, report_);
    }

    PlaylistFormat format_;
    const std::string& folder_;
    const ReadOptions& options_;
    std::vector<CSongInfoBase*>& made_;
    Report& report_;
};

// The network slots an export looks at, in the order of the song's XML
// (GetWMV gives nothing, so WMV is not among them).
using NetSlots = std::array<const CNetResource*, 7>;
// The pointers are borrowed from the song and may be null. LocationOf and DurationOf both take the
// first that fits, so the order decides which resource wins.
NetSlots NetSlotsOf(const CSongInfoBase* song) {
    return {song->GetWMA(), song->GetMP3(), song->GetAPE(), song->GetFLAC(),
            song->GetAAC(), song->GetMKV(), song->GetMP4()};
}

// The song's location for export: its local path, else the first network
// resource whose source is a URL. false when it has neither.
bool LocationOf(const CSongInfoBase* song, std::string& text, bool& local) {
    // A local path wins without a look at the disk, so a file that is gone is still exported. text
    // and local are set only when the result is true.
    const CLocalResource* l = song->GetLocalRes();
    if (l && !l->GetPath().empty()) {
        text = l->GetPath();
        local = true;
        return true;
    }
    const NetSlots slots = NetSlotsOf(song);
    for (const CNetResource* r : slots) {
        if (!r) continue;
        const std::string source = r->GetSource();
        if (HasUrlScheme(source)) {
            text = source;
            local = false;
            return true;
        }
    }
    return false;
}

// Whether `shown`, written on a line of an M3U or PLS file in `folder`, reads
// back as the path `path` does.
bool ReadsBackAs(const std::string& shown, const std::string& path, const std::string& folder) {
    // A leading "#" or ";" could be taken for a comment, and outer blanks are trimmed on reading,
    // so " a.mp3" fails here.
    if (shown.empty() || shown[0] == '#' || shown[0] == ';' || Trim(shown) != shown) return false;
    if (HasUrlScheme(shown) || AsciiLower(shown.substr(0, 5)) == "file:" || shown.find('\0') != std::string::npos)
        return false;
    // Both are resolved from the same folder, so a relative spelling counts as equal to the full
    // path it leads to.
    return PlainPath(shown, folder) == PlainPath(path, folder);
}

// The local length comes first, then the first slot that has one, whichever resource LocationOf
// picks; -1 stands for unknown.
int DurationOf(const CSongInfoBase* song) {
    if (const CLocalResource* l = song->GetLocalRes())
        if (l->GetLength() > 0) return l->GetLength();
    const NetSlots slots = NetSlotsOf(song);
    for (const CNetResource* r : slots)
        if (r && r->GetLength() > 0) return r->GetLength();
    return -1;
}

// A fresh report for `path` in the format forced or named by its extension;
// Unknown (with the report saying so) when there is none.
PlaylistFormat Start(const std::string& path, PlaylistFormat forced, Report& report) {
    // A report used before is wiped, so no counts or error text carry over into this run.
    report = Report();
    report.format = forced != PlaylistFormat::Unknown ? forced : FormatFromPath(path);
    if (report.format == PlaylistFormat::Unknown)
        report.error = "not a play-list format the library knows (m3u, m3u8, pls, xspf)";
    return report.format;
}

}  // namespace

uint64_t Report::SkippedTotal() const {
    uint64_t total = 0;
    for (uint64_t n : skipped) total += n;
    return total;
}

const char* SkipReasonText(SkipReason reason) {
    switch (reason) {
        case kSkipNoLocation: return "no location";
        case kSkipBadLocation: return "a location that names no file or URL";
        case kSkipLineTooLong: return "a line too long";
        case kSkipTooMany: return "past the entry limit";
        case kSkipNoPlayable: return "no local path or URL";
        default: return "";
    }
}

PlaylistFormat FormatFromName(const std::string& name) {
    const std::string lower = detail::AsciiLower(name);
    for (const FormatRow& r : kFormats)
        if (lower == r.name) return r.format;
    return PlaylistFormat::Unknown;
}

PlaylistFormat FormatFromPath(const std::string& path) {
    // The folders are dropped first, or "my.lists/songs" would give "lists/songs" as its
    // extension. A name that ends in a dot gives "", which no row matches.
    const size_t sep = path.find_last_of("/\\");
    const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? PlaylistFormat::Unknown : FormatFromName(name.substr(dot + 1));
}

const char* FormatName(PlaylistFormat format) {
    for (const FormatRow& r : kFormats)
        if (format == r.format) return r.name;
    return "";
}

const std::vector<PlaylistFormat>& AllFormats() {
    static const std::vector<PlaylistFormat> all = {PlaylistFormat::M3U, PlaylistFormat::M3U8,
                                                    PlaylistFormat::PLS, PlaylistFormat::XSPF};
    return all;
}

// All or nothing: new songs gather in made and reach songs, behind what it already holds, only
// when the reader reports success. From then on deleting them is up to the caller. Entries the
// maker skips do not make the read fail.
bool ReadPlaylist(const std::string& path, const ReadOptions& options, std::vector<CSongInfoBase*>& songs,
                  Report& report) {
    const PlaylistFormat format = Start(path, options.format, report);
    if (format == PlaylistFormat::Unknown) return false;
    const std::string folder = AbsoluteFolderOf(path);
    std::vector<CSongInfoBase*> made;
    SongMaker maker(format, folder, options, made, report);
    EntrySink sink = std::ref(maker);
    bool ok = false;
    try {
        switch (format) {
            case PlaylistFormat::M3U:
            case PlaylistFormat::M3U8:
                ok = ReadM3u(path, format == PlaylistFormat::M3U8, options.encoding, report, sink);
                break;
            case PlaylistFormat::PLS:
                ok = ReadPls(path, options.encoding, report, sink);
                break;
            case PlaylistFormat::XSPF:
                ok = ReadXspf(path, report, sink);
                break;
            default:
                break;
        }
    } catch (const std::bad_alloc&) {
        report.error = "out of memory";
        ok = false;
    }
    if (!ok) {
        for (CSongInfoBase* s : made) delete s;
        return false;
    }
    report.songs = made.size();
    songs.insert(songs.end(), made.begin(), made.end());
    return true;
}

// Songs are turned into entries and written one by one inside the callback of WriteFileFrom; a
// false from the writer or the file ends the export. Songs with nothing to play are counted and
// passed over, so an export can succeed with fewer songs than entries.
bool WritePlaylist(const std::string& path, const std::vector<CSongInfoBase*>& songs, const WriteOptions& options,
                   Report& report) {
    const PlaylistFormat format = Start(path, options.format, report);
    if (format == PlaylistFormat::Unknown) return false;
    // Only M3U heeds the choice of encoding; M3U8 with Gbk chosen is still written in UTF-8.
    const bool gbk = format == PlaylistFormat::M3U && options.m3uEncoding == TextEncoding::Gbk;
    report.encoding = gbk ? "GBK" : "UTF-8";
    report.encodingSource = "chosen";
    report.entries = songs.size();
    const std::string outFolder = AbsoluteFolderOf(path);

    bool ok = false;
    try {
        ok = QzPlatform::WriteFileFrom(path, true, [&](const QzPlatform::FileSink& file) {
            std::string buffer;
            // Gathers the writers' pieces and passes them on once 1,048,576 bytes are reached. A
            // true from it may only mean that the text is buffered, so what remains must be
            // written after End.
            const TextSink out = [&](const std::string& text) {
                buffer += text;
                if (buffer.size() < (1u << 20)) return true;
                const bool written = file(buffer.data(), buffer.size());
                buffer.clear();
                return written;
            };
            std::unique_ptr<FormatWriter> writer;
            switch (format) {
                case PlaylistFormat::PLS: writer = MakePlsWriter(out, report.replaced); break;
                case PlaylistFormat::XSPF:
                    writer = MakeXspfWriter(out, FromLibrary(options.title, report), report.replaced);
                    break;
                default: writer = MakeM3uWriter(out, report.replaced); break;
            }
            if (!writer->Begin()) return false;
            for (const CSongInfoBase* song : songs) {
                std::string where;
                bool local = false;
                if (!song || !LocationOf(song, where, local)) {
                    ++report.skipped[kSkipNoPlayable];
                    continue;
                }
                Entry e;
                std::string utf8 = FromLibrary(where, report);
                if (local) {
                    // shown is the path as it will be written, relative or not; the comparison
                    // below tells UriForExport whether it differs from the song's own path.
                    const std::string shown = PathForExport(utf8, outFolder, options.relativePaths);
                    if (format == PlaylistFormat::XSPF) {
                        utf8 = UriForExport(shown, shown != utf8);
                    } else if (!ReadsBackAs(shown, utf8, outFolder)) {
                        // A line-based format trims blanks and takes "#" for a
                        // comment: such a path goes as a file URI.
                        Report scratch;
                        // Resolved to a location of its own first, so that the URI does not depend
                        // on the relative spelling. The scratch report takes whatever these extra
                        // conversions note, since the path's first conversion has already gone
                        // into the real one.
                        const Location loc = ResolvePlain(utf8, outFolder, scratch);
                        utf8 = FileUriOf(FromLibrary(loc.text, scratch));
                    } else {
                        utf8 = shown;
                    }
                }
                e.duration = DurationOf(song);
                if (gbk) {
                    // Through UTF-8 and back, so that a path's separators were
                    // handled on whole characters.
                    Report scratch;
                    // The trip back to the library's encoding reports into scratch, so that only
                    // the final ToPlainGbk adds to the real report.
                    e.location = ToPlainGbk(ToLibrary(utf8, scratch), report);
                    e.title = ToPlainGbk(song->GetSongName(), report);
                    e.artist = ToPlainGbk(song->GetArtist(), report);
                    e.album = ToPlainGbk(song->GetAlbum(), report);
                } else {
                    e.location = utf8;
                    e.title = FromLibrary(song->GetSongName(), report);
                    e.artist = FromLibrary(song->GetArtist(), report);
                    e.album = FromLibrary(song->GetAlbum(), report);
                }
                if (!writer->Add(e)) return false;
                ++report.songs;
            }
            // End can still add text, so the buffer is emptied only after it; one with nothing
            // left counts as success.
            if (!writer->End()) return false;
            return buffer.empty() || file(buffer.data(), buffer.size());
        });
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        // Songs counted before the failure are in no finished file, hence the reset; the skip
        // counts stay. An error text already set is kept, and errno is used only if there is none.
        report.songs = 0;
        if (report.error.empty()) report.error = std::string("cannot write the file (") + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

}  // namespace QzInterchange
