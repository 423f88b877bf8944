/*
 * Checks the saving and loading of a play list in two halves: one function fills a list with
 * recognisable values, the caller saves it and reads it back, and the other function compares the
 * result with the same literals. The halves share no constants, so a value changed in one must be
 * changed in the other. Fields that are not saved are set too, to values unlike those expected
 * after reading, so that one that slipped into the file would be noticed.
 */
#pragma once

// A play list with every saved and unsaved field set, and the check that a
// copy read back from disk kept exactly the saved ones.

#include "datadef/list/PlayList.h"
#include "datadef/song/PlaySongInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qztest {

inline CPlaySongInfo* NewPlaySong(const std::string& name)
{
    auto* song = new CPlaySongInfo;
    song->SetSongName(name);
    return song;
}

// Fills `list` (named by the caller) with attributes, radio parameters,
// pictures, properties, dynamic properties and two play songs.
inline void FillRichPlayList(CPlayList& list)
{
    list.SetId("L1");
    list.SetPicture("cover");
    list.SetPID(12);
    list.SetVersion(3);
    list.SetModify(true);
    // A list read back is expected to show true, so false is the value that would give away a
    // saved flag.
    list.SetHidden(false);
    list.SetPlaying(1);
    list.SetUploading(true);
    list.SetLockCloudState(static_cast<Cloud_LockState>(1));
    list.SetTurn(7);
    list.SetDynamicProperty("dyn", "value");
    list.SetProperty("prop", "kept");
    list.SetRadioId("R9");
    list.SetRadioName("radio");
    list.SetUpdateTime("ut");
    list.SetLastTime("lt");
    list.SetType(static_cast<MUSIC_RADIO_TYPE>(2));
    list.SetPlayTime("pt");
    list.SetRecommend(1);
    // Above 2147483647, the largest signed 32-bit value, so the check covers the upper half of the
    // unsigned range.
    list.SetListenPersonNum(4000000000u);
    list.SetLastestSong(true);
    list.SetFmPath("fm");
    list.SetCurrentOffset("30");
    list.SetPlayFre(6);
    list.SetRadioHide(true);
    list.SetSecRadioShow(true);
    list.SetHttpPicturePath(0, "http://np");
    list.SetPicPath(0, "C:\\np.jpg");
    list.SetHttpPicturePath(1, "http://pp");
    list.SetHttpPicturePath(2, "http://scene");
    list.SetHttpPicturePath(3, "http://blur");
    list.SetPicPath(3, "C:\\blur.jpg");
    // The parameters are fetched whole, changed in one field and put back, so that the other
    // fields return as they were.
    tagMusicRadioParam p = list.GetMusicRadioParam();
    p.lastPlayTime = "999999";
    list.SetMusicRadioParam(p);

    CPlaySongInfo* s1 = NewPlaySong("one");
    s1->SetFavorite(1);
    s1->SetPlaySource("src");
    std::string ex = "why";
    s1->InsertSongExplain(ex);
    // Two different signs, so that mixing up the two fields would show.
    s1->SetLastPlaySongSign(Sign(1, 2));
    s1->SetLastPlayMVSign(Sign(3, 0));
    std::string err = "e";
    s1->SetErrorString(err);
    s1->SetFailed(1);
    CPlaySongInfo* s2 = NewPlaySong("two");
    s2->SetUploading(true);
    list.InsertOneSong(-1, s1, 0);
    list.InsertOneSong(-1, s2, 0);
    list.SetPlayingItem(s1);
}

// `read` came back from disk after FillRichPlayList and a save.
inline void ExpectRichPlayListReadBack(CPlayList& read)
{
    EXPECT_EQ("L1", read.GetId());
    EXPECT_EQ("cover", read.GetPicture());
    EXPECT_EQ(12u, read.GetPID());
    EXPECT_EQ(3u, read.GetVersion());
    EXPECT_TRUE(read.IsModify());
    EXPECT_EQ(0u, read.GetListTempPid());  // a pid is saved instead
    EXPECT_EQ("kept", read.GetProperty("prop"));
    EXPECT_EQ("R9", read.GetRadioId());
    EXPECT_EQ("radio", read.GetRadioName());
    EXPECT_EQ("ut", read.GetUpdateTime());
    EXPECT_EQ("lt", read.GetLastTime());
    EXPECT_EQ(2u, static_cast<uint32_t>(read.GetType()));
    EXPECT_EQ("pt", read.GetPlayTime());
    EXPECT_EQ(1, read.GetRecommend());
    EXPECT_EQ(4000000000u, read.GetListenPersonNum());
    EXPECT_EQ("fm", read.GetFmPath());
    EXPECT_EQ("30", read.GetCurrentOffset());
    EXPECT_EQ(6, read.GetPlayFre());
    EXPECT_TRUE(read.GetRadioHide());
    EXPECT_TRUE(read.GetSecRadioShow());
    EXPECT_EQ("http://np", read.GetHttpPicturePath(0));
    EXPECT_EQ("C:\\np.jpg", read.GetPicPath(0));
    // Indexes 1 and 2 were set by number and are read here through named getters, which ties each
    // getter to its index.
    EXPECT_EQ("http://pp", read.GetRadioPicture());
    EXPECT_EQ("http://scene", read.GetRadioScenePic());
    EXPECT_EQ("C:\\blur.jpg", read.GetPicPath(3));

    // Not saved: the play state, upload mark, cloud lock, hidden flag, turns,
    // dynamic properties, the latest-song mark; "lpt" is today's code.
    EXPECT_EQ(0, read.IsPlaying());
    EXPECT_EQ(nullptr, read.GetPlayingItem());
    EXPECT_FALSE(read.IsUploading());
    EXPECT_EQ(0u, static_cast<uint32_t>(read.LockCloudState()));
    EXPECT_TRUE(read.GetHiddenVal());
    EXPECT_EQ(0u, read.GetTurn());
    EXPECT_EQ("", read.GetDynamicProperty("dyn"));
    EXPECT_FALSE(read.IsLastestSong());
    EXPECT_EQ(CPlayList::strCurrentPlayTime, read.GetMusicRadioParam().lastPlayTime);
    // Backs up the line before: if strCurrentPlayTime itself held 999999, equality alone would not
    // tell a fresh value from a saved one.
    EXPECT_NE("999999", read.GetMusicRadioParam().lastPlayTime);

    std::vector<CSongInfoBase*>* songs = read.GetSongInfoVector();
    // ASSERT leaves this function at once, which keeps the indexing below within range; the
    // calling test itself runs on.
    ASSERT_EQ(2u, songs->size());
    // Null if the reader made plain CSongInfoBase songs instead of play songs.
    auto* r1 = dynamic_cast<CPlaySongInfo*>((*songs)[0]);
    auto* r2 = dynamic_cast<CPlaySongInfo*>((*songs)[1]);
    ASSERT_NE(nullptr, r1);
    ASSERT_NE(nullptr, r2);
    EXPECT_EQ("one", r1->GetSongName());
    EXPECT_EQ(1, r1->IsFavorite());
    EXPECT_EQ("src", r1->GetPlaySource());
    std::vector<std::string> explains;
    r1->GetSongExplains(explains);
    EXPECT_EQ(std::vector<std::string>{"why"}, explains);
    EXPECT_TRUE(r1->GetLastPlaySongSign() == Sign(1, 2));
    EXPECT_TRUE(r1->GetLastPlayMVSign() == Sign(3, 0));
    EXPECT_EQ(0, r1->IsFailed());
    EXPECT_EQ("", r1->GetErrorString());
    EXPECT_FALSE(r1->IsUploading());
    EXPECT_EQ("two", r2->GetSongName());
    // Only the second song was marked; unlike the list's own upload mark, a song's is expected to
    // survive.
    EXPECT_TRUE(r2->IsUploading());
    EXPECT_EQ(3u, read.GetVersion());  // as many songs as recorded
}

}  // namespace qztest
