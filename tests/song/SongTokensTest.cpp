/*
 * Checks how a song keeps its quality tokens: adding one, merging a list, clearing, searching by
 * level and attaching resource records. Most cases build tokens with Token and WithRes, feed them
 * to one of the two forms of setQulityToken, and read the result back through GetTokenResVec and
 * GetTokenTime. The list form takes a second argument, where 0 merges and 1 clears. Tokens stay in
 * the order they were added, so the tests address them by index.
 */
#include "datadef/song/SongInfoBase.h"
#include "support/XmlAttrs.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

// Quality stays 0 unless given, which lets the merge tests see that the level is worked out from
// the key.
TokenResInfo Token(const std::string& key, const std::string& token, int quality = 0) {
    TokenResInfo t;
    t.qualityKey = key;
    t.token = token;
    t.quality = quality;
    return t;
}

TokenResInfo WithRes(TokenResInfo t, const std::string& url, const std::string& id) {
    t.resInfo.url = url;
    t.resInfo.id = id;
    return t;
}

int32_t Now() { return static_cast<int32_t>(std::time(nullptr)); }

// The "mediacodes" attribute the song writes.
std::string MediaCodesText(const CSongInfoBase& s) {
    QzLib::Xml::XmlNode el("so");
    s.SaveToXml(QzLib::Xml::iterator(el));
    return qztest::Attr(el, "mediacodes");
}

}  // namespace

TEST(SongTokens, QualityKeysBothWays) {
    // The index is the level. Both ends are empty strings: 0 has no key, and 9 lies just past the
    // last known level.
    const char* keys[] = {"", "L", "H", "S", "F", "SD", "HD", "FHD", "BD", ""};
    for (int q = 0; q <= 9; ++q)
        EXPECT_EQ(CSongInfoBase::GetTokenResKeyByQulity(q), keys[q]) << q;
    EXPECT_EQ(CSongInfoBase::GetTokenResKeyByQulity(-3), "");

    struct Case {
        const char* key;
        // The match is exact: lower case or a leading blank gives level 0, the same as an unknown
        // key.
        int level;
    } cases[] = {{"L", 1}, {"S", 3}, {"FHD", 7}, {"BD", 8}, {"sd", 0}, {" SD", 0}, {"", 0}, {"X", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CSongInfoBase::GetQulityByTokenResKey(c.key), c.level) << c.key;
}

TEST(SongTokens, SingleTokenIsAddedOncePerQuality) {
    CSongInfoBase s;
    s.setQulityToken(Token("SD", "a", 5));
    // Level 5 is already held, so this token is dropped and "a" stays; the single form does not
    // replace.
    s.setQulityToken(Token("SD", "b", 5));
    s.setQulityToken(Token("HD", "c", 6));
    ASSERT_EQ(s.GetTokenResVec().size(), 2u);
    EXPECT_EQ(s.GetTokenResVec()[0].token, "a");
    EXPECT_EQ(s.GetTokenResVec()[1].token, "c");
    // Adding single tokens leaves the time alone; only a list merge stamps it.
    EXPECT_EQ(s.GetTokenTime(), 0);
}

TEST(SongTokens, MergeRenewsChangedTokensAndFillsMissingRecords) {
    CSongInfoBase s;
    std::vector<TokenResInfo> first = {Token("SD", "t1"), Token("HD", "t2")};
    // Taken before the merge, so the stamped time cannot be smaller even if the second changes in
    // between.
    const int32_t before = Now();
    s.setQulityToken(first, 0);
    ASSERT_EQ(s.GetTokenResVec().size(), 2u);
    EXPECT_GE(s.GetTokenTime(), before);
    // The caller's tokens get their levels from their keys.
    EXPECT_EQ(first[0].quality, 5);
    EXPECT_EQ(first[1].quality, 6);
    EXPECT_EQ(s.GetTokenResVec()[1].quality, 6);

    // The steps run in order on the same song and build on each other: the second finds the url
    // "u1" that the first one filled in.
    struct Step {
        const char* what;
        TokenResInfo token;
        bool renewsTime;
        const char* heldToken;  // HD slot's token afterwards
        const char* heldUrl;    // HD slot's resource url afterwards
    } steps[] = {
        {"same token, record missing: filled in", WithRes(Token("HD", "t2"), "u1", "i1"), false,
         "t2", "u1"},
        {"same token, record present: kept", WithRes(Token("HD", "t2"), "u2", "i2"), false, "t2",
         "u1"},
        {"new token: replaced", WithRes(Token("HD", "t3"), "u3", "i3"), true, "t3", "u3"},
    };
    for (const Step& st : steps) {
        // 5 is far below the current time, so a renewed stamp and an untouched one cannot be
        // confused.
        s.SetTokenTime(5);
        std::vector<TokenResInfo> v = {st.token};
        s.setQulityToken(v, 0);
        ASSERT_EQ(s.GetTokenResVec().size(), 2u) << st.what;
        const TokenResInfo& hd = s.GetTokenResVec()[1];
        EXPECT_EQ(hd.token, st.heldToken) << st.what;
        EXPECT_EQ(hd.resInfo.url, st.heldUrl) << st.what;
        if (st.renewsTime)
            EXPECT_GE(s.GetTokenTime(), before) << st.what;
        else
            EXPECT_EQ(s.GetTokenTime(), 5) << st.what;
    }

    // A record with an url but no id also counts as missing.
    s.SetTokenTime(5);
    std::vector<TokenResInfo> sd = {WithRes(Token("SD", "t1"), "su", "")};
    s.setQulityToken(sd, 0);
    // Still token "t1", so the time must stay 5, yet the record is replaced because the held one
    // has no id.
    sd = {WithRes(Token("SD", "t1"), "su2", "sid")};
    s.setQulityToken(sd, 0);
    EXPECT_EQ(s.GetTokenResVec()[0].resInfo.url, "su2");
    EXPECT_EQ(s.GetTokenTime(), 5);
}

TEST(SongTokens, MergeTeachesMediaCodesOnlyToASongWithout) {
    TokenResInfo sd = Token("SD", "a");
    sd.mediaCode = MC_MP4;
    TokenResInfo hd = Token("HD", "b");
    hd.mediaCode = MC_MP4HV;

    // The codes' text stays what it was, though the codes change.
    struct Case {
        std::vector<eMediaCode> held;
        std::vector<eMediaCode> after;
        const char* text;
    } cases[] = {
        {{}, {MC_MP4, MC_MP4HV}, "<absent>"},
        {{MC_NONE}, {MC_NONE, MC_MP4, MC_MP4HV}, "<absent>"},
        {{MC_MP3128}, {MC_MP3128}, "MP3128"},
        {{MC_NONE, MC_NONE}, {MC_NONE, MC_NONE}, "|"},
    };
    // A lone MC_NONE counts as having no codes and gains both new ones, while two MC_NONE entries
    // count as codes and stay as they are.
    for (const Case& c : cases) {
        CSongInfoBase s;
        s.SetMediaCode(c.held);
        std::vector<TokenResInfo> v = {sd, hd};
        s.setQulityToken(v, 0);
        EXPECT_EQ(s.GetMediaCode(), c.after);
        EXPECT_EQ(MediaCodesText(s), c.text);
        // The copy must carry the same text, not one rebuilt from the changed codes.
        EXPECT_EQ(MediaCodesText(CSongInfoBase(s)), c.text);
    }
}

TEST(SongTokens, ClearDropsTokensOnly) {
    CSongInfoBase s;
    std::vector<TokenResInfo> v = {Token("SD", "a")};
    s.setQulityToken(v, 0);
    s.SetTokenTime(9);
    std::vector<TokenResInfo> other = {Token("BD", "z")};
    // With 1 the given list is ignored: "z" is not added, and its quality stays 0 instead of
    // becoming 8.
    s.setQulityToken(other, 1);
    EXPECT_TRUE(s.GetTokenResVec().empty());
    EXPECT_EQ(s.GetTokenTime(), 9);
    EXPECT_EQ(other[0].quality, 0);
}

TEST(SongTokens, MatchingAndSearchingLevels) {
    CSongInfoBase s;
    std::vector<TokenResInfo> v = {Token("SD", "sd"), Token("HD", "hd"), Token("H", "h")};
    s.setQulityToken(v, 0);

    // With higher set, 5 yields "hd" although "sd" matches exactly. With orFirst, a failed search
    // falls back to the first token held, "sd", not to the lowest or nearest level.
    struct Case {
        int quality, higher, orFirst;
        const char* token;
    } cases[] = {
        {5, 1, 0, "hd"}, {6, 0, 0, "hd"}, {7, 0, 0, ""}, {7, 0, 1, "sd"},
        {2, 0, 0, "h"},  {0, 0, 0, ""},   {9, 0, 0, ""}, {8, 1, 1, "sd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.getQulityMatchTokenRes(c.quality, c.higher, c.orFirst).token, c.token)
            << c.quality << "/" << c.higher << "/" << c.orFirst;
    EXPECT_EQ(CSongInfoBase().getQulityMatchTokenRes(1, 0, 1).token, "");

    CSongInfoBase r;
    TokenResInfo hdRes = Token("HD", "x");
    hdRes.resText = "res6";
    TokenResInfo fRes = Token("F", "y");
    fRes.resText = "res4";
    // BD holds no resText, so the search from 8 must pass over it and end at HD, level 6.
    std::vector<TokenResInfo> w = {Token("BD", "none"), hdRes, fRes};
    r.setQulityToken(w, 0);

    TokenResInfo out;
    int found = -1;
    EXPECT_TRUE(r.getExistResInfo(8, 1, out, found));
    EXPECT_EQ(found, 6);
    EXPECT_EQ(out.resText, "res6");
    found = -1;
    EXPECT_TRUE(r.getExistResInfo(4, 0, out, found));
    EXPECT_EQ(found, 4);

    CSongInfoBase onlyAudio;
    std::vector<TokenResInfo> a = {fRes};
    onlyAudio.setQulityToken(a, 0);
    // Both outputs are filled beforehand to show that a failed search leaves them untouched.
    out = Token("keep", "keep");
    found = 42;
    EXPECT_FALSE(onlyAudio.getExistResInfo(8, 1, out, found));
    EXPECT_EQ(found, 42);
    EXPECT_EQ(out.token, "keep");
    // Level 4 is held, but a search from 3 does not climb to it.
    EXPECT_FALSE(onlyAudio.getExistResInfo(3, 0, out, found));
}

TEST(SongTokens, SplitByVideoAndGiveRecords) {
    CSongInfoBase s;
    std::vector<TokenResInfo> v = {Token("L", "l"), Token("SD", "sd"), Token("F", "f"),
                                   Token("BD", "bd")};
    s.setQulityToken(v, 0);
    // Levels 5 and 8 fall on the video side, 1 and 4 on the other; each list keeps the held order.
    auto video = s.getAllTResIds(true);
    auto audio = s.getAllTResIds(false);
    ASSERT_EQ(video.size(), 2u);
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(video[0].token, "sd");
    EXPECT_EQ(video[1].token, "bd");
    EXPECT_EQ(audio[0].token, "l");
    EXPECT_EQ(audio[1].token, "f");

    TResInfo r;
    // The record finds its token by level: 8 is BD, the fourth one held.
    r.quality = 8;
    r.url = "bd-url";
    s.setQualityRes(r);
    EXPECT_EQ(s.GetTokenResVec()[3].resInfo.url, "bd-url");
    r.quality = 2;  // no such token: nothing changes
    r.url = "h-url";
    s.setQualityRes(r);
    for (const TokenResInfo& t : s.GetTokenResVec())
        EXPECT_NE(t.resInfo.url, "h-url");
}
