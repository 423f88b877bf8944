// Validity of a list folder, backup into a scrambled archive, renewal.

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlog/Log.h"
#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/persist/ListBackupImpl.h"
#include "datadef/song/SongInfoBase.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

namespace {

// Every regular file of a folder, name -> bytes.
std::map<std::string, std::string> FolderContents(const std::string& folder) {
    std::vector<std::string> dirs, files;
    std::vector<std::string> all;
    // Only the files list is used here; the folders found are dropped.
    QzLib::Dir::FindDirAndFile(dirs, files, folder, all, 1);
    std::map<std::string, std::string> out;
    for (const std::string& f : files) {
        std::string name;
        // The key is the name without its folder, so that the contents of two different folders
        // can be compared directly, as the renewal tests do.
        QzLib::Dir::GetShortFileName(f, name);
        out[name] = qztest::ReadFileBytes(f);
    }
    return out;
}

// The tests call this on the temp folder below the work path: an empty result means that a backup
// or renewal has cleaned up after itself.
std::vector<std::string> Subfolders(const std::string& folder) {
    std::vector<std::string> dirs, files, all;
    QzLib::Dir::FindDirAndFile(dirs, files, folder, all, 1);
    return dirs;
}

// Gives each test three fresh folders: the lists, a work folder under which temp folders are made,
// and a place for archives kept apart from the lists. Every test starts from the same valid set:
// main.pl, top-one.pl, top-two.pl and an empty empty.pl.
class ListBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        QzLib::Dir::SetQzPath(118, lists.path());
        QzLib::Dir::SetQzPath(100, work.path());
        WriteListFolder();
    }

    // A main file naming two lists with files of their own, their files, and
    // one unrelated "pl" file.
    void WriteListFolder() {
        BaseListCreater factory;
        CSongListMgr mgr(&factory);
        CSongListBase* top = new CSongListBase;
        top->SetName("top");
        mgr.AddSongList(nullptr, top, 0);
        for (const char* name : {"one", "two"}) {
            CSongListBase* l = new CSongListBase;
            l->SetName(name);
            // Attached before it is saved: the tests expect the file under the parent's and the
            // child's name together, such as top-one.pl.
            top->AttachChild(l, -1);
            CSongInfoBase* s = new CSongInfoBase;
            s->SetSongName(std::string("song of ") + name);
            l->InsertOneSong(-1, s, 0);
            l->SetLocalPath(lists.path());
            l->SaveToFile(lists.path());
        }
        // Written last, when the lists it names already have their files.
        ASSERT_EQ(1, mgr.SaveSongListMainFile(nullptr, lists.file("main.pl")));
        qztest::WriteFileBytes(lists.file("empty.pl"), "");
    }

    qztest::TempDir lists;
    qztest::TempDir work;
    qztest::TempDir archives;
};

TEST_F(ListBackupTest, ValidityOfAFolder) {
    EXPECT_EQ(1, CSongListMgr::IsListValid(lists.file("main.pl")));
    EXPECT_EQ(0, CSongListMgr::IsListValid(""));
    EXPECT_EQ(0, CSongListMgr::IsListValid(lists.file("nothing.pl")));

    // Cut off inside an attribute, so it cannot be parsed at all.
    qztest::WriteFileBytes(lists.file("bad.pl"), "<pl n=");
    EXPECT_EQ(0, CSongListMgr::IsListValid(lists.file("bad.pl")));
    // Well-formed, but the root has no "pl" child.
    qztest::WriteFileBytes(lists.file("flat.pl"), "<pl n=\"top\"/>");
    EXPECT_EQ(0, CSongListMgr::IsListValid(lists.file("flat.pl")));

    // A list that keeps its own file, with the file gone.
    QzPlatform::DeleteFile(lists.file("top-two.pl"));
    // The main file itself has not changed since it was found valid above; the missing file of one
    // list is enough to make the answer 0.
    EXPECT_EQ(0, CSongListMgr::IsListValid(lists.file("main.pl")));
}

// Bytes that are not valid in the encoding the file declares, and a tree
// nested too deep to read: 0, and no alert.
TEST_F(ListBackupTest, InvalidBytesAndTooDeepTreesAreNotValidAndSayNothing) {
    const std::string gbk = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n";
    std::string deep = gbk;
    // The tree has 1100 levels, each opened and closed properly, so only its depth can be the
    // reason for refusing it.
    for (int i = 0; i < 1100; ++i) deep += "<pl>";
    for (int i = 0; i < 1100; ++i) deep += "</pl>";
    // Each pair is the file's bytes and the expected answer. The same bytes can appear with
    // different declarations, so it is the declared encoding that decides.
    const std::pair<std::string, int> cases[] = {
        {gbk + "<pl><pl n=\"\xb2\xa5\"/></pl>", 1},
        {"<?xml version=\"1.0\" encoding=\"GB18030\"?><pl><pl n=\"\x81\x30\x86\x38\"/></pl>", 1},
        {"<pl><pl n=\"\xe6\x92\xad\"/></pl>", 1},  // undeclared UTF-8
        {gbk + "<pl><pl n=\"\x81\x30\x86\x38\"/></pl>", 0},  // GB18030 bytes declared GBK
        {gbk + "<pl><pl n=\"a\xb2\"/></pl>", 0},                // a lead byte alone
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><pl><pl n=\"\xb2\xa5\"/></pl>", 0},
        {deep, 0},
    };
    for (const auto& c : cases) {
        // Cut to 80 characters, or the deep tree would fill the failure message with thousands of
        // tags.
        SCOPED_TRACE(c.first.substr(0, 80));
        qztest::WriteFileBytes(lists.file("check.pl"), c.first);
        // Capturing starts after the file is written, so only what the check itself prints is
        // seen. Each capture has to be ended by GetCapturedStdout before the next pass starts
        // another.
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.second, CSongListMgr::IsListValid(lists.file("check.pl")));
        EXPECT_EQ("", testing::internal::GetCapturedStdout());
    }
}

TEST_F(ListBackupTest, BackupDamageRenewRestoresExactly) {
    const std::string archive = archives.file("lists.bak");
    // A file already stands at the target, so the backup also has to show that it replaces an
    // older one.
    qztest::WriteFileBytes(archive, "an older archive");
    ASSERT_EQ(1, CSongListMgr::BackupList(lists.file("main.pl"), archive));
    const std::string packed = qztest::ReadFileBytes(archive);
    EXPECT_NE(packed, "an older archive");
    // A zip file starts with the letters PK, so a plain archive would fail here.
    EXPECT_NE(packed.substr(0, 2), "PK");  // scrambled on disk
    EXPECT_TRUE(Subfolders(work.path() + "temp/").empty());

    // Taken before the damage below, as this is the state the renewal has to bring back.
    std::map<std::string, std::string> original = FolderContents(lists.path());
    original.erase("CDList");
    original.erase("bad.pl");

    // Damage: one file rewritten, one deleted, a stray one added.
    qztest::WriteFileBytes(lists.file("top-one.pl"), "garbage");
    QzPlatform::DeleteFile(lists.file("top-two.pl"));
    qztest::WriteFileBytes(lists.file("stray.txt"), "x");

    ASSERT_EQ(1, CSongListMgr::RenewList(archive, "main.pl", lists.path()));
    // The maps must be equal in full: top-one.pl has its old bytes, top-two.pl is back and
    // stray.txt is gone.
    EXPECT_EQ(original, FolderContents(lists.path()));
    // Renewing must not leave the archive unscrambled or changed in any other way, so that it can
    // be used again.
    EXPECT_EQ(packed, qztest::ReadFileBytes(archive));
    EXPECT_TRUE(Subfolders(work.path() + "temp/").empty());
    EXPECT_EQ(1, CSongListMgr::IsListValid(lists.file("main.pl")));
}

TEST_F(ListBackupTest, InvalidSetLeavesNoArchiveAndNoTempFolder) {
    // The main file still names this list, which makes the set invalid, and the backup has to
    // refuse it before an archive appears.
    QzPlatform::DeleteFile(lists.file("top-one.pl"));
    const std::string archive = archives.file("lists.bak");
    EXPECT_EQ(0, CSongListMgr::BackupList(lists.file("main.pl"), archive));
    EXPECT_FALSE(QzPlatform::FileExists(archive));
    EXPECT_TRUE(Subfolders(work.path() + "temp/").empty());

    // A failed backup leaves the previous archive as it was.
    qztest::WriteFileBytes(archive, "the previous backup");
    EXPECT_EQ(0, CSongListMgr::BackupList(lists.file("main.pl"), archive));
    EXPECT_EQ("the previous backup", qztest::ReadFileBytes(archive));
    QzPlatform::DeleteFile(archive);

    // An empty source, an empty target and a missing main file each give 0.
    EXPECT_EQ(0, CSongListMgr::BackupList("", archive));
    EXPECT_EQ(0, CSongListMgr::BackupList(lists.file("main.pl"), ""));
    EXPECT_EQ(0, CSongListMgr::BackupList(lists.file("missing.pl"), archive));
}

TEST_F(ListBackupTest, ArchiveThatCannotBeReplacedIsLeftAlone) {
    const std::string archive = archives.file("lists.bak");
    qztest::WriteFileBytes(archive, "kept");
    // The read-only mark is the only obstacle here, since the list set is valid.
    ASSERT_TRUE(QzPlatform::SetReadOnly(archive, true));
    EXPECT_EQ(0, CSongListMgr::BackupList(lists.file("main.pl"), archive));
    EXPECT_EQ("kept", qztest::ReadFileBytes(archive));
    EXPECT_TRUE(Subfolders(work.path() + "temp/").empty());
    // Made writable again so that the temporary folder can be removed with its contents.
    QzPlatform::SetReadOnly(archive, false);
}

TEST_F(ListBackupTest, RenewFailuresLeaveTargetAndArchiveUntouched) {
    const std::string archive = archives.file("lists.bak");
    ASSERT_EQ(1, CSongListMgr::BackupList(lists.file("main.pl"), archive));
    const std::string packed = qztest::ReadFileBytes(archive);
    // Now the folder differs from the archive, so a renewal that went through by mistake would
    // bring back the old text and show up in the comparison below.
    qztest::WriteFileBytes(lists.file("top-one.pl"), "changed since");
    const std::map<std::string, std::string> before = FolderContents(lists.path());

    // The archive can be unpacked, but the main file asked for is not in it. The calls after it
    // fail on an empty archive name, an empty target, a target folder that does not exist and a
    // missing archive.
    EXPECT_EQ(0, CSongListMgr::RenewList(archive, "not-in-archive.pl", lists.path()));
    EXPECT_EQ(0, CSongListMgr::RenewList("", "main.pl", lists.path()));
    EXPECT_EQ(0, CSongListMgr::RenewList(archive, "main.pl", ""));
    EXPECT_EQ(0, CSongListMgr::RenewList(archive, "main.pl", lists.file("no-such-folder")));
    EXPECT_EQ(0, CSongListMgr::RenewList(archives.file("missing"), "main.pl", lists.path()));
    EXPECT_EQ(before, FolderContents(lists.path()));
    EXPECT_EQ(packed, qztest::ReadFileBytes(archive));
    EXPECT_TRUE(Subfolders(work.path() + "temp/").empty());

    // An archive that is not ours: unscrambled it is no zip, so nothing changes.
    qztest::WriteFileBytes(archives.file("foreign"), "not an archive at all");
    EXPECT_EQ(0, CSongListMgr::RenewList(archives.file("foreign"), "main.pl", lists.path()));
    EXPECT_EQ("not an archive at all", qztest::ReadFileBytes(archives.file("foreign")));
    EXPECT_EQ(before, FolderContents(lists.path()));
}

// Fails the second file opened for writing in the target folder, once: the
// renewal's copy breaks off after its first file.
class FailingSecondWriteInto : public QzPlatform::EnvWrapper {
public:
    explicit FailingSecondWriteInto(std::string folder)
        : EnvWrapper(QzPlatform::DefaultEnv()), folder_(std::move(folder)) {}
    int Open(const char* path, uint32_t flags, QzPlatform::FileMode mode) override {
        // The counter comes last in the condition, so it rises only for opens that ask for write
        // access to a file directly in the folder; a further slash after the prefix means a
        // subfolder. The first such open passes, the second fails with a full disk, and from the
        // third on they pass again, which lets the old files be put back.
        if ((flags & QzPlatform::kOpenAccessMask) && std::string(path).rfind(folder_, 0) == 0 &&
            std::string(path).find("/", folder_.size()) == std::string::npos && ++opens_ == 2) {
            errno = ENOSPC;
            return -1;
        }
        return EnvWrapper::Open(path, flags, mode);
    }

private:
    std::string folder_;
    int opens_ = 0;
};

TEST_F(ListBackupTest, RenewThatFailsWhileCopyingPutsTheOldFilesBack) {
    const std::string archive = archives.file("lists.bak");
    ASSERT_EQ(1, CSongListMgr::BackupList(lists.file("main.pl"), archive));
    qztest::WriteFileBytes(lists.file("top-one.pl"), "newer than the backup");
    const std::map<std::string, std::string> before = FolderContents(lists.path());

    // The prefix is in native form because Open receives native paths.
    FailingSecondWriteInto failing(QzPlatform::NativePath(lists.path()));
    // The failing environment is in place for the renewal alone. The snapshots before and after go
    // through the default one, and it is taken out before the local object goes away.
    QzPlatform::SetEnv(&failing);
    const int result = CSongListMgr::RenewList(archive, "main.pl", lists.path());
    QzPlatform::SetEnv(nullptr);
    EXPECT_EQ(0, result);
    // Only the list files are kept aside; the user's lists are all back.
    std::map<std::string, std::string> after = FolderContents(lists.path());
    std::map<std::string, std::string> beforeLists;
    // The size test must come first: for a two-letter name size() - 3 would wrap round to a huge
    // position and compare would throw. A name such as a.pl, with 4 characters, is compared from
    // position 1.
    for (const auto& kv : before)
        if (kv.first.size() > 3 && kv.first.compare(kv.first.size() - 3, 3, ".pl") == 0) beforeLists.insert(kv);
    EXPECT_EQ(beforeLists, after);
}

// Every folder directly in `folder`, hidden ones too, as full paths.
std::vector<std::string> AllSubfolders(const std::string& folder) {
    std::vector<QzPlatform::DirEntry> entries;
    // Unlike Subfolders, this asks the platform layer directly. The folder must end in a slash,
    // because the entry's name is appended as it is.
    QzPlatform::ListFolder(folder, entries);
    std::vector<std::string> out;
    for (const auto& entry : entries)
        if (entry.isDirectory) out.push_back(folder + entry.name);
    return out;
}

// Failures that last: a disk that stays full, a file that will not be
// deleted, a folder into which nothing can be moved.
class LastingFailures : public QzPlatform::EnvWrapper {
public:
    // FullDisk fails each open for writing in the folder. FullDiskAfterThreeAndUndeletable lets
    // three pass, fails from the fourth on, and also refuses to delete top-one.pl. NothingMovesIn
    // leaves writing alone but refuses each rename whose target lies directly in the folder.
    enum Mode { FullDisk, FullDiskAfterThreeAndUndeletable, NothingMovesIn };
    LastingFailures(std::string folder, Mode mode)
        : EnvWrapper(QzPlatform::DefaultEnv()), folder_(std::move(folder)), mode_(mode) {
        // With the closing slash the prefix test cannot match a neighbour: /t/a would also match
        // /t/ab, while /t/a/ does not.
        if (folder_.empty() || folder_.back() != '/') folder_ += '/';
    }
    int Open(const char* path, uint32_t flags, QzPlatform::FileMode mode) override {
        // The count rises only when the tests before it hold, so reads and files in subfolders do
        // not use up the allowance. With FullDisk the first open gives 1 > 0 and fails; in the
        // other mode the fourth gives 4 > 3.
        if ((flags & QzPlatform::kOpenAccessMask) && InFolder(path) && mode_ != NothingMovesIn &&
            ++writeOpens_ > (mode_ == FullDisk ? 0 : 3))
            return Fail(ENOSPC);
        return EnvWrapper::Open(path, flags, mode);
    }
    int Unlink(const char* path) override {
        if (mode_ == FullDiskAfterThreeAndUndeletable && std::string(path) == folder_ + "top-one.pl")
            return Fail(EPERM);
        return EnvWrapper::Unlink(path);
    }
    int Rename(const char* from, const char* to) override {
        // Only the target is looked at. A file can still be moved out into a subfolder, but not
        // back again, which is the state the last case needs.
        if (mode_ == NothingMovesIn && InFolder(to)) return Fail(EIO);
        return EnvWrapper::Rename(from, to);
    }
    // Both kinds of rename are covered, so that a move cannot get through by using the other one.
    int RenameNoReplace(const char* from, const char* to) override {
        if (mode_ == NothingMovesIn && InFolder(to)) return Fail(EIO);
        return EnvWrapper::RenameNoReplace(from, to);
    }

private:
    // Directly in the folder, not in a folder below it.
    bool InFolder(const char* path) const {
        const std::string p(path);
        return p.rfind(folder_, 0) == 0 && p.find('/', folder_.size()) == std::string::npos;
    }
    // Fails in the way of the system calls, with the reason in errno and -1 as the result.
    static int Fail(int err) {
        errno = err;
        return -1;
    }
    std::string folder_;
    Mode mode_;
    int writeOpens_ = 0;
};

// A renewal that fails part way puts every former file back byte for byte
// (not only the list files); when even that fails, the folder holding them
// stays and the log names it.
TEST_F(ListBackupTest, RenewThatFailsForGoodLosesNoFile) {
    const std::string archive = archives.file("lists.bak");
    ASSERT_EQ(1, CSongListMgr::BackupList(lists.file("main.pl"), archive));
    qztest::WriteFileBytes(lists.file("top-one.pl"), "newer than the backup");
    // A file the archive does not hold and whose name does not end in .pl; it must survive the
    // failed renewal as well.
    qztest::WriteFileBytes(lists.file("notes.txt"), "not a list file");
    const std::map<std::string, std::string> before = FolderContents(lists.path());
    // Remembered so that a folder left behind by the renewal can be told from those that were
    // there before.
    const std::vector<std::string> foldersBefore = AllSubfolders(lists.path());

    for (LastingFailures::Mode mode : {LastingFailures::FullDisk,
                                       LastingFailures::FullDiskAfterThreeAndUndeletable,
                                       LastingFailures::NothingMovesIn}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> logged;
        // The observer holds a reference to logged, a variable of this pass, so it is removed
        // below before the pass ends. The three parts are joined with bars to let one string be
        // checked for log, source and message.
        QzLog::SetLogObserver([&](const std::string& log, int, const std::string& source,
                                  const std::string& message) {
            logged.push_back(log + "|" + source + "|" + message);
        });
        LastingFailures failing(QzPlatform::NativePath(lists.path()), mode);
        QzPlatform::SetEnv(&failing);
        const int result = CSongListMgr::RenewList(archive, "main.pl", lists.path());
        QzPlatform::SetEnv(nullptr);
        QzLog::SetLogObserver(nullptr);
        EXPECT_EQ(0, result);

        // Holds the folders that exist now but did not before the first case.
        std::vector<std::string> added;
        for (const std::string& folder : AllSubfolders(lists.path()))
            if (std::find(foldersBefore.begin(), foldersBefore.end(), folder) == foldersBefore.end())
                added.push_back(folder);
        if (mode != LastingFailures::NothingMovesIn) {
            std::map<std::string, std::string> after = FolderContents(lists.path());
            // A restored file that would not go stays beside the originals.
            if (mode == LastingFailures::FullDiskAfterThreeAndUndeletable) after.erase("empty.pl");
            // In the undeletable mode empty.pl is left out on both sides, so the comparison does
            // not cover it there.
            std::map<std::string, std::string> expected = before;
            if (mode == LastingFailures::FullDiskAfterThreeAndUndeletable) expected.erase("empty.pl");
            EXPECT_EQ(expected, after);
            // Once the files are back, no folder of kept files may remain and there is nothing to
            // log.
            EXPECT_TRUE(added.empty());
            EXPECT_TRUE(logged.empty());
            continue;
        }
        // Nothing could move back: the originals are all in the one folder the
        // log names.
        ASSERT_EQ(added.size(), 1u);
        // The folder has to hold the complete former contents, notes.txt included, not just the
        // files the archive would have replaced.
        EXPECT_EQ(before, FolderContents(added[0]));
        ASSERT_EQ(logged.size(), 1u);
        std::string name;
        QzLib::Dir::GetShortFileName(added[0], name);
        EXPECT_NE(logged[0].find(name), std::string::npos) << logged[0];
        // rfind with position 0 tests for a prefix: the log's name and then the source, as joined
        // by the observer.
        EXPECT_EQ(logged[0].rfind("BaseDataDef|CSongListMgr::RenewList|", 0), 0u) << logged[0];
        // Put back by hand for the next case.
        for (const auto& kv : before) qztest::WriteFileBytes(lists.file(kv.first), kv.second);
        // Emptied and then removed, since a folder left here would count as added in a later pass.
        QzLib::Dir::ClearDir(added[0], "");
        QzLib::Dir::DeleteDir(added[0]);
    }
}

TEST(ScrambleArchive, IsItsOwnInverseAndReportsMissingFiles) {
    qztest::TempDir dir;
    // A little over 3 MiB, 3145745 bytes, so the size is not a whole number of mebibytes and the
    // last 17 bytes are checked too.
    std::string bytes(3 * 1048576 + 17, '\0');
    // The cast keeps the low byte, which gives 7, 138, 13 and so on. As 131 is odd, all 256 byte
    // values occur before the pattern repeats.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
    qztest::WriteFileBytes(dir.file("a"), bytes);
    ASSERT_EQ(0, QzBackup::ScrambleArchive(dir.file("a")));
    const std::string scrambled = qztest::ReadFileBytes(dir.file("a"));
    ASSERT_EQ(scrambled.size(), bytes.size());
    EXPECT_NE(scrambled, bytes);
    // The same call undoes the first one, so there is no separate function for unscrambling.
    ASSERT_EQ(0, QzBackup::ScrambleArchive(dir.file("a")));
    EXPECT_EQ(bytes, qztest::ReadFileBytes(dir.file("a")));
    EXPECT_EQ(-1, QzBackup::ScrambleArchive(dir.file("missing")));

    qztest::WriteFileBytes(dir.file("empty"), "");
    // An empty file has nothing to change and counts as a success, unlike the missing one above.
    EXPECT_EQ(0, QzBackup::ScrambleArchive(dir.file("empty")));
}

TEST(ScrambleArchive, FailedWriteIsReported) {
    struct ShortWrite : QzPlatform::EnvWrapper {
        ShortWrite() : EnvWrapper(QzPlatform::DefaultEnv()) {}
        // Claims a single byte for each longer request and fails when one byte or none is asked
        // for. A caller that goes on with the rest after a short write therefore still meets an
        // error in the end.
        QzPlatform::IoCount PWrite(int, const void*, size_t n, QzPlatform::FileOffset) override { return n > 1 ? 1 : -1; }
    } failing;
    qztest::TempDir dir;
    qztest::WriteFileBytes(dir.file("a"), "some archive bytes");
    QzPlatform::SetEnv(&failing);
    const int result = QzBackup::ScrambleArchive(dir.file("a"));
    QzPlatform::SetEnv(nullptr);
    // A failed write has a code of its own, different from the -1 for a missing file.
    EXPECT_EQ(-4, result);
}

TEST(CopyListFiles, CopiesOnlyListFilesAndNeedsATarget) {
    qztest::TempDir from, to;
    qztest::WriteFileBytes(from.file("a.pl"), "A");
    qztest::WriteFileBytes(from.file("b.pl"), "");
    qztest::WriteFileBytes(from.file("c.txt"), "C");
    // Without a target the answer is 0, although the source folder has list files.
    EXPECT_EQ(0, QzBackup::CopyListFiles(from.path(), ""));
    ASSERT_EQ(1, QzBackup::CopyListFiles(from.path(), to.path()));
    // The whole map is compared: c.txt must be absent, and b.pl must be there although it is
    // empty.
    EXPECT_EQ((std::map<std::string, std::string>{{"a.pl", "A"}, {"b.pl", ""}}), FolderContents(to.path()));
}

}  // namespace

TEST(MakeTempFolder, WaitsForAFreeTickCount) {
    // The folders of the next few tick counts are taken (a quick earlier call,
    // a leftover): a new tick is taken until a name is free.
    qztest::TempDir work;
    // MakeTempFolder works below this path, in its temp folder.
    QzLib::Dir::SetQzPath(100, work.path());
    std::vector<std::string> taken;
    const uint32_t now = QzPlatform::GetTickCount();
    // Takes the current tick count and the 19 after it, so a call made at once finds its first
    // choice in use.
    for (uint32_t t = now; t < now + 20; ++t) {
        // The tick count is written as a signed number, so one above 2147483647 gives a name with
        // a minus sign.
        taken.push_back(work.path() + "temp\\" + std::to_string(static_cast<int>(t)));
        ASSERT_TRUE(QzLib::Dir::MakeDir(taken.back()));
    }
    const std::string folder = QzBackup::MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    // The name returned must be none of the 20 made here, as sharing such a folder would mix the
    // files of two calls.
    EXPECT_EQ(taken.end(), std::find(taken.begin(), taken.end(), folder));
    EXPECT_TRUE(QzPlatform::IsDirectory(folder));
    QzBackup::RemoveTempFolder(folder);
}
