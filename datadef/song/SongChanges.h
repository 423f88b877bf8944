#pragma once

// A count of the changes that can make a list's search block stale: it goes up
// whenever the name, artist, album or search-hit flag of a song changes after
// a block took the song in, and when such a song is destroyed (its address may
// come back as another song). A block that recorded the count when it last
// matched its songs is still theirs while the count stands, so a search need
// not read every song to know it. Songs no block has seen (a list being
// loaded) change nothing here.

#include <cstdint>

namespace QzSongChanges {

// The count now. It starts at 1, so that 0 can mean "never current".
uint64_t Count();
// Counts one change; returns the count before it.
uint64_t Note();

}  // namespace QzSongChanges
