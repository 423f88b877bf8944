#pragma once

// The library's one door to the charset detector (uchardet): its headers stay
// in CharsetDetect.cpp. Internal to the library.

#include <cstddef>
#include <string>

namespace QzCharset {

// The charset the detector names for the bytes, in upper case ("UTF-8",
// "GB18030", "BIG5", "WINDOWS-1252", "ASCII", ...); "" when it cannot tell.
// Reads at most the first `limit` bytes.
std::string Detect(const char* data, size_t size, size_t limit = 1u << 20);

}  // namespace QzCharset
