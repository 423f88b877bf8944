// The song's XML node: one element whose attributes carry the song's fields,
// with one child "res" per resource. List files hold up to hundreds of
// thousands of these, so reading walks each element's attributes once
// (EnumAttribute) instead of looking every name up.

#include "datadef/song/SongInfoBase.h"

#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlib/XmlFlatImpl.h"
#include "datadef/host/qzlib/XmlValueImpl.h"
#include "datadef/host/qzlib/XmlWriteImpl.h"
#include "datadef/list/SongListBase.h"
#include "datadef/list/SongListImpl.h"
#include "datadef/song/MediaCode.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/SongExtraImpl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

using QzLib::Xml::XmlNode;

namespace {

// ---- number forms of the stored files ----------------------------------------
// The same reading as the XML layer's GetAttr forms, applied to the values that
// one EnumAttribute walk hands over.

using QzLib::Xml::detail::ParseDecimal;

int ParseInt(const char* text) {
    return static_cast<int>(static_cast<uint32_t>(ParseDecimal(text)));
}

uint32_t ParseU32(const char* text) {
    // Low 32 bits: "-1" reads 0xFFFFFFFF.
    return static_cast<uint32_t>(ParseDecimal(text));
}

uint64_t ParseU64(const char* text) { return ParseDecimal(text); }

bool ParseBool(const char* text) {
    bool value = false;
    QzLib::Xml::detail::ReadValue(text, value);
    return value;
}

// Attribute names to ids. Elements are mostly written in the order of the
// table, so the entries after the one found last are tried first; otherwise a
// table bucketed by first byte is searched, comparing in full. A lookup is
// made for every attribute of every song of a list file.
template <class Id>
struct NameEntry {
    const char* name;
    Id id;
};

template <class Id, size_t N>
class NameTable {
public:
    NameTable(const NameEntry<Id> (&entries)[N], Id unknown) : unknown_(unknown) {
        size_t n = 0;
        for (size_t i = 0; i < N; ++i) {
            order_[i] = entries[i];
            len_[i] = static_cast<uint8_t>(std::strlen(entries[i].name));
        }
        for (int c = 0; c < 256; ++c) {
            first_[c] = static_cast<uint8_t>(n);
            for (size_t i = 0; i < N; ++i)
                if (static_cast<unsigned char>(entries[i].name[0]) == c)
                    place_[n++] = static_cast<uint8_t>(i);
            last_[c] = static_cast<uint8_t>(n);
        }
    }
    // `next` is the place in the table to try first; it moves past the entry
    // found. `len` is the length of `name`.
    Id Find(const char* name, size_t len, size_t& next) const {
        if (!len)
            return unknown_;
        // The next few entries, past attributes left out of the element.
        for (size_t i = next, end = std::min(next + 3, N); i < end; ++i)
            if (len_[i] == len && QzLib::SameBytes(order_[i].name, name, len)) {
                next = i + 1;
                return order_[i].id;
            }
        const unsigned char b = static_cast<unsigned char>(name[0]);
        for (size_t i = first_[b]; i < last_[b]; ++i) {
            const size_t at = place_[i];
            if (len_[at] == len && QzLib::SameBytes(order_[at].name, name, len)) {
                next = at + 1;
                return order_[at].id;
            }
        }
        return unknown_;
    }

private:
    static_assert(N < 256, "bucket bounds are bytes");
    NameEntry<Id> order_[N];
    uint8_t len_[N];    // of each name in order_
    uint8_t place_[N];  // the entries of order_ by first byte
    uint8_t first_[256];
    uint8_t last_[256];
    Id unknown_;
};

// ---- the song element's attributes -------------------------------------------

enum SongAttr : uint8_t {
    SA_UNKNOWN,
    SA_MUSICRID, SA_NAME, SA_ARTIST, SA_ARTISTID, SA_ALBUM, SA_ALBUMID, SA_PLAYSOURCE,
    SA_RING, SA_ADDTIME, SA_LYRIC, SA_MEDIACODES, SA_APPROVESN, SA_CLOUDSONG,
    SA_PARENTLIST, SA_PARENTGROUP, SA_HASREQUESTLYRIC, SA_REQUESTLYRIC, SA_PLAYEDTIMES,
    SA_LASTPLAYTIME, SA_MULTIVERSION, SA_TANMUMV, SA_SONGCHARGE, SA_MVCHARGE, SA_MVID,
    SA_COPYRIGHTONLINE, SA_OWNCOPYRIGHT, SA_DISINDEX, SA_SONGORDER, SA_SORTDEFINDEX,
    SA_HIGHTHQ, SA_ISCANTDOWNLOAD, SA_ISCANTONLINEPLAY, SA_TPAY, SA_WEBSOURCE, SA_FEETYPE,
};

const NameEntry<SongAttr> kSongAttrNames[] = {
    {"musicrid", SA_MUSICRID},
    {"name", SA_NAME},
    {"artist", SA_ARTIST},
    {"artistid", SA_ARTISTID},
    {"album", SA_ALBUM},
    {"albumid", SA_ALBUMID},
    {"playsource", SA_PLAYSOURCE},
    {"ring", SA_RING},
    {"addtime", SA_ADDTIME},
    {"lyric", SA_LYRIC},
    {"mediacodes", SA_MEDIACODES},
    {"approvesn", SA_APPROVESN},
    {"cloudsong", SA_CLOUDSONG},
    {"parentlist", SA_PARENTLIST},
    {"parentgroup", SA_PARENTGROUP},
    {"hasrequestlyric", SA_HASREQUESTLYRIC},
    {"requestlyric", SA_REQUESTLYRIC},
    {"playedtimes", SA_PLAYEDTIMES},
    {"lastplaytime", SA_LASTPLAYTIME},
    {"multiversion", SA_MULTIVERSION},
    {"tanmumv", SA_TANMUMV},
    {"songcharge", SA_SONGCHARGE},
    {"mvcharge", SA_MVCHARGE},
    {"mvid", SA_MVID},
    {"copyrightonline", SA_COPYRIGHTONLINE},
    {"owncopyright", SA_OWNCOPYRIGHT},
    {"disindex", SA_DISINDEX},
    {"songorder", SA_SONGORDER},
    {"sortdefindex", SA_SORTDEFINDEX},
    {"highthq", SA_HIGHTHQ},
    {"iscantdownload", SA_ISCANTDOWNLOAD},
    {"iscantonlineplay", SA_ISCANTONLINEPLAY},
    {"tpay", SA_TPAY},
    {"websource", SA_WEBSOURCE},
    {"feeType", SA_FEETYPE},
};

const NameTable<SongAttr, sizeof kSongAttrNames / sizeof kSongAttrNames[0]> kSongAttrTable(
    kSongAttrNames, SA_UNKNOWN);

inline SongAttr SongAttrOf(const char* name, size_t len, size_t& next) {
    return kSongAttrTable.Find(name, len, next);
}

// ---- the resource children's attributes --------------------------------------

enum ResAttr : uint8_t {
    RA_TYPE, RA_FORMAT, RA_RID, RA_MEDIACODE, RA_QUALITY, RA_SIGN1, RA_SIGN2, RA_FILESIZE,
    RA_LENGTH, RA_POPULARITY, RA_LOCALMARKS, RA_PROVIDER, RA_SOURCE, RA_KALAOK,
    RA_SAMPLERATE, RA_KBPS, RA_HASCOPYRIGHT, RA_P2PCACHEPATH, RA_PATH, RA_BPS,
    RA_UPLOADSTATE, RA_UPLOADOFFSET, RA_UPLOADERRINFO, RA_SONGDOWNLOADSTATE,
    RA_NETSONGUPLOADTIME, RA_NETDISKDOWNQUA, RA_UPQSTATE, RA_RECOSTATE, RA_STARTPOS,
    RA_ENDPOS, RA_DOWNQUALITY, RA_UPSTATE, RA_TOKEN, RA_UPS, RA_AAC, RA_AACSIGN1,
    RA_AACSIGN2, RA_FAILDCOUNT,
    RA_COUNT,
    RA_UNKNOWN = RA_COUNT,
};

const NameEntry<ResAttr> kResAttrNames[] = {
    {"type", RA_TYPE},
    {"format", RA_FORMAT},
    {"rid", RA_RID},
    {"mediacode", RA_MEDIACODE},
    {"quality", RA_QUALITY},
    {"sign1", RA_SIGN1},
    {"sign2", RA_SIGN2},
    {"filesize", RA_FILESIZE},
    {"length", RA_LENGTH},
    {"popularity", RA_POPULARITY},
    {"localmarks", RA_LOCALMARKS},
    {"provider", RA_PROVIDER},
    {"source", RA_SOURCE},
    {"kalaok", RA_KALAOK},
    {"samplerate", RA_SAMPLERATE},
    {"kbps", RA_KBPS},
    {"hascopyright", RA_HASCOPYRIGHT},
    {"p2pcachepath", RA_P2PCACHEPATH},
    {"path", RA_PATH},
    {"bps", RA_BPS},
    {"uploadstate", RA_UPLOADSTATE},
    {"uploadoffset", RA_UPLOADOFFSET},
    {"uploaderrinfo", RA_UPLOADERRINFO},
    {"songdownloadstate", RA_SONGDOWNLOADSTATE},
    {"netsonguploadtime", RA_NETSONGUPLOADTIME},
    {"netdiskdownqua", RA_NETDISKDOWNQUA},
    {"upqstate", RA_UPQSTATE},
    {"recostate", RA_RECOSTATE},
    {"startpos", RA_STARTPOS},
    {"endpos", RA_ENDPOS},
    {"downquality", RA_DOWNQUALITY},
    {"upstate", RA_UPSTATE},
    {"token", RA_TOKEN},
    {"ups", RA_UPS},
    {"aac", RA_AAC},
    {"aacsign1", RA_AACSIGN1},
    {"aacsign2", RA_AACSIGN2},
    {"faildcount", RA_FAILDCOUNT},
};

const NameTable<ResAttr, sizeof kResAttrNames / sizeof kResAttrNames[0]> kResAttrTable(
    kResAttrNames, RA_UNKNOWN);

inline ResAttr ResAttrOf(const char* name, size_t len, size_t& next) {
    return kResAttrTable.Find(name, len, next);
}

// The attributes of one "res" element, gathered in one walk. The values are
// those of the parsed document, which outlives the walk and the reading.
struct ResAttrs {
    const char* value[RA_COUNT];
    size_t length[RA_COUNT];
    uint64_t present = 0;
    size_t next = 0;

    bool Has(ResAttr a) const { return (present >> a) & 1u; }
    const char* Text(ResAttr a) const { return value[a]; }
    std::string Str(ResAttr a) const { return std::string(value[a], length[a]); }
    // Absent numbers that the reader defaults to 0.
    uint32_t U32(ResAttr a) const { return Has(a) ? ParseU32(Text(a)) : 0u; }

    // Whether the name is one of the table's.
    bool operator()(const char* name, size_t nameLen, const char* text, size_t textLen) {
        const ResAttr a = ResAttrOf(name, nameLen, next);
        // A repeated name keeps its first value, as a lookup by name finds it.
        if (a != RA_UNKNOWN && !Has(a)) {
            value[a] = text;
            length[a] = textLen;
            present |= uint64_t(1) << a;
        }
        return a != RA_UNKNOWN;
    }
};

// Net slots in the order their children are written, with the format name
// written and the format code given on reading.
struct NetSlot {
    const char* name;
    uint32_t format;
};
const NetSlot kNetSlots[] = {
    {"wma", NSF_WMA}, {"mp3", NSF_MP3}, {"ape", NSF_APE}, {"flac", NSF_FLAC},
    {"aac", NSF_M4A}, {"wmv", NSF_WMV}, {"mkv", NSF_MKV}, {"mp4", NSF_MP4},
};

const char* FormatName(uint32_t format) {
    return GetMusicFormatName(static_cast<enNetSongFormat>(format));
}

CNetResource* ReadNetRes(const ResAttrs& a, uint32_t format) {
    CNetResource* res = new CNetResource();
    res->SetFormat(format);
    if (a.Has(RA_RID))
        res->SetRid(a.Str(RA_RID));
    // The writer stores the media code under "quality"; "mediacode" wins when
    // both are there, so the node round-trips either way.
    if (a.Has(RA_MEDIACODE))
        res->SetMediaCode(static_cast<eMediaCode>(ParseInt(a.Text(RA_MEDIACODE))));
    else if (a.Has(RA_QUALITY))
        res->SetMediaCode(static_cast<eMediaCode>(ParseInt(a.Text(RA_QUALITY))));
    res->SetSign(Sign(a.U32(RA_SIGN1), a.U32(RA_SIGN2)));
    if (a.Has(RA_FILESIZE))
        res->SetFileSize(ParseInt(a.Text(RA_FILESIZE)));
    if (a.Has(RA_LENGTH))
        res->SetLength(ParseInt(a.Text(RA_LENGTH)));
    if (a.Has(RA_POPULARITY))
        res->SetPopularity(ParseInt(a.Text(RA_POPULARITY)));
    if (a.Has(RA_LOCALMARKS))
        res->SetLocalMarks(ParseInt(a.Text(RA_LOCALMARKS)));
    if (a.Has(RA_PROVIDER))
        res->SetProvider(a.Str(RA_PROVIDER));
    if (a.Has(RA_SOURCE))
        res->SetSource(a.Str(RA_SOURCE));
    if (a.Has(RA_KALAOK))
        res->SetKalaOk(static_cast<enKalaOk>(ParseInt(a.Text(RA_KALAOK))));
    if (a.Has(RA_SAMPLERATE))
        res->SetSampleRate(a.Str(RA_SAMPLERATE));
    if (a.Has(RA_KBPS))
        res->SetKpbs(ParseInt(a.Text(RA_KBPS)));
    if (a.Has(RA_HASCOPYRIGHT))
        res->SetHasCopyRight(ParseInt(a.Text(RA_HASCOPYRIGHT)));
    if (a.Has(RA_P2PCACHEPATH))
        res->SetP2pCachePath(a.Str(RA_P2PCACHEPATH));
    return res;
}

CCloudResource* ReadCloudRes(const ResAttrs& a) {
    CCloudResource* res = new CCloudResource();
    if (a.Has(RA_FORMAT))
        res->SetFormat(static_cast<uint32_t>(MusicFormat(a.value[RA_FORMAT], 0)));
    res->SetSig(Sign(a.U32(RA_SIGN1), a.U32(RA_SIGN2)));
    if (a.Has(RA_PATH))
        res->SetPath(a.Str(RA_PATH));
    if (a.Has(RA_BPS))
        res->SetBps(a.Str(RA_BPS));
    if (a.Has(RA_FILESIZE))
        res->SetFileSize(ParseInt(a.Text(RA_FILESIZE)));
    if (a.Has(RA_UPLOADSTATE))
        res->SetUpLoadState(ParseInt(a.Text(RA_UPLOADSTATE)));
    res->SetUploadOffset(a.Has(RA_UPLOADOFFSET) ? ParseInt(a.Text(RA_UPLOADOFFSET)) : 0);
    if (a.Has(RA_UPLOADERRINFO))
        res->SetUploadErrInfo(a.Str(RA_UPLOADERRINFO));
    res->SetDownloadState(a.Has(RA_SONGDOWNLOADSTATE) && ParseBool(a.Text(RA_SONGDOWNLOADSTATE)));
    if (a.Has(RA_NETSONGUPLOADTIME))
        res->SetUploadTime(ParseInt(a.Text(RA_NETSONGUPLOADTIME)));
    if (a.Has(RA_NETDISKDOWNQUA))
        res->SetQuality(ParseInt(a.Text(RA_NETDISKDOWNQUA)));
    return res;
}

CLocalResource* ReadLocalRes(const ResAttrs& a) {
    CLocalResource* res = new CLocalResource();
    if (a.Has(RA_FORMAT))
        res->SetFormat(static_cast<uint32_t>(MusicFormat(a.value[RA_FORMAT], 0)));
    if (a.Has(RA_PATH))
        res->SetPath(a.Str(RA_PATH));
    if (a.Has(RA_FILESIZE))
        res->SetFileSize(ParseInt(a.Text(RA_FILESIZE)));
    if (a.Has(RA_LENGTH))
        res->SetLength(ParseInt(a.Text(RA_LENGTH)));
    // These four read 0 when absent; an unwritten recognition state therefore
    // comes back as 0, as stored files expect.
    res->SetUpqState(a.U32(RA_UPQSTATE));
    res->SetRecoState(a.U32(RA_RECOSTATE));
    res->SetSig(Sign(a.U32(RA_SIGN1), a.U32(RA_SIGN2)));
    if (a.Has(RA_BPS))
        res->SetBps(a.Str(RA_BPS));
    if (a.Has(RA_SAMPLERATE))
        res->SetSampleRate(a.Str(RA_SAMPLERATE));
    if (a.Has(RA_STARTPOS))
        res->SetStartPos(ParseInt(a.Text(RA_STARTPOS)));
    if (a.Has(RA_ENDPOS))
        res->SetEndPos(ParseInt(a.Text(RA_ENDPOS)));
    if (a.Has(RA_DOWNQUALITY))
        res->SetDownQuality(ParseInt(a.Text(RA_DOWNQUALITY)));
    res->SetUploadState(static_cast<UPLOAD_STATE>(a.U32(RA_UPSTATE)));
    if (a.Has(RA_TOKEN))
        res->SetUploadToken(a.Str(RA_TOKEN));
    if (a.Has(RA_UPS))
        res->SetUploadServer(a.Str(RA_UPS));
    if (a.Has(RA_AAC))
        res->SetAACPath(a.Str(RA_AAC));
    res->SetAACSign(Sign(a.U32(RA_AACSIGN1), a.U32(RA_AACSIGN2)));
    if (a.Has(RA_FAILDCOUNT))
        res->SetUploadFailedCount(ParseInt(a.Text(RA_FAILDCOUNT)));
    return res;
}

template <class T>
void Replace(T*& slot, T* res) {
    // A later child for the same slot wins; the one it displaces is ours.
    delete slot;
    slot = res;
}

// The resource's format name, when it has one.
template <class Out>
void PutFormat(Out& out, uint32_t format) {
    const char* name = FormatName(format);
    if (*name)
        out.Put("format", name);
}

// The file signature's two words, each when it is not 0.
template <class Out>
void PutSign(Out& out, const Sign& sig) {
    if (sig.sign1)
        out.Put("sign1", sig.sign1);
    if (sig.sign2)
        out.Put("sign2", sig.sign2);
}

// Each resource as one child "res" of the song's element, the writer of its
// own attributes after its type (and a network resource's slot name).

template <class Out>
void WriteNetRes(Out& node, const char* slot, const CNetResource* res) {
    auto out = node.Child("res");
    out.Put("type", "net");
    out.Put("format", slot);
    const std::string resRid = res->GetRid();
    if (!resRid.empty())
        out.Put("rid", resRid);
    if (res->GetMediaCode() != MC_NONE)
        out.Put("quality", static_cast<int>(res->GetMediaCode()));
    const Sign sign = res->GetSign();
    if (sign.sign1)
        out.Put("sign1", sign.sign1);
    if (sign.sign2)
        out.Put("sign2", sign.sign2);
    if (res->GetFileSize())
        out.Put("filesize", res->GetFileSize());
    if (res->GetLength())
        out.Put("length", res->GetLength());
    if (res->GetPopularity())
        out.Put("popularity", res->GetPopularity());
    if (res->GetLocalMarks())
        out.Put("localmarks", res->GetLocalMarks());
    const std::string provider = res->GetProvider();
    if (!provider.empty())
        out.Put("provider", provider);
    const std::string source = res->GetSource();
    if (!source.empty())
        out.Put("source", source);
    if (res->GetKalaOk())
        out.Put("kalaok", static_cast<int>(res->GetKalaOk()));
    const std::string sampleRate = res->GetSampleRate();
    if (!sampleRate.empty())
        out.Put("samplerate", sampleRate);
    if (res->GetKpbs())
        out.Put("kbps", res->GetKpbs());
    if (res->IfHasCopyRight())
        out.Put("hascopyright", res->IfHasCopyRight());
    const std::string cachePath = res->GetP2PCachePath();
    if (!cachePath.empty())
        out.Put("p2pcachepath", cachePath);
    out.Close();
}

template <class Out>
void WriteCloudRes(Out& node, const CCloudResource* res) {
    auto out = node.Child("res");
    out.Put("type", "cloud");
    PutFormat(out, res->GetFormat());
    PutSign(out, res->GetSig());
    const std::string path = res->GetPath();
    if (!path.empty())
        out.Put("path", path);
    const std::string bps = res->GetBps();
    if (!bps.empty())
        out.Put("bps", bps);
    if (res->GetFileSize())
        out.Put("filesize", res->GetFileSize());
    if (res->GetUpLoadState() != -1)
        out.Put("uploadstate", res->GetUpLoadState());
    if (res->GetUploadOffset() > 0)
        out.Put("uploadoffset", res->GetUploadOffset());
    const std::string errInfo = res->GetUploadErrInfo();
    if (!errInfo.empty())
        out.Put("uploaderrinfo", errInfo);
    if (res->GetDownQuality() != -1)
        out.Put("netdiskdownqua", res->GetDownQuality());
    out.Put("songdownloadstate", res->GetDownloadState());
    if (res->GetUploadTime() > 0)
        out.Put("netsonguploadtime", res->GetUploadTime());
    out.Close();
}

template <class Out>
void WriteLocalRes(Out& node, const CLocalResource* res) {
    auto out = node.Child("res");
    out.Put("type", "local");
    PutFormat(out, res->GetFormat());
    const std::string path = res->GetPath();
    if (!path.empty())
        out.Put("path", path);
    if (res->GetFileSize())
        out.Put("filesize", res->GetFileSize());
    if (res->GetLength())
        out.Put("length", res->GetLength());
    if (res->GetUpqState())
        out.Put("upqstate", res->GetUpqState());
    const uint32_t reco = res->GetRecoState();
    if (reco != 0 && reco != 0xFFFFFFFFu && reco != 4)
        out.Put("recostate", reco);
    PutSign(out, res->GetSig());
    const std::string bps = res->GetBps();
    if (!bps.empty())
        out.Put("bps", bps);
    const std::string sampleRate = res->GetSampleRate();
    if (!sampleRate.empty())
        out.Put("samplerate", sampleRate);
    if (res->GetStartPos())
        out.Put("startpos", res->GetStartPos());
    if (res->GetEndPos())
        out.Put("endpos", res->GetEndPos());
    if (res->GetDownQuality())
        out.Put("downquality", res->GetDownQuality());
    if (res->GetUploadState())
        out.Put("upstate", static_cast<uint32_t>(res->GetUploadState()));
    const std::string token = res->GetUploadToken();
    if (!token.empty())
        out.Put("token", token);
    const std::string aacPath = res->GetAACPath();
    if (!aacPath.empty())
        out.Put("aac", aacPath);
    const Sign aacSign = res->GetAACSign();
    if (aacSign.sign1)
        out.Put("aacsign1", aacSign.sign1);
    if (aacSign.sign2)
        out.Put("aacsign2", aacSign.sign2);
    if (res->GetUploadFailedCount() > 0)
        out.Put("faildcount", res->GetUploadFailedCount());
    const std::string server = res->GetUploadServer();
    if (!server.empty())
        out.Put("ups", server);
    out.Close();
}

}  // namespace

// ---- writing ---------------------------------------------------------------

void CSongInfoBase::SaveToXml(QzLib::Xml::iterator it) const {
    XmlNode node = *it;
    QzLib::Xml::NodeWriter out(node, !node.HasAttributes());
    WriteFields(out);
    ChildSave(node);
}

template <class Out>
void CSongInfoBase::WriteFields(Out& out) const {
    // The serial written is the one the owning list's rules give now.
    QzListImpl::ApplyPendingSerials(parent, this);

    const std::string musicRid = GetRid();
    if (!musicRid.empty())
        out.Put("musicrid", musicRid);
    if (!songName.empty())
        out.Put("name", songName);
    if (!artist.empty())
        out.Put("artist", artist);
    if (artistId)
        out.Put("artistid", artistId);
    if (!album.empty())
        out.Put("album", album);
    if (albumId)
        out.Put("albumid", albumId);
    const Extra& rare = Rare();
    if (!rare.playSource.empty())
        out.Put("playsource", rare.playSource);
    if (hasRing)
        out.Put("ring", hasRing);
    if (addTime)
        out.Put("addtime", addTime);
    if (!rare.lyricFilePath.empty())
        out.Put("lyric", rare.lyricFilePath);
    // Kept per thread so that the text keeps its room from one song to the next.
    thread_local std::string codesText;
    MediaCodesText(codesText);
    if (!codesText.empty())
        out.Put("mediacodes", codesText);
    if (!rare.approveSn.empty())
        out.Put("approvesn", rare.approveSn);
    if (cloudSong)
        out.Put("cloudsong", cloudSong);
    if (!rare.origin.parentList.empty())
        out.Put("parentlist", rare.origin.parentList);
    if (!rare.origin.parentGroup.empty())
        out.Put("parentgroup", rare.origin.parentGroup);
    if (hasRequestLyric && requestLyricTime) {
        out.Put("hasrequestlyric", hasRequestLyric);
        out.Put("requestlyric", static_cast<int>(requestLyricTime));
    }
    if (playedTimes)
        out.Put("playedtimes", playedTimes);
    if (lastPlayTime)
        out.Put("lastplaytime", lastPlayTime);
    out.Put("multiversion", multiVersion);
    out.Put("tanmumv", tanmuMv);
    out.Put("songcharge", songCharge);
    out.Put("mvcharge", mvCharge);
    if (!rare.mvid.empty())
        out.Put("mvid", rare.mvid);
    out.Put("copyrightonline", copyrightOnline);
    out.Put("owncopyright", ownedCopyright);
    if (disIndex >= 0)
        out.Put("disindex", disIndex);
    if (songOrder >= 0)
        out.Put("songorder", songOrder);
    if (songDefaultIndex != -1)
        out.Put("sortdefindex", songDefaultIndex);
    if (codeHighest > 0)
        out.Put("highthq", codeHighest);

    const CNetResource* const netSlots[] = {wma, mp3, ape, flac, aac, wmv, mkv, mp4};
    for (size_t i = 0; i < sizeof netSlots / sizeof netSlots[0]; ++i)
        if (netSlots[i])
            WriteNetRes(out, kNetSlots[i].name, netSlots[i]);
    if (cloudRes)
        WriteCloudRes(out, cloudRes);
    if (localRes)
        WriteLocalRes(out, localRes);

    if (cantDownload)
        out.Put("iscantdownload", "1");
    if (cantOnlinePlay)
        out.Put("iscantonlineplay", "1");
    if (tPay)
        out.Put("tpay", tPay);
    if (!rare.webSource.empty())
        out.Put("websource", rare.webSource);
    out.Put("feeType", feeType);
}

template void CSongInfoBase::WriteFields(QzLib::Xml::NodeWriter&) const;
template void CSongInfoBase::WriteFields(QzLib::Xml::ChildText&) const;


// ---- reading ---------------------------------------------------------------

namespace {

// The two forms an element is read from: a node of a parse tree, and an
// element of a piece read in the plain form without one. Both hand over each
// attribute as its name and value with their lengths, in document order, and
// each child element. The attribute's reader says whether it knew the name;
// the plain form can keep the positions of those it did not, so that a song
// kind's own reading looks at those alone.
struct TreeElement {
    const XmlNode& node;

    template <class F>
    void ForEachAttr(F& f) const {
        node.EnumAttribute(
            [](void* ctx, const char* name, const char* value) -> int {
                (*static_cast<F*>(ctx))(name, std::strlen(name), value, std::strlen(value));
                return 0;
            },
            &f);
    }
    template <class G>
    void ForEachChild(G& g) const {
        for (QzLib::Xml::iterator child = node.ChildBegin(), end = node.ChildEnd(); child != end;
             ++child)
            g(TreeElement{*child});
    }
};

struct PlainElement {
    const QzLib::Xml::FlatElement& element;
    uint64_t* unread = nullptr;  // bit i: attribute i (below 64) was not known

    template <class F>
    void ForEachAttr(F& f) const {
        const QzLib::Xml::FlatAttr* a = element.Attrs();
        uint64_t unknown = 0;
        for (size_t i = 0, n = element.AttrCount(); i < n; ++i)
            if (!f(a[i].name, a[i].nameLen, a[i].value, a[i].valueLen) && i < 64)
                unknown |= uint64_t(1) << i;
        if (unread)
            *unread = unknown;
    }
    template <class G>
    void ForEachChild(G& g) const {
        for (QzLib::Xml::FlatElement c = element.FirstChild(); c.IsValid(); c = c.NextSibling())
            g(PlainElement{c});
    }
};

static_assert(SA_FEETYPE < 64 && RA_COUNT <= 64, "attribute ids fit a 64-bit mask");

}  // namespace

void CSongInfoBase::LoadFromXml(QzLib::Xml::iterator it) {
    // The element itself: the iterator is this call's own copy.
    XmlNode& node = *it;
    NoteSearchChange();
    ReadElement(TreeElement{node});
    ChildLoad(node);
}

uint64_t CSongInfoBase::LoadFromFlat(const QzLib::Xml::FlatElement& element) {
    NoteSearchChange();
    uint64_t unread = 0;
    ReadElement(PlainElement{element, &unread});
    return unread;
}

template <class Element>
void CSongInfoBase::ReadElement(const Element& node) {
    // A renumbering still pending must not overwrite the serial read here.
    QzListImpl::ApplyPendingSerials(parent, this);

    // Values that an absent attribute gives.
    codeHighest = 0;
    songDefaultIndex = -1;
    disIndex = -1;
    songOrder = -1;
    artistId = 0;
    albumId = 0;
    addTime = 0;
    lastPlayTime = 0;
    mvCharge = 0;
    copyrightOnline = 1;
    ownedCopyright = 1;

    // Rare texts: their record is made only for a song that has one.
    auto rareText = [this](std::string Extra::*field, const char* value, size_t size) {
        if (size || extra)
            (RareToSet().*field).assign(value, size);
    };
    auto originText = [this](std::string _stSongSource::*field, const char* value, size_t size) {
        if (size || extra)
            (RareToSet().origin.*field).assign(value, size);
    };
    const char* codes = nullptr;  // the media codes' text, when the element has one
    size_t codesSize = 0;
    size_t next = 0;    // where the name lookup starts
    uint64_t seen = 0;  // attribute ids met so far
    uint64_t charge = 0;
    bool hasSongCharge = false;

    auto attr = [&](const char* name, size_t nameLen, const char* value, size_t valueLen) {
        const SongAttr a = SongAttrOf(name, nameLen, next);
        if (a == SA_UNKNOWN)
            return false;
        // A repeated name keeps its first value, as a lookup by name finds it.
        if ((seen >> a) & 1u)
            return true;
        seen |= uint64_t(1) << a;
        switch (a) {
        case SA_MUSICRID: rid.assign(value, valueLen); break;
        case SA_NAME: songName.assign(value, valueLen); break;
        case SA_ARTIST: artist.assign(value, valueLen); break;
        case SA_ALBUM: album.assign(value, valueLen); break;
        case SA_PLAYSOURCE: rareText(&Extra::playSource, value, valueLen); break;
        case SA_LYRIC: rareText(&Extra::lyricFilePath, value, valueLen); break;
        case SA_PARENTGROUP: originText(&_stSongSource::parentGroup, value, valueLen); break;
        case SA_PARENTLIST: originText(&_stSongSource::parentList, value, valueLen); break;
        case SA_MVID: rareText(&Extra::mvid, value, valueLen); break;
        case SA_APPROVESN: rareText(&Extra::approveSn, value, valueLen); break;
        case SA_WEBSOURCE: rareText(&Extra::webSource, value, valueLen); break;
        case SA_MEDIACODES:
            codes = value;
            codesSize = valueLen;
            break;
        // Numbers that keep the field's value when absent, and those whose
        // absence gives the defaults set above.
        case SA_RING: hasRing = ParseInt(value); break;
        case SA_PLAYEDTIMES: playedTimes = ParseInt(value); break;
        case SA_MULTIVERSION: multiVersion = ParseInt(value); break;
        case SA_TANMUMV: tanmuMv = ParseInt(value); break;
        case SA_CLOUDSONG: cloudSong = ParseInt(value); break;
        case SA_HASREQUESTLYRIC: hasRequestLyric = ParseInt(value); break;
        case SA_ISCANTDOWNLOAD: cantDownload = ParseInt(value); break;
        case SA_ISCANTONLINEPLAY: cantOnlinePlay = ParseInt(value); break;
        case SA_TPAY: tPay = ParseInt(value); break;
        case SA_FEETYPE: feeType = ParseInt(value); break;
        case SA_HIGHTHQ: codeHighest = ParseInt(value); break;
        case SA_SORTDEFINDEX: songDefaultIndex = ParseInt(value); break;
        case SA_DISINDEX: disIndex = ParseInt(value); break;
        case SA_SONGORDER: songOrder = ParseInt(value); break;
        case SA_COPYRIGHTONLINE: copyrightOnline = ParseInt(value); break;
        case SA_OWNCOPYRIGHT: ownedCopyright = ParseInt(value); break;
        case SA_ARTISTID: artistId = ParseU32(value); break;
        case SA_ALBUMID: albumId = ParseU32(value); break;
        case SA_ADDTIME: addTime = ParseInt(value); break;
        case SA_LASTPLAYTIME: lastPlayTime = ParseInt(value); break;
        case SA_REQUESTLYRIC: requestLyricTime = static_cast<uint32_t>(ParseInt(value)); break;
        case SA_MVCHARGE: mvCharge = ParseU64(value); break;
        case SA_SONGCHARGE:
            charge = ParseU64(value);
            hasSongCharge = true;
            break;
        case SA_UNKNOWN: break;
        }
        return true;
    };
    node.ForEachAttr(attr);

    if (hasSongCharge) {
        songCharge = charge;
        const uint64_t denied = ~songCharge;
        playRight = static_cast<int>(denied & 0xF);
        downRight = static_cast<int>((denied >> 4) & 0xF);
    } else {
        songCharge = 0;
        playRight = 15;
        downRight = 15;
    }

    if (codesSize)
        ParseMediaCodes(codes, codesSize);

    CNetResource** const netSlots[] = {&wma, &mp3, &ape, &flac, &aac, &wmv, &mkv, &mp4};
    ResAttrs attrs;
    auto child = [&](const Element& res) {
        attrs.present = 0;
        attrs.next = 0;
        res.ForEachAttr(attrs);
        const char* type = attrs.Has(RA_TYPE) ? attrs.value[RA_TYPE] : nullptr;
        if (type && std::strcmp(type, "net") == 0) {
            if (!attrs.Has(RA_FORMAT))
                return;
            const char* format = attrs.value[RA_FORMAT];
            for (size_t i = 0; i < sizeof kNetSlots / sizeof kNetSlots[0]; ++i) {
                if (std::strcmp(format, kNetSlots[i].name) != 0)
                    continue;
                CNetResource* res = ReadNetRes(attrs, kNetSlots[i].format);
                Replace(*netSlots[i], res);
                if (rid.empty() && kNetSlots[i].format == NSF_WMA)
                    rid = res->GetRid();
                break;
            }
        } else if (type && std::strcmp(type, "cloud") == 0) {
            Replace(cloudRes, ReadCloudRes(attrs));
        } else {
            Replace(localRes, ReadLocalRes(attrs));
        }
    };
    node.ForEachChild(child);
}
