#include "Format.h"

#include "Text.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <strings.h>

#include <vector>

namespace qzlist {
namespace {

struct SortName {
    const char* name;
    const char* enumerator;
};
const SortName kSortNames[16] = {
    {"name", "SongSortName"},
    {"artist", "SongSortArtist"},
    {"album", "SongSortAlbum"},
    {"played", "SongSortPlayedTimes"},
    {"added", "SongSortAddTime"},
    {"last-played", "SongSortLastPlayTime"},
    {"mv", "SongSortHasMv"},
    {"mp3", "SongSortHasMp3"},
    {"ape", "SongSortHasApe"},
    {"popularity", "SongSortPopularity"},
    {"ring", "SongSortHasRing"},
    {"random", "SongSortRandom"},
    {"code-highest", "SongSortCodeHighest"},
    {"size", "SongSortFileSize"},
    {"bitrate", "SongSortBps"},
    {"default", "SongSortDefault"},
};

std::string FormatName(uint32_t format) {
    const char* name = GetMusicFormatName(static_cast<enNetSongFormat>(format));
    return name && *name ? name : "?";
}

void TreeLines(Folder& folder, CSongListBase* list, const std::string& prefix, bool last,
               std::vector<std::pair<std::string, CSongListBase*>>& lines) {
    lines.emplace_back(prefix + (last ? "\xE2\x94\x94\xE2\x94\x80 " : "\xE2\x94\x9C\xE2\x94\x80 ") +
                           ToUtf8(list->GetName()),
                       list);
    const std::vector<CSongListBase*>& kids = *list->GetChildrenVector();
    const std::string deeper = prefix + (last ? "   " : "\xE2\x94\x82  ");
    for (size_t i = 0; i < kids.size(); ++i)
        TreeLines(folder, kids[i], deeper, i + 1 == kids.size(), lines);
}

}  // namespace

uint32_t ParseSortType(const std::string& text) {
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
        text.size() <= 2) {
        const unsigned long n = std::stoul(text);
        if (n <= 15) return static_cast<uint32_t>(n);
    }
    for (uint32_t i = 0; i < 16; ++i)
        if (strcasecmp(text.c_str(), kSortNames[i].name) == 0 ||
            strcasecmp(text.c_str(), kSortNames[i].enumerator) == 0)
            return i;
    std::string all;
    for (uint32_t i = 0; i < 16; ++i) all += (i ? ", " : "") + std::string(kSortNames[i].name);
    throw Error("unknown sort type \"" + text + "\"; the sort types are 0 to 15: " + all);
}

std::string SortTypeName(uint32_t type) { return type < 16 ? kSortNames[type].name : ""; }

std::string SortState(CSongListBase* list) {
    const uint32_t type = list->GetDwSortType();
    if (type == SongSortRandom) return "shuffled";
    if (type == SongSortDefault) return "in default order";
    if (type >= 16) return "unsorted";
    return "sorted by " + SortTypeName(type) + (list->IsAscSort() ? ", ascending" : ", descending");
}

std::string SongLine(CSongInfoBase* song) {
    std::string line = ToUtf8(song->GetSongName());
    if (!song->GetArtist().empty()) line += " \xE2\x80\x94 " + ToUtf8(song->GetArtist());
    if (!song->GetAlbum().empty()) line += " (" + ToUtf8(song->GetAlbum()) + ")";
    return line;
}

std::string SourceOf(CSongInfoBase* song) {
    std::vector<std::string> parts;
    if (CLocalResource* local = song->GetLocalRes())
        parts.push_back("local " + FormatName(local->GetFormat()) + " " + ToUtf8(local->GetPath()));
    std::string formats;
    const std::pair<const char*, CNetResource*> slots[] = {
        {"wma", song->GetWMA()}, {"mp3", song->GetMP3()},  {"ape", song->GetAPE()},
        {"flac", song->GetFLAC()}, {"aac", song->GetAAC()}, {"mkv", song->GetMKV()},
        {"mp4", song->GetMP4()}};
    for (const auto& slot : slots)
        if (slot.second) formats += (formats.empty() ? "" : ",") + std::string(slot.first);
    if (!formats.empty()) {
        std::string net = "net " + formats;
        std::string codes;
        for (eMediaCode code : song->GetMediaCode())
            codes += (codes.empty() ? "" : "|") + MediaCode2String(code);
        if (!codes.empty()) net += " " + codes;
        parts.push_back(net);
    }
    if (CCloudResource* cloud = song->GetCloudRes())
        parts.push_back("cloud " + FormatName(cloud->GetFormat()));
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
    return out.empty() ? "-" : out;
}

void PrintTree(Folder& folder) {
    CSongListBase* top = folder.Top();
    std::vector<std::pair<std::string, CSongListBase*>> lines;
    const std::vector<CSongListBase*>& groups = *top->GetChildrenVector();
    for (size_t i = 0; i < groups.size(); ++i)
        TreeLines(folder, groups[i], "", i + 1 == groups.size(), lines);
    size_t width = DisplayWidth(ToUtf8(top->GetName()));
    for (const auto& line : lines) width = std::max(width, DisplayWidth(line.first));
    width = std::min<size_t>(width + 2, 48);

    std::set<CSongListBase*> damaged;
    for (const FileProblem& p : folder.Problems()) damaged.insert(p.list);

    std::printf("%s  main file %s\n", Fit(ToUtf8(top->GetName()), width).c_str(),
                ToUtf8(folder.MainPath()).c_str());
    size_t lists = 0, songs = 0;
    for (const auto& line : lines) {
        CSongListBase* list = line.second;
        const bool leaf = list->GetChildrenVector()->empty();
        std::vector<std::string> flags;
        std::string count;
        if (folder.IsSessionGroup(list)) {
            flags.push_back("session only, not kept in the main file");
        } else if (leaf) {
            const size_t n = list->GetSongInfoVector()->size();
            ++lists;
            songs += n;
            count = std::to_string(n) + (n == 1 ? " song" : " songs");
            if (list->IsLocalFile()) flags.push_back("own file");
            if (list->GetDwSortType() != 0xFFFFFFFFu) flags.push_back(SortState(list));
        } else if (list->GetName() == "HIFI_CD") {
            flags.push_back("CD lists, kept in CDList/");
        }
        if (list->IsRadioListNode()) flags.push_back("radio");
        if (list->GetReadOnlyFlag()) flags.push_back("read-only");
        if (list->IsVirtual()) flags.push_back("virtual");
        for (const FileProblem& p : folder.Problems())
            if (p.list == list) flags.push_back("FILE " + p.reason);
        std::string flagText;
        for (const std::string& f : flags) flagText += (flagText.empty() ? "" : ", ") + f;
        std::string row = Fit(line.first, width) + " " + FitRight(count, 9) + "  " + flagText;
        while (!row.empty() && row.back() == ' ') row.pop_back();
        std::printf("%s\n", row.c_str());
    }
    std::printf("%zu songs in %zu lists\n", songs, lists);
}

void PrintSongs(CSongListBase* list, const std::set<int>& marked, bool onlyMarked, bool longForm) {
    const std::vector<CSongInfoBase*>& songs = *list->GetSongInfoVector();
    std::printf("%s: %zu songs, %s\n", ToUtf8(list->GetFullName()).c_str(), songs.size(),
                SortState(list).c_str());
    if (songs.empty()) return;
    const size_t titleW = 24, artistW = 16, albumW = 20;
    std::string head = "   " + FitRight("#", 3) + "  " + Fit("title", titleW) + "  " + Fit("artist", artistW) + "  " +
                       Fit("album", albumW) + "  ";
    if (longForm) head += "serial  added       played  ";
    std::printf("%ssource\n", head.c_str());
    for (size_t i = 0; i < songs.size(); ++i) {
        CSongInfoBase* s = songs[i];
        const bool hit = marked.count(static_cast<int>(i)) != 0;
        if (onlyMarked && !hit) continue;
        std::string line = std::string(hit ? " * " : "   ") + FitRight(std::to_string(i + 1), 3) +
                           "  " + Fit(ToUtf8(s->GetSongName()), titleW) + "  " +
                           Fit(ToUtf8(s->GetArtist()), artistW) + "  " +
                           Fit(ToUtf8(s->GetAlbum()), albumW) + "  ";
        if (longForm) {
            char date[16] = "-";
            const time_t t = s->GetAddTime();
            struct tm tm;
            if (t > 0 && gmtime_r(&t, &tm)) std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
            char extra[64];
            std::snprintf(extra, sizeof extra, "%6d  %-10s  %6d  ", s->GetSongDefaultIndex(), date,
                          s->GetPlayedTimes());
            line += extra;
        }
        std::printf("%s%s\n", line.c_str(), SourceOf(s).c_str());
    }
}

}  // namespace qzlist
