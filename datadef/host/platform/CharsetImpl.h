#pragma once

// Conversion from any charset the system converts to UTF-8, tolerant of bad
// input: for text from other programs' files. Internal to the library.

#include <cstddef>
#include <string>

namespace QzPlatform {

// true when the system can convert `charset` (a name as detectors and files
// give it: "GB18030", "WINDOWS-1252", "SHIFT_JIS", ...) to UTF-8.
bool CanConvertToUtf8(const std::string& charset);
// Converts `in` from `charset` to UTF-8. Each invalid or truncated sequence
// becomes one "?" and is counted in `replaced`. false (out empty) only when
// the charset cannot be converted at all.
bool ToUtf8Lenient(const std::string& charset, const std::string& in, std::string& out, size_t& replaced);

}  // namespace QzPlatform
