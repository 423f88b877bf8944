/*
 * Picks the format of a play-list file, and reads or writes other players' lists through
 * QzInterchange with a report after each success. One table drives both the format lookup and the
 * names listed in its error messages. A caller gets a FileFormat from ChooseFormat, then hands one
 * of kind Playlist to ImportPlaylist or ExportPlaylist, which use only its `playlist` member. Both
 * take the path twice: `file` for messages, `gbkPath` for the library.
 */
#include "PlaylistFiles.h"

#include "Format.h"

#include "Text.h"

#include <cstdio>

namespace qzlist {

namespace {

// `name` is matched against --format and `extension` against the file name, both in lower case.
// The two differ for the older format: "old" and "xml".
struct Row {
    const char* name;
    const char* extension;
    FileKind kind;
    bool importable, exportable;
    const char* what;
};

const Row kRows[] = {
    {"qzl", "qzl", FileKind::Compact, true, true, "the library's compact list file"},
    {"old", "xml", FileKind::Old, true, false, "the older play-list format"},
    {"m3u", "m3u", FileKind::Playlist, true, true, "M3U / extended M3U"},
    {"m3u8", "m3u8", FileKind::Playlist, true, true, "extended M3U in UTF-8"},
    {"pls", "pls", FileKind::Playlist, true, true, "PLS"},
    {"xspf", "xspf", FileKind::Playlist, true, true, "XSPF"},
};

// Changes ASCII letters only, whatever the locale, so the other bytes of a UTF-8 name pass through
// as they are.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// An entry reads ".pls (PLS)". For an export .xml is left out, as its row is import only.
std::string Known(bool forExport) {
    std::string out;
    for (const Row& r : kRows)
        if (forExport ? r.exportable : r.importable)
            out += std::string(out.empty() ? "" : ", ") + "." + r.extension + " (" + r.what + ")";
    return out;
}

// `playlist` stays Unknown for the kinds Compact and Old.
FileFormat FromRow(const Row& r) {
    FileFormat f;
    f.kind = r.kind;
    f.name = r.name;
    if (r.kind == FileKind::Playlist) f.playlist = QzInterchange::FormatFromName(r.name);
    return f;
}

void PrintReport(const std::string& file, const QzInterchange::Report& r, bool import) {
    Say("%s %s: %s, text %s (%s)\n", import ? "read" : "wrote", file.c_str(),
                QzInterchange::FormatName(r.format), r.encoding.empty() ? "-" : r.encoding.c_str(),
                r.encodingSource.empty() ? "-" : r.encodingSource.c_str());
    // An import with 3 entries, 2 songs and 1 skip prints "3 entries read, 2 songs made, 1
    // skipped".
    Say("  %llu %s, %llu %s %s, %llu skipped\n", static_cast<unsigned long long>(r.entries),
                import ? (r.entries == 1 ? "entry read" : "entries read") : (r.entries == 1 ? "song given" : "songs given"),
                static_cast<unsigned long long>(r.songs), r.songs == 1 ? "song" : "songs",
                import ? "made" : "written", static_cast<unsigned long long>(r.SkippedTotal()));
    for (int i = 0; i < QzInterchange::kSkipReasonCount; ++i)
        if (r.skipped[i])
            Say("  skipped %llu: %s\n", static_cast<unsigned long long>(r.skipped[i]),
                        QzInterchange::SkipReasonText(static_cast<QzInterchange::SkipReason>(i)));
    // The line is left open here, because an import adds its GB18030 count before the newline.
    Say("  %llu %s replaced by \"?\"", static_cast<unsigned long long>(r.replaced),
                r.replaced == 1 ? "character" : "characters");
    if (import)
        Say(", %llu beyond GBK kept in their GB18030 form", static_cast<unsigned long long>(r.beyondGbk));
    Say("\n");
}

}  // namespace

FileFormat ChooseFormat(const std::string& file, const std::string& forced, bool forExport) {
    const char* verb = forExport ? "export" : "import";
    // A forced name settles the matter: when it fails, the extension is not tried. The row must
    // also allow the direction, so "old" is refused for an export.
    if (!forced.empty()) {
        for (const Row& r : kRows)
            if (Lower(forced) == r.name && (forExport ? r.exportable : r.importable)) return FromRow(r);
        std::string names;
        for (const Row& r : kRows)
            if (forExport ? r.exportable : r.importable) names += std::string(names.empty() ? "" : ", ") + r.name;
        throw UsageError(std::string(verb) + ": unknown --format \"" + forced + "\" (formats: " + names + ")");
    }
    // The folders are cut off first, so that a dot in one is not taken for the extension:
    // "v1.2/list" gives the base "list" and no extension.
    const size_t slash = file.find_last_of('/');
    const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    const size_t dot = base.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : Lower(base.substr(dot + 1));
    for (const Row& r : kRows)
        if (ext == r.extension && (forExport ? r.exportable : r.importable)) return FromRow(r);
    throw Error(std::string("cannot ") + verb + " " + file + ": " +
                (ext.empty() ? std::string("the file has no extension") : "unknown extension ." + ext) +
                "; formats: " + Known(forExport) + "; or choose one with --format");
}

std::vector<CSongInfoBase*> ImportPlaylist(const std::string& file, const std::string& gbkPath,
                                           const FileFormat& format, const std::string& encoding,
                                           const std::function<CSongInfoBase*()>& make) {
    QzInterchange::ReadOptions options;
    options.format = format.playlist;
    options.makeSong = make;
    options.encoding = encoding;
    std::vector<CSongInfoBase*> songs;
    QzInterchange::Report report;
    if (!QzInterchange::ReadPlaylist(gbkPath, options, songs, report))
        throw Error("cannot import " + file + ": " + report.error);
    PrintReport(file, report, true);
    return songs;
}

void ExportPlaylist(const std::string& file, const std::string& gbkPath, const FileFormat& format,
                    const std::vector<CSongInfoBase*>& songs, bool relative, const std::string& encoding) {
    QzInterchange::WriteOptions options;
    options.format = format.playlist;
    options.relativePaths = relative;
    // Checked before WritePlaylist runs, so a refused --encoding leaves the target file untouched.
    // Formats other than M3U refuse any value, even utf-8.
    if (!encoding.empty()) {
        const std::string e = Lower(encoding);
        if (format.playlist != QzInterchange::PlaylistFormat::M3U)
            throw UsageError("export: --encoding is for .m3u files (m3u8, pls and xspf are UTF-8)");
        // For utf-8 nothing is set: m3uEncoding keeps the value WriteOptions starts with.
        if (e == "gbk" || e == "cp936")
            options.m3uEncoding = QzInterchange::TextEncoding::Gbk;
        else if (e != "utf-8" && e != "utf8")
            throw UsageError("export: --encoding takes utf-8 or gbk, not \"" + encoding + "\"");
    }
    QzInterchange::Report report;
    if (!QzInterchange::WritePlaylist(gbkPath, songs, options, report))
        throw Error("cannot write " + file + ": " + report.error);
    PrintReport(file, report, false);
}

}  // namespace qzlist
