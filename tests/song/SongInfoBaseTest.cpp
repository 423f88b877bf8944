/*
 * Exercises CSongInfoBase through its setters, getters, operators and XML output: defaults, the
 * fallback order of the id, equality, media codes as values and as text, flags, token age, deep
 * copying and the origin names taken from lists. Small builders make resources that are handed to
 * a song as raw pointers, and RichSong fills one song for the copy and assignment tests.
 * Media-code text is observed through SaveToXml. The tests share no state, but the token test
 * reads the system clock.
 */
#include "datadef/QzDataDef.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/list/SongListBase.h"
#include "datadef/song/SongInfoBase.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// The raw pointer goes straight into a song's setter and is not deleted by the caller, so the song
// has to own it. Without a second argument the sign is 0,0, which HasMV treats as not known.
CNetResource* NetRes(const std::string& rid, Sign sign = Sign()) {
    CNetResource* r = new CNetResource();
    r->SetRid(rid);
    r->SetSign(sign);
    return r;
}

CLocalResource* LocalRes(const std::string& path) {
    CLocalResource* r = new CLocalResource();
    r->SetPath(path);
    return r;
}

CCloudResource* CloudRes(Sign sig) {
    CCloudResource* r = new CCloudResource();
    r->SetSig(sig);
    return r;
}

// A song with every resource slot filled and every kept field away from its
// default, each value distinct.
std::unique_ptr<CSongInfoBase> RichSong() {
    auto s = std::make_unique<CSongInfoBase>();
    s->SetRid("rid-1");
    // Bytes above 0x7F, so a copy that altered non-ASCII text would be noticed.
    s->SetSongName("\xb2\xa5\xb7\xc5");
    s->SetArtist("artist");
    s->SetAlbum("album");
    s->SetArtistID(11);
    s->SetAlbumID(12);
    s->SetCloudSong(1);
    s->SetWMA(NetRes("wma", Sign(1, 2)));
    s->SetMP3(NetRes("mp3"));
    s->SetWMV(NetRes("wmv"));
    s->SetMKV(NetRes("mkv"));
    s->SetMP4(NetRes("mp4"));
    s->SetAPE(NetRes("ape"));
    s->SetFLAC(NetRes("flac"));
    s->SetAAC(NetRes("aac"));
    CAuditionRes* audition = new CAuditionRes();
    audition->SetUrl("http://clip");
    s->SetAuditionRes(audition);
    s->SetCloudRes(CloudRes(Sign(3, 4)));
    s->SetLocalRes(LocalRes("D:\\music\\a.mp3"));
    s->SetMediaCode(std::vector<eMediaCode>{MC_MP3128, MC_MV500});
    s->SetMvDownRight(3);
    s->SetTokenTime(77);
    TokenResInfo t;
    t.quality = 5;
    t.qualityKey = "SD";
    t.token = "tok";
    // One call adds one entry to GetTokenResVec; the copy test expects exactly one.
    s->setQulityToken(t);
    return s;
}

// The media-code text as the song keeps it: the "mediacodes" attribute it
// writes ("<absent>" when it writes none).
std::string MediaCodesText(const CSongInfoBase& s) {
    QzLib::Xml::XmlNode el("so");
    s.SaveToXml(QzLib::Xml::iterator(el));
    // Set before the read, because _GetAttr leaves the string alone when the attribute is missing.
    // The marker then tells a missing attribute from an empty one.
    std::string text = "<absent>";
    el._GetAttr("mediacodes", text);
    return text;
}

}  // namespace

TEST(SongInfoBase, DefaultsOfANewSong) {
    CSongInfoBase s;
    EXPECT_EQ(s.GetState(), 0xFFFFFFFFu);
    EXPECT_EQ(s.GetSongOrder(), -1);
    EXPECT_EQ(s.GetDisIndex(), -1);
    EXPECT_EQ(s.GetSongDefaultIndex(), -1);
    EXPECT_EQ(s.IsCopyrightOnline(), 1);
    EXPECT_EQ(s.IsOwnedCopyright(), 1);
    EXPECT_EQ(s.IsNeedCloud(), 1);
    EXPECT_EQ(s.GetTokenTime(), 0);
    EXPECT_EQ(s.GetArtistID(), 0u);
    EXPECT_EQ(s.GetSongCharge(), 0u);
    EXPECT_EQ(s.GetMVCharge(), 0u);
    EXPECT_EQ(s.GetPlayRight(), 0);
    EXPECT_EQ(s.GetCodeHighest(), 0);
    EXPECT_EQ(s.GetParent(), nullptr);
    EXPECT_EQ(s.GetWMA(), nullptr);
    EXPECT_EQ(s.GetWMV(), nullptr);
    EXPECT_EQ(s.GetLocalRes(), nullptr);
    EXPECT_TRUE(s.GetMediaCode().empty());
    EXPECT_TRUE(s.GetTokenResVec().empty());
    EXPECT_EQ(s.GetRid(), "");
    EXPECT_EQ(s.IsValid(), 1);
    EXPECT_EQ(s.HasKTV(), 0);
}

// The song's own id wins, then the WMA id, and the AAC id counts only when the cloud flag is set.
// With no own id, WMA "123" and AAC "aac-9" on a cloud song, the result is still "123".
TEST(SongInfoBase, GetRidFallsBackToWmaThenCloudAac) {
    struct Case {
        const char* rid;
        const char* wma;  // null: no WMA resource
        int cloudSong;
        const char* aac;  // null: no AAC resource
        const char* expected;
    } cases[] = {
        {"", "123", 0, nullptr, "123"},
        {"7", "123", 0, nullptr, "7"},
        {"", nullptr, 1, "aac-9", "aac-9"},
        {"", nullptr, 0, "aac-9", ""},
        {"", "123", 1, "aac-9", "123"},
        {"", nullptr, 1, nullptr, ""},
    };
    for (const Case& c : cases) {
        CSongInfoBase s;
        s.SetRid(c.rid);
        // A null entry skips the setter, so the song's resource pointer stays null and the
        // fallback has to cope with that.
        if (c.wma)
            s.SetWMA(NetRes(c.wma));
        if (c.aac)
            s.SetAAC(NetRes(c.aac));
        s.SetCloudSong(c.cloudSong);
        EXPECT_EQ(s.GetRid(), c.expected) << "rid=" << c.rid << " cloud=" << c.cloudSong;
    }
}

// This operator is not symmetric: the left song decides which resources are compared. A left song
// without a local resource equals a right song that has one, but not the other way round, so
// swapping the operands can change the answer.
TEST(SongInfoBase, EqualityLooksOnlyAtWhatThisSongHolds) {
    // Gives both songs the same three texts, so that a difference in the result comes from what a
    // case adds afterwards.
    auto named = [](CSongInfoBase& s) {
        s.SetSongName("n");
        s.SetArtist("a");
        s.SetAlbum("b");
    };
    CSongInfoBase withLocal, bare;
    named(withLocal);
    named(bare);
    withLocal.SetLocalRes(LocalRes("c:\\x.mp3"));
    EXPECT_TRUE(bare == withLocal);
    EXPECT_FALSE(withLocal == bare);

    // Each pair differs in one point that the left song brings.
    struct Case {
        const char* what;
        // A lambda without captures converts to a plain function pointer, which lets the table
        // hold the setup steps themselves.
        void (*left)(CSongInfoBase&);
        void (*right)(CSongInfoBase&);
        bool equal;
    } cases[] = {
        {"name case", [](CSongInfoBase& s) { s.SetSongName("N"); }, [](CSongInfoBase&) {}, false},
        {"wma id", [](CSongInfoBase& s) { s.SetWMA(NetRes("1", Sign(1, 1))); },
         [](CSongInfoBase& s) { s.SetWMA(NetRes("2", Sign(1, 1))); }, false},
        {"wma sign", [](CSongInfoBase& s) { s.SetWMA(NetRes("1", Sign(1, 1))); },
         [](CSongInfoBase& s) { s.SetWMA(NetRes("1", Sign(1, 2))); }, false},
        {"wma same", [](CSongInfoBase& s) { s.SetWMA(NetRes("1", Sign(1, 1))); },
         [](CSongInfoBase& s) { s.SetWMA(NetRes("1", Sign(1, 1))); }, true},
        {"cloud sign", [](CSongInfoBase& s) { s.SetCloudRes(CloudRes(Sign(5, 6))); },
         [](CSongInfoBase& s) { s.SetCloudRes(CloudRes(Sign(5, 7))); }, false},
        {"cloud missing", [](CSongInfoBase& s) { s.SetCloudRes(CloudRes(Sign(5, 6))); },
         [](CSongInfoBase&) {}, false},
        {"local path case", [](CSongInfoBase& s) { s.SetLocalRes(LocalRes("c:\\A.mp3")); },
         [](CSongInfoBase& s) { s.SetLocalRes(LocalRes("c:\\a.mp3")); }, false},
        {"rid and mp3 ignored",
         [](CSongInfoBase& s) {
             // The ids differ and only the left song has an MP3, yet the two are equal. Neither
             // the own id nor the MP3 resource takes part, unlike the WMA, cloud and local
             // resources above.
             s.SetRid("1");
             s.SetMP3(NetRes("x"));
         },
         [](CSongInfoBase& s) { s.SetRid("2"); }, true},
    };
    for (const Case& c : cases) {
        CSongInfoBase l, r;
        named(l);
        named(r);
        // Runs after the shared names are set, so a case can override them, as "name case" does by
        // turning "n" into "N".
        c.left(l);
        c.right(r);
        EXPECT_EQ(l == r, c.equal) << c.what;
    }
}

// Codes and text must convert into each other: the names are joined with bars in the order of the
// codes, and reading that text gives the same codes back.
TEST(SongInfoBase, MediaCodeTextBothWays) {
    struct Case {
        std::vector<eMediaCode> codes;
        const char* text;
    } cases[] = {
        {{MC_MP3128, MC_MV500}, "MP3128|MV500"},
        {{MC_EXMP4BD}, "EXMP4BD"},
        {{MC_WMA32, MC_MP3H, MC_MP4}, "WMA32|MP3H|MP4"},
    };
    for (const Case& c : cases) {
        CSongInfoBase fromCodes;
        fromCodes.SetMediaCode(c.codes);
        EXPECT_EQ(fromCodes.GetMediaCode(), c.codes);
        EXPECT_EQ(MediaCodesText(fromCodes), c.text);
        CSongInfoBase fromText;
        fromText.SetMediaCode(std::string(c.text));
        EXPECT_EQ(fromText.GetMediaCode(), c.codes) << c.text;
        EXPECT_EQ(MediaCodesText(fromText), c.text);
    }

    CSongInfoBase s;
    s.SetMediaCode(std::vector<eMediaCode>{MC_MP3128});
    // The two overloads treat empty input differently. An empty text is ignored and the earlier
    // code stays, while the empty vector further down clears the codes and the saved attribute
    // with them.
    s.SetMediaCode(std::string());
    EXPECT_EQ(s.GetMediaCode(), std::vector<eMediaCode>{MC_MP3128});
    EXPECT_EQ(MediaCodesText(s), "MP3128");
    s.SetMediaCode(std::vector<eMediaCode>{});
    EXPECT_TRUE(s.GetMediaCode().empty());
    EXPECT_EQ(MediaCodesText(s), "<absent>");
    // A code without a name still takes its place between the bars.
    s.SetMediaCode(std::vector<eMediaCode>{MC_NONE, MC_MP3H});
    EXPECT_EQ(MediaCodesText(s), "|MP3H");

    // An unknown name gives "none"; empty pieces are dropped by the tokenizer.
    s.SetMediaCode(std::string("MP3128|mp3128||MV500"));
    // Names match by exact case, so "mp3128" becomes MC_NONE, and the empty piece between the two
    // bars yields no code. Four pieces of text therefore give three codes.
    EXPECT_EQ(s.GetMediaCode(), (std::vector<eMediaCode>{MC_MP3128, MC_NONE, MC_MV500}));
    // The song gives back the text it was handed, not one rebuilt from the codes. Rebuilding would
    // give "MP3128||MV500" and lose the unknown name.
    EXPECT_EQ(MediaCodesText(s), "MP3128|mp3128||MV500");
    EXPECT_EQ(s.IsExistMediaCode(MC_MV500), 1);
    EXPECT_EQ(s.IsExistMediaCode(MC_MP4), 0);
}

// Values and order must survive whatever way the song stores its codes: a dozen codes in a row,
// 300 and -1, which do not fit an unsigned byte, and ten equal codes that must not be merged.
TEST(SongInfoBase, ManyOrUnusualCodesKeepTheirValuesAndOrder) {
    std::vector<eMediaCode> many;
    for (int c = 1; c <= 12; ++c) many.push_back(eMediaCode(c));
    const std::vector<eMediaCode> cases[] = {
        many,
        {MC_MP3128, eMediaCode(300)},
        {eMediaCode(-1), MC_MP3H},
        {MC_MP3H, MC_MP3H, MC_MP3H, MC_MP3H, MC_MP3H, MC_MP3H, MC_MP3H, MC_MP3H, MC_MP3H, MC_MP3H},
    };
    for (const std::vector<eMediaCode>& codes : cases) {
        SCOPED_TRACE(codes.size());
        CSongInfoBase s;
        s.SetMediaCode(codes);
        EXPECT_EQ(s.GetMediaCode(), codes);
        // An assertion, because the loop below reads by index up to codes.size() and must not run
        // past a shorter list.
        ASSERT_EQ(s.GetMediaCodeCount(), codes.size());
        for (size_t i = 0; i < codes.size(); ++i)
            EXPECT_EQ(s.GetMediaCodeAt(i), codes[i]);
        EXPECT_EQ(s.IsExistMediaCode(codes.back()), 1);
        CSongInfoBase copy(s);
        EXPECT_EQ(copy.GetMediaCode(), codes);
        EXPECT_EQ(MediaCodesText(copy), MediaCodesText(s));
        // Read back from its own text.
        CSongInfoBase fromText;
        // Only the text is compared after reading it back, not the codes. A code without a name is
        // saved as an empty piece, and the tokenizer drops such pieces, so its value cannot
        // return.
        const std::string text = MediaCodesText(s);
        fromText.SetMediaCode(text);
        EXPECT_EQ(MediaCodesText(fromText), text);
        // Fewer codes replace them all.
        s.SetMediaCode(std::vector<eMediaCode>{MC_AL});
        EXPECT_EQ(s.GetMediaCode(), std::vector<eMediaCode>{MC_AL});
        EXPECT_EQ(MediaCodesText(s), "AL");
        // The copy still holds the long list here, so assignment has to shrink it to one code and
        // leave nothing of the old tail.
        copy = s;
        EXPECT_EQ(copy.GetMediaCode(), std::vector<eMediaCode>{MC_AL});
    }
    // A long text of known names, and one that its codes would not give back.
    const std::string longText = "WMA32|WMA48|WMA64|WMA96|WMA128|WMAH|MP3128|MP3192|MP3H|AL|ALFLAC";
    // The codes read from this are MC_MP3H, MC_NONE and MC_WMA32, which would be written as
    // "MP3H||WMA32". The outer bars and the "x" survive only if the text itself is kept, also in a
    // copy.
    const std::string odd = "|MP3H||x|WMA32|";
    for (const std::string& text : {longText, odd}) {
        CSongInfoBase s;
        s.SetMediaCode(text);
        EXPECT_EQ(MediaCodesText(s), text);
        EXPECT_EQ(MediaCodesText(CSongInfoBase(s)), text);
    }
}

TEST(SongInfoBase, AssigningAPlainSongClearsWhatTheTargetHeld) {
    std::unique_ptr<CSongInfoBase> target = RichSong();
    // Replaces the codes with a text that they could not reproduce, so the test also shows that
    // assignment drops a kept text and not just the code values.
    target->SetMediaCode(std::string("|odd|"));
    target->SetPlaySource("src");
    target->SetLyricFilePath("lyric");
    target->SetApproveSn("sn");
    target->SetWebSource("web");
    target->SetMvid("mv");
    target->SetMvPlayRight(2);
    target->SetOrigin(_stSongSource{"g", "l"});
    // Its empty and zero fields must overwrite the target's. An assignment that skipped unset
    // fields would leave "src", "lyric" and the others behind.
    const CSongInfoBase plain;
    *target = plain;
    EXPECT_TRUE(target->GetMediaCode().empty());
    EXPECT_EQ(MediaCodesText(*target), "<absent>");
    EXPECT_EQ(target->GetPlaySource(), "");
    EXPECT_EQ(target->GetLyricFilePath(), "");
    EXPECT_EQ(target->GetApproveSn(), "");
    EXPECT_EQ(target->GetWebSource(), "");
    EXPECT_EQ(target->GetMvid(), "");
    EXPECT_EQ(target->GetMvPlayRight(), 0);
    EXPECT_EQ(target->GetMvDownRight(), 0);
    EXPECT_EQ(target->GetTokenTime(), 0);
    EXPECT_TRUE(target->GetTokenResVec().empty());
    // A song outside a list brings no origin: the target keeps its own.
    EXPECT_EQ(target->GetOrigin().parentList, "l");
}

// HasExMV answers 1 for the EXMP4 codes in this table. The EXMV codes and the plain MC_MP4BD do
// not count, and neither does an empty list.
TEST(SongInfoBase, CodeAndFlagTests) {
    struct ExCase {
        std::vector<eMediaCode> codes;
        int hasExMv;
    } exCases[] = {
        {{MC_WMA48, MC_EXMP4HV}, 1},
        {{MC_EXMV500, MC_EXMV700, MC_EXMVH}, 0},
        {{MC_EXMP4L}, 1},
        {{MC_MP4BD}, 0},
        {{}, 0},
    };
    for (const ExCase& c : exCases) {
        CSongInfoBase s;
        s.SetMediaCode(c.codes);
        EXPECT_EQ(s.HasExMV(), c.hasExMv);
    }

    // The pairs fit a bit test: the bit of value 2 must be set and those of 4 and 8 clear. So 3
    // (2+1) passes, while 6 (4+2) and 10 (8+2) fail although they contain the 2.
    const int justSong[][2] = {{2, 1}, {6, 0}, {10, 0}, {1, 0}, {0, 0}, {3, 1}, {12, 0}};
    for (const auto& c : justSong) {
        CSongInfoBase s;
        s.SetFeeType(c[0]);
        EXPECT_EQ(s.IsJustSong(), c[1]) << "fee type " << c[0];
    }

    // Qualities 2 to 8 have a code; those tried outside that range, negative included, give 0. The
    // function is static and needs no song.
    const int byQuality[][2] = {{1, 0}, {2, 8}, {3, 9}, {4, 12}, {5, 21},
                                {6, 22}, {7, 23}, {8, 24}, {9, 0}, {0, 0}, {-1, 0}};
    for (const auto& c : byQuality)
        EXPECT_EQ(CSongInfoBase::GetMediaCodeByQulity(c[0]), c[1]) << c[0];

    CSongInfoBase s;
    // Both answers come from one number and fit separate bits, 1 for audition and 2 for kids
    // reading: 3 sets both, and 2 leaves just the second.
    s.SetTPay(3);
    EXPECT_EQ(s.IsAuditionSong(), 1);
    EXPECT_EQ(s.IsKidsReadingSong(), 1);
    s.SetTPay(2);
    EXPECT_EQ(s.IsAuditionSong(), 0);
    EXPECT_EQ(s.IsKidsReadingSong(), 1);
}

// Holding a resource is not enough, its sign must differ from 0,0. One non-zero half will do, as
// (0,9) on the MKV and (4,0) on the MP4 show.
TEST(SongInfoBase, HasMvNeedsAnMp4OrMkvWithAKnownSign) {
    CSongInfoBase s;
    s.SetMP4(NetRes("m", Sign(0, 0)));
    EXPECT_EQ(s.HasMV(), 0);
    s.SetMKV(NetRes("k", Sign(0, 9)));
    EXPECT_EQ(s.HasMV(), 1);
    CSongInfoBase t;
    t.SetMP4(NetRes("m", Sign(4, 0)));
    EXPECT_EQ(t.HasMV(), 1);
    t.SetWMV(NetRes("w", Sign(4, 4)));
    EXPECT_EQ(t.GetWMV()->GetRid(), "w");
}

// The argument is the allowed age in seconds. A token set one second ago is within 3600, one set
// 7200 seconds ago is not, and the default time of 0 counts as expired.
TEST(SongInfoBase, TokenValidityAgainstTheClock) {
    CSongInfoBase s;
    EXPECT_EQ(s.IsTokenResValid(3600), 0);
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    s.SetTokenTime(now - 1);
    EXPECT_EQ(s.IsTokenResValid(3600), 1);
    s.SetTokenTime(now - 7200);
    EXPECT_EQ(s.IsTokenResValid(3600), 0);
}

TEST(SongInfoBase, CopiesOwnTheirResources) {
    std::unique_ptr<CSongInfoBase> src = RichSong();
    CSongInfoBase copy(*src);
    // Clone returns a raw pointer that the caller must delete, so it goes into a unique_ptr at
    // once.
    std::unique_ptr<CSongInfoBase> clone(src->Clone());
    CSongInfoBase assigned;
    assigned.SetLocalRes(LocalRes("old"));  // destroyed by the assignment
    assigned = *src;

    // Address checks have to come before the source is destroyed; they show that each copy made
    // resources of its own.
    for (CSongInfoBase* c : {&copy, clone.get(), &assigned}) {
        EXPECT_NE(c->GetWMA(), src->GetWMA());
        EXPECT_NE(c->GetWMV(), src->GetWMV());
        EXPECT_NE(c->GetLocalRes(), src->GetLocalRes());
    }
    // Destroying the source first makes the checks below meaningful: a copy that shared a pointer
    // would now be reading freed memory.
    src.reset();

    for (CSongInfoBase* c : {&copy, clone.get(), &assigned}) {
        EXPECT_EQ(c->GetRid(), "rid-1");
        EXPECT_EQ(c->GetSongName(), "\xb2\xa5\xb7\xc5");
        EXPECT_EQ(c->GetArtistID(), 11u);
        EXPECT_EQ(c->GetWMA()->GetRid(), "wma");
        EXPECT_TRUE(c->GetWMA()->GetSign() == Sign(1, 2));
        EXPECT_EQ(c->GetMP3()->GetRid(), "mp3");
        EXPECT_EQ(c->GetWMV()->GetRid(), "wmv");
        EXPECT_EQ(c->GetMKV()->GetRid(), "mkv");
        EXPECT_EQ(c->GetMP4()->GetRid(), "mp4");
        EXPECT_EQ(c->GetAPE()->GetRid(), "ape");
        EXPECT_EQ(c->GetFLAC()->GetRid(), "flac");
        EXPECT_EQ(c->GetAAC()->GetRid(), "aac");
        EXPECT_EQ(c->GetAuditionRes()->GetUrl(), "http://clip");
        EXPECT_TRUE(c->GetCloudRes()->GetSig() == Sign(3, 4));
        EXPECT_EQ(c->GetLocalRes()->GetPath(), "D:\\music\\a.mp3");
        EXPECT_EQ(c->GetMediaCode(), (std::vector<eMediaCode>{MC_MP3128, MC_MV500}));
        EXPECT_EQ(c->GetMvDownRight(), 3);
        EXPECT_EQ(c->GetTokenTime(), 77);
        // Stops the test before the index below if the token did not travel.
        ASSERT_EQ(c->GetTokenResVec().size(), 1u);
        EXPECT_EQ(c->GetTokenResVec()[0].token, "tok");
    }

    // Self-assignment keeps everything.
    CSongInfoBase& self = copy;
    // If assignment released the target's resources before copying, it would destroy the very ones
    // it is about to read.
    copy = self;
    EXPECT_EQ(copy.GetLocalRes()->GetPath(), "D:\\music\\a.mp3");
}

TEST(SongInfoBase, CopyLeavesListMarksAndTakesOriginOnlyFromAListedSong) {
    CSongListBase group;
    group.SetName("\xc1\xd0\xb1\xed\xd7\xe9\x31");  // list group 1
    CSongListBase* list = new CSongListBase();
    list->SetName("mine");
    group.AttachChild(list, -1);

    CSongInfoBase src;
    src.SetSongName("s");
    src.SetSelected(1);
    src.SetChecked(1);
    src.SetSearchHit(1);
    src.SetSongDefaultIndex(4);
    // Stores names, not a link: parentList comes from the list and parentGroup from that list's
    // parent.
    src.SetOrigin(list);
    EXPECT_EQ(src.GetOrigin().parentGroup, "\xc1\xd0\xb1\xed\xd7\xe9\x31");
    EXPECT_EQ(src.GetOrigin().parentList, "mine");

    // Not in a list: the target keeps its own origin.
    CSongInfoBase target;
    _stSongSource before{"g0", "l0"};
    target.SetOrigin(before);
    // The source does carry an origin by now, but it has no parent, and the parent is what decides
    // whether the origin is copied.
    target = src;
    EXPECT_EQ(target.GetSongName(), "s");
    EXPECT_EQ(target.GetOrigin().parentGroup, "g0");
    EXPECT_EQ(target.GetOrigin().parentList, "l0");

    // In a list: the origin travels, the list's own marks do not.
    src.SetParent(list);
    target = src;
    EXPECT_EQ(target.GetParent(), nullptr);
    EXPECT_EQ(target.IsSelected(), 0);
    EXPECT_EQ(target.IsChecked(), 0);
    EXPECT_EQ(target.IsSearchHit(), 0);
    EXPECT_EQ(target.GetSongDefaultIndex(), -1);
    EXPECT_EQ(target.GetOrigin().parentGroup, "\xc1\xd0\xb1\xed\xd7\xe9\x31");
    EXPECT_EQ(target.GetOrigin().parentList, "mine");

    // Origin from a song: needs the owning list and that list's parent.
    CSongInfoBase other;
    // A known origin goes in first, so that overwriting or clearing it by the next call can be
    // seen.
    other.SetOrigin(before);
    other.SetOrigin(&src);
    EXPECT_EQ(other.GetOrigin().parentList, "mine");
    // Through a song, a list without a parent clears both names. Handing that same list over
    // directly, as done below, still records its own name.
    src.SetParent(&group);  // a list without a parent
    other.SetOrigin(&src);
    EXPECT_EQ(other.GetOrigin().parentGroup, "");
    EXPECT_EQ(other.GetOrigin().parentList, "");
    other.SetOrigin(before);
    // The cast picks the overload, since a bare nullptr would fit both the song pointer and the
    // list pointer. Null clears the origin in either case.
    other.SetOrigin(static_cast<CSongInfoBase*>(nullptr));
    EXPECT_EQ(other.GetOrigin().parentList, "");
    other.SetOrigin(&group);  // no parent: empty group, own name
    EXPECT_EQ(other.GetOrigin().parentGroup, "");
    EXPECT_EQ(other.GetOrigin().parentList, "\xc1\xd0\xb1\xed\xd7\xe9\x31");
    other.SetOrigin(static_cast<CSongListBase*>(nullptr));
    EXPECT_EQ(other.GetOrigin().parentList, "");
}
