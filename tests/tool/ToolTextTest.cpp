// The tool's text edge on its own: the library's GBK shown as UTF-8 and
// fitted to columns, against the library's own conversion.

#include "Text.h"

#include "datadef/QzDataDef.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// What a text must show as: the library's conversion of the whole text; when
// that fails, ASCII as it is, each double-byte character that the library
// converts alone converted, any other byte as \xNN.
std::string Shown(const std::string& gbk) {
    std::string out;
    if (QzPlatform::GbkToUtf8(gbk, out)) return out;
    out.clear();
    for (size_t i = 0; i < gbk.size();) {
        const unsigned char c = static_cast<unsigned char>(gbk[i]);
        std::string piece;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (i + 1 < gbk.size() && QzPlatform::GbkToUtf8(gbk.substr(i, 2), piece)) {
            out += piece;
            i += 2;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
            ++i;
        }
    }
    return out;
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

// Every pair of bytes, alone and between ASCII: characters, lone lead bytes
// before ASCII, bytes that are never text.
TEST(ToolText, EveryTwoBytesShowAsTheLibraryConvertsThem) {
    std::vector<std::string> wrong;
    for (int c = 0; c < 256; ++c) {
        for (int t = 0; t < 256; ++t) {
            const std::string pair{static_cast<char>(c), static_cast<char>(t)};
            for (const std::string& text : {pair, "a" + pair + "z"}) {
                std::string appended = "pre|";
                qzlist::AppendUtf8(appended, text);
                if (appended != "pre|" + Shown(text) && wrong.size() < 10) wrong.push_back(Hex(text));
            }
        }
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " texts, the first: " << wrong[0];
}

// Texts of every kind of piece, fitted to every width up to past their own:
// the same as fitting their UTF-8, and exactly that many columns.
TEST(ToolText, ConvertingAndFittingInOnePassMatchesFittingTheUtf8) {
    const std::vector<std::string> pieces{
        "a", "Z", " ", "\t", std::string(1, '\0'), "\x01", "\x7F",  // ASCII, some of no width
        "\xB2\xA5", "\xA1\xA1", "\xA3\xC1",                         // 播, ideographic space, fullwidth A
        "\xA8\xA6", "\xA2\xE3", "\x81\x40", "\xAA\xA1",             // é, €, 丂, user-defined area
        "\x80", "\xFF", "\xB2", "\x81\x30\x81\x30", "\xB2\x7F",     // not text alone, four-byte, lead + ASCII
        "Rain Summer Shadow", "0123456\t89abcdef", "xyzxyzx\x7Fxyzxyzxyz",  // runs, one with a control inside
    };
    std::mt19937 random(15);
    for (int trial = 0; trial < 3000; ++trial) {
        std::string gbk;
        const int n = static_cast<int>(random() % 10);
        for (int k = 0; k < n; ++k) {
            if (random() % 4 == 0) {
                gbk += static_cast<char>(0x81 + random() % 0x7E);  // any double-byte code
                gbk += static_cast<char>(0x40 + random() % 0xBF);
            } else {
                gbk += pieces[random() % pieces.size()];
            }
        }
        const std::string utf8 = Shown(gbk);
        const size_t widest = qzlist::DisplayWidth(utf8) + 2;
        for (size_t width = 0; width <= widest; ++width) {
            std::string fitted = "pre|";
            qzlist::AppendFitUtf8(fitted, gbk, width);
            ASSERT_EQ("pre|" + qzlist::Fit(utf8, width), fitted) << Hex(gbk) << "width " << width;
            ASSERT_EQ(width, qzlist::DisplayWidth(fitted.substr(4))) << Hex(gbk) << "width " << width;
        }
    }
}

TEST(ToolText, AWideTextIsCutAtACharacterAndEndsInAnEllipsis) {
    struct Case {
        const char* gbk;
        size_t width;
        const char* shown;
    };
    const Case cases[] = {
        {"abcdef", 4, "abc…"},
        {"ab", 4, "ab  "},
        {"\xC7\xE7\xCC\xEC\xC7\xE7\xCC\xEC", 5, "晴天…"},  // 晴天晴天: 8 columns
        {"\xC7\xE7\xCC\xEC\xC7\xE7\xCC\xEC", 4, "晴… "},   // no half of a wide character
        {"\xC7\xE7\xCC\xEC", 4, "晴天"},
        {"x", 0, ""},
        {"", 2, "  "},
    };
    for (const Case& c : cases) {
        std::string out;
        qzlist::AppendFitUtf8(out, c.gbk, c.width);
        EXPECT_EQ(c.shown, out) << c.gbk << " in " << c.width;
    }
}

}  // namespace
