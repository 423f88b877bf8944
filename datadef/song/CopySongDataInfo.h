#pragma once

// A song that carries the result of a copy operation back to the host.

#include "datadef/QzExport.h"
#include "datadef/song/SongInfoBase.h"

#include <cstdint>

// The values are the host's; the library only stores them.
enum enCopyResultType : int32_t {};

// Threads and ownership as CSongInfoBase. Clone and the XML and legacy forms
// are the base's (a clone is a plain CSongInfoBase).
class QZDATADEF_API CCopySongDataInfo : public CSongInfoBase {
public:
    // Construction and copying: the base part as CSongInfoBase copies it, and
    // the copy result (0 for a new song).
    ///@{
    CCopySongDataInfo();
    CCopySongDataInfo(const CCopySongDataInfo& other);
    CCopySongDataInfo& operator=(const CCopySongDataInfo& other);
    ///@}
    ~CCopySongDataInfo() override;
    using CSongInfoBase::operator=;

    ///@{
    // The result of copying this song (the host's values).
    virtual void SetSongCopyResult(enCopyResultType r);
    virtual enCopyResultType GetSongCopyResult();
    ///@}

private:
    enCopyResultType copyResult;
};
