// A tree of play lists saved through the main file and the list files, and
// read back into a new tree of the same kinds.

#include "datadef/host/qzlib/Dir.h"
#include "datadef/list/PlayList.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/song/PlaySongInfo.h"

#include "support/PlayListFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// 播放列表, 列表组1, 默认列表 in GBK.
const std::string kTopName = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed";
// The literal is split because a hex escape takes every hex digit after it: "\xe91" would be read
// as one oversized escape, not as the byte e9 and the digit 1.
const std::string kGroupName = "\xc1\xd0\xb1\xed\xd7\xe9" "1";
const std::string kListName = "\xc4\xac\xc8\xcf\xc1\xd0\xb1\xed";

// Handed to the manager so that the tree it reads back is made of CPlayList nodes, which the
// dynamic_casts in the test check.
class PlayListFactory : public ICreateFactory {
public:
    CSongInfoBase* CreateSongInfo() override { return new CPlaySongInfo; }
    CSongListBase* CreateSongList() override { return new CPlayList; }
};

CPlayList* NamedList(const std::string& name)
{
    auto* list = new CPlayList;
    list->SetName(name);
    return list;
}

// The CD-list main file goes to the play-list folder: keep it in the test's.
class ScopedPlaylistFolder {
public:
    explicit ScopedPlaylistFolder(const std::string& folder)
    {
        // The old path must be read before it is replaced, since the destructor puts it back for
        // later tests in the same process.
        QzLib::Dir::GetQzPath(118, old_);
        QzLib::Dir::SetQzPath(118, folder);
    }
    ~ScopedPlaylistFolder() { QzLib::Dir::SetQzPath(118, old_); }

private:
    std::string old_;
};

TEST(PlayListMainFile, TreeReadsBackWithItsKindsAndAttributes)
{
    qztest::TempDir dir;
    // Declared after dir and before the manager, so the manager is destroyed first, then the old
    // path is restored, and only then does the folder go.
    ScopedPlaylistFolder playlistFolder(dir.path());
    const std::string folder = dir.path();
    const std::string mainPath = dir.file("main.xml");

    PlayListFactory factory;
    CSongListMgr mgr(&factory);
    CPlayList* top = NamedList(kTopName);
    CPlayList* group = NamedList(kGroupName);
    CPlayList* list = NamedList(kListName);
    // Added from the top down, so each parent is already in the tree when its child arrives.
    ASSERT_EQ(ListNameOk, mgr.AddSongList(nullptr, top, -1));
    ASSERT_EQ(ListNameOk, mgr.AddSongList(top, group, -1));
    ASSERT_EQ(ListNameOk, mgr.AddSongList(group, list, -1));
    list->SetLocalPath(folder);
    qztest::FillRichPlayList(*list);
    group->SetRadioName("group-radio");

    // Songs go to the list's own file; the main file saved next holds the tree.
    list->SaveToFile(folder);
    ASSERT_EQ(1, mgr.SaveSongListMainFile(nullptr, mainPath));

    CSongListBase* readBase = nullptr;
    ASSERT_EQ(1, mgr.LoadSongListFromXmlFile(mainPath, readBase));
    // The caller owns the tree read back; rTop, rGroup and rList only borrow from it.
    std::unique_ptr<CSongListBase> readTop(readBase);
    auto* rTop = dynamic_cast<CPlayList*>(readTop.get());
    ASSERT_NE(nullptr, rTop);
    EXPECT_EQ(kTopName, rTop->GetName());
    // A wrong size ends the test here, before at(0) could throw on an empty vector.
    ASSERT_EQ(1u, rTop->GetChildrenVector()->size());
    auto* rGroup = dynamic_cast<CPlayList*>(rTop->GetChildrenVector()->at(0));
    ASSERT_NE(nullptr, rGroup);
    EXPECT_EQ(kGroupName, rGroup->GetName());
    EXPECT_EQ("group-radio", rGroup->GetRadioName());
    ASSERT_EQ(1u, rGroup->GetChildrenVector()->size());
    auto* rList = dynamic_cast<CPlayList*>(rGroup->GetChildrenVector()->at(0));
    ASSERT_NE(nullptr, rList);
    EXPECT_EQ(kListName, rList->GetName());
    EXPECT_EQ(2, rList->GetListSongCount());
    qztest::ExpectRichPlayListReadBack(*rList);
}

}  // namespace
