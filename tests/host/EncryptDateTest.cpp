/*
 * Checks the encrypted-music test and the local date class. The first test writes small files into
 * a temporary folder and asks about each path twice, in quick and in full mode, so one table shows
 * where the two answers part. The second test compares a fresh DateTime with the C library's local
 * time and then checks its plain ranges.
 */
#include "datadef/host/qzlib/DateTime.h"
#include "datadef/host/qzlib/Encrypt.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// Builds 16 bytes: eight of magic, then version and length as 32-bit values, low byte first.
// Length 16 therefore ends the header exactly where the payload begins.
std::string Header(uint32_t version, uint32_t length) {
    std::string h = "QZENCAUD";
    for (uint32_t v : {version, length})
        for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
    return h;
}

TEST(Music_CheckIsEncryptedA, RecognisesOnlyTheContainerHeader) {
    qztest::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        bool quick, full;
    } cases[] = {
        {"enc.qza", Header(1, 16) + "payload", true, true},
        {"long-header.qza", Header(1, 24) + std::string(8, '\0'), true, true},
        {"header-past-end.qza", Header(1, 64), true, false},
        {"version2.qza", Header(2, 16), true, false},
        {"magic-only.qza", "QZENCAUD", true, false},
        {"plain.mp3", "ID3\x03\x00 some mp3 data", false, false},
        {"short.mp3", "QZ", false, false},
        {"empty.mp3", "", false, false},
    };
    // Quick mode accepts the magic alone. Full mode also turns down version 2 and a length beyond
    // the file, as when 16 bytes claim a header of 64.
    for (const Case& c : cases) {
        qztest::WriteFileBytes(dir.file(c.name), c.bytes);
        const std::string path = dir.file(c.name);
        EXPECT_EQ(Music_CheckIsEncryptedA(path.c_str(), CheckEncrypt_Quick), c.quick) << c.name;
        EXPECT_EQ(Music_CheckIsEncryptedA(path.c_str(), CheckEncrypt_Full), c.full) << c.name;
    }
    EXPECT_FALSE(Music_CheckIsEncryptedA(dir.file("missing").c_str(), CheckEncrypt_Quick));
    EXPECT_FALSE(Music_CheckIsEncryptedA(nullptr, CheckEncrypt_Quick));
}

TEST(DateTime, HoldsTheCurrentLocalDate) {
    std::time_t now = std::time(nullptr);
    const std::tm local = *std::localtime(&now);  // no other thread reads the clock here
    QzLib::Time::DateTime date;
    // Unless midnight passed between the two readings.
    if (date.GetDay() == local.tm_mday) {
        // The C struct counts months from 0 and years from 1900, while DateTime gives calendar
        // numbers.
        EXPECT_EQ(date.GetMonth(), local.tm_mon + 1);
        EXPECT_EQ(date.GetYear(), local.tm_year + 1900);
    }
    EXPECT_GE(date.GetMonth(), 1);
    EXPECT_LE(date.GetMonth(), 12);
    EXPECT_GE(date.GetDay(), 1);
    EXPECT_LE(date.GetDay(), 31);
}

}  // namespace
