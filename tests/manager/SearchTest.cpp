// Search marks: plain text, case, full pinyin from a syllable start, initials.

#include "datadef/manager/SearchSelect.h"
#include "datadef/manager/SongListMgr.h"
#include "support/SelectFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using qztest::MakeList;
using qztest::MakeSong;

namespace {

// GBK names.
const char kQingTian[] = "\xc7\xe7\xcc\xec";                 // qing tian
const char kZhouJieLun[] = "\xd6\xdc\xbd\xdc\xc2\xd7";       // zhou jie lun
const char kJieLun[] = "\xbd\xdc\xc2\xd7";                   // jie lun
const char kYeHuiMei[] = "\xd2\xb6\xbb\xdd\xc3\xc0";         // ye hui mei
const char kWangQingShui[] = "\xcd\xfc\xc7\xe9\xcb\xae";     // wang qing shui
const char kLiuDeHua[] = "\xc1\xf5\xb5\xc2\xbb\xaa";         // liu de hua
const char kWenBie[] = "\xce\xc7\xb1\xf0";                   // wen bie
const char kZhangXueYou[] = "\xd5\xc5\xd1\xa7\xd3\xd1";      // zhang xue you
const char kTianMiMi[] = "\xcc\xf0\xc3\xdb\xc3\xdb";         // tian mi mi
const char kDengLiJun[] = "\xb5\xcb\xc0\xf6\xbe\xfd";        // deng li jun
const char kWangAnShi[] = "\xcd\xf5\xb0\xb2\xca\xaf";       // wang an shi

class Search : public testing::Test {
protected:
    qztest::QuietLogs quiet;
    BaseListCreater creater;
    CSongListMgr mgr{&creater};
    std::unique_ptr<CSongListBase> list = MakeList({
        MakeSong(kQingTian, kZhouJieLun, kYeHuiMei),    // 0
        MakeSong(kWangQingShui, kLiuDeHua, "Best"),     // 1
        MakeSong(kWenBie, kZhangXueYou),                // 2
        MakeSong("Hello World", "AbC Band"),            // 3
        MakeSong(kTianMiMi, kDengLiJun),                // 4
        MakeSong("Poem", kWangAnShi),                   // 5
    });

    std::vector<int> Hits(const std::string& text) {
        int count = mgr.SelectBySearch(list.get(), text);
        std::vector<int> pos;
        EXPECT_EQ(1, mgr.GetSearchSelectedSong(list.get(), pos));
        EXPECT_EQ(static_cast<int>(pos.size()), count) << text;
        return pos;
    }
};

TEST_F(Search, MatchesByTextPinyinAndInitials) {
    struct Case {
        std::string text;
        std::vector<int> hits;
    } cases[] = {
        // plain text, on name, artist or album, trimmed and case-blind
        {"hello", {3}},
        {"  WORLD ", {3}},
        {" ABC ", {3}},
        {"best", {1}},
        {kJieLun, {0}},
        // full pinyin, from the start of a syllable
        {"zhou", {0}},
        {"zhoujie", {0}},
        {"zhou jie", {0}},
        {"ZhouJieLun", {0}},
        {"jie", {0}},
        {"lun", {0}},
        {"yehuimei", {0}},
        {"qing", {0, 1}},
        {"tian", {0, 4}},
        {"xueyou", {2}},
        {"mimi", {4}},
        // initials (spaces kept)
        {"zj", {0}},
        {"zjl", {0}},
        {"ZJL", {0}},
        {"jl", {0}},
        {"ldh", {1}},
        {"wqs", {1}},
        {"tmm", {4}},
        // not from a syllable start, mixed forms, spaces in initials
        {"houj", {}},
        {"oujie", {}},
        {"ian", {}},
        {"angxue", {}},
        {"zhoujl", {}},
        {"z j", {}},
        {"xyz", {}},
        // Only the first occurrence in the full pinyin counts: "an" first
        // occurs inside wang, so the syllable an after it is not reached
        // (the plain text "AbC Band" still holds it).
        {"an", {3}},
        {"anshi", {5}},
        {"wanganshi", {5}},
        {"was", {5}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.hits, Hits(c.text)) << "search text: " << c.text;
}

TEST_F(Search, InitialOfOneSyllable) {
    // "z" is an initial of zhou (0) and zhang (2), and occurs in no plain text.
    EXPECT_EQ((std::vector<int>{0, 2}), Hits("z"));
}

TEST_F(Search, NewSearchClearsOldHitsAndBlankMatchesNothing) {
    EXPECT_EQ((std::vector<int>{0, 1}), Hits("qing"));
    EXPECT_EQ(std::vector<int>{2}, Hits("wenbie"));
    EXPECT_TRUE(Hits("   ").empty());
    EXPECT_EQ(0, mgr.SelectBySearch(list.get(), ""));
}

TEST_F(Search, MatcherIsCopyableAndSkipsNull) {
    SearchSelectBase matcher(" ZHOU ");
    SearchSelectBase copy(matcher);
    SearchSelectBase assigned("other");
    assigned = copy;
    std::unique_ptr<CSongInfoBase> a(MakeSong(kQingTian, kZhouJieLun));
    std::unique_ptr<CSongInfoBase> b(MakeSong(kWenBie, kZhangXueYou));
    b->SetSearchHit(1);
    assigned(a.get());
    assigned(b.get());
    assigned(nullptr);
    EXPECT_EQ(1, a->IsSearchHit());
    EXPECT_EQ(0, b->IsSearchHit());
}

TEST_F(Search, LongFieldsStayInBounds) {
    // Fields longer than the pinyin buffers are searched without overrunning.
    std::string longName;
    for (int i = 0; i < 700; ++i) longName += kZhouJieLun;
    list->InsertOneSong(-1, MakeSong(longName), 0);
    std::string longAscii(3000, 'q');
    list->InsertOneSong(-1, MakeSong(longAscii + "tail"), 0);
    EXPECT_EQ((std::vector<int>{0, 6}), Hits("zhou"));
    EXPECT_EQ(std::vector<int>{7}, Hits("qqqtail"));
}

}  // namespace
