// Every alert of the manager's list and song operations, on the path that
// raises it: exact text on standard output and the log line, and the failure
// value that goes with it.

#include "support/MgrFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qztest;

namespace {

// One row of an alert table: a call, the text it must print and the value it must return. The
// lambdas capture the test's locals by reference, which works because RunCases finishes with the
// table before those locals go out of scope.
struct AlertCase {
    const char* label;
    // The operations return statuses, positions, sizes and handles. Each lambda reduces its result
    // to long, a handle by comparing it with nullptr and a string by taking its size, so that one
    // table can hold them all.
    std::function<long()> call;
    // Written without the line end, which RunCases adds. Null is not the same as "": null expects
    // empty output, while "" would expect a lone newline.
    const char* alert;  // null: no alert at all
    long result;
};

// Runs each case on its own recorder and checks output and result exactly.
void RunCases(const std::vector<AlertCase>& cases) {
    // The cases run in table order on objects the rows share, so whatever one call changes is what
    // the next one sees.
    for (const AlertCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Both results are declared outside the inner block because they are compared only after
        // the recorder has been destroyed. That way a failure message is not printed while output
        // is still being recorded.
        long got;
        std::string out;
        {
            // A new recorder for each case keeps one call's output from being counted for the
            // next.
            AlertRecorder rec;
            got = c.call();
            out = rec.Stdout();
        }
        EXPECT_EQ(c.result, got);
        // The whole output is compared, so a second alert from the same call fails the case too.
        // For example "AddSongList NotValid" must give exactly "AddSongList NotValid\n", and a
        // null alert must give "".
        EXPECT_EQ(c.alert ? std::string(c.alert) + "\n" : std::string(), out);
    }
}

// Gives the manager a factory that is present but makes no list. This separates "no factory",
// which the other tests reach with a null pointer, from "factory without a root list".
class NullRootFactory : public TestFactory {
public:
    CSongListBase* CreateSongList() override { return nullptr; }
};

}  // namespace

TEST(ManagerAlert, ConstructorWithoutFactoryAlertsAndLogs) {
    AlertRecorder rec;
    {
        // The manager is also destroyed inside this block, before anything is read. The exact
        // comparison below therefore covers the destructor as well, which must add no output and
        // no log line.
        CSongListMgr mgr(nullptr);
    }
    // "构造函数pCreater为空"
    const std::string text = "\xb9\xb9\xd4\xec\xba\xaf\xca\xfdpCreater\xce\xaa\xbf\xd5";
    EXPECT_EQ(text + "\n", rec.Stdout());
    // A fatal check, because the next line reads element 0. The count of one also means that the
    // alert is logged once.
    ASSERT_EQ(1u, rec.Logs().size());
    const auto& line = rec.Logs()[0];
    EXPECT_EQ("BaseData.txt", line.log);
    EXPECT_EQ(2, line.level);
    EXPECT_EQ("CSongListMgr", line.source);
    // "严重错误：本不该发生，但它还是发生了，%s！"
    EXPECT_EQ("\xd1\xcf\xd6\xd8\xb4\xed\xce\xf3\xa3\xba\xb1\xbe\xb2\xbb\xb8\xc3\xb7\xa2\xc9\xfa\xa3\xac\xb5\xab"
              "\xcb\xfc\xbb\xb9\xca\xc7\xb7\xa2\xc9\xfa\xc1\xcb\xa3\xac" +
                  text + "\xa3\xa1",
              line.message);
}

// Runs the operations on a manager built with a null factory. The arguments are otherwise usable,
// so the missing factory is what the alerts report. Failure is 0 here except for the two
// AddSongInfo overloads, which return -1, since 0 could be a real position.
TEST(ManagerAlert, EveryCheckedOperationOnAnInvalidManager) {
    AlertRecorder quiet;  // the constructor's own alert
    CSongListMgr mgr(nullptr);
    // Takes the constructor's alert out of the way before the first case opens a recorder of its
    // own.
    quiet.Stdout();

    CSongListBase* list = NewList("L");
    // Three songs give the delete and remove calls something to take, so a call that alerted but
    // still did its work would show in the count at the end.
    FillSongs(list, 3);
    CSongInfoBase* song = NewSong("x");
    CSongListBase* outList = nullptr;
    CSongInfoBase* outSong = nullptr;
    std::vector<CSongInfoBase*> outSongs;
    std::vector<std::string> parts{"a", "b"};

    // The text does not always match the method called. The name-parts and full-name overloads of
    // GetSongList report as GetSongList4 and GetSongList3, the index and name overloads share
    // plain "GetSongList", and OpenHandleWeak shows the alert of the name-parts lookup.
    RunCases({
        {"AddSongList", [&] { return (long)mgr.AddSongList(nullptr, list, 0); }, "AddSongList NotValid", 0},
        {"RenameSongList", [&] { return (long)mgr.RenameSongList(list, "y"); }, "RenameSongList NotValid", 0},
        {"DeleteSongList", [&] { return (long)mgr.DeleteSongList(list); }, "DeleteSongList NotValid", 0},
        {"GetSongList parts", [&] { return (long)mgr.GetSongList(parts, outList); }, "GetSongList4 NotValid", 0},
        {"GetSongList full", [&] { return (long)mgr.GetSongList(std::string("a->b"), outList); },
         "GetSongList3 NotValid", 0},
        {"GetSongList index", [&] { return (long)mgr.GetSongList(list, 0, outList); }, "GetSongList NotValid", 0},
        {"GetSongList name", [&] { return (long)mgr.GetSongList(list, std::string("x"), outList); },
         "GetSongList NotValid", 0},
        {"AddSongInfo1", [&] { return (long)mgr.AddSongInfo(list, song, 0); }, "AddSongInfo1 NotValid", -1},
        {"AddSongInfo2", [&] { return (long)mgr.AddSongInfo(list, std::vector<CSongInfoBase*>{song}, 0); },
         "AddSongInfo2 NotValid", -1},
        {"DeleteSongInfo1", [&] { return (long)mgr.DeleteSongInfo(list, song); }, "DeleteSongInfo1 NotValid", 0},
        {"DeleteSongInfo2", [&] { return (long)mgr.DeleteSongInfo(list, std::vector<CSongInfoBase*>{}); },
         "DeleteSongInfo2 NotValid", 0},
        {"DeleteSongInfo3", [&] { return (long)mgr.DeleteSongInfo(list, std::vector<int>{0}); },
         "DeleteSongInfo3 NotValid", 0},
        {"RemoveSongInfo", [&] { return (long)mgr.RemoveSongInfo(list, {}); }, "RemoveSongInfo NotValid", 0},
        {"DeleteListAllSongs", [&] { return (long)mgr.DeleteListAllSongs(list); }, "DeleteListAllSongs NotValid",
         0},
        {"GetSongInfo", [&] { return (long)mgr.GetSongInfo(list, 0, outSong); }, "GetSongInfo1 NotValid", 0},
        {"GetSongInfos", [&] { return (long)mgr.GetSongInfos(list, {0}, outSongs); }, "GetSongInfo2 NotValid", 0},
        {"GetListAllSongInfos", [&] { return (long)mgr.GetListAllSongInfos(list, outSongs); },
         "GetListAllSongInfos NotValid", 0},
        {"OpenHandleWeak", [&] { return (long)(mgr.OpenHandleWeak(&mgr, "t", "a", "b") != nullptr); },
         "GetSongList4 NotValid", 0},
        // Operations without a validity check work as usual and stay silent.
        {"GetChildrenVector_s",
         [&] {
             std::vector<CSongListBase*>* v = nullptr;
             return (long)mgr.GetChildrenVector_s(list, v);
         },
         nullptr, 1},
        {"GetRecommendPlayListName", [&] { return (long)mgr.GetRecommendPlayListName(list, "n").size(); },
         nullptr, 1},
        {"MoveSongsInList",
         [&] {
             std::vector<int> np;
             return (long)mgr.MoveSongsInList(list, {0}, -1, np);
         },
         nullptr, 1},
        {"ClearAll", [&] { return (long)mgr.ClearAll(); }, nullptr, 1},
    });
    // Nothing changed hands: the list still holds its songs.
    EXPECT_EQ(3u, list->GetSongInfoVector()->size());
    // The refused AddSongList must not have linked the list to a parent.
    EXPECT_EQ(nullptr, list->GetParent());
    // Both AddSongInfo overloads refused the song and AddSongList refused the list, so the test
    // still owns both and deletes them separately.
    delete song;
    delete list;
}

// With a working factory the validity check passes, and the alerts come from the arguments
// instead. Ordinary misses stay silent, such as an index out of range, an unknown name or a song
// that is not in the list.
TEST(ManagerAlert, MissingArgumentsOnAValidManager) {
    TestFactory factory;
    CSongListMgr mgr(&factory);
    StdTree t = BuildStdTree(mgr);
    FillSongs(t.defaultList, 3);
    // Has no parent at all, so renaming or deleting it gets past the null check and fails on
    // fetching the parent's children.
    CSongListBase* detached = NewList("detached");
    CSongListBase* stray = NewList("stray");  // names group1 as parent, not held by it
    // Sets the link on the child's side only. DeleteSongList can then fetch group1's children but
    // does not find stray among them, which reaches the last of its three alerts.
    stray->SetParent(t.group1);
    CSongInfoBase* song = NewSong("x");
    CSongListBase* outList = nullptr;
    CSongInfoBase* outSong = nullptr;
    std::vector<CSongInfoBase*> outSongs;

    // The digit in an alert tells the overloads apart: for a null parent, GetSongList by index
    // reports as GetSongList2 and by name as GetSongList1. With three songs in defaultList the
    // valid positions are 0 to 2, so 3 and -1 both raise the same position alert.
    RunCases({
        {"AddSongList null list", [&] { return (long)mgr.AddSongList(t.top, nullptr, 0); },
         "AddSongList\xca\xe4\xc8\xeb\xbf\xd5pList", 0},  // "输入空pList"
        {"RenameSongList null", [&] { return (long)mgr.RenameSongList(nullptr, "y"); },
         "RenameSongList\xca\xe4\xc8\xeb\xbf\xd5pList", 0},
        {"RenameSongList no parent", [&] { return (long)mgr.RenameSongList(detached, "y"); },
         "RenameSongList\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector\xca\xa7\xb0\xdc", 0},
        {"DeleteSongList null", [&] { return (long)mgr.DeleteSongList(nullptr); },
         "DeleteSongList\xca\xe4\xc8\xeb\xbf\xd5pList", 0},
        {"DeleteSongList no parent", [&] { return (long)mgr.DeleteSongList(detached); },
         "DeleteSongList\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector\xca\xa7\xb0\xdc", 0},
        // "从父节点vector查找子节点指针失败"
        {"DeleteSongList not among parent's children", [&] { return (long)mgr.DeleteSongList(stray); },
         "DeleteSongList\xb4\xd3\xb8\xb8\xbd\xda\xb5\xe3vector\xb2\xe9\xd5\xd2\xd7\xd3\xbd\xda\xb5\xe3\xd6\xb8\xd5\xeb"
         "\xca\xa7\xb0\xdc",
         0},
        {"GetSongList index null parent", [&] { return (long)mgr.GetSongList(nullptr, 0, outList); },
         "GetSongList2\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector\xca\xa7\xb0\xdc", 0},
        {"GetSongList name null parent", [&] { return (long)mgr.GetSongList(nullptr, std::string("x"), outList); },
         "GetSongList1\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector\xca\xa7\xb0\xdc", 0},
        {"GetSongList index out of range", [&] { return (long)mgr.GetSongList(t.group1, -1, outList); }, nullptr,
         0},
        {"GetSongList name not found", [&] { return (long)mgr.GetSongList(t.group1, std::string("zz"), outList); },
         nullptr, 0},
        {"GetRecommendPlayListName null group",
         [&] { return (long)mgr.GetRecommendPlayListName(nullptr, "n").size(); },
         "GetRecommendPlayListName group\xce\xaa\xbf\xd5", 0},
        // The null song is reported before the null list.
        {"AddSongInfo1 null song and list", [&] { return (long)mgr.AddSongInfo(nullptr, (CSongInfoBase*)nullptr, 0); },
         "AddSongInfo1\xca\xe4\xc8\xebinfo\xce\xaa\xbf\xd5", -1},
        {"AddSongInfo1 null list", [&] { return (long)mgr.AddSongInfo(nullptr, song, 0); }, nullptr, -1},
        {"AddSongInfo2 null list",
         [&] { return (long)mgr.AddSongInfo(nullptr, std::vector<CSongInfoBase*>{song}, 0); },
         "AddSongInfo2\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xb8\xe8\xc7\xfa\xd0\xc5\xcf\xa2vector\xca\xa7\xb0\xdc",
         -1},
        {"DeleteSongInfo1 null list", [&] { return (long)mgr.DeleteSongInfo(nullptr, song); },
         "DeleteSongInfo1\xbb\xf1\xc8\xa1songinfo vector\xca\xa7\xb0\xdc", 0},
        {"DeleteSongInfo1 song not in list", [&] { return (long)mgr.DeleteSongInfo(t.defaultList, song); },
         nullptr, 0},
        {"DeleteSongInfo2 null list",
         [&] { return (long)mgr.DeleteSongInfo(nullptr, std::vector<CSongInfoBase*>{}); }, nullptr, 0},
        {"DeleteSongInfo3 null list", [&] { return (long)mgr.DeleteSongInfo(nullptr, std::vector<int>{0}); },
         "DeleteSongInfo3\xbb\xf1\xc8\xa1songinfo vector\xca\xa7\xb0\xdc", 0},
        {"RemoveSongInfo null list", [&] { return (long)mgr.RemoveSongInfo(nullptr, {song}); },
         "RemoveSongInfo\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xb8\xe8\xc7\xfa\xd0\xc5\xcf\xa2vector\xca\xa7\xb0\xdc",
         0},
        {"DeleteListAllSongs null list", [&] { return (long)mgr.DeleteListAllSongs(nullptr); },
         "DeleteListAllSongs\xbb\xf1\xc8\xa1songinfo vector\xca\xa7\xb0\xdc", 0},
        {"GetSongInfo null list", [&] { return (long)mgr.GetSongInfo(nullptr, 0, outSong); },
         "GetSongInfo1\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xb8\xe8\xc7\xfa\xd0\xc5\xcf\xa2vector\xca\xa7\xb0\xdc",
         0},
        // "获取歌曲pos超过歌曲数量"
        {"GetSongInfo pos past the end", [&] { return (long)mgr.GetSongInfo(t.defaultList, 3, outSong); },
         "GetSongInfo1\xbb\xf1\xc8\xa1\xb8\xe8\xc7\xfapos\xb3\xac\xb9\xfd\xb8\xe8\xc7\xfa\xca\xfd\xc1\xbf", 0},
        {"GetSongInfo negative pos", [&] { return (long)mgr.GetSongInfo(t.defaultList, -1, outSong); },
         "GetSongInfo1\xbb\xf1\xc8\xa1\xb8\xe8\xc7\xfapos\xb3\xac\xb9\xfd\xb8\xe8\xc7\xfa\xca\xfd\xc1\xbf", 0},
        {"GetSongInfos null list", [&] { return (long)mgr.GetSongInfos(nullptr, {0}, outSongs); },
         "GetSongInfo2\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xb8\xe8\xc7\xfa\xd0\xc5\xcf\xa2vector\xca\xa7\xb0\xdc",
         0},
        {"GetListAllSongInfos null list", [&] { return (long)mgr.GetListAllSongInfos(nullptr, outSongs); },
         "GetListAllSongInfos\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector\xca\xa7\xb0\xdc", 0},
        // "对非叶子节点执行获取歌曲的操作"
        {"GetListAllSongInfos on a group", [&] { return (long)mgr.GetListAllSongInfos(t.group1, outSongs); },
         "GetListAllSongInfos\xb6\xd4\xb7\xc7\xd2\xb6\xd7\xd3\xbd\xda\xb5\xe3\xd6\xb4\xd0\xd0\xbb\xf1\xc8\xa1\xb8\xe8"
         "\xc7\xfa\xb5\xc4\xb2\xd9\xd7\xf7",
         0},
        {"MoveSongsInList null list",
         [&] {
             std::vector<int> np;
             return (long)mgr.MoveSongsInList(nullptr, {0}, 0, np);
         },
         nullptr, 0},
        {"OpenHandleWeak2 null list", [&] { return (long)(mgr.OpenHandleWeak2(&mgr, "t", nullptr) != nullptr); },
         nullptr, 0},
        {"CloseHandleWeak null handle", [&] { return mgr.CloseHandleWeak(&mgr, "t", nullptr); }, nullptr, 0},
    });
    // GetSongInfos and GetListAllSongInfos shared this vector, so their failed calls must have
    // added nothing to it.
    EXPECT_TRUE(outSongs.empty());
    EXPECT_EQ(3u, t.defaultList->GetSongInfoVector()->size());
    // group1 keeps its own two children; the failed delete of stray took neither away.
    EXPECT_EQ(2u, t.group1->GetChildrenVector()->size());
    // Removes the one-sided link first, so that stray is not destroyed while still naming a parent
    // that does not hold it.
    stray->SetParent(nullptr);
    delete stray;
    delete detached;
    delete song;
}

// The manager counts as valid here, so AddSongList does not report "NotValid". Its null parent
// leads to the missing root, and the alert is the one for failing to fetch a node's children. The
// lookup by name and the weak handle fail silently, and ClearAll still returns 1.
TEST(ManagerAlert, FactoryWithoutRootList) {
    // Declared before the manager, which is given its address, so it is destroyed after it.
    NullRootFactory factory;
    CSongListMgr mgr(&factory);
    CSongListBase* list = NewList("top");
    CSongListBase* out = nullptr;
    RunCases({
        {"AddSongList", [&] { return (long)mgr.AddSongList(nullptr, list, 0); },
         "AddSongList\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector\xca\xa7\xb0\xdc", 0},
        {"GetSongList", [&] { return (long)mgr.GetSongList(std::string("top"), out); }, nullptr, 0},
        {"OpenHandleWeak2", [&] { return (long)(mgr.OpenHandleWeak2(&mgr, "t", list) != nullptr); }, nullptr, 0},
        {"ClearAll", [&] { return (long)mgr.ClearAll(); }, nullptr, 1},
    });
    // The add failed, so the manager never took the list over.
    delete list;
}
