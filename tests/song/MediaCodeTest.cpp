/*
 * Pins the lookup tables that turn media codes and song formats into texts and back, and the fixed
 * lists of file extensions and dialog filters. Two tables at the top hold the expected rows, and
 * the tests walk them in both directions, then probe values and texts just outside them. Filter
 * texts are written here in UTF-8 and converted to GBK before they are compared. The last test
 * calls the same lookups from several threads at once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "datadef/host/platform/Platform.h"
#include "datadef/song/MediaCode.h"

namespace {

// One expected media code: its number, its text and the song format it belongs to. A single row
// drives three checks, number to text, number to format and text to number.
struct CodeRow {
    int value;
    const char* text;
    enNetSongFormat format;
};

// The texts must stay unique, because each is also looked up backwards. Row 0 has the empty text,
// so an empty string reads back as code 0, the same answer an unknown text gets.
const CodeRow kCodes[] = {
    {0, "", NSF_UNKNOWN},        {1, "WMA32", NSF_WMA},     {2, "WMA48", NSF_WMA},
    {3, "WMA64", NSF_WMA},       {4, "WMA96", NSF_WMA},     {5, "WMA128", NSF_WMA},
    {6, "WMAH", NSF_WMA},        {7, "MP3128", NSF_MP3},    {8, "MP3192", NSF_MP3},
    {9, "MP3H", NSF_MP3},        {10, "AAC48", NSF_M4A},    {11, "AL", NSF_APE},
    {12, "ALFLAC", NSF_FLAC},    {13, "OMV", NSF_WMV},      {14, "MV500", NSF_MKV},
    {15, "MV700", NSF_MKV},      {16, "MVH", NSF_MKV},      {17, "EXMV500", NSF_MKV},
    {18, "EXMV700", NSF_MKV},    {19, "EXMVH", NSF_MKV},    {20, "MP4L", NSF_MP4},
    {21, "MP4", NSF_MP4},        {22, "MP4HV", NSF_MP4},    {23, "MP4UL", NSF_MP4},
    {24, "MP4BD", NSF_MP4},      {25, "EXMP4L", NSF_MP4},   {26, "EXMP4", NSF_MP4},
    {27, "EXMP4HV", NSF_MP4},    {28, "EXMP4UL", NSF_MP4},  {29, "EXMP4BD", NSF_MP4},
};

// A format has two strings: the upper-case text from Format2String and the lower-case name from
// GetMusicFormatName. They part ways at value 0, where the text is "UNKNOWN" but the name is
// empty.
struct FormatRow {
    int value;
    const char* text;
    const char* name;
};

// The values run from 0 to 18 without gaps, and each one is also used as an index into the array
// that MusicFormatNames returns.
const FormatRow kFormats[] = {
    {0, "UNKNOWN", ""},   {1, "WMA", "wma"},   {2, "MP3", "mp3"},
    {3, "APE", "ape"},    {4, "FLAC", "flac"}, {5, "CDA", "cda"},
    {6, "WAV", "wav"},    {7, "OGG", "ogg"},   {8, "AAC", "aac"},
    {9, "AC3", "ac3"},    {10, "M4A", "m4a"},  {11, "MID", "mid"},
    {12, "TTA", "tta"},   {13, "WAVPACK", "wavpack"}, {14, "DSD", "dsd"},
    {15, "VIDEO", "video"}, {16, "WMV", "wmv"}, {17, "MKV", "mkv"},
    {18, "MP4", "mp4"},
};

// A failed conversion marks the test as failed but does not stop it; the caller then goes on with
// whatever the output string holds.
std::string Gbk(const char* utf8) {
    std::string out;
    EXPECT_TRUE(QzPlatform::Utf8ToGbk(utf8, out)) << utf8;
    return out;
}

}  // namespace

TEST(MediaCodeTest, EveryCodeHasItsTextAndFormatBothWays) {
    // The enumerators carry the values of the table.
    EXPECT_EQ(MC_AAC48, 10);
    EXPECT_EQ(MC_OMV, 13);
    EXPECT_EQ(MC_EXMVH, 19);
    EXPECT_EQ(MC_EXMP4BD, 29);
    for (const CodeRow& row : kCodes) {
        SCOPED_TRACE(row.value);
        const eMediaCode code = eMediaCode(row.value);
        EXPECT_EQ(MediaCode2String(code), row.text);
        EXPECT_EQ(MediaCode2Format(code), row.format);
        EXPECT_EQ(String2MediaCode(row.text), code);
    }
}

TEST(MediaCodeTest, OutOfRangeCodesAndUnknownTexts) {
    // 30 is the first value past the last code, 29. The negative values catch a check that tests
    // only the upper bound.
    for (int v : {30, -1, 1000, INT32_MIN}) {
        EXPECT_EQ(MediaCode2String(eMediaCode(v)), "") << v;
        EXPECT_EQ(MediaCode2Format(eMediaCode(v)), NSF_UNKNOWN) << v;
    }
    // Exact byte-wise match: no case folding, no trimming.
    for (const char* text : {"mp3128", " MP3128", "MP3128 ", "", "MP3", "UNKNOWN", "MP3128|MV500"}) {
        // The last text joins two valid codes with a bar, and it must not match on its first half.
        EXPECT_EQ(String2MediaCode(text), MC_NONE) << '"' << text << '"';
    }
    // A failed lookup leaves the table as it was.
    EXPECT_EQ(String2MediaCode("nonesuch"), MC_NONE);
    EXPECT_EQ(String2MediaCode("MP3128"), MC_MP3128);
}

TEST(MediaCodeTest, EveryFormatHasItsTextAndName) {
    EXPECT_EQ(NSF_WAVPACK, 13);
    EXPECT_EQ(NSF_MP4, 18);
    // Starting at -1 shows that the call itself writes the count.
    int count = -1;
    const char** names = MusicFormatNames(&count);
    // This has to stop the test on a mismatch, since the loop below reads names up to index 18.
    ASSERT_EQ(count, 19);
    // The count is optional: a null pointer is accepted and the same array comes back.
    EXPECT_EQ(MusicFormatNames(nullptr), names);
    for (const FormatRow& row : kFormats) {
        SCOPED_TRACE(row.value);
        const enNetSongFormat f = enNetSongFormat(row.value);
        EXPECT_EQ(Format2String(f), row.text);
        EXPECT_STREQ(GetMusicFormatName(f), row.name);
        EXPECT_STREQ(names[row.value], row.name);
    }
    // 19 is the first value past the last format. The fallback matches row 0, with "UNKNOWN" as
    // text and an empty name.
    for (int v : {19, -1, 100}) {
        EXPECT_EQ(Format2String(enNetSongFormat(v)), "UNKNOWN") << v;
        EXPECT_STREQ(GetMusicFormatName(enNetSongFormat(v)), "") << v;
    }
    // References point into tables that stay put.
    EXPECT_EQ(&Format2String(NSF_MP3), &Format2String(NSF_MP3));
    // An out-of-range code yields a reference to the very string that MC_NONE has, not a
    // temporary.
    EXPECT_EQ(&MediaCode2String(eMediaCode(30)), &MediaCode2String(MC_NONE));
}

TEST(MediaCodeTest, MusicFormatRecognisesNamesAndExtensions) {
    struct Case {
        const char* name;
        int isVideo;
        enNetSongFormat expected;
    };
    // The video flag matters for "MPEG-4" only: 0 gives M4A, and any other value tried here, even
    // -7, gives MP4. Plain "mp4" is MP4 with either flag.
    const Case cases[] = {
        {"Windows Media", 0, NSF_WMA}, {"MPEG Audio", 0, NSF_MP3}, {"Monkey's Audio", 0, NSF_APE},
        {"FLAC", 0, NSF_FLAC},         {"Wave", 0, NSF_WAV},       {"AC-3", 0, NSF_AC3},
        {"MIDI", 0, NSF_MID},          {"OGG", 0, NSF_OGG},        {"TTA", 0, NSF_TTA},
        {"MPEG-4", 0, NSF_M4A},        {"MPEG-4", 1, NSF_MP4},     {"MPEG-4", -7, NSF_MP4},
        {"WavPack", 0, NSF_WAVPACK},   {"iff", 0, NSF_DSD},        {"dsf", 0, NSF_DSD},
        {"wma", 0, NSF_WMA},           {"mp3", 0, NSF_MP3},        {"ape", 0, NSF_APE},
        {"flac", 0, NSF_FLAC},         {"cda", 0, NSF_CDA},        {"wav", 0, NSF_WAV},
        {"ogg", 0, NSF_OGG},           {"ac3", 0, NSF_AC3},        {"m4a", 0, NSF_M4A},
        {"mid", 0, NSF_MID},           {"tta", 0, NSF_TTA},        {"wavpack", 0, NSF_WAVPACK},
        {"dsd", 0, NSF_DSD},           {"mkv", 0, NSF_MKV},        {"mp4", 0, NSF_MP4},
        {"mp4", 1, NSF_MP4},           {"aac", 0, NSF_AAC},
        // Not in the list: upper-case extensions, other spellings, video names.
        {"MP3", 0, NSF_UNKNOWN},       {"APE", 0, NSF_UNKNOWN},    {"wmv", 0, NSF_UNKNOWN},
        {"video", 1, NSF_UNKNOWN},     {"", 0, NSF_UNKNOWN},       {" mp3", 0, NSF_UNKNOWN},
        {"Mpeg-4", 1, NSF_UNKNOWN},    {"flac ", 0, NSF_UNKNOWN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MusicFormat(c.name, c.isVideo), c.expected) << '"' << c.name << "\" " << c.isVideo;
    }
    // The lower-case names read back, except those the list lacks.
    for (const FormatRow& row : kFormats) {
        const enNetSongFormat f = enNetSongFormat(row.value);
        // Row 0 passes through the same check: its name is empty, and the empty name is not
        // recognised, which is again NSF_UNKNOWN.
        const enNetSongFormat back = MusicFormat(GetMusicFormatName(f), 0);
        if (f == NSF_VIDEO || f == NSF_WMV) {
            EXPECT_EQ(back, NSF_UNKNOWN) << row.value;
        } else {
            EXPECT_EQ(back, f) << row.value;
        }
    }
}

TEST(MediaCodeTest, SongFileExtensions) {
    const std::vector<std::string> expected = {"wma", "mp1", "mp2", "mp3", "wav", "ape",
                                               "flac", "tta", "ogg", "m4a", "cda", "cue"};
    // Vector comparison covers the order as well as the contents, so reordering the extensions
    // fails here.
    EXPECT_EQ(SongFileExtense(), expected);
    EXPECT_EQ(&SongFileExtense(), &SongFileExtense());
}

TEST(MediaCodeTest, SongFileFilterIsExactGbkText) {
    // The adjacent literals join into one string, in which bars separate each description from its
    // pattern. Every space and bar counts in the comparison.
    const std::string expected = Gbk(
        "所有音频文件 |*.APE;*.CDA;*.FLAC;*.M4A;*.MP1;*.MP2;*.MP3;*.OGG;*.RMP;*.TTA;*.WAV;*.WMA;*.QZM|"
        "QZM 启泽音频文件|*.QZM|APE 无损音频文件(*.ape)|*.APE|CDA 数字音轨文件(*.cda)|*.CDA|"
        "FLAC 无损音频文件(*.flac)|*.FLAC|MP4 音频文件(*.m4a)|*.M4A|"
        "MP3 音频文件(*.mp1;*.mp2;*.mp3)|*.mp1;*.mp2;*.mp3|OGG 音频文件(*.ogg)|*.OGG|"
        "TTA 音频文件(*.tta)|*.TTA|WAV 音频文件(*.wav)|*.WAV|WMA 音频文件(*.wma)|*.WMA||"
        "所有文件 (*.*)|*.*||");
    EXPECT_EQ(SongFileFilter(), expected);
}

TEST(MediaCodeTest, WtlSongFileFilterIsNulSeparatedGbkText) {
    // Descriptions and patterns are kept in pairs, in the order they must appear. Unlike the
    // bar-separated filter above, this list has AAC entries.
    const char* pairs[][2] = {
        {"所有音频文件 ", "*.AAC;*.APE;*.CDA;*.FLAC;*.M4A;*.MP1;*.MP2;*.MP3;*.OGG;*.RMP;*.TTA;*.WAV;*.WMA;*.QZM"},
        {"QZM 启泽音频文件(*.qzm)", "*.QZM"},
        {"AAC 音频文件(*.aac)", "*.AAC"},
        {"APE 无损音频文件(*.ape)", "*.APE"},
        {"CDA 数字音轨文件(*.cda)", "*.CDA"},
        {"FLAC 无损音频文件(*.flac)", "*.FLAC"},
        {"MP4 音频文件(*.m4a)", "*.M4A"},
        {"MP3 音频文件(*.mp1;*.mp2;*.mp3)", "*.mp1;*.mp2;*.mp3"},
        {"OGG 音频文件(*.ogg)", "*.OGG"},
        {"TTA 音频文件(*.tta)", "*.TTA"},
        {"WAV 音频文件(*.wav)", "*.WAV"},
        {"WMA 音频文件(*.wma)", "*.WMA"},
    };
    std::vector<std::string> expected;
    for (const auto& pair : pairs) {
        // Only the description needs converting; the pattern is plain ASCII, which has the same
        // bytes in GBK.
        expected.push_back(Gbk(pair[0]));
        expected.push_back(pair[1]);
    }
    // Walk the elements the way a file dialog does: up to the empty one.
    std::vector<std::string> got;
    const char* p = WTLSongFileFilter();
    ASSERT_NE(p, nullptr);
    while (*p) {
        got.emplace_back(p);
        // Steps over the text and its NUL to the next element. The 12 pairs should give 24
        // elements before the empty one.
        p += std::strlen(p) + 1;
        // Bounds the walk, so that a list without its final empty element ends in a failure after
        // 100 entries instead of reading on through memory.
        ASSERT_LT(got.size(), 100u) << "no terminating empty element";
    }
    EXPECT_EQ(got, expected);
}

TEST(MediaCodeTest, FirstCallsRacingFromManyThreadsAgree) {
    // Tables are built on first use; the first callers may come at once.
    std::vector<std::thread> threads;
    // One slot per thread, so the threads count their failures without a lock.
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value because the loop changes it while the threads run. The
        // vector is captured by reference, which holds because it outlives the joins below.
        threads.emplace_back([t, &failures] {
            for (const CodeRow& row : kCodes) {
                if (String2MediaCode(row.text) != row.value || MediaCode2String(eMediaCode(row.value)) != row.text)
                    ++failures[t];
            }
            if (SongFileExtense().size() != 12 || SongFileFilter().empty() || Format2String(NSF_DSD) != "DSD")
                ++failures[t];
        });
    }
    // All threads must be joined before the counts are read, and before the thread objects are
    // destroyed, which would end the program if one were still joinable.
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << t;
}
