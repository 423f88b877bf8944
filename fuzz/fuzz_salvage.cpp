// The tolerant read of a damaged song file (SalvageSongFile). The input makes
// a list of songs, written as the library writes a song file, then damages
// that text between its song elements (bytes with no line break, inserted
// just after a song's end) and may cut it short anywhere. Whatever the
// salvage gives back must be some of the songs an undamaged reading gives, in
// their order and each exactly as read undamaged; an undamaged file must give
// every song.

#include "FuzzCommon.h"
#include "FuzzSongList.h"

#include "datadef/host/qzlib/Xml.h"
#include "datadef/list/SongListBase.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/SongInfoBase.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using FuzzList = qzfuzz::SongFileList;

// A song as the text of its element: equal only when every field kept in the
// file is.
std::string SongText(CSongInfoBase* song) {
    QzLib::Xml::XmlNode doc("so");
    QzLib::Xml::iterator it(doc);
    song->SaveToXml(it);
    return doc.ToString();
}

std::vector<std::string> Texts(const std::vector<CSongInfoBase*>& songs) {
    std::vector<std::string> out;
    for (CSongInfoBase* s : songs) out.push_back(SongText(s));
    return out;
}

bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    size_t k = 0;
    for (const std::string& w : whole)
        if (k < part.size() && part[k] == w) ++k;
    return k == part.size();
}

// Short texts with the bytes that matter to a reader: GBK, markup, quotes,
// blanks, references.
std::string Text(qzfuzz::Bytes& in, size_t most) {
    static const char* const kBits[] = {
        "a", "Zq", "\xc4\xac", "\x81\x5c", "<", ">", "&", "\"", "'", "\n", "\t<so", "&#20013;", " ", "?",
    };
    std::string s;
    const size_t n = in.U8() % (most + 1);
    for (size_t i = 0; i < n; ++i) s += kBits[in.U8() % (sizeof kBits / sizeof kBits[0])];
    return s;
}

std::vector<std::string> Salvaged(FuzzList& list, const std::string& path) {
    std::vector<CSongInfoBase*> out;
    int skipped = -1;
    const int count = list.SalvageSongFile(path, &out, &skipped);
    QZ_FUZZ_CHECK(count == static_cast<int>(out.size()) || (count == -1 && out.empty()));
    QZ_FUZZ_CHECK(skipped >= 0);
    std::vector<std::string> texts = Texts(out);
    for (CSongInfoBase* s : out) delete s;
    return texts;
}

std::string g_file;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qzfuzz::Quiet();
    g_file = qzfuzz::ScratchFile(".pl");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Bytes in(data, size);
    FuzzList made;
    const int songs = in.U8() % 10;
    for (int i = 0; i < songs; ++i) {
        CSongInfoBase* song = new CSongInfoBase();
        song->SetSongName("s" + std::to_string(i) + Text(in, 3));
        if (in.U8() % 2) song->SetArtist(Text(in, 3));
        if (in.U8() % 2) song->SetSongDefaultIndex(static_cast<int>(in.U8()) - 8);
        if (in.U8() % 3 == 0) {
            CLocalResource* res = new CLocalResource();
            res->SetPath(Text(in, 2));
            song->SetLocalRes(res);
        }
        made.InsertOneSong(-1, song, 0);
    }
    const std::string text = made.SongFileText();

    // What an undamaged reading gives (serial numbers as they stand: the
    // list numbers its songs already).
    FuzzList undamaged;
    undamaged.RePairMaxSongsSerialNum(0);
    QZ_FUZZ_CHECK(undamaged.RealLoadSongInfoFromString(text.c_str()) == 1);
    std::vector<CSongInfoBase*> read;
    for (int i = 0; CSongInfoBase* s = undamaged.Access(i); ++i) read.push_back(s);
    const std::vector<std::string> whole = Texts(read);
    QZ_FUZZ_CHECK(static_cast<int>(whole.size()) == songs);
    FuzzList reader;
    QZ_FUZZ_CHECK(qzfuzz::WriteScratch(g_file, reinterpret_cast<const uint8_t*>(text.data()),
                                       text.size()));
    QZ_FUZZ_CHECK(Salvaged(reader, g_file) == whole);

    // Places just after a song element ends, or after the root's start tag.
    std::vector<size_t> gaps;
    for (size_t at = text.find(">\n"); at != std::string::npos; at = text.find(">\n", at + 1)) {
        const size_t next = at + 2;
        if (text.compare(next, 2, "\t<") == 0 && text.compare(next + 2, 1, "/") != 0)
            gaps.push_back(at + 1);
        else if (text.compare(next, 5, "</so>") == 0)
            gaps.push_back(at + 1);
    }
    std::vector<std::pair<size_t, std::string>> inserts;
    const int damages = gaps.empty() ? 0 : in.U8() % 5;
    for (int k = 0; k < damages; ++k) {
        const size_t gap = gaps[in.U8() % gaps.size()];
        std::string bytes = in.left() ? std::string(1, static_cast<char>(in.U8())) : std::string();
        const size_t n = in.U8() % 24;
        for (size_t i = 0; i < n && in.left(); ++i) bytes += static_cast<char>(in.U8());
        std::replace(bytes.begin(), bytes.end(), '\n', ' ');
        inserts.push_back({gap, bytes});
    }
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string damaged = text;
    for (const auto& insert : inserts) damaged.insert(insert.first, insert.second);
    if (in.U8() % 3 == 0 && !damaged.empty()) damaged.resize(in.U32() % damaged.size());

    QZ_FUZZ_CHECK(qzfuzz::WriteScratch(g_file, reinterpret_cast<const uint8_t*>(damaged.data()),
                                       damaged.size()));
    const std::vector<std::string> got = Salvaged(reader, g_file);
    if (!IsSubsequence(got, whole)) {
        std::fprintf(stderr, "salvaged songs that an undamaged reading does not give\n--\n%s\n--\n",
                     damaged.c_str());
        std::abort();
    }
    return 0;
}
