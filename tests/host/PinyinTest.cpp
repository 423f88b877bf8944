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
        {"周·杰", "zj", "zhoujie", {0, 4}},          // a symbol gives nothing
        {"〇", "l", "ling", {0}},
        {"", "", "", {}},
    };
    for (const Case& c : cases) {
        Romanised r = Romanise(Gbk(c.utf8));
        EXPECT_EQ(r.initials, c.initials) << c.utf8;
        EXPECT_EQ(r.full, c.full) << c.utf8;
        EXPECT_EQ(r.offsets, c.offsets) << c.utf8;
    }
}

// Needs code page 54936: U+3400 and U+30FB have no two-byte code.
TEST(QzPinyin, FourByteGb18030Character) {
    Romanised r = Romanise(Gbk("㐀周"));
    EXPECT_EQ(r.initials, "qz");
    EXPECT_EQ(r.full, "qiuzhou");
    EXPECT_EQ(r.offsets, (std::vector<int>{0, 3}));
    r = Romanise(Gbk("周・杰"));  // a four-byte symbol gives nothing
    EXPECT_EQ(r.initials, "zj");
    EXPECT_EQ(r.full, "zhoujie");
    EXPECT_EQ(r.offsets, (std::vector<int>{0, 4}));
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

namespace {

std::string Full(const char* utf8, U::PinyinText kind = U::PinyinText::Plain) {
    char buffer[1024];
    U::ChStringToPinyin(buffer, Gbk(utf8).c_str(), 1024, kind);
    return buffer;
}

std::string Initials(const char* utf8, U::PinyinText kind = U::PinyinText::Plain) {
    char buffer[1024];
    U::GetFirstLetter(buffer, Gbk(utf8).c_str(), nullptr, 512, kind);
    return buffer;
}

// The other readings of each unit, as "k:a,b k:c".
std::string Others(const char* utf8, U::PinyinText kind = U::PinyinText::Plain, int offsetCount = 512) {
    std::vector<uint16_t> records;
    char letters[1024], full[1024];
    int offsets[512];
    U::GetFirstLetterAndPinyin(letters, offsets, offsetCount, full, 1024, Gbk(utf8).c_str(), kind,
                               &records);
    std::string out;
    for (size_t i = 0; i < records.size(); i += 2 + records[i + 1]) {
        out += (out.empty() ? "" : " ") + std::to_string(records[i]) + ":";
        for (uint16_t j = 0; j < records[i + 1]; ++j)
            out += (j ? "," : "") + std::string(U::PinyinSyllable(records[i + 2 + j]));
    }
    return out;
}

}  // namespace

TEST(QzPinyin, ReadingsAreChosenByTheWord) {
    using K = U::PinyinText;
    struct Case {
        const char* utf8;
        K kind;
        const char* full;
        const char* initials;
    } cases[] = {
        // words of the phrase table against their characters' own readings
        {"音乐", K::Plain, "yinyue", "yy"},        // 乐 alone: le
        {"快乐", K::Plain, "kuaile", "kl"},
        {"乐队", K::Plain, "yuedui", "yd"},
        {"重庆", K::Plain, "chongqing", "cq"},     // 重 alone: zhong
        {"重要", K::Plain, "zhongyao", "zy"},
        {"长安", K::Plain, "changan", "ca"},       // 长 alone: zhang
        {"长大", K::Plain, "zhangda", "zd"},
        {"成都", K::Plain, "chengdu", "cd"},       // 都 alone: dou
        {"还是", K::Plain, "haishi", "hs"},
        {"银行", K::Plain, "yinhang", "yh"},       // kept with the generator's own words
        {"行走", K::Plain, "xingzou", "xz"},
        // longest first, left to right; no word across a blank or a sign
        {"音乐会", K::Plain, "yinyuehui", "yyh"},
        {"乐", K::Plain, "le", "l"},
        {"音 乐", K::Plain, "yinle", "yl"},
        {"音，乐", K::Plain, "yinle", "yl"},
        {"Hi音乐2", K::Plain, "hiyinyue2", "hiyy2"},
        // surnames at the start of each name of an artist field
        {"曾轶可", K::Names, "zengyike", "zyk"},
        {"曾轶可", K::Plain, "cengyike", "cyk"},
        {"单依纯", K::Names, "shanyichun", "syc"},
        {"朴树", K::Names, "piaoshu", "ps"},
        {"解晓东", K::Names, "xiexiaodong", "xxd"},
        {"单于", K::Names, "chanyu", "cy"},         // a compound surname
        {"周杰伦/曾轶可", K::Names, "zhoujielunzengyike", "zjlzyk"},
        {"周杰伦 & 单依纯", K::Names, "zhoujielunshanyichun", "zjlsyc"},
        {"周杰伦、曾轶可", K::Names, "zhoujielunzengyike", "zjlzyk"},
        {"小曾", K::Names, "xiaoceng", "xc"},       // not at a name's start
        {"曾经", K::Plain, "cengjing", "cj"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Full(c.utf8, c.kind), c.full) << c.utf8;
        EXPECT_EQ(Initials(c.utf8, c.kind), c.initials) << c.utf8;
    }
}

TEST(QzPinyin, OtherReadingsOfEachUnit) {
    using K = U::PinyinText;
    // The unit's own syllable is never among its others; a word's choice
    // makes the character's own reading an other one.
    EXPECT_EQ(Others("重庆"), "0:zhong");
    EXPECT_EQ(Others("音乐"), "1:le");
    EXPECT_EQ(Others("乐"), "0:yue");
    EXPECT_EQ(Others("曾轶可", K::Names), "0:ceng");
    EXPECT_EQ(Others("单依纯", K::Names), "0:chan,dan");
    EXPECT_EQ(Others("行", K::Plain), "0:hang");
    // Letters, digits and characters of one reading have none; units past
    // the limit are not told.
    EXPECT_EQ(Others("ab 7 周杰伦"), "");
    EXPECT_EQ(Others("a行"), "1:hang");
    EXPECT_EQ(Others("a行", K::Plain, 1), "");
    std::vector<uint16_t> records;
    char letters[8], full[8];
    // A cut pinyin buffer does not stop the records of the units counted.
    EXPECT_EQ(U::GetFirstLetterAndPinyin(letters, nullptr, 3, full, 3, Gbk("重重重").c_str(),
                                         K::Plain, &records), 3);
    EXPECT_EQ(records.size(), 9u);
    EXPECT_STREQ(U::PinyinSyllable(0), "");
    EXPECT_STREQ(U::PinyinSyllable(U::PinyinSyllableCount()), "");
}
