#pragma once

// Pinyin of GBK text, for searching song fields by their Mandarin reading.
//
// Romanisation, one unit per character of the text:
// - a Chinese character: lowercase, without tone marks, with "ü" written "v"
//   (lü -> lv), as pinyin keyboards type it. The reading is chosen by the
//   word: where the text holds a word of the phrase table (longest first, from
//   left to right) its characters take the word's readings (音乐 yinyue, 重庆
//   chongqing); in names of people a surname at the start of a name takes its
//   surname reading (曾 zeng, 单 shan, 欧阳 ouyang); any other character takes
//   its most common reading;
// - an ASCII letter or digit, or its full-width form: itself, lowercase;
// - anything else (blanks, punctuation, symbols, kana, characters without a
//   reading, bytes that are not GBK): nothing; it is skipped, and no word
//   runs across it.
// Every unit gives one initial (its first letter) and one syllable.

#include "datadef/QzExport.h"

#include <cstdint>
#include <vector>

namespace QzLib {
namespace utility {

// What a text holds. Names: names of people (an artist field); a name begins
// at the start of the text and after each separator (a blank, / \ & + , ; |,
// their full-width forms, 、 or the ideographic space).
enum class PinyinText { Plain, Names };

// Writes the initials of `text` to `buffer`, one letter per unit, and for the
// k-th initial stores in offsets[k] the position in ChStringToPinyin's text at
// which its syllable begins (ascending). At most `offsetCount` initials are
// made (the rest of the text is cut), so `buffer` needs offsetCount + 1 bytes;
// `offsets` is never written past `offsetCount` and may be null. The text is
// zero-terminated; the number of initials is returned.
QZDATADEF_API int GetFirstLetter(char* buffer, const char* text, int* offsets, int offsetCount,
                                 PinyinText kind = PinyinText::Plain);

// Writes the syllables of `text`, joined without separators, to `buffer` of
// `bufferSize` bytes, zero-terminated; a text too long is cut (at a syllable's
// edge) to fit. The number of bytes written before the terminator.
QZDATADEF_API int ChStringToPinyin(char* buffer, const char* text, int bufferSize,
                                   PinyinText kind = PinyinText::Plain);

// The offset at which `query` first occurs in `fullPinyin`, or -1 when it does
// not (also for a null or empty query); `flag` tells whether it was found.
QZDATADEF_API int FindPinyin(const char* fullPinyin, const char* query, bool& flag);

// GetFirstLetter(initials, text, offsets, offsetCount, kind) and
// ChStringToPinyin(pinyin, text, pinyinSize, kind) in one walk over the text,
// with the results of the two calls; returns the number of initials. The
// search romanises every field of a list this way.
//
// With `others`, the other common readings of the first offsetCount units are
// appended to it, for a search that accepts them too: for each unit whose
// character can also be read otherwise, the unit's index k, the number n of
// its other readings and their n syllable ids (see PinyinSyllable), ascending.
// The unit's own syllable is never among them.
QZDATADEF_API int GetFirstLetterAndPinyin(char* initials, int* offsets, int offsetCount,
                                          char* pinyin, int pinyinSize, const char* text,
                                          PinyinText kind = PinyinText::Plain,
                                          std::vector<uint16_t>* others = nullptr);

// The syllables that readings are made of: ids 1 to PinyinSyllableCount() - 1.
// PinyinSyllable gives "" for 0 or an id out of range; its texts are static:
// never freed or changed.
QZDATADEF_API int PinyinSyllableCount();
QZDATADEF_API const char* PinyinSyllable(int id);

}  // namespace utility
}  // namespace QzLib
