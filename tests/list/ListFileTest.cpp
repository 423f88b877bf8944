// The list node in XML and the list's own files: saving through a temporary
// file, reading on first access, repair, renaming, compact files.

#include "support/ListFixtures.h"
#include "support/TempDir.h"

#include "datadef/host/core/DataManager.h"
#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlog/Log.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace qztest;
using QzLib::Xml::XmlNode;

namespace {

// The start of the file name of a list directly in group 1: the names of the lists above it, each
// followed by "-". The literal is split before "1-" because a hex escape takes in the hex digits
// that follow it, and "1" is one.
constexpr const char kFileGroup1[] = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed-\xc1\xd0\xb1\xed\xd7\xe9" "1-";
constexpr const char kFileGroup2[] = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed-\xc1\xd0\xb1\xed\xd7\xe9" "2-";

// The using-declarations make the loaders and MakeFileName callable from the tests, so a reader
// can be run directly instead of through the first access to the contents.
struct OpenList : CSongListBase {
    using CSongListBase::MakeFileName;
    using CSongListBase::RealLoad;
    using CSongListBase::RealLoadSongInfo;
    int exceptions = 0;
    // Counts calls of the hook that a read makes when the file holds fewer songs than the main
    // file recorded.
    void OnLoadSongInfoException() override { ++exceptions; }
};

std::vector<std::pair<std::string, std::string>> Attributes(const XmlNode& node) {
    std::vector<std::pair<std::string, std::string>> out;
    // The lambda captures nothing, so that it converts to a plain function pointer; the output
    // vector travels through the void* context instead. Attributes are kept in the order they are
    // reported, which the tests compare as well.
    node.EnumAttribute(
        [](void* ctx, const char* n, const char* v) {
            static_cast<std::vector<std::pair<std::string, std::string>>*>(ctx)->emplace_back(n, v);
            return 0;
        },
        &out);
    return out;
}

std::string Read(const std::string& gbkPath) {
    std::string bytes;
    // The result of the read is not looked at, so a test that compares two reads must first make
    // sure that the earlier one is not empty.
    QzPlatform::ReadWholeFile(gbkPath, bytes);
    return bytes;
}

void Write(const std::string& gbkPath, const std::string& bytes) {
    // A failed ASSERT leaves this helper but not the test that called it; the test is marked as
    // failed and runs on.
    ASSERT_TRUE(QzPlatform::WriteFileAtomic(gbkPath, bytes));
}

// Gives `list` the fields a "ref" "local" node in the main file gives it:
// contents in a file of its own in `folder`, not loaded yet.
void MarkOnDisk(CSongListBase* list, const std::string& folder, int songCount = -1) {
    XmlNode element("pl");
    element._SetAttr("ref", "local");
    // -1 stands for "count not known" and leaves the attribute out, so a later read has no number
    // to compare its songs with.
    if (songCount != -1) element.SetAttr("songcount", songCount);
    QzLib::Xml::iterator it(element);
    // `folder` becomes the list's local path because the element says "ref" "local". Nothing is
    // read yet; the file is opened on the first access to the contents.
    list->LoadFromXml(it, folder);
}

// Every log line and user-action message while it lives.
struct LogCapture {
    std::vector<std::string> lines;  // "log|level|source|message"
    std::vector<std::string> userActs;
    // Both observers hold `this`, so the object must stay where it is while it lives, and the
    // destructor has to take them off again.
    LogCapture() {
        QzLog::SetLogObserver([this](const std::string& log, int level, const std::string& source,
                                     const std::string& message) {
            lines.push_back(log + "|" + std::to_string(level) + "|" + source + "|" + message);
        });
        QzLog::SetUserActObserver([this](const std::string& kind, const std::string& message,
                                         const char* extra, bool flag) {
            // A null `extra` is spelled out as "null", since a std::string must not be built from
            // a null pointer; the tests can then tell it from empty text.
            userActs.push_back(kind + "|" + message + "|" + (extra ? extra : "null") + "|" +
                               (flag ? "1" : "0"));
        });
    }
    ~LogCapture() {
        QzLog::SetLogObserver(nullptr);
        QzLog::SetUserActObserver(nullptr);
    }
    // Compares whole lines, so log name, level and source have to match along with the message.
    bool Has(const std::string& line) const {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
};

class ListFiles : public ::testing::Test {
protected:
    void SetUp() override {
        QzLog::SetLogFolder(logs.path());
        // Makes the test's own folder the play-list folder. The repair tests need this: a damaged
        // file in another folder is logged but left as it is.
        QzLib::Dir::SetQzPath(118, dir.path());
        // The names from `top` downwards make up the file names, so the tree has to be built with
        // these names before a list is saved or read. The unnamed root adds nothing to them.
        top = MakeList(&root, kPlayListsName);
        group1 = MakeList(top, kGroup1Name);
        group2 = MakeList(top, kGroup2Name);
    }
    void TearDown() override {
        // Both settings are global and would otherwise still point to this fixture's folders when
        // the next test starts.
        QzLib::Dir::SetQzPath(118, "");
        QzLog::SetLogFolder("");
    }
    // A list in `group` whose contents are in its file in `folder`.
    OpenList* OnDisk(CSongListBase* group, const std::string& name, const std::string& folder,
                     int songCount = -1) {
        OpenList* list = new OpenList();
        list->SetName(name);
        // Attached before the first access, because the file name is made from the names of the
        // lists above. The group owns the list from here on; a test that deletes it must detach it
        // first.
        group->AttachChild(list, -1);
        MarkOnDisk(list, folder, songCount);
        return list;
    }
    // Members are destroyed in reverse order, so the lists declared below go before the folders
    // their files are in.
    TempDir dir, logs;
    CSongListBase root;
    CSongListBase* top = nullptr;
    CSongListBase* group1 = nullptr;
    CSongListBase* group2 = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// The list node.

TEST(ListNode, AttributesInOrderAndOnlyWhenNeeded) {
    CSongListBase bare;
    bare.SetLocalPath("");  // contents not in memory
    XmlNode a("pl");
    QzLib::Xml::iterator ia(a);
    bare.SaveToXml(ia);
    // Values that were not set are left out; "songcount" and "readonly" are written regardless,
    // with -1 for a count that is not known.
    EXPECT_EQ(Attributes(a), (std::vector<std::pair<std::string, std::string>>{
                                 {"songcount", "-1"}, {"readonly", "0"}}));

    CSongListBase full;
    full.SetName("n1");
    full.SetShowName("shown");
    full.SetSortType(3);
    full.SetAscSort(1);
    full.SetReadOnlyFlag(1);
    full.InsertOneSong(-1, MakeSong("s"), 1);
    // Set as "b" then "a" but expected back as "a" then "b": properties are written in key order,
    // not in the order they were set.
    full.SetProperty("b", "2");
    full.SetProperty("a", "1");
    XmlNode b("pl");
    QzLib::Xml::iterator ib(b);
    full.SaveToXml(ib);
    EXPECT_EQ(Attributes(b), (std::vector<std::pair<std::string, std::string>>{{"maxsortindex", "0"},
                                                                               {"n", "n1"},
                                                                               {"sn", "shown"},
                                                                               {"sortype", "3"},
                                                                               {"ascsort", "1"},
                                                                               {"songcount", "1"},
                                                                               {"readonly", "1"}}));
    XmlNode property = b.FirstChildren("property");
    ASSERT_TRUE(property.IsValid());
    EXPECT_EQ(Attributes(property),
              (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}}));

    // Reading back.
    CSongListBase back;
    // Loading adds to the properties a list already has: this one has to be there afterwards
    // although the element does not carry it.
    back.SetProperty("keep", "me");
    std::string folder = "F\\";
    back.LoadFromXml(ib, folder);
    EXPECT_EQ(back.GetName(), "n1");
    EXPECT_EQ(back.GetShowName(), "shown");
    EXPECT_EQ(back.GetDwSortType(), 3u);
    EXPECT_EQ(back.IsAscSort(), 1);
    EXPECT_EQ(back.GetMaxSongsSerialNum(), 0);
    // This is the count the element recorded; the songs themselves are not part of the node.
    EXPECT_EQ(back.GetListSongCount(), 1);
    EXPECT_EQ(back.GetProperty("a"), "1");
    EXPECT_EQ(back.GetProperty("keep"), "me");
    EXPECT_EQ(back.IsLocalFile(), 0);

    // Absent attributes; "ref" in another letter case marks nothing.
    XmlNode c("pl");
    c._SetAttr("ref", "Local");
    c._SetAttr("songcount", "-1");
    QzLib::Xml::iterator ic(c);
    back.LoadFromXml(ic, folder);
    // Absent attributes are not treated alike: name and properties keep their values, while sort
    // type, sort direction and highest serial number go back to 0xFFFFFFFF, 0 and -1.
    EXPECT_EQ(back.GetName(), "n1");
    EXPECT_EQ(back.GetDwSortType(), 0xFFFFFFFFu);
    EXPECT_EQ(back.IsAscSort(), 0);
    EXPECT_EQ(back.GetMaxSongsSerialNum(), -1);
    EXPECT_EQ(back.GetListSongCount(), -1);
    EXPECT_EQ(back.IsLocalFile(), 0);
    EXPECT_EQ(back.GetProperty("a"), "1");

    // With the exact spelling "local" the folder is taken over; "Local" above left the list
    // unmarked.
    c._SetAttr("ref", "local");
    back.LoadFromXml(ic, folder);
    EXPECT_EQ(back.GetLocalPath(), folder);
}

TEST(ListNode, FileNames) {
    OpenList list;
    std::vector<std::string> parts{kPlayListsName, kGroup2Name, "\xce\xd2\xb5\xc4\xca\xd5\xb2\xd8"};
    EXPECT_EQ(list.MakeFileName(parts), std::string(kFileGroup2) + "\xce\xd2\xb5\xc4\xca\xd5\xb2\xd8.pl");
    // Separators in a name never reach the file name; the trail byte 0x5C of a
    // double-byte character is kept.
    std::vector<std::string> evil{"..", "a\\..\\b", "c/../d", "\x81\x5c" "x"};
    // Parts are joined with "-" and each separator becomes "_", so "a\..\b" turns into "a_.._b". A
    // ".." can stay, as inside one file name it no longer means a parent folder.
    EXPECT_EQ(list.MakeFileName(evil), "..-a_.._b-c_.._d-\x81\x5c" "x.pl");
    // 0xFF starts no GBK character, so the whole name is not valid GBK. The pairing of bytes is
    // then not relied on, and 0x5C is replaced even though it follows 0x81.
    std::vector<std::string> notGbk{"\xff\x81\x5c"};
    EXPECT_EQ(list.MakeFileName(notGbk), "\xff\x81_.pl");
    std::string cdDir;
    QzLib::Dir::GetQzPath(118, cdDir);
    EXPECT_EQ(CSongListBase::GetCdListDirPath(), cdDir + "CDList\\");
    EXPECT_EQ(CSongListBase::GetCdListFilePath(), cdDir + "CDList\\" + kPlayListsName + ".pl");
}

// ---------------------------------------------------------------------------
// Saving and reading back.

TEST_F(ListFiles, SongFileRoundTrip) {
    CSongListBase* list = MakeList(group1, "mine");
    for (const char* n : {"one", "two", "three"}) list->InsertOneSong(-1, MakeSong(n, n), 1);
    // Marks the list as having something to save; a save that goes through must clear the mark.
    list->SetNoSave();
    list->SaveToFile(dir.path());
    EXPECT_FALSE(list->IsNoSave());
    const std::string file = dir.path() + kFileGroup1 + "mine.pl";
    EXPECT_TRUE(QzPlatform::FileExists(file));
    // The text is first written to ".temp" and then moved over the real name, so a leftover here
    // would mean that the move did not happen.
    EXPECT_FALSE(QzPlatform::FileExists(file + ".temp"));

    // Created elsewhere under another name and then moved: the file is looked up by name and place
    // at the first access, and by then the list is "mine" in group 1 and finds the file just
    // written.
    OpenList* back = OnDisk(group2, "x", dir.path());
    back->SetName("mine");
    group2->DettachChild(back);
    group1->AttachChild(back, -1);
    // The index is switched on before the first read, so the read itself has to enter the songs
    // that FindSongByHitKey looks up below.
    back->SetBuildIndex(1);
    // This access reads the file; until now the list held only its name and folder.
    std::vector<CSongInfoBase*>* songs = back->GetSongInfoVector();
    EXPECT_EQ(Names(*back), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(Serials(*back), Serials(*list));
    // Songs that come from the file must point to the list that read them, not to the one that
    // wrote them.
    EXPECT_EQ((*songs)[0]->GetParent(), back);
    EXPECT_EQ(back->FindSongByHitKey("two", nullptr), (*songs)[1]);
    std::string path;
    back->GetFilePath(path);
    EXPECT_EQ(path, file);
}

TEST_F(ListFiles, EmptyListWritesAnEmptySongFile) {
    CSongListBase* list = MakeList(group1, "empty");
    list->SaveToFile(dir.path());
    XmlNode doc;
    ASSERT_TRUE(doc.LoadFile(dir.path() + kFileGroup1 + "empty.pl"));
    // The root is "so" even with no songs in it. A "pl" root would mark a list of lists, which the
    // song reader refuses.
    EXPECT_EQ(doc.TagName(), "so");
    EXPECT_EQ(doc.ChildBegin(), doc.ChildEnd());
}

TEST_F(ListFiles, ListOfListsRoundTrip) {
    // group1 holds a list with a file of its own and a nested group without.
    CSongListBase* own = MakeList(group1, "own");
    own->InsertOneSong(-1, MakeSong("kept", "k"), 1);
    // A local path gives this list a file of its own: the group's file then holds just a reference
    // to it, while `nested`, which has no path, is written out in full inside the group's file.
    own->SetLocalPath(dir.path());
    CSongListBase* nested = MakeList(group1, "nested");
    CSongListBase* inner = MakeList(nested, "inner");
    inner->SetProperty("p", "v");
    CSongListBase* virt = MakeList(group1, "virtual");
    virt->SetVirtual(1);
    group1->SaveToFile(dir.path());
    // Detached first, so that the group no longer owns the list and the delete here is the single
    // one.
    group1->DettachChild(virt);
    delete virt;

    XmlNode doc;
    ASSERT_TRUE(doc.LoadFile(dir.path() + kPlayListsName + "-" + kGroup1Name + ".pl"));
    EXPECT_EQ(doc.TagName(), "pl");
    std::string ref;
    // The root of a file must not carry "ref" itself; that attribute belongs to the node which
    // points to the file.
    EXPECT_EQ(doc._GetAttr("ref", ref), 0);
    EXPECT_EQ(doc.FindChildren("pl").size(), 2u);  // the virtual child is not saved
    EXPECT_TRUE(QzPlatform::FileExists(dir.path() + kFileGroup1 + "own.pl"));

    CSongListBase root2;
    // A second tree with the same names leads to the same file names, so the saved files are found
    // without touching the first tree.
    CSongListBase* top2 = MakeList(&root2, kPlayListsName);
    OpenList* back = new OpenList();
    back->SetName(kGroup1Name);
    top2->AttachChild(back, -1);
    MarkOnDisk(back, dir.path());
    std::vector<CSongListBase*>* children = back->GetChildrenVector();
    ASSERT_EQ(children->size(), 2u);
    CSongListBase* ownBack = (*children)[0];
    CSongListBase* nestedBack = (*children)[1];
    EXPECT_EQ(ownBack->GetName(), "own");
    EXPECT_EQ(ownBack->GetParent(), back);
    EXPECT_EQ(ownBack->GetLocalPath(), dir.path());
    // CountSongs reports what is in memory and does not read the file; GetSongInfoVector in the
    // next check does.
    EXPECT_EQ(ownBack->CountSongs(), 0);  // still in its own file
    ASSERT_EQ(ownBack->GetSongInfoVector()->size(), 1u);
    EXPECT_EQ(ownBack->Access(0)->GetSongName(), "kept");
    ASSERT_EQ(nestedBack->GetChildrenVector()->size(), 1u);
    CSongListBase* innerBack = (*nestedBack->GetChildrenVector())[0];
    EXPECT_EQ(innerBack->GetName(), "inner");
    EXPECT_EQ(innerBack->GetProperty("p"), "v");
    // The inner node has a "property" child element, which must be taken as properties and not as
    // a nested list.
    EXPECT_TRUE(innerBack->GetChildrenVector()->empty());  // "property" is no list
}

// A property key becomes an attribute name: SetProperty refuses one that
// would not read back, so the list's file (and the main file) stay readable.
TEST_F(ListFiles, PropertyKeysThatAreNotAttributeNamesAreRefused) {
    // Each key is paired with the result SetProperty has to give. Digits, "-" and "." are accepted
    // inside a key but not as its first character: "a-1.b" passes, "1a", "-a" and ".a" do not.
    const std::pair<const char*, int> keys[] = {
        {"a", 1}, {"_x", 1}, {"a-1.b", 1}, {":ns", 1}, {"Key9", 1},
        {"\xb2\xa5\xb7\xc5", 1},  // GBK letters
        {"", 0}, {"a b", 0}, {"1a", 0}, {"-a", 0}, {".a", 0}, {"a=b", 0}, {"a\"b", 0},
        {"a'b", 0}, {"a<b", 0}, {"a>b", 0}, {"a&b", 0}, {"a/b", 0}, {"a\tb", 0},
        {"\x81\x5c", 0},  // a trail byte "\\" cannot stand in a name
    };
    CSongListBase* nested = MakeList(group1, "nested");
    CSongListBase* inner = MakeList(nested, "inner");
    for (const auto& key : keys) {
        SCOPED_TRACE(key.first);
        EXPECT_EQ(inner->SetProperty(key.first, "v"), key.second);
        // A refused key must leave nothing behind, so looking it up gives empty text.
        EXPECT_EQ(inner->GetProperty(key.first), key.second ? "v" : "");
    }
    // `inner` has no file of its own, so its properties go into the group's file, and one
    // malformed attribute name there would make the whole file unreadable.
    group1->SaveToFile(dir.path());
    const std::string path = dir.path() + kPlayListsName + "-" + kGroup1Name + ".pl";
    ASSERT_TRUE(QzPlatform::FileExists(path));
    EXPECT_FALSE(QzPlatform::FileExists(path + ".temp"));  // the read-back passed

    CSongListBase root2;
    CSongListBase* top2 = MakeList(&root2, kPlayListsName);
    OpenList* back = new OpenList();
    back->SetName(kGroup1Name);
    top2->AttachChild(back, -1);
    MarkOnDisk(back, dir.path());
    ASSERT_EQ(back->GetChildrenVector()->size(), 1u);
    // The outer GetChildrenVector has read the group's file already; index 0 is `nested`, and
    // index 0 below it is `inner`.
    CSongListBase* innerBack = (*(*back->GetChildrenVector())[0]->GetChildrenVector())[0];
    for (const auto& key : keys) {
        if (key.second) {
            EXPECT_EQ(innerBack->GetProperty(key.first), "v") << key.first;
        }
    }
}

TEST_F(ListFiles, ReadersRefuseTheOtherKindOfFile) {
    OpenList* list = OnDisk(group1, "kinds", dir.path());
    const std::string file = dir.path() + kFileGroup1 + "kinds.pl";
    Write(file, "<?xml version=\"1.0\" encoding=\"GBK\"?><pl n=\"kinds\"><pl n=\"c\"/></pl>");
    // The song reader wants an "so" root and gives 0 for "pl", leaving the list empty.
    EXPECT_EQ(list->RealLoadSongInfo(), 0);
    EXPECT_EQ(list->CountSongs(), 0);
    Write(file, "<so><so name=\"a\"/><so/><so name=\"c\"/></so>");
    // The reader for child lists refuses the song file in turn, and that refusal must not keep the
    // song reader below from loading it.
    EXPECT_EQ(list->RealLoad(), 0);
    EXPECT_TRUE(list->GetChildrenVector()->empty());
    EXPECT_EQ(list->RealLoadSongInfo(), 1);
    // The file has three "so" elements, but the middle one is empty and gives no song.
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"a", "c"}));
    // No serial numbers are in the file, so the songs are numbered from the bottom up starting at
    // 0. With two songs the first gets 1, which is also the highest number.
    EXPECT_EQ(Serials(*list), (std::vector<int>{1, 0}));
    EXPECT_EQ(list->GetMaxSongsSerialNum(), 1);
}

TEST_F(ListFiles, FewerSongsThanRecordedTellTheKind) {
    Write(dir.path() + kFileGroup1 + "short.pl", "<so><so name=\"a\"/><so name=\"b\"/><so name=\"c\"/></so>");
    OpenList* promised = OnDisk(group1, "short", dir.path(), 5);
    promised->GetSongInfoVector();
    // The main file promised 5 songs and the file holds 3, so the hook is called once.
    EXPECT_EQ(promised->exceptions, 1);
    // Detached and deleted so that a second list of the same name can be read from the same file.
    group1->DettachChild(promised);
    delete promised;
    OpenList* unknown = OnDisk(group1, "short", dir.path(), -1);
    unknown->GetSongInfoVector();
    // With no recorded count the same three songs are no reason for a call.
    EXPECT_EQ(unknown->exceptions, 0);
    EXPECT_EQ(unknown->CountSongs(), 3);
    // Loaded once: a failed or repeated access does not read again.
    EXPECT_EQ(unknown->GetSongInfoVector()->size(), 3u);
}

TEST_F(ListFiles, LoadingFromTextAndOnTheLoadersBehalf) {
    OpenList list;
    // Null and unfinished text both give 0. Text from memory has no file that could be set aside
    // or repaired.
    EXPECT_EQ(list.RealLoadSongInfoFromString(nullptr), 0);
    EXPECT_EQ(list.RealLoadSongInfoFromString("<so><so"), 0);
    list.SetBuildIndex(1);
    EXPECT_EQ(list.RealLoadSongInfoFromString("<so><so name=\"a\" rid=\"r\"/></so>"), 1);
    EXPECT_EQ(list.CountSongs(), 1);

    Write(dir.path() + kFileGroup1 + "async.pl", "<so><so name=\"a\"/><so name=\"b\"/></so>");
    OpenList* async = OnDisk(group1, "async", dir.path());
    // Returns the number of songs read, here two; for a list that holds lists it gives 0.
    EXPECT_EQ(async->AsyncRealLoadSongInfo(), 2u);
    EXPECT_EQ(top->AsyncRealLoadSongInfo(), 0u);  // not a song list
}

// ---------------------------------------------------------------------------
// Failed saves.

namespace {

// Fails the chosen call on paths that end with a given text.
class FailingEnv : public QzPlatform::EnvWrapper {
public:
    // RenameTo matches the target name of a rename, OpenForRead the path of an open for reading,
    // and WriteAny fails every write whatever the path.
    enum What { RenameTo, OpenForRead, WriteAny };
    FailingEnv(What what, std::string suffix, int err)
        : EnvWrapper(QzPlatform::DefaultEnv()), what_(what), suffix_(std::move(suffix)), err_(err) {}
    int Rename(const char* from, const char* to) override {
        if (what_ == RenameTo && EndsWith(to)) return Fail();
        return EnvWrapper::Rename(from, to);
    }
    int Open(const char* path, uint32_t flags, QzPlatform::FileMode mode) override {
        // The mask takes out the access mode, so other open flags do not matter. Opens for writing
        // get through, which lets the save create its ".temp" file and fail later, when it reads
        // that file back.
        if (what_ == OpenForRead && (flags & QzPlatform::kOpenAccessMask) == QzPlatform::kOpenRead && EndsWith(path)) return Fail();
        return EnvWrapper::Open(path, flags, mode);
    }
    QzPlatform::IoCount Write(int fd, const void* buf, size_t n) override {
        if (what_ == WriteAny) return Fail();
        return EnvWrapper::Write(fd, buf, n);
    }

private:
    bool EndsWith(const char* path) const {
        size_t len = std::strlen(path);
        // The length test comes first, since otherwise the pointer arithmetic could start before
        // the beginning of the path.
        return len >= suffix_.size() && suffix_ == path + len - suffix_.size();
    }
    int Fail() const {
        // Sets errno and returns -1 as the system call would, so callers go through their normal
        // error handling.
        errno = err_;
        return -1;
    }
    What what_;
    std::string suffix_;
    int err_;
};

// Swaps the environment for one block; null puts the default one back. The Env passed in is not
// owned and has to outlive the scope, so the tests declare it first.
struct EnvScope {
    explicit EnvScope(QzPlatform::Env* env) { QzPlatform::SetEnv(env); }
    ~EnvScope() { QzPlatform::SetEnv(nullptr); }
};

}  // namespace

TEST_F(ListFiles, FailedSaveLeavesTheOldFileAndIsReported) {
    struct Case {
        FailingEnv::What what;
        const char* suffix;
        const char* message;
    };
    // The four flags follow the steps of a save: write ".temp", read it back, check it, move it.
    // The step that fails and those after it show 0. A failed rename gives 1, 1, 1, 0 and a failed
    // write 0, 0, 0, 0. 28 is the value of ENOSPC on Linux, the error that FailingEnv sets below.
    const Case cases[] = {
        // dwErrCode is the reason of whichever step failed.
        {FailingEnv::RenameTo, "save.pl", "bSaveTmpSuc = 1, bLoadTmpSuc = 1, bTmpValid = 1, bMoveTmpSuc = 0, dwErrCode = 28"},
        {FailingEnv::OpenForRead, "save.pl.temp", "bSaveTmpSuc = 1, bLoadTmpSuc = 0, bTmpValid = 0, bMoveTmpSuc = 0, dwErrCode = 28"},
        {FailingEnv::WriteAny, "", "bSaveTmpSuc = 0, bLoadTmpSuc = 0, bTmpValid = 0, bMoveTmpSuc = 0, dwErrCode = 28"},
    };
    CSongListBase* list = MakeList(group1, "save");
    list->InsertOneSong(-1, MakeSong("old"), 1);
    list->SaveToFile(dir.path());
    const std::string file = dir.path() + kFileGroup1 + "save.pl";
    const std::string before = Read(file);
    ASSERT_FALSE(before.empty());
    // Makes the contents in memory differ from the file, so an unchanged file afterwards proves
    // that the new text did not get there.
    list->InsertOneSong(-1, MakeSong("new"), 1);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Removes what the case before may have left, so that each one starts without a ".temp"
        // file.
        QzPlatform::DeleteFile(file + ".temp");
        LogCapture capture;
        FailingEnv env(c.what, c.suffix, ENOSPC);
        list->SetNoSave();
        {
            // The scope ends before the checks, because Read() goes through the same platform
            // layer and would meet the injected error too.
            EnvScope scope(&env);
            list->SaveToFile(dir.path());
        }
        EXPECT_EQ(Read(file), before);
        // The report names the file and the system's reason.
        const std::string message = std::string(c.message) + " [" + file + "]: " + std::strerror(ENOSPC);
        EXPECT_TRUE(capture.Has("BaseDataDef|0|CSongListBase::SaveToFile|" + message));
        ASSERT_EQ(capture.userActs.size(), 1u);
        EXPECT_EQ(capture.userActs[0], "SAVEXMLRES|" + message + "|null|0");
        // The mark is cleared after a failed save as well, so the log line and the user-action
        // message are what tells of the failure.
        EXPECT_FALSE(list->IsNoSave());
        // Saving to a folder does not make it the list's local path.
        EXPECT_EQ(list->GetLocalPath(), "");
    }
    // With the platform working again the save goes through.
    list->SaveToFile(dir.path());
    // Shows that the failures left no state behind that would block a later save.
    EXPECT_NE(Read(file), before);
}

TEST_F(ListFiles, SavingAListWithoutAFullNameIsLoggedAndStaysUnsaved) {
    // This local hides the fixture's folder of the same name; here `logs` means the captured
    // lines.
    LogCapture logs;
    CSongListBase unnamed;
    unnamed.InsertOneSong(-1, MakeSong("s"), 1);
    unnamed.SetNoSave();
    // With no name and no parent there is nothing to make a file name from. Unlike a save that
    // fails on the way, this one never starts, and the mark stays set.
    unnamed.SaveToFile(dir.path());
    EXPECT_TRUE(unnamed.IsNoSave());
    std::vector<QzPlatform::DirEntry> entries;
    ASSERT_TRUE(QzPlatform::ListFolder(dir.path(), entries));
    EXPECT_TRUE(entries.empty());
    ASSERT_EQ(logs.lines.size(), 1u);
    // rfind with start position 0 is a "begins with" test; what follows the fixed text is left
    // open.
    EXPECT_EQ(logs.lines[0].rfind("BaseDataDef|0|CSongListBase::SaveToFile|no file name", 0), 0u)
        << logs.lines[0];
}

TEST_F(ListFiles, QzlFilesReplaceAtomically) {
    CSongListBase* list = MakeList(group1, "qzl");
    list->InsertOneSong(-1, MakeSong("a"), 1);
    list->InsertOneSong(-1, MakeSong("b"), 1);
    const std::string path = dir.path() + "export.qzl";
    list->SaveToQzlFile(path);

    CSongListBase other;
    other.InsertOneSong(-1, MakeSong("first"), 1);
    EXPECT_TRUE(other.OpenQzlFile(path));
    // Opening adds the songs after those already in the list instead of replacing them.
    EXPECT_EQ(Names(other), (std::vector<std::string>{"first", "a", "b"}));
    EXPECT_FALSE(other.OpenQzlFile(dir.path() + "missing.qzl"));

    // A failed replace keeps the old file.
    const std::string before = Read(path);
    list->InsertOneSong(-1, MakeSong("c"), 1);
    // The suffix fits the final name and not a temporary one, so the new text is written and just
    // the last step, the move, fails.
    FailingEnv env(FailingEnv::RenameTo, "export.qzl", EIO);
    {
        EnvScope scope(&env);
        list->SaveToQzlFile(path);
    }
    EXPECT_EQ(Read(path), before);

    // A list with children writes a bare "pl", which is not opened.
    group1->SaveToQzlFile(path);
    EXPECT_FALSE(other.OpenQzlFile(path));
}

// ---------------------------------------------------------------------------
// Names, files and places.

TEST_F(ListFiles, RenamingAGroupRenamesEveryFileBelowIt) {
    CSongListBase* a = MakeList(group2, "a");
    CSongListBase* sub = MakeList(group2, "sub");
    CSongListBase* b = MakeList(sub, "b");
    // Both lists get a file: `a` directly in the group and `b` one level further down, so the
    // rename below has to go through the whole subtree.
    for (CSongListBase* l : {a, b}) {
        l->InsertOneSong(-1, MakeSong("s"), 1);
        l->SetLocalPath(dir.path());
        l->SaveToFile(dir.path());
    }
    const std::string aBefore = Read(dir.path() + kFileGroup2 + "a.pl");
    ASSERT_FALSE(aBefore.empty());
    ASSERT_TRUE(QzPlatform::FileExists(dir.path() + kFileGroup2 + "sub-b.pl"));

    // The group's name is part of the file names below it, so each file must move along:
    // "...-sub-b.pl" becomes "...-G-sub-b.pl". Otherwise the lists would look for files that are
    // not there.
    group2->SetName("G");
    const std::string prefix = dir.path() + kPlayListsName + "-G-";
    EXPECT_EQ(Read(prefix + "a.pl"), aBefore);
    EXPECT_TRUE(QzPlatform::FileExists(prefix + "sub-b.pl"));
    EXPECT_FALSE(QzPlatform::FileExists(dir.path() + kFileGroup2 + "a.pl"));
    EXPECT_FALSE(QzPlatform::FileExists(dir.path() + kFileGroup2 + "sub-b.pl"));

    // A name with separators stays a file name inside the folder.
    a->SetName("..\\..\\x");
    EXPECT_TRUE(QzPlatform::FileExists(prefix + ".._.._x.pl"));
    std::string path;
    a->GetFilePath(path);
    EXPECT_EQ(path, prefix + ".._.._x.pl");
    // Saves to the new name as well: the rename and SaveToFile have to arrive at the same file
    // name.
    a->SaveToFile(dir.path());
    EXPECT_TRUE(QzPlatform::FileExists(path));

    // Deleting, with and without the trailing separator.
    std::string folderNoSep = dir.path().substr(0, dir.path().size() - 1);
    a->DeleteListFile(folderNoSep);
    EXPECT_FALSE(QzPlatform::FileExists(path));
    b->DeleteListFile("");
    EXPECT_TRUE(QzPlatform::FileExists(prefix + "sub-b.pl"));
}

TEST_F(ListFiles, SetLocalPathKeepsWhatIsInMemory) {
    TempDir other;
    // A loaded list with changes its file does not hold yet.
    CSongListBase* loaded = MakeList(group1, "mem");
    loaded->InsertOneSong(-1, MakeSong("unsaved"), 1);
    // The file differs from the list on purpose. Had either change of path read it, "on disk"
    // would show up among the names.
    Write(dir.path() + kFileGroup1 + "mem.pl", "<so><so name=\"on disk\"/></so>");
    loaded->SetLocalPath(dir.path());
    loaded->SetLocalPath(other.path());
    EXPECT_EQ(Names(*loaded), (std::vector<std::string>{"unsaved"}));

    // An unloaded list brings its songs in from the old place first.
    Write(dir.path() + kFileGroup1 + "disk.pl", "<so><so name=\"x\"/><so name=\"y\"/></so>");
    OpenList* onDisk = OnDisk(group1, "disk", dir.path());
    // The new folder has no such file, so the songs have to be read from the old one before the
    // path changes; otherwise they would be lost to this list.
    onDisk->SetLocalPath(other.path());
    EXPECT_EQ(Names(*onDisk), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(onDisk->GetLocalPath(), other.path());

    // Reading over songs already in memory keeps the songs a caller holds alive.
    CSongInfoBase* held = onDisk->Access(0);
    EXPECT_EQ(onDisk->RealLoadSongInfoFromString("<so><so name=\"z\"/></so>"), 1);
    EXPECT_EQ(held->GetSongName(), "x");
    EXPECT_EQ(Names(*onDisk), (std::vector<std::string>{"z"}));
}

TEST_F(ListFiles, SongsAddedBeforeTheFileIsReadStay) {
    // Songs are added to a list whose contents are still on disk; reading the
    // file on first access keeps them, ahead of the songs read, and numbers
    // the whole list as when the loader hands songs over.
    Write(dir.path() + kFileGroup1 + "late.pl",
          "<so><so name=\"x\" sortdefindex=\"1\"/><so name=\"y\" sortdefindex=\"0\"/></so>");
    OpenList* list = OnDisk(group1, "late", dir.path(), 2);
    list->SetBuildIndex(1);
    // MarkOnDisk does not pass on a highest serial number, so a second element sets it to 1, the
    // highest that the file holds.
    XmlNode element("pl");
    element.SetAttr("maxsortindex", 1);
    QzLib::Xml::iterator it(element);
    list->LoadFromXml(it, dir.path());
    CSongInfoBase* added = MakeSong("added", "r-added");
    // The result is the song's position, 0, since the file has not been read and the list in
    // memory is still empty.
    EXPECT_EQ(list->InsertOneSong(-1, added, 1), 0u);
    list->GetSongInfoVector();
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"added", "x", "y"}));
    // Numbering goes on above the recorded highest, 1: the three songs get 2, 3 and 4 from the
    // bottom up, which reads 4, 3, 2 from the top.
    EXPECT_EQ(Serials(*list), (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(list->GetMaxSongsSerialNum(), 4);
    EXPECT_EQ(list->FindSongByHitKey("r-added", nullptr), added);
    EXPECT_EQ(list->exceptions, 0);  // the file held what the main file said

    // Saved, the list keeps all three.
    list->SaveToFile(dir.path());
    OpenList* back = OnDisk(group2, "b", dir.path());
    // Renamed and moved into group 1 before the first access, so that it resolves to the file that
    // was just saved.
    back->SetName("late");
    group2->DettachChild(back);
    group1->AttachChild(back, -1);
    back->GetSongInfoVector();
    EXPECT_EQ(Names(*back), (std::vector<std::string>{"added", "x", "y"}));
}

// ---------------------------------------------------------------------------
// Repair of damaged song files in the play-list folder.

namespace {

class FakePlayList : public IPlayListData {
public:
    int skip = 0;
    // The answer to whether a damaged file should be left alone; 0 lets the repair go ahead.
    int SkipListRepair() override { return skip; }
};

class FakeBackup : public IBackupData {
public:
    // The backups on offer, in the order in which they are handed out.
    std::vector<uint32_t> backups;
    // Backups that answer: they write a song file holding one song named
    // after the list.
    std::vector<uint32_t> good;
    int errOnFailure = 0;
    std::vector<std::string> calls;  // "backup|list name"
    void EnumBackups(std::vector<uint32_t>* out) override { *out = backups; }
    int RestoreListFromBackup(uint32_t backup, const std::string& listName, const std::string& path,
                              int* errCode) override {
        // Recorded before the outcome is known, so failed attempts show up in `calls` too.
        calls.push_back(std::to_string(backup) + "|" + listName);
        for (uint32_t g : good)
            if (g == backup) {
                XmlNode doc("so");
                // The name shows where a song came from: a list that reads "restored ABC" can only
                // have it from a backup.
                doc.AppendChild("so")._SetAttr("name", "restored " + listName);
                return doc.SaveFile(path);
            }
        // The code is written just when a test asks for one; otherwise the caller's own value
        // stays in place.
        if (errOnFailure) *errCode = errOnFailure;
        return 0;
    }
};

// Cut off inside the first song, so there is nothing whole to salvage. Tests using this text see
// the backup and empty-file paths on their own.
constexpr const char kDamaged[] = "<so><so name=\"a\"";

}  // namespace

class ListRepair : public ListFiles {
protected:
    void SetUp() override {
        ListFiles::SetUp();
        // The keys have to match the names under which the library looks the modules up. Keep the
        // spelling of the second one as it is, since the restore tests depend on the backup being
        // found under it.
        AfxGetDataManager()->SetData("modplaylist_1", &playList);
        AfxGetDataManager()->SetData("modplaylsit_5", &backup);
    }
    void TearDown() override {
        // The registered pointers lead to members of this fixture, so they are withdrawn before it
        // is destroyed.
        AfxGetDataManager()->SetData("modplaylist_1", nullptr);
        AfxGetDataManager()->SetData("modplaylsit_5", nullptr);
        ListFiles::TearDown();
    }
    // A list of `group` named `name` whose file holds damaged text; loads it.
    OpenList* LoadDamaged(CSongListBase* group, const std::string& name, const std::string& file) {
        Write(file, kDamaged);
        OpenList* list = OnDisk(group, name, dir.path());
        // The first access reads the file, fails, and runs the repair before it returns. `file`
        // must be the path that the list makes from its own name, or the damage is not found.
        list->GetSongInfoVector();
        return list;
    }
    FakePlayList playList;
    FakeBackup backup;
    LogCapture capture;
};

TEST_F(ListRepair, DefaultListOfGroupOneIsRestored) {
    // Backups are asked in this order until one answers: 7 fails, 8 restores the file, and 9 is
    // not asked although it would have answered.
    backup.backups = {7, 8, 9};
    backup.good = {8, 9};
    const std::string file = dir.path() + kFileGroup1 + kDefaultListName + ".pl";
    OpenList* list = LoadDamaged(group1, kDefaultListName, file);
    EXPECT_EQ(backup.calls, (std::vector<std::string>{"7|" + std::string(kDefaultListName),
                                                      "8|" + std::string(kDefaultListName)}));
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"restored " + std::string(kDefaultListName)}));
    // The damaged file is kept aside, not destroyed.
    EXPECT_EQ(Read(file + ".damaged"), kDamaged);
    const std::string source = "BaseDataDef.txt|0|CSongListBase::RealLoadSongInfo|";
    EXPECT_TRUE(capture.Has(source + "load failed[" + file + "]"));
    // Across these tests method 2 goes with a restored backup, 3 with an empty file in place of
    // the damaged one, and 4 with salvaged songs.
    EXPECT_TRUE(capture.Has(source + "nRepairMethod=2, nRepairErrCode=3"));
    EXPECT_TRUE(capture.Has(source + "reload res = 1"));
}

TEST_F(ListRepair, GroupTwoListIsRestoredUnderItsName) {
    backup.backups = {1};
    backup.good = {1};
    const std::string file = dir.path() + kFileGroup2 + "ABC.pl";
    OpenList* list = LoadDamaged(group2, "ABC", file);
    // In group 2 a list of any name may go to the backups, and it is asked for under its own name.
    EXPECT_EQ(backup.calls, (std::vector<std::string>{"1|ABC"}));
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"restored ABC"}));
}

TEST_F(ListRepair, ErrorCodesAndEmptyFiles) {
    struct Case {
        const char* what;
        bool group2;
        std::string name;
        std::vector<uint32_t> backups;
        int errOnFailure;
        const char* line;
    };
    // The code depends on how far the repair got: 13 when the list is not one that backups are
    // asked for, 1 when there are none, 3 when none answers, and the backup's own code, 42, when
    // it sets one.
    const Case cases[] = {
        {"other list of group 1", false, "other", {1}, 0, "nRepairMethod=3, nRepairErrCode=13"},
        {"default list, no backups", false, kDefaultListName, {}, 0, "nRepairMethod=3, nRepairErrCode=1"},
        {"group 2, no backup answers", true, "ABC", {1, 2}, 0, "nRepairMethod=3, nRepairErrCode=3"},
        {"group 2, backups set a code", true, "ABC", {1, 2}, 42, "nRepairMethod=3, nRepairErrCode=42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture lives as long as the test, so lines of an earlier case could satisfy a check
        // of a later one.
        capture.lines.clear();
        backup.backups = c.backups;
        backup.errOnFailure = c.errOnFailure;
        CSongListBase* group = c.group2 ? group2 : group1;
        const std::string file = dir.path() + (c.group2 ? kFileGroup2 : kFileGroup1) + c.name + ".pl";
        OpenList* list = LoadDamaged(group, c.name, file);
        EXPECT_TRUE(capture.Has(std::string("BaseDataDef.txt|0|CSongListBase::RealLoadSongInfo|") + c.line));
        EXPECT_EQ(list->CountSongs(), 0);
        // Rewritten as an empty song file, the damaged one kept aside.
        XmlNode doc;
        ASSERT_TRUE(doc.LoadFile(file));
        EXPECT_EQ(doc.TagName(), "so");
        EXPECT_EQ(doc.ChildBegin(), doc.ChildEnd());
        EXPECT_TRUE(QzPlatform::FileExists(file + ".damaged"));
        // The next case may use the same name, and "ABC" does come twice.
        group->DettachChild(list);
        delete list;
    }
    // A second damaged copy does not overwrite the first.
    const std::string file = dir.path() + kFileGroup2 + "ABC.pl";
    // The two "ABC" cases damaged the same file: the first copy took ".damaged", so the second
    // went to ".damaged.1".
    EXPECT_TRUE(QzPlatform::FileExists(file + ".damaged.1"));
}

TEST_F(ListRepair, ReadOnlyDamagedFileIsReplaced) {
    const std::string file = dir.path() + kFileGroup1 + "ro.pl";
    Write(file, kDamaged);
    // The read-only flag must stop neither the setting aside of the damaged file nor the writing
    // of the new one.
    ASSERT_TRUE(QzPlatform::SetReadOnly(file, true));
    OpenList* list = OnDisk(group1, "ro", dir.path());
    list->GetSongInfoVector();
    XmlNode doc;
    ASSERT_TRUE(doc.LoadFile(file));
    EXPECT_EQ(doc.TagName(), "so");
    EXPECT_EQ(Read(file + ".damaged"), kDamaged);
}

TEST_F(ListRepair, WhatIsNotRepaired) {
    // A list outside the two list groups: set aside, not rewritten.
    CSongListBase* hist = MakeList(top, "grouphist");
    const std::string histFile = dir.path() + kPlayListsName + "-grouphist-h.pl";
    LoadDamaged(hist, "h", histFile);
    // The file is moved away and no empty one takes its place, unlike for the lists of the two
    // groups.
    EXPECT_FALSE(QzPlatform::FileExists(histFile));
    EXPECT_EQ(Read(histFile + ".damaged"), kDamaged);
    EXPECT_TRUE(backup.calls.empty());

    // The play-list module says to skip: the file stays as it is.
    playList.skip = 1;
    const std::string skipFile = dir.path() + kFileGroup1 + "skip.pl";
    LoadDamaged(group1, "skip", skipFile);
    EXPECT_EQ(Read(skipFile), kDamaged);
    EXPECT_FALSE(QzPlatform::FileExists(skipFile + ".damaged"));
    playList.skip = 0;

    // No play-list module.
    AfxGetDataManager()->SetData("modplaylist_1", nullptr);
    const std::string noModFile = dir.path() + kFileGroup1 + "nomod.pl";
    // Without the module nobody can be asked whether to skip, and the file is left untouched.
    LoadDamaged(group1, "nomod", noModFile);
    EXPECT_EQ(Read(noModFile), kDamaged);

    // Outside the play-list folder.
    AfxGetDataManager()->SetData("modplaylist_1", &playList);
    TempDir elsewhere;
    const std::string outFile = elsewhere.path() + kFileGroup1 + "out.pl";
    Write(outFile, kDamaged);
    OpenList* out = OnDisk(group1, "out", elsewhere.path());
    out->GetSongInfoVector();
    EXPECT_EQ(Read(outFile), kDamaged);
    // The failed load is still logged even though nothing is repaired.
    EXPECT_TRUE(capture.Has("BaseDataDef.txt|0|CSongListBase::RealLoadSongInfo|load failed[" +
                            outFile + "]"));
}

// ---------------------------------------------------------------------------
// Salvage: a damaged song file gives back what it still holds.

namespace {

// Five songs in the form the library writes; c has a resource below it, d a
// GBK name (default list).
constexpr const char kHead[] = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<so>\n";
// The serial numbers run down from 4 to 0, as the library numbers a list of five from the top. The
// damage cases cut this text at names and attributes, so a change here moves their cutting points.
constexpr const char kSongA[] = "\t<so name=\"a\" sortdefindex=\"4\"/>\n";
constexpr const char kSongB[] = "\t<so name=\"b\" artist=\"x\" sortdefindex=\"3\"/>\n";
constexpr const char kSongC[] =
    "\t<so name=\"c\" sortdefindex=\"2\">\n\t\t<res type=\"local\" format=\"mp3\" path=\"c.mp3\"/>\n\t</so>\n";
constexpr const char kSongD[] = "\t<so name=\"d\xc4\xac\xc8\xcf\" sortdefindex=\"1\"/>\n";
constexpr const char kSongE[] = "\t<so name=\"e\" sortdefindex=\"0\"/>\n";
constexpr const char kTail[] = "</so>\n";
const std::string kWhole = std::string(kHead) + kSongA + kSongB + kSongC + kSongD + kSongE + kTail;
const std::string kD = "d\xc4\xac\xc8\xcf";

// `text` with the bytes from the first `from` to the end of the first `to`
// at or after it replaced by `with`.
std::string Overwrite(const std::string& text, const std::string& from, const std::string& to,
                      const std::string& with) {
    const size_t a = text.find(from);
    // The search for `to` starts at `from` itself, so the two may overlap: from artist="x" to "x"
    // covers exactly that attribute. If `from` is missing, its npos is passed on and caught by the
    // check below.
    const size_t b = a == std::string::npos ? a : text.find(to, a);
    if (b == std::string::npos) {
        // Marks the test as failed and hands the text back unchanged; a mistyped marker would
        // otherwise go unnoticed and test undamaged text.
        ADD_FAILURE() << "no such text";
        return text;
    }
    return text.substr(0, a) + with + text.substr(b + to.size());
}

// The names the file at `path` holds, read as the list's file.
std::vector<std::string> NamesInFile(const std::string& path) {
    std::vector<std::string> out;
    // Read with the plain XML reader and not through a list, because a list would start a repair
    // on its first access and change the file being checked.
    XmlNode doc;
    // An unreadable file gives a marker instead of an empty result, which would look like a valid
    // file without songs.
    if (!doc.LoadFile(path) || doc.TagName() != "so") return {"<not a song file>"};
    for (QzLib::Xml::iterator it = doc.ChildBegin(), end = doc.ChildEnd(); it != end; ++it) {
        std::string name;
        it->GetAttr("name", name);
        out.push_back(name);
    }
    return out;
}

}  // namespace

TEST_F(ListRepair, DamagedFilesGiveBackTheirWholeSongs) {
    using Names_ = std::vector<std::string>;
    // The length is given because the literal holds three zero bytes; without it the string would
    // end after the first five. All 16 bytes are needed, with a lone lead byte as the last.
    const std::string garbage("\x07\xff<\"&\0\0\0garbage\x81", 16);
    struct Case {
        const char* what;
        std::string text;
        Names_ back;     // the list's songs afterwards, and the file's
        int skipped;     // -1: the file reads as it is, nothing is repaired
    };
    // skipped counts damaged stretches, not lost songs: the garbage over the middle runs from
    // inside b to inside d and takes b, c and d with it, yet counts as 1. A missing closing root
    // tag costs no song and counts as 0.
    const Case cases[] = {
        {"truncated mid-song", kWhole.substr(0, kWhole.find("sortdefindex=\"1\"")), {"a", "b", "c"}, 1},
        {"truncated inside a double-byte character",
         kWhole.substr(0, kWhole.find("\xc4\xac") + 1), {"a", "b", "c"}, 1},
        {"garbage over the middle", Overwrite(kWhole, "artist=", "d\xc4\xac\xc8\xcf\" sort", garbage),
         {"a", "e"}, 1},
        {"garbage from the first byte", Overwrite(kWhole, "<?xml", "name=\"a\"", garbage),
         {"b", "c", kD, "e"}, 1},
        {"the closing root tag missing", kWhole.substr(0, kWhole.size() - 6), {"a", "b", "c", kD, "e"}, 0},
        {"a raw quote in one value", Overwrite(kWhole, "artist=\"x\"", "\"x\"", "artist=\"x\"y\""),
         {"a", "c", kD, "e"}, 1},
        {"nothing readable", garbage + garbage, {}, 1},
        // Damage the parser reads past: the file loads as it is.
        {"a raw < in one value", Overwrite(kWhole, "name=\"b\"", "\"b\"", "name=\"b<c\""),
         {"a", "b<c", "c", kD, "e"}, -1},
        {"a lead byte cut off", Overwrite(kWhole, "d\xc4", "\xc4", "d"), {"a", "b", "c", "d\xac\xc8\xcf", "e"}, -1},
        {"a trail byte cut off", Overwrite(kWhole, "\xc8\xcf", "\xcf", "\xc8"),
         {"a", "b", "c", "d\xc4\xac\xc8", "e"}, -1},
    };
    const std::string source = "BaseDataDef.txt|0|CSongListBase::RealLoadSongInfo|";
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        capture.lines.clear();
        capture.userActs.clear();
        // A new name for each case keeps the ".damaged" copies apart, so none of them gets a
        // numbered ending.
        const std::string name = "s" + std::to_string(n++);
        const std::string file = dir.path() + kFileGroup1 + name + ".pl";
        Write(file, c.text);
        OpenList* list = OnDisk(group1, name, dir.path());
        list->GetSongInfoVector();
        EXPECT_EQ(Names(*list), c.back);
        // For text that the parser gets through, nothing may change on disk: no rewrite, no copy
        // set aside and no message.
        if (c.skipped < 0) {
            EXPECT_EQ(Read(file), c.text);
            EXPECT_FALSE(QzPlatform::FileExists(file + ".damaged"));
            EXPECT_TRUE(capture.userActs.empty());
            continue;
        }
        // The file on disk holds what came back (an empty song file when
        // nothing did); the damaged one is kept aside as it was.
        EXPECT_EQ(NamesInFile(file), c.back);
        EXPECT_FALSE(QzPlatform::FileExists(file + ".temp"));
        EXPECT_EQ(Read(file + ".damaged"), c.text);
        if (c.back.empty()) {
            EXPECT_TRUE(capture.Has(source + "nRepairMethod=3, nRepairErrCode=13"));
            // The user-action message is sent when songs came back, not when the list ends up
            // empty.
            EXPECT_TRUE(capture.userActs.empty());
            continue;
        }
        // For the text cut off in the middle of d this reads "salvaged = 3, skipped = 1".
        const std::string message = "salvaged = " + std::to_string(c.back.size()) +
                                    ", skipped = " + std::to_string(c.skipped) +
                                    ", bSaveSuc = 1, damaged copy[" + file + ".damaged]";
        EXPECT_TRUE(capture.Has(source + "nRepairMethod=4, nRepairErrCode=13"));
        EXPECT_TRUE(capture.Has(source + message));
        EXPECT_EQ(capture.userActs, (std::vector<std::string>{"SAVEXMLRES|" + message + "|null|0"}));
    }
}

TEST_F(ListRepair, SalvagedSongsKeepFieldsAndResources) {
    const std::string file = dir.path() + kFileGroup1 + "r.pl";
    // Four whole songs followed by the start of a fifth, so the file is damaged although the songs
    // before the cut are intact.
    Write(file, kWhole.substr(0, kWhole.find("\t<so name=\"e")) + "\t<so name=\"e");
    OpenList* list = OnDisk(group1, "r", dir.path());
    list->GetSongInfoVector();
    ASSERT_EQ(list->CountSongs(), 4);
    EXPECT_EQ(list->Access(1)->GetArtist(), "x");
    // The "res" element lies below song c, so the salvage has to take a song with its children and
    // not just its opening tag.
    ASSERT_NE(list->Access(2)->GetLocalRes(), nullptr);
    EXPECT_EQ(list->Access(2)->GetLocalRes()->GetPath(), "c.mp3");
    EXPECT_EQ(list->Access(3)->GetParent(), list);
    // The file written back reads as the list's own file.
    OpenList* again = OnDisk(group2, "r2", dir.path());
    // The copy can be made after OnDisk because the list opens its file at the first access, on
    // the next line. Copying to another name shows that the rewritten file stands on its own.
    QzPlatform::CopyFile(file, dir.path() + kFileGroup2 + "r2.pl", false);
    again->GetSongInfoVector();
    EXPECT_EQ(Names(*again), Names(*list));
    EXPECT_EQ(Serials(*again), Serials(*list));
}

TEST_F(ListRepair, SalvagedSerialsAreKeptOrRenumbered) {
    // Carried 7, none, 5, 7 again (and the main file's highest was 6).
    const std::string songs = std::string(kHead) + "\t<so name=\"p\" sortdefindex=\"7\"/>\n" +
                              "\t<so name=\"q\"/>\n\t<so name=\"r\" sortdefindex=\"5\"/>\n" +
                              "\t<so name=\"s\" sortdefindex=\"7\"/>\n\t<so name=\"t";
    struct Case {
        int maxsortindex;
        std::vector<int> serials;
        int max;
    };
    // With 6 recorded, the first 7 and the 5 are kept. The highest number in use is then 7, so q,
    // which has none, gets 8, and s, whose 7 is taken, gets 9. With -1 the carried numbers are
    // dropped and the four songs get 3 to 0.
    const Case cases[] = {
        {6, {7, 8, 5, 9}, 9},     // missing and clashing ones numbered above the highest
        {-1, {3, 2, 1, 0}, 3},    // a list that numbers nothing yet numbers all, as on any read
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxsortindex);
        const std::string name = "n" + std::to_string(n++);
        Write(dir.path() + kFileGroup1 + name + ".pl", songs);
        OpenList* list = new OpenList();
        list->SetName(name);
        group1->AttachChild(list, -1);
        XmlNode element("pl");
        element._SetAttr("ref", "local");
        // Set by hand, since MarkOnDisk has no way to pass the highest serial number.
        element.SetAttr("maxsortindex", c.maxsortindex);
        QzLib::Xml::iterator it(element);
        list->LoadFromXml(it, dir.path());
        list->GetSongInfoVector();
        EXPECT_EQ(Names(*list), (std::vector<std::string>{"p", "q", "r", "s"}));
        EXPECT_EQ(Serials(*list), c.serials);
        EXPECT_EQ(list->GetMaxSongsSerialNum(), c.max);
    }
}

TEST_F(ListRepair, BackupsComeBeforeTheSalvage) {
    // Ends before song c, so a and b are whole. The names in the list therefore tell a salvage
    // ("a", "b") from a backup ("restored ...").
    const std::string damaged = kWhole.substr(0, kWhole.find("\t<so name=\"c"));
    struct Case {
        const char* what;
        CSongListBase* group;
        std::string name;
        std::vector<uint32_t> good;
        std::vector<std::string> back;
    };
    CSongListBase* hist = MakeList(top, "grouphist");
    // The last case has a backup that would answer, but a list outside the two groups does not ask
    // for it and goes straight to the salvage.
    const Case cases[] = {
        {"default list, a backup", group1, kDefaultListName, {1}, {"restored " + std::string(kDefaultListName)}},
        {"default list, no backup answers", group1, kDefaultListName, {}, {"a", "b"}},
        {"group 2, a backup", group2, "ABC", {1}, {"restored ABC"}},
        {"group 2, no backup answers", group2, "ABC", {}, {"a", "b"}},
        {"a list outside the groups", hist, "h", {1}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backup.backups = {1};
        backup.good = c.good;
        OpenList* list = OnDisk(c.group, c.name, dir.path());
        std::string file;
        list->GetFilePath(file);
        // Names come up more than once in the cases; with an older copy still there, the new one
        // would get a numbered name and the check below would read the wrong file.
        QzPlatform::DeleteFile(file + ".damaged");
        Write(file, damaged);
        list->GetSongInfoVector();
        EXPECT_EQ(Names(*list), c.back);
        EXPECT_EQ(NamesInFile(file), c.back);
        EXPECT_EQ(Read(file + ".damaged"), damaged);
        c.group->DettachChild(list);
        delete list;
    }
}

TEST_F(ListFiles, SalvageSongFileCountsWithoutTouchingTheList) {
    const std::string file = dir.path() + "damaged.pl";
    Write(file, kWhole.substr(0, kWhole.find("sortdefindex=\"1\"")));
    CSongListBase* list = MakeList(group1, "l");
    // A song of its own shows afterwards that the salvage has not added to the list or replaced
    // its contents.
    list->InsertOneSong(-1, MakeSong("mine"), 0);
    int skipped = -1;
    // The output vector may be null when just the count is wanted, and so may the skip counter in
    // the second call.
    EXPECT_EQ(list->SalvageSongFile(file, nullptr, &skipped), 3);
    EXPECT_EQ(skipped, 1);
    std::vector<CSongInfoBase*> out;
    EXPECT_EQ(list->SalvageSongFile(file, &out, nullptr), 3);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2]->GetSongName(), "c");
    // Salvaged songs belong to the caller. The vector is emptied afterwards so that it holds no
    // stale pointers and can show that the calls below add nothing.
    for (CSongInfoBase* s : out) delete s;
    out.clear();
    EXPECT_EQ(Names(*list), (std::vector<std::string>{"mine"}));
    // The damaged file itself is left unchanged, as the salvage just reads it.
    EXPECT_EQ(Read(file), kWhole.substr(0, kWhole.find("sortdefindex=\"1\"")));

    // Not a song file, or no file: nothing.
    Write(file, "<?xml version=\"1.0\"?>\n<pl n=\"x\">\n\t<so name=\"a\"/>\n");
    // -1 tells "not a song file" from 0 songs found. The root decides: under "pl" the whole "so"
    // element inside does not count.
    EXPECT_EQ(list->SalvageSongFile(file, &out, &skipped), -1);
    EXPECT_EQ(list->SalvageSongFile(dir.path() + "none.pl", &out, &skipped), -1);
    EXPECT_TRUE(out.empty());
    // The counter held 1 from the first call, so 0 shows that a refused file resets it as well.
    EXPECT_EQ(skipped, 0);
}
