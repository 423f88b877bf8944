// Large synthetic folders: n lists of m songs whose fields have the sizes of
// real ones (Chinese and Latin names, a local path, one or two network
// resources with media codes, play statistics), the same for the same seed.

#include "FolderGen.h"
#include "GenCommon.h"

#include <cstdint>
#include <cstdio>

namespace qzgen {
namespace {

// splitmix64: small, fast and the same everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    // The state moves by a fixed step and the mixing works on a copy, so a value depends only on
    // the seed and on how many draws came before it. Adding, removing or reordering a draw
    // anywhere therefore changes the rest of the folder.
    uint64_t Next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. The argument must be positive: zero would divide by zero, and a negative
    // one would turn into a huge unsigned divisor.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // The table's size is deduced from its type, so entries can be added without touching the
    // callers. An entry listed twice is drawn twice as often.
    template <size_t N>
    const char* Pick(const char* const (&words)[N]) { return words[Below(static_cast<int>(N))]; }

private:
    uint64_t s_;
};

// Each character is a string of its own because it takes several bytes in UTF-8; picking single
// bytes would produce broken text.
const char* const kHanzi[] = {
    "爱", "你", "我", "的", "心", "天", "空", "海", "风", "雨", "花", "月", "夜", "梦", "光", "星",
    "城", "路", "远", "方", "时", "间", "记", "忆", "春", "夏", "秋", "冬", "歌", "声", "红", "蓝",
    "白", "黑", "山", "水", "云", "雪", "晴", "情", "思", "念", "等", "待", "回", "家", "故", "乡",
    "青", "春", "年", "少", "未", "来", "相", "遇", "离", "别", "温", "柔", "孤", "单", "快", "乐"};
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "周", "吴",
                                 "徐", "孙", "林", "郭", "何", "高", "罗", "郑", "梁", "谢"};
const char* const kLatin[] = {
    "Love", "Night", "Summer", "Heart", "Blue", "Dream", "Light", "Road", "Home", "Fire",
    "Rain", "Story", "Dance", "Golden", "Wild", "Midnight", "River", "Forever", "Young", "Echo",
    "City", "Ocean", "Shadow", "Paper", "Silver", "Stars", "Morning", "Electric", "Lonely", "Free"};
const char* const kFirstNames[] = {"Adele", "James", "Sarah", "Michael", "Emma", "David", "Laura",
                                   "Chris", "Anna", "Daniel", "Maria", "Tom", "Lucy", "Peter"};
const char* const kLastNames[] = {"Smith", "Johnson", "Brown", "Taylor", "Miller", "Wilson", "Moore",
                                  "Clark", "Lewis", "Walker", "Young", "King", "Wright", "Scott"};
// Indexed with i % 10 below, so the table must keep at least ten entries.
const char* const kListNames[] = {"我的收藏", "华语经典", "欧美金曲", "跑步歌单", "睡前音乐",
                                  "Workout", "Road Trip", "Chill", "怀旧金曲", "Jazz Night"};

// Both bounds are inclusive: for 2 and 6, Below(5) adds 0 to 4. `max` must not be less than `min`.
std::string Hanzi(Rng& r, int min, int max) {
    std::string s;
    const int n = min + r.Below(max - min + 1);
    for (int i = 0; i < n; ++i) s += r.Pick(kHanzi);
    return s;
}

std::string Latin(Rng& r, int min, int max) {
    std::string s;
    const int n = min + r.Below(max - min + 1);
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + std::string(r.Pick(kLatin));
    return s;
}

struct Artist {
    std::string name;
    // Also selects the script of the titles and albums in MakeSong, so an artist's songs match the
    // name.
    bool chinese;
    uint32_t id;
};

std::vector<Artist> MakeArtists(Rng& r, int count) {
    std::vector<Artist> out;
    for (int i = 0; i < count; ++i) {
        Artist a;
        // True for two draws out of three.
        a.chinese = r.Below(3) != 0;
        a.name = a.chinese ? std::string(r.Pick(kSurnames)) + Hanzi(r, 1, 2)
                           : std::string(r.Pick(kFirstNames)) + " " + r.Pick(kLastNames);
        // Ids run 10000, 10007, 10014 and so on, so they differ even when two artists draw the
        // same name.
        a.id = 10000u + static_cast<uint32_t>(i) * 7u;
        out.push_back(a);
    }
    return out;
}

// Creates the song through the list and fills it, but does not insert it; the caller passes the
// result to TreeWriter::Add. `serial` must differ for each song, since the resource id is built
// from it.
CSongInfoBase* MakeSong(Rng& r, CSongListBase* list, const Artist& artist, uint32_t serial) {
    CSongInfoBase* song = list->CreateSongInfo();
    const std::string title = artist.chinese ? Hanzi(r, 2, 6) : Latin(r, 1, 4);
    const std::string album = artist.chinese ? Hanzi(r, 2, 5) : Latin(r, 1, 3);
    song->SetSongName(Gbk(title));
    song->SetArtist(Gbk(artist.name));
    song->SetArtistID(artist.id);
    song->SetAlbum(Gbk(album));
    // Each artist has ten possible album ids: 10007 gives 100070 to 100079. As artist ids are 7
    // apart, these ranges do not overlap.
    song->SetAlbumID(artist.id * 10 + static_cast<uint32_t>(r.Below(10)));
    // Serial 42 becomes "100000042".
    const std::string rid = std::to_string(100000000u + serial);
    song->SetRid(rid);
    song->SetPlayedTimes(r.Below(200));
    song->SetLastPlayTime(1500000000 + r.Below(200000000));

    // A local copy for most songs, under the usual music folder.
    if (r.Below(4) != 0) {
        CLocalResource* local = new CLocalResource;
        // Repeating "mp3" is the weighting: three draws in seven give it, and one in seven each of
        // the others.
        static const char* const kExt[] = {"mp3", "mp3", "mp3", "flac", "m4a", "wma", "ape"};
        const std::string ext = r.Pick(kExt);
        local->SetPath(Gbk("/home/lin/Music/" + artist.name + "/" + album + "/" + title + "." + ext));
        local->SetFormat(MusicFormat(ext, 0));
        local->SetFileSize(2000000 + r.Below(40000000));
        local->SetLength(120 + r.Below(300));
        local->SetBps(ext == "flac" || ext == "ape" ? "1,411 kbps" : "320 kbps");
        local->SetSampleRate("44100");
        song->SetLocalRes(local);
    }
    // One or two network resources, with the media codes they are offered in.
    std::vector<eMediaCode> codes{MC_MP3128, MC_MP3192, MC_MP3H};
    CNetResource* mp3 = new CNetResource;
    mp3->SetRid(rid);
    mp3->SetMediaCode(MC_MP3H);
    mp3->SetSign(Sign(static_cast<uint32_t>(r.Next()), static_cast<uint32_t>(r.Next())));
    mp3->SetFileSize(3000000 + r.Below(9000000));
    mp3->SetPopularity(r.Below(101));
    mp3->SetKpbs(320);
    SetNetResource(song, "mp3", mp3);
    // One song in three also gets a FLAC resource. Its id carries a suffix to tell it from the MP3
    // one, and its media code is added only here, so the song's codes agree with its resources.
    if (r.Below(3) == 0) {
        CNetResource* flac = new CNetResource;
        flac->SetRid(rid + "_f");
        flac->SetMediaCode(MC_ALFLAC);
        flac->SetSign(Sign(static_cast<uint32_t>(r.Next()), static_cast<uint32_t>(r.Next())));
        flac->SetFileSize(20000000 + r.Below(30000000));
        flac->SetKpbs(900);
        SetNetResource(song, "flac", flac);
        codes.push_back(MC_ALFLAC);
    }
    // One song in ten lists this code as well, with no resource attached for it.
    if (r.Below(10) == 0) codes.push_back(MC_MP4HV);
    // Set once all the optional codes have been collected.
    song->SetMediaCode(codes);
    return song;
}

// Add times step forward from 2015 and, past the last second a 32-bit time
// holds, start again from 2015: a folder of a million songs spans far more
// than 1970-2038 at these steps.
int32_t NextAddTime(int32_t added, int step) {
    constexpr int64_t kFirst = 1420070400;  // 2015-01-01
    // The sum is made in 64 bits because it may pass INT32_MAX, where a 32-bit signed addition
    // would be undefined. For 2147483000 plus 3600, the excess is 2953 and the result 1420073353.
    int64_t next = int64_t(added) + step;
    if (next > INT32_MAX) next = kFirst + (next - INT32_MAX);  // step < 2^31 - kFirst
    return static_cast<int32_t>(next);
}

}  // namespace

bool MakeSyntheticFolder(const std::string& folderUtf8, const SyntheticSpec& shape, std::string* error) {
    try {
        // Zero songs is allowed and gives empty lists; zero lists is not.
        if (shape.lists < 1 || shape.songs < 0) throw GenError("need at least one list");
        std::string folder = Gbk(folderUtf8);
        if (folder.empty() || folder.back() != '/') folder += '/';
        if (QzPlatform::FileExists(folder + Gbk(MainFileName())))
            throw GenError(folderUtf8 + " already holds a main file");
        // This one generator feeds the artists and then every song, in that order.
        Rng r(shape.seed);
        // The pool grows with the list length: 100 songs give 65 artists. The constant 60 keeps it
        // from being empty, which both Below and artists[0] rely on.
        const std::vector<Artist> artists = MakeArtists(r, 60 + shape.songs / 20);
        TreeWriter tree(folder);
        CSongListBase* groups[2] = {tree.Group(Gbk("列表组1")), tree.Group(Gbk("列表组2"))};
        // This group gets no lists.
        tree.Group(Gbk("音乐电台"));
        // TreeWriter::List compares the group's name with this exact text to choose the CD-list
        // folder, so the two must stay the same.
        CSongListBase* cd = shape.cdLists ? tree.Group("HIFI_CD") : nullptr;
        uint32_t serial = 0;
        int32_t added = 1420070400;  // 2015-01-01
        for (int i = 0; i < shape.lists; ++i) {
            // The default list first, then a quarter in group 1 and the rest in group 2.
            std::string name = i == 0 ? "默认列表" : kListNames[i % 10] + std::string(" ") + std::to_string(i);
            // Lists 0, 1, 5, 9 and so on go to the first group, so ten lists split into four and
            // six. The number at the end of each later name keeps names distinct when the table
            // repeats.
            CSongListBase* list = tree.List(groups[i == 0 || i % 4 == 1 ? 0 : 1], Gbk(name));
            for (int k = 0; k < shape.songs; ++k) {
                const Artist& a = artists[static_cast<size_t>(r.Below(static_cast<int>(artists.size())))];
                // Steps run from one hour to just under 25 hours, far below the limit NextAddTime
                // needs. `added` carries on from one list to the next.
                added = NextAddTime(added, 3600 + r.Below(86400));
                tree.Add(list, MakeSong(r, list, a, serial++), added);
            }
        }
        if (cd) {
            for (const char* name : {"CD 1", "CD 2"}) {
                CSongListBase* list = tree.List(cd, name);
                // All of these songs are by the first artist and share the last add time reached
                // above, while `serial` runs on so that their ids stay unique.
                for (int k = 0; k < 12; ++k) tree.Add(list, MakeSong(r, list, artists[0], serial++), added);
            }
        }
        // Until this call the lists and songs exist only in memory, so an earlier failure leaves
        // no list files or main file.
        tree.Save();
        return true;
    } catch (const GenError& e) {
        if (error) *error = e.what();
        return false;
    }
}

}  // namespace qzgen
