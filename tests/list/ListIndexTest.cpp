// Hit keys and the hit-key index.

#include "support/ListFixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qztest;

TEST(HitKey, FromTheFirstResourceTheSongHas) {
    std::unique_ptr<CSongInfoBase> local(MakeSong("a", "rid", "C:\\Music\\A\xc4\xac.MP3"));
    EXPECT_EQ(local->HitTestKey(), "c:\\music\\a\xc4\xac.mp3-0-0");
    local->GetLocalRes()->SetStartPos(-5);
    local->GetLocalRes()->SetEndPos(300);
    EXPECT_EQ(local->HitTestKey(), "c:\\music\\a\xc4\xac.mp3--5-300");

    std::unique_ptr<CSongInfoBase> both(MakeSong("b", "", "D:\\x.wma"));
    CCloudResource* cloud = new CCloudResource();
    cloud->SetSig(Sign(1, 2));
    both->SetCloudRes(cloud);
    EXPECT_EQ(both->HitTestKey(), "d:\\x.wma-0-0");

    std::unique_ptr<CSongInfoBase> cloudOnly(MakeCloudSong("c", 1, 4294967295u));
    EXPECT_EQ(cloudOnly->HitTestKey(), "1.4294967295");

    std::unique_ptr<CSongInfoBase> rid(MakeSong("d", "12345"));
    EXPECT_EQ(rid->HitTestKey(), "12345");

    // The song's own id only, not the fallback to its WMA resource.
    std::unique_ptr<CSongInfoBase> none(MakeSong("e"));
    CNetResource* wma = new CNetResource();
    wma->SetRid("123");
    none->SetWMA(wma);
    EXPECT_EQ(none->GetRid(), "123");
    EXPECT_EQ(none->HitTestKey(), "");
}

// Paths that differ only in the case of their letters, whatever the alphabet,
// play the same file: one key. Letters without case, and different letters,
// keep their keys apart.
TEST(HitKey, PathsDifferingOnlyInLetterCaseShareAKey) {
    const std::pair<const char*, const char*> same[] = {
        {"C:\\ABC.MP3", "c:\\abc.mp3"},
        {"C:\\\xa7\xa1\xa7\xa7\xa7\xc1.mp3", "c:\\\xa7\xd1\xa7\xd7\xa7\xf1.mp3"},  // АЁЯ / аёя
        {"\xa6\xa1\xa6\xb8.mp3", "\xa6\xc1\xa6\xd8.mp3"},                        // ΑΩ / αω
        {"\xa3\xc1\xa3\xda.mp3", "\xa3\xe1\xa3\xfa.mp3"},                        // ＡＺ / ａｚ
        {"\xa2\xf1\xa2\xfa.mp3", "\xa2\xa1\xa2\xaa.mp3"},                        // ⅠⅩ / ⅰⅹ
        {"\x81\x30\x86\x38.mp3", "\xa8\xa4.mp3"},                                // À (four bytes) / à
        {"BJ\x81\x30\x89\x30RK.mp3", "bj\x81\x30\x8b\x32rk.mp3"},             // Ö / ö, both four bytes
    };
    for (const auto& c : same) {
        std::unique_ptr<CSongInfoBase> upper(MakeSong("u", "", c.first));
        std::unique_ptr<CSongInfoBase> lower(MakeSong("l", "", c.second));
        EXPECT_EQ(upper->HitTestKey(), lower->HitTestKey()) << c.first;
        EXPECT_EQ(lower->HitTestKey(), std::string(c.second) + "-0-0");
    }
    const std::pair<const char*, const char*> apart[] = {
        {"\xb0\x41.mp3", "\xb0\x61.mp3"},  // trail bytes "A" and "a": two Chinese characters
        {"\xa7\xa1.mp3", "\xa7\xa2.mp3"},  // А / Б
        {"\xa6\xc1.mp3", "\xa3\xe1.mp3"},  // α / ａ
    };
    for (const auto& c : apart) {
        std::unique_ptr<CSongInfoBase> a(MakeSong("a", "", c.first));
        std::unique_ptr<CSongInfoBase> b(MakeSong("b", "", c.second));
        EXPECT_NE(a->HitTestKey(), b->HitTestKey()) << c.first;
    }
    CSongListBase list;
    list.SetBuildIndex(1);
    list.InsertOneSong(-1, MakeSong("x", "", "D:\\\xa7\xa1.mp3"), 1);
    std::unique_ptr<CSongInfoBase> probe(MakeSong("y", "", "d:\\\xa7\xd1.mp3"));
    EXPECT_TRUE(list.HitTest(probe.get()));
}

TEST(HitKey, IndexAndWalkAnswerSharedKeysDifferently) {
    CSongListBase list;
    int pos = 7;
    EXPECT_EQ(list.FindSongByHitKey("k", &pos), nullptr);
    EXPECT_EQ(pos, -1);

    list.SetBuildIndex(1);
    CSongInfoBase* first = MakeSong("1", "k");
    CSongInfoBase* other = MakeSong("2", "x");
    CSongInfoBase* second = MakeSong("3", "k");
    list.InsertOneSong(-1, first, 1);
    list.InsertOneSong(-1, other, 1);
    list.InsertOneSong(-1, second, 1);
    EXPECT_EQ(list.FindSongByHitKey("k", nullptr), second);
    EXPECT_EQ(list.FindSongByHitKey("k", &pos), first);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(list.FindSongByHitKey("nothing", &pos), nullptr);
    EXPECT_EQ(pos, -1);

    std::unique_ptr<CSongInfoBase> probe(MakeSong("p", "x"));
    EXPECT_TRUE(list.HitTest(probe.get()));
    EXPECT_FALSE(list.HitTest(nullptr));

    // Removing one of two songs sharing a key leaves no entry for it.
    list.RemoveSongIndex(first);
    EXPECT_EQ(list.FindSongByHitKey("k", nullptr), nullptr);
    EXPECT_EQ(list.FindSongByHitKey("k", &pos), first);

    // Rebuilding holds the last song in list order under each key.
    list.SetBuildIndex(1);
    EXPECT_EQ(list.FindSongByHitKey("k", nullptr), second);
    EXPECT_EQ(list.FindSongByHitKey("x", nullptr), other);

    // Without an index the lookup walks the list.
    list.SetBuildIndex(0);
    EXPECT_EQ(list.FindSongByHitKey("k", nullptr), first);
}

TEST(HitKey, IndexNeverNamesASongThatLeft) {
    CSongListBase list;
    list.SetBuildIndex(1);
    CSongInfoBase* a = MakeSong("a", "", "/m/a.mp3");
    CSongInfoBase* b = MakeSong("b", "rb");
    CSongInfoBase* c = MakeSong("c", "rc");
    CSongInfoBase* d = MakeSong("d", "rd");
    list.InsetSongs(-1, {a, b, c, d}, 1);

    // The key of a changes after it was entered; deleting it still takes it
    // out of the index.
    a->GetLocalRes()->SetPath("/m/moved.mp3");
    EXPECT_EQ(list.DeleteOneSong(a), 0u);
    EXPECT_EQ(list.FindSongByHitKey("/m/a.mp3-0-0", nullptr), nullptr);
    EXPECT_EQ(list.FindSongByHitKey("/m/moved.mp3-0-0", nullptr), nullptr);

    // A replaced song leaves the index, its replacement enters.
    CSongInfoBase* e = MakeSong("e", "re");
    std::unique_ptr<CSongInfoBase> old(list.ReplaceSong(0, e));
    EXPECT_EQ(old.get(), b);
    EXPECT_EQ(list.FindSongByHitKey("rb", nullptr), nullptr);
    EXPECT_EQ(list.FindSongByHitKey("re", nullptr), e);

    EXPECT_EQ(list.DeleteSongs({c}), 1u);
    EXPECT_EQ(list.FindSongByHitKey("rc", nullptr), nullptr);
    EXPECT_EQ(list.DeleteSongsByPos({1}), 1u);
    EXPECT_EQ(list.FindSongByHitKey("rd", nullptr), nullptr);
    EXPECT_EQ(list.FindSongByHitKey("re", nullptr), e);

    list.InsertOneSong(-1, MakeSong("f", "rf"), 1);
    EXPECT_EQ(list.DeleteSongsIf([](int, CSongInfoBase* s, void*) { return s->GetRid() == "rf"; },
                                 nullptr),
              1u);
    EXPECT_EQ(list.FindSongByHitKey("rf", nullptr), nullptr);

    EXPECT_EQ(list.DeleteAllSongs(), 1u);
    EXPECT_EQ(list.FindSongByHitKey("re", nullptr), nullptr);

    // With the index off nothing is held that could go stale meanwhile.
    list.InsertOneSong(-1, MakeSong("g", "rg"), 1);
    list.SetBuildIndex(0);
    list.DeleteAllSongs();
    list.InsertOneSong(-1, MakeSong("h", "rh"), 1);
    list.SetBuildIndex(1);
    EXPECT_EQ(list.FindSongByHitKey("rg", nullptr), nullptr);
    EXPECT_NE(list.FindSongByHitKey("rh", nullptr), nullptr);
}

TEST(HitKey, BuildIndexFindsEveryDistinctKey) {
    CSongListBase list;
    const int n = 500;
    for (int i = 0; i < n; ++i) list.InsertOneSong(-1, MakeSong("s", "r" + std::to_string(i % 300)), 0);
    list.SetBuildIndex(1);
    EXPECT_EQ(list.IsBuildIndex(), 1);
    for (int k = 0; k < 300; ++k) {
        CSongInfoBase* found = list.FindSongByHitKey("r" + std::to_string(k), nullptr);
        ASSERT_NE(found, nullptr) << k;
        // The last song with the key in list order.
        int last = k + 300 < n ? k + 300 : k;
        EXPECT_EQ(found, list.Access(last)) << k;
    }
}
