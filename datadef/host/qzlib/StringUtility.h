#pragma once

// String helpers of the utility library. Texts are GBK byte strings: the
// helpers never split or change a double-byte character.

#include "datadef/QzExport.h"

#include <cstdarg>
#include <string>
#include <vector>

namespace QzLib {
namespace StringUtility {

// printf-style formatting into a string of any length.
QZDATADEF_API std::string Format(const char* fmt, ...) QZDATADEF_PRINTF(1, 2);
QZDATADEF_API std::string FormatV(const char* fmt, va_list args) QZDATADEF_PRINTF(1, 0);

// The string with its ASCII letters in lower case; the bytes of double-byte
// characters are kept as they are.
QZDATADEF_API std::string Str2Lower(const std::string& s);

// The string with every letter that has a lower-case form folded to it, for
// comparing texts that differ only in letter case: ASCII, and the letters GBK
// holds (full-width Latin, Greek, Cyrillic, Roman numerals); a four-byte
// GB18030 sequence of an upper-case Latin (Latin-1, Latin Extended-A), Greek
// or Cyrillic letter becomes its lower-case form (two bytes when GBK holds
// that, as with "À" and "à"). Every other character is kept, and so are bytes
// that are not valid GBK.
QZDATADEF_API std::string FoldCase(const std::string& s);

// Splits `s` at every byte found in `delimiters`; empty pieces are dropped, so
// "a||b|" gives {"a", "b"}. `out` is cleared first. The number of pieces.
QZDATADEF_API int Tokenize(const std::string& s, const std::string& delimiters,
                           std::vector<std::string>& out);

// Splits `s` at every occurrence of the separator (such as "->" or "&&"),
// keeping empty pieces: "a->->b" gives {"a", "", "b"}, "&&x" gives {"", "x"}.
// An empty `s` gives no piece; an empty separator gives `s` as one piece.
// `out` is cleared first. The number of pieces.
QZDATADEF_API int TokenizeEx(const std::string& s, const std::string& separator,
                             std::vector<std::string>& out);

// Replaces every occurrence of `from` (non-empty) by `to`, scanning left to
// right without rescanning what was put in. The first form changes `s` and
// returns it; the second returns a changed copy.
QZDATADEF_API std::string& Replace(std::string& s, const std::string& from, const std::string& to);
QZDATADEF_API std::string Replace(const std::string& s, const std::string& from,
                                  const std::string& to);

// `s` without leading and trailing blanks (space, tab, CR, LF, VT, FF).
QZDATADEF_API std::string Trim(const std::string& s);

// Non-zero when `name` can stand as a file name on both Windows and Linux:
// not empty, not "." or "..", none of \ / : * ? " < > | nor a control
// character, no trailing dot or blank, valid GBK, not a reserved device name
// of Windows (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without extension),
// and at most 255 bytes once made native (UTF-8).
QZDATADEF_API int IsValidPath(const std::string& name);

}  // namespace StringUtility
}  // namespace QzLib
