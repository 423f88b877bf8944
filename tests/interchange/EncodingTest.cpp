// The text encoding of M3U files: byte-order marks, strict UTF-8, the
// detector for GBK, Big5 and single-byte sets, and what cannot be converted.

#include "InterchangeFixture.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ictest;

// Checks which encoding the play-list reader settles on for a file's bytes and what it reports as
// the reason. Each test passes a path to Read, then looks at the report and at the songs' texts,
// which Read has turned back into UTF-8. Ready-made lists come from the folder named here, other
// bytes are first written to a scratch folder. The tests share only this constant, so their order
// does not matter.
const std::string kData = std::string(QZ_TEST_DATA_DIR) + "/interchange/";

TEST(InterchangeEncoding, M3uFilesOfEachEncodingAreDetected) {
    struct Case {
        const char* file;
        const char* encoding;
        const char* source;
        SongView first;
        SongView last;
    };
    const SongView simplified{"七里香", "周杰伦", "", "D:\\音乐\\周杰伦\\七里香.mp3", 269};
    const SongView simplifiedLast{"吻别", "张学友", "", "D:\\音乐\\张学友\\吻别.mp3", 251};
    const std::vector<Case> cases = {
        {"gbk.m3u", "GB18030", "detected", simplified, simplifiedLast},
        {"big5.m3u", "BIG5", "detected", {"七里香", "周杰倫", "", "D:\\音樂\\周杰倫\\七里香.mp3", 269},
         {"吻別", "張學友", "", "D:\\音樂\\張學友\\吻別.mp3", 251}},
        {"utf8.m3u", "UTF-8", "valid UTF-8", simplified, simplifiedLast},
        {"utf16le.m3u", "UTF-16LE", "byte-order mark", simplified, simplifiedLast},
        {"utf16be.m3u", "UTF-16BE", "byte-order mark", simplified, simplifiedLast},
        {"latin1.m3u", "ISO-8859-1", "detected",
         {"Déjà Vu", "Beyoncé", "", kData + "Música/Beyoncé - Déjà Vu.mp3", 200},
         {"Désenchantée", "Mylène Farmer", "", kData + "Música/Mylène Farmer - Désenchantée.mp3", 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ReadResult r = Read(kData + c.file);
        ASSERT_TRUE(r.ok) << r.report.error;
        EXPECT_EQ(c.encoding, r.report.encoding);
        EXPECT_EQ(c.source, r.report.encodingSource);
        // front() and back() need at least one song. A failed ASSERT leaves the whole test, so the
        // files after it go unchecked.
        ASSERT_FALSE(r.views.empty());
        // SongView equality leaves out the format: only texts, place and duration count.
        EXPECT_EQ(c.first, r.views.front());
        EXPECT_EQ(c.last, r.views.back());
        // The latin1 file's middle entry holds "É" twice, which has no
        // two-byte GB code: without GB18030 the library keeps each as "?".
        const bool fourByte = QzPlatform::GetGbCodePage() == 54936;
        // The || binds before the ?:, so two replacements are expected only for latin1.m3u on a
        // library without the four-byte codes.
        EXPECT_EQ(fourByte || std::string(c.file) != "latin1.m3u" ? 0u : 2u, r.report.replaced);
    }
}

TEST(InterchangeEncoding, AChosenEncodingAndTheM3u8NameOverrideDetection) {
    qztest::TempDir tmp;
    const std::string gbk = qztest::ReadFileBytes(kData + "gbk.m3u");
    qztest::WriteFileBytes(tmp.file("named.m3u8"), gbk);

    // .m3u8 is UTF-8 by name: GBK bytes there are invalid, each becomes "?".
    ReadResult named = Read(tmp.file("named.m3u8"));
    ASSERT_TRUE(named.ok);
    EXPECT_EQ("UTF-8", named.report.encoding);
    EXPECT_EQ("extension", named.report.encodingSource);
    // Bad bytes cost characters, not entries: all five songs are still there.
    EXPECT_EQ(5u, named.report.songs);
    EXPECT_GT(named.report.replaced, 20u);
    EXPECT_EQ(std::string::npos, named.views[0].title.find("七"));

    QzInterchange::ReadOptions chosen;
    chosen.encoding = "gbk";
    ReadResult forced = Read(kData + "gbk.m3u", chosen);
    ASSERT_TRUE(forced.ok);
    // The report gives the caller's choice in upper case, while detection calls the same file
    // GB18030.
    EXPECT_EQ("GBK", forced.report.encoding);
    EXPECT_EQ("chosen", forced.report.encodingSource);
    EXPECT_EQ("七里香", forced.views[0].title);

    // An unknown name fails the read instead of falling back to detection, which succeeds on this
    // file.
    chosen.encoding = "no-such-charset";
    EXPECT_FALSE(Read(kData + "gbk.m3u", chosen).ok);
}

TEST(InterchangeEncoding, Utf16WithoutAMarkAndInvalidUtf8) {
    qztest::TempDir tmp;
    const std::string text = "#EXTINF:100,Artist - Title\r\n/srv/music/song.mp3\r\n";
    std::string le;
    // An ASCII character followed by a zero byte is its UTF-16LE form: "#" becomes 23 00. With no
    // mark in front, the reader has only this pattern to go by.
    for (char c : text) le += std::string(1, c) + std::string(1, '\0');
    qztest::WriteFileBytes(tmp.file("le.m3u"), le);
    ReadResult r = Read(tmp.file("le.m3u"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ("UTF-16LE", r.report.encoding);
    ASSERT_EQ(1u, r.views.size());
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((SongView{"Title", "Artist", "", "/srv/music/song.mp3", 100}), r.views[0]);

    // A byte-order mark claims UTF-8; the bytes after it do not keep the claim.
    qztest::WriteFileBytes(tmp.file("bad.m3u"), "\xEF\xBB\xBF#EXTINF:1,A\xFF\xFE - B\xC3\n/srv/x.mp3\n");
    ReadResult bad = Read(tmp.file("bad.m3u"));
    ASSERT_TRUE(bad.ok);
    EXPECT_EQ("byte-order mark", bad.report.encodingSource);
    // FF and FE never occur in UTF-8 and C3 lacks its second byte, which makes three. The newline
    // after C3 must survive, or the path would run into the title.
    EXPECT_EQ(3u, bad.report.replaced);
    ASSERT_EQ(1u, bad.views.size());
    EXPECT_EQ("A??", bad.views[0].artist);
    EXPECT_EQ("B?", bad.views[0].title);
}

TEST(InterchangeEncoding, CharactersBeyondGbkKeepTheirGb18030Form) {
    qztest::TempDir tmp;
    // U+20000 (a CJK extension B character) and U+1F600 (an emoji) are not in GBK.
    qztest::WriteFileBytes(tmp.file("wide.m3u8"), "#EXTINF:5,\xF0\xA0\x80\x80 - smile \xF0\x9F\x98\x80\n/srv/a.mp3\n");
    ReadResult r = Read(tmp.file("wide.m3u8"));
    ASSERT_TRUE(r.ok);
    // One character is in the artist and one in the title; they are counted apart from replaced
    // ones.
    EXPECT_EQ(2u, r.report.beyondGbk);
    EXPECT_EQ(0u, r.report.replaced);
    ASSERT_EQ(1u, r.views.size());
    EXPECT_EQ("\xF0\xA0\x80\x80", r.views[0].artist);
    EXPECT_EQ("smile \xF0\x9F\x98\x80", r.views[0].title);
    // The song itself holds GB18030 bytes, where U+20000 is a single four-byte code.
    EXPECT_EQ(4u, r.songs[0]->GetArtist().size());
}

}  // namespace
