// The flat legacy record and its conversion to and from songs.

#include "datadef/song/NetResource.h"
#include "datadef/song/NetSongInfo.h"
#include "datadef/song/OldSongNumberImpl.h"
#include "datadef/song/PlaySongInfo.h"
#include "datadef/song/SongInfoBase.h"
#include "datadef/song/SongInfoLegacy.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// Builds a network resource on the heap with only a rid and a signature. No test deletes the
// result: each hands it to a song setter, and the song then owns it.
CNetResource* Net(const std::string& rid, uint32_t s1, uint32_t s2)
{
    CNetResource* r = new CNetResource;
    r->SetRid(rid);
    r->SetSign(Sign(s1, s2));
    return r;
}

TEST(OldSongRecord, DefaultsInitAndCopy)
{
    // A fresh record must start with numbers at zero, flags false and texts empty, before Init has
    // been called.
    SONG_INFO info;
    EXPECT_FALSE(info.isLocal);
    EXPECT_EQ(0u, info.songSig1);
    EXPECT_EQ(0u, info.mvCharge);
    EXPECT_TRUE(info.hot.empty());
    EXPECT_FALSE(info.reserved3);

    info.isLocal = true;
    info.author = "a";
    info.mkvSig2 = 7;
    info.reserved1 = 11;
    info.reserved3 = true;
    info.reserved4 = 44;
    // The value needs more than 32 bits, so a copy that narrowed it would give 0x23456789 and fail
    // below.
    info.mvCharge = 0x123456789ull;
    info.tiebaPage = "t";
    info.isRecommand = true;

    SONG_INFO copy(info);
    SONG_INFO assigned;
    assigned = info;
    // Copy construction and assignment are separate operations, so both results go through the
    // same checks, reserved fields included.
    for (const SONG_INFO* c : {&copy, &assigned}) {
        EXPECT_TRUE(c->isLocal);
        EXPECT_EQ("a", c->author);
        EXPECT_EQ(7u, c->mkvSig2);
        EXPECT_EQ(11u, c->reserved1);
        EXPECT_TRUE(c->reserved3);
        EXPECT_EQ(44u, c->reserved4);
        EXPECT_EQ(0x123456789ull, c->mvCharge);
        EXPECT_EQ("t", c->tiebaPage);
        EXPECT_TRUE(c->isRecommand);
    }

    // Init must bring a used record back to its starting state; the two copies were checked before
    // this point.
    info.Init();
    EXPECT_FALSE(info.isLocal);
    EXPECT_TRUE(info.author.empty());
    EXPECT_EQ(0u, info.mkvSig2);
    EXPECT_EQ(0u, info.reserved1);
    EXPECT_FALSE(info.reserved3);
    EXPECT_EQ(0u, info.mvCharge);
    EXPECT_TRUE(info.tiebaPage.empty());
}

TEST(OldSongRecord, NumberTexts)
{
    // The text is read as a decimal number, its fraction is cut off and the rest wraps to 32 bits.
    // "-12.9" becomes -12 and so 0xFFFFFFF4, and "4294967297" becomes 1. Reading stops at the
    // first character that does not fit, so "1e" gives 1 and "0x10" gives 0. Infinity and a value
    // as large as 1e30 also give 0.
    struct Case {
        const char* text;
        uint32_t number;
    } cases[] = {
        {"4294967295", 0xFFFFFFFFu}, {"-1", 0xFFFFFFFFu}, {"12.9", 12u},   {"-12.9", 0xFFFFFFF4u},
        {"", 0u},                    {"abc", 0u},         {"  42x", 42u}, {"1e3", 1000u},
        {"4294967296", 0u},          {"4294967297", 1u},  {".5", 0u},     {"+7", 7u},
        {"1e30", 0u},                {"0x10", 0u},        {"inf", 0u},    {"1e", 1u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.number, QzOld::OldTextToNumber(c.text)) << "text '" << c.text << "'";

    // The signed reader clamps where the unsigned one wraps: "99999999999" stops at the largest
    // int, and its negative at the smallest. The smallest is written as a subtraction because
    // 2147483648 does not fit an int.
    struct IntCase {
        const char* text;
        int number;
    } ints[] = {
        {"1", 1}, {"1.9", 1}, {" -3z", -3}, {"", 0}, {"x1", 0}, {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(c.number, QzOld::OldTextToInt(c.text)) << "text '" << c.text << "'";
}

TEST(OldSongRecord, SaveWithoutResourcesTouchesOnlyTextsAndRid)
{
    CSongInfoBase song;
    song.SetSongName("n");
    song.SetArtist("a");
    song.SetAlbum("al");
    song.SetPlaySource("ps");
    song.SetRid("R1");

    SONG_INFO info;
    // The record is filled beforehand so that the checks can tell a field that was written from
    // one left alone. The local flag is among those written: with no local file on the song it
    // goes back to false.
    info.isLocal = true;
    info.path = "old-path";
    info.hot = "33";
    info.songSig1 = 9;
    info.musicFormat = 4;
    info.mvProvider = "kept";
    song.SaveToOldSongInfo(info);

    EXPECT_FALSE(info.isLocal);
    EXPECT_EQ("n", info.songName);
    EXPECT_EQ("a", info.author);
    EXPECT_EQ("al", info.album);
    EXPECT_EQ("ps", info.playSource);
    EXPECT_EQ("R1", info.songRid);
    // Fields that no resource speaks for keep what they held.
    EXPECT_EQ("old-path", info.path);
    EXPECT_EQ("33", info.hot);
    EXPECT_EQ(9u, info.songSig1);
    EXPECT_EQ(4, info.musicFormat);
    EXPECT_EQ("kept", info.mvProvider);

    // A rid already filled in is not replaced by the song's own.
    SONG_INFO other;
    // The song's own rid is only a fallback for an empty field. The first record had none and got
    // "R1"; this one keeps "X".
    other.songRid = "X";
    song.SaveToOldSongInfo(other);
    EXPECT_EQ("X", other.songRid);
}

TEST(OldSongRecord, SaveFillsEveryResourceField)
{
    CSongInfoBase song;
    song.SetRid("SONG_RID");
    // The four resources carry the numbers 1 to 8 in their signatures, so a swapped pair, or one
    // written to the wrong resource's fields, shows up at once.
    CNetResource* wma = Net("WMA_RID", 1, 2);
    // The record stores popularity as text, and a negative value goes through unchanged as "-42".
    wma->SetPopularity(-42);
    wma->SetFileSize(1234);
    wma->SetKpbs(128);
    wma->SetFormat(1);
    wma->SetSource("wma-src");
    song.SetWMA(wma);
    CNetResource* mp3 = Net("MP3_RID", 3, 4);
    mp3->SetFileSize(5678);
    mp3->SetFormat(2);
    song.SetMP3(mp3);
    CNetResource* wmv = Net("WMV_RID", 5, 6);
    wmv->SetKalaOk(static_cast<enKalaOk>(3));
    wmv->SetProvider("wmv-prov");
    song.SetWMV(wmv);
    CNetResource* mkv = Net("MKV_RID", 7, 8);
    mkv->SetKalaOk(static_cast<enKalaOk>(4));
    song.SetMKV(mkv);

    SONG_INFO info;
    // A stale value that must give way to the WMV's 3. Further down, a 0 on the resource leaves
    // the record's value alone.
    info.isKalaok = 99;
    song.SaveToOldSongInfo(info);
    EXPECT_FALSE(info.isLocal);
    // Without a local file the path field carries the source of the WMA resource.
    EXPECT_EQ("wma-src", info.path);
    EXPECT_EQ(1u, info.songSig1);
    EXPECT_EQ(2u, info.songSig2);
    EXPECT_EQ(3u, info.mp3Sig1);
    EXPECT_EQ(4u, info.mp3Sig2);
    EXPECT_EQ(5u, info.mvSig1);
    EXPECT_EQ(6u, info.mvSig2);
    EXPECT_EQ(7u, info.mkvSig1);
    EXPECT_EQ(8u, info.mkvSig2);
    // This flag is set because the song has an MKV resource.
    EXPECT_TRUE(info.mkvMv);
    EXPECT_EQ("-42", info.hot);
    EXPECT_EQ(1234u, info.fileSize);
    // The WMA's rid goes into the song rid field ahead of the song's own "SONG_RID", which is used
    // only if nothing else has filled the field.
    EXPECT_EQ("WMA_RID", info.songRid);
    EXPECT_EQ("WMV_RID", info.mvRid);
    EXPECT_EQ("MKV_RID", info.mkvRid);
    EXPECT_EQ(3, info.isKalaok);
    EXPECT_EQ(4, info.mkvIsKalaok);
    EXPECT_EQ(128, info.netSongBps);
    EXPECT_EQ("MP3_RID", info.mp3Rid);
    EXPECT_EQ(5678u, info.mp3Size);
    EXPECT_EQ(2, info.musicFormat);  // the MP3's format comes before the WMA's
    EXPECT_EQ("wmv-prov", info.mvProvider);

    // A karaoke value of 0 does not overwrite what the record holds.
    wmv->SetKalaOk(static_cast<enKalaOk>(0));
    // The same record is saved into again, so what is left in it from the first save counts as its
    // earlier content.
    song.SaveToOldSongInfo(info);
    EXPECT_EQ(3, info.isKalaok);

    // With a local file, the path, bit rate, positions and format are its own.
    CLocalResource* local = new CLocalResource;
    local->SetPath("C:\\m\\a.mp3");
    // The blanks and the comma disappear on the way to the record, leaving "1411kbps".
    local->SetBps(" 1,411 kbps");
    local->SetStartPos(100);
    local->SetEndPos(350);
    // The whole length goes to the media time field and is separate from the play duration, which
    // comes from the two positions.
    local->SetLength(9000);
    local->SetSampleRate("44100");
    local->SetFormat(6);
    song.SetLocalRes(local);
    song.SaveToOldSongInfo(info);
    EXPECT_TRUE(info.isLocal);
    EXPECT_EQ("C:\\m\\a.mp3", info.path);
    // The local resource now sets the path and the format too, replacing the WMA's source and the
    // MP3's format 2 from the earlier saves.
    EXPECT_EQ("1411kbps", info.bps);
    EXPECT_EQ(100, info.playStartPos);
    // The record stores a start and a duration instead of two positions: 350 - 100 = 250.
    EXPECT_EQ(250, info.playDuration);
    EXPECT_EQ(9000, info.mediaTime);
    EXPECT_EQ("44100", info.sampleRate);
    EXPECT_EQ(6, info.musicFormat);
}

TEST(OldSongRecord, LoadClearsAndSplitsThePath)
{
    // A path is split only if it starts with "wma:" and also has an "mv:" part. The song source is
    // what lies between them, less the one separator, blank or bar. The ending of the second part
    // picks its resource: .wmv or .mkv, while z.avi goes to neither. With one prefix alone the
    // whole path, prefix included, becomes the song source.
    struct Case {
        const char* path;
        const char* wmaSource;
        const char* wmvSource;
        const char* mkvSource;
    } cases[] = {
        {"wma:http://a/x.wma mv:http://b/y.wmv", "http://a/x.wma", "http://b/y.wmv", ""},
        {"wma:http://a/x.wma|mv:http://b/y.mkv", "http://a/x.wma", "", "http://b/y.mkv"},
        {"wma:src mv:z.avi", "src", "", ""},
        {"http://plain/x.wma", "http://plain/x.wma", "", ""},
        {"wma:only", "wma:only", "", ""},
        {"mv:only.wmv", "mv:only.wmv", "", ""},
        {"", "", "", ""},
        // No room for a song source before "mv:": the song source is empty.
        {"wma:mv:q.wmv", "", "q.wmv", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CSongInfoBase song;
        // The song starts with a local file, an MP4 and a name that the record does not have.
        // Loading must remove all three, not merge the record into them.
        song.SetLocalRes(new CLocalResource);
        song.SetMP4(Net("MP4", 1, 1));
        song.SetSongName("old");

        SONG_INFO info;
        info.path = c.path;
        // Each of the three signatures is set so that its resource gets built; otherwise there
        // would be no object to read the source from.
        info.songSig1 = 1;
        info.mvSig1 = 2;
        info.mkvSig1 = 3;
        info.hot = "50";
        song.LoadFromOldSongInfo(info);

        EXPECT_EQ(nullptr, song.GetLocalRes());
        EXPECT_EQ(nullptr, song.GetMP4());
        EXPECT_EQ("", song.GetSongName());
        // These checks stop the test when a resource is absent, since the lines after them go
        // through the pointers.
        ASSERT_NE(nullptr, song.GetWMA());
        ASSERT_NE(nullptr, song.GetMKV());
        EXPECT_EQ(c.wmaSource, song.GetWMA()->GetSource());
        EXPECT_EQ(c.mkvSource, song.GetMKV()->GetSource());
        ASSERT_NE(nullptr, song.GetWMV());
        EXPECT_EQ(c.wmvSource, song.GetWMV()->GetSource());
    }
}

TEST(OldSongRecord, LoadBuildsResourcesFromSignatures)
{
    SONG_INFO info;
    info.songRid = "R";
    info.songName = "n";
    info.author = "a";
    info.album = "al";
    info.playSource = "ps";
    info.albumId = 5;
    info.artistId = 6;
    info.mvid = "mv";
    // One more than the largest 32-bit number; a narrowed copy would come out as 0.
    info.mvCharge = 0x100000000ull;
    info.path = "wma:s1 mv:s2.wmv";
    info.songSig1 = 10;
    info.songSig2 = 11;
    info.fileSize = 999;
    info.sampleRate = "48000";
    info.netSongBps = 320;
    info.hot = "77";
    // The MKV and the MP3 get signatures, but the WMV's stay 0. That alone decides that no WMV is
    // built, even though the path names a .wmv source.
    info.mkvSig1 = 20;
    info.mkvSig2 = 21;
    info.mkvRid = "MKV";
    info.mkvIsKalaok = 2;
    info.mvProvider = "prov";
    info.mp3Sig1 = 30;
    info.mp3Sig2 = 31;
    info.mp3Rid = "MP3";
    info.mp3Size = 4096;

    CSongInfoBase song;
    song.LoadFromOldSongInfo(info);
    EXPECT_EQ("R", song.GetRid());
    EXPECT_EQ("n", song.GetSongName());
    EXPECT_EQ("a", song.GetArtist());
    EXPECT_EQ("al", song.GetAlbum());
    EXPECT_EQ("ps", song.GetPlaySource());
    EXPECT_EQ(5u, song.GetAlbumID());
    EXPECT_EQ(6u, song.GetArtistID());
    EXPECT_EQ("mv", song.GetMvid());
    EXPECT_EQ(0x100000000ull, song.GetMVCharge());
    EXPECT_EQ(nullptr, song.GetLocalRes());

    CNetResource* wma = song.GetWMA();
    ASSERT_NE(nullptr, wma);
    // The record has no format for each resource, so loading assigns one by kind: 1 for WMA, 2 for
    // MP3, 16 for WMV and 17 for MKV.
    EXPECT_EQ(1u, wma->GetFormat());
    // The record's song rid serves twice, as the rid of the song and as that of its WMA.
    EXPECT_EQ("R", wma->GetRid());
    EXPECT_TRUE(wma->GetSign() == Sign(10, 11));
    EXPECT_EQ(999, wma->GetFileSize());
    EXPECT_EQ("s1", wma->GetSource());
    EXPECT_EQ("48000", wma->GetSampleRate());
    EXPECT_EQ(320, wma->GetKpbs());
    // "77" lies in the range that is taken over as it stands; values below 10 are replaced.
    EXPECT_EQ(77, wma->GetPopularity());

    CNetResource* mkv = song.GetMKV();
    ASSERT_NE(nullptr, mkv);
    EXPECT_EQ(17u, mkv->GetFormat());
    EXPECT_EQ("MKV", mkv->GetRid());
    EXPECT_TRUE(mkv->GetSign() == Sign(20, 21));
    EXPECT_EQ(2, static_cast<int>(mkv->GetKalaOk()));
    EXPECT_EQ("prov", mkv->GetProvider());
    EXPECT_EQ("", mkv->GetSource());  // the MV source names a .wmv
    EXPECT_EQ(nullptr, song.GetWMV());  // no WMV signature

    CNetResource* mp3 = song.GetMP3();
    ASSERT_NE(nullptr, mp3);
    EXPECT_EQ(2u, mp3->GetFormat());
    EXPECT_EQ("MP3", mp3->GetRid());
    EXPECT_TRUE(mp3->GetSign() == Sign(30, 31));
    EXPECT_EQ(4096, mp3->GetFileSize());
    EXPECT_EQ("", mp3->GetSource());

    // A local record keeps its whole path on the local resource.
    SONG_INFO local;
    // Loaded into the song that was filled above, so that the null checks at the end also prove
    // the earlier WMA, MKV and MP3 are gone.
    local.isLocal = true;
    local.path = "wma:a mv:b";
    local.mvSig1 = 4;
    local.mvRid = "WMV";
    local.isKalaok = 1;
    local.mvProvider = "p2";
    song.LoadFromOldSongInfo(local);
    ASSERT_NE(nullptr, song.GetWMV());
    EXPECT_EQ(16u, song.GetWMV()->GetFormat());
    EXPECT_EQ("WMV", song.GetWMV()->GetRid());
    // Only the first half of the signature was set, and that is enough for the resource to be
    // built.
    EXPECT_TRUE(song.GetWMV()->GetSign() == Sign(4, 0));
    EXPECT_EQ(1, static_cast<int>(song.GetWMV()->GetKalaOk()));
    EXPECT_EQ("p2", song.GetWMV()->GetProvider());
    ASSERT_NE(nullptr, song.GetLocalRes());
    // The path looks like a pair of sources, but for a local record it must not be split here.
    EXPECT_EQ("wma:a mv:b", song.GetLocalRes()->GetPath());
    EXPECT_EQ(nullptr, song.GetWMA());
    EXPECT_EQ(nullptr, song.GetMKV());
    EXPECT_EQ(nullptr, song.GetMP3());
}

TEST(OldSongRecord, PopularityRule)
{
    // The two bounds are equal where the result is fixed and 20 to 29 where it is drawn at random.
    // Values above 100 are cut to 100, 10 to 100 are kept, and anything lower, including empty or
    // non-numeric text, is replaced by a draw. So "10" stays 10, while "9" becomes some value from
    // 20 on.
    struct Case {
        const char* hot;
        int low, high;
    } cases[] = {
        {"150", 100, 100}, {"101", 100, 100}, {"100", 100, 100}, {"10", 10, 10},
        {"55", 55, 55},    {"9", 20, 29},     {"0", 20, 29},     {"-5", 20, 29},
        {"", 20, 29},      {"abc", 20, 29},
    };
    for (const Case& c : cases) {
        SONG_INFO info;
        // Without a signature there would be no WMA to carry the popularity.
        info.songSig1 = 1;
        info.hot = c.hot;
        CSongInfoBase song;
        song.LoadFromOldSongInfo(info);
        ASSERT_NE(nullptr, song.GetWMA());
        const int p = song.GetWMA()->GetPopularity();
        EXPECT_GE(p, c.low) << "hot '" << c.hot << "'";
        EXPECT_LE(p, c.high) << "hot '" << c.hot << "'";
    }

    // The seed moves on with every draw, so many songs read in the same second
    // do not all get the same value.
    std::set<int> seen;
    // The popularity text stays empty, so each of the 200 loads makes a draw.
    for (int i = 0; i < 200; ++i) {
        SONG_INFO info;
        info.songSig1 = 1;
        CSongInfoBase song;
        song.LoadFromOldSongInfo(info);
        seen.insert(song.GetWMA()->GetPopularity());
    }
    // Ten values are possible; asking for just four different ones keeps the check from failing by
    // chance.
    EXPECT_GT(seen.size(), 3u);
    // The set is sorted, so its first and last elements are the smallest and largest draws, and
    // two checks bound them all.
    EXPECT_GE(*seen.begin(), 20);
    EXPECT_LE(*seen.rbegin(), 29);
}

TEST(OldSongRecord, RoundTripKeepsWhatTheRecordCarries)
{
    CSongInfoBase song;
    song.SetRid("RID");
    song.SetSongName("n");
    song.SetArtist("a");
    song.SetAlbum("al");
    song.SetPlaySource("ps");
    CNetResource* wma = Net("WMA_RID", 1, 2);
    wma->SetFileSize(111);
    wma->SetPopularity(3);  // below 10: replaced on the way back
    song.SetWMA(wma);
    CNetResource* mp3 = Net("MP3_RID", 3, 4);
    mp3->SetFileSize(222);
    song.SetMP3(mp3);
    CNetResource* mkv = Net("MKV_RID", 7, 8);
    song.SetMKV(mkv);
    CLocalResource* local = new CLocalResource;
    local->SetPath("C:\\a.mp3");
    // Saving turns these positions into a start of 5 and a duration of 5 in the record. Loading
    // does not bring them back: both are 0 at the end.
    local->SetStartPos(5);
    local->SetEndPos(10);
    song.SetLocalRes(local);

    SONG_INFO info;
    song.SaveToOldSongInfo(info);
    // A fresh song is used, so everything found in it must have come through the record.
    CSongInfoBase back;
    back.LoadFromOldSongInfo(info);

    EXPECT_EQ("n", back.GetSongName());
    EXPECT_EQ("a", back.GetArtist());
    EXPECT_EQ("al", back.GetAlbum());
    EXPECT_EQ("ps", back.GetPlaySource());
    // The record's song rid is the WMA's id, which becomes the song's rid.
    EXPECT_EQ("WMA_RID", back.GetRid());
    ASSERT_NE(nullptr, back.GetWMA());
    EXPECT_TRUE(back.GetWMA()->GetSign() == Sign(1, 2));
    EXPECT_EQ("WMA_RID", back.GetWMA()->GetRid());
    EXPECT_EQ(111, back.GetWMA()->GetFileSize());
    // The saved text "3" is below 10, so only the range of the new value can be checked.
    EXPECT_GE(back.GetWMA()->GetPopularity(), 20);
    EXPECT_LE(back.GetWMA()->GetPopularity(), 29);
    // With a local file the WMA source is the local path.
    EXPECT_EQ("C:\\a.mp3", back.GetWMA()->GetSource());
    ASSERT_NE(nullptr, back.GetMP3());
    EXPECT_TRUE(back.GetMP3()->GetSign() == Sign(3, 4));
    EXPECT_EQ("MP3_RID", back.GetMP3()->GetRid());
    EXPECT_EQ(222, back.GetMP3()->GetFileSize());
    ASSERT_NE(nullptr, back.GetMKV());
    EXPECT_TRUE(back.GetMKV()->GetSign() == Sign(7, 8));
    EXPECT_EQ("MKV_RID", back.GetMKV()->GetRid());
    ASSERT_NE(nullptr, back.GetLocalRes());
    EXPECT_EQ("C:\\a.mp3", back.GetLocalRes()->GetPath());
    // The play positions are not restored from the record and keep their default of 0.
    EXPECT_EQ(0, back.GetLocalRes()->GetStartPos());
    EXPECT_EQ(0, back.GetLocalRes()->GetEndPos());

    // Without a WMA resource the song's own rid travels.
    CSongInfoBase plain;
    // Here the song's rid fills the empty record field, and loading takes it back from there.
    plain.SetRid("OWN");
    SONG_INFO rec;
    plain.SaveToOldSongInfo(rec);
    CSongInfoBase plainBack;
    plainBack.LoadFromOldSongInfo(rec);
    EXPECT_EQ("OWN", plainBack.GetRid());
}

TEST(OldSongRecord, KindsAddTheirOwnFields)
{
    CNetSongInfo net;
    net.SetNew(2);  // only exactly 1 counts as new in the record
    net.SetRecommand(1);
    net.SetPlayCnt(42);
    net.SetReleaseTime(1999);
    SONG_INFO info;
    net.SaveToOldSongInfo(info);
    EXPECT_FALSE(info.isNew);
    EXPECT_TRUE(info.isRecommand);
    EXPECT_EQ(42, info.playCnt);
    EXPECT_EQ(1999, info.releaseTime);

    // The flags are now reversed, so loading has to change both. The record holds plain true or
    // false, which reads back as exactly 1 or 0.
    info.isNew = true;
    info.isRecommand = false;
    CNetSongInfo back;
    // A value that is neither 0 nor 1 shows that loading overwrites the old one.
    back.SetRecommand(5);
    back.LoadFromOldSongInfo(info);
    EXPECT_EQ(1, back.IsNew());
    EXPECT_EQ(0, back.IsRecommand());
    EXPECT_EQ(42, back.GetPlayCnt());
    EXPECT_EQ(1999, back.GetReleaseTime());

    // A play song adds nothing to the record.
    CPlaySongInfo play;
    SONG_INFO p;
    // These are set before saving, since a play song that wrote defaults over them would otherwise
    // go unnoticed.
    p.playCnt = 7;
    p.isNew = true;
    play.SaveToOldSongInfo(p);
    EXPECT_EQ(7, p.playCnt);
    EXPECT_TRUE(p.isNew);
}

}  // namespace
