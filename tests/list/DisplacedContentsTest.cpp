// Contents that a list displaces when it reads its file over what it holds
// in memory: kept alive for the callers that still hold them, and destroyed
// by the list only while they are still its own.

#include "support/TempDir.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/song/SongInfoBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// How often each object was destroyed.
std::map<const void*, int> g_destroyed;

struct TallySong : CSongInfoBase {
    ~TallySong() override { ++g_destroyed[this]; }
};

struct TallyList : CSongListBase {
    using CSongListBase::RealLoad;
    ~TallyList() override { ++g_destroyed[this]; }
    CSongInfoBase* CreateSongInfo() override { return new TallySong; }
    CSongListBase* CreateSongList() override { return new TallyList; }
};

TallySong* Song(const std::string& name) {
    TallySong* song = new TallySong;
    song->SetSongName(name);
    return song;
}

TallyList* List(const std::string& name) {
    TallyList* list = new TallyList;
    list->SetName(name);
    return list;
}

int Destroyed(const void* p) {
    auto it = g_destroyed.find(p);
    return it == g_destroyed.end() ? 0 : it->second;
}

class Displaced : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed.clear(); }

    // A list whose child nodes are still in its list-of-lists file, as a
    // "ref" "local" node of the main file leaves it.
    TallyList* OnDisk(const std::string& name) {
        EXPECT_TRUE(QzPlatform::WriteFileAtomic(
            dir.path() + name + ".pl",
            "<?xml version=\"1.0\" encoding=\"GBK\"?><pl n=\"" + name + "\"><pl n=\"read\"/></pl>"));
        TallyList* list = List(name);
        QzLib::Xml::XmlNode element("pl");
        element._SetAttr("ref", "local");
        QzLib::Xml::iterator it(element);
        list->LoadFromXml(it, dir.path());
        return list;
    }

    qztest::TempDir dir;
};

}  // namespace

TEST_F(Displaced, ChildNodesThatPassToAnotherOwner) {
    struct Case {
        const char* what;
        bool isVirtual;
        // What happens to the displaced node; returns its new owner (null:
        // the test), which destroys it.
        std::function<CSongListBase*(TallyList* holder, TallyList* node, TallyList* other)> act;
    };
    const std::vector<Case> cases = {
        {"a host's virtual node attached before the read", true,
         [](TallyList*, TallyList*, TallyList*) { return nullptr; }},
        {"detached after the read", false,
         [](TallyList* holder, TallyList* node, TallyList*) {
             holder->DettachChild(node);
             return nullptr;
         }},
        {"attached to another list", false,
         [](TallyList*, TallyList* node, TallyList* other) {
             other->AttachChild(node, -1);
             return other;
         }},
        {"attached back to its own list", false,
         [](TallyList* holder, TallyList* node, TallyList*) {
             holder->AttachChild(node, -1);
             return holder;
         }},
        {"left where it is", false,
         [](TallyList* holder, TallyList*, TallyList*) { return holder; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_destroyed.clear();
        TallyList* holder = OnDisk("holder");
        TallyList* other = List("other");
        TallyList* node = List("mine");
        node->SetVirtual(c.isVirtual ? 1 : 0);
        holder->AttachChild(node, -1);
        ASSERT_EQ(1u, holder->GetChildrenVector()->size());  // the file's node only
        EXPECT_EQ("read", (*holder->GetChildrenVector())[0]->GetName());
        if (c.isVirtual) {
            EXPECT_EQ(nullptr, node->GetParent());
        }

        CSongListBase* owner = c.act(holder, node, other);
        if (owner != holder) {
            delete holder;
            EXPECT_EQ(0, Destroyed(node));
            EXPECT_EQ("mine", node->GetName());  // still whole
        }
        delete other;
        if (owner == holder) delete holder;
        if (!owner) delete node;
        EXPECT_EQ(1, Destroyed(node));
    }
}

TEST_F(Displaced, SongsThatPassToAnotherOwner) {
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    struct Case {
        const char* what;
        // What happens to the displaced song; true when the test owns it
        // afterwards (else it was destroyed or another list holds it).
        std::function<bool(TallyList* list, TallySong* song, TallyList* other)> act;
    };
    const std::vector<Case> cases = {
        {"deleted through its own list", [](TallyList* list, TallySong* song, TallyList*) {
             EXPECT_EQ(0u, list->DeleteSongs({song}));  // not in it: destroyed, not counted
             EXPECT_EQ(1, Destroyed(song));
             return false;
         }},
        {"deleted through another list", [](TallyList*, TallySong* song, TallyList* other) {
             other->DeleteSongs({song});
             EXPECT_EQ(1, Destroyed(song));
             return false;
         }},
        {"inserted into another list", [](TallyList*, TallySong* song, TallyList* other) {
             other->InsertOneSong(-1, song, 1);
             return false;
         }},
        {"inserted back into its own list", [](TallyList* list, TallySong* song, TallyList*) {
             list->InsetSongs(0, {song}, 1);
             return false;
         }},
        {"taken in by ReplaceSong", [](TallyList*, TallySong* song, TallyList* other) {
             other->InsertOneSong(-1, Song("old"), 1);
             delete other->ReplaceSong(0, song);
             return false;
         }},
        {"taken out by the manager", [&mgr](TallyList* list, TallySong* song, TallyList*) {
             EXPECT_EQ(1, mgr.RemoveSongInfo(list, {song}));
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_destroyed.clear();
        TallyList* list = List("list");
        TallyList* other = List("other");
        TallySong* song = Song("held");
        TallySong* stays = Song("stays");
        list->InsertOneSong(-1, song, 1);
        list->InsertOneSong(-1, stays, 1);
        ASSERT_EQ(1, list->RealLoadSongInfoFromString("<so><so name=\"read\"/></so>"));
        ASSERT_EQ(1, list->CountSongs());

        const bool testOwns = c.act(list, song, other);
        delete list;
        EXPECT_EQ(1, Destroyed(stays));  // still the list's: gone with it
        if (Destroyed(song) == 0) {
            EXPECT_EQ("held", song->GetSongName());
        }
        delete other;
        if (testOwns) {
            EXPECT_EQ(0, Destroyed(song));
            delete song;
        }
        EXPECT_EQ(1, Destroyed(song));
    }
}
