/*
 * Turns an opened folder's tree, its lists, their songs and a validation report into readable
 * text, JSON or TSV. The printers share one pattern: the JSON form gathers a value and hands it to
 * PrintJson at the end, the TSV form sends a header and then rows through PrintRow, and the
 * remaining form prints aligned lines for a person. Names and paths come from the library in its
 * own encoding and are converted where they are put into the output, so the helpers return UTF-8.
 * PrintTree decides what is a list and what is a group with the same test in its three forms, so
 * their totals agree. Say stands apart: it sends messages to stdout or stderr according to one
 * flag that the whole process shares.
 */
#include "Format.h"
#include "System.h"

#include "Text.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include <vector>

namespace qzlist {
namespace {

// The two spellings of a sort type. ParseSortType accepts either one, while output and error
// messages use `name`.
struct SortName {
    const char* name;
    const char* enumerator;
};
// The position in the table is the sort type's number: ParseSortType returns the index and
// SortTypeName looks a type up by it. An entry moved or inserted would change what every later
// number means, so the order has to follow the library's values.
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

// Falls back to "?" when the library gives no name or an empty one, so a source column or JSON
// field is not left blank.
const char* FormatName(uint32_t format) {
    const char* name = GetMusicFormatName(static_cast<enNetSongFormat>(format));
    return name && *name ? name : "?";
}

// Walks the tree depth first, adding a list's own line before those of its children. `last` tells
// whether the list closes its parent's children, which picks both its branch mark and what is
// drawn under it. The list pointer travels with the drawn text so that PrintTree can add the count
// and flags once the widths are known.
void TreeLines(Folder& folder, CSongListBase* list, const std::string& prefix, bool last,
               std::vector<std::pair<std::string, CSongListBase*>>& lines) {
    // The escapes are UTF-8 box-drawing characters: a corner for the last child, a tee for the
    // others, then a horizontal stroke and a blank.
    lines.emplace_back(prefix + (last ? "\xE2\x94\x94\xE2\x94\x80 " : "\xE2\x94\x9C\xE2\x94\x80 ") +
                           ToUtf8(list->GetName()),
                       list);
    const std::vector<CSongListBase*>& kids = Folder::Children(list);
    // Below a last child nothing continues, so three blanks are added; otherwise a vertical stroke
    // and two blanks keep the parent's line running. Both take three columns, as the branch marks
    // do, so levels line up.
    const std::string deeper = prefix + (last ? "   " : "\xE2\x94\x82  ");
    for (size_t i = 0; i < kids.size(); ++i)
        TreeLines(folder, kids[i], deeper, i + 1 == kids.size(), lines);
}

// Read by Say at each call, so a change affects the messages that follow it and not those already
// printed.
bool gMessagesToStderr = false;

// `n` in decimal, right-aligned in `width` columns.
void AppendNumber(std::string& out, size_t n, size_t width) {
    // A 64-bit size_t has at most 20 decimal digits, so 24 bytes hold any value. The digits are
    // produced lowest first and therefore written backwards from the end; the test at the bottom
    // of the loop makes 0 come out as "0".
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    const size_t len = static_cast<size_t>(end - p);
    // A number wider than the column is written whole: with width 3, 7 becomes two blanks and "7",
    // and 1234 stays "1234". The test also keeps the subtraction from wrapping round.
    if (len < width) out.append(width - len, ' ');
    out.append(p, len);
}

// Asks for the cache line of `p` ahead of its use.
inline void Prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// Every cache line of an object of `size` bytes at `p`.
void PrefetchObject(const void* p, size_t size) {
    const char* bytes = static_cast<const char*>(p);
    for (size_t at = 0; at < size; at += 64) Prefetch(bytes + at);
    // The object need not start on a line boundary, so steps of 64 can miss its last line. For 100
    // bytes starting 40 into a line, the loop touches offsets 40 and 104, and this call reaches
    // the third line through offset 139. `size` has to be at least 1.
    Prefetch(bytes + size - 1);
}

// Listing a long list waits on memory: each song is a few scattered objects
// (the song, its texts, its local file's record and its path), read
// once. Asked for songs ahead, in the order one leads to the next, the waits
// of several songs overlap instead of following one another.
void FetchAhead(const std::vector<CSongInfoBase*>& songs, size_t i) {
    // Distances in songs, largest first because each stage reads what the one before it fetched.
    // Song 20 has its object requested at i = 4, its texts and local record at i = 12 and its path
    // at i = 16, and is printed at i = 20. Changing one distance means keeping that order, or a
    // stage waits on the very memory it was meant to prepare.
    constexpr size_t kSong = 16, kTexts = 8, kPath = 4;
    if (i + kSong < songs.size()) {
        PrefetchObject(songs[i + kSong], sizeof(CSongInfoBase));
    }
    // Finding the addresses of the texts reads the song object, which is why this stage trails the
    // first by eight songs.
    if (i + kTexts < songs.size()) {
        const CSongInfoBase* s = songs[i + kTexts];
        Prefetch(s->GetSongNameRef().data());
        Prefetch(s->GetArtistRef().data());
        Prefetch(s->GetAlbumRef().data());
        if (const CLocalResource* local = s->GetLocalRes()) PrefetchObject(local, sizeof(CLocalResource));
        if (const CCloudResource* cloud = s->GetCloudRes()) Prefetch(cloud);
    }
    // The path's address lies in the local record requested four songs earlier. Near the end of
    // the list the three bounds tests drop the stages one after another.
    if (i + kPath < songs.size())
        if (const CLocalResource* local = songs[i + kPath]->GetLocalRes()) Prefetch(local->GetPathRef().data());
}


void PrintJson(const QzLib::Json::Value& value) {
    QzLib::Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["emitUTF8"] = true;
    const std::string text = QzLib::Json::writeString(builder, value) + "\n";
    WriteOutput(text.data(), text.size());
}

// A TSV field: tab, newline, NUL and backslash escaped, so every row is one
// line of exactly as many fields as the header.
void AppendTsv(std::string& out, const std::string& text) {
    // Backslash is escaped too, so that a reader can undo the escapes without doubt: a tab becomes
    // \t, while a backslash followed by the letter t in the text becomes \\t.
    for (char ch : text) {
        if (ch == '\t') out += "\\t";
        else if (ch == '\n') out += "\\n";
        else if (ch == '\r') out += "\\r";
        else if (ch == '\0') out += "\\0";
        else if (ch == '\\') out += "\\\\";
        else out += ch;
    }
}

// Joins the fields with tabs after escaping them, so a tab in the finished line is a field
// boundary. The caller must pass as many fields as its header has; nothing here checks it.
void PrintRow(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line += '\t';
        AppendTsv(line, fields[i]);
    }
    line += '\n';
    WriteOutput(line.data(), line.size());
}

// Null stands for a list without a key and direction to report: an unsorted one, a shuffled one or
// one in default order. PrintSongs adds OrderWord beside it, which tells these three apart.
QzLib::Json::Value SortJson(CSongListBase* list) {
    const uint32_t type = list->GetDwSortType();
    if (type >= 16 || type == SongSortRandom || type == SongSortDefault) return QzLib::Json::Value();
    QzLib::Json::Value sort;
    sort["type"] = SortTypeName(type);
    sort["ascending"] = list->IsAscSort() != 0;
    return sort;
}

const char* OrderWord(CSongListBase* list) {
    const uint32_t type = list->GetDwSortType();
    // Shuffled and default order have entries in the sort table as well, so they are tested before
    // the range test that would call them "sorted".
    if (type == SongSortRandom) return "shuffled";
    if (type == SongSortDefault) return "default";
    return type < 16 ? "sorted" : "unsorted";
}

// `pos` is counted from 1, as the caller passes it. Missing parts keep their key: a song without a
// local file or cloud copy has null there, and one without network formats or media codes has an
// empty array.
QzLib::Json::Value SongJson(CSongInfoBase* song, size_t pos) {
    QzLib::Json::Value j;
    j["pos"] = static_cast<QzLib::Json::UInt64>(pos);
    j["name"] = ToUtf8(song->GetSongNameRef());
    j["artist"] = ToUtf8(song->GetArtistRef());
    j["album"] = ToUtf8(song->GetAlbumRef());
    j["serial"] = song->GetSongDefaultIndex();
    // A negative add time is reported as 0, as in the TSV form.
    j["added"] = std::max<int32_t>(0, song->GetAddTime());
    j["played"] = song->GetPlayedTimes();
    if (CLocalResource* local = song->GetLocalRes()) {
        j["local"]["path"] = ToUtf8(local->GetPathRef());
        j["local"]["format"] = FormatName(local->GetFormat());
    } else {
        j["local"] = QzLib::Json::Value();
    }
    // Set to an empty array first; without this a song with no network format would lack the key
    // altogether, since the loop below would not touch it.
    j["net"] = QzLib::Json::Value(QzLib::Json::arrayValue);
    const std::pair<const char*, CNetResource*> slots[] = {
        {"wma", song->GetWMA()}, {"mp3", song->GetMP3()},  {"ape", song->GetAPE()},
        {"flac", song->GetFLAC()}, {"aac", song->GetAAC()}, {"mkv", song->GetMKV()},
        {"mp4", song->GetMP4()}};
    for (const auto& slot : slots)
        if (slot.second) j["net"].append(slot.first);
    j["media_codes"] = QzLib::Json::Value(QzLib::Json::arrayValue);
    for (size_t i = 0, n = song->GetMediaCodeCount(); i < n; ++i)
        j["media_codes"].append(MediaCode2String(song->GetMediaCodeAt(i)));
    if (CCloudResource* cloud = song->GetCloudRes()) j["cloud"] = FormatName(cloud->GetFormat());
    else j["cloud"] = QzLib::Json::Value();
    return j;
}

// The day the song was added, in UTC, so the same folder shows the same date in any time zone. A
// time of zero or less, or one that cannot be converted, leaves "-".
std::string AddDate(CSongInfoBase* s) {
    char date[16] = "-";
    const time_t t = s->GetAddTime();
    struct tm tm;
    if (t > 0 && sys::UtcTime(t, tm)) std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
    return date;
}

// The flags of a list as `tree` shows them, and as words for JSON.
void ListFlags(Folder& folder, CSongListBase* list, std::vector<std::string>& shown,
               std::vector<std::string>& words) {
    // A childless list counts as a leaf here, whatever its level. The session test comes before
    // the leaf test so that an empty session group is shown as such and not with a list's flags.
    const bool leaf = Folder::Children(list).empty();
    if (folder.IsSessionGroup(list)) {
        shown.push_back("session only, not kept in the main file");
        words.push_back("session");
    } else if (leaf) {
        // These two go to `shown` alone, because TreeJson has `file` and `sort` fields that carry
        // the same facts.
        if (list->IsLocalFile()) shown.push_back("own file");
        // 0xFFFFFFFF is what an unsorted list may hold; it is left out so that the tree does not
        // repeat "unsorted" down the page.
        if (list->GetDwSortType() != 0xFFFFFFFFu) shown.push_back(SortState(list));
    } else if (list->GetName() == "HIFI_CD") {
        shown.push_back("CD lists, kept in CDList/");
        words.push_back("cd");
    }
    if (list->IsRadioListNode()) {
        shown.push_back("radio");
        words.push_back("radio");
    }
    if (list->GetReadOnlyFlag()) {
        shown.push_back("read-only");
        words.push_back("read-only");
    }
    if (list->IsVirtual()) {
        shown.push_back("virtual");
        words.push_back("virtual");
    }
}

// Matches by list pointer and returns null for a list without a problem. The result points into
// the folder's own vector, so it must not be kept across a change of the problems.
const FileProblem* ProblemOf(Folder& folder, CSongListBase* list) {
    for (const FileProblem& p : folder.Problems())
        if (p.list == list) return &p;
    return nullptr;
}

// Builds one list with its children nested under `lists`. The two counters are passed by reference
// through the recursion and only added to, so the caller sets them to zero once and has the totals
// when the last group is done.
QzLib::Json::Value TreeJson(Folder& folder, CSongListBase* list, size_t& lists, size_t& songs) {
    QzLib::Json::Value j;
    j["name"] = ToUtf8(list->GetName());
    j["full_name"] = ToUtf8(list->GetFullName());
    const std::vector<CSongListBase*>& kids = Folder::Children(list);
    // Having no children is not enough to be a list: an empty session group, an empty HIFI_CD and
    // an empty group directly under the top are still groups. They get null for `songs` and do not
    // add to the totals.
    const bool leaf = kids.empty() && !folder.IsSessionGroup(list) && list->GetName() != "HIFI_CD" &&
                      list->GetParent() != folder.Top();
    j["kind"] = leaf ? "list" : "group";
    if (leaf) {
        const size_t n = folder.SongCount(list);
        j["songs"] = static_cast<QzLib::Json::UInt64>(n);
        ++lists;
        songs += n;
    } else {
        j["songs"] = QzLib::Json::Value();
    }
    if (list->IsLocalFile()) {
        std::string path;
        list->GetFilePath(path);
        j["file"] = ShowPath(path);
    } else {
        j["file"] = QzLib::Json::Value();
    }
    j["sort"] = SortJson(list);
    std::vector<std::string> shown, words;
    ListFlags(folder, list, shown, words);
    j["flags"] = QzLib::Json::Value(QzLib::Json::arrayValue);
    for (const std::string& w : words) j["flags"].append(w);
    const FileProblem* p = ProblemOf(folder, list);
    j["problem"] = p ? QzLib::Json::Value(p->reason) : QzLib::Json::Value();
    j["lists"] = QzLib::Json::Value(QzLib::Json::arrayValue);
    for (CSongListBase* kid : kids) j["lists"].append(TreeJson(folder, kid, lists, songs));
    return j;
}

}  // namespace

void SendMessagesToStderr(bool on) { gMessagesToStderr = on; }

// Takes a printf format, so text that may hold a percent sign, such as a song name or path, has to
// be passed as an argument to "%s" and not as the format.
void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(gMessagesToStderr ? stderr : stdout, format, args);
    va_end(args);
}

// ASCII letters compared without case (sort type names are ASCII).
static bool SameWord(const std::string& a, const char* b) {
    size_t i = 0;
    // The casts matter: tolower is undefined for negative values, which a plain char gives for
    // UTF-8 bytes above 127 where char is signed.
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both words must end together, so "mp" does not match "mp3".
    return i == a.size() && b[i] == '\0';
}

// Accepts a number from 0 to 15 or either spelling from the table, without regard to case. "2" and
// "Album" both give 2. "16" passes the digit test but not the range, matches no name and ends in
// the error, which lists the valid names.
uint32_t ParseSortType(const std::string& text) {
    // The limit of two digits keeps stoul from throwing on a number too long for it; "007" is
    // therefore treated as a word and refused.
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
        text.size() <= 2) {
        const unsigned long n = std::stoul(text);
        if (n <= 15) return static_cast<uint32_t>(n);
    }
    for (uint32_t i = 0; i < 16; ++i)
        if (SameWord(text, kSortNames[i].name) || SameWord(text, kSortNames[i].enumerator))
            return i;
    std::string all;
    for (uint32_t i = 0; i < 16; ++i) all += (i ? ", " : "") + std::string(kSortNames[i].name);
    throw Error("unknown sort type \"" + text + "\"; the sort types are 0 to 15: " + all);
}

// Empty for a type outside the table, which covers the value of an unsorted list, so the index
// stays within the 16 entries.
std::string SortTypeName(uint32_t type) { return type < 16 ? kSortNames[type].name : ""; }

// The readable counterpart of SortJson and OrderWord, for example "sorted by artist, descending".
// Shuffled and default order carry no direction.
std::string SortState(CSongListBase* list) {
    const uint32_t type = list->GetDwSortType();
    if (type == SongSortRandom) return "shuffled";
    if (type == SongSortDefault) return "in default order";
    if (type >= 16) return "unsorted";
    return "sorted by " + SortTypeName(type) + (list->IsAscSort() ? ", ascending" : ", descending");
}

// Gives "name — artist (album)"; an empty artist or album is dropped together with its
// punctuation.
std::string SongLine(CSongInfoBase* song) {
    std::string line = ToUtf8(song->GetSongName());
    if (!song->GetArtist().empty()) line += " \xE2\x80\x94 " + ToUtf8(song->GetArtist());
    if (!song->GetAlbum().empty()) line += " (" + ToUtf8(song->GetAlbum()) + ")";
    return line;
}

// Adds up to three parts joined by "; ": the local file with format and path, the network formats
// with their media codes, and the cloud copy. With a local file, two network formats and two codes
// the shape is "local FORMAT PATH; net mp3,flac CODE|CODE".
void AppendSource(std::string& out, CSongInfoBase* song) {
    // Appended in place: `songs` runs this once per song of lists of a million.
    const size_t start = out.size();
    if (CLocalResource* local = song->GetLocalRes()) {
        out += "local ";
        out += FormatName(local->GetFormat());
        out += ' ';
        AppendUtf8(out, local->GetPathRef());
    }
    const std::pair<const char*, CNetResource*> slots[] = {
        {"wma", song->GetWMA()}, {"mp3", song->GetMP3()},  {"ape", song->GetAPE()},
        {"flac", song->GetFLAC()}, {"aac", song->GetAAC()}, {"mkv", song->GetMKV()},
        {"mp4", song->GetMP4()}};
    bool net = false;
    for (const auto& slot : slots) {
        if (!slot.second) continue;
        // A comma follows an earlier network format; otherwise "net" opens the part, after "; " if
        // a local file was written. The comparison is with `start` and not with an empty string,
        // because `out` may already hold the rest of the row and earlier rows.
        out += net ? "," : out.size() == start ? "net " : "; net ";
        out += slot.first;
        net = true;
    }
    // Media codes are shown here only beside a network format, whereas SongJson lists them
    // regardless.
    if (net) {
        for (size_t i = 0, n = song->GetMediaCodeCount(); i < n; ++i) {
            out += i == 0 ? ' ' : '|';
            out += MediaCode2String(song->GetMediaCodeAt(i));
        }
    }
    if (CCloudResource* cloud = song->GetCloudRes()) {
        out += out.size() == start ? "cloud " : "; cloud ";
        out += FormatName(cloud->GetFormat());
    }
    // Nothing was appended, so a dash keeps the column from being empty.
    if (out.size() == start) out += '-';
}

std::string SourceOf(CSongInfoBase* song) {
    std::string out;
    AppendSource(out, song);
    return out;
}

// Prints the groups under the top list and what lies below them; the top list itself appears as
// the heading or the JSON `top` field and has no row of its own in TSV.
void PrintTree(Folder& folder, OutputForm form) {
    CSongListBase* top = folder.Top();
    const std::vector<CSongListBase*>& groups = Folder::Children(top);
    if (form == OutputForm::Json) {
        QzLib::Json::Value j;
        size_t lists = 0, songs = 0;
        j["main_file"] = ShowPath(folder.MainPath());
        j["top"] = ToUtf8(top->GetName());
        j["lists"] = QzLib::Json::Value(QzLib::Json::arrayValue);
        for (CSongListBase* g : groups) j["lists"].append(TreeJson(folder, g, lists, songs));
        // The totals are read after the loop above, since TreeJson fills them in as it walks.
        j["total_lists"] = static_cast<QzLib::Json::UInt64>(lists);
        j["total_songs"] = static_cast<QzLib::Json::UInt64>(songs);
        PrintJson(j);
        return;
    }
    std::vector<std::pair<std::string, CSongListBase*>> lines;
    // The lines are collected before printing because the column width depends on the longest of
    // them.
    for (size_t i = 0; i < groups.size(); ++i)
        TreeLines(folder, groups[i], "", i + 1 == groups.size(), lines);
    if (form == OutputForm::Tsv) PrintRow({"full_name", "kind", "songs", "file", "flags", "problem"});
    size_t width = DisplayWidth(ToUtf8(top->GetName()));
    for (const auto& line : lines) width = std::max(width, DisplayWidth(line.first));
    // Two columns of space after the widest entry, but no more than 48 in all: a widest name of 20
    // gives 22, one of 60 gives 48.
    width = std::min<size_t>(width + 2, 48);
    if (form == OutputForm::Text)
        std::printf("%s  main file %s\n", Fit(ToUtf8(top->GetName()), width).c_str(),
                    ShowPath(folder.MainPath()).c_str());
    size_t lists = 0, songs = 0;
    for (const auto& line : lines) {
        CSongListBase* list = line.second;
        // The same test as in TreeJson; change both together or the forms will disagree on kinds
        // and totals.
        const bool leaf = Folder::Children(list).empty() && !folder.IsSessionGroup(list) &&
                          list->GetName() != "HIFI_CD" && list->GetParent() != top;
        std::vector<std::string> flags, words;
        ListFlags(folder, list, flags, words);
        std::string count;
        if (leaf) {
            const size_t n = folder.SongCount(list);
            ++lists;
            songs += n;
            count = std::to_string(n) + (n == 1 ? " song" : " songs");
            // TSV takes the bare number so that a program can read it; a group leaves the field
            // empty.
            if (form == OutputForm::Tsv) count = std::to_string(n);
        }
        const FileProblem* p = ProblemOf(folder, list);
        if (form == OutputForm::Tsv) {
            std::string file;
            if (list->IsLocalFile()) list->GetFilePath(file);
            std::string flagText;
            for (const std::string& w : words) flagText += (flagText.empty() ? "" : ",") + w;
            PrintRow({ToUtf8(list->GetFullName()), leaf ? "list" : "group", count,
                      file.empty() ? "" : ShowPath(file), flagText, p ? p->reason : ""});
            continue;
        }
        // A missing file shows up among the flags as "FILE missing". TSV has a separate problem
        // column for it and has already moved on.
        if (p) flags.push_back("FILE " + p->reason);
        std::string flagText;
        for (const std::string& f : flags) flagText += (flagText.empty() ? "" : ", ") + f;
        // A group without flags would end in the padding of its empty count, so trailing blanks
        // are cut from the row.
        std::string row = Fit(line.first, width) + " " + FitRight(count, 9) + "  " + flagText;
        while (!row.empty() && row.back() == ' ') row.pop_back();
        std::printf("%s\n", row.c_str());
    }
    if (form == OutputForm::Text) std::printf("%zu songs in %zu lists\n", songs, lists);
}

void PrintListNames(Folder& folder, bool slash, OutputForm form) {
    QzLib::Json::Value all(QzLib::Json::arrayValue);
    if (form == OutputForm::Tsv) PrintRow({"full_name"});
    for (CSongListBase* list : folder.AllLists()) {
        std::vector<std::string> parts;
        list->GetFullName(&parts);
        std::string name;
        if (slash) {
            // Part 0 is the top list and is skipped, which leaves the short form that
            // Folder::FindList also accepts: three parts A, B, C give "B/C".
            for (size_t i = 1; i < parts.size(); ++i) name += (i > 1 ? "/" : "") + ToUtf8(parts[i]);
        } else {
            name = ToUtf8(list->GetFullName());
        }
        if (form == OutputForm::Json) all.append(name);
        else if (form == OutputForm::Tsv) PrintRow({name});
        else std::printf("%s\n", name.c_str());
    }
    if (form == OutputForm::Json) PrintJson(all);
}

// `marked` holds positions counted from 0, while the printed position is i + 1. `onlyMarked`
// leaves the other songs out without renumbering, so a position shown in a filtered listing still
// points at the same song of the full list. `search` is null for a plain listing, and then neither
// query nor hit fields are written in JSON or TSV.
void PrintSongs(CSongListBase* list, const std::set<int>& marked, bool onlyMarked, bool longForm,
                OutputForm form, const SearchInfo* search) {
    const std::vector<CSongInfoBase*>& songs = *list->GetSongInfoVector();
    if (form == OutputForm::Json) {
        QzLib::Json::Value j;
        j["list"] = ToUtf8(list->GetFullName());
        j["count"] = static_cast<QzLib::Json::UInt64>(songs.size());
        j["sort"] = SortJson(list);
        j["order"] = OrderWord(list);
        if (search) {
            j["query"] = search->query;
            j["hits"] = search->hits;
        }
        j["songs"] = QzLib::Json::Value(QzLib::Json::arrayValue);
        for (size_t i = 0; i < songs.size(); ++i) {
            const bool hit = marked.count(static_cast<int>(i)) != 0;
            if (onlyMarked && !hit) continue;
            QzLib::Json::Value song = SongJson(songs[i], i + 1);
            if (search) song["hit"] = hit;
            j["songs"].append(song);
        }
        PrintJson(j);
        return;
    }
    if (form == OutputForm::Tsv) {
        std::vector<std::string> head{"pos", "name", "artist", "album", "serial", "added", "played", "source"};
        // The hit column goes in front, and each row below does the same under the same condition,
        // which keeps header and rows aligned.
        if (search) head.insert(head.begin(), "hit");
        PrintRow(head);
        for (size_t i = 0; i < songs.size(); ++i) {
            CSongInfoBase* s = songs[i];
            const bool hit = marked.count(static_cast<int>(i)) != 0;
            if (onlyMarked && !hit) continue;
            std::vector<std::string> row{std::to_string(i + 1), ToUtf8(s->GetSongNameRef()), ToUtf8(s->GetArtistRef()),
                                         ToUtf8(s->GetAlbumRef()), std::to_string(s->GetSongDefaultIndex()),
                                         std::to_string(std::max<int32_t>(0, s->GetAddTime())),
                                         std::to_string(s->GetPlayedTimes()), SourceOf(s)};
            if (search) row.insert(row.begin(), hit ? "1" : "0");
            PrintRow(row);
        }
        return;
    }
    if (search)
        std::printf("%d of %zu %s match \"%s\" (song name, artist or album; plain text or pinyin)\n", search->hits,
                    songs.size(), songs.size() == 1 ? "song" : "songs", search->query.c_str());
    std::printf("%s: %zu songs, %s\n", ToUtf8(list->GetFullName()).c_str(), songs.size(),
                SortState(list).c_str());
    // An empty list ends after its summary line, without column titles.
    if (songs.empty()) return;
    const size_t titleW = 24, artistW = 16, albumW = 20;
    // The three leading blanks stand over the hit mark, and the widths repeat those used for the
    // rows below; a change to one has to be made in the other.
    std::string head = "   " + FitRight("#", 3) + "  " + Fit("title", titleW) + "  " + Fit("artist", artistW) + "  " +
                       Fit("album", albumW) + "  ";
    if (longForm) head += "serial  added       played  ";
    std::printf("%ssource\n", head.c_str());
    // The lines are built in one buffer and written in large pieces; a failed
    // write ends the listing (the stream keeps the error for the exit code).
    constexpr size_t kPiece = 1 << 16;
    std::string out;
    // The buffer is emptied after the row that takes it past 64 KiB, so the extra 4096 bytes let
    // such a row fit without the buffer growing.
    out.reserve(kPiece + 4096);
    for (size_t i = 0; i < songs.size(); ++i) {
        CSongInfoBase* s = songs[i];
        const bool hit = marked.count(static_cast<int>(i)) != 0;
        if (onlyMarked && !hit) continue;
        FetchAhead(songs, i);
        out += hit ? " * " : "   ";
        AppendNumber(out, i + 1, 3);
        out += "  ";
        AppendFitUtf8(out, s->GetSongNameRef(), titleW);
        out += "  ";
        AppendFitUtf8(out, s->GetArtistRef(), artistW);
        out += "  ";
        AppendFitUtf8(out, s->GetAlbumRef(), albumW);
        out += "  ";
        if (longForm) {
            char extra[64];
            // Widths 6, 10 and 6 match the titles added for the long form; ten columns are exactly
            // a date such as 2024-01-31.
            std::snprintf(extra, sizeof extra, "%6d  %-10s  %6d  ", s->GetSongDefaultIndex(), AddDate(s).c_str(),
                          s->GetPlayedTimes());
            out += extra;
        }
        AppendSource(out, s);
        out += '\n';
        if (out.size() >= kPiece) {
            if (!WriteOutput(out.data(), out.size())) return;
            out.clear();
        }
    }
    // Writes what has gathered since the last full piece, which for a short list is the entire
    // listing.
    WriteOutput(out.data(), out.size());
}

void PrintValidate(const ValidateReport& r, OutputForm form) {
    const size_t bad = r.problems.size();
    // Files named less files with problems: 12 named and 2 bad give 10. After an error the count
    // is 0, and the comparison keeps the unsigned subtraction from wrapping when there are more
    // problems than files.
    const size_t readBack = r.error.empty() && r.listFiles >= bad ? r.listFiles - bad : 0;
    if (form == OutputForm::Json) {
        QzLib::Json::Value j;
        j["main_file"] = ShowPath(r.mainPath);
        j["main_valid"] = r.mainValid;
        j["error"] = r.error.empty() ? QzLib::Json::Value() : QzLib::Json::Value(r.error);
        j["list_files"] = static_cast<QzLib::Json::UInt64>(r.listFiles);
        j["read_back"] = static_cast<QzLib::Json::UInt64>(readBack);
        j["problems"] = QzLib::Json::Value(QzLib::Json::arrayValue);
        for (size_t i = 0; i < r.problems.size(); ++i) {
            const FileProblem& p = r.problems[i];
            QzLib::Json::Value one;
            one["list"] = ToUtf8(p.list->GetFullName());
            one["file"] = ShowPath(p.path);
            one["reason"] = p.reason;
            // `salvage` runs parallel to `problems` by index but may be shorter. A missing entry
            // and a negative count both become null, while 0 is kept as a number.
            const int salvage = i < r.salvage.size() ? r.salvage[i].songs : -1;
            one["salvageable"] = salvage >= 0 ? QzLib::Json::Value(salvage) : QzLib::Json::Value();
            j["problems"].append(one);
        }
        j["valid"] = r.Valid();
        PrintJson(j);
        return;
    }
    if (form == OutputForm::Tsv) {
        PrintRow({"what", "path", "status"});
        PrintRow({"main file", ShowPath(r.mainPath), r.mainValid ? "valid" : "not valid"});
        // Present only when there is an error text, so the number of rows varies; a reader should
        // go by the first field. The closing "folder" row gives the verdict on the whole, apart
        // from the main file's own.
        if (!r.error.empty()) PrintRow({"tree", ShowPath(r.mainPath), r.error});
        for (const FileProblem& p : r.problems) PrintRow({"list file", ShowPath(p.path), p.reason});
        PrintRow({"folder", ShowPath(r.mainPath), r.Valid() ? "valid" : "not valid"});
        return;
    }
    std::printf("main file %s: %s\n", ShowPath(r.mainPath).c_str(),
                r.mainValid ? "valid (every list file it names is there)"
                            : "NOT valid (unreadable, not a list tree, or a list file it names is missing)");
    // With an error, the text form prints it in place of the list files and their count.
    if (!r.error.empty()) {
        std::printf("%s\n", r.error.c_str());
    } else {
        for (size_t i = 0; i < r.problems.size(); ++i) {
            const FileProblem& p = r.problems[i];
            std::printf("list file %s: %s\n", ShowPath(p.path).c_str(), p.reason.c_str());
            // The same index and sign test as in the JSON form; a problem without a salvage result
            // gets no repair line.
            if (i < r.salvage.size() && r.salvage[i].songs >= 0) {
                const size_t songs = static_cast<size_t>(r.salvage[i].songs);
                const size_t skipped = static_cast<size_t>(r.salvage[i].skipped);
                std::printf("  a repair would salvage %zu %s (%zu %s passed over); `repair` writes them back\n", songs,
                            songs == 1 ? "song" : "songs", skipped,
                            skipped == 1 ? "damaged stretch" : "damaged stretches");
            }
        }
        std::printf("%zu of %zu list files read back\n", readBack, r.listFiles);
    }
    std::printf("%s\n", r.Valid() ? "the folder is valid" : "the folder is NOT valid");
}

}  // namespace qzlist
