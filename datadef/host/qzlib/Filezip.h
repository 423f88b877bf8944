#pragma once

// Zip archives of the utility library. Entries are named by file name only.

#include "datadef/QzExport.h"

#include <string>
#include <vector>

namespace QzLib {
namespace Filezip {

// Makes the archive at `archive` (replacing an existing one) from the files,
// each entry named by the file's name without its folder. false when the list
// is empty, a file cannot be read, two files share a name, or the archive
// cannot be written; then no archive is left at `archive` (an old one stays).
QZDATADEF_API bool Compress(const std::vector<std::string>& files, const std::string& archive);

// Extracts every file entry of `archive` into `folder` (which must exist) and
// lists the paths written in `files` (folder + entry name), in archive order.
// `overwrite` true replaces files already in the folder; false makes an
// existing file a failure. false when the archive is not a readable zip, or
// when an entry's name is not a plain file name (folders in the name, "..",
// characters no file name may hold): such archives write nothing, so nothing
// is ever written outside `folder`.
QZDATADEF_API bool UnCompress(const std::string& archive, const std::string& folder,
                              std::vector<std::string>& files, bool overwrite);

}  // namespace Filezip
}  // namespace QzLib
