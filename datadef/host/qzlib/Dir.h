#pragma once

// File and folder helpers of the utility library. Paths are GBK with "\\" or
// "/" separators (both are understood everywhere); results that are folders
// end with a separator. An int result is non-zero on success. Nothing throws.

#include "datadef/QzExport.h"

#include <string>
#include <vector>

namespace QzLib {
namespace Dir {

// Folders of the player, by path type.
typedef int Path_Type;
constexpr Path_Type Path_PlayList = 118;  // the play-list files
constexpr Path_Type Path_Work = 100;      // root of working folders

// The folder for a path type, ending with a separator; 0 (and `out` empty) for
// a type that has none. Unless set, 118 is <data home>/playlist/ and 100 is
// <data home>/work/, with <data home> $QZDATA_HOME, else on Windows
// %LOCALAPPDATA%\qzdata, elsewhere $XDG_DATA_HOME/qzdata, else
// ~/.local/share/qzdata; a default folder is created when first given.
QZDATADEF_API int GetQzPath(int pathType, std::string& out);
// Sets the folder for a path type (a separator is added when missing); an
// empty folder restores the default.
QZDATADEF_API void SetQzPath(int pathType, const std::string& folder);

// Non-zero when a file or folder exists at `path`.
QZDATADEF_API int IsExistFile(const std::string& path);
// The folder part, up to and including the last separator; 0 when there is none.
QZDATADEF_API int GetFilePath(const std::string& path, std::string& out);
// The name after the last separator without its extension (the text from the
// last "." on; a leading dot is part of the name); 0 when that is empty.
QZDATADEF_API int GetFileNameWithoutExtension(const std::string& path, std::string& out);
// The name after the last separator; 0 when that is empty.
QZDATADEF_API int GetShortFileName(const std::string& path, std::string& out);

// Renames the file within its folder; `newName` is a bare name. Fails when a
// file of that name exists.
QZDATADEF_API int RenameFile(const std::string& path, const std::string& newName);
// Deletes a file (not a folder, not a read-only file).
QZDATADEF_API int RemoveFile(const std::string& path);
// Moves a file or folder; fails when `to` exists.
QZDATADEF_API int MoveFileA(const std::string& from, const std::string& to);
// Copies a file; with `failIfExists` non-zero an existing `to` makes it fail,
// else `to` is replaced.
QZDATADEF_API int CopyFileA(const std::string& from, const std::string& to, int failIfExists);

// Creates the folder and any missing folders above it; non-zero when it exists.
QZDATADEF_API int MakeDir(const std::string& path);
// Removes an empty folder.
QZDATADEF_API int DeleteDir(const std::string& path);
// Deletes every file directly in the folder whose name matches `pattern` (a
// wildcard such as "*.pl"; empty matches all), read-only ones too; folders
// inside are left. Non-zero when every such file is gone.
QZDATADEF_API int ClearDir(const std::string& path, const std::string& pattern);

// Lists what lies directly in `folder` (no descent into sub-folders): its
// folders into `dirs` and its files into `files`, both sorted by name; both
// are cleared first. `filters` are extensions ("pl", ".pl" or "*.pl", compared
// without regard to ASCII case) that a file must have; empty keeps every file.
// With `fullPath` non-zero the entries are `folder` joined with the name, else
// the bare names. Names beginning with "." (the platform's temporary files)
// are skipped. 0 when the folder cannot be read.
QZDATADEF_API int FindDirAndFile(std::vector<std::string>& dirs, std::vector<std::string>& files,
                                 const std::string& folder, const std::vector<std::string>& filters,
                                 int fullPath);

// The file's size in bytes; 0 (and `size` 0) when there is no such file.
QZDATADEF_API int GetFileSize(const std::string& path, double& size);

}  // namespace Dir
}  // namespace QzLib
