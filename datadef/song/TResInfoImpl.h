#pragma once

// Seam for the clock that TResInfo::isValid reads, so that the age boundary
// can be tested without waiting.

#include <cstdint>

namespace QzSongDetail {

using TickSource = uint32_t (*)();
// Replaces the tick source; null restores QzPlatform::GetTickCount.
void SetTResInfoTickSource(TickSource source);

}  // namespace QzSongDetail
