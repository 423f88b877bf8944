// Hostile play-list files: each gives a clear result without unbounded memory.

#include "InterchangeFixture.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace ictest;

// Feeds the reader lists with overlong lines, zero bytes, huge entry numbers, very deep XML and
// broken escapes. Each test writes its bytes to a scratch folder, reads them back through Read and
// checks which songs remain and, where entries are dropped, the reason they are counted under.
// Good entries are placed around or after the bad ones, to show that reading goes on past them.
TEST(InterchangeHostile, ALineLongerThanTheBoundIsOneSkippedEntry) {
    qztest::TempDir tmp;
    // Far longer than a line may be; the reader never holds it whole.
    const std::string huge(8 * QzInterchange::kMaxLineBytes, 'x');
    for (const char* file : {"long.m3u", "long.pls"}) {
        SCOPED_TRACE(file);
        const bool pls = std::string(file) == "long.pls";
        qztest::WriteFileBytes(tmp.file(file), pls ? "[playlist]\nFile1=/a.mp3\nFile2=/" + huge + "\nFile3=/c.mp3\n"
                                                   : "/a.mp3\n#EXTINF:1," + huge + "\n/" + huge + "\n/c.mp3\n");
        ReadResult r = Read(tmp.file(file));
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(2u, r.views.size());
        EXPECT_EQ("/c.mp3", r.views.back().where);
        // In the M3U file the #EXTINF line and the path line are both too long and count
        // separately; the PLS file has only File2.
        EXPECT_EQ(pls ? 1u : 2u, r.report.skipped[QzInterchange::kSkipLineTooLong]);
    }
}

TEST(InterchangeHostile, NulsNeverReachALocationOrATitle) {
    qztest::TempDir tmp;
    // An array keeps its length in sizeof, so the zeros inside survive; a string built from a bare
    // pointer would end at "Ti". The octal escape stops before "t" and "b", which are not octal
    // digits.
    const char bytes[] = "#EXTINF:3,Ti\0tle\n/ok.mp3\n/a\0b.mp3\nfile:///x%00y.mp3\n";
    // Not "nul.m3u8": Windows takes that name for its null device.
    qztest::WriteFileBytes(tmp.file("zeros.m3u8"), std::string(bytes, sizeof bytes - 1));
    ReadResult r = Read(tmp.file("zeros.m3u8"));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(1u, r.views.size());
    EXPECT_EQ((SongView{"Ti?tle", "", "", "/ok.mp3", 3}), r.views[0]);
    // Only the zero in the title becomes "?". The raw one in the path and the decoded %00 each
    // drop their entry instead.
    EXPECT_EQ(1u, r.report.replaced);
    EXPECT_EQ(2u, r.report.skipped[QzInterchange::kSkipBadLocation]);
}

TEST(InterchangeHostile, AClaimedCountOfEntriesAllocatesNothing) {
    qztest::TempDir tmp;
    qztest::WriteFileBytes(tmp.file("count.pls"),
                           "[playlist]\nNumberOfEntries=4000000000\nFile4000000000=/last.mp3\nFile99999999999=/x.mp3\n"
                           "File1=/first.mp3\n");
    ReadResult r = Read(tmp.file("count.pls"));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(3u, r.views.size());
    EXPECT_EQ("/first.mp3", r.views[0].where);
    EXPECT_EQ("/last.mp3", r.views[1].where);
    // Songs come in the order of their numbers, not of the lines. Cut to 32 bits, 99999999999
    // would be 1215752191 and sort before 4000000000.
    EXPECT_EQ("/x.mp3", r.views[2].where);
}

TEST(InterchangeHostile, DeepXspfNestingIsPassedOver) {
    qztest::TempDir tmp;
    const int depth = 200000;
    std::string deep;
    // All opening tags come first, so the first depth * 3 = 600000 characters are the unclosed
    // half used further down. A reader that recursed once per level could run out of stack here.
    for (int i = 0; i < depth; ++i) deep += "<d>";
    for (int i = 0; i < depth; ++i) deep += "</d>";
    qztest::WriteFileBytes(tmp.file("deep.xspf"), "<playlist><trackList><track><location>/a.mp3</location>" + deep +
                                                      "</track><track><location>/b.mp3</location></track>"
                                                      "</trackList></playlist>");
    ReadResult r = Read(tmp.file("deep.xspf"));
    ASSERT_TRUE(r.ok) << r.report.error;
    ASSERT_EQ(2u, r.views.size());
    EXPECT_EQ("/b.mp3", r.views[1].where);

    // Unclosed, it is refused as a whole.
    qztest::WriteFileBytes(tmp.file("open.xspf"), "<playlist><trackList>" + std::string(deep, 0, depth * 3));
    ReadResult open = Read(tmp.file("open.xspf"));
    EXPECT_FALSE(open.ok);
    EXPECT_TRUE(open.songs.empty());
}

TEST(InterchangeHostile, InvalidPercentEscapesAreBadLocations) {
    qztest::TempDir tmp;
    qztest::WriteFileBytes(tmp.file("pct.m3u"),
                           "file:///a%2\nfile:///a%g0.mp3\nfile:///%C3%28.mp3\nfile:///ok%20.mp3\n/plain%zz.mp3\n");
    ReadResult r = Read(tmp.file("pct.m3u"));
    ASSERT_TRUE(r.ok);
    // Outside a URI a "%" is a plain character of the file's name.
    ASSERT_EQ(2u, r.views.size());
    EXPECT_EQ("/ok .mp3", r.views[0].where);
    EXPECT_EQ("/plain%zz.mp3", r.views[1].where);
    // "%2" is cut short, "%g0" is not hexadecimal, and "%C3%28" decodes to C3 28, which is not
    // valid UTF-8.
    EXPECT_EQ(3u, r.report.skipped[QzInterchange::kSkipBadLocation]);
}

}  // namespace
