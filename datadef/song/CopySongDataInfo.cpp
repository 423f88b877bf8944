/*
 * Stores a copy result beside the data of a song, leaving the song's own data to the base class.
 */
#include "datadef/song/CopySongDataInfo.h"

CCopySongDataInfo::CCopySongDataInfo() : copyResult(enCopyResultType())
{
}

CCopySongDataInfo::CCopySongDataInfo(const CCopySongDataInfo& other)
    : CSongInfoBase(other), copyResult(other.copyResult)
{
}

CCopySongDataInfo& CCopySongDataInfo::operator=(const CCopySongDataInfo& other)
{
    // On self-assignment the base copy is skipped, and copyResult is merely assigned to itself.
    if (this != &other)
        CSongInfoBase::operator=(other);
    copyResult = other.copyResult;
    return *this;
}

CCopySongDataInfo::~CCopySongDataInfo() = default;

void CCopySongDataInfo::SetSongCopyResult(enCopyResultType r)
{
    copyResult = r;
}

enCopyResultType CCopySongDataInfo::GetSongCopyResult()
{
    return copyResult;
}
