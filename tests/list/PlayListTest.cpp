// The play-list node: defaults, copies, pictures, its XML and its files.

#include "datadef/host/qzlib/DateTime.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/list/PlayList.h"
#include "datadef/list/SongListBase.h"
#include "datadef/song/PlaySongInfo.h"

#include "support/PlayListFixture.h"
#include "support/TempDir.h"
#include "support/XmlAttrs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using QzLib::Xml::XmlNode;
using qztest::Attr;
using qztest::AttrNames;
using qztest::NewPlaySong;

// 列表组1, 默认列表 in GBK.
const std::string kGroupName = "\xc1\xd0\xb1\xed\xd7\xe9" "1";
const std::string kListName = "\xc4\xac\xc8\xcf\xc1\xd0\xb1\xed";

std::string DayCodeNow()
{
    QzLib::Time::DateTime now;
    return std::to_string(now.GetDay() + 256 * now.GetMonth());
}

TEST(PlayList, DefaultsAndHidden)
{
    CPlayList list;
    EXPECT_EQ(0, list.IsPlaying());
    EXPECT_EQ(nullptr, list.GetPlayingItem());
    EXPECT_TRUE(list.GetHiddenVal());
    EXPECT_TRUE(list.IsHidden());
    EXPECT_EQ(5u, static_cast<uint32_t>(list.GetType()));
    EXPECT_EQ("0", list.GetCurrentOffset());
    EXPECT_EQ(0u, list.GetPID());
    EXPECT_EQ(0u, list.GetVersion());
    EXPECT_EQ(0u, list.GetAddCount());
    EXPECT_EQ(0u, static_cast<uint32_t>(list.LockCloudState()));

    list.SetHidden(false);
    EXPECT_TRUE(list.IsHidden());  // songcount -1: nothing recorded
    list.SetListSongCount(0);
    EXPECT_TRUE(list.IsHidden());
    list.SetListSongCount(3);
    EXPECT_FALSE(list.IsHidden());

    // The kinds it makes.
    std::unique_ptr<CSongInfoBase> song(list.CreateSongInfo());
    EXPECT_NE(nullptr, dynamic_cast<CPlaySongInfo*>(song.get()));
    std::unique_ptr<CSongListBase> child(list.CreateSongList());
    EXPECT_NE(nullptr, dynamic_cast<CPlayList*>(child.get()));

    list.IncrementAddCount();
    list.IncrementAddCount();
    EXPECT_EQ(2u, list.GetAddCount());

    // Resetting the radio record keeps the last time.
    tagMusicRadioParam p;
    p.lastTime = "lt";
    p.radioId = "rid";
    p.currentOffset = "9";
    p.recommend = true;
    p.Reset();
    EXPECT_EQ("lt", p.lastTime);
    EXPECT_EQ("", p.radioId);
    EXPECT_EQ("0", p.currentOffset);
    EXPECT_FALSE(p.recommend);
    EXPECT_EQ(5u, static_cast<uint32_t>(p.type));
}

TEST(PlayList, TempIdsAndCopies)
{
    CPlayList a;
    CPlayList b;
    EXPECT_EQ(a.GetTempID() + 1, b.GetTempID());
    EXPECT_GE(a.GetTempID(), 2u);

    a.SetName("src");
    a.SetPicture("pic");
    a.SetId("ID");
    a.SetRadioName("radio");
    a.SetPID(4);
    a.SetVersion(6);
    a.SetListSongCount(8);
    a.SetTurn(2);
    a.SetZeroLocalTurn(3);
    a.SetModify(true);
    a.SetAgainModify(true);
    a.IncrementAddCount();
    a.SetPlaying(1);
    a.SetUploading(true);
    a.SetListTempPid(77);
    a.SetHidden(false);
    a.SetLockCloudState(static_cast<Cloud_LockState>(2));
    a.SetDynamicProperty("k", "v");
    a.InsertOneSong(-1, NewPlaySong("s"), 0);
    a.SetPlayingItem(a.Access(0));

    CPlayList copy(a);
    EXPECT_EQ(b.GetTempID() + 1, copy.GetTempID());
    std::unique_ptr<CSongListBase> cloneBase(a.Clone());
    auto* clone = dynamic_cast<CPlayList*>(cloneBase.get());
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(copy.GetTempID() + 1, clone->GetTempID());
    CPlayList assigned;
    const uint32_t before = assigned.GetTempID();
    assigned = a;
    EXPECT_GT(assigned.GetTempID(), before);

    for (CPlayList* c : {&copy, clone, &assigned}) {
        EXPECT_EQ("src", c->GetName());
        EXPECT_EQ("pic", c->GetPicture());
        EXPECT_EQ("ID", c->GetId());
        EXPECT_EQ("radio", c->GetRadioName());
        EXPECT_EQ(4u, c->GetPID());
        EXPECT_EQ(6u, c->GetVersion());
        EXPECT_EQ(8, c->GetListSongCount());
        EXPECT_EQ(a.GetMaxSongsSerialNum(), c->GetMaxSongsSerialNum());
        EXPECT_EQ(2u, c->GetTurn());
        EXPECT_EQ(3u, c->GetZeroLocalTurn());
        // What belongs to the object, not to the list it copies.
        EXPECT_FALSE(c->IsModify());
        EXPECT_FALSE(c->IsAgainModify());
        EXPECT_EQ(0u, c->GetAddCount());
        EXPECT_EQ(0, c->IsPlaying());
        EXPECT_EQ(nullptr, c->GetPlayingItem());
        EXPECT_FALSE(c->IsUploading());
        EXPECT_TRUE(c->GetHiddenVal());
        EXPECT_EQ(0u, static_cast<uint32_t>(c->LockCloudState()));
        EXPECT_EQ("", c->GetDynamicProperty("k"));
        ASSERT_EQ(1u, c->GetSongInfoVector()->size());
        EXPECT_NE(nullptr, dynamic_cast<CPlaySongInfo*>(c->Access(0)));
    }
    EXPECT_EQ(0u, copy.GetListTempPid());
    EXPECT_EQ(0u, clone->GetListTempPid());
}

TEST(PlayList, DynamicPropertiesAndPictures)
{
    CPlayList list;
    EXPECT_EQ("", list.GetDynamicProperty("never"));
    list.SetDynamicProperty("k", "v");
    list.SetDynamicProperty("k", nullptr);
    list.SetDynamicProperty(nullptr, "x");
    EXPECT_EQ("v", list.GetDynamicProperty("k"));
    EXPECT_EQ("", list.GetDynamicProperty(nullptr));

    list.SetHttpPicturePath(1, "A");
    list.SetPicPath(1, "B");
    EXPECT_EQ("A", list.GetHttpPicturePath(1));
    EXPECT_EQ("B", list.GetPicPath(1));
    EXPECT_EQ("A&&B", list.GetRadioPicture());
    list.SetPicPath(1, "C");  // a new path replaces the old one
    EXPECT_EQ("A&&C", list.GetRadioPicture());
    list.SetHttpPicturePath(1, "D");
    EXPECT_EQ("D", list.GetRadioPicture());
    EXPECT_EQ("", list.GetPicPath(1));

    list.SetPicPath(0, "P");  // an empty slot gets the path twice
    EXPECT_EQ("P&&P", list.GetMusicRadioParam().pictureNp);
    list.SetPicPath(2, "S");
    EXPECT_EQ("S&&S", list.GetRadioScenePic());
    list.SetPicPath(3, "");  // an empty slot and no path: nothing
    EXPECT_EQ("", list.GetMusicRadioParam().radioPicBlur);
    list.SetHttpPicturePath(3, "blur");
    EXPECT_EQ("blur", list.GetHttpPicturePath(3));
    EXPECT_EQ("S", list.GetHttpPicturePath(2));

    // Slots outside 0..3 hold nothing and take nothing.
    list.SetPicPath(4, "X");
    list.SetHttpPicturePath(-1, "X");
    EXPECT_EQ("", list.GetPicPath(4));
    EXPECT_EQ("", list.GetHttpPicturePath(4));
    EXPECT_EQ("", list.GetHttpPicturePath(-1));

    // A field split into more than two parts gives no local path and is left
    // as it is.
    list.SetHttpPicturePath(0, "a&&b&&c");
    EXPECT_EQ("", list.GetPicPath(0));
    EXPECT_EQ("a", list.GetHttpPicturePath(0));
    list.SetPicPath(0, "z");
    EXPECT_EQ("a&&b&&c", list.GetMusicRadioParam().pictureNp);
}

TEST(PlayList, NodeAttributes)
{
    CPlayList list;
    list.SetListTempPid(0);
    XmlNode bare("pl");
    list.ChildSave(bare);
    // What a fresh list writes: the radio fields that are always written.
    EXPECT_EQ((std::vector<std::string>{"t", "pn", "r", "offset", "lpt", "playfre",
                                        "RadioPicBlur", "radiohide", "showsecradio"}),
              AttrNames(bare));
    EXPECT_EQ("5", Attr(bare, "t"));
    EXPECT_EQ("0", Attr(bare, "r"));
    EXPECT_EQ("0", Attr(bare, "offset"));
    EXPECT_EQ("", Attr(bare, "lpt"));
    EXPECT_EQ("", Attr(bare, "RadioPicBlur"));
    EXPECT_FALSE(bare.FirstChildren("property").IsValid());

    list.SetListTempPid(77);
    XmlNode temp("pl");
    list.ChildSave(temp);
    EXPECT_EQ("77", Attr(temp, "strtemppid"));
    EXPECT_EQ("<absent>", Attr(temp, "pid"));
    list.SetPID(5);
    XmlNode withPid("pl");
    list.ChildSave(withPid);
    EXPECT_EQ("5", Attr(withPid, "pid"));
    EXPECT_EQ("<absent>", Attr(withPid, "strtemppid"));

    list.SetModify(false);
    list.SetAgainModify(true);
    XmlNode m("pl");
    list.ChildSave(m);
    EXPECT_EQ("1", Attr(m, "m"));
    CPlayList read;
    read.ChildLoad(m);
    EXPECT_TRUE(read.IsModify());
    EXPECT_FALSE(read.IsAgainModify());

    // A node without "t" reads type 0, not the default 5; absent strings and
    // "playfre" keep what the list holds.
    XmlNode noType("pl");
    CPlayList keep;
    keep.SetRadioId("mine");
    keep.SetPlayFre(4);
    keep.SetPicture("pic");
    keep.SetPID(9);
    keep.SetListenPersonNum(3);
    keep.SetRecommend(1);
    keep.ChildLoad(noType);
    EXPECT_EQ(0u, static_cast<uint32_t>(keep.GetType()));
    EXPECT_EQ("mine", keep.GetRadioId());
    EXPECT_EQ(4, keep.GetPlayFre());
    EXPECT_EQ("pic", keep.GetPicture());
    EXPECT_EQ(0u, keep.GetPID());
    EXPECT_EQ(0u, keep.GetListenPersonNum());
    EXPECT_EQ(0, keep.GetRecommend());
    EXPECT_EQ(0u, keep.GetListTempPid());
}

TEST(PlayList, LastPlayTimeIsTheDayOfTheFirstRead)
{
    CPlayList list;
    tagMusicRadioParam p = list.GetMusicRadioParam();
    p.lastPlayTime = "12345";
    list.SetMusicRadioParam(p);
    XmlNode node("pl");
    list.ChildSave(node);
    EXPECT_EQ("12345", Attr(node, "lpt"));

    CPlayList read;
    read.ChildLoad(node);
    // Computed once per process; a test run across midnight would still see
    // the first day's code.
    EXPECT_FALSE(CPlayList::strCurrentPlayTime.empty());
    EXPECT_EQ(CPlayList::strCurrentPlayTime, read.GetMusicRadioParam().lastPlayTime);
    const std::string today = DayCodeNow();
    EXPECT_EQ(today, CPlayList::strCurrentPlayTime);
}

TEST(PlayList, VersionDropsWhenFewerSongsThanRecorded)
{
    CPlayList list;
    list.SetVersion(9);
    list.SetListSongCount(1);
    ASSERT_EQ(1, list.RealLoadSongInfoFromString("<so><so name=\"a\"/></so>"));
    EXPECT_EQ(9u, list.GetVersion());

    CPlayList shortList;
    shortList.SetVersion(9);
    shortList.SetListSongCount(5);
    ASSERT_EQ(1, shortList.RealLoadSongInfoFromString("<so><so name=\"a\" up=\"1\"/></so>"));
    EXPECT_EQ(0u, shortList.GetVersion());
    ASSERT_EQ(1u, shortList.GetSongInfoVector()->size());
    auto* song = dynamic_cast<CPlaySongInfo*>(shortList.Access(0));
    ASSERT_NE(nullptr, song);
    EXPECT_TRUE(song->IsUploading());
}

TEST(PlayList, PlayingSongLeavesNoDanglingItem)
{
    CPlayList list;
    CPlaySongInfo* a = NewPlaySong("a");
    CPlaySongInfo* b = NewPlaySong("b");
    list.InsertOneSong(-1, a, 0);
    list.InsertOneSong(-1, b, 0);
    EXPECT_EQ(0, a->IsPlaying());
    list.SetPlayingItem(a);
    EXPECT_EQ(1, a->IsPlaying());
    EXPECT_EQ(0, b->IsPlaying());

    // Deleting another song leaves the playing item alone.
    list.DeleteOneSong(b);
    EXPECT_EQ(a, list.GetPlayingItem());
    list.DeleteOneSong(a);
    EXPECT_EQ(nullptr, list.GetPlayingItem());

    // A song outside any list, or in a list of another kind, is not playing.
    CPlaySongInfo loose;
    EXPECT_EQ(0, loose.IsPlaying());
    CSongListBase plain;
    CPlaySongInfo* c = NewPlaySong("c");
    plain.InsertOneSong(-1, c, 0);
    EXPECT_EQ(0, c->IsPlaying());

    // Destroying a play list with its playing song in it is clean as well.
    auto* doomed = new CPlayList;
    CPlaySongInfo* d = NewPlaySong("d");
    doomed->InsertOneSong(-1, d, 0);
    doomed->SetPlayingItem(d);
    delete doomed;

    // A song taken out of its list keeps its owning-list pointer; destroying
    // it after the list is gone must not reach into the freed list.
    auto* gone = new CPlayList;
    CPlaySongInfo* g = NewPlaySong("g");
    gone->InsertOneSong(-1, g, 0);
    gone->SetPlayingItem(g);
    std::vector<CSongInfoBase*> taken;
    gone->DetachSongInfo(&taken);
    ASSERT_EQ(1u, taken.size());
    delete gone;
    EXPECT_EQ(0, g->IsPlaying());
    delete g;

    // A song playing in a list that does not own it is not "playing", but
    // that list lets go of it as well when the song is destroyed.
    CPlayList owner;
    CPlayList elsewhere;
    CPlaySongInfo* h = NewPlaySong("h");
    owner.InsertOneSong(-1, h, 0);
    elsewhere.SetPlayingItem(h);
    EXPECT_EQ(0, h->IsPlaying());
    owner.DeleteOneSong(h);
    EXPECT_EQ(nullptr, elsewhere.GetPlayingItem());

    // Deleting all songs, and assigning over the list, clear it too.
    CPlayList other;
    CPlaySongInfo* e = NewPlaySong("e");
    other.InsertOneSong(-1, e, 0);
    other.SetPlayingItem(e);
    other.DeleteAllSongs();
    EXPECT_EQ(nullptr, other.GetPlayingItem());
    CPlaySongInfo* f = NewPlaySong("f");
    other.InsertOneSong(-1, f, 0);
    other.SetPlayingItem(f);
    CPlayList source;
    other = source;
    EXPECT_EQ(nullptr, other.GetPlayingItem());
}

TEST(PlayList, IsSafeLoadsOnDemand)
{
    CPlayList empty;
    EXPECT_EQ(0, empty.IsSafe());
    empty.InsertOneSong(-1, NewPlaySong("a"), 0);
    EXPECT_EQ(1, empty.IsSafe());

    qztest::TempDir dir;
    CPlayList saved;
    saved.SetName("safe");
    saved.InsertOneSong(-1, NewPlaySong("a"), 0);
    saved.SaveToFile(dir.path());

    // A node marked as keeping its songs in a file of its own.
    XmlNode node("pl");
    node.SetAttr("n", "safe");
    node.SetAttr("ref", "local");
    QzLib::Xml::iterator it(node);
    CPlayList lazy;
    lazy.LoadFromXml(it, dir.path());
    EXPECT_EQ(1, lazy.IsSafe());
}

// A group with a list of its own file: both list files are written and read
// back through the list nodes, keeping every saved attribute of the play list
// and its songs and none of the unsaved ones.
TEST(PlayList, SavedTreeReadsBack)
{
    qztest::TempDir dir;
    const std::string folder = dir.path();

    auto* group = new CPlayList;
    group->SetName(kGroupName);
    group->SetLocalPath(folder);
    auto* list = new CPlayList;
    list->SetName(kListName);
    list->SetLocalPath(folder);
    group->AttachChild(list, -1);
    qztest::FillRichPlayList(*list);

    // The main-file form of the group: its node, with its own file saved.
    XmlNode main("pl");
    XmlNode groupNode = main.AppendChild("pl");
    QzLib::Xml::iterator git(groupNode);
    group->SaveToXml(git, folder);
    delete group;

    auto* readGroup = new CPlayList;
    readGroup->LoadFromXml(git, folder);
    std::vector<CSongListBase*>* children = readGroup->GetChildrenVector();
    ASSERT_EQ(1u, children->size());
    auto* read = dynamic_cast<CPlayList*>((*children)[0]);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(kListName, read->GetName());
    qztest::ExpectRichPlayListReadBack(*read);
    delete readGroup;
}

}  // namespace
