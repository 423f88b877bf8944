#pragma once

// Loading the songs of a freshly read tree through the library's background
// loader and the reference work queue, with a progress line.

#include "Folder.h"

namespace qzlist {

// Loads the songs of every song list of the manager's tree and returns once
// the tree is complete. Lists the loader does not take (radio, CD) stay to be
// loaded on demand. Throws Error when the loader cannot run.
void LoadSongs(CSongListMgr& mgr, CSongListBase* top, LoadMethod method, bool progress);

}  // namespace qzlist
