#pragma once

// A song that carries the result of a copy operation back to the host.

#include "datadef/QzExport.h"
#include "datadef/song/SongInfoBase.h"

#include <cstdint>

// The values are the host's; the library only stores them.
enum enCopyResultType : int32_t {};

class QZDATADEF_API CCopySongDataInfo : public CSongInfoBase {
public:
    CCopySongDataInfo();
    CCopySongDataInfo(const CCopySongDataInfo& other);
    CCopySongDataInfo& operator=(const CCopySongDataInfo& other);
    ~CCopySongDataInfo() override;
    using CSongInfoBase::operator=;

    virtual void SetSongCopyResult(enCopyResultType r);
    virtual enCopyResultType GetSongCopyResult();

private:
    enCopyResultType copyResult;
};
