// The library's own rule for valid GB text, and the conversion of other
// programs' charsets. Both hold on every build: the rule, not the system's
// table, decides which names are valid.

#include "datadef/host/platform/CharsetImpl.h"
#include "datadef/host/platform/CodePageImpl.h"
#include "datadef/host/platform/Platform.h"

#include <gtest/gtest.h>

#include <string>

namespace QP = QzPlatform;

namespace {

bool FourByte() { return QP::GetGbCodePage() == 54936; }

}  // namespace

// Every well-formed two-byte code is a character on every build (the
// user-defined areas too), and it converts there and back unchanged.
TEST(CodePageRule, EveryTwoByteCodeConvertsBothWays) {
    int failures = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
            ASSERT_TRUE(QP::IsValidGb(gbk.data(), gbk.size(), FourByte()));
            std::u16string wide;
            std::string back;
            if (!QP::GbkToUtf16(gbk, wide) || !QP::Utf16ToGbk(wide, back) || back != gbk) {
                if (++failures <= 5) ADD_FAILURE() << std::hex << lead << ' ' << trail;
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(CodePageRule, RefusesWhatNoBuildTakes) {
    const char* bad[] = {
        "\x80",              // the euro sign of one system's table only
        "\xff",              // no lead byte
        "a\x81",             // a lead byte cut
        "\x81\x7f",          // 0x7F is no trail byte
        "\x81\xff",
        "\x81\x30\x81",      // a four-byte sequence cut
        "\x84\x31\xa5\x30",  // past U+FFFF in the BMP range
        "\x82\x35\x90\x37",  // U+9FB4, which GB18030 writes in two bytes
        "\x84\x31\x82\x36",  // U+FE10, likewise
        "\xe3\x32\x9a\x36",  // past U+10FFFF
    };
    for (const char* text : bad) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        EXPECT_FALSE(QP::IsValidGb(text, std::char_traits<char>::length(text), true));
        std::string out;
        EXPECT_FALSE(QP::GbkToUtf8(text, out));
    }
    // Four-byte sequences are characters only with GB18030.
    const std::string four = "\x81\x30\x81\x30";  // U+0080
    EXPECT_TRUE(QP::IsValidGb(four.data(), four.size(), true));
    EXPECT_FALSE(QP::IsValidGb(four.data(), four.size(), false));
    std::string utf8;
    EXPECT_EQ(QP::GbkToUtf8(four, utf8), FourByte());
    if (FourByte()) {
        EXPECT_EQ(utf8, "\xc2\x80");
    }
}

// The edges of the four-byte ranges, where the rule and GB18030 must agree.
TEST(CodePageRule, FourByteEdges) {
    if (!FourByte()) GTEST_SKIP() << "no GB18030 on this system";
    const std::pair<const char*, const char*> cases[] = {
        {"\x82\x35\x90\x36", "\xe9\xbe\xb3"},      // U+9FB3, before the first hole
        {"\x82\x35\x91\x35", "\xe9\xbe\xbc"},      // U+9FBC, after it
        {"\x84\x31\x82\x35", "\xef\xb8\x8f"},      // U+FE0F, before the second
        {"\x84\x31\x83\x36", "\xef\xb8\x9a"},      // U+FE1A, after it
        {"\x84\x31\xa4\x39", "\xef\xbf\xbf"},      // U+FFFF
        {"\x90\x30\x81\x30", "\xf0\x90\x80\x80"},  // U+10000
        {"\xe3\x32\x9a\x35", "\xf4\x8f\xbf\xbf"},  // U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.first)));
        EXPECT_TRUE(QP::IsValidGb(c.first, 4, true));
        std::string utf8, back;
        ASSERT_TRUE(QP::GbkToUtf8(c.first, utf8));
        EXPECT_EQ(utf8, c.second);
        ASSERT_TRUE(QP::Utf8ToGbk(utf8, back));
        EXPECT_EQ(back, c.first);
    }
}

// Text of other programs: each byte no character takes is one "?".
TEST(CodePageCharsets, LenientConversionMarksBadBytes) {
    struct Case {
        const char* charset;
        std::string in;
        std::string out;
        size_t replaced;
    };
    const Case cases[] = {
        {"GB18030", "a\xd6\xdc\xff" "b", "a\xe5\x91\xa8?b", 1},
        {"gbk", "\xff\xd6", "??", 2},
        {"WINDOWS-1252", "caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac", 0},
        {"ISO-8859-5", "\xb6", "\xd0\x96", 0},
        {"KOI8-R", "\xc1", "\xd0\xb0", 0},
        {"SHIFT_JIS", "\x82\xa0" "a", "\xe3\x81\x82" "a", 0},
        {"BIG5", "\xa4\xa4\xa4", "\xe4\xb8\xad?", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        ASSERT_TRUE(QP::CanConvertToUtf8(c.charset));
        std::string out;
        size_t replaced = 0;
        ASSERT_TRUE(QP::ToUtf8Lenient(c.charset, c.in, out, replaced));
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(replaced, c.replaced);
    }
    std::string out = "stale";
    size_t replaced = 0;
    EXPECT_FALSE(QP::CanConvertToUtf8("NO-SUCH-CHARSET"));
    EXPECT_FALSE(QP::ToUtf8Lenient("NO-SUCH-CHARSET", "a", out, replaced));
    EXPECT_EQ(out, "");
}
