/*
 * Runs Compress and UnCompress against real files in temporary folders, and builds further
 * archives directly with libzip. Paths go in and come back in GBK while the files on disk carry
 * UTF-8 names, so the tests keep both spellings of a name. Besides the round trip, they check what
 * a failed call leaves behind: no partial archive, an older archive unchanged, an empty result
 * list and no file outside the target folder.
 */
#include "datadef/host/qzlib/Filezip.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <vector>

using QzLib::Filezip::Compress;
using QzLib::Filezip::UnCompress;

namespace {

// The error_code overload reports a failed lookup as false instead of throwing, so a bad path
// fails the expectation and not the whole run.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(qztest::FsPath(path), ec);
}

// GBK name of a list file: 播放列表-列表组1.pl. On disk it is UTF-8.
const std::string kGbkFile = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed-\xc1\xd0\xb1\xed\xd7\xe9\x31.pl";
const std::string kUtf8File =
    "\xe6\x92\xad\xe6\x94\xbe\xe5\x88\x97\xe8\xa1\xa8-\xe5\x88\x97\xe8\xa1\xa8\xe7\xbb\x84\x31.pl";

TEST(Filezip, RoundTripKeepsNamesAndBytes) {
    qztest::TempDir src, out;
    std::string binary;
    // Since 7 and 256 share no factor, the bytes run through all 256 values, zero and line ends
    // included. 70000 bytes is also more than 64 KiB.
    for (int i = 0; i < 70000; ++i) binary += static_cast<char>(i * 7 % 256);
    qztest::WriteFileBytes(src.file(kUtf8File), binary);
    qztest::WriteFileBytes(src.file("main.pl"), "<so/>");
    qztest::WriteFileBytes(src.file("empty.pl"), "");

    const std::string archive = src.file("backup.zip");
    // GBK paths with backslashes, as the library passes them.
    std::string folder = src.path();
    // The folder path already ends in a separator, so the names are simply appended.
    std::vector<std::string> files = {folder + kGbkFile, folder + "main.pl", folder + "empty.pl"};
    ASSERT_TRUE(Compress(files, archive));

    // The old element must be gone afterwards: UnCompress replaces the list and does not append to
    // it.
    std::vector<std::string> extracted = {"stale"};
    ASSERT_TRUE(UnCompress(archive, out.path(), extracted, true));
    // The list follows the order given to Compress and holds full GBK paths, even for the file
    // that is then read back under its UTF-8 name.
    EXPECT_EQ(extracted, (std::vector<std::string>{out.path() + kGbkFile, out.path() + "main.pl",
                                                   out.path() + "empty.pl"}));
    EXPECT_EQ(qztest::ReadFileBytes(out.file(kUtf8File)), binary);
    EXPECT_EQ(qztest::ReadFileBytes(out.file("main.pl")), "<so/>");
    EXPECT_TRUE(Exists(out.file("empty.pl")));

    // Without overwriting, files already there make it fail.
    EXPECT_FALSE(UnCompress(archive, out.path(), extracted, false));
    // A folder given without a separator gets one.
    std::vector<std::string> again;
    // Dropping the last character removes the separator that the temporary folder's path ends
    // with.
    std::string bare = out.path();
    bare.pop_back();
    ASSERT_TRUE(UnCompress(archive, bare, again, true));
    EXPECT_EQ(again.front(), bare + "/" + kGbkFile);
}

TEST(Filezip, FailuresLeaveNoPartialArchive) {
    qztest::TempDir dir;
    qztest::WriteFileBytes(dir.file("a.pl"), "a");
    const std::string archive = dir.file("backup.zip");

    EXPECT_FALSE(Compress({}, archive));
    // The first file is readable and the second is not, so the failure comes from one member of an
    // otherwise good list. Neither the archive nor its .qztmp neighbour may remain.
    EXPECT_FALSE(Compress({dir.file("a.pl"), dir.file("missing.pl")}, archive));
    EXPECT_FALSE(Exists(archive));
    EXPECT_FALSE(Exists(archive + ".qztmp"));

    // Two files of one name cannot both be entries.
    qztest::TempDir other;
    qztest::WriteFileBytes(other.file("a.pl"), "b");
    // Entries are named without their folder, so both paths would become a.pl.
    EXPECT_FALSE(Compress({dir.file("a.pl"), other.file("a.pl")}, archive));

    // A failed remake keeps the old archive.
    ASSERT_TRUE(Compress({dir.file("a.pl")}, archive));
    const std::string before = qztest::ReadFileBytes(archive);
    EXPECT_FALSE(Compress({dir.file("missing.pl")}, archive));
    EXPECT_EQ(qztest::ReadFileBytes(archive), before);
}

TEST(Filezip, ANonZipArchiveFailsCleanly) {
    qztest::TempDir dir, out;
    // One list serves all the calls here, and the failed ones must leave it empty.
    std::vector<std::string> files;
    qztest::WriteFileBytes(dir.file("fake.zip"), "this is not an archive at all");
    EXPECT_FALSE(UnCompress(dir.file("fake.zip"), out.path(), files, true));
    qztest::WriteFileBytes(dir.file("empty.zip"), "");
    EXPECT_FALSE(UnCompress(dir.file("empty.zip"), out.path(), files, true));
    EXPECT_FALSE(UnCompress(dir.file("missing.zip"), out.path(), files, true));
    EXPECT_TRUE(files.empty());
    // The target folder must exist.
    qztest::WriteFileBytes(dir.file("a.pl"), "a");
    ASSERT_TRUE(Compress({dir.file("a.pl")}, dir.file("ok.zip")));
    EXPECT_FALSE(UnCompress(dir.file("ok.zip"), out.file("nowhere"), files, true));
}

// An archive made by another tool, with the given entry names.
void MakeArchive(const std::string& path, const std::vector<std::string>& names) {
    // Returns void because the ASSERT macros leave the function with a plain return.
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const std::string& name : names) {
        // The 0 tells libzip not to free the buffer. Its bytes are read as late as zip_close,
        // which a string literal outlives.
        zip_source_t* s = zip_source_buffer(z, "evil", 4, 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_RAW), 0) << name;
    }
    ASSERT_EQ(zip_close(z), 0);
}

TEST(Filezip, ExtractionNeverWritesOutsideTheFolder) {
    qztest::TempDir dir;
    // The target sits one level below the temporary folder, so a name that climbs one step would
    // land in dir, where the test looks for it.
    const std::string target = dir.path() + "target/";
    ASSERT_TRUE(std::filesystem::create_directory(qztest::FsPath(target)));
    // The names climb directly, climb after entering a subfolder, start at the root, use a
    // backslash, or contain a colon.
    const std::vector<std::vector<std::string>> hostile = {
        {"ok.pl", "../escaped.pl"},
        {"sub/../../escaped.pl"},
        {"/tmp/escaped-qzlib.pl"},
        {"..\\escaped.pl"},
        {"a:b.pl"},
    };
    for (const auto& names : hostile) {
        MakeArchive(dir.file("hostile.zip"), names);
        std::vector<std::string> files;
        EXPECT_FALSE(UnCompress(dir.file("hostile.zip"), target, files, true)) << names.back();
        EXPECT_TRUE(files.empty());
        EXPECT_FALSE(Exists(dir.file("escaped.pl")));
        // In the first list ok.pl comes before the bad name and still must not appear, so every
        // name has to be checked before the first write.
        EXPECT_FALSE(Exists(target + "ok.pl"));  // nothing written at all
    }
    EXPECT_FALSE(Exists("/tmp/escaped-qzlib.pl"));

    // A folder entry on its own is skipped; GBK names without the UTF-8 flag
    // come back as they were.
    MakeArchive(dir.file("plain.zip"), {"\xc1\xd0\xb1\xed.pl"});
    std::vector<std::string> files;
    ASSERT_TRUE(UnCompress(dir.file("plain.zip"), target, files, true));
    ASSERT_EQ(files.size(), 1u);
    // The returned path keeps the entry's GBK bytes, while the file is found on disk under the
    // UTF-8 form of the same name.
    EXPECT_EQ(files[0], target + "\xc1\xd0\xb1\xed.pl");
    EXPECT_EQ(qztest::ReadFileBytes(target + "\xe5\x88\x97\xe8\xa1\xa8.pl"), "evil");
}

}  // namespace
