// The song node's reader and writer against the literal algorithm on random
// elements: LoadFromXml (one walk over the attributes, names found from the
// one after the last) against a reader that looks every name up with GetAttr,
// compared field by field; and SaveToXml on a fresh element (attributes
// appended) against the same song written into an element that already holds
// them (each one set, replacing), compared byte for byte.

#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlib/XmlFlatImpl.h"
#include "datadef/song/NetSongInfo.h"
#include "datadef/song/PlaySongInfo.h"
#include "datadef/song/SongFlatImpl.h"
#include "datadef/song/MediaCode.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/SongInfoBase.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using QzLib::Xml::iterator;
using QzLib::Xml::XmlNode;

namespace {

// RandomElement walks this table in order, so its order decides the usual attribute order.
// "feeType" and "feetype" differ only in case, and LiteralLoad looks up just the first. The empty
// name adds nothing, as Attr skips it.
const char* const kSongNames[] = {
    "musicrid", "name", "artist", "artistid", "album", "albumid", "playsource", "ring",
    "addtime", "lyric", "mediacodes", "approvesn", "cloudsong", "parentlist", "parentgroup",
    "hasrequestlyric", "requestlyric", "playedtimes", "lastplaytime", "multiversion", "tanmumv",
    "songcharge", "mvcharge", "mvid", "copyrightonline", "owncopyright", "disindex", "songorder",
    "sortdefindex", "highthq", "iscantdownload", "iscantonlineplay", "tpay", "websource",
    "feeType", "feetype", "unknown", "n", "",
};
// Attributes of net, cloud and local resources are mixed, so a child also gets names its kind does
// not read. "format" and "type" appear here again, which can give a child the same attribute
// twice.
const char* const kResNames[] = {
    "rid", "mediacode", "quality", "sign1", "sign2", "filesize", "length", "popularity",
    "localmarks", "provider", "source", "kalaok", "samplerate", "kbps", "hascopyright",
    "p2pcachepath", "path", "bps", "uploadstate", "uploadoffset", "uploaderrinfo",
    "songdownloadstate", "netsonguploadtime", "netdiskdownqua", "upqstate", "recostate",
    "startpos", "endpos", "downquality", "upstate", "token", "ups", "aac", "aacsign1",
    "aacsign2", "faildcount", "format", "type", "other",
};
// Numbers sit at the edges: 2147483648 is one above the largest 32-bit int, 4294967295 the largest
// 32-bit unsigned, and 18446744073709551616 one above the largest 64-bit unsigned. No value may
// hold a quote, an ampersand or an angle bracket, since Attr writes them unescaped and one test
// takes the first '>' as the end of the start tag.
const char* const kValues[] = {
    "", "0", "1", "-1", "4", "42", "37", "2147483648", "4294967295", "18446744073709551616",
    " 7", "+3", "x", "true", "WMA96|MP3128", "|AL||ALFLAC|", "MP4\xb2|EXMP4", "\x81|MP3H",
    "\xb2\xa5\xb7\xc5", "D:\\\xd2\xf4\xc0\xd6\\a.mp3", "wma", "mp3", "flac", "net", "local",
};
// "Local", "NET" and a missing type (null) are not exact matches, so LiteralLoad reads them as a
// local resource.
const char* const kTypes[] = {"net", "net", "net", "cloud", "local", "Local", "NET", nullptr};
// "ogg" and "MP3" match no slot in LiteralLoad, so a net child with one of them is dropped. Null
// leaves the attribute out.
const char* const kFormats[] = {"wma", "mp3", "ape", "flac", "aac", "wmv", "mkv",
                                "mp4", "ogg", "MP3", "wma", nullptr};

// The size comes from the array itself, so the tables can grow freely. The result may be null for
// kTypes and kFormats, and callers must test it there.
template <size_t N>
const char* Pick(std::mt19937& rng, const char* const (&from)[N]) {
    return from[rng() % N];
}

// The leading blank lets the result be inserted right after the tag name or after another
// attribute.
void Attr(std::string& out, const char* name, const char* value) {
    if (!*name) return;
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

// A song element: known names mostly in writing order with some left out,
// sometimes shuffled, repeated or unknown; "res" children of every type.
std::string RandomElement(std::mt19937& rng) {
    std::vector<const char*> names;
    for (const char* n : kSongNames)
        if (rng() % 3 == 0) names.push_back(n);
    if (rng() % 4 == 0) std::shuffle(names.begin(), names.end(), rng);
    // The repeated name draws its own value below, so the two occurrences can disagree and the
    // readers must pick the same one.
    if (rng() % 4 == 0 && !names.empty()) names.push_back(names[rng() % names.size()]);
    // The opening is three characters long; the tests that insert more attributes rely on offset 3
    // being just behind it.
    std::string out = "<so";
    for (const char* n : names) Attr(out, n, Pick(rng, kValues));
    out += '>';
    const int children = static_cast<int>(rng() % 5);
    for (int c = 0; c < children; ++c) {
        // About one child in eight has another tag name. LiteralLoad does not look at the tag, so
        // such a child is read as a resource too.
        out += rng() % 8 ? "<res" : "<other";
        std::vector<const char*> attrs;
        // Type and format come first and are not shuffled with the rest; a second one from
        // kResNames can only follow them.
        if (const char* type = Pick(rng, kTypes)) Attr(out, "type", type);
        if (const char* format = Pick(rng, kFormats)) Attr(out, "format", format);
        for (const char* n : kResNames)
            if (rng() % 4 == 0) attrs.push_back(n);
        if (rng() % 4 == 0) std::shuffle(attrs.begin(), attrs.end(), rng);
        for (const char* n : attrs) Attr(out, n, Pick(rng, kValues));
        out += "/>";
    }
    out += "</so>";
    return out;
}

// ---- the literal reader: every name looked up -------------------------------

int Int(const XmlNode& n, const char* name, int absent) {
    // The result of GetAttr is ignored: the default survives when the lookup leaves v alone.
    int v = absent;
    n.GetAttr(name, v);
    return v;
}

uint32_t U32(const XmlNode& n, const char* name) {
    unsigned int v;
    n.GetAttr(name, v);
    return v;
}

Sign SignOf(const XmlNode& n, const char* a, const char* b) { return Sign(U32(n, a), U32(n, b)); }

// Needs a newly made song, because most fields are set only when their attribute is present and
// would otherwise keep older values. This is the yardstick for LoadFromXml, so a change in what
// that reads must be repeated here, without sharing its code.
void LiteralLoad(const XmlNode& node, CSongInfoBase& s) {
    s.SetCodeHighest(Int(node, "highthq", 0));
    s.SetSongDefaultIndex(Int(node, "sortdefindex", -1));
    s.SetDisIndex(Int(node, "disindex", -1));
    s.SetSongOrder(Int(node, "songorder", -1));
    std::string t;
    // One string serves all text fields. Each setter runs only after a successful lookup, so a
    // value left from an earlier attribute does not reach the wrong field.
    if (node.GetAttr("musicrid", t)) s.SetRid(t);
    if (node.GetAttr("name", t)) s.SetSongName(t);
    if (node.GetAttr("artist", t)) s.SetArtist(t);
    if (node.GetAttr("album", t)) s.SetAlbum(t);
    if (node.GetAttr("playsource", t)) s.SetPlaySource(t);
    if (node.GetAttr("lyric", t)) s.SetLyricFilePath(t);
    // The origin is fetched, changed and stored as a whole, so when one of the two attributes is
    // missing that half keeps its value.
    _stSongSource origin = s.GetOrigin();
    if (node.GetAttr("parentgroup", t)) origin.parentGroup = t;
    if (node.GetAttr("parentlist", t)) origin.parentList = t;
    s.SetOrigin(origin);
    if (node.GetAttr("mvid", t)) s.SetMvid(t);
    // Only fetched here and applied further down; an empty attribute then counts the same as a
    // missing one.
    std::string codes;
    node.GetAttr("mediacodes", codes);
    if (node.GetAttr("approvesn", t)) s.SetApproveSn(t);
    if (node.GetAttr("websource", t)) s.SetWebSource(t);
    int v;
    if (node.GetAttr("ring", v)) s.SetHasRing(v);
    if (node.GetAttr("playedtimes", v)) s.SetPlayedTimes(v);
    if (node.GetAttr("multiversion", v)) s.SetMultiVersion(v);
    if (node.GetAttr("tanmumv", v)) s.SetTanmuMv(v);
    if (node.GetAttr("cloudsong", v)) s.SetCloudSong(v);
    if (node.GetAttr("hasrequestlyric", v)) s.SetHasRequestLyric(v);
    if (node.GetAttr("requestlyric", v)) s.SetRequestLyricTime(v);
    if (node.GetAttr("iscantdownload", v)) s.SetCantDownload(v);
    if (node.GetAttr("iscantonlineplay", v)) s.SetCantOnlinePlay(v);
    if (node.GetAttr("tpay", v)) s.SetTPay(v);
    if (node.GetAttr("feeType", v)) s.SetFeeType(v);
    s.SetArtistID(U32(node, "artistid"));
    s.SetAlbumID(U32(node, "albumid"));
    long l;
    node.GetAttr("addtime", l);
    // Narrowed to 32 bits: where long has 64 bits, 4294967295 would become -1.
    s.SetAddTime(static_cast<int32_t>(l));
    node.GetAttr("lastplaytime", l);
    s.SetLastPlayTime(static_cast<int32_t>(l));
    unsigned long long u;
    node.GetAttr("mvcharge", u);
    s.SetMVCharge(u);
    // The rights are the inverted low bits of the charge: bits 0 to 3 give the play right, bits 4
    // to 7 the download right. For 37 (hex 25) that is 10 and 13. A charge of 0 gives 15 and 15,
    // the same as a missing attribute.
    if (node.GetAttr("songcharge", u)) {
        s.SetSongCharge(u);
        s.SetPlayRight(static_cast<int>(~u & 0xF));
        s.SetDownRight(static_cast<int>((~u >> 4) & 0xF));
    } else {
        s.SetSongCharge(0);
        s.SetPlayRight(15);
        s.SetDownRight(15);
    }
    s.SetCopyrightOnline(Int(node, "copyrightonline", 1));
    s.SetOwneCopyright(Int(node, "owncopyright", 1));
    if (!codes.empty()) s.SetMediaCode(codes);

    struct Slot {
        const char* name;
        uint32_t format;
    };
    // The position here is also the index into net and must agree with the setter calls at the
    // end; the number is the format stored in the resource.
    const Slot slots[] = {{"wma", 1},  {"mp3", 2},  {"ape", 3},  {"flac", 4},
                          {"aac", 10}, {"wmv", 16}, {"mkv", 17}, {"mp4", 18}};
    // Resources are gathered here first. A later child for the same slot replaces the earlier
    // object whole, so none of the earlier child's fields leak into it.
    std::unique_ptr<CNetResource> net[8];
    std::unique_ptr<CCloudResource> cloud;
    std::unique_ptr<CLocalResource> local;
    for (iterator it = node.ChildBegin(); it != node.ChildEnd(); ++it) {
        const XmlNode& c = *it;
        std::string type, format;
        const bool typed = c.GetAttr("type", type);
        if (typed && type == "net") {
            // A net child without a format is skipped altogether, and one whose format matches no
            // slot falls out of the loop below without effect.
            if (!c.GetAttr("format", format)) continue;
            for (size_t i = 0; i < 8; ++i) {
                if (format != slots[i].name) continue;
                auto r = std::make_unique<CNetResource>();
                r->SetFormat(slots[i].format);
                if (c.GetAttr("rid", t)) r->SetRid(t);
                // "quality" is looked up only when "mediacode" is missing, so "mediacode" wins
                // when both are present, whatever their order.
                if (c.GetAttr("mediacode", v) || c.GetAttr("quality", v))
                    r->SetMediaCode(static_cast<eMediaCode>(v));
                r->SetSign(SignOf(c, "sign1", "sign2"));
                if (c.GetAttr("filesize", v)) r->SetFileSize(v);
                if (c.GetAttr("length", v)) r->SetLength(v);
                if (c.GetAttr("popularity", v)) r->SetPopularity(v);
                if (c.GetAttr("localmarks", v)) r->SetLocalMarks(v);
                if (c.GetAttr("provider", t)) r->SetProvider(t);
                if (c.GetAttr("source", t)) r->SetSource(t);
                if (c.GetAttr("kalaok", v)) r->SetKalaOk(static_cast<enKalaOk>(v));
                if (c.GetAttr("samplerate", t)) r->SetSampleRate(t);
                if (c.GetAttr("kbps", v)) r->SetKpbs(v);
                if (c.GetAttr("hascopyright", v)) r->SetHasCopyRight(v);
                if (c.GetAttr("p2pcachepath", t)) r->SetP2pCachePath(t);
                // A song without an id borrows one from a wma child, even if musicrid was present
                // but empty. This happens while the children are walked: with two wma children,
                // the first non-empty id stays with the song although the slot ends up with the
                // second resource.
                if (s.GetRid().empty() && slots[i].format == 1) s.SetRid(r->GetRid());
                net[i] = std::move(r);
                break;
            }
        } else if (typed && type == "cloud") {
            cloud = std::make_unique<CCloudResource>();
            if (c.GetAttr("format", t)) cloud->SetFormat(static_cast<uint32_t>(MusicFormat(t, 0)));
            cloud->SetSig(SignOf(c, "sign1", "sign2"));
            if (c.GetAttr("path", t)) cloud->SetPath(t);
            if (c.GetAttr("bps", t)) cloud->SetBps(t);
            if (c.GetAttr("filesize", v)) cloud->SetFileSize(v);
            if (c.GetAttr("uploadstate", v)) cloud->SetUpLoadState(v);
            long offset;
            c.GetAttr("uploadoffset", offset);
            cloud->SetUploadOffset(static_cast<int32_t>(offset));
            if (c.GetAttr("uploaderrinfo", t)) cloud->SetUploadErrInfo(t);
            bool state;
            c.GetAttr("songdownloadstate", state);
            cloud->SetDownloadState(state);
            if (c.GetAttr("netsonguploadtime", v)) cloud->SetUploadTime(v);
            if (c.GetAttr("netdiskdownqua", v)) cloud->SetQuality(v);
        } else {
            // Reached by any type other than exactly "net" or "cloud", and by children with no
            // type at all.
            local = std::make_unique<CLocalResource>();
            if (c.GetAttr("format", t)) local->SetFormat(static_cast<uint32_t>(MusicFormat(t, 0)));
            if (c.GetAttr("path", t)) local->SetPath(t);
            if (c.GetAttr("filesize", v)) local->SetFileSize(v);
            if (c.GetAttr("length", v)) local->SetLength(v);
            local->SetUpqState(U32(c, "upqstate"));
            local->SetRecoState(U32(c, "recostate"));
            local->SetSig(SignOf(c, "sign1", "sign2"));
            if (c.GetAttr("bps", t)) local->SetBps(t);
            if (c.GetAttr("samplerate", t)) local->SetSampleRate(t);
            if (c.GetAttr("startpos", v)) local->SetStartPos(v);
            if (c.GetAttr("endpos", v)) local->SetEndPos(v);
            if (c.GetAttr("downquality", v)) local->SetDownQuality(v);
            local->SetUploadState(static_cast<UPLOAD_STATE>(U32(c, "upstate")));
            if (c.GetAttr("token", t)) local->SetUploadToken(t);
            if (c.GetAttr("ups", t)) local->SetUploadServer(t);
            if (c.GetAttr("aac", t)) local->SetAACPath(t);
            local->SetAACSign(SignOf(c, "aacsign1", "aacsign2"));
            if (c.GetAttr("faildcount", v)) local->SetUploadFailedCount(v);
        }
    }
    // The song starts without resources: each slot gets the last child for it.
    if (net[0]) s.SetWMA(net[0].release());
    if (net[1]) s.SetMP3(net[1].release());
    if (net[2]) s.SetAPE(net[2].release());
    if (net[3]) s.SetFLAC(net[3].release());
    if (net[4]) s.SetAAC(net[4].release());
    if (net[5]) s.SetWMV(net[5].release());
    if (net[6]) s.SetMKV(net[6].release());
    if (net[7]) s.SetMP4(net[7].release());
    if (cloud) s.SetCloudRes(cloud.release());
    if (local) s.SetLocalRes(local.release());
}

// Everything the reader sets, as text: the element the song writes, and the
// fields that the writer leaves out or writes only under a condition.
std::string Fields(const CSongInfoBase& s) {
    // Two songs count as equal when these texts match, so a field that shows up neither in the
    // written element nor in the additions below can differ unnoticed. A newly read field that
    // SaveToXml omits must be added here.
    XmlNode doc("so");
    XmlNode el = doc.AppendChild("so");
    s.SaveToXml(iterator(el));
    std::string out = doc.ToString();
    out += "|" + std::to_string(s.GetPlayRight()) + "|" + std::to_string(s.GetDownRight()) + "|" +
           std::to_string(s.GetHasRequestLyric()) + "|" + std::to_string(s.GetRequestLyricTime());
    for (eMediaCode c : s.GetMediaCode()) out += "|m" + std::to_string(c);
    // Only the wma resource has its media code added directly; the other net slots are compared
    // through the written element alone.
    if (const CNetResource* r = s.GetWMA()) out += "|w" + std::to_string(r->GetMediaCode());
    if (const CCloudResource* r = s.GetCloudRes())
        out += "|c" + std::to_string(r->GetUpLoadState()) + "," + std::to_string(r->GetDownQuality());
    if (const CLocalResource* r = s.GetLocalRes())
        out += "|l" + std::to_string(r->GetRecoState()) + "," + std::to_string(r->GetUpqState());
    return out;
}

TEST(SongXmlEquivalence, ReaderMatchesLookupsByName) {
    // The fixed seed makes the generator yield the same number sequence in each run, and the trace
    // below prints the element that failed.
    std::mt19937 rng(515);
    for (int trial = 0; trial < 3000; ++trial) {
        const std::string text = RandomElement(rng);
        SCOPED_TRACE(text);
        XmlNode doc;
        ASSERT_TRUE(doc.loadString(text));
        // Both songs are new in each trial, since LiteralLoad expects one without resources and
        // leftovers would hide a missed attribute.
        CSongInfoBase fast, literal;
        fast.LoadFromXml(iterator(doc));
        LiteralLoad(doc, literal);
        ASSERT_EQ(Fields(fast), Fields(literal));
    }
}

// The kinds' own attributes, which ChildLoad reads by name.
const char* const kKindNames[] = {"new", "h", "isfavorite", "up", "SongExplain1", "SongExplain3",
                                  "SongExplain5", "lpss1", "lpss2", "lpmvs1", "lpmvs2", "playsource"};

// Every kind read from the plain form must equal the same kind read from the
// parse tree (its ChildLoad included); what the text holds in entities is
// replaced the same way.
TEST(SongXmlEquivalence, PlainFormReaderMatchesTheTreeReader) {
    std::mt19937 rng(4242);
    QzLib::Xml::FlatScanner scanner;
    int taken = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        std::string text = RandomElement(rng);
        std::string extra;
        // "playsource" is in kSongNames as well, so an element can carry it twice with different
        // values.
        for (const char* n : kKindNames)
            if (rng() % 3 == 0) Attr(extra, n, Pick(rng, kValues));
        // Covers the five predefined XML entities plus "&x;", which is none of them. Inserted at
        // the front, this name comes before a "name" that RandomElement may have written.
        if (rng() % 5 == 0) extra += " name=\"a &amp; b &lt;&quot;c&apos;&gt; &x;\"";
        text.insert(3, extra);
        SCOPED_TRACE(text);
        XmlNode doc;
        ASSERT_TRUE(doc.loadString(text));
        // Scan gets writable characters, so it works on a copy and text stays as generated. The
        // copy lives until the end of the trial, beyond the last use of scanner.First().
        std::string piece = text;
        // The scanner may turn an element down; such a trial compares nothing and is not counted.
        if (!scanner.Scan(&piece[0], piece.size())) continue;
        ++taken;
        // In each pair the first song is read from the tree and the second from the plain form.
        const std::unique_ptr<CSongInfoBase> kinds[][2] = {
            {std::make_unique<CSongInfoBase>(), std::make_unique<CSongInfoBase>()},
            {std::make_unique<CPlaySongInfo>(), std::make_unique<CPlaySongInfo>()},
            {std::make_unique<CNetSongInfo>(), std::make_unique<CNetSongInfo>()},
        };
        for (const auto& pair : kinds) {
            ASSERT_TRUE(QzSongXml::FlatReader::Reads(*pair[0]));
            pair[0]->LoadFromXml(iterator(doc));
            QzSongXml::FlatReader::Load(*pair[1], scanner.First());
            ASSERT_EQ(Fields(*pair[1]), Fields(*pair[0]));
        }
    }
    // Without this floor the test would also pass if the scanner refused nearly all elements.
    EXPECT_GT(taken, 2500);
    // A kind derived elsewhere may read more through ChildLoad: not read so.
    struct Derived : CPlaySongInfo {};
    // Derived adds nothing to CPlaySongInfo and is still refused: the exact type decides, not the
    // base.
    EXPECT_FALSE(QzSongXml::FlatReader::Reads(Derived()));
}

// Each kind's own attributes where a kind's writer puts them, after the base
// ones and in its order, but also shuffled among them, repeated with other
// values, or left out: the plain-form reader finds them in writing order first
// and must read what the tree reader reads by name.
TEST(SongXmlEquivalence, KindsOwnAttributesInAnyOrder) {
    static const char* const kPlayNames[] = {
        "playsource",   "isfavorite",   "up",    "SongExplain1", "SongExplain2",
        "SongExplain3", "SongExplain4", "SongExplain5", "lpss1", "lpss2", "lpmvs1", "lpmvs2"};
    static const char* const kNetNames[] = {"new", "h"};
    std::mt19937 rng(1807);
    QzLib::Xml::FlatScanner scanner;
    for (int trial = 0; trial < 3000; ++trial) {
        // Even trials test CPlaySongInfo and odd ones CNetSongInfo, 1500 each.
        const bool play = trial % 2 == 0;
        std::vector<const char*> own;
        // Both branches are wrapped in vectors because the two arrays differ in size and a
        // conditional needs one common type.
        for (const char* n : play ? std::vector<const char*>(std::begin(kPlayNames), std::end(kPlayNames))
                                  : std::vector<const char*>(std::begin(kNetNames), std::end(kNetNames)))
            if (rng() % 4 != 0) own.push_back(n);
        if (rng() % 4 == 0) std::shuffle(own.begin(), own.end(), rng);
        // Up to two repeats of names already chosen. The "+ 1" lets a repeat land behind the last
        // one, and each gets its own value when Attr is called below.
        for (int r = static_cast<int>(rng() % 3); r > 0 && !own.empty(); --r)
            own.insert(own.begin() + rng() % (own.size() + 1), own[rng() % own.size()]);
        std::string extra;
        // Some behind names the reader does not know, past the 64th attribute.
        if (trial % 7 == 0)
            for (int i = 0; i < 64; ++i) Attr(extra, ("x" + std::to_string(i)).c_str(), "1");
        for (const char* n : own) Attr(extra, n, Pick(rng, kValues));
        std::string text = RandomElement(rng);
        // After the base attributes as written, or between any two of them.
        const size_t end = text.find('>');
        // Offset 3 is right after "<so" and stays usable when the element has no attributes at
        // all.
        std::vector<size_t> between = {3};
        bool quoted = false;
        // The flag flips at each quote, and the place after a closing quote is a gap. In <so
        // a="1"> the quotes are at 6 and 8, so the gaps are 3 and 9, the latter being the end of
        // the tag.
        for (size_t q = 3; q < end; ++q)
            if (text[q] == '"' && !(quoted = !quoted)) between.push_back(q + 1);
        // Two times in three the attributes go to the end of the start tag, otherwise into a
        // random gap. A non-empty extra starts with a blank, so it fits in either place.
        text.insert(rng() % 3 ? end : between[rng() % between.size()], extra);
        SCOPED_TRACE(text);
        XmlNode doc;
        ASSERT_TRUE(doc.loadString(text));
        std::string piece = text;
        if (!scanner.Scan(&piece[0], piece.size())) continue;
        std::unique_ptr<CSongInfoBase> tree, flat;
        if (play) {
            tree = std::make_unique<CPlaySongInfo>();
            flat = std::make_unique<CPlaySongInfo>();
        } else {
            tree = std::make_unique<CNetSongInfo>();
            flat = std::make_unique<CNetSongInfo>();
        }
        tree->LoadFromXml(iterator(doc));
        QzSongXml::FlatReader::Load(*flat, scanner.First());
        ASSERT_EQ(Fields(*flat), Fields(*tree));
    }
}

using Attrs = std::vector<std::pair<std::string, std::string>>;

// Returns pairs in enumeration order rather than a map, so a comparison also catches attributes
// that moved or appear twice. The lambda captures nothing, as it is passed along with a context
// pointer, through which it reaches the result.
Attrs AttrsOf(const XmlNode& node) {
    Attrs out;
    node.EnumAttribute(
        [](void* ctx, const char* n, const char* v) {
            static_cast<Attrs*>(ctx)->emplace_back(n, v);
            return 0;
        },
        &out);
    return out;
}

TEST(SongXmlEquivalence, WriterMatchesSettingEachAttribute) {
    qztest::TempDir dir;
    std::mt19937 rng(2718);
    // One document collects the elements of all trials, so the saves at the end cover 1000 songs
    // at once.
    XmlNode file("so");
    for (int trial = 0; trial < 1000; ++trial) {
        XmlNode source;
        ASSERT_TRUE(source.loadString(RandomElement(rng)));
        CSongInfoBase song;
        song.LoadFromXml(iterator(source));
        XmlNode el = file.AppendChild("so");
        song.SaveToXml(iterator(el));
        // A copy of the texts, taken before the second write so that it cannot change along with
        // the element. It holds the song element's own attributes, not those of its children.
        const Attrs appended = AttrsOf(el);
        // Written again into the same element, every attribute is looked up
        // and replaced in its place: nothing may change.
        song.SaveToXml(iterator(el));
        ASSERT_EQ(AttrsOf(el), appended);
    }
    // The file is streamed to disk; its bytes are the document's text.
    const std::string text = file.ToString();
    ASSERT_TRUE(file.SaveFile(dir.file("a.pl")));
    ASSERT_TRUE(file.SaveFileUnflushed(dir.file("b.pl")));
    EXPECT_EQ(qztest::ReadFileBytes(dir.file("a.pl")), text);
    EXPECT_EQ(qztest::ReadFileBytes(dir.file("b.pl")), text);
}

}  // namespace
