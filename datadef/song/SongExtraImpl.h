#pragma once

// The fields of a song that most songs leave empty (CSongInfoBase::Extra).

#include "datadef/song/SongInfoBase.h"
#include "datadef/song/TResInfo.h"

#include <string>
#include <vector>

struct CSongInfoBase::Extra {
    std::string playSource;
    std::string lyricFilePath;
    std::string approveSn;
    std::string webSource;
    std::string mvid;
    _stSongSource origin;
    int mvPlayRight = 0;
    int mvDownRight = 0;
    int32_t tokenTime = 0;
    std::vector<TokenResInfo> tokenRes;
    // Media codes that do not fit in place, and a text that is not their
    // names joined (see CSongInfoBase::ownCodesText).
    std::vector<eMediaCode> mediaCodes;
    std::string mediaCodesText;

    // Every field but the origin at its default, as clearing a song leaves it.
    void ClearKeepingOrigin() {
        _stSongSource kept = std::move(origin);
        *this = Extra();
        origin = std::move(kept);
    }
};
