/*
 * Translates between media codes, song formats and their texts, and supplies the extension list
 * and file filters. Lookups by value index fixed tables, and a value out of range falls back to
 * the entry for no code or unknown format. Lookup from text to code goes through a small hash
 * table built from the same code table, so a code's name is written in one place. Results returned
 * by reference or pointer belong to static storage that callers share and must not free.
 */
#include "datadef/song/MediaCode.h"

#include "datadef/host/qzlib/BytesImpl.h"

#include <array>
#include <cstring>

#include <iterator>

// Every table is a function-local static: built once on first use, and the
// language makes that first build safe when several threads race to it.

namespace {

// Both counts must agree with the tables below and with the enums that index them. A row too few
// would leave a null text, which std::string and strlen cannot take.
constexpr int kMediaCodeCount = 30;
constexpr int kFormatCount = 19;

struct MediaCodeRow {
    const char* text;
    enNetSongFormat format;
};

// Indexed by code value.
const MediaCodeRow kMediaCodes[kMediaCodeCount] = {
    {"", NSF_UNKNOWN},       {"WMA32", NSF_WMA},     {"WMA48", NSF_WMA},
    {"WMA64", NSF_WMA},      {"WMA96", NSF_WMA},     {"WMA128", NSF_WMA},
    {"WMAH", NSF_WMA},       {"MP3128", NSF_MP3},    {"MP3192", NSF_MP3},
    {"MP3H", NSF_MP3},       {"AAC48", NSF_M4A},     {"AL", NSF_APE},
    {"ALFLAC", NSF_FLAC},    {"OMV", NSF_WMV},       {"MV500", NSF_MKV},
    {"MV700", NSF_MKV},      {"MVH", NSF_MKV},       {"EXMV500", NSF_MKV},
    {"EXMV700", NSF_MKV},    {"EXMVH", NSF_MKV},     {"MP4L", NSF_MP4},
    {"MP4", NSF_MP4},        {"MP4HV", NSF_MP4},     {"MP4UL", NSF_MP4},
    {"MP4BD", NSF_MP4},      {"EXMP4L", NSF_MP4},    {"EXMP4", NSF_MP4},
    {"EXMP4HV", NSF_MP4},    {"EXMP4UL", NSF_MP4},   {"EXMP4BD", NSF_MP4},
};

// Indexed by format value.
const char* const kFormatTexts[kFormatCount] = {
    "UNKNOWN", "WMA", "MP3", "APE", "FLAC", "CDA", "WAV", "OGG", "AAC", "AC3",
    "M4A", "MID", "TTA", "WAVPACK", "DSD", "VIDEO", "WMV", "MKV", "MP4",
};

// Unlike kFormatTexts, these names are lower case and the unknown format is empty. The pointers
// themselves are not const because MusicFormatNames hands the array out as `const char**`.
const char* kFormatNames[kFormatCount] = {
    "", "wma", "mp3", "ape", "flac", "cda", "wav", "ogg", "aac", "ac3",
    "m4a", "mid", "tta", "wavpack", "dsd", "video", "wmv", "mkv", "mp4",
};

bool InRange(int value, int count) { return value >= 0 && value < count; }

// The texts are kept as std::string objects so that MediaCode2String can return a reference
// without building a string on each call.
const std::vector<std::string>& MediaCodeTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> v;
        for (const MediaCodeRow& row : kMediaCodes) v.emplace_back(row.text);
        return v;
    }();
    return texts;
}

const std::vector<std::string>& FormatTexts() {
    static const std::vector<std::string> texts(std::begin(kFormatTexts), std::end(kFormatTexts));
    return texts;
}

}  // namespace

const std::string& MediaCode2String(eMediaCode code) {
    const std::vector<std::string>& texts = MediaCodeTexts();
    // A negative code or one of 30 and above gives the text of MC_NONE.
    return texts[InRange(code, kMediaCodeCount) ? code : MC_NONE];
}

eMediaCode String2MediaCode(const std::string& text) {
    return String2MediaCode(text.data(), text.size());
}

namespace {

// The codes 1..29 by a hash of their name's length and last two bytes: every
// song of a list file names a few, so a name is looked up among one or two
// candidates instead of all.
class CodeNames {
public:
    CodeNames() {
        for (int c = 1; c < kMediaCodeCount; ++c) {
            const size_t n = std::strlen(kMediaCodes[c].text);
            length_[c] = n;
            Bucket& b = buckets_[Hash(kMediaCodes[c].text, n)];
            // A fifth code for one bucket is not stored; the flag makes Find scan the whole table
            // instead, which is slower but still finds every name.
            if (b.count == kPerBucket)
                overflow_ = true;
            else
                b.code[b.count++] = static_cast<uint8_t>(c);
        }
    }
    eMediaCode Find(const char* text, size_t size) const {
        // Hash reads the last two bytes, so a shorter text must not reach it.
        if (size < 2 || overflow_) return Scan(text, size);
        const Bucket& b = buckets_[Hash(text, size)];
        // Codes in ascending order: the lowest code of a text wins.
        for (unsigned i = 0; i < b.count; ++i) {
            const int c = b.code[i];
            // Different names can share a bucket, so the length and the bytes still have to match.
            if (length_[c] == size && QzLib::SameBytes(kMediaCodes[c].text, text, size))
                return eMediaCode(c);
        }
        return MC_NONE;
    }

private:
    static constexpr unsigned kPerBucket = 4;
    // One byte per code is enough, as the highest code is 29.
    struct Bucket {
        uint8_t count = 0;
        uint8_t code[kPerBucket] = {};
    };
    static size_t Hash(const char* text, size_t size) {
        // "AL" gives 2 + 76 + 5 * 65 = 403, and 403 & 63 is bucket 19. The mask keeps the index
        // within the 64 buckets, and the unsigned casts keep bytes above 127 from counting as
        // negative.
        return (size + static_cast<unsigned char>(text[size - 1]) +
                5u * static_cast<unsigned char>(text[size - 2])) & 63u;
    }
    // Every name, for what the buckets do not serve.
    eMediaCode Scan(const char* text, size_t size) const {
        // Ascending order keeps the rule that the lowest code wins. The test of `size` comes
        // before text[0], so an empty text is never read and ends as MC_NONE.
        for (int c = 1; c < kMediaCodeCount; ++c)
            if (length_[c] == size && size && kMediaCodes[c].text[0] == text[0] &&
                QzLib::SameBytes(kMediaCodes[c].text, text, size))
                return eMediaCode(c);
        return MC_NONE;
    }
    size_t length_[kMediaCodeCount] = {};
    Bucket buckets_[64];
    bool overflow_ = false;
};

}  // namespace

// The text needs no terminating NUL, since only `size` bytes count.
eMediaCode String2MediaCode(const char* text, size_t size) {
    // Only codes 1..29: the empty text is no code's name, it is "no code".
    static const CodeNames names;
    return names.Find(text, size);
}

enNetSongFormat MediaCode2Format(eMediaCode code) {
    // Several codes share a format: "AAC48" gives NSF_M4A, for example, so the code cannot be
    // recovered from the result.
    return InRange(code, kMediaCodeCount) ? kMediaCodes[code].format : NSF_UNKNOWN;
}

const std::string& Format2String(enNetSongFormat format) {
    const std::vector<std::string>& texts = FormatTexts();
    // An unknown or out-of-range format reads "UNKNOWN" here, but is empty in GetMusicFormatName.
    return texts[InRange(format, kFormatCount) ? format : NSF_UNKNOWN];
}

const char* GetMusicFormatName(enNetSongFormat format) {
    return kFormatNames[InRange(format, kFormatCount) ? format : NSF_UNKNOWN];
}

// Hands out the table itself, not a copy, so replacing a pointer in it also changes what
// GetMusicFormatName returns. `count` may be null.
const char** MusicFormatNames(int* count) {
    if (count) *count = kFormatCount;
    return kFormatNames;
}

enNetSongFormat MusicFormat(const std::string& name, int isVideo) {
    // Descriptive names first, then extensions; the first equal text wins.
    // "MPEG-4" is resolved by the caller's isVideo.
    struct Row {
        const char* text;
        enNetSongFormat format;
    };
    static const Row rows[] = {
        {"Windows Media", NSF_WMA}, {"MPEG Audio", NSF_MP3}, {"Monkey's Audio", NSF_APE},
        {"FLAC", NSF_FLAC},         {"Wave", NSF_WAV},       {"AC-3", NSF_AC3},
        {"MIDI", NSF_MID},          {"OGG", NSF_OGG},        {"TTA", NSF_TTA},
        {"MPEG-4", NSF_UNKNOWN},    {"WavPack", NSF_WAVPACK}, {"iff", NSF_DSD},
        {"dsf", NSF_DSD},           {"wma", NSF_WMA},        {"mp3", NSF_MP3},
        {"ape", NSF_APE},           {"flac", NSF_FLAC},      {"cda", NSF_CDA},
        {"wav", NSF_WAV},           {"ogg", NSF_OGG},        {"ac3", NSF_AC3},
        {"m4a", NSF_M4A},           {"mid", NSF_MID},        {"tta", NSF_TTA},
        {"wavpack", NSF_WAVPACK},   {"dsd", NSF_DSD},        {"mkv", NSF_MKV},
        {"mp4", NSF_MP4},           {"aac", NSF_AAC},
    };
    constexpr size_t kRows = sizeof rows / sizeof rows[0];
    // The lengths are measured once, on first use, so that most rows are ruled out by comparing
    // two numbers before any bytes are compared.
    static const auto lengths = [] {
        std::array<size_t, kRows> n{};
        for (size_t i = 0; i < kRows; ++i) n[i] = std::strlen(rows[i].text);
        return n;
    }();
    for (size_t i = 0; i < kRows; ++i) {
        if (lengths[i] == name.size() && QzLib::SameBytes(rows[i].text, name.data(), name.size())) {
            // NSF_UNKNOWN in a row is a marker, not a result: "MPEG-4" gives NSF_MP4 when isVideo
            // is nonzero and NSF_M4A when it is 0. Any other row given this value would take the
            // same branch.
            if (rows[i].format == NSF_UNKNOWN) return isVideo ? NSF_MP4 : NSF_M4A;
            return rows[i].format;
        }
    }
    return NSF_UNKNOWN;
}

// Extensions are lower case and have no dot. The list is not the same set that MusicFormat knows:
// "mp1", "mp2" and "cue" have no row there and give NSF_UNKNOWN.
const std::vector<std::string>& SongFileExtense() {
    static const std::vector<std::string> extensions = {
        "wma", "mp1", "mp2", "mp3", "wav", "ape", "flac", "tta", "ogg", "m4a", "cda", "cue",
    };
    return extensions;
}

// Adjacent literals join into one string. A hex escape swallows any hex digits that follow it, so
// a label byte followed by a digit or a letter from a to f needs the literal split between them.
const std::string& SongFileFilter() {
    // Label and pattern pairs, each element followed by "|"; an empty element
    // before the all-files pair and one at the end.
    static const std::string filter =
    "\xcb\xf9\xd3\xd0\xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe |"
    "*.APE;*.CDA;*.FLAC;*.M4A;*.MP1;*.MP2;*.MP3;*.OGG;*.RMP;*.TTA;*.WAV;*.WMA;*.QZM|"
    "QZM \xc6\xf4\xd4\xf3\xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe|"
    "*.QZM|"
    "APE \xce\xde\xcb\xf0\xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.ape)|"
    "*.APE|"
    "CDA \xca\xfd\xd7\xd6\xd2\xf4\xb9\xec\xce\xc4\xbc\xfe(*.cda)|"
    "*.CDA|"
    "FLAC \xce\xde\xcb\xf0\xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.flac)|"
    "*.FLAC|"
    "MP4 \xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.m4a)|"
    "*.M4A|"
    "MP3 \xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.mp1;*.mp2;*.mp3)|"
    "*.mp1;*.mp2;*.mp3|"
    "OGG \xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.ogg)|"
    "*.OGG|"
    "TTA \xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.tta)|"
    "*.TTA|"
    "WAV \xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.wav)|"
    "*.WAV|"
    "WMA \xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.wma)|"
    "*.WMA|"
    "|"
    "\xcb\xf9\xd3\xd0\xce\xc4\xbc\xfe (*.*)|"
    "*.*|"
    "|";
    return filter;
}

// The result points into one writable array shared by all callers. strlen stops after the first
// label, so the end has to be found by walking the elements up to the empty one.
char* WTLSongFileFilter() {
    // Each element ends with a NUL; the array's own terminating NUL is the
    // empty element that ends the list.
    static char filter[] =
    "\xcb\xf9\xd3\xd0\xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe " "\0" "*.AAC;*.APE;*.CDA;*.FLAC;*.M4A;*.MP1;*.MP2;*.MP3;*.OGG;*.RMP;*.TTA;*.WAV;*.WMA;*.QZM" "\0"
    "QZM \xc6\xf4\xd4\xf3\xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.qzm)" "\0" "*.QZM" "\0"
    "AAC \xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.aac)" "\0" "*.AAC" "\0"
    "APE \xce\xde\xcb\xf0\xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.ape)" "\0" "*.APE" "\0"
    "CDA \xca\xfd\xd7\xd6\xd2\xf4\xb9\xec\xce\xc4\xbc\xfe(*.cda)" "\0" "*.CDA" "\0"
    "FLAC \xce\xde\xcb\xf0\xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.flac)" "\0" "*.FLAC" "\0"
    "MP4 \xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.m4a)" "\0" "*.M4A" "\0"
    "MP3 \xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.mp1;*.mp2;*.mp3)" "\0" "*.mp1;*.mp2;*.mp3" "\0"
    "OGG \xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.ogg)" "\0" "*.OGG" "\0"
    "TTA \xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.tta)" "\0" "*.TTA" "\0"
    "WAV \xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.wav)" "\0" "*.WAV" "\0"
    "WMA \xd2\xf4\xc6\xb5\xce\xc4\xbc\xfe(*.wma)" "\0" "*.WMA" "\0";
    return filter;
}
