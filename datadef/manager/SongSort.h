#pragma once

// Sort types of a song list (CSongListMgr::SortSongInfos and friends). The
// value is kept on the list as its last sort (CSongListBase::GetDwSortType)
// and saved with it, so the numbers never change.

#include <cstdint>

enum SongSortType : uint32_t {
    SongSortName = 0,          // song name, collated text
    SongSortArtist = 1,        // artist, collated text
    SongSortAlbum = 2,         // album, collated text
    SongSortPlayedTimes = 3,   // play count
    SongSortAddTime = 4,       // cloud upload time when both have one, else add time
    SongSortLastPlayTime = 5,  // last play time
    SongSortHasMv = 6,         // has an MKV resource
    SongSortHasMp3 = 7,        // has an MP3 resource
    SongSortHasApe = 8,        // has an APE resource
    SongSortPopularity = 9,    // WMA popularity, compared as decimal text
    SongSortHasRing = 10,      // has a ring tone
    SongSortRandom = 11,       // shuffle; as a comparison it orders nothing
    SongSortCodeHighest = 12,  // highest code
    SongSortFileSize = 13,     // local file size, else cloud file size
    SongSortBps = 14,          // local bit rate, else cloud bit rate, as a number
    SongSortDefault = 15,      // serial number, always highest first
};

