// The play, network and copy songs, and the artist record.

#include "datadef/host/qzlib/Xml.h"
#include "datadef/song/CopySongDataInfo.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/NetSongInfo.h"
#include "datadef/song/PlaySongInfo.h"

#include "support/XmlAttrs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using QzLib::Xml::XmlNode;
using qztest::Attr;
using qztest::AttrNames;

// The vector starts with an entry on purpose: GetSongExplains must replace the contents, and if it
// appended instead, "stale" would appear in the results.
std::vector<std::string> Explains(const CPlaySongInfo& song)
{
    std::vector<std::string> out{"stale"};
    song.GetSongExplains(out);
    return out;
}

TEST(PlaySong, FailureAndExplanations)
{
    CPlaySongInfo song;
    EXPECT_FALSE(song.IsUploading());
    EXPECT_EQ(0, song.IsFailed());
    EXPECT_EQ(0, song.IsFavorite());
    EXPECT_TRUE(song.GetLastPlaySongSign() == Sign(0, 0));

    song.SetFailed(1);
    std::string text = "x";
    song.SetErrorString(text);
    song.SetFailed(2);  // a non-zero failure keeps its text
    EXPECT_EQ("x", song.GetErrorString());
    // Setting the failure to 0 also erases the error text, so a caller that still needs the text
    // must read it first.
    song.SetFailed(0);
    EXPECT_EQ(0, song.IsFailed());
    EXPECT_EQ("", song.GetErrorString());

    std::string empty;
    // An empty explanation is dropped, not stored as an empty entry.
    song.InsertSongExplain(empty);
    EXPECT_TRUE(Explains(song).empty());
    for (const char* t : {"e1", "e2"}) {
        std::string s = t;
        song.InsertSongExplain(s);
    }
    EXPECT_EQ((std::vector<std::string>{"e1", "e2"}), Explains(song));
}

TEST(PlaySong, XmlAttributes)
{
    CPlaySongInfo song;
    XmlNode bare("so");
    // A song with nothing set writes no attributes at all; defaults are expressed by absence.
    song.ChildSave(bare);
    EXPECT_TRUE(AttrNames(bare).empty());

    song.SetPlaySource("src");
    song.SetFavorite(1);
    song.SetUploading(true);
    // Six texts go in but five are written: the attributes stop at SongExplain5, and "ex6" stays
    // out of the XML.
    for (int i = 1; i <= 6; ++i) {
        std::string s = "ex" + std::to_string(i);
        song.InsertSongExplain(s);
    }
    // A sign is written as two attributes once either half is non-zero, so (0,5) gives lpss1="0"
    // and lpss2="5". The MV sign of (0,0) writes neither.
    song.SetLastPlaySongSign(Sign(0, 5));
    song.SetLastPlayMVSign(Sign(0, 0));

    XmlNode node("so");
    song.ChildSave(node);
    // The comparison covers the order of the attributes as well as their names.
    EXPECT_EQ((std::vector<std::string>{"playsource", "isfavorite", "up", "SongExplain1",
                                        "SongExplain2", "SongExplain3", "SongExplain4",
                                        "SongExplain5", "lpss1", "lpss2"}),
              AttrNames(node));
    EXPECT_EQ("src", Attr(node, "playsource"));
    EXPECT_EQ("1", Attr(node, "isfavorite"));
    EXPECT_EQ("1", Attr(node, "up"));
    EXPECT_EQ("ex5", Attr(node, "SongExplain5"));
    EXPECT_EQ("0", Attr(node, "lpss1"));
    EXPECT_EQ("5", Attr(node, "lpss2"));

    // Reading: "up" keeps any integer; empty explanations are skipped; the
    // texts are appended to what the song holds.
    XmlNode in("so");
    in.SetAttr("up", 7);
    in.SetAttr("isfavorite", 3);
    in.SetAttr("playsource", "p2");
    in.SetAttr("SongExplain1", "a");
    in.SetAttr("SongExplain2", "");
    in.SetAttr("SongExplain3", "c");
    // The largest unsigned 32-bit value, which a signed 32-bit read could not hold.
    in.SetAttr("lpmvs1", "4294967295");
    in.SetAttr("lpmvs2", "9");
    CPlaySongInfo read;
    std::string first = "first";
    read.InsertSongExplain(first);
    // Filled beforehand to show that ChildLoad overwrites a sign even when its attributes are
    // missing, unlike the favorite flag and the play source, which then keep their values.
    read.SetLastPlaySongSign(Sign(1, 1));
    read.ChildLoad(in);
    EXPECT_TRUE(read.IsUploading());
    EXPECT_EQ(3, read.IsFavorite());
    EXPECT_EQ("p2", read.GetPlaySource());
    EXPECT_EQ((std::vector<std::string>{"first", "a", "c"}), Explains(read));
    EXPECT_TRUE(read.GetLastPlaySongSign() == Sign(0, 0));  // absent reads 0
    EXPECT_TRUE(read.GetLastPlayMVSign() == Sign(0xFFFFFFFFu, 9));
    XmlNode out("so");
    read.ChildSave(out);
    // IsUploading only says yes or no, but the number behind it is kept and written back as 7, not
    // reduced to 1.
    EXPECT_EQ("7", Attr(out, "up"));

    // Absent attributes leave the fields alone.
    CPlaySongInfo keep;
    keep.SetFavorite(4);
    keep.SetPlaySource("mine");
    XmlNode none("so");
    keep.ChildLoad(none);
    EXPECT_EQ(4, keep.IsFavorite());
    EXPECT_EQ("mine", keep.GetPlaySource());
}

// Copying takes the song data, favorite flag, explanations and last-play signs. The upload flag,
// failure number and error text belong to the single object and start fresh in a new copy.
TEST(PlaySong, CopyTakesWhatIsPlayedNotTheUploadState)
{
    CPlaySongInfo src;
    src.SetSongName("n");
    src.SetPlaySource("ps");
    src.SetFavorite(1);
    src.SetUploading(true);
    src.SetFailed(3);
    std::string err = "err";
    src.SetErrorString(err);
    std::string ex = "ex";
    src.InsertSongExplain(ex);
    src.SetLastPlaySongSign(Sign(1, 2));
    src.SetLastPlayMVSign(Sign(3, 4));
    src.SetWMA(new CNetResource);

    CPlaySongInfo copy(src);
    std::unique_ptr<CSongInfoBase> clone(src.Clone());
    // Clone returns the base type, so the cast proves that the object behind it is a full play
    // song and not a sliced one.
    auto* cloned = dynamic_cast<CPlaySongInfo*>(clone.get());
    ASSERT_NE(nullptr, cloned);
    for (CPlaySongInfo* c : {&copy, cloned}) {
        EXPECT_EQ("n", c->GetSongName());
        EXPECT_EQ("ps", c->GetPlaySource());
        EXPECT_EQ(1, c->IsFavorite());
        EXPECT_FALSE(c->IsUploading());
        EXPECT_EQ(0, c->IsFailed());
        EXPECT_EQ("", c->GetErrorString());
        EXPECT_EQ(std::vector<std::string>{"ex"}, Explains(*c));
        EXPECT_TRUE(c->GetLastPlaySongSign() == Sign(1, 2));
        EXPECT_TRUE(c->GetLastPlayMVSign() == Sign(3, 4));
        ASSERT_NE(nullptr, c->GetWMA());
        EXPECT_NE(src.GetWMA(), c->GetWMA());
    }

    // Assignment replaces the texts and keeps the target's own upload state.
    CPlaySongInfo target;
    target.SetUploading(true);
    std::string mine = "mine";
    // Set before the failure number, which keeps the text because 5 is not zero.
    target.SetErrorString(mine);
    target.SetFailed(5);
    std::string old = "old";
    target.InsertSongExplain(old);
    target = src;
    EXPECT_TRUE(target.IsUploading());
    EXPECT_EQ("mine", target.GetErrorString());
    // The number becomes 0, neither the target's 5 nor the source's 3, while the text "mine"
    // stays. Assignment therefore must not go through SetFailed(0), which would erase that text.
    EXPECT_EQ(0, target.IsFailed());
    EXPECT_EQ(std::vector<std::string>{"ex"}, Explains(target));
    target = target;  // self-assignment changes nothing
    EXPECT_EQ(std::vector<std::string>{"ex"}, Explains(target));
    // A song without explanations leaves none, and still not the failure text.
    target = CPlaySongInfo();
    EXPECT_TRUE(Explains(target).empty());
    EXPECT_EQ("mine", target.GetErrorString());

    // Through the base, only the base part is copied.
    CPlaySongInfo viaBase;
    CSongInfoBase& base = viaBase;
    // The static type selects the base assignment, so the name arrives but the favorite flag and
    // explanations of the derived part do not.
    base = static_cast<const CSongInfoBase&>(src);
    EXPECT_EQ("n", viaBase.GetSongName());
    EXPECT_EQ(0, viaBase.IsFavorite());
    EXPECT_TRUE(Explains(viaBase).empty());
}

TEST(NetSong, FieldsXmlAndCopy)
{
    CNetSongInfo song;
    // Values above 2 are stored as 0 and not ignored: 3 comes right after 2 in the table, and the
    // state drops to 0 instead of staying at 2.
    struct {
        unsigned char in, stored;
    } ranking[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {255, 0}};
    for (auto r : ranking) {
        song.SetRankingState(r.in);
        EXPECT_EQ(r.stored, song.GetRankingState()) << int(r.in);
    }

    XmlNode bare("so");
    song.ChildSave(bare);
    EXPECT_TRUE(AttrNames(bare).empty());

    song.SetNew(2);
    song.SetHot(1);
    song.SetPartLyric("la");
    song.SetPlayCnt(9);
    song.SetReleaseTime(8);
    song.SetRecommand(1);
    song.SetMsShow(6);
    song.SetRankingState(2);
    song.SetIndex(4);
    XmlNode node("so");
    song.ChildSave(node);
    // Nine fields were set, yet only two are saved. The others are lost in a save and load, and
    // travel only by Clone or assignment, as checked below.
    EXPECT_EQ((std::vector<std::string>{"new", "h"}), AttrNames(node));
    EXPECT_EQ("2", Attr(node, "new"));
    EXPECT_EQ("1", Attr(node, "h"));

    CNetSongInfo read;
    // Set before loading, because the input has no "h" attribute and the old value has to survive.
    read.SetHot(5);
    XmlNode in("so");
    in.SetAttr("new", 3);
    read.ChildLoad(in);
    EXPECT_EQ(3, read.IsNew());
    EXPECT_EQ(5, read.IsHot());  // absent leaves it

    std::unique_ptr<CSongInfoBase> clone(song.Clone());
    CNetSongInfo assigned;
    assigned = song;
    for (CNetSongInfo* c : {dynamic_cast<CNetSongInfo*>(clone.get()), &assigned}) {
        // The clone's entry is null if Clone made some other type, so this must come before the
        // first use of the pointer.
        ASSERT_NE(nullptr, c);
        EXPECT_EQ("la", c->GetPartLyric());
        EXPECT_EQ(2, c->IsNew());
        EXPECT_EQ(1, c->IsHot());
        EXPECT_EQ(9, c->GetPlayCnt());
        EXPECT_EQ(8, c->GetReleaseTime());
        EXPECT_EQ(1, c->IsRecommand());
        EXPECT_EQ(6, c->GetMsShow());
        EXPECT_EQ(2, c->GetRankingState());
        EXPECT_EQ(4, c->GetIndex());
    }
}

TEST(CopySong, ResultAndPlainClone)
{
    CCopySongDataInfo song;
    EXPECT_EQ(0, static_cast<int>(song.GetSongCopyResult()));
    song.SetSongCopyResult(static_cast<enCopyResultType>(3));
    song.SetSongName("n");

    CCopySongDataInfo copy(song);
    EXPECT_EQ(3, static_cast<int>(copy.GetSongCopyResult()));
    EXPECT_EQ("n", copy.GetSongName());
    CCopySongDataInfo assigned;
    assigned = song;
    EXPECT_EQ(3, static_cast<int>(assigned.GetSongCopyResult()));

    // Cloning makes a plain song: the copy result does not travel.
    std::unique_ptr<CSongInfoBase> clone(song.Clone());
    EXPECT_EQ(nullptr, dynamic_cast<CCopySongDataInfo*>(clone.get()));
    EXPECT_EQ("n", clone->GetSongName());
}

TEST(SingerRecord, OrderAndCopies)
{
    std::vector<ONE_SINGER_INFO> records(3);
    records[0].sortKey = 0xFFFFFFFFu;
    records[1].sortKey = 1;
    records[2].sortKey = 7;
    // Sorting uses the record's own less-than, which compares sortKey as unsigned: 0xFFFFFFFF ends
    // up last, where a signed comparison would put it first as -1.
    std::sort(records.begin(), records.end());
    EXPECT_EQ(1u, records[0].sortKey);
    EXPECT_EQ(7u, records[1].sortKey);
    EXPECT_EQ(0xFFFFFFFFu, records[2].sortKey);

    ONE_SINGER_INFO a;
    EXPECT_EQ(0, a.singerId);
    // The last of the six words stands for the array: a new record must start zeroed up to its
    // end.
    EXPECT_EQ(0u, a.hostWords[5]);
    a.singerName = "s";
    a.singerId = -3;
    a.text2 = "t2";
    a.text3 = "t3";
    a.number2 = 2;
    a.number3 = 3;
    for (int i = 0; i < 6; ++i)
        a.hostWords[i] = 100u + i;

    // The fields hold different values, the six words running from 100 to 105, so a field that was
    // missed or swapped in copying shows up.
    ONE_SINGER_INFO copy(a);
    ONE_SINGER_INFO assigned;
    assigned = a;
    for (const ONE_SINGER_INFO* c : {&copy, &assigned}) {
        EXPECT_EQ("s", c->singerName);
        EXPECT_EQ(-3, c->singerId);
        EXPECT_EQ("t2", c->text2);
        EXPECT_EQ("t3", c->text3);
        EXPECT_EQ(2, c->number2);
        EXPECT_EQ(3, c->number3);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(100u + i, c->hostWords[i]);
    }
}

}  // namespace
