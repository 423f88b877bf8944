// Search by pinyin on real song titles, artists and albums whose characters
// have more than one reading: each is found by the reading its word gives
// (音乐 yinyue, the surname 曾 zeng), by the other common readings of its
// characters (zhongqing for 重庆), in full pinyin and initials, and not by
// readings the characters do not have or from inside a syllable.

#include "datadef/host/platform/Platform.h"
#include "datadef/manager/SongListMgr.h"
#include "support/SelectFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using qztest::MakeList;
using qztest::MakeSong;

namespace {

std::string Gbk(const std::string& utf8) {
    std::string gbk;
    EXPECT_TRUE(QzPlatform::Utf8ToGbk(utf8, gbk)) << utf8;
    return gbk;
}

struct Song {
    const char* name;
    const char* artist;
    const char* album;
    std::vector<const char*> finds;   // search texts that must mark the song
    std::vector<const char*> misses;  // search texts that must not
};

// Titles, artists and albums as they are released; the search texts as a
// listener types them.
const Song kSongs[] = {
    {"成都", "赵雷", "无法长大",
     {"chengdu", "cd", "chengdou", "zhaolei", "wufazhangda", "wfzd", "wufachangda", "wfcd"},
     {"chendu", "chengtu", "hengdu"}},
    {"梦中人", "王菲", "重庆森林",
     {"chongqing", "cqsl", "zhongqing", "zqsl", "qingsenlin", "mengzhongren", "wangfei"},
     {"hongqing", "ongqing", "cqs l", "chongqingsenlinn"}},
    {"长城", "Beyond", "乐与怒",
     {"changcheng", "cc", "zhangcheng", "zc", "beyond", "yueyunu", "yyn", "leyunu", "lyn"},
     {"chanchen", "yuenu", "shangcheng"}},
    {"快乐崇拜", "潘玮柏/张韶涵", "",
     {"kuaile", "klcb", "kuaiyue", "kycb", "panweibai", "panweibo", "pwb", "zhangshaohan", "zsh"},
     {"kuailo", "panweipo"}},
    {"无地自容", "黑豹乐队", "黑豹",
     {"heibaoyuedui", "hbyd", "heibaoledui", "hbld", "wudizirong", "wdzr", "yuedu"},
     {"heibaoyuetui", "baoyuedi"}},
    {"还魂门", "胡彦斌", "",
     {"huanhunmen", "hhm", "haihunmen", "huyanbin", "hyb"},
     {"huanhuimen", "fuhunmen"}},
    {"还是要幸福", "田馥甄", "渺小",
     {"haishiyao", "hsyxf", "huanshiyao", "tianfuzhen", "miaoxiao"},
     {"haishiyo", "haisiyao"}},
    {"单车", "陈奕迅", "",
     {"danche", "dc", "shanche", "chanche", "chenyixun", "cyx"},
     {"tanche", "dance"}},
    {"曾经的你", "许巍", "在别处",
     {"cengjing", "cjdn", "zengjing", "zjdn", "cengjingdini", "xuwei", "zaibiechu"},
     {"cenjing", "sengjing"}},
    {"狮子座", "曾轶可", "狮子座",
     {"zengyike", "zyk", "cengyike", "cyk", "shizizuo", "szz"},
     {"zenyike", "sengyike"}},
    {"永不失联的爱", "单依纯", "",
     {"shanyichun", "syc", "danyichun", "dyc", "yongbushilian", "ybsld"},
     {"tanyichun", "hanyichun"}},
    {"那些花儿", "朴树", "我去2000年",
     {"piaoshu", "ps", "pushu", "poshu", "naxiehuaer", "neixiehuaer", "nxhe", "woqu2000nian", "wq2000n"},
     {"boshu", "biaoshu", "nixiehuaer"}},
    {"今儿个真高兴", "解晓东", "",
     {"xiexiaodong", "xxd", "jiexiaodong", "jxd", "jinergezhen"},
     {"jiexiaotong", "xiexiaotong"}},
    {"会呼吸的痛", "梁静茹", "崇拜",
     {"huihuxi", "hhxdt", "kuaihuxi", "khxdt", "huxidetong", "huxiditong", "liangjingru", "chongbai"},
     {"huihuxu", "weihuxi"}},
    {"给我一首歌的时间", "周杰伦", "魔杰座",
     {"geiwoyishou", "gwysgdsj", "jiwoyishou", "jwysgdsj", "gedishijian", "zhoujielun", "mojiezuo"},
     {"giwo", "keiwo"}},
    {"我的地盘", "周杰伦", "七里香",
     {"wodedipan", "wddp", "wodidipan", "wodedepan", "qilixiang"},
     {"wodedipang", "wodedupan"}},
    {"轻轻地告诉你", "杨钰莹", "",
     {"qingqingde", "qqdgsn", "qingqingdi", "gaosuni", "yangyuying"},
     {"qingqingda", "qingqinde"}},
    {"青藏高原", "李娜", "",
     {"qingzanggaoyuan", "qzgy", "qingcanggaoyuan", "qcgy", "zanggao", "lina"},
     {"qingzhanggaoyuan", "qinzang"}},
    {"传奇", "王菲", "",
     {"chuanqi", "cq", "zhuanqi", "zq", "chuanji", "cj", "wangfei"},
     {"chuanxi", "zhuangqi"}},
    {"单身情歌", "林志炫", "",
     {"danshenqingge", "dsqg", "shanshenqingge", "ssqg", "linzhixuan"},
     {"danshengqingge", "tanshenqingge"}},
    {"还在流浪", "周杰伦", "最伟大的作品",
     {"haizailiulang", "hzll", "huanzailiulang", "zuiweidadezuopin", "zuiweidadizuopin", "zwddzp"},
     {"haizailiulan g x", "haicailiulang"}},
    {"说好不哭", "周杰伦", "",
     {"shuohaobuku", "shbk", "shuihaobuku", "yuehaobuku", "yhbk", "haobuku"},
     {"suohaobuku", "shuohaopuku"}},
    {"旅行的意义", "陈绮贞", "华丽的冒险",
     {"lvxingdeyiyi", "lxdyy", "lvhang", "lhdyy", "chenqizhen", "hualidemaoxian"},
     {"lvheng", "luxing"}},
    {"征服", "那英", "征服",
     {"zhengfu", "zf", "naying", "ny", "neiying"},
     {"nuying", "laying"}},
    {"杀死那个石家庄人", "万能青年旅店", "万能青年旅店",
     {"shasinage", "ssngsjzr", "shasineige", "shijiazhuang", "danjiazhuang", "djzr", "wannengqingnian",
      "wnqnld"},
     {"shijiazhuan g ren x", "sijiazhuang"}},
    {"再见杰克", "痛仰乐队", "不要停止我的音乐",
     {"zaijianjieke", "zjjk", "tongyangyuedui", "tyyd", "tongyangledui", "buyaotingzhiwodeyinyue",
      "yinyue", "yinle", "byt"},
     {"yinlue", "yinyu e x"}},
    {"月亮代表我的心", "邓丽君", "",
     {"yueliangdaibiao", "yldbwdx", "wodexin", "wodixin", "denglijun", "dlj"},
     {"wodaxin", "yuelangdaibiao"}},
    {"陌上归人", "区瑞强", "",
     {"moshangguiren", "msgr", "ouruiqiang", "quruiqiang", "orq", "qrq"},
     {"kouruiqiang", "moshangkuiren"}},
    {"重头再来", "刘欢", "",
     {"chongtouzailai", "ctzl", "zhongtouzailai", "zhongtou", "ztzl", "liuhuan"},
     {"chongdouzailai", "ongtou"}},
    {"好汉歌", "刘欢", "水浒传",
     {"haohange", "hhg", "shuihuzhuan", "shz", "shuihuchuan", "shc"},
     {"haohanke", "shuihuchuang"}},
};

TEST(SearchReadings, RealSongsAreFoundByEveryCommonReadingAndByNoOther) {
    qztest::QuietLogs quiet;
    BaseListCreater creater;
    CSongListMgr mgr(&creater);
    std::vector<CSongInfoBase*> songs;
    for (const Song& s : kSongs) songs.push_back(MakeSong(Gbk(s.name), Gbk(s.artist), Gbk(s.album)));
    std::unique_ptr<CSongListBase> list = MakeList(songs);

    auto hits = [&](const char* text) {
        mgr.SelectBySearch(list.get(), text);
        std::vector<int> positions;
        mgr.GetSearchSelectedSong(list.get(), positions);
        return positions;
    };
    for (size_t i = 0; i < songs.size(); ++i) {
        const Song& s = kSongs[i];
        const std::string song = std::string(s.name) + " | " + s.artist + " | " + s.album;
        for (const char* text : s.finds) {
            const std::vector<int> found = hits(text);
            EXPECT_TRUE(std::count(found.begin(), found.end(), static_cast<int>(i)))
                << song << " not found by " << text;
        }
        for (const char* text : s.misses) {
            const std::vector<int> found = hits(text);
            EXPECT_FALSE(std::count(found.begin(), found.end(), static_cast<int>(i)))
                << song << " found by " << text;
        }
    }
}

TEST(SearchReadings, OtherReadingsDoNotWidenQueriesWithoutThem) {
    // Queries spelled by the characters' own readings find what they found
    // before, and only that: the first place the pinyin holds the query must
    // still be a syllable start. 王安石: "an" first occurs inside wang.
    qztest::QuietLogs quiet;
    BaseListCreater creater;
    CSongListMgr mgr(&creater);
    std::unique_ptr<CSongListBase> list = MakeList({
        MakeSong(Gbk("王安石")),
        MakeSong(Gbk("行")),       // xing, and hang
        MakeSong(Gbk("银行")),     // yin hang, and xing
        MakeSong("Hang On"),
    });
    struct Case {
        const char* text;
        std::vector<int> hits;
    } cases[] = {
        {"an", {3}},        // plain text of "Hang On" only
        {"anshi", {0}},
        {"wanganshi", {0}},
        {"wangandan", {0}},  // 石 is also read dan
        {"xing", {1, 2}},
        {"hang", {1, 2, 3}},
        {"yinxing", {2}},
        {"yx", {2}},
        {"yh", {2}},
        {"ing", {}},
        {"ang", {3}},
    };
    for (const Case& c : cases) {
        mgr.SelectBySearch(list.get(), c.text);
        std::vector<int> positions;
        mgr.GetSearchSelectedSong(list.get(), positions);
        EXPECT_EQ(c.hits, positions) << c.text;
    }
}

}  // namespace
