#pragma once

// Pinyin of GBK text, for searching song fields by their Mandarin reading.
//
// Romanisation, one unit per character of the text:
// - a Chinese character: its first Mandarin reading, lowercase, without tone
//   marks, with "ü" written "v" (lü -> lv), as pinyin keyboards type it;
// - an ASCII letter or digit, or its full-width form: itself, lowercase;
// - anything else (blanks, punctuation, symbols, kana, characters without a
//   reading, bytes that are not GBK): nothing; it is skipped.
// Every unit gives one initial (its first letter) and one syllable.

#include "datadef/QzExport.h"

namespace QzLib {
namespace utility {

// Writes the initials of `text` to `buffer`, one letter per unit, and for the
// k-th initial stores in offsets[k] the position in ChStringToPinyin's text at
// which its syllable begins (ascending). At most `offsetCount` initials are
// made (the rest of the text is cut), so `buffer` needs offsetCount + 1 bytes;
// `offsets` is never written past `offsetCount` and may be null. The text is
// zero-terminated; the number of initials is returned.
QZDATADEF_API int GetFirstLetter(char* buffer, const char* text, int* offsets, int offsetCount);

// Writes the syllables of `text`, joined without separators, to `buffer` of
// `bufferSize` bytes, zero-terminated; a text too long is cut (at a syllable's
// edge) to fit. The number of bytes written before the terminator.
QZDATADEF_API int ChStringToPinyin(char* buffer, const char* text, int bufferSize);

// The offset at which `query` first occurs in `fullPinyin`, or -1 when it does
// not (also for a null or empty query); `flag` tells whether it was found.
QZDATADEF_API int FindPinyin(const char* fullPinyin, const char* query, bool& flag);

// GetFirstLetter(initials, text, offsets, offsetCount) and
// ChStringToPinyin(pinyin, text, pinyinSize) in one walk over the text, with
// the results of the two calls; returns the number of initials. The search
// romanises every field of a list this way.
QZDATADEF_API int GetFirstLetterAndPinyin(char* initials, int* offsets, int offsetCount,
                                          char* pinyin, int pinyinSize, const char* text);

}  // namespace utility
}  // namespace QzLib
