// Import of old "Playlist" files through the manager.

#include "datadef/host/platform/Platform.h"
#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/SongInfoBase.h"
#include "datadef/song/SongInfoLegacy.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Calls the manager's import of old playlist files on real files and checks the return value, the
// songs appended to the caller's vector and the alert printed to stdout. The factory given to the
// manager sets the kind of song made, and the recording kind keeps the SONG_INFO it was loaded
// from, so a test can compare what was read with what the song's getters return. Import wraps the
// call with the stdout capture, and Songs owns what comes back. CheckFixtureSongs holds the
// expected values for the fixture, so the same text stored in other encodings must pass the same
// checks.
const std::string kFixture = std::string(QZ_TEST_DATA_DIR) + "/old-playlist-gbk.xml";

// "LoadSongsFromOldXmlFile 加载xml文件失败" and "... 看起来不像旧的播放列表格式啊"
const std::string kAlertLoad =
    "LoadSongsFromOldXmlFile \xbc\xd3\xd4\xd8" "xml" "\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc";
// Spelled as GBK bytes because the tests search the captured output byte for byte, so the encoding
// of this source file does not matter.
const std::string kAlertFormat =
    "LoadSongsFromOldXmlFile \xbf\xb4\xc6\xf0\xc0\xb4\xb2\xbb\xcf\xf1\xbe\xc9\xb5\xc4"
    "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed\xb8\xf1\xca\xbd\xb0\xa1";

// A song kind that keeps the record it was built from, so that every field
// the reader filled can be checked, also those no song field takes.
class RecordingSong : public CSongInfoBase {
public:
    // Only copies the record. Values seen later through the song's getters must therefore come
    // from code outside this override.
    void ChildLoadOldSongInfo(SONG_INFO& info) override { record = info; }
    SONG_INFO record;
};

// Songs::rec casts to RecordingSong without a check, so it may be used only on songs that came
// from this factory.
class RecordingFactory : public ICreateFactory {
public:
    CSongInfoBase* CreateSongInfo() override { return new RecordingSong; }
    CSongListBase* CreateSongList() override { return new CSongListBase; }
};

// Only song creation fails here; CreateSongList is inherited and still returns a list.
class NullSongFactory : public RecordingFactory {
public:
    CSongInfoBase* CreateSongInfo() override { return nullptr; }
};

// Owns the songs in v and deletes them at the end of the scope, also when an ASSERT leaves a test
// early. Pass it by reference: a copy would hold the same pointers and delete them a second time.
struct Songs {
    std::vector<CSongInfoBase*> v;
    ~Songs()
    {
        for (CSongInfoBase* s : v)
            delete s;
    }
    const SONG_INFO& rec(size_t i) const { return static_cast<RecordingSong*>(v.at(i))->record; }
};

// Returns the import's own result and overwrites *out, so each call's output stands alone.
// GoogleTest allows one stdout capture at a time, so no capture may be open when this is called.
int Import(CSongListMgr& mgr, const std::string& path, Songs& songs, std::string* out)
{
    testing::internal::CaptureStdout();
    const int result = mgr.LoadSongsFromOldXmlFile(path, songs.v);
    *out = testing::internal::GetCapturedStdout();
    return result;
}

// Both bounds are inclusive, so low equal to high asks for an exact value. A failed ASSERT leaves
// only this helper; the caller goes on with its next check.
void ExpectPopularity(const CSongInfoBase* song, int low, int high)
{
    ASSERT_NE(nullptr, song->GetWMA());
    EXPECT_GE(song->GetWMA()->GetPopularity(), low);
    EXPECT_LE(song->GetWMA()->GetPopularity(), high);
}

// The fixture's seven elements, field by field. Used for each text encoding.
void CheckFixtureSongs(const Songs& songs)
{
    // The indexing below relies on this count. A failure returns from this function only, not from
    // the test that called it.
    ASSERT_EQ(7u, songs.v.size());

    // 1: a local song. "source" is not read when "path" is set.
    {
        const SONG_INFO& r = songs.rec(0);
        const CSongInfoBase* s = songs.v[0];
        // The expected text is GBK for every file encoding, so the import has to convert UTF-8 and
        // UTF-16 input to GBK.
        EXPECT_EQ("\xb1\xbe\xb5\xd8\xb8\xe8\xc7\xfa", r.songName);
        EXPECT_EQ("\xb8\xe8\xca\xd6\xbc\xd7", r.author);
        EXPECT_EQ("\xd7\xa8\xbc\xad\xd2\xbb", r.album);
        EXPECT_EQ("\xb1\xbe\xb5\xd8", r.playSource);
        EXPECT_EQ("D:\\\xd2\xf4\xc0\xd6\\\xb1\xbe\xb5\xd8\xb8\xe8\xc7\xfa.mp3", r.path);
        EXPECT_TRUE(r.isLocal);
        // This field is kept as text: the leading blank and the comma belong to the expected
        // value.
        EXPECT_EQ(" 1,411 kbps", r.bps);
        EXPECT_EQ(1000, r.playStartPos);
        EXPECT_EQ(5000, r.playDuration);
        EXPECT_EQ(240000, r.mediaTime);
        EXPECT_EQ("44100", r.sampleRate);
        EXPECT_EQ(2, r.musicFormat);
        EXPECT_TRUE(r.hasRing);
        EXPECT_EQ("mi", r.musicInfoPage);
        EXPECT_EQ("ai", r.artistInfoPage);
        EXPECT_EQ("ap", r.albumPage);
        EXPECT_EQ("acp", r.activityPage);
        EXPECT_EQ("tp", r.tiebaPage);
        EXPECT_EQ(0u, r.songSig1);
        EXPECT_EQ("", r.hot);

        EXPECT_EQ(r.songName, s->GetSongName());
        EXPECT_EQ(r.author, s->GetArtist());
        EXPECT_EQ(r.album, s->GetAlbum());
        EXPECT_EQ(r.playSource, s->GetPlaySource());
        ASSERT_NE(nullptr, s->GetLocalRes());
        EXPECT_EQ(r.path, s->GetLocalRes()->GetPath());
        EXPECT_EQ(nullptr, s->GetWMA());
        EXPECT_EQ(nullptr, s->GetWMV());
        EXPECT_EQ(nullptr, s->GetMKV());
        EXPECT_EQ(nullptr, s->GetMP3());
    }
    // 2: a network song with "wma:" and "mv:" sources; numbers at the edges
    // of the 32-bit range; popularity above 100.
    {
        const SONG_INFO& r = songs.rec(1);
        const CSongInfoBase* s = songs.v[1];
        EXPECT_FALSE(r.isLocal);
        EXPECT_EQ("wma:http://a/x.wma mv:http://b/y.wmv", r.path);
        EXPECT_EQ("MUSIC_123", r.songRid);
        // 4294967295 does not fit a signed 32-bit integer, so a reader that clamps to the signed
        // range would fail here.
        EXPECT_EQ(0xFFFFFFFFu, r.songSig1);
        EXPECT_EQ(0xFFFFFFFFu, r.songSig2);
        EXPECT_EQ(12u, r.fileSize);
        EXPECT_EQ("150", r.hot);
        EXPECT_EQ(77u, r.mvSig1);
        EXPECT_EQ(88u, r.mvSig2);
        EXPECT_EQ("MV_9", r.mvRid);
        EXPECT_EQ("prov", r.mvProvider);
        EXPECT_EQ(1, r.isKalaok);
        EXPECT_EQ(128, r.netSongBps);
        EXPECT_FALSE(r.hasRing);

        EXPECT_EQ("MUSIC_123", s->GetRid());
        EXPECT_EQ(nullptr, s->GetLocalRes());
        ASSERT_NE(nullptr, s->GetWMA());
        EXPECT_EQ("http://a/x.wma", s->GetWMA()->GetSource());
        EXPECT_TRUE(s->GetWMA()->GetSign() == Sign(0xFFFFFFFFu, 0xFFFFFFFFu));
        EXPECT_EQ(12, s->GetWMA()->GetFileSize());
        EXPECT_EQ(128, s->GetWMA()->GetKpbs());
        EXPECT_EQ("MUSIC_123", s->GetWMA()->GetRid());
        // The record keeps "150" as text, while the popularity made from it is capped at 100.
        ExpectPopularity(s, 100, 100);
        ASSERT_NE(nullptr, s->GetWMV());
        EXPECT_EQ("http://b/y.wmv", s->GetWMV()->GetSource());
        EXPECT_EQ("MV_9", s->GetWMV()->GetRid());
        EXPECT_EQ(1, static_cast<int>(s->GetWMV()->GetKalaOk()));
        EXPECT_EQ("prov", s->GetWMV()->GetProvider());
        EXPECT_EQ(nullptr, s->GetMKV());
    }
    // 3: an MV source that is neither .wmv nor .mkv; "True" is not "true";
    // "mkvmv" 1.9 reads as the integer 1.
    {
        const SONG_INFO& r = songs.rec(2);
        const CSongInfoBase* s = songs.v[2];
        EXPECT_EQ(9u, r.mkvSig1);
        EXPECT_EQ(10u, r.mkvSig2);
        EXPECT_EQ("MKV_1", r.mkvRid);
        EXPECT_EQ(0, r.mkvIsKalaok);
        EXPECT_TRUE(r.mkvMv);
        EXPECT_FALSE(r.hasRing);
        EXPECT_EQ("50", r.hot);

        ASSERT_NE(nullptr, s->GetWMA());
        EXPECT_EQ("src1", s->GetWMA()->GetSource());
        ExpectPopularity(s, 50, 50);
        ASSERT_NE(nullptr, s->GetWMV());
        // Both video resources exist, but an address with neither ending is given to neither, so
        // both sources stay empty.
        EXPECT_EQ("", s->GetWMV()->GetSource());
        ASSERT_NE(nullptr, s->GetMKV());
        EXPECT_EQ("", s->GetMKV()->GetSource());
        EXPECT_EQ("MKV_1", s->GetMKV()->GetRid());
        EXPECT_TRUE(s->GetMKV()->GetSign() == Sign(9, 10));
        EXPECT_EQ(17u, s->GetMKV()->GetFormat());
    }
    // 4: a bare source; an exponent; popularity below 10; an MP3.
    {
        const SONG_INFO& r = songs.rec(3);
        const CSongInfoBase* s = songs.v[3];
        EXPECT_EQ("plain-source", r.path);
        EXPECT_EQ(1000u, r.songSig1);
        EXPECT_EQ(0u, r.songSig2);
        EXPECT_FALSE(r.mkvMv);  // "2" is not 1
        EXPECT_EQ(300u, r.mp3Sig1);
        EXPECT_EQ(400u, r.mp3Sig2);
        EXPECT_EQ("MP3_1", r.mp3Rid);
        EXPECT_EQ(4096u, r.mp3Size);

        ASSERT_NE(nullptr, s->GetWMA());
        EXPECT_EQ("plain-source", s->GetWMA()->GetSource());
        // A range is checked, not one value: a "hot" below 10 must come out between 20 and 29.
        ExpectPopularity(s, 20, 29);
        ASSERT_NE(nullptr, s->GetMP3());
        EXPECT_EQ("MP3_1", s->GetMP3()->GetRid());
        EXPECT_EQ(4096, s->GetMP3()->GetFileSize());
        EXPECT_TRUE(s->GetMP3()->GetSign() == Sign(300, 400));
    }
    // 5: another tag; no WMA with songsig1 0 whatever its "hot"; empty and
    // negative fractions give no MV; an MP3 from a number with trailing text.
    {
        const SONG_INFO& r = songs.rec(4);
        const CSongInfoBase* s = songs.v[4];
        EXPECT_EQ("\xce\xde\xc7\xa9\xc3\xfb", r.songName);
        EXPECT_EQ(0u, r.songSig1);
        EXPECT_EQ(0u, r.mvSig1);
        EXPECT_EQ(0u, r.mkvSig1);
        EXPECT_EQ(12u, r.mp3Sig1);
        EXPECT_EQ("", r.path);
        EXPECT_FALSE(r.isLocal);
        EXPECT_EQ(nullptr, s->GetWMA());
        EXPECT_EQ(nullptr, s->GetWMV());
        EXPECT_EQ(nullptr, s->GetMKV());
        // The MP3 resource does not depend on the WMA one: mp3Sig1 is 12 here while songSig1 is 0.
        ASSERT_NE(nullptr, s->GetMP3());
        EXPECT_EQ(nullptr, s->GetLocalRes());
    }
    // 6 and 7: neither "path" nor "source"; non-numeric and absent "hot".
    for (size_t i : {5u, 6u}) {
        const CSongInfoBase* s = songs.v[i];
        EXPECT_EQ(nullptr, s->GetLocalRes());
        ASSERT_NE(nullptr, s->GetWMA());
        // A missing source does not prevent the WMA resource; it is made with an empty source.
        EXPECT_EQ("", s->GetWMA()->GetSource());
        ExpectPopularity(s, 20, 29);
    }
    // The record keeps the raw text even when it is no number; the fallback shows only in the
    // popularity.
    EXPECT_EQ("xyz", songs.rec(5).hot);
    EXPECT_EQ("", songs.rec(6).hot);
}

TEST(OldImport, GbkFixtureAttributeByAttribute)
{
    RecordingFactory factory;
    CSongListMgr mgr(&factory);
    Songs songs;
    std::string out;
    ASSERT_EQ(1, Import(mgr, kFixture, songs, &out));
    // A successful import must print nothing.
    EXPECT_EQ("", out);
    CheckFixtureSongs(songs);
}

TEST(OldImport, Utf8AndUtf16FilesReadAlike)
{
    std::string gbk = qztest::ReadFileBytes(kFixture);
    ASSERT_FALSE(gbk.empty());
    std::string utf8;
    ASSERT_TRUE(QzPlatform::GbkToUtf8(gbk, utf8));
    const std::string decl = "encoding=\"GBK\"";
    // Both copies below start as the same text, so this one position serves for swapping the
    // declaration in each.
    const size_t at = utf8.find(decl);
    ASSERT_NE(std::string::npos, at);

    qztest::TempDir dir;
    std::string asUtf8 = utf8;
    asUtf8.replace(at, decl.size(), "encoding=\"UTF-8\"");
    qztest::WriteFileBytes(dir.file("utf8.xml"), asUtf8);

    std::string asUtf16Source = utf8;
    asUtf16Source.replace(at, decl.size(), "encoding=\"UTF-16\"");
    std::string gbkDeclared;
    // The way to UTF-16 used here starts from GBK, so the text goes back to GBK first. It came
    // from GBK, so its characters can be represented there.
    ASSERT_TRUE(QzPlatform::Utf8ToGbk(asUtf16Source, gbkDeclared));
    std::u16string wide;
    ASSERT_TRUE(QzPlatform::GbkToUtf16(gbkDeclared, wide));
    // The byte order mark for little-endian UTF-16. The loop then writes the low byte first: '<'
    // (0x003C) becomes 3C 00.
    std::string utf16le = "\xff\xfe";
    for (char16_t c : wide) {
        utf16le.push_back(static_cast<char>(c & 0xFF));
        utf16le.push_back(static_cast<char>(c >> 8));
    }
    qztest::WriteFileBytes(dir.file("utf16.xml"), utf16le);

    for (const char* name : {"utf8.xml", "utf16.xml"}) {
        SCOPED_TRACE(name);
        RecordingFactory factory;
        CSongListMgr mgr(&factory);
        Songs songs;
        std::string out;
        ASSERT_EQ(1, Import(mgr, dir.file(name), songs, &out));
        CheckFixtureSongs(songs);
    }
}

TEST(OldImport, BadFilesFailWithTheirAlert)
{
    qztest::TempDir dir;
    // The first four cases give no readable XML and expect the load alert. The last two are well
    // formed but have another root element, which shows that the name "Playlist" is matched with
    // its case.
    struct Case {
        const char* name;
        const char* bytes;  // null: no file at all
        const std::string* alert;
    } cases[] = {
        {"missing.xml", nullptr, &kAlertLoad},
        {"empty.xml", "", &kAlertLoad},
        {"torn.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><Playlist><song name=\"a\"", &kAlertLoad},
        {"garbage.xml", "\x01\x02 not xml at all", &kAlertLoad},
        {"case.xml", "<playlist><song name=\"a\"/></playlist>", &kAlertFormat},
        {"other.xml", "<so><so name=\"a\"/></so>", &kAlertFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty string is not null, so "empty.xml" is created with no bytes, while
        // "missing.xml" is never written.
        if (c.bytes)
            qztest::WriteFileBytes(dir.file(c.name), c.bytes);
        RecordingFactory factory;
        CSongListMgr mgr(&factory);
        Songs songs;
        songs.v.push_back(new CSongInfoBase);  // the caller's songs stay as they are
        std::string out;
        EXPECT_EQ(0, Import(mgr, dir.file(c.name), songs, &out));
        // Still one song: a failed import neither appends to the vector nor clears it.
        EXPECT_EQ(1u, songs.v.size());
        EXPECT_NE(std::string::npos, out.find(*c.alert)) << out;
    }
}

TEST(OldImport, AppendsAndNeverDropsAnElement)
{
    qztest::TempDir dir;
    // Three elements with different tags, one without attributes and one with an empty name. Each
    // must give a song, so the vector grows from 1 to 4, and v[1] to v[3] follow the file's order.
    qztest::WriteFileBytes(dir.file("a.xml"),
                           "<Playlist><a/><b name=\"\"/><c name=\"x\" songsig1=\"1\"/></Playlist>");
    qztest::WriteFileBytes(dir.file("empty.xml"), "<Playlist/>");

    BaseListCreater plain;
    CSongListMgr mgr(&plain);
    Songs songs;
    songs.v.push_back(new CSongInfoBase);
    std::string out;
    ASSERT_EQ(1, Import(mgr, dir.file("a.xml"), songs, &out));
    ASSERT_EQ(4u, songs.v.size());
    EXPECT_EQ("", songs.v[1]->GetSongName());
    EXPECT_EQ("x", songs.v[3]->GetSongName());
    // A playlist without elements is a success that adds nothing, unlike the empty file in the
    // test above.
    ASSERT_EQ(1, Import(mgr, dir.file("empty.xml"), songs, &out));
    EXPECT_EQ(4u, songs.v.size());
}

TEST(OldImport, WithoutAFactoryItFailsWithAnAlert)
{
    // Anything the constructor prints for a null factory is captured and dropped here. The capture
    // must end before Import starts its own.
    testing::internal::CaptureStdout();
    CSongListMgr mgr(nullptr);
    testing::internal::GetCapturedStdout();

    Songs songs;
    std::string out;
    EXPECT_EQ(0, Import(mgr, kFixture, songs, &out));
    EXPECT_TRUE(songs.v.empty());
    EXPECT_NE(std::string::npos, out.find("LoadSongsFromOldXmlFile")) << out;

    // A factory that makes no song: nothing is appended, nothing leaks.
    NullSongFactory none;
    CSongListMgr mgr2(&none);
    // The result is 0 although the file itself is good. Import replaces out, so the alert checked
    // below belongs to this call and not to the one before.
    EXPECT_EQ(0, Import(mgr2, kFixture, songs, &out));
    EXPECT_TRUE(songs.v.empty());
    EXPECT_NE(std::string::npos, out.find("LoadSongsFromOldXmlFile")) << out;
}

}  // namespace
