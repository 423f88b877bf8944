// Hostile and broken inputs for every reader, each with the result it must
// give: no crash, no memory beyond a bound, no file touched outside the folder
// concerned, and a clear result.

#include "FaultEnv.h"
#include "Reliability.h"

#include "support/Process.h"
#include "support/TempDir.h"

#include "datadef/host/core/DataManager.h"
#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlib/Filezip.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/persist/ListBackupImpl.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <filesystem>
#include <iostream>

using namespace qztest;

namespace {

// Lets every call through, and records each path outside the allowed folders
// and their ancestors (after resolving "." and ".."; the paths are the native
// ones).
class FenceEnv : public QzPlatform::EnvWrapper {
public:
    // Takes folders written with "/" and a closing "/", so that with "/t/lists/" allowed a sibling
    // such as "/t/lists2/x" doesn't match the prefix. A single file may be listed too, as the
    // archive test does; then every path that begins with its full name passes as well. The calls
    // overridden below are those that take a path; calls on a descriptor need no check, as the
    // path was seen at Open.
    explicit FenceEnv(std::vector<std::string> allowed)
        : EnvWrapper(QzPlatform::DefaultEnv()), allowed_(std::move(allowed)) {}
    // Normalized paths in call order, repeats included. The tests read it once the environment is
    // no longer installed.
    std::vector<std::string> outside;

    // The comma operator runs Check first and returns the value of the real call, so a path
    // outside is noted but still goes through. With that order nothing runs after the real call
    // that could change the errno it leaves for the caller.
    int Open(const char* p, uint32_t f, QzPlatform::FileMode m) override { return Check(p), EnvWrapper::Open(p, f, m); }
    // Both ends count: moving a file out of the folder and moving one in from elsewhere are each
    // recorded.
    int Rename(const char* a, const char* b) override { return Check(a), Check(b), EnvWrapper::Rename(a, b); }
    int RenameNoReplace(const char* a, const char* b) override {
        return Check(a), Check(b), EnvWrapper::RenameNoReplace(a, b);
    }
    int Unlink(const char* p) override { return Check(p), EnvWrapper::Unlink(p); }
    // Merely asking about a path outside is recorded as well, so a reader that probes for a file
    // there fails the test even if it opens nothing.
    int Stat(const char* p, QzPlatform::FileInfo* st) override { return Check(p), EnvWrapper::Stat(p, st); }
    int Chmod(const char* p, QzPlatform::FileMode m) override { return Check(p), EnvWrapper::Chmod(p, m); }
    int Mkdir(const char* p, QzPlatform::FileMode m) override { return Check(p), EnvWrapper::Mkdir(p, m); }
    int Rmdir(const char* p) override { return Check(p), EnvWrapper::Rmdir(p); }
    int ListDir(const char* p, std::vector<std::string>* n) override { return Check(p), EnvWrapper::ListDir(p, n); }

private:
    // Works on the text of the path and doesn't resolve symbolic links. With "/t/lists/" allowed,
    // "/t/lists/../evil.pl" becomes "/t/evil.pl", which neither starts with the allowed folder nor
    // is a folder above it, so it is recorded.
    void Check(const char* path) {
        // The generic form: "/" as the allowed folders are written, on Windows too.
        const std::string p = std::filesystem::path(path).lexically_normal().generic_string();
        // One match is enough. A folder above is recognized by adding "/" to the path before
        // comparing: "/t" gives "/t/", the start of "/t/lists/", while "/t/li" gives "/t/li/" and
        // doesn't match. The root needs its own test because "/" plus "/" would match nothing.
        for (const std::string& a : allowed_) {
            if (p.compare(0, a.size(), a) == 0) return;
            // The folders above (made or synced on the way) are no escape.
            if (a.compare(0, p.size() + 1, p + "/") == 0 || p == "/") return;
        }
        outside.push_back(p);
    }
    std::vector<std::string> allowed_;
};

// Builds elements nested in one another, without attributes or text: Nested("so", 2) gives
// "<so><so></so></so>". The depth is what strains a reader that recurses per level; the text
// itself stays small.
std::string Nested(const char* tag, int depth) {
    std::string open = std::string("<") + tag + ">", close = std::string("</") + tag + ">";
    std::string s;
    // For a two-letter tag this is 4 + 5 bytes a level, so 1,800,000 bytes at depth 200000,
    // allocated once.
    s.reserve((open.size() + close.size()) * depth);
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

// The opposite shape to Nested: one level with very many children. ManyLists(2) holds "l0" and
// "l1" under "top". The names differ, and each list is marked as kept in a file of its own, which
// the test folder doesn't hold.
std::string ManyLists(int n) {
    std::string s = "<pl n=\"top\">";
    for (int i = 0; i < n; ++i) s += "<pl n=\"l" + std::to_string(i) + "\" ref=\"local\"/>";
    return s + "</pl>";
}

// The inputs, by name.
const std::vector<std::pair<std::string, std::string>>& Inputs() {
    // Built on the first call and kept until the program ends, so references to the entries stay
    // valid. The names are half of the key into kExpected: renaming or adding an input here needs
    // the same change there, or the pair falls back to the expected text "0".
    static const std::vector<std::pair<std::string, std::string>> inputs{
        {"empty", ""},
        {"truncated", "<so><so name=\"a\"/><so name=\"b\"/><so na"},
        {"root pl", "<pl n=\"x\"><so name=\"a\"/><pl n=\"y\"/></pl>"},
        {"root other", "<Other><so name=\"a\"/><so name=\"b\"/></Other>"},
        {"not xml", std::string("\x00\x01\x02 binary \xff\xfe garbage", 22)},
        {"invalid gbk", "<so><so name=\"\x81\x20\xff\xfe\x80\" artist=\"\xa1\"/></so>"},
        {"10 MB attribute", "<so><so name=\"" + std::string(10 << 20, 'a') + "\"/></so>"},
        {"200000 deep so", Nested("so", 200000)},
        {"200000 deep pl", Nested("pl", 200000)},
        {"path names",
         "<pl n=\"top\"><pl n=\"..\\..\\evil\" ref=\"local\"/><pl n=\"../../evil\" ref=\"local\"/>"
         "<pl n=\"..\" ref=\"local\"/><pl n=\"a/b\"><pl n=\"/etc/passwd\" ref=\"local\"/></pl></pl>"},
        {"20000 lists", ManyLists(20000)},
        {"old format", "<Playlist><Song name=\"a\" path=\"..\\..\\x.mp3\"/><Song/></Playlist>"},
    };
    return inputs;
}

// Each reader gives a short text for what it made of a file.
struct Reader {
    // First half of the key into kExpected, and part of the trace shown on a failure.
    const char* name;
    // May write into `folder` and replace files there, since the test empties it before each pair.
    // The text returned is compared as a whole with the expected one.
    std::function<std::string(const std::string& folder, const std::string& file)> read;
};

// Count("songs", 2) gives "songs=2", the form used in kExpected.
std::string Count(const char* what, size_t n) { return std::string(what) + "=" + std::to_string(n); }

// Lets the library repair damaged list files of the play-list folder.
struct RepairAllowed : IPlayListData {
    int SkipListRepair() override { return 0; }
};

std::vector<Reader> Readers() {
    return {
        {"song file", [](const std::string& folder, const std::string& file) {
             // A list whose songs are in "L.pl" of `folder`, read on first access.
             QzPlatform::ReplaceFile(file, folder + "L.pl");
             // The node below has neither a name nor children, so the name has to be set by hand
             // and the songs can't come from the node.
             CSongListBase list;
             list.SetName("L");
             QzLib::Xml::XmlNode node("pl");
             node._SetAttr("ref", "local");
             QzLib::Xml::iterator it(node);
             list.LoadFromXml(it, folder);
             // This access is what makes the list read its file; without it the input would never
             // be parsed.
             std::string out = Count("songs", list.GetSongInfoVector()->size());
             // Saving it again stays in the folder too.
             list.SaveToFile(folder);
             return out;
         }},
        {"song file, repaired", [](const std::string& folder, const std::string& file) {
             // The default list of group 1 in the play-list folder, read on
             // first access: a file that does not load is salvaged and
             // rewritten, with no backups to restore it from.
             const std::string path = folder + "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed-\xc1\xd0\xb1\xed\xd7\xe9" "1-L.pl";
             // The name above is split into two literals because a hex escape takes in all hex
             // digits that follow: unsplit, the "1" would become part of the last escape.
             QzPlatform::ReplaceFile(file, path);
             std::string playLists;
             QzLib::Dir::GetQzPath(118, playLists);
             // The folder and the module must be in place before the list is first asked for its
             // songs, as that access does the loading and the repair. The old path is kept for
             // restoring, because the other readers count on the one the test has set.
             QzLib::Dir::SetQzPath(118, folder);
             RepairAllowed module;
             AfxGetDataManager()->SetData("modplaylist_1", &module);
             qztest::Group1List tree(folder);
             CSongListBase* list = tree.list;
             std::string out = Count("songs", list->GetSongInfoVector()->size());
             // `module` lives on the stack, so it has to be taken out of the data manager before
             // the lambda returns. An early return added above would have to undo this and the
             // path as well.
             AfxGetDataManager()->SetData("modplaylist_1", nullptr);
             QzLib::Dir::SetQzPath(118, playLists);
             // Looks at the disk afresh, apart from what the list holds in memory. The empty input
             // ends as "songs=0 file ok, set aside": no songs, a rewritten file that loads, and
             // the damaged one kept beside it. The old-format input loads as it is, so nothing is
             // set aside.
             QzLib::Xml::XmlNode back;
             out += back.LoadFile(path) ? " file ok" : " file unreadable";
             out += QzPlatform::FileExists(path + ".damaged") ? ", set aside" : "";
             return out;
         }},
        {"list-of-lists file", [](const std::string& folder, const std::string& file) {
             QzPlatform::ReplaceFile(file, folder + "G.pl");
             CSongListBase list;
             list.SetName("G");
             QzLib::Xml::XmlNode node("pl");
             node._SetAttr("ref", "local");
             QzLib::Xml::iterator it(node);
             list.LoadFromXml(it, folder);
             // Counts direct children only. The "path names" input gives 4, as the list inside
             // "a/b" belongs to that list and not to this one.
             return Count("lists", list.GetChildrenVector()->size());
         }},
        {"song text", [](const std::string&, const std::string& file) {
             CSongListBase list;
             // c_str() ends at the first zero byte, so the "not xml" input, which begins with one,
             // arrives as an empty text.
             int r = list.RealLoadSongInfoFromString(ReadGbk(file).c_str());
             // Result and count are kept apart because they can differ: 200000 nested "so" give "1
             // songs=0", a text that was accepted but yields no song, while a refused text gives
             // "0 songs=0".
             return std::to_string(r) + " " + Count("songs", list.CountSongs());
         }},
        {"compact file", [](const std::string&, const std::string& file) {
             CSongListBase list;
             bool r = list.OpenQzlFile(file);
             return std::to_string(r) + " " + Count("songs", list.CountSongs());
         }},
        {"main file", [](const std::string&, const std::string& file) {
             BaseListCreater factory;
             CSongListMgr mgr(&factory);
             CSongListBase* tree = nullptr;
             int r = mgr.LoadSongListFromXmlFile(file, tree);
             std::string out = std::to_string(r);
             // A refused file leaves the pointer null, and the text is then the bare "0" without a
             // count.
             if (tree) {
                 // Touching every list reads what each names, inside the folder only.
                 size_t lists = 0;
                 // Lists are read on access, so loading the tree alone wouldn't show which files
                 // its names lead to. The calls are made for their effect on the fence; their
                 // results are dropped.
                 for (CSongListBase* l : *tree->GetChildrenVector()) {
                     ++lists;
                     l->GetChildrenVector();
                     l->GetSongInfoVector();
                 }
                 out += " " + Count("lists", lists);
                 delete tree;
             }
             return out;
         }},
        {"list-tree text", [](const std::string& folder, const std::string& file) {
             BaseListCreater factory;
             CSongListMgr mgr(&factory);
             CSongListBase* tree = nullptr;
             // A text has no location of its own, so the folder is handed over beside it.
             int r = mgr.LoadSongListFromXmlString(ReadGbk(file), tree, folder);
             // Harmless when the load failed and the pointer is still null.
             delete tree;
             return std::to_string(r);
         }},
        {"old play list", [](const std::string&, const std::string& file) {
             BaseListCreater factory;
             CSongListMgr mgr(&factory);
             std::vector<CSongInfoBase*> songs;
             int r = mgr.LoadSongsFromOldXmlFile(file, songs);
             // The loader hands over songs by raw pointer and the vector doesn't free them. Its
             // size is still right afterwards, as the pointers stay in it.
             for (CSongInfoBase* s : songs) delete s;
             return std::to_string(r) + " " + Count("songs", songs.size());
         }},
        {"list folder", [](const std::string&, const std::string& file) {
             return std::to_string(CSongListMgr::IsListValid(file));
         }},
    };
}

// reader, input -> expected
const std::map<std::pair<std::string, std::string>, std::string> kExpected{
    // Songs on one line with the root: none begins a line, none is salvaged.
    {{"song file, repaired", "empty"}, "songs=0 file ok, set aside"},
    {{"song file, repaired", "truncated"}, "songs=0 file ok, set aside"},
    {{"song file, repaired", "root pl"}, "songs=0 file ok"},
    {{"song file, repaired", "root other"}, "songs=2 file ok"},
    {{"song file, repaired", "not xml"}, "songs=0 file ok, set aside"},
    {{"song file, repaired", "invalid gbk"}, "songs=1 file ok"},
    {{"song file, repaired", "10 MB attribute"}, "songs=1 file ok"},
    {{"song file, repaired", "200000 deep so"}, "songs=0 file ok"},
    {{"song file, repaired", "200000 deep pl"}, "songs=0 file ok"},
    {{"song file, repaired", "path names"}, "songs=0 file ok"},
    {{"song file, repaired", "20000 lists"}, "songs=0 file ok"},
    {{"song file, repaired", "old format"}, "songs=1 file ok"},
    {{"song file", "empty"}, "songs=0"},
    {{"song file", "truncated"}, "songs=0"},
    {{"song file", "root pl"}, "songs=0"},
    {{"song file", "root other"}, "songs=2"},
    {{"song file", "not xml"}, "songs=0"},
    {{"song file", "invalid gbk"}, "songs=1"},
    {{"song file", "10 MB attribute"}, "songs=1"},
    {{"song file", "200000 deep so"}, "songs=0"},  // the one child has no name
    {{"song file", "200000 deep pl"}, "songs=0"},
    {{"song file", "path names"}, "songs=0"},
    {{"song file", "20000 lists"}, "songs=0"},
    {{"song file", "old format"}, "songs=1"},
    {{"list-of-lists file", "empty"}, "lists=0"},
    {{"list-of-lists file", "truncated"}, "lists=0"},
    {{"list-of-lists file", "root pl"}, "lists=2"},
    {{"list-of-lists file", "root other"}, "lists=2"},
    {{"list-of-lists file", "not xml"}, "lists=0"},
    {{"list-of-lists file", "invalid gbk"}, "lists=0"},
    {{"list-of-lists file", "10 MB attribute"}, "lists=0"},
    {{"list-of-lists file", "200000 deep so"}, "lists=0"},
    {{"list-of-lists file", "200000 deep pl"}, "lists=0"},
    {{"list-of-lists file", "path names"}, "lists=4"},
    {{"list-of-lists file", "20000 lists"}, "lists=20000"},
    {{"list-of-lists file", "old format"}, "lists=2"},
    {{"song text", "empty"}, "0 songs=0"},
    {{"song text", "truncated"}, "0 songs=0"},
    {{"song text", "root pl"}, "0 songs=0"},
    {{"song text", "root other"}, "1 songs=2"},
    {{"song text", "not xml"}, "0 songs=0"},
    {{"song text", "invalid gbk"}, "1 songs=1"},
    {{"song text", "10 MB attribute"}, "1 songs=1"},
    {{"song text", "200000 deep so"}, "1 songs=0"},
    {{"song text", "200000 deep pl"}, "0 songs=0"},
    {{"song text", "path names"}, "0 songs=0"},
    {{"song text", "20000 lists"}, "0 songs=0"},
    {{"song text", "old format"}, "1 songs=1"},
    {{"compact file", "empty"}, "0 songs=0"},
    {{"compact file", "truncated"}, "0 songs=0"},
    {{"compact file", "root pl"}, "0 songs=0"},
    {{"compact file", "root other"}, "1 songs=2"},
    {{"compact file", "not xml"}, "0 songs=0"},
    {{"compact file", "invalid gbk"}, "1 songs=1"},
    {{"compact file", "10 MB attribute"}, "1 songs=1"},
    {{"compact file", "200000 deep so"}, "1 songs=0"},
    {{"compact file", "200000 deep pl"}, "0 songs=0"},
    {{"compact file", "path names"}, "0 songs=0"},
    {{"compact file", "20000 lists"}, "0 songs=0"},
    {{"compact file", "old format"}, "1 songs=1"},
    {{"main file", "empty"}, "0"},
    {{"main file", "truncated"}, "0"},
    {{"main file", "root pl"}, "1 lists=2"},  // every child element is a list
    {{"main file", "root other"}, "1 lists=2"},
    {{"main file", "not xml"}, "0"},
    {{"main file", "invalid gbk"}, "1 lists=1"},
    {{"main file", "10 MB attribute"}, "1 lists=1"},
    {{"main file", "200000 deep so"}, "0"},
    {{"main file", "200000 deep pl"}, "0"},
    {{"main file", "path names"}, "1 lists=4"},
    {{"main file", "20000 lists"}, "1 lists=20000"},
    {{"main file", "old format"}, "1 lists=2"},
    {{"list-tree text", "empty"}, "0"},
    {{"list-tree text", "truncated"}, "0"},
    {{"list-tree text", "root pl"}, "1"},
    {{"list-tree text", "root other"}, "1"},
    {{"list-tree text", "not xml"}, "0"},
    {{"list-tree text", "invalid gbk"}, "1"},
    {{"list-tree text", "10 MB attribute"}, "1"},
    {{"list-tree text", "200000 deep so"}, "0"},
    {{"list-tree text", "200000 deep pl"}, "0"},
    {{"list-tree text", "path names"}, "1"},
    {{"list-tree text", "20000 lists"}, "1"},
    {{"list-tree text", "old format"}, "1"},
    {{"list folder", "root pl"}, "1"},  // no list keeps a file of its own
    {{"old play list", "empty"}, "0 songs=0"},
    {{"old play list", "truncated"}, "0 songs=0"},
    {{"old play list", "root pl"}, "0 songs=0"},
    {{"old play list", "root other"}, "0 songs=0"},
    {{"old play list", "not xml"}, "0 songs=0"},
    {{"old play list", "invalid gbk"}, "0 songs=0"},
    {{"old play list", "10 MB attribute"}, "0 songs=0"},
    {{"old play list", "200000 deep so"}, "0 songs=0"},
    {{"old play list", "200000 deep pl"}, "0 songs=0"},
    {{"old play list", "path names"}, "0 songs=0"},
    {{"old play list", "20000 lists"}, "0 songs=0"},
    {{"old play list", "old format"}, "1 songs=2"},
};

}  // namespace

// Runs 9 readers on 12 inputs, 108 pairs, each from a fresh folder and with a fence of its own, so
// that no pair sees the files or the recorded paths of another.
TEST(HostileInputs, EveryReader) {
    TempDir sandbox;
    Reports reports;
    const std::string folder = sandbox.path() + "lists/";
    const std::string work = sandbox.path() + "work/";
    QzPlatform::MakeDir(folder);
    QzPlatform::MakeDir(work);
    // Deliberately outside the fence: a reader that turns to this folder instead of the one it was
    // given is recorded.
    QzLib::Dir::SetQzPath(118, sandbox.path() + "elsewhere/");
    QzLib::Dir::SetQzPath(100, work);
    // A peak doesn't fall again, so the difference taken after the loop covers the worst moment of
    // all pairs together. It includes the input texts themselves, which are first built inside the
    // loop.
    const long rssBefore = qztest::PeakMemoryMb();
    int tried = 0;

    for (const Reader& reader : Readers()) {
        for (const auto& [inputName, bytes] : Inputs()) {
            SCOPED_TRACE(std::string(reader.name) + " / " + inputName);
            ResetFolder(folder, {});
            const std::string file = folder + "input.pl";
            WriteGbk(file, bytes);
            FenceEnv fence({folder, work});
            std::string got;
            {
                // Installed after the input is written and removed before the checks, so that just
                // the reader's own calls pass the fence.
                ScopedEnv scope(&fence);
                got = reader.read(folder, file);
            }
            ++tried;
            // The message is evaluated only when the check fails, so outside[0] is never read from
            // an empty vector.
            EXPECT_TRUE(fence.outside.empty()) << "touched " << fence.outside[0];
            auto expected = kExpected.find({reader.name, inputName});
            // The other eight readers have an entry for every input. "list folder" has one, for
            // "root pl", and its other eleven inputs take the branch below.
            if (expected != kExpected.end()) EXPECT_EQ(got, expected->second);
            else EXPECT_EQ(got, "0") << "(a list folder with these files is not valid)";
        }
    }
    const long grown = qztest::PeakMemoryMb() - rssBefore;
    std::cout << "[ figures ] HostileInputs: " << tried << " reader/input pairs, peak memory grew "
              << grown << " MB" << std::endl;
    EXPECT_LT(grown, 1024) << "memory use is not bounded by the input";
}

// Each archive must be refused with result 0, leaving the list folder and the archive itself byte
// for byte as they were.
TEST(HostileInputs, ArchivesNotOurs) {
    TempDir sandbox;
    Reports reports;
    const std::string folder = sandbox.path() + "lists/", work = sandbox.path() + "work/",
                      made = sandbox.path() + "made/";
    for (const std::string& f : {folder, work, made}) QzPlatform::MakeDir(f);
    QzLib::Dir::SetQzPath(100, work);
    // The inner list has no file of its own, so this one file makes a complete folder.
    const std::map<std::string, std::string> current{{"main.pl", "<pl n=\"top\"><pl n=\"a\"/></pl>"}};
    WriteGbk(made + "main.pl", current.at("main.pl"));

    // An ordinary (unscrambled) archive of a valid folder.
    const std::string plainZip = sandbox.path() + "plain.zip";
    // The content is a valid main file, so the refusal has to come from the form of the archive
    // and not from what is in it.
    ASSERT_TRUE(QzLib::Filezip::Compress({made + "main.pl"}, plainZip));
    // A scrambled archive whose entries reach out of the folder.
    const std::string escaping = sandbox.path() + "escaping.zip";
    {
        int err = 0;
        zip_t* z = zip_open(escaping.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        // Static because libzip reads the buffer at zip_close, not when the entry is added; the
        // last 0 passed to zip_source_buffer tells it not to free the memory. The size leaves out
        // the closing zero byte.
        static const char kMain[] = "<pl n=\"top\"><pl n=\"a\"/></pl>";
        // The proper main.pl is there too, so the archive can't be refused merely for lacking it.
        for (const char* name : {"../evil.pl", "main.pl"})
            zip_file_add(z, name, zip_source_buffer(z, kMain, sizeof kMain - 1, 0), 0);
        // Writes the archive to disk, so it must come before the scrambling, which works on the
        // finished file.
        ASSERT_EQ(zip_close(z), 0);
        // Without this step the archive would be turned down like the ordinary zip, and its entry
        // names would never be put to the test.
        ASSERT_EQ(QzBackup::ScrambleArchive(escaping), 0);
    }
    const std::vector<std::pair<std::string, std::string>> archives{
        {"empty", ""},
        {"random bytes", std::string(4096, '\x5a')},
        {"ordinary zip", ReadGbk(plainZip)},
        {"entries with ..", ReadGbk(escaping)},
    };
    for (const auto& [name, bytes] : archives) {
        SCOPED_TRACE(name);
        ResetFolder(folder, current);
        const std::string archive = sandbox.path() + "archive.bak";
        WriteGbk(archive, bytes);
        // The archive lies beside the two folders, so it has to be allowed by name.
        FenceEnv fence({folder, work, archive});
        int result;
        {
            ScopedEnv scope(&fence);
            result = CSongListMgr::RenewList(archive, "main.pl", folder);
        }
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(fence.outside.empty()) << "touched " << fence.outside[0];
        EXPECT_EQ(FolderFiles(folder), current);
        // Would catch a renewal that unscrambles the archive in place and doesn't restore it.
        EXPECT_EQ(ReadGbk(archive), bytes);
        // Where "../evil.pl" ends up if it is unpacked relative to the list folder or the work
        // folder. This looks at the disk itself, so it also holds for writes that don't pass
        // through the environment.
        EXPECT_FALSE(QzPlatform::FileExists(sandbox.path() + "evil.pl"));
    }
}
