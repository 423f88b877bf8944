#pragma once

// The files `import` and `export` speak: the library's compact list file
// (.qzl), the older play-list format (.xml, import only) and other players'
// play lists (.m3u, .m3u8, .pls, .xspf). The format comes from the file's
// extension, or from --format.

#include "datadef/QzDataDef.h"

#include <functional>
#include <string>
#include <vector>

namespace qzlist {

enum class FileKind { Compact, Old, Playlist };

struct FileFormat {
    FileKind kind = FileKind::Compact;
    QzInterchange::PlaylistFormat playlist = QzInterchange::PlaylistFormat::Unknown;
    std::string name;  // as --format takes it
};

// The format of `file` (UTF-8), by `forced` (a --format value) when not
// empty, else by its extension. Throws Error naming the formats there are
// when neither gives one.
FileFormat ChooseFormat(const std::string& file, const std::string& forced, bool forExport);

// Reads another player's play list into new songs made by `make`, prints the
// report and returns the songs (the caller owns them). Throws Error when the
// file is refused.
std::vector<CSongInfoBase*> ImportPlaylist(const std::string& file, const std::string& gbkPath,
                                           const FileFormat& format, const std::string& encoding,
                                           const std::function<CSongInfoBase*()>& make);

// Writes the songs as another player's play list and prints the report.
// Throws Error when the file could not be written.
void ExportPlaylist(const std::string& file, const std::string& gbkPath, const FileFormat& format,
                    const std::vector<CSongInfoBase*>& songs, bool relative, const std::string& encoding);

}  // namespace qzlist
