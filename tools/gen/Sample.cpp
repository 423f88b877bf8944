// The sample folder, from a description in UTF-8 text (samples/sample-folder.txt):
//
//   group NAME                       a group under the top list
//   list NAME                        a list with a file of its own in the last group
//   song TITLE | ARTIST | ALBUM [| FIELD]...
//   sort TYPE [desc]                 sorts the last list (SortSongInfos), twice for desc
//   old TITLE | ARTIST | ALBUM [| ATTR=VALUE]...   a song of the old-format play list
//   file NAME                        a stand-in audio file in music/
//
// Song fields: "local PATH", "net FORMAT CODE[,CODE] RID", "cloud FORMAT SIGN1,SIGN2",
// "played N", "added YYYY-MM-DD", "hot N".

#include "FolderGen.h"
#include "GenCommon.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qzgen {
namespace {

// Carriage returns count as blanks, so a description with CRLF line ends reads the same. Once a
// first non-blank is found a last one must exist, so b needs no check.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Splits only at a bar with a space on both sides, so "AC|DC | Live" gives "AC|DC" and "Live". Two
// separators cannot share a space: an empty middle field needs two spaces between its bars, as in
// "A |  | B". Text without a separator, even empty text, gives one field.
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t bar = text.find(" | ", start);
        out.push_back(Trim(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
        if (bar == std::string::npos) break;
        start = bar + 3;
    }
    return out;
}

// Gives 20:00 UTC on that day, whatever the local time zone: 2015-01-01 becomes 1420142400. The
// scan stores the plain year and month first, and the lines below shift them to the years since
// 1900 and zero-based months that struct tm uses.
int32_t Day(const std::string& ymd) {
    struct tm tm = {};
    if (sscanf(ymd.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3)
        throw GenError("not a date: " + ymd);
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_hour = 20;
#if defined(_WIN32)
    return static_cast<int32_t>(_mkgmtime(&tm));
#else
    return static_cast<int32_t>(timegm(&tm));
#endif
}

// A stable signature for a resource id, so that the same id gives the same sign.
Sign SignOf(const std::string& rid) {
    // This is 32-bit FNV-1a. The multiplication wraps on purpose, and reading the bytes as
    // unsigned char keeps those above 127 from being sign-extended.
    uint32_t h = 2166136261u;
    for (unsigned char c : rid) h = (h ^ c) * 16777619u;
    // Setting the lowest bit keeps the first half from being zero. The second half is the number
    // the id starts with, so "123_f" gives 123 and an id without leading digits gives 0.
    return Sign(h | 1u, static_cast<uint32_t>(std::strtoul(rid.c_str(), nullptr, 10)));
}

// The first word selects the kind and the trimmed remainder is its argument. Fields are applied in
// the order written, which matters for "net" and "hot". Only an "added" field changes `added`;
// otherwise the caller's default stands.
void ReadSongField(CSongInfoBase* song, const std::string& field, int32_t& added) {
    std::istringstream in(field);
    std::string kind;
    in >> kind;
    std::string rest;
    std::getline(in, rest);
    rest = Trim(rest);
    if (kind == "local") {
        CLocalResource* local = new CLocalResource;
        local->SetPath(Gbk(rest));
        const size_t dot = rest.rfind('.');
        local->SetFormat(MusicFormat(dot == std::string::npos ? "" : rest.substr(dot + 1), 0));
        // The size is derived from the path's length in UTF-8 bytes, so it repeats from run to
        // run: 20 bytes give 4000000 + 20 * 9173 = 4183460.
        local->SetFileSize(4000000 + static_cast<int>(rest.size()) * 9173);
        local->SetBps("320 kbps");
        song->SetLocalRes(local);
    } else if (kind == "net") {
        std::istringstream parts(rest);
        std::string format, codes, rid;
        parts >> format >> codes >> rid;
        // Starts from the codes the song already has, so a second "net" field extends the song's
        // list instead of replacing it. `mine` holds only this field's codes.
        std::vector<eMediaCode> all = song->GetMediaCode();
        std::vector<eMediaCode> mine;
        std::istringstream cs(codes);
        for (std::string c; std::getline(cs, c, ',');) {
            const eMediaCode code = String2MediaCode(c);
            if (code == MC_NONE) throw GenError("unknown media code " + c);
            mine.push_back(code);
            all.push_back(code);
        }
        CNetResource* res = new CNetResource;
        res->SetRid(rid);
        // The last code listed becomes the resource's own, so the order of codes in the
        // description matters.
        res->SetMediaCode(mine.empty() ? MC_NONE : mine.back());
        res->SetSign(SignOf(rid));
        // The remainder keeps sizes between 3000000 and 9999999: id 12345678 leaves 5345678 and
        // gives 8345678.
        res->SetFileSize(3000000 + static_cast<int>(std::strtoul(rid.c_str(), nullptr, 10) % 7000000));
        res->SetKpbs(format == "flac" || format == "ape" ? 900 : 320);
        SetNetResource(song, format, res);
        song->SetMediaCode(all);
        // The first "net" field with an id names the song; later ones leave that id alone.
        if (song->GetRid().empty()) song->SetRid(rid);
    } else if (kind == "cloud") {
        // Both parts are read up to the next blank, so the two halves of the sign must be joined
        // by a comma without a space.
        std::istringstream parts(rest);
        std::string format, sign;
        parts >> format >> sign;
        CCloudResource* cloud = new CCloudResource;
        cloud->SetFormat(MusicFormat(format, 0));
        cloud->SetSig(Sign(sign));
        cloud->SetPath("/cloud/" + format + "/" + sign);
        cloud->SetFileSize(25000000);
        cloud->SetBps("1,411 kbps");
        song->SetCloudRes(cloud);
        song->SetCloudSong(1);
    } else if (kind == "played") {
        song->SetPlayedTimes(std::atoi(rest.c_str()));
    } else if (kind == "added") {
        added = Day(rest);
    } else if (kind == "hot") {
        // Reaches only resources already attached in these four slots, so "hot" has to come after
        // the "net" fields it is meant for.
        for (CNetResource* r : {song->GetWMA(), song->GetMP3(), song->GetFLAC(), song->GetAPE()})
            if (r) r->SetPopularity(std::atoi(rest.c_str()));
    } else {
        throw GenError("unknown song field \"" + field + "\"");
    }
}

// Binary mode keeps the bytes free of newline translation. A failed open leaves the stream in a
// failed state, so the single check after the write reports that as well.
void WriteFile(const std::string& path, const std::string& bytes) {
    // u8path: the narrow form would read the path in the ANSI code page on Windows.
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
    out << bytes;
    if (!out) throw GenError("cannot write " + path);
}

}  // namespace

// Reads the description in one pass, with `group` and `list` remembering where the next directive
// applies. Lists and old songs are gathered in memory and saved after the last line, while "file"
// directives write at once, so a bad line can leave folders and audio files behind.
bool MakeSampleFolder(const std::string& description, const std::string& out, std::string* error) {
    // Stays 0 until the first line is read, so the handler below can leave the line prefix off
    // setup errors. Blank and comment lines are counted too, which keeps the number true to the
    // text file.
    int lineNo = 0;
    try {
        std::ifstream in(std::filesystem::u8path(description));
        if (!in) throw GenError("cannot read " + description);
        std::string root = out;
        if (root.empty() || root.back() != '/') root += '/';
        if (!QzLib::Dir::MakeDir(Gbk(root + "music/")))
            throw GenError("cannot create " + root + "music/");
        const std::string folder = Gbk(root + "playlist/");
        // Checked before the TreeWriter exists, so a folder already in use is refused before
        // anything is added to it.
        if (QzPlatform::FileExists(folder + Gbk(MainFileName())))
            throw GenError(root + "playlist/ already holds a main file");
        TreeWriter tree(folder);
        QzLib::Xml::XmlNode old("Playlist");
        CSongListBase* group = nullptr;
        CSongListBase* list = nullptr;
        int32_t day = Day("2015-01-01");
        for (std::string line; std::getline(in, line);) {
            ++lineNo;
            line = Trim(line);
            if (line.empty() || line[0] == '#') continue;
            // Only a space ends the directive word. Without one, the whole line is the word and
            // the argument is empty.
            const size_t sp = line.find(' ');
            const std::string word = line.substr(0, sp);
            const std::string rest = sp == std::string::npos ? "" : Trim(line.substr(sp + 1));
            if (word == "group") {
                group = tree.Group(Gbk(rest));
                // Forgetting the list forces a new "list" line, so a song cannot slip into a list
                // of the previous group.
                list = nullptr;
            } else if (word == "list") {
                if (!group) throw GenError("a list before any group");
                list = tree.List(group, Gbk(rest));
            } else if (word == "song") {
                if (!list) throw GenError("a song before any list");
                const std::vector<std::string> f = Fields(rest);
                if (f.size() < 3) throw GenError("a song needs a title, an artist and an album");
                CSongInfoBase* song = list->CreateSongInfo();
                song->SetSongName(Gbk(f[0]));
                song->SetArtist(Gbk(f[1]));
                song->SetAlbum(Gbk(f[2]));
                // Each song moves the default date on by nine days, so the first gets 2015-01-10
                // and the second 2015-01-19. An "added" field replaces only this song's copy; the
                // running date goes on undisturbed.
                int32_t added = (day += 86400 * 9);
                for (size_t i = 3; i < f.size(); ++i) ReadSongField(song, f[i], added);
                tree.Add(list, song, added);
            } else if (word == "sort") {
                if (!list) throw GenError("a sort before any list");
                std::istringstream parts(rest);
                std::string type, dir;
                parts >> type >> dir;
                uint32_t t = static_cast<uint32_t>(std::atoi(type.c_str()));
                int asc = 1;
                // Sorts what the list holds at this point, so the directive belongs after the
                // songs it should cover.
                tree.Mgr().SortSongInfos(list, t, asc, 0);
                if (dir == "desc") tree.Mgr().SortSongInfos(list, t, asc, 0);
            } else if (word == "old") {
                const std::vector<std::string> f = Fields(rest);
                if (f.size() < 3) throw GenError("an old song needs a title, an artist and an album");
                QzLib::Xml::XmlNode song = old.AppendChild("Song");
                song.SetAttr("name", Gbk(f[0]));
                song.SetAttr("author", Gbk(f[1]));
                song.SetAttr("album", Gbk(f[2]));
                for (size_t i = 3; i < f.size(); ++i) {
                    // Splits at the first equals sign, so a value may contain more of them:
                    // "a=b=c" sets a to "b=c".
                    const size_t eq = f[i].find('=');
                    if (eq == std::string::npos) throw GenError("not ATTR=VALUE: " + f[i]);
                    song.SetAttr(f[i].substr(0, eq).c_str(), Gbk(f[i].substr(eq + 1)));
                }
            } else if (word == "file") {
                // An MPEG audio frame header and silence: enough to stand for a song file.
                WriteFile(root + "music/" + rest, std::string("\xFF\xFB\x90\x64", 4) + std::string(412, '\0'));
            } else {
                throw GenError("unknown directive \"" + word + "\"");
            }
        }
        tree.Save();
        // Written even when the description has no "old" line; the file then holds just the root
        // node.
        if (!old.SaveFile(Gbk(root + "old-playlist.xml"))) throw GenError("cannot write old-playlist.xml");
        return true;
    } catch (const GenError& e) {
        // Only GenError ends up here; any other exception passes on to the caller.
        if (error) *error = lineNo ? description + ":" + std::to_string(lineNo) + ": " + e.what() : e.what();
        return false;
    }
}

}  // namespace qzgen
