/*
 * Checks the encryption answer of CLocalResource against small files written to a temporary
 * directory. Each case sets a path on a fresh resource and compares the answer with a fixed 0 or
 * 1; a missing file and an empty path both count as not encrypted.
 */
#include <gtest/gtest.h>

#include <string>

#include "datadef/song/NetResource.h"
#include "support/TempDir.h"

namespace {

// Both numbers go out low byte first, so Header(1, 16) is the eight magic characters, then 01 00
// 00 00 and 10 00 00 00: 16 bytes in all.
std::string Header(uint32_t version, uint32_t length) {
    std::string h = "QZENCAUD";
    for (uint32_t v : {version, length}) {
        for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return h;
}

}  // namespace

TEST(LocalResourceEncryptTest, AnswerIsTheHostLibrarysForThePathAndAction) {
    qztest::TempDir dir;
    const std::string good = dir.file("good.qzm");
    const std::string badVersion = dir.file("v2.qzm");
    const std::string plain = dir.file("plain.mp3");
    qztest::WriteFileBytes(good, Header(1, 16) + "audio");
    qztest::WriteFileBytes(badVersion, Header(2, 16) + "audio");
    qztest::WriteFileBytes(plain, "ID3\x03 not encrypted");

    const struct {
        std::string path;
        bool act;
        int expected;
    } cases[] = {
        {good, false, 1},       {good, true, 1},
        // Only the full check reads past the magic: the action reaches the host.
        {badVersion, false, 1}, {badVersion, true, 0},
        {plain, false, 0},      {plain, true, 0},
        {dir.file("missing.qzm"), true, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        CLocalResource r;
        r.SetPath(c.path);
        EXPECT_EQ(r.CheckIsEncrypted(c.act), c.expected) << c.path << " act " << c.act;
    }
}
