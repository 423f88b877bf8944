/*
 * Produces the songs and song files that the benchmarks measure. MakeSongs draws every field from
 * one seeded generator, and a BenchList takes the songs over and writes them through the library's
 * SaveToFile. PlayFile builds on SongFile: it loads that file as play songs, adds play attributes
 * and saves them under another list name. Both remember the paths they made, so each size is
 * written once per process. Songs are raw pointers that pass between vectors and lists through
 * Adopt and Release, and one owner at a time must free them.
 */
#include "SongGen.h"

#include "datadef/host/qzlog/Log.h"

#include <pugixml.hpp>

#include <cstring>
#include "datadef/song/NetResource.h"
#include "datadef/song/PlaySongInfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

namespace qzbench {
namespace {

const char* const kWords[] = {
    "love", "night", "city", "dream", "river", "summer", "light", "heart", "rain",
    "blue", "fire", "moon", "star", "road", "home", "wind", "ocean", "time", "girl",
    "song", "dance", "forever", "golden", "silver", "winter", "angel", "shadow", "sky",
    "memory", "tonight", "paradise", "lonely", "sweet", "wild", "young", "crazy"};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

// All fields come from one number sequence, so the order of the draws is part of the result. A
// draw added, removed or moved changes everything generated after it for the same seed.
struct Rng {
    std::mt19937 gen;
    explicit Rng(uint32_t seed) : gen(seed) {}
    // Gives 0 to n - 1. n must not be 0, because it is the divisor.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(gen() % n); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(gen) < p; }
};

// GBK characters of the first level of GB2312 (all common hanzi with a reading).
std::string Hanzi(Rng& r, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        // The upper bounds are exclusive: lead bytes run from 0xB0 to 0xD6 and trail bytes from
        // 0xA1 to 0xFD. Row 0xD7 is left out because its last positions hold no character. Each
        // character adds two bytes to the string.
        s += static_cast<char>(0xB0 + r.Below(0xD7 - 0xB0));
        s += static_cast<char>(0xA1 + r.Below(0xFE - 0xA1));
    }
    return s;
}

std::string Latin(Rng& r, int words) {
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i) s += ' ';
        std::string w = kWords[r.Below(kWordCount)];
        // Capitalises the first word by ASCII arithmetic, which works because every entry of
        // kWords starts with a lowercase letter.
        if (i == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
        s += w;
    }
    return s;
}

// Gives minLen to maxLen characters of Chinese, or about half as many Latin words, which keeps the
// lengths comparable. A range of 2 to 8 gives 2 to 8 hanzi or 1 to 4 words.
std::string Text(Rng& r, int minLen, int maxLen, double chinese) {
    const int len = minLen + static_cast<int>(r.Below(maxLen - minLen + 1));
    return r.Chance(chinese) ? Hanzi(r, len) : Latin(r, (len + 1) / 2);
}

CNetResource* NetRes(Rng& r, uint32_t format, const std::string& rid, int kbps) {
    CNetResource* res = new CNetResource();
    res->SetFormat(format);
    res->SetRid(rid);
    res->SetSign(Sign(r.gen(), r.gen()));
    res->SetFileSize(static_cast<int>(2000000 + r.Below(8000000)));
    res->SetLength(static_cast<int>(120 + r.Below(300)));
    res->SetPopularity(static_cast<int>(r.Below(100000)));
    res->SetKpbs(kbps);
    return res;
}

}  // namespace

std::vector<CSongInfoBase*> MakeSongs(size_t n, uint32_t seed, double dupRate) {
    Rng r(seed);
    std::vector<CSongInfoBase*> out;
    out.reserve(n);
    std::vector<std::string> artists;
    // Songs pick from a fixed pool of 200 artists, so with 100,000 songs about 500 share each one,
    // and sorting by artist meets many equal keys.
    for (int i = 0; i < 200; ++i) artists.push_back(Text(r, 2, 4, 0.6));
    static const eMediaCode kCodes[] = {MC_WMA48, MC_WMA96, MC_WMA128, MC_MP3128, MC_MP3192,
                                        MC_MP3H, MC_AAC48, MC_AL, MC_ALFLAC, MC_MP4L, MC_MP4};
    for (size_t i = 0; i < n; ++i) {
        CSongInfoBase* s = new CSongInfoBase();
        const uint32_t id = 1000000 + static_cast<uint32_t>(r.Below(90000000));
        const std::string rid = "MUSIC_" + std::to_string(id);
        s->SetRid(rid);
        s->SetSongName(Text(r, 2, 8, 0.5));
        const uint32_t a = r.Below(static_cast<uint32_t>(artists.size()));
        s->SetArtist(artists[a]);
        // Name and ID come from the same index, so songs with equal artist IDs also have equal
        // artist names.
        s->SetArtistID(10000 + a);
        s->SetAlbum(Text(r, 2, 6, 0.5));
        s->SetAlbumID(r.Below(5000000));
        s->SetAddTime(static_cast<int32_t>(1262304000 + r.Below(441763200)));
        std::vector<eMediaCode> codes;
        // Each of the 11 codes is drawn on its own, so a song has 4.4 codes on average and may
        // have none.
        for (const eMediaCode c : kCodes)
            if (r.Chance(0.4)) codes.push_back(c);
        s->SetMediaCode(codes);
        s->SetPlayedTimes(static_cast<int>(r.Below(200)));
        if (r.Chance(0.7)) s->SetLastPlayTime(static_cast<int32_t>(1600000000 + r.Below(100000000)));
        s->SetSongCharge(r.Below(256));
        s->SetCodeHighest(static_cast<int>(r.Below(9)));
        s->SetWMA(NetRes(r, 1, rid, 128));
        if (r.Chance(0.5)) s->SetMP3(NetRes(r, 2, "MP3_" + std::to_string(id), 320));

        CLocalResource* local = new CLocalResource();
        // The rate is tested first, so a rate of 0 uses up no draw. The first song has no earlier
        // one to repeat, and Below must not be given an empty range.
        if (dupRate > 0 && !out.empty() && r.Chance(dupRate)) {
            const CSongInfoBase* earlier = out[r.Below(static_cast<uint32_t>(out.size()))];
            // Only the path is repeated; size, length and signature are drawn afresh below. The
            // earlier song may itself be a repeat, so more than two songs can share one path.
            local->SetPath(earlier->GetLocalRes()->GetPath());
        } else {
            // The running number keeps the path unique even when two songs have the same artist
            // and name.
            local->SetPath("D:\\\xd2\xf4\xc0\xd6\\" + artists[a] + "\\" + s->GetSongName() + " - " +
                           std::to_string(i) + ".mp3");
        }
        local->SetFormat(2);
        local->SetFileSize(static_cast<int>(3000000 + r.Below(9000000)));
        local->SetLength(static_cast<int>(120 + r.Below(300)));
        local->SetSig(Sign(r.gen(), r.gen()));
        static const char* const kBps[] = {"128", "192", "256", "320", "64", "999"};
        local->SetBps(kBps[r.Below(6)]);
        local->SetSampleRate("44100");
        s->SetLocalRes(local);
        s->SetSongDefaultIndex(static_cast<int>(n - 1 - i));
        out.push_back(s);
    }
    return out;
}

// Clearing the vector leaves no dangling pointers behind, so a second call does nothing.
void FreeSongs(std::vector<CSongInfoBase*>& songs) {
    for (CSongInfoBase* s : songs) delete s;
    songs.clear();
}

std::vector<size_t> BenchSizes() {
    std::vector<size_t> sizes;
    const char* env = std::getenv("QZ_BENCH_SIZES");
    for (const char* p = env ? env : ""; *p;) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(p, &end, 10);
        // No number starts here, so one character is skipped. In "1000,5000" this steps over the
        // comma between the two sizes.
        if (end == p) {
            ++p;
            continue;
        }
        if (n > 0) sizes.push_back(static_cast<size_t>(n));
        p = end;
    }
    // Reached when the variable is unset, empty or holds no size above 0.
    if (sizes.empty()) sizes = {1000, 100000};
    return sizes;
}

const std::string& WorkDir() {
    // Runs once, on the first call, so later changes to the environment have no effect.
    static const std::string dir = [] {
        std::string d;
        if (const char* env = std::getenv("QZ_BENCH_DIR")) d = env;
        if (d.empty()) d = "/tmp/qzbench-" + std::to_string(getpid());
        // The default above guarantees a non-empty string, which back() requires. Callers append
        // file names directly and rely on the slash.
        if (d.back() != '/') d += '/';
        // Creates only the last folder of the path, so the parent must exist. The result is
        // ignored because the folder may already be there.
        mkdir(d.c_str(), 0755);
        QzLog::SetLogFolder(d + "log/");
        return d;
    }();
    return dir;
}

// The list should hold no songs beforehand: the swap moves any old pointers into `fresh`, and
// clear() then drops them without deleting the songs.
void BenchList::Adopt(std::vector<CSongInfoBase*>& fresh) {
    for (CSongInfoBase* s : fresh) s->SetParent(this);
    songs.swap(fresh);
    fresh.clear();
    // Matches the numbering n - 1 to 0 that MakeSongs gives, and yields -1 for an empty list.
    maxSongsSerialNum = static_cast<int>(songs.size()) - 1;
}

// Pointers already in `out` are dropped without being deleted. The index is cleared along with the
// songs, so that it does not outlast them. Each song's parent is left as it is until another Adopt
// sets it.
void BenchList::Release(std::vector<CSongInfoBase*>& out) {
    out.clear();
    out.swap(songs);
    songIndex.clear();
}

int BenchList::LoadFrom(const std::string& folder) {
    localPath = folder;
    loaded = 0;
    return RealLoadSongInfo();
}

void BenchList::MarkOnDisk(const std::string& folder) {
    localPath = folder;
    loaded = 0;
    maxSongsSerialNum = -1;
}

std::string SongFileList(size_t n) { return "n" + std::to_string(n); }

std::string SongFile(size_t n) {
    static std::map<size_t, std::string> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    BenchList list(SongFileList(n));
    // The list takes these songs over in Adopt, so they are not freed here. The size doubles as
    // the seed, which makes each size reproducible by itself.
    std::vector<CSongInfoBase*> songs = MakeSongs(n, static_cast<uint32_t>(n));
    list.Adopt(songs);
    list.SaveToFile(WorkDir());
    const std::string path = WorkDir() + list.GetSaveFileName();
    made[n] = path;
    return path;
}

// PlayFile casts the songs of such a list to CPlaySongInfo and depends on this override.
CSongInfoBase* PlayBenchList::CreateSongInfo() { return new CPlaySongInfo(); }

std::string PlayFileList(size_t n) { return "play" + std::to_string(n); }

std::string PlayFile(size_t n) {
    static std::map<size_t, std::string> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    // Makes sure that the base file exists before the list below reads it.
    SongFile(n);
    std::vector<CSongInfoBase*> songs;
    {
        // Bears the name of the base file's list so that it finds that file. The songs are
        // released before the block ends, so they outlive this list.
        PlayBenchList base(SongFileList(n));
        base.LoadFrom(WorkDir());
        base.Release(songs);
    }
    uint32_t i = 0;
    for (CSongInfoBase* s : songs) {
        CPlaySongInfo& song = static_cast<CPlaySongInfo&>(*s);
        // Counting starts at 1. Three songs in four get a sign, every third a favourite mark and
        // every tenth an explanation: song 30 gets all three, song 12 only the favourite mark.
        ++i;
        if (i % 4 != 0) song.SetLastPlaySongSign(Sign(i * 2654435761u, i));
        if (i % 3 == 0) song.SetFavorite(1);
        if (i % 10 == 0) {
            std::string text = "explain " + std::to_string(i);
            song.InsertSongExplain(text);
        }
    }
    // A list of its own name: renaming the loaded one would move its file.
    PlayBenchList list(PlayFileList(n));
    list.Adopt(songs);
    list.SaveToFile(WorkDir());
    const std::string path = WorkDir() + list.GetSaveFileName();
    made[n] = path;
    return path;
}

// Gives 0 when the file cannot be examined, the same answer as for an empty file.
size_t FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

size_t ReadAllAttributes(pugi::xml_node node) {
    size_t sum = 0;
    for (pugi::xml_node e = node.first_child(); e; e = e.next_sibling()) {
        // Text and comment nodes carry no attributes and are passed over.
        if (e.type() != pugi::node_element) continue;
        for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
            sum += static_cast<unsigned char>(a.name()[0]) + std::strlen(a.value());
        sum += ReadAllAttributes(e);
    }
    return sum;
}

}  // namespace qzbench
