/*
 * Checks how a CSongInfoBase and its resources turn into an XML element and back. Saved writes a
 * song into a fresh element, Loaded reads one from text, and AttributesOf, NamesOf and ChildrenOf
 * flatten an element into vectors, so attribute order counts in the comparisons. FullSong supplies
 * the song that makes the trip through a file on disk. The tests after that one use small songs or
 * short XML texts to fix which attributes are written, what an absent value reads as, and which
 * slot a resource child lands in.
 */
#include "datadef/host/qzlib/Xml.h"
#include "datadef/song/SongInfoBase.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using QzLib::Xml::iterator;
using QzLib::Xml::XmlNode;

namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;

// Keeps document order and repeated names, which a map would lose. EnumAttribute takes a plain
// callback and a context pointer, so the lambda captures nothing and reaches the vector through
// ctx.
Attrs AttributesOf(const XmlNode& node) {
    Attrs out;
    node.EnumAttribute(
        [](void* ctx, const char* name, const char* value) {
            static_cast<Attrs*>(ctx)->emplace_back(name, value);
            // Zero lets the enumeration go on to the next attribute.
            return 0;
        },
        &out);
    return out;
}

std::vector<std::string> NamesOf(const XmlNode& node) {
    std::vector<std::string> names;
    for (const auto& a : AttributesOf(node))
        names.push_back(a.first);
    return names;
}

// Collects node handles so that tests can index children by position; an element without children
// gives an empty vector.
std::vector<XmlNode> ChildrenOf(const XmlNode& node) {
    std::vector<XmlNode> out;
    for (iterator it = node.ChildBegin(); it != node.ChildEnd(); ++it)
        out.push_back(*it);
    return out;
}

// The element a song writes, inside a fresh document.
XmlNode Saved(const CSongInfoBase& song) {
    // SaveToXml fills an element that already exists, so one is appended first and passed as an
    // iterator. The returned handle outlives root, and callers go on reading attributes and
    // children through it.
    XmlNode root("so");
    XmlNode el = root.AppendChild("so");
    song.SaveToXml(iterator(el));
    return el;
}

// A song read from the text of one element.
std::unique_ptr<CSongInfoBase> Loaded(const std::string& elementText) {
    // loadString makes doc itself the outermost element, so the iterator stands on the song and
    // not on a parent of it. The check is EXPECT because ASSERT works only in functions that
    // return void.
    XmlNode doc("");
    EXPECT_TRUE(doc.loadString(elementText)) << elementText;
    auto song = std::make_unique<CSongInfoBase>();
    song->LoadFromXml(iterator(doc));
    return song;
}

// Every field and every resource slot set, with every attribute that the node
// keeps away from its default.
std::unique_ptr<CSongInfoBase> FullSong() {
    auto s = std::make_unique<CSongInfoBase>();
    s->SetRid("MUSIC_1");
    // Bytes above 0x7F next to an ampersand and angle brackets, which XML has to escape: the name
    // compares equal after the trip only if both kinds survive.
    s->SetSongName("\xb2\xa5\xb7\xc5 & <song>");
    s->SetArtist("artist");
    // Larger than 2147483647, so a signed 32-bit conversion on the way out or in would turn it
    // negative.
    s->SetArtistID(4000000000u);
    s->SetAlbum("album");
    s->SetAlbumID(22);
    s->SetPlaySource("src");
    s->SetHasRing(1);
    s->SetAddTime(-5);
    s->SetLyricFilePath("C:\\lrc\\a.lrc");
    s->SetMediaCode(std::vector<eMediaCode>{MC_MP3128, MC_MV500});
    s->SetApproveSn("sn");
    s->SetCloudSong(1);
    s->SetOrigin(_stSongSource{"group", "list"});
    // Flag and time are both set because neither attribute is written when its partner is missing;
    // WritingConditions checks each half alone.
    s->SetHasRequestLyric(1);
    s->SetRequestLyricTime(1234);
    s->SetPlayedTimes(9);
    s->SetLastPlayTime(1700000000);
    s->SetMultiVersion(2);
    s->SetTanmuMv(1);
    // 0x25 is 0010 0101. The low four bits, 5, inverted give the play right 0xA, and the next
    // four, 2, inverted give the down right 0xD. The rights have no attributes of their own, so
    // other values in the next two lines would not come back.
    s->SetSongCharge(0x25);
    s->SetPlayRight(0xA);  // what the charge gives back on reading
    s->SetDownRight(0xD);
    // 48 one bits, 281474976710655 in decimal, too wide for a 32-bit field.
    s->SetMVCharge(0xFFFFFFFFFFFFull);
    s->SetMvid("mv-3");
    s->SetCopyrightOnline(0);
    s->SetOwneCopyright(0);
    s->SetDisIndex(0);
    s->SetSongOrder(3);
    s->SetSongDefaultIndex(17);
    s->SetCodeHighest(24);
    s->SetCantDownload(1);
    s->SetCantOnlinePlay(1);
    s->SetTPay(3);
    s->SetWebSource("web");
    s->SetFeeType(6);

    // names and setters run in parallel: entry i of one must belong to entry i of the other, and
    // both follow the order in which the writer emits the slots.
    const char* names[] = {"wma", "mp3", "ape", "flac", "aac", "wmv", "mkv", "mp4"};
    void (CSongInfoBase::*setters[])(CNetResource*) = {
        &CSongInfoBase::SetWMA,  &CSongInfoBase::SetMP3, &CSongInfoBase::SetAPE,
        &CSongInfoBase::SetFLAC, &CSongInfoBase::SetAAC, &CSongInfoBase::SetWMV,
        &CSongInfoBase::SetMKV,  &CSongInfoBase::SetMP4};
    for (int i = 0; i < 8; ++i) {
        CNetResource* r = new CNetResource();
        r->SetRid(std::string("rid-") + names[i]);
        // The media code differs per slot, like the rid, sign, size and length, so two resources
        // that swapped slots would not compare equal.
        r->SetMediaCode(static_cast<eMediaCode>(i + 1));
        // The second half is the largest 32-bit unsigned value, which catches a signed conversion.
        r->SetSign(Sign(100 + i, 4294967295u));
        r->SetFileSize(1000 + i);
        r->SetLength(200 + i);
        r->SetPopularity(5);
        r->SetLocalMarks(6);
        r->SetProvider("prov");
        r->SetSource("srcs");
        r->SetKalaOk(static_cast<enKalaOk>(2));
        r->SetSampleRate("44100");
        r->SetKpbs(320);
        r->SetHasCopyRight(1);
        r->SetP2pCachePath("C:\\p2p\\x");
        (s.get()->*setters[i])(r);
    }

    CCloudResource* c = new CCloudResource();
    c->SetFormat(NSF_FLAC);
    c->SetSig(Sign(7, 8));
    c->SetPath("/cloud/a.flac");
    c->SetBps("1411kbps");
    c->SetFileSize(3000);
    // Upload state and quality start at -1 and are then left out on writing, so both need a real
    // value to appear in the element.
    c->SetUpLoadState(2);
    c->SetUploadOffset(512);
    c->SetUploadErrInfo("err");
    c->SetQuality(3);
    c->SetDownloadState(true);
    c->SetUploadTime(99);
    s->SetCloudRes(c);

    CLocalResource* l = new CLocalResource();
    l->SetFormat(NSF_APE);
    l->SetPath("D:\\\xd2\xf4\xc0\xd6\\a.ape");
    l->SetFileSize(4000);
    l->SetLength(300);
    l->SetUpqState(5);
    // The writer leaves out the reco states 0, 4 and 0xFFFFFFFF, so another number is needed to
    // get the attribute written.
    l->SetRecoState(6);
    l->SetSig(Sign(9, 10));
    l->SetBps("900kbps");
    l->SetSampleRate("48000");
    l->SetStartPos(11);
    l->SetEndPos(12);
    l->SetDownQuality(13);
    l->SetUploadState(static_cast<UPLOAD_STATE>(14));
    l->SetUploadToken("tok");
    l->SetAACPath("D:\\a.aac");
    l->SetAACSign(Sign(15, 16));
    l->SetUploadFailedCount(17);
    l->SetUploadServer("ups");
    s->SetLocalRes(l);
    return s;
}

// The slot name is added to each failure message, since eight slots share these checks. A failed
// ASSERT leaves only this helper and the calling test goes on. The format is not compared here;
// the round-trip test checks it against fixed numbers.
void ExpectNetEqual(const CNetResource* a, const CNetResource* b, const char* slot) {
    ASSERT_NE(a, nullptr) << slot;
    ASSERT_NE(b, nullptr) << slot;
    EXPECT_EQ(a->GetRid(), b->GetRid()) << slot;
    EXPECT_EQ(a->GetMediaCode(), b->GetMediaCode()) << slot;
    EXPECT_TRUE(a->GetSign() == b->GetSign()) << slot;
    EXPECT_EQ(a->GetFileSize(), b->GetFileSize()) << slot;
    EXPECT_EQ(a->GetLength(), b->GetLength()) << slot;
    EXPECT_EQ(a->GetPopularity(), b->GetPopularity()) << slot;
    EXPECT_EQ(a->GetLocalMarks(), b->GetLocalMarks()) << slot;
    EXPECT_EQ(a->GetProvider(), b->GetProvider()) << slot;
    EXPECT_EQ(a->GetSource(), b->GetSource()) << slot;
    EXPECT_EQ(a->GetKalaOk(), b->GetKalaOk()) << slot;
    EXPECT_EQ(a->GetSampleRate(), b->GetSampleRate()) << slot;
    EXPECT_EQ(a->GetKpbs(), b->GetKpbs()) << slot;
    EXPECT_EQ(a->IfHasCopyRight(), b->IfHasCopyRight()) << slot;
    EXPECT_EQ(a->GetP2PCachePath(), b->GetP2PCachePath()) << slot;
}

}  // namespace

TEST(SongXml, DefaultSongWritesOnlyTheAlwaysAttributes) {
    CSongInfoBase song;
    XmlNode el = Saved(song);
    // The vector comparison fixes the sequence as well as the values. An attribute that the writer
    // starts to emit without a condition has to be added here too.
    const Attrs expected = {{"multiversion", "0"}, {"tanmumv", "0"},        {"songcharge", "0"},
                            {"mvcharge", "0"},     {"copyrightonline", "1"}, {"owncopyright", "1"},
                            {"feeType", "0"}};
    EXPECT_EQ(AttributesOf(el), expected);
    EXPECT_TRUE(ChildrenOf(el).empty());
}

TEST(SongXml, FullSongRoundTripsThroughAFileInTheWrittenOrder) {
    qztest::TempDir dir;
    std::unique_ptr<CSongInfoBase> src = FullSong();
    {
        // root and el end with this block, so what is read further down comes from the file and
        // not from these nodes.
        XmlNode root("so");
        XmlNode el = root.AppendChild("so");
        src->SaveToXml(iterator(el));
        ASSERT_TRUE(root.SaveFile(dir.file("songs.xml")));
    }
    XmlNode doc("");
    ASSERT_TRUE(doc.LoadFile(dir.file("songs.xml")));
    // The document element and the song share the tag "so"; the song is the single child of the
    // element that LoadFile leaves in doc.
    std::vector<XmlNode> songs = ChildrenOf(doc);
    ASSERT_EQ(songs.size(), 1u);
    const XmlNode& el = songs[0];

    // The writer's own order, which a change to SaveToXml must keep or this list must follow. It
    // does not mirror the structures everywhere: parentlist comes before parentgroup, while the
    // origin is built group first.
    const std::vector<std::string> songAttrs = {
        "musicrid",     "name",         "artist",         "artistid",         "album",
        "albumid",      "playsource",   "ring",           "addtime",          "lyric",
        "mediacodes",   "approvesn",    "cloudsong",      "parentlist",       "parentgroup",
        "hasrequestlyric", "requestlyric", "playedtimes", "lastplaytime",     "multiversion",
        "tanmumv",      "songcharge",   "mvcharge",       "mvid",             "copyrightonline",
        "owncopyright", "disindex",     "songorder",      "sortdefindex",     "highthq",
        "iscantdownload", "iscantonlineplay", "tpay",     "websource",        "feeType"};
    EXPECT_EQ(NamesOf(el), songAttrs);

    const Attrs attrs = AttributesOf(el);
    // Returns the first match. The "<absent>" text tells a missing attribute from one that is
    // present but empty.
    auto value = [&](const std::string& name) {
        for (const auto& a : attrs)
            if (a.first == name)
                return a.second;
        return std::string("<absent>");
    };
    EXPECT_EQ(value("artistid"), "4000000000");
    EXPECT_EQ(value("addtime"), "-5");
    // Media codes are joined with a bar, in the order of the vector.
    EXPECT_EQ(value("mediacodes"), "MP3128|MV500");
    EXPECT_EQ(value("mvcharge"), "281474976710655");
    EXPECT_EQ(value("iscantdownload"), "1");

    std::vector<XmlNode> res = ChildrenOf(el);
    // Eight net slots, then the cloud resource, then the local one. The indexes 8 and 9 below rely
    // on this, hence ASSERT.
    ASSERT_EQ(res.size(), 10u);
    const char* formats[] = {"wma", "mp3", "ape", "flac", "aac", "wmv", "mkv", "mp4"};
    // The media code is stored under "quality". No "mediacode" attribute is written, although the
    // reader accepts one, as ResourceChildrenByType shows.
    const std::vector<std::string> netAttrs = {
        "type",       "format", "rid",    "quality", "sign1",      "sign2",
        "filesize",   "length", "popularity", "localmarks", "provider", "source",
        "kalaok",     "samplerate", "kbps", "hascopyright", "p2pcachepath"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(res[i].TagName(), "res");
        EXPECT_EQ(NamesOf(res[i]), netAttrs) << formats[i];
        // Index 1 is format and index 5 is sign2, counted in netAttrs; a change in the attribute
        // order moves both.
        EXPECT_EQ(AttributesOf(res[i])[1].second, formats[i]);
        EXPECT_EQ(AttributesOf(res[i])[5].second, "4294967295");
    }
    // The sign pair follows the format here, while the local element below has it after recostate.
    // The two kinds also name their download quality differently: netdiskdownqua here, downquality
    // there.
    EXPECT_EQ(NamesOf(res[8]),
              (std::vector<std::string>{"type", "format", "sign1", "sign2", "path", "bps",
                                        "filesize", "uploadstate", "uploadoffset",
                                        "uploaderrinfo", "netdiskdownqua", "songdownloadstate",
                                        "netsonguploadtime"}));
    EXPECT_EQ(AttributesOf(res[8])[0].second, "cloud");
    EXPECT_EQ(AttributesOf(res[8])[1].second, "flac");
    EXPECT_EQ(NamesOf(res[9]),
              (std::vector<std::string>{"type", "format", "path", "filesize", "length",
                                        "upqstate", "recostate", "sign1", "sign2", "bps",
                                        "samplerate", "startpos", "endpos", "downquality",
                                        "upstate", "token", "aac", "aacsign1", "aacsign2",
                                        "faildcount", "ups"}));
    EXPECT_EQ(AttributesOf(res[9])[0].second, "local");

    // back starts from the defaults, so a value that FullSong moved off its default can match only
    // if it was read from el.
    CSongInfoBase back;
    back.LoadFromXml(iterator(el));
    EXPECT_EQ(back.GetRid(), src->GetRid());
    EXPECT_EQ(back.GetSongName(), src->GetSongName());
    EXPECT_EQ(back.GetArtist(), src->GetArtist());
    EXPECT_EQ(back.GetArtistID(), src->GetArtistID());
    EXPECT_EQ(back.GetAlbum(), src->GetAlbum());
    EXPECT_EQ(back.GetAlbumID(), src->GetAlbumID());
    EXPECT_EQ(back.GetPlaySource(), src->GetPlaySource());
    EXPECT_EQ(back.IfHasRing(), src->IfHasRing());
    EXPECT_EQ(back.GetAddTime(), src->GetAddTime());
    EXPECT_EQ(back.GetLyricFilePath(), src->GetLyricFilePath());
    EXPECT_EQ(back.GetMediaCode(), src->GetMediaCode());
    EXPECT_EQ(back.GetApproveSn(), src->GetApproveSn());
    EXPECT_EQ(back.IsCloudSong(), src->IsCloudSong());
    EXPECT_EQ(back.GetOrigin().parentGroup, "group");
    EXPECT_EQ(back.GetOrigin().parentList, "list");
    EXPECT_EQ(back.GetHasRequestLyric(), src->GetHasRequestLyric());
    EXPECT_EQ(back.GetRequestLyricTime(), src->GetRequestLyricTime());
    EXPECT_EQ(back.GetPlayedTimes(), src->GetPlayedTimes());
    EXPECT_EQ(back.GetLastPlayTime(), src->GetLastPlayTime());
    EXPECT_EQ(back.GetMultiVersion(), src->GetMultiVersion());
    EXPECT_EQ(back.IsTammuMv(), src->IsTammuMv());
    // The charge is read from its attribute, while the two rights that follow are computed from
    // it: 37 gives 0xA and 0xD.
    EXPECT_EQ(back.GetSongCharge(), src->GetSongCharge());
    EXPECT_EQ(back.GetPlayRight(), src->GetPlayRight());
    EXPECT_EQ(back.GetDownRight(), src->GetDownRight());
    EXPECT_EQ(back.GetMVCharge(), src->GetMVCharge());
    EXPECT_EQ(back.GetMvid(), src->GetMvid());
    EXPECT_EQ(back.IsCopyrightOnline(), 0);
    EXPECT_EQ(back.IsOwnedCopyright(), 0);
    EXPECT_EQ(back.GetDisIndex(), 0);
    EXPECT_EQ(back.GetSongOrder(), 3);
    EXPECT_EQ(back.GetSongDefaultIndex(), 17);
    EXPECT_EQ(back.GetCodeHighest(), 24);
    EXPECT_EQ(back.IsCantDownload(), 1);
    EXPECT_EQ(back.IsCantOnlinePlay(), 1);
    EXPECT_EQ(back.GetTPay(), 3);
    EXPECT_EQ(back.GetWebSource(), "web");
    EXPECT_EQ(back.IsJustSong(), src->IsJustSong());

    ExpectNetEqual(back.GetWMA(), src->GetWMA(), "wma");
    ExpectNetEqual(back.GetMP3(), src->GetMP3(), "mp3");
    ExpectNetEqual(back.GetAPE(), src->GetAPE(), "ape");
    ExpectNetEqual(back.GetFLAC(), src->GetFLAC(), "flac");
    ExpectNetEqual(back.GetAAC(), src->GetAAC(), "aac");
    ExpectNetEqual(back.GetWMV(), src->GetWMV(), "wmv");
    ExpectNetEqual(back.GetMKV(), src->GetMKV(), "mkv");
    ExpectNetEqual(back.GetMP4(), src->GetMP4(), "mp4");
    // Format numbers have gaps, so they cannot be derived from the loop index: flac is 4, but aac
    // is 10 and wmv 16. FullSong sets no format on its net resources; the number follows from the
    // slot.
    const uint32_t formatCodes[] = {1, 2, 3, 4, 10, 16, 17, 18};
    CNetResource* slots[] = {back.GetWMA(), back.GetMP3(), back.GetAPE(), back.GetFLAC(),
                             back.GetAAC(), back.GetWMV(), back.GetMKV(), back.GetMP4()};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(slots[i]->GetFormat(), formatCodes[i]) << formats[i];

    // Compared with literals and not with src, so these lines must change together with the values
    // in FullSong.
    const CCloudResource* c = back.GetCloudRes();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetFormat(), static_cast<uint32_t>(NSF_FLAC));
    EXPECT_TRUE(c->GetSig() == Sign(7, 8));
    EXPECT_EQ(c->GetPath(), "/cloud/a.flac");
    EXPECT_EQ(c->GetBps(), "1411kbps");
    EXPECT_EQ(c->GetFileSize(), 3000);
    EXPECT_EQ(c->GetUpLoadState(), 2);
    EXPECT_EQ(c->GetUploadOffset(), 512);
    EXPECT_EQ(c->GetUploadErrInfo(), "err");
    EXPECT_EQ(c->GetDownQuality(), 3);
    EXPECT_TRUE(c->GetDownloadState());
    EXPECT_EQ(c->GetUploadTime(), 99);

    const CLocalResource* l = back.GetLocalRes();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetFormat(), static_cast<uint32_t>(NSF_APE));
    EXPECT_EQ(l->GetPath(), "D:\\\xd2\xf4\xc0\xd6\\a.ape");
    EXPECT_EQ(l->GetFileSize(), 4000);
    EXPECT_EQ(l->GetLength(), 300);
    EXPECT_EQ(l->GetUpqState(), 5u);
    EXPECT_EQ(l->GetRecoState(), 6u);
    EXPECT_TRUE(l->GetSig() == Sign(9, 10));
    EXPECT_EQ(l->GetBps(), "900kbps");
    EXPECT_EQ(l->GetSampleRate(), "48000");
    EXPECT_EQ(l->GetStartPos(), 11);
    EXPECT_EQ(l->GetEndPos(), 12);
    EXPECT_EQ(l->GetDownQuality(), 13);
    EXPECT_EQ(l->GetUploadState(), static_cast<UPLOAD_STATE>(14));
    EXPECT_EQ(l->GetUploadToken(), "tok");
    EXPECT_EQ(l->GetAACPath(), "D:\\a.aac");
    EXPECT_TRUE(l->GetAACSign() == Sign(15, 16));
    EXPECT_EQ(l->GetUploadFailedCount(), 17);
    EXPECT_EQ(l->GetUploadServer(), "ups");

    // Writing the read song gives the same element again.
    XmlNode again = Saved(back);
    // Catches what the getters above leave out, such as feeType: a value lost on reading would be
    // missing or different in the second element.
    EXPECT_EQ(AttributesOf(again), AttributesOf(el));
    std::vector<XmlNode> againRes = ChildrenOf(again);
    ASSERT_EQ(againRes.size(), res.size());
    for (size_t i = 0; i < res.size(); ++i)
        EXPECT_EQ(AttributesOf(againRes[i]), AttributesOf(res[i])) << i;
}

TEST(SongXml, WritingConditions) {
    // The lambdas capture nothing and so convert to the plain function pointer setup. Sentinels
    // differ by attribute: sortdefindex is left out at -1 but written at -2, so a plain test for
    // negative numbers would be wrong there, whereas highthq is left out at -3.
    struct Case {
        const char* what;
        void (*setup)(CSongInfoBase&);
        const char* name;
        bool written;
    } cases[] = {
        {"lyric request without time", [](CSongInfoBase& s) { s.SetHasRequestLyric(1); },
         "hasrequestlyric", false},
        {"lyric time without request", [](CSongInfoBase& s) { s.SetRequestLyricTime(5); },
         "requestlyric", false},
        {"serial -1", [](CSongInfoBase& s) { s.SetSongDefaultIndex(-1); }, "sortdefindex", false},
        {"serial -2", [](CSongInfoBase& s) { s.SetSongDefaultIndex(-2); }, "sortdefindex", true},
        {"disindex 0", [](CSongInfoBase& s) { s.SetDisIndex(0); }, "disindex", true},
        {"disindex -1", [](CSongInfoBase& s) { s.SetDisIndex(-1); }, "disindex", false},
        {"songorder 0", [](CSongInfoBase& s) { s.SetSongOrder(0); }, "songorder", true},
        {"highthq negative", [](CSongInfoBase& s) { s.SetCodeHighest(-3); }, "highthq", false},
        {"rid from wma",
         [](CSongInfoBase& s) {
             // The song itself gets no id, yet musicrid must be written: the id of the WMA
             // resource stands in for it.
             CNetResource* r = new CNetResource();
             r->SetRid("w1");
             s.SetWMA(r);
         },
         "musicrid", true},
    };
    for (const Case& c : cases) {
        // A new song per case keeps one condition from influencing the next.
        CSongInfoBase s;
        c.setup(s);
        std::vector<std::string> names = NamesOf(Saved(s));
        bool found = false;
        for (const std::string& n : names)
            found = found || n == c.name;
        EXPECT_EQ(found, c.written) << c.what;
    }

    // Resource attributes under their own conditions.
    CSongInfoBase s;
    CLocalResource* l = new CLocalResource();  // format 0 and reco state "none"
    s.SetLocalRes(l);
    CCloudResource* c = new CCloudResource();  // upload state -1, quality -1
    // A bps of nothing but spaces and a comma counts as empty, so no bps attribute is expected
    // below.
    c->SetBps(" , ");
    s.SetCloudRes(c);
    std::vector<XmlNode> res = ChildrenOf(Saved(s));
    ASSERT_EQ(res.size(), 2u);
    // The cloud child comes first although it was set after the local one. Its download state has
    // no condition and is written as 0 when false.
    EXPECT_EQ(NamesOf(res[0]), (std::vector<std::string>{"type", "songdownloadstate"}));
    EXPECT_EQ(AttributesOf(res[0])[1].second, "0");
    EXPECT_EQ(NamesOf(res[1]), std::vector<std::string>{"type"});
    for (uint32_t reco : {0u, 4u, 0xFFFFFFFFu}) {
        // The song holds the object it was given and not a copy, so a change through l shows in
        // the next save. For these three states the local element keeps nothing but its type.
        l->SetRecoState(reco);
        EXPECT_EQ(NamesOf(ChildrenOf(Saved(s))[1]).size(), 1u) << reco;
    }
}

TEST(SongXml, ReadingRules) {
    // Absent values.
    auto bare = Loaded("<so name=\"x\"/>");
    EXPECT_EQ(bare->GetSongName(), "x");
    // -1 stands for an index or order that is not set, which leaves 0 free as a real value. An
    // absent charge counts as 0, and with no bits set both rights become 15.
    EXPECT_EQ(bare->GetSongDefaultIndex(), -1);
    EXPECT_EQ(bare->GetDisIndex(), -1);
    EXPECT_EQ(bare->GetSongOrder(), -1);
    EXPECT_EQ(bare->GetCodeHighest(), 0);
    EXPECT_EQ(bare->IsCopyrightOnline(), 1);
    EXPECT_EQ(bare->IsOwnedCopyright(), 1);
    EXPECT_EQ(bare->GetSongCharge(), 0u);
    EXPECT_EQ(bare->GetPlayRight(), 15);
    EXPECT_EQ(bare->GetDownRight(), 15);

    // Rights from the charge.
    struct Charge {
        // play is the low four bits of the charge inverted, down the four bits above them
        // inverted. For 16, binary 0001 0000, the low half 0 gives 15 and the upper half 1 gives
        // 14; 255 fills both halves and leaves 0 and 0.
        const char* text;
        uint64_t charge;
        int play, down;
    } charges[] = {{"0", 0, 15, 15}, {"37", 37, 0xA, 0xD}, {"255", 255, 0, 0}, {"16", 16, 15, 14}};
    for (const Charge& c : charges) {
        auto s = Loaded(std::string("<so songcharge=\"") + c.text + "\"/>");
        EXPECT_EQ(s->GetSongCharge(), c.charge) << c.text;
        EXPECT_EQ(s->GetPlayRight(), c.play) << c.text;
        EXPECT_EQ(s->GetDownRight(), c.down) << c.text;
    }

    // Absent attributes of the second group leave a field as it was, those of
    // the third reset it.
    XmlNode doc("");
    // Loaded always starts from a new song, so this case reads by hand into one that already holds
    // values.
    ASSERT_TRUE(doc.loadString("<so artist=\"b\"/>"));
    CSongInfoBase s;
    // None of these is a default, so a kept field and a reset one can be told apart after reading.
    s.SetSongName("kept");
    s.SetPlayedTimes(8);
    s.SetArtistID(5);
    s.SetLastPlayTime(6);
    s.SetMVCharge(7);
    s.LoadFromXml(iterator(doc));
    EXPECT_EQ(s.GetSongName(), "kept");
    EXPECT_EQ(s.GetArtist(), "b");
    EXPECT_EQ(s.GetPlayedTimes(), 8);
    EXPECT_EQ(s.GetArtistID(), 0u);
    EXPECT_EQ(s.GetLastPlayTime(), 0);
    EXPECT_EQ(s.GetMVCharge(), 0u);

    auto coded = Loaded("<so mediacodes=\"MP3128|MV500\"/>");
    // The text is split at the bar and the order is kept.
    EXPECT_EQ(coded->GetMediaCode(), (std::vector<eMediaCode>{MC_MP3128, MC_MV500}));
}

TEST(SongXml, ResourceChildrenByType) {
    // Net children need a known format name: "ogg" and a missing format leave the WMA and FLAC
    // slots empty. The tag name plays no part, since the child called "other" is read as well, and
    // its type "LOCAL" makes it the local resource.
    auto s = Loaded(
        "<so>"
        "<res type=\"net\" format=\"aac\" rid=\"a1\" mediacode=\"10\"/>"
        "<res type=\"net\" format=\"ogg\" rid=\"o1\"/>"
        "<res type=\"net\" rid=\"noformat\"/>"
        "<res type=\"net\" format=\"mp3\" rid=\"m1\" quality=\"8\"/>"
        "<res type=\"net\" format=\"mp4\" quality=\"21\" mediacode=\"22\"/>"
        "<res type=\"cloud\" format=\"wmv\" uploadoffset=\"-3\"/>"
        "<other type=\"LOCAL\" format=\"flac\" path=\"p1\"/>"
        "</so>");
    ASSERT_NE(s->GetAAC(), nullptr);
    // The number comes from the format name "aac"; the mediacode attribute of the same value feeds
    // the next check.
    EXPECT_EQ(s->GetAAC()->GetFormat(), 10u);
    EXPECT_EQ(s->GetAAC()->GetMediaCode(), MC_AAC48);
    // An MP3 id is not the song's id; only a WMA one is.
    EXPECT_EQ(s->GetRid(), "");
    // Media codes come back from what the writer stores, "mediacode" first.
    ASSERT_NE(s->GetMP3(), nullptr);
    EXPECT_EQ(s->GetMP3()->GetMediaCode(), MC_MP3192);
    EXPECT_EQ(s->GetMP4()->GetMediaCode(), MC_MP4HV);
    EXPECT_EQ(s->GetWMA(), nullptr);
    EXPECT_EQ(s->GetFLAC(), nullptr);
    ASSERT_NE(s->GetCloudRes(), nullptr);
    EXPECT_EQ(s->GetCloudRes()->GetFormat(), 0u);  // "wmv" is no cloud format name
    // An absent upload state reads as -1, while the offset is signed and keeps its -3.
    EXPECT_EQ(s->GetCloudRes()->GetUpLoadState(), -1);
    EXPECT_EQ(s->GetCloudRes()->GetUploadOffset(), -3);
    EXPECT_FALSE(s->GetCloudRes()->GetDownloadState());
    ASSERT_NE(s->GetLocalRes(), nullptr);
    EXPECT_EQ(s->GetLocalRes()->GetPath(), "p1");
    EXPECT_EQ(s->GetLocalRes()->GetFormat(), static_cast<uint32_t>(NSF_FLAC));
    EXPECT_EQ(s->GetLocalRes()->GetRecoState(), 0u);

    // Whatever is neither "net" nor "cloud", compared with case, becomes the local resource. So
    // "Net" with format wma fills the local slot and leaves WMA empty, and a missing or empty type
    // ends there too.
    for (const char* child : {"<res path=\"q\"/>", "<res type=\"Net\" format=\"wma\" path=\"q\"/>",
                              "<res type=\"\" path=\"q\"/>"}) {
        auto t = Loaded(std::string("<so>") + child + "</so>");
        ASSERT_NE(t->GetLocalRes(), nullptr) << child;
        EXPECT_EQ(t->GetLocalRes()->GetPath(), "q") << child;
        EXPECT_EQ(t->GetWMA(), nullptr) << child;
    }
}

TEST(SongXml, WmaIdBecomesTheSongIdAndLaterChildrenReplaceEarlierOnes) {
    // Slot and id follow opposite rules: a slot keeps the last child of its kind, while the song
    // id is taken from a WMA child only as long as it is empty.
    auto s = Loaded(
        "<so>"
        "<res type=\"net\" format=\"wma\" rid=\"first\"/>"
        "<res type=\"net\" format=\"wma\" rid=\"second\" sign1=\"3\"/>"
        "<res type=\"local\" path=\"one\"/>"
        "<res type=\"local\" path=\"two\"/>"
        "<res type=\"cloud\" path=\"c1\"/>"
        "<res type=\"cloud\" path=\"c2\"/>"
        "</so>");
    ASSERT_NE(s->GetWMA(), nullptr);
    EXPECT_EQ(s->GetWMA()->GetRid(), "second");
    // sign2 is absent and reads as 0.
    EXPECT_TRUE(s->GetWMA()->GetSign() == Sign(3, 0));
    // The first WMA child set the id; the song's own id is then not empty.
    EXPECT_EQ(s->GetRid(), "first");
    EXPECT_EQ(s->GetLocalRes()->GetPath(), "two");
    EXPECT_EQ(s->GetCloudRes()->GetPath(), "c2");

    // musicrid has filled the id before the child is read, so "w" stays with the resource.
    auto own = Loaded("<so musicrid=\"mine\"><res type=\"net\" format=\"wma\" rid=\"w\"/></so>");
    EXPECT_EQ(own->GetRid(), "mine");
}

TEST(SongXml, RepeatedAttributeReadsAsGetAttrFindsIt) {
    // Files from users' disks can repeat an attribute; the element's value of a
    // name is its first one, on the song and on its resources alike.
    const std::string text =
        "<so name=\"first\" name=\"second\" disindex=\"3\" disindex=\"9\""
        " songcharge=\"0\" songcharge=\"255\">"
        "<res type=\"local\" path=\"p1\" path=\"p2\"/>"
        "<res type=\"net\" type=\"cloud\" format=\"mp3\" rid=\"r1\" rid=\"r2\"/>"
        "</so>";
    XmlNode doc("");
    ASSERT_TRUE(doc.loadString(text));
    std::string name;
    // Pins down what GetAttr returns before the song is compared with the same rule.
    ASSERT_TRUE(doc.GetAttr("name", name));
    ASSERT_EQ(name, "first");

    auto s = Loaded(text);
    EXPECT_EQ(s->GetSongName(), "first");
    EXPECT_EQ(s->GetDisIndex(), 3);
    EXPECT_EQ(s->GetPlayRight(), 15);
    ASSERT_NE(s->GetLocalRes(), nullptr);
    EXPECT_EQ(s->GetLocalRes()->GetPath(), "p1");
    EXPECT_EQ(s->GetCloudRes(), nullptr);
    ASSERT_NE(s->GetMP3(), nullptr);
    EXPECT_EQ(s->GetMP3()->GetRid(), "r1");
}
