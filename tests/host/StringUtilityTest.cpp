/*
 * Checks the string helpers for formatting, case, splitting, replacing, trimming and file names,
 * mostly on GBK text. The recurring danger is a two-byte character whose second byte looks like a
 * letter, a backslash or a "|", which must not be treated as one. The table-driven cases run each
 * input through one helper and compare the complete result.
 */
#include "datadef/host/qzlib/StringUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SU = QzLib::StringUtility;

namespace {

using Pieces = std::vector<std::string>;

TEST(StringUtility, FormatAnyLength) {
    EXPECT_EQ(SU::Format("%s%d", "list", 12), "list12");
    // Long enough to overflow a typical fixed buffer, so the result has to be sized from the text.
    const std::string long_(5000, 'x');
    EXPECT_EQ(SU::Format("[%s]", long_.c_str()), "[" + long_ + "]");
    EXPECT_EQ(SU::Format("%s", ""), "");
}

TEST(StringUtility, Str2LowerKeepsDoubleByteCharacters) {
    // 0xB0 0x41 is one GBK character whose trail byte is "A".
    EXPECT_EQ(SU::Str2Lower("C:\\PlayList\\\xb0\x41Z.PL"), "c:\\playlist\\\xb0\x41z.pl");
    EXPECT_EQ(SU::Str2Lower(""), "");
}

TEST(StringUtility, TokenizeDropsEmptyPieces) {
    struct Case {
        std::string text, delimiters;
        Pieces pieces;
    } cases[] = {
        {"MP3|WMA|APE", "|", {"MP3", "WMA", "APE"}},
        {"|a||b|", "|", {"a", "b"}},
        {"", "|", {}},
        {"|||", "|", {}},
        {"a,b;c", ",;", {"a", "b", "c"}},
        {"single", "|", {"single"}},
        // 0x81 0x7C is one character: its trail byte is not a delimiter.
        {"\x81\x7c|x", "|", {"\x81\x7c", "x"}},
    };
    for (const Case& c : cases) {
        // Old content must be dropped, not added to, and the returned count has to match the
        // pieces.
        Pieces out = {"stale"};
        EXPECT_EQ(SU::Tokenize(c.text, c.delimiters, out), static_cast<int>(c.pieces.size()));
        EXPECT_EQ(out, c.pieces) << c.text;
    }
}

// Unlike Tokenize, the separator is one whole string and empty pieces are kept: "a->->b" gives
// three. Empty text still gives none, and an empty separator leaves the text in one piece.
TEST(StringUtility, TokenizeExSplitsAtEverySeparator) {
    struct Case {
        std::string text, separator;
        Pieces pieces;
    } cases[] = {
        {"\xb2\xa5\xb7\xc5->\xc1\xd0\xb1\xed\x31->x", "->", {"\xb2\xa5\xb7\xc5", "\xc1\xd0\xb1\xed\x31", "x"}},
        {"http://a/p.jpg&&/local/p.jpg", "&&", {"http://a/p.jpg", "/local/p.jpg"}},
        {"&&/local/p.jpg", "&&", {"", "/local/p.jpg"}},
        {"a->->b", "->", {"a", "", "b"}},
        {"a->", "->", {"a", ""}},
        {"plain", "->", {"plain"}},
        {"", "->", {}},
        {"a-b>c", "->", {"a-b>c"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        Pieces out = {"stale"};
        EXPECT_EQ(SU::TokenizeEx(c.text, c.separator, out), static_cast<int>(c.pieces.size()));
        EXPECT_EQ(out, c.pieces) << c.text;
    }
}

TEST(StringUtility, ReplaceAndTrim) {
    std::string s = "zhou jie lun";
    // A modifiable string is changed and returned; a const one, below, gives a new string and
    // stays as it was.
    EXPECT_EQ(SU::Replace(s, " ", ""), "zhoujielun");
    EXPECT_EQ(s, "zhoujielun");  // changed in place
    const std::string c = "aaa";
    EXPECT_EQ(SU::Replace(c, "a", "aa"), "aaaaaa");  // no rescanning
    EXPECT_EQ(c, "aaa");
    EXPECT_EQ(SU::Replace(std::string("abc"), "", "x"), "abc");
    // The "\\" inside 0x81 0x5C is part of a character, not a separator.
    EXPECT_EQ(SU::Replace(std::string("\x81\x5c\\x"), "\\", "/"), "\x81\x5c/x");

    EXPECT_EQ(SU::Trim("  \t jay \r\n"), "jay");
    EXPECT_EQ(SU::Trim(" \t "), "");
    EXPECT_EQ(SU::Trim("a b"), "a b");
}

TEST(StringUtility, IsValidPathRefusesWhatCannotBeAFileName) {
    const std::string good[] = {
        "\xc4\xac\xc8\xcf\xc1\xd0\xb1\xed",  // 默认列表
        "my list",
        "a.b",
        ".hidden",
        "list (2)",
        "\x81\x5c\x81\x7c",  // trail bytes "\\" and "|" are not those characters
        "COM0",
        "console",
        std::string(255, 'x'),
    };
    // Device names are refused by exact match, so "COM0" and "console" pass while "nul.txt" fails,
    // as an extension does not hide the name.
    for (const std::string& name : good) EXPECT_EQ(SU::IsValidPath(name), 1) << name;

    const std::string bad[] = {
        "", ".", "..", "a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b",
        std::string("a\x01" "b"), "a\tb", std::string("a\0b", 3), "a\x7f", "name.", "name ",
        "CON", "con", "nul.txt", "Com1", "LPT9.pl", "aux ",
        std::string(256, 'x'),
        "ab\xb0",  // cut in the middle of a character
    };
    for (const std::string& name : bad) EXPECT_EQ(SU::IsValidPath(name), 0) << name;

    // 85 Chinese characters are 170 GBK bytes but 255 UTF-8 bytes: still fits;
    // one more does not.
    std::string chinese;
    // The limit is 255 bytes of UTF-8, the form used on disk: 85 characters of three bytes fit
    // exactly, and one more makes 258.
    for (int i = 0; i < 85; ++i) chinese += "\xb2\xa5";
    EXPECT_EQ(SU::IsValidPath(chinese), 1);
    EXPECT_EQ(SU::IsValidPath(chinese + "\xb2\xa5"), 0);
}

}  // namespace
