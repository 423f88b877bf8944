#pragma once

// The vocabulary of media codes and song formats: their texts, the format
// names found in audio files, the song file extensions and the file-open
// filters of the player. Every table is built once, on first use, and lives
// until the library is unloaded; the references and pointers handed out point
// into those tables. Every text is GBK and every comparison is byte-wise.

#include <cstdint>
#include <string>
#include <vector>

#include "datadef/QzExport.h"

// Media code of a network resource: a format and a bit rate or video size.
enum eMediaCode : int32_t {
    MC_NONE = 0,
    MC_WMA32 = 1,
    MC_WMA48 = 2,
    MC_WMA64 = 3,
    MC_WMA96 = 4,
    MC_WMA128 = 5,
    MC_WMAH = 6,
    MC_MP3128 = 7,
    MC_MP3192 = 8,
    MC_MP3H = 9,
    MC_AAC48 = 10,
    MC_AL = 11,
    MC_ALFLAC = 12,
    MC_OMV = 13,
    MC_MV500 = 14,
    MC_MV700 = 15,
    MC_MVH = 16,
    MC_EXMV500 = 17,
    MC_EXMV700 = 18,
    MC_EXMVH = 19,
    MC_MP4L = 20,
    MC_MP4 = 21,
    MC_MP4HV = 22,
    MC_MP4UL = 23,
    MC_MP4BD = 24,
    MC_EXMP4L = 25,
    MC_EXMP4 = 26,
    MC_EXMP4HV = 27,
    MC_EXMP4UL = 28,
    MC_EXMP4BD = 29,
};

// Song format of a resource.
enum enNetSongFormat : int32_t {
    NSF_UNKNOWN = 0,
    NSF_WMA = 1,
    NSF_MP3 = 2,
    NSF_APE = 3,
    NSF_FLAC = 4,
    NSF_CDA = 5,
    NSF_WAV = 6,
    NSF_OGG = 7,
    NSF_AAC = 8,
    NSF_AC3 = 9,
    NSF_M4A = 10,
    NSF_MID = 11,
    NSF_TTA = 12,
    NSF_WAVPACK = 13,
    NSF_DSD = 14,
    NSF_VIDEO = 15,
    NSF_WMV = 16,
    NSF_MKV = 17,
    NSF_MP4 = 18,
};

// Text of a code ("MP3192"); "" for MC_NONE and for any value outside 0..29.
QZDATADEF_API const std::string& MediaCode2String(eMediaCode code);
// The code whose text equals `text` exactly; MC_NONE for any other text.
QZDATADEF_API eMediaCode String2MediaCode(const std::string& text);
// The same for `size` bytes at `text`.
QZDATADEF_API eMediaCode String2MediaCode(const char* text, size_t size);
// Format of a code; NSF_UNKNOWN for a value outside 0..29.
QZDATADEF_API enNetSongFormat MediaCode2Format(eMediaCode code);
// Upper-case text of a format ("MP3"); "UNKNOWN" for a value outside 0..18.
QZDATADEF_API const std::string& Format2String(enNetSongFormat format);
// Lower-case name of a format ("mp3"); "" for NSF_UNKNOWN and out of range.
// A static text of the library: never freed or changed.
QZDATADEF_API const char* GetMusicFormatName(enNetSongFormat format);
// The 19 lower-case names indexed by format value; 19 is stored in *count
// when count is not null. A static table of the library: never freed or
// changed.
QZDATADEF_API const char** MusicFormatNames(int* count);
// Format recognised from a descriptive format name ("MPEG Audio") or a
// lower-case extension ("mp3"); NSF_UNKNOWN when none matches. "MPEG-4" is
// NSF_MP4 when isVideo is non-zero, else NSF_M4A.
QZDATADEF_API enNetSongFormat MusicFormat(const std::string& name, int isVideo);
// The 12 song file extensions, lower case, without dot.
QZDATADEF_API const std::vector<std::string>& SongFileExtense();
// File-open filter: label|patterns|...| pairs separated by vertical bars.
QZDATADEF_API const std::string& SongFileFilter();
// File-open filter in the NUL-separated form that file dialogs take, ending
// with an empty element. A static buffer of the library, the same on every
// call: never freed, and not to be written (the pointer is not const only
// for the dialogs that take it so).
QZDATADEF_API char* WTLSongFileFilter();
