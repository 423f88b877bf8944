/*
 * Pins down the folder and file helpers of QzLib::Dir: splitting paths, finding the data folders,
 * and creating, listing, renaming and clearing on a real disk. Results are mostly 1 or 0 with the
 * value in an output argument, and several checks make sure that a failed call overwrites what
 * that argument held. The disk tests work in temporary folders and build on their own earlier
 * steps, so the order of the calls within a test matters. The data folder test also changes the
 * environment and a path override, which outlive it unless put back.
 */
#include "datadef/host/qzlib/Dir.h"

#include "datadef/host/platform/Platform.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Dir = QzLib::Dir;

TEST(QzDir, PathParts) {
    struct Case {
        const char* path;
        int pathOk;
        const char* folder;
        const char* shortName;
        const char* stem;
    } cases[] = {
        {"C:\\a\\b.pl", 1, "C:\\a\\", "b.pl", "b"},
        {"/x/y/z.tar.gz", 1, "/x/y/", "z.tar.gz", "z.tar"},
        {"d\\e/f", 1, "d\\e/", "f", "f"},
        {"a\\.hidden", 1, "a\\", ".hidden", ".hidden"},
        {"name.pl", 0, "", "name.pl", "name"},
        {"folder\\", 1, "folder\\", "", ""},
        {"", 0, "", "", ""},
        // 0x81 0x5C is one character: its trail byte is no separator.
        {"a\\\x81\x5c.pl", 1, "a\\", "\x81\x5c.pl", "\x81\x5c"},
    };
    // Each call returns 1 only when its part is not empty: "folder\" has a folder but no name, so
    // it gives 1, 0, 0. The stem loses only what follows the last dot ("z.tar.gz" gives "z.tar"),
    // and a leading dot starts no extension.
    for (const Case& c : cases) {
        // A call that finds nothing must clear this, not leave it.
        std::string out = "stale";
        EXPECT_EQ(Dir::GetFilePath(c.path, out), c.pathOk) << c.path;
        EXPECT_EQ(out, c.folder) << c.path;
        EXPECT_EQ(Dir::GetShortFileName(c.path, out), *c.shortName ? 1 : 0) << c.path;
        EXPECT_EQ(out, c.shortName) << c.path;
        EXPECT_EQ(Dir::GetFileNameWithoutExtension(c.path, out), *c.stem ? 1 : 0) << c.path;
        EXPECT_EQ(out, c.stem) << c.path;
    }
}

TEST(QzDir, QzPathDefaultsAndOverrides) {
    qztest::TempDir dir;
    std::string home = dir.path() + "home";
    const char* old = std::getenv("QZDATA_HOME");
    // Copied before the variable is changed, since the text getenv points to may not survive that.
    // Afterwards the pointer only tells whether there was a value.
    std::string saved = old ? old : "";
    qztest::SetEnvVar("QZDATA_HOME", home.c_str());
    std::string out;
    ASSERT_EQ(Dir::GetQzPath(118, out), 1);
    EXPECT_EQ(out, home + "/playlist/");
    EXPECT_TRUE(QzPlatform::IsDirectory(out));  // made on first use
    ASSERT_EQ(Dir::GetQzPath(100, out), 1);
    EXPECT_EQ(out, home + "/work/");
    // A number with no folder fails and empties the output.
    EXPECT_EQ(Dir::GetQzPath(7, out), 0);
    EXPECT_EQ(out, "");

    Dir::SetQzPath(118, "D:\\lists");
    ASSERT_EQ(Dir::GetQzPath(118, out), 1);
    // The missing separator is added in the style of the path, here a backslash; the path below
    // already ends in one and stays as it is.
    EXPECT_EQ(out, "D:\\lists\\");
    Dir::SetQzPath(118, "/srv/pl/");
    Dir::GetQzPath(118, out);
    EXPECT_EQ(out, "/srv/pl/");
    // An empty path drops the override, so the default under QZDATA_HOME applies again.
    Dir::SetQzPath(118, "");
    Dir::GetQzPath(118, out);
    EXPECT_EQ(out, home + "/playlist/");

    qztest::SetEnvVar("QZDATA_HOME", old ? saved.c_str() : nullptr);
}

TEST(QzDir, FileOperations) {
    qztest::TempDir dir;
    const std::string base = dir.path();
    qztest::WriteFileBytes(dir.file("a.pl"), "A");
    qztest::WriteFileBytes(dir.file("b.PL"), "B");
    EXPECT_EQ(Dir::IsExistFile(base + "a.pl"), 1);
    EXPECT_EQ(Dir::IsExistFile(base), 1);  // a folder counts
    EXPECT_EQ(Dir::IsExistFile(base + "none"), 0);
    EXPECT_EQ(Dir::IsExistFile(""), 0);

    // Starts at a value neither call may leave behind: success writes 1.0, failure writes 0.0.
    double size = -1;
    EXPECT_EQ(Dir::GetFileSize(base + "a.pl", size), 1);
    EXPECT_EQ(size, 1.0);
    EXPECT_EQ(Dir::GetFileSize(base + "none", size), 0);
    EXPECT_EQ(size, 0.0);

    // Rename within the folder; never over another file; no path in the name.
    EXPECT_EQ(Dir::RenameFile(base + "a.pl", "b.PL"), 0);
    EXPECT_EQ(Dir::RenameFile(base + "a.pl", "..\\x.pl"), 0);
    ASSERT_EQ(Dir::RenameFile(base + "a.pl", "c.pl"), 1);
    EXPECT_EQ(qztest::ReadFileBytes(dir.file("c.pl")), "A");
    EXPECT_EQ(Dir::IsExistFile(base + "a.pl"), 0);

    // Like the rename, a move refuses a target that exists. The content "A" goes from a.pl to c.pl
    // and back, ready for the copies below.
    EXPECT_EQ(Dir::MoveFileA(base + "c.pl", base + "b.PL"), 0);
    ASSERT_EQ(Dir::MoveFileA(base + "c.pl", base + "a.pl"), 1);
    // The last argument decides about an existing target: 1 refuses and leaves "B" in place, 0
    // overwrites it with "A".
    EXPECT_EQ(Dir::CopyFileA(base + "a.pl", base + "b.PL", 1), 0);
    EXPECT_EQ(qztest::ReadFileBytes(dir.file("b.PL")), "B");
    ASSERT_EQ(Dir::CopyFileA(base + "a.pl", base + "b.PL", 0), 1);
    EXPECT_EQ(qztest::ReadFileBytes(dir.file("b.PL")), "A");
    ASSERT_EQ(Dir::RemoveFile(base + "b.PL"), 1);
    EXPECT_EQ(Dir::RemoveFile(base + "b.PL"), 0);
}

TEST(QzDir, FoldersListingAndClearing) {
    qztest::TempDir dir;
    const std::string top = dir.path() + "t\\u\\v";  // several missing levels
    ASSERT_EQ(Dir::MakeDir(top), 1);
    // A folder that is already there counts as success, with or without the closing separator.
    EXPECT_EQ(Dir::MakeDir(top + "\\"), 1);
    const std::string folder = top + "\\";
    qztest::WriteFileBytes(dir.file("t/u/v/x.pl"), "");
    qztest::WriteFileBytes(dir.file("t/u/v/A.PL"), "1");
    qztest::WriteFileBytes(dir.file("t/u/v/notes.txt"), "2");
    qztest::WriteFileBytes(dir.file("t/u/v/.x.pl.qztmp.1.2"), "3");
    ASSERT_EQ(Dir::MakeDir(folder + "CDList"), 1);
    qztest::WriteFileBytes(dir.file("t/u/v/CDList/deep.pl"), "4");

    std::vector<std::string> dirs, files;
    // The last argument 1 asks for full paths, 0 for bare names. "pl" also matches A.PL, which
    // sorts first by byte value, and deep.pl is absent because inner folders are named but not
    // entered.
    ASSERT_EQ(Dir::FindDirAndFile(dirs, files, folder, {"pl"}, 1), 1);
    EXPECT_EQ(files, (std::vector<std::string>{folder + "A.PL", folder + "x.pl"}));
    EXPECT_EQ(dirs, std::vector<std::string>{folder + "CDList"});
    ASSERT_EQ(Dir::FindDirAndFile(dirs, files, top, {"*.txt", ".pl"}, 0), 1);
    EXPECT_EQ(files, (std::vector<std::string>{"A.PL", "notes.txt", "x.pl"}));
    ASSERT_EQ(Dir::FindDirAndFile(dirs, files, top, {}, 0), 1);
    // No filter lists every file except .x.pl.qztmp.1.2, so three of the four.
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(Dir::FindDirAndFile(dirs, files, folder + "none", {}, 1), 0);
    EXPECT_TRUE(files.empty());

    // A folder that still holds something is not removed.
    EXPECT_EQ(Dir::DeleteDir(folder), 0);
    EXPECT_EQ(Dir::ClearDir(folder, "*.txt"), 1);
    EXPECT_EQ(Dir::IsExistFile(folder + "notes.txt"), 0);
    EXPECT_EQ(Dir::IsExistFile(folder + "x.pl"), 1);
    // Clearing must remove read-only files too.
    QzPlatform::SetReadOnly(folder + "x.pl", true);
    EXPECT_EQ(Dir::ClearDir(folder, ""), 1);
    ASSERT_EQ(Dir::FindDirAndFile(dirs, files, folder, {}, 1), 1);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(Dir::IsExistFile(folder + "CDList\\deep.pl"), 1);  // folders inside are left
    ASSERT_EQ(Dir::ClearDir(folder + "CDList", ""), 1);
    ASSERT_EQ(Dir::DeleteDir(folder + "CDList"), 1);
    // Since a folder that holds something is refused, success here shows that the clearing also
    // took the dot file that the listings leave out.
    ASSERT_EQ(Dir::DeleteDir(folder), 1);
    EXPECT_EQ(Dir::IsExistFile(top), 0);
    EXPECT_EQ(Dir::MakeDir(""), 0);
}

// "*" takes any run, "?" one character (a double-byte one whole).
TEST(QzDir, ClearDirWildcards) {
    // The lists below name the files that survive, not those removed. "?.txt" takes a.txt and the
    // double-byte name but leaves ab.txt; "*.t?t" leaves x.tx, as "?" needs a character to match.
    const std::vector<std::string> names = {"a.txt", "ab.txt", "b.pl", "\xd6\xdc.txt", "x.tx"};
    // Listed in byte order.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"?.txt", {"ab.txt", "b.pl", "x.tx"}},
        {"a*", {"b.pl", "x.tx", "\xd6\xdc.txt"}},
        {"*.t?t", {"b.pl", "x.tx"}},
        {"*b*t", {"a.txt", "b.pl", "x.tx", "\xd6\xdc.txt"}},
        {"b.pl", {"a.txt", "ab.txt", "x.tx", "\xd6\xdc.txt"}},
        {"*", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // A new folder for each pattern, so that one clearing cannot affect the next.
        qztest::TempDir dir;
        for (const std::string& name : names) ASSERT_TRUE(QzPlatform::WriteFileAtomic(dir.path() + name, "x"));
        EXPECT_EQ(Dir::ClearDir(dir.path(), c.first), 1);
        std::vector<std::string> dirs, files;
        ASSERT_EQ(Dir::FindDirAndFile(dirs, files, dir.path(), {}, 0), 1);
        EXPECT_EQ(files, c.second);
    }
}
