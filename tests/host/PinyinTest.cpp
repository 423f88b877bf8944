#include "datadef/host/qzlib/Pinyin.h"

#include "datadef/host/platform/Platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace U = QzLib::utility;

namespace {

std::string Gbk(const char* utf8) {
    std::string gbk;
    EXPECT_TRUE(QzPlatform::Utf8ToGbk(utf8, gbk)) << utf8;
    return gbk;
}

struct Romanised {
    std::string initials;
    std::string full;
    std::vector<int> offsets;
};

// The call pattern of the search: a 1024-byte buffer and 512 offsets.
Romanised Romanise(const std::string& gbk) {
    char buffer[1024];
    int offsets[512];
    Romanised r;
    int n = U::GetFirstLetter(buffer, gbk.c_str(), offsets, 512);
    r.initials = buffer;
    EXPECT_EQ(n, static_cast<int>(r.initials.size()));
    r.offsets.assign(offsets, offsets + n);
    int len = U::ChStringToPinyin(buffer, gbk.c_str(), 1024);
    r.full = buffer;
    EXPECT_EQ(len, static_cast<int>(r.full.size()));
    return r;
}

}  // namespace

TEST(QzPinyin, NamesAndMixedText) {
    struct Case {
        const char* utf8;
        const char* initials;
        const char* full;
        std::vector<int> offsets;
    } cases[] = {
        {"周杰伦", "zjl", "zhoujielun", {0, 4, 7}},
        {"王菲", "wf", "wangfei", {0, 4}},
        {"陈奕迅", "cyx", "chenyixun", {0, 4, 6}},
        {"张学友", "zxy", "zhangxueyou", {0, 5, 8}},
        {"邓紫棋", "dzq", "dengziqi", {0, 4, 6}},
        {"绿", "l", "lv", {0}},                       // ü is written v
        {"S.H.E", "she", "she", {0, 1, 2}},          // punctuation gives nothing
        {"Beyond 光辉岁月", "beyondghsy", "beyondguanghuisuiyue", {0, 1, 2, 3, 4, 5, 6, 11, 14, 17}},
        {"2002年的第一场雪", "2002nddycx", "2002niandediyichangxue",
         {0, 1, 2, 3, 4, 8, 10, 12, 14, 19}},
        {"ＡＢ１", "ab1", "ab1", {0, 1, 2}},          // full-width forms
        {"周・杰", "zj", "zhoujie", {0, 4}},          // a symbol gives nothing
        {"〇", "l", "ling", {0}},
        {"㐀周", "qz", "qiuzhou", {0, 3}},           // a four-byte GB18030 character
        {"", "", "", {}},
    };
    for (const Case& c : cases) {
        Romanised r = Romanise(Gbk(c.utf8));
        EXPECT_EQ(r.initials, c.initials) << c.utf8;
        EXPECT_EQ(r.full, c.full) << c.utf8;
        EXPECT_EQ(r.offsets, c.offsets) << c.utf8;
    }
}

TEST(QzPinyin, SkipsBytesThatAreNoCharacter) {
    // A lone lead byte before ASCII, a lead byte at the end, bytes 0x80 and 0xFF.
    std::string text = "a\x81" " b\x80\xff" + Gbk("周") + "\xd6";
    Romanised r = Romanise(text);
    EXPECT_EQ(r.initials, "abz");
    EXPECT_EQ(r.full, "abzhou");
    EXPECT_EQ(r.offsets, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(U::GetFirstLetter(nullptr, "x", nullptr, 4), 0);
    char buffer[4] = "zz";
    EXPECT_EQ(U::GetFirstLetter(buffer, nullptr, nullptr, 3), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(QzPinyin, BuffersAreNeverOverrun) {
    std::string zjl = Gbk("周杰伦周杰伦");
    char buffer[16];
    int offsets[8];
    for (int& o : offsets) o = -7;
    std::fill(std::begin(buffer), std::end(buffer), '#');
    // Three offsets: three initials, the rest of the text cut.
    EXPECT_EQ(U::GetFirstLetter(buffer, zjl.c_str(), offsets, 3), 3);
    EXPECT_STREQ(buffer, "zjl");
    EXPECT_EQ(offsets[2], 7);
    EXPECT_EQ(offsets[3], -7);
    EXPECT_EQ(buffer[4], '#');
    // No offsets array: initials still bounded by the count.
    EXPECT_EQ(U::GetFirstLetter(buffer, zjl.c_str(), nullptr, 5), 5);
    EXPECT_STREQ(buffer, "zjlzj");

    // A full pinyin that does not fit is cut at a syllable's edge.
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(U::ChStringToPinyin(buffer, zjl.c_str(), 9), 7);
    EXPECT_STREQ(buffer, "zhoujie");
    EXPECT_EQ(buffer[8], '#');
    EXPECT_EQ(U::ChStringToPinyin(buffer, zjl.c_str(), 11), 10);
    EXPECT_STREQ(buffer, "zhoujielun");
    EXPECT_EQ(U::ChStringToPinyin(buffer, zjl.c_str(), 1), 0);
    EXPECT_STREQ(buffer, "");
    buffer[0] = '#';
    EXPECT_EQ(U::ChStringToPinyin(buffer, zjl.c_str(), 0), 0);
    EXPECT_EQ(buffer[0], '#');

    // A field far longer than the search buffers.
    std::string longText;
    for (int i = 0; i < 400; ++i) longText += Gbk("张");
    Romanised r = Romanise(longText);
    EXPECT_EQ(r.initials.size(), 400u);
    EXPECT_EQ(r.full.size(), 1020u);  // 204 whole "zhang" in 1023 bytes
    EXPECT_EQ(r.offsets[399], 399 * 5);
}

TEST(QzPinyin, FindPinyinAndSyllableStarts) {
    // The matcher's walk: a query hits when it starts where a syllable does.
    Romanised r = Romanise(Gbk("周杰"));
    auto hits = [&](const char* query) {
        bool flag = true;
        int at = U::FindPinyin(r.full.c_str(), query, flag);
        EXPECT_EQ(flag, at >= 0);
        if (at < 0) return false;
        for (int o : r.offsets) {
            if (o == at) return true;
            if (o > at) break;
        }
        return false;
    };
    EXPECT_TRUE(hits("zhou"));
    EXPECT_TRUE(hits("zhoujie"));
    EXPECT_TRUE(hits("jie"));
    EXPECT_FALSE(hits("houj"));
    EXPECT_FALSE(hits("xyz"));
    bool flag = true;
    EXPECT_LT(U::FindPinyin("abc", "", flag), 0);
    EXPECT_FALSE(flag);
    EXPECT_LT(U::FindPinyin(nullptr, "a", flag), 0);
    EXPECT_EQ(U::FindPinyin("abcabc", "ca", flag), 2);
}

TEST(QzPinyin, OneWalkGivesWhatTheTwoCallsGive) {
    // Random GBK text, long enough now and then to be cut by either limit,
    // with limits small and large.
    std::mt19937 rng(3);
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const uint32_t n = below(8) == 0 ? 200 + below(900) : below(12);
        for (uint32_t i = 0; i < n; ++i) {
            switch (below(4)) {
                case 0: text += static_cast<char>('A' + below(58)); break;
                case 1: text += " 7-"[below(3)]; break;
                default:
                    text += static_cast<char>(0xB0 + below(0x27));
                    text += static_cast<char>(0xA1 + below(0x5E));
            }
        }
        const int offsetCount = below(3) == 0 ? static_cast<int>(below(20)) : 512;
        const int pinyinSize = below(3) == 0 ? static_cast<int>(below(40)) : 1024;
        std::vector<char> letters1(offsetCount + 1, 'x'), letters2(offsetCount + 1, 'x');
        std::vector<int> offsets1(offsetCount + 1, -7), offsets2(offsetCount + 1, -7);
        std::vector<char> full1(pinyinSize + 1, 'x'), full2(pinyinSize + 1, 'x');
        const int count1 = U::GetFirstLetter(letters1.data(), text.c_str(), offsets1.data(), offsetCount);
        U::ChStringToPinyin(full1.data(), text.c_str(), pinyinSize);
        const int count2 = U::GetFirstLetterAndPinyin(letters2.data(), offsets2.data(), offsetCount,
                                                      full2.data(), pinyinSize, text.c_str());
        ASSERT_EQ(count1, count2) << "text of " << text.size() << " bytes";
        ASSERT_EQ(letters1, letters2);
        ASSERT_EQ(offsets1, offsets2);
        ASSERT_EQ(full1, full2) << "pinyin buffer of " << pinyinSize;
    }
}
