// The tree's main files and the list-tree XML: shape, filters, exported form,
// reading back, and the failure paths.

#include "datadef/QzDataDef.h"
#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/persist/MainFile.h"
#include "datadef/song/SongInfoBase.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// GBK names of the real tree.
const std::string kTop = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed";        // 播放列表
// The digit is written as \x31 because a hex escape takes in all hex digits that follow it: "\xe9"
// and a plain 1 would read as one oversized escape.
const std::string kGroup1 = "\xc1\xd0\xb1\xed\xd7\xe9\x31";          // 列表组1
const std::string kGroup2 = "\xc1\xd0\xb1\xed\xd7\xe9\x32";          // 列表组2
const std::string kDefault = "\xc4\xac\xc8\xcf\xc1\xd0\xb1\xed";    // 默认列表
const std::string kRadio = "\xd2\xf4\xc0\xd6\xb5\xe7\xcc\xa8";      // 音乐电台
const std::string kFavourites = "\xce\xd2\xb5\xc4\xca\xd5\xb2\xd8";  // 我的收藏

// Builds the list on the heap and hands it to the parent's tree; the returned pointer is only for
// further setup and must not be deleted by the caller. Position -1 puts the child last, so
// siblings stand in the order of the calls, which the expected shapes below depend on.
CSongListBase* AddList(CSongListBase* parent, const std::string& name) {
    CSongListBase* list = new CSongListBase;
    list->SetName(name);
    parent->AttachChild(list, -1);
    return list;
}

// Songs go in at -1 as well, so the list keeps the order of names; the tests compare the names in
// order.
void AddSongs(CSongListBase* list, const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        CSongInfoBase* song = new CSongInfoBase;
        song->SetSongName(n);
        list->InsertOneSong(-1, song, 0);
    }
}

std::vector<std::string> SongNames(CSongListBase* list) {
    std::vector<std::string> out;
    for (CSongInfoBase* s : *list->GetSongInfoVector()) out.push_back(s->GetSongName());
    return out;
}

// The shape of a tree as text: one line per list, indented by depth, with
// the flags that the main file carries.
void Describe(CSongListBase* list, int depth, std::string& out) {
    out += std::string(depth * 2, ' ') + list->GetName();
    if (list->IsLocalFile()) out += " [own file]";
    // 0xFFFFFFFF counts as no sort type set, so lists that were never given one add nothing to the
    // line.
    if (list->GetDwSortType() != 0xFFFFFFFFu) out += " sort=" + std::to_string(list->GetDwSortType());
    out += "\n";
    // The walk ends at a list with its own file: whatever stands below it is left out of the text.
    if (list->IsLocalFile()) return;
    for (CSongListBase* c : *list->GetChildrenVector()) Describe(c, depth + 1, out);
}

// Collects the "n" attribute of the node itself and then of all its descendants, parents before
// children and siblings in document order. Tags are not recorded, so the result shows names and
// order but not depth.
std::vector<std::string> ElementNames(const QzLib::Xml::XmlNode& node) {
    std::vector<std::string> names;
    // The walk calls itself, which a plain auto lambda cannot do by its own name; hence the
    // std::function captured by reference.
    std::function<void(const QzLib::Xml::XmlNode&)> walk = [&](const QzLib::Xml::XmlNode& n) {
        std::string name;
        n.GetAttr("n", name);
        names.push_back(name);
        for (QzLib::Xml::iterator it = n.ChildBegin(); it != n.ChildEnd(); ++it) walk(*it);
    };
    walk(node);
    return names;
}

class MainFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The paths are set through static calls, so they outlast a single test and each test must
        // point them at its own folder. They are set before the manager is built. The CD list path
        // checked below starts with the folder given here for 118, not with work/.
        QzLib::Dir::SetQzPath(118, dir.path());
        QzLib::Dir::SetQzPath(100, dir.path() + "work/");
        mgr.reset(new CSongListMgr(&factory));
    }
    // The manager goes first, while the factory it was given and the temporary folder still exist.
    void TearDown() override { mgr.reset(); }

    // 播放列表 > 列表组1 (默认列表, two more lists with own files), 列表组2,
    // grouphist, groupplaying, 音乐电台 > a radio list, HIFI_CD > a CD list >
    // a list below it.
    CSongListBase* BuildRealTree() {
        // The tree belongs to the manager once top is added; callers get a borrowed pointer. The
        // three lists with own files are also saved to disk, so that a tree read back from the
        // main file can find their songs.
        CSongListBase* top = new CSongListBase;
        top->SetName(kTop);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a pointer.
        EXPECT_EQ(ListNameOk, mgr->AddSongList(nullptr, top, 0));
        CSongListBase* g1 = AddList(top, kGroup1);
        CSongListBase* def = AddList(g1, kDefault);
        AddSongs(def, {"a1", "a2", "a3"});
        // Setting a local path is what marks a list as having its own file: after the round trip
        // the three lists given one show [own file], while "inline" does not.
        def->SetLocalPath(dir.path());
        CSongListBase* fav = AddList(g1, kFavourites);
        AddSongs(fav, {"f1"});
        fav->SetLocalPath(dir.path());
        // Only this list gets a sort type, so the expected shape has sort=3 on this line and on no
        // other.
        fav->SetSortType(3);
        fav->SetAscSort(1);
        CSongListBase* inline_ = AddList(g1, "inline");
        AddSongs(inline_, {"i1"});
        CSongListBase* g2 = AddList(top, kGroup2);
        CSongListBase* g2list = AddList(g2, "g2list");
        g2list->SetLocalPath(dir.path());
        AddList(AddList(top, "grouphist"), "hist1");
        AddList(AddList(top, "groupplaying"), "now");
        AddList(AddList(top, kRadio), "radio1");
        CSongListBase* cd = AddList(AddList(top, "HIFI_CD"), "cd1");
        AddList(cd, "cd-deep");
        // Saving waits until the tree is complete, because list files are found again by the names
        // on the way down from the top list. A list saved before it was attached would lack those
        // parts.
        for (CSongListBase* l : {def, fav, g2list}) l->SaveToFile(dir.path());
        return top;
    }

    // Members are destroyed in reverse order, so the folder and the factory must stay declared
    // ahead of the manager that uses them.
    qztest::TempDir dir;
    BaseListCreater factory;
    std::unique_ptr<CSongListMgr> mgr;
};

TEST_F(MainFileTest, MainFileRoundTripsShapeAndLeavesOutExcludedGroups) {
    BuildRealTree();
    const std::string mainPath = dir.file("main.xml");
    // With a null start list the manager takes the single top list itself; the later tests show
    // that it refuses when there is none or more than one.
    ASSERT_EQ(1, mgr->SaveSongListMainFile(nullptr, mainPath));

    QzLib::Xml::XmlNode doc("");
    ASSERT_TRUE(doc.LoadFile(mainPath));
    const std::vector<std::string> names = ElementNames(doc);
    // The children are checked too. MainFileFilter on its own accepts a list whose parent is
    // HIFI_CD, so cd1 is missing only because nothing below a refused group is written.
    for (const char* excluded : {"HIFI_CD", "grouphist", "groupplaying", "hist1", "now", "cd1"})
        EXPECT_EQ(std::count(names.begin(), names.end(), excluded), 0) << excluded;

    CSongListBase* loaded = nullptr;
    ASSERT_EQ(1, mgr->LoadSongListFromXmlFile(mainPath, loaded));
    ASSERT_NE(loaded, nullptr);
    // A loaded tree comes back detached: until it is added to a manager, the caller has to delete
    // it.
    EXPECT_EQ(loaded->GetParent(), nullptr);
    std::string shape;
    Describe(loaded, 0, shape);
    EXPECT_EQ(shape, kTop + "\n  " + kGroup1 + "\n    " + kDefault + " [own file]\n    " + kFavourites +
                         " [own file] sort=3\n    inline\n  " + kGroup2 + "\n    g2list [own file]\n  " +
                         kRadio + "\n    radio1\n");

    // Attached, the lists with their own files load their songs on demand.
    ASSERT_EQ(ListNameOk, mgr->AddSongList(nullptr, loaded, 0));
    CSongListBase* def = nullptr;
    ASSERT_EQ(1, mgr->GetSongList(kTop + "->" + kGroup1 + "->" + kDefault, def));
    EXPECT_EQ(SongNames(def), (std::vector<std::string>{"a1", "a2", "a3"}));
    CSongListBase* fav = nullptr;
    // A path need not begin at the top list; here it starts at the group.
    ASSERT_EQ(1, mgr->GetSongList(kGroup1 + "->" + kFavourites, fav));
    EXPECT_EQ(1, fav->IsAscSort());
    EXPECT_EQ(SongNames(fav), (std::vector<std::string>{"f1"}));
    // In the tree built above this list holds i1, so finding it empty also proves that the lookup
    // reached the loaded tree and not the first one.
    CSongListBase* inl = nullptr;
    ASSERT_EQ(1, mgr->GetSongList(kGroup1 + "->inline", inl));
    EXPECT_TRUE(SongNames(inl).empty());  // songs never stand in the main file
}

// One call to SaveSongListMainFile writes two files: the main file at the given path and the CD
// file at the library's own path.
TEST_F(MainFileTest, CdMainFileHoldsStartListCdGroupAndItsChildren) {
    BuildRealTree();
    ASSERT_EQ(1, mgr->SaveSongListMainFile(nullptr, dir.file("main.xml")));
    EXPECT_EQ(CSongListBase::GetCdListFilePath(), dir.path() + "CDList\\" + "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed.pl");
    QzLib::Xml::XmlNode doc("");
    ASSERT_TRUE(doc.LoadFile(CSongListBase::GetCdListFilePath()));
    // cd-deep is missing because CdFileFilter looks only at a list's own name and its direct
    // parent's: cd1 has HIFI_CD as parent, cd-deep has cd1.
    EXPECT_EQ(ElementNames(doc), (std::vector<std::string>{kTop, "HIFI_CD", "cd1"}));
}

TEST_F(MainFileTest, FiltersByExactName) {
    CSongListBase root;
    // A null parent means that the list has none; main and cd are the expected answers of the two
    // filters. "hifi_cd" passes the main filter and fails the CD one, so case counts. "x" below
    // HIFI_CD passes both: the main filter does not look at the parent's name, the CD filter does.
    struct Case {
        const char* name;
        const char* parent;
        bool main;
        bool cd;
    } cases[] = {
        {"HIFI_CD", nullptr, false, true},   {"hifi_cd", nullptr, true, false},
        {"grouphist", nullptr, false, false}, {"groupplaying", nullptr, false, false},
        {"x", "HIFI_CD", true, true},         {"x", "y", true, false},
    };
    for (const Case& c : cases) {
        // Declared ahead of the list that points at it, so the list is destroyed first.
        CSongListBase parent;
        parent.SetName(c.parent ? c.parent : "");
        CSongListBase list;
        list.SetName(c.name);
        if (c.parent) list.SetParent(&parent);
        EXPECT_EQ(c.main, MainFileFilter(&list)) << c.name;
        EXPECT_EQ(c.cd, CdFileFilter(&list)) << c.name;
    }
    CSongListBase virt;
    virt.SetVirtual(1);
    // A virtual list is refused whatever its name, and a null list gets false from both filters
    // instead of being dereferenced.
    EXPECT_FALSE(MainFileFilter(&virt));
    EXPECT_FALSE(MainFileFilter(nullptr));
    EXPECT_FALSE(CdFileFilter(nullptr));
}

// The filter decides whether a child gets an element; the virtual flag then keeps its contents
// out. With no filter the element is created but stays without a name.
TEST_F(MainFileTest, VirtualChildPassingFilterLeavesEmptyElement) {
    CSongListBase top;
    top.SetName("top");
    CSongListBase virt;
    virt.SetName("virt");
    virt.SetVirtual(1);
    top.AttachChild(&virt, -1);
    QzLib::Xml::XmlNode doc("pl");
    mgr->SaveSongListToXML(&top, QzLib::Xml::iterator(doc), nullptr);
    std::vector<QzLib::Xml::XmlNode> kids = doc.FindChildren("pl");
    ASSERT_EQ(kids.size(), 1u);
    std::string name;
    // The attribute is absent altogether, not present and empty: GetAttr reports 0.
    EXPECT_EQ(0, kids[0].GetAttr("n", name));
    // virt lives on the stack and is destroyed before top, so top must let go of it first or it
    // would be left holding a dead child.
    top.DettachChild(&virt);
}

TEST_F(MainFileTest, ExportedFormWritesTreeAndListFilesIntoTargetFolder) {
    CSongListBase* top = BuildRealTree();
    qztest::TempDir target;
    CSongListBase* g1 = nullptr;
    // This overload searches below the given list, so the path starts with the group's name.
    ASSERT_EQ(1, mgr->GetSongList(top, kGroup1, g1));
    ASSERT_EQ(1, mgr->SaveSongListToXmlFile(g1, target.file("export.xml")));
    for (const char* file : {"export.xml"}) EXPECT_TRUE(QzPlatform::FileExists(target.file(file)));
    // The file name joins the names from the top list down with "-", although the export began at
    // the group: top, group and list name, then ".pl".
    EXPECT_TRUE(QzPlatform::FileExists(target.file(kTop + "-" + kGroup1 + "-" + kDefault + ".pl")));

    BaseListCreater otherFactory;
    CSongListMgr other(&otherFactory);
    CSongListBase* back = nullptr;
    ASSERT_EQ(1, other.LoadSongListFromXmlFile(target.file("export.xml"), back));
    // The exported group now stands alone, so its lists' files carry its name
    // as the first part: put it back under a top list of the same name.
    CSongListBase* newTop = new CSongListBase;
    newTop->SetName(kTop);
    ASSERT_EQ(ListNameOk, other.AddSongList(nullptr, newTop, 0));
    // Once the group hangs below the new top, its lists have the same chain of names as when they
    // were exported, and the songs asked for below are found under that file name.
    ASSERT_EQ(ListNameOk, other.AddSongList(newTop, back, -1));
    CSongListBase* def = nullptr;
    ASSERT_EQ(1, other.GetSongList(kTop + "->" + kGroup1 + "->" + kDefault, def));
    // The local path follows the folder the XML was read from, not the folder the list had when it
    // was exported.
    EXPECT_EQ(def->GetLocalPath(), target.path());
    EXPECT_EQ(SongNames(def), (std::vector<std::string>{"a1", "a2", "a3"}));
}

TEST_F(MainFileTest, EmptyPathsAndStartListFailures) {
    // Counts the manager's callbacks, so that the test can tell a save refused early from one that
    // had already begun.
    struct CountingFilter : IListProcessFilter {
        int saves = 0, loads = 0;
        void OnBeforeClear(CSongListBase*) override {}
        void OnAfterLoad(CSongListBase*) override { ++loads; }
        void OnBeforeSave(CSongListBase*) override { ++saves; }
    } filter;
    mgr->SetFilter(&filter);

    testing::internal::CaptureStdout();
    // An empty path fails silently and before the filter hears of a save.
    EXPECT_EQ(0, mgr->SaveSongListMainFile(nullptr, ""));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, filter.saves);

    // Two top lists: no start list can be settled.
    CSongListBase* root = nullptr;
    {
        CSongListBase* a = new CSongListBase;
        a->SetName("a");
        mgr->AddSongList(nullptr, a, 0);
        // The manager's root is reached through the parent of a list just added; the second top
        // list is then attached to it directly.
        root = a->GetParent();
        CSongListBase* b = new CSongListBase;
        b->SetName("b");
        root->AttachChild(b, -1);
    }
    // Both save calls print this same text, with the same function name in front, so two failed
    // calls must give it exactly twice.
    const std::string notUnique = "SaveSongListToXmlFile\xb8\xf9\xbd\xda\xb5\xe3\xb2\xbb\xce\xa8\xd2\xbb\n";
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, mgr->SaveSongListMainFile(nullptr, dir.file("m.xml")));
    EXPECT_EQ(0, mgr->SaveSongListToXmlFile(nullptr, dir.file("e.xml")));
    EXPECT_EQ(notUnique + notUnique, testing::internal::GetCapturedStdout());
    EXPECT_FALSE(QzPlatform::FileExists(dir.file("m.xml")));
    EXPECT_EQ(0, filter.saves);

    // An exported save with an empty path writes nothing and succeeds.
    CSongListBase* a = (*root->GetChildrenVector())[0];
    EXPECT_EQ(1, mgr->SaveSongListToXmlFile(a, ""));

    mgr->OnAfterLoadTree();
    // One call for the whole tree, although it holds two top lists.
    EXPECT_EQ(1, filter.loads);
    // The filter is a local of this test while the manager lives on until TearDown, so the pointer
    // has to be cleared here.
    mgr->SetFilter(nullptr);
}

TEST_F(MainFileTest, NoStartListWithoutRootOrTopList) {
    // A fresh manager: the root has no top list yet.
    const std::string notUnique = "SaveSongListToXmlFile\xb8\xf9\xbd\xda\xb5\xe3\xb2\xbb\xce\xa8\xd2\xbb\n";
    // Having no top list is reported with the same text as having two; a missing root, tested
    // next, has a message of its own.
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, mgr->SaveSongListMainFile(nullptr, dir.file("m.xml")));
    EXPECT_EQ(notUnique, testing::internal::GetCapturedStdout());

    // A factory that gives the manager no root.
    struct NoRoot : BaseListCreater {
        CSongListBase* CreateSongList() override { return nullptr; }
    } noRoot;
    CSongListMgr rootless(&noRoot);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, rootless.SaveSongListMainFile(nullptr, dir.file("m.xml")));
    EXPECT_EQ(0, rootless.SaveSongListToXmlFile(nullptr, dir.file("e.xml")));
    const std::string noVector =
        "SaveSongListToXmlFile\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector\xca\xa7\xb0\xdc\n";
    EXPECT_EQ(noVector + noVector, testing::internal::GetCapturedStdout());
    EXPECT_FALSE(QzPlatform::FileExists(dir.file("m.xml")));
}

// Before each failing load the out pointer is filled with a value that is not null and is never
// dereferenced. A null afterwards therefore proves that the loader cleared it.
TEST_F(MainFileTest, LoadFailuresAlertAndLeaveNull) {
    CSongListBase* list = reinterpret_cast<CSongListBase*>(&list);  // anything not null
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, mgr->LoadSongListFromXmlFile("", list));
    EXPECT_EQ(nullptr, list);
    list = reinterpret_cast<CSongListBase*>(&list);
    EXPECT_EQ(0, mgr->LoadSongListFromXmlFile(dir.file("missing.xml"), list));
    EXPECT_EQ(nullptr, list);
    list = reinterpret_cast<CSongListBase*>(&list);
    EXPECT_EQ(0, mgr->LoadSongListFromXmlString("<pl n=", list, dir.path()));
    EXPECT_EQ(nullptr, list);
    qztest::WriteFileBytes(dir.file("garbage.xml"), "not xml at all <<<");
    list = reinterpret_cast<CSongListBase*>(&list);
    EXPECT_EQ(0, mgr->LoadSongListFromXmlFile(dir.file("garbage.xml"), list));
    EXPECT_EQ(nullptr, list);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("LoadSongListFromXmlFile \xce\xc4\xbc\xfe\xc3\xfb\xce\xaa\xbf\xd5\n"), std::string::npos);
    // The file failure carries the XML library's text after the colon.
    const std::string fileFailed = "LoadSongListFromXmlFile \xbc\xd3\xd4\xd8xml\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc\xa3\xba";
    const size_t at = out.find(fileFailed);
    ASSERT_NE(at, std::string::npos);
    // Indexes the first character after the colon; a line break there would mean that no reason
    // was given.
    EXPECT_NE(out[at + fileFailed.size()], '\n');
    EXPECT_NE(out.find("LoadSongListFromXmlString \xbc\xd3\xd4\xd8xml\xd7\xd6\xb7\xfb\xb4\xae\xca\xa7\xb0\xdc\n"),
              std::string::npos);

    // A manager without a factory is not valid: loads and exports stop with a NotValid message
    // before touching the path or the text.
    CSongListMgr invalid(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, invalid.LoadSongListFromXmlFile(dir.file("x"), list));
    EXPECT_EQ(0, invalid.LoadSongListFromXmlString("<pl/>", list, ""));
    EXPECT_EQ(0, invalid.SaveSongListToXmlFile(nullptr, dir.file("x")));
    const std::string invalidOut = testing::internal::GetCapturedStdout();
    for (const char* msg : {"LoadSongListFromXmlFile NotValid\n", "LoadSongListFromXmlString NotValid\n",
                            "SaveSongListToXmlFile NotValid\n"})
        EXPECT_NE(invalidOut.find(msg), std::string::npos) << msg;

    // The main file is saved without a validity check.
    CSongListBase top;
    top.SetName("top");
    testing::internal::CaptureStdout();
    // The start list is passed in, so no root is needed to find one.
    EXPECT_EQ(1, invalid.SaveSongListMainFile(&top, dir.file("invalid.xml")));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(QzPlatform::FileExists(dir.file("invalid.xml")));
}

TEST_F(MainFileTest, ReadingNamesUnnamedChildrenAndTakesAnyTag) {
    CSongListBase* list = nullptr;
    // Text has no folder of its own, so the caller passes the one for the lists' files. The first
    // child has no name and becomes TempName; x and y become lists just as pl does.
    ASSERT_EQ(1, mgr->LoadSongListFromXmlString("<pl n=\"top\"><pl/><x n=\"other\"><y n=\"deep\"/></x></pl>",
                                                list, dir.path()));
    std::string shape;
    Describe(list, 0, shape);
    EXPECT_EQ(shape, "top\n  TempName\n  other\n    deep\n");
    // The tree was never added to the manager, so the test frees it; deleting the top list takes
    // its children along.
    delete list;
}

TEST_F(MainFileTest, PropertiesRoundTripWithoutBecomingLists) {
    CSongListBase* top = BuildRealTree();
    CSongListBase* g2 = nullptr;
    ASSERT_EQ(1, mgr->GetSongList(top, kGroup2, g2));
    // Set in the order b, a and read back by name, so the test does not rest on the order in which
    // they are stored.
    g2->SetProperty("b", "2");
    g2->SetProperty("a", "1");
    ASSERT_EQ(1, mgr->SaveSongListMainFile(nullptr, dir.file("main.xml")));
    CSongListBase* loaded = nullptr;
    ASSERT_EQ(1, mgr->LoadSongListFromXmlFile(dir.file("main.xml"), loaded));
    CSongListBase* back = nullptr;
    ASSERT_EQ(1, mgr->GetSongList(loaded, kGroup2, back));
    EXPECT_EQ("1", back->GetProperty("a"));
    EXPECT_EQ("2", back->GetProperty("b"));
    // The two properties must not show up as child lists: g2list stays the only child.
    ASSERT_EQ(1u, back->GetChildrenVector()->size());
    EXPECT_EQ("g2list", back->GetChildrenVector()->front()->GetName());
    delete loaded;
}

TEST_F(MainFileTest, DeeplyNestedDocumentIsRefusedWithoutCrashing) {
    std::string xml;
    const int depth = 200000;
    // Each level takes 9 bytes, 4 for the opening tag and 5 for the closing one, so the text is
    // 1,800,000 bytes long.
    xml.reserve(depth * 9);
    for (int i = 0; i < depth; ++i) xml += "<pl>";
    for (int i = 0; i < depth; ++i) xml += "</pl>";
    CSongListBase* list = nullptr;
    testing::internal::CaptureStdout();
    // The reader has to give up at some depth and return 0; following every level by recursion
    // could exhaust the stack.
    EXPECT_EQ(0, mgr->LoadSongListFromXmlString(xml, list, dir.path()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(nullptr, list);

    // A tree a few hundred levels deep still reads whole.
    xml.clear();
    for (int i = 0; i < 300; ++i) xml += "<pl n=\"l" + std::to_string(i) + "\">";
    for (int i = 0; i < 300; ++i) xml += "</pl>";
    ASSERT_EQ(1, mgr->LoadSongListFromXmlString(xml, list, dir.path()));
    // Starts at 1 for the top list; 300 nested elements give 299 steps down and so 300 levels.
    int levels = 1;
    for (CSongListBase* l = list; !l->GetChildrenVector()->empty(); l = l->GetChildrenVector()->front()) ++levels;
    EXPECT_EQ(levels, 300);
    delete list;
}

// Fails every rename: the main file's replacement never lands.
class FailingRename : public QzPlatform::EnvWrapper {
public:
    FailingRename() : EnvWrapper(QzPlatform::DefaultEnv()) {}
    // Sets errno as a failed system call would. The other operations still go to the default
    // environment, so only the last step of a save fails.
    int Rename(const char*, const char*) override {
        errno = EIO;
        return -1;
    }
};

TEST_F(MainFileTest, FailedMainFileSaveKeepsPreviousFileAndStillWritesCdFile) {
    BuildRealTree();
    const std::string mainPath = dir.file("main.xml");
    ASSERT_EQ(1, mgr->SaveSongListMainFile(nullptr, mainPath));
    const std::string before = qztest::ReadFileBytes(mainPath);
    // The CD-list path is the library's (GBK, with a backslash): read it through the library.
    const auto cdBytes = [] {
        std::string bytes;
        EXPECT_TRUE(QzPlatform::ReadWholeFile(CSongListBase::GetCdListFilePath(), bytes));
        return bytes;
    };
    const std::string cdBefore = cdBytes();
    // An empty result would make the later comparison pass without proving anything.
    ASSERT_FALSE(cdBefore.empty());

    CSongListBase* top = nullptr;
    ASSERT_EQ(1, mgr->GetSongList(kTop, top));
    // Makes the tree differ from the saved file; without it a wrongly replaced file would have the
    // same bytes and go unnoticed.
    AddList(top, "new-group");
    FailingRename failing;
    QzPlatform::SetEnv(&failing);
    EXPECT_EQ(0, mgr->SaveSongListMainFile(nullptr, mainPath));
    // The replacement is process-wide and points at a local object, so it is taken out before that
    // object goes out of scope and before the checks run.
    QzPlatform::SetEnv(nullptr);
    EXPECT_EQ(before, qztest::ReadFileBytes(mainPath));
    // The new group does not belong in the CD file in any case, so this shows only that the
    // earlier CD file is still whole.
    EXPECT_EQ(cdBefore, cdBytes());

    // The next save goes through.
    EXPECT_EQ(1, mgr->SaveSongListMainFile(nullptr, mainPath));
    EXPECT_NE(before, qztest::ReadFileBytes(mainPath));
}

// Fails the renames that would replace one file.
class FailingRenameOnto : public QzPlatform::EnvWrapper {
public:
    explicit FailingRenameOnto(std::string target)
        : EnvWrapper(QzPlatform::DefaultEnv()), target_(std::move(target)) {}
    int Rename(const char* from, const char* to) override {
        // Compares the text of the two paths, so the target must be spelled exactly as the library
        // passes it to Rename.
        if (target_ == to) {
            errno = ENOSPC;
            return -1;
        }
        return EnvWrapper::Rename(from, to);
    }

private:
    std::string target_;
};

TEST_F(MainFileTest, CdMainFileIsWrittenWhenTheMainFileFails) {
    BuildRealTree();
    const std::string mainPath = dir.file("main.xml");
    ASSERT_EQ(1, mgr->SaveSongListMainFile(nullptr, mainPath));
    const std::string before = qztest::ReadFileBytes(mainPath);

    CSongListBase* cdGroup = nullptr;
    ASSERT_EQ(1, mgr->GetSongList(kTop + "->HIFI_CD", cdGroup));
    // cd2 was not there at the first save, so finding it in the CD file proves that the failing
    // save below rewrote that file.
    AddList(cdGroup, "cd2");
    // Rename receives paths in the platform's native form; the target is converted the same way,
    // or it might never match and the save would succeed.
    FailingRenameOnto failing(QzPlatform::NativePath(mainPath));
    QzPlatform::SetEnv(&failing);
    // The result is 0 as soon as the main file fails, even though the CD file was written.
    EXPECT_EQ(0, mgr->SaveSongListMainFile(nullptr, mainPath));
    QzPlatform::SetEnv(nullptr);
    EXPECT_EQ(before, qztest::ReadFileBytes(mainPath));
    QzLib::Xml::XmlNode doc("");
    ASSERT_TRUE(doc.LoadFile(CSongListBase::GetCdListFilePath()));
    EXPECT_EQ(ElementNames(doc), (std::vector<std::string>{kTop, "HIFI_CD", "cd1", "cd2"}));
}

TEST_F(MainFileTest, ExportReportsAFileThatCouldNotBeWritten) {
    CSongListBase* top = BuildRealTree();
    FailingRename failing;
    QzPlatform::SetEnv(&failing);
    // The result is kept and checked only after the normal environment is back, so that FileExists
    // below does not run through the failing one.
    const int result = mgr->SaveSongListToXmlFile(top, dir.file("export.xml"));
    QzPlatform::SetEnv(nullptr);
    EXPECT_EQ(0, result);
    EXPECT_FALSE(QzPlatform::FileExists(dir.file("export.xml")));
}

}  // namespace
