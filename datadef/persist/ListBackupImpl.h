#pragma once

// Helpers of the list-folder backup: kept out of the installed headers, used
// by the manager's backup operations and by their tests.

#include <cstdint>
#include <string>
#include <vector>

namespace QzBackup {

// Scrambles (or, applied again, unscrambles) a file in place, in 1 MiB blocks.
// 0 on success; -1 missing file, -2 larger than 4 GiB - 1, -3 positioning
// failed, -4 short or failed write, -5 open failed without an error code, -6 a
// read failed part way (the file is then only partly transformed), or a
// positive errno of the open.
int ScrambleArchive(const std::string& path);

// The transform itself: its own inverse, byte by byte.
void ScrambleBytes(unsigned char* data, size_t n);

// Copies every "pl" file of `source` into `target`; 1 on success.
int CopyListFiles(const std::string& source, const std::string& target);

// A new, empty folder inside `folder` (".renew-" and a tick count) to hold its
// files while they are replaced; empty when none could be made.
std::string MakeAsideFolder(const std::string& folder);

// Moves every file (not folder, nor the folder's writer lock) of `folder` into `aside`, naming in `moved`
// those that went; false at the first that could not be moved.
bool MoveFilesAside(const std::string& folder, const std::string& aside,
                    std::vector<std::string>& moved);

// Moves the files named in `moved` from `aside` back into `folder`, each over
// a file of its name; false when any could not be moved back.
bool PutFilesBack(const std::string& aside, const std::string& folder,
                  const std::vector<std::string>& moved);

// A new, empty working folder under the working-folder root ("temp\\" and a
// tick count); empty when none could be made.
std::string MakeTempFolder();

// Empties and removes a working folder.
void RemoveTempFolder(const std::string& folder);

}  // namespace QzBackup
