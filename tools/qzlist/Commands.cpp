#include "Commands.h"

#include "CommandTable.h"
#include "Format.h"
#include "PlaylistFiles.h"
#include "Stdio.h"
#include "System.h"
#include "Text.h"


#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace qzlist {
namespace {

struct Session {
    const Options& options;
    Folder& folder;
    bool opened = false;
    bool treeOnly = false;  // opened by OpenTree: read, never changed
    std::unique_ptr<SignalHold> hold;

    // Reads the tree and its songs (once).
    void Open() {
        if (opened) return;
        folder.Open(options.method, options.progress);
        opened = true;
        WarnProblems();
    }
    // Reads the main files only; each list reads its file when asked for its
    // songs. With `checkFiles`, every list file is read once to find the
    // damaged ones (their songs are not built).
    void OpenTree(bool checkFiles) {
        if (opened) return;
        folder.OpenTree();
        if (checkFiles) folder.CheckListFiles();
        opened = true;
        treeOnly = true;
        WarnProblems();
    }
    void WarnProblems() {
        for (const FileProblem& p : folder.Problems())
            std::fprintf(stderr, "warning: the list file %s of %s is %s\n", ShowPath(p.path).c_str(),
                         ShowName(p.list).c_str(), p.reason.c_str());
    }
    // The songs of one list of a tree opened with OpenTree: its file is read
    // once. An empty result from a file that is there may be a damaged file:
    // only then is it read again, to say so.
    CSongListBase* ReadSongs(CSongListBase* list) {
        if (!list->GetSongInfoVector()->empty() || !list->IsLocalFile()) return list;
        std::string path;
        list->GetFilePath(path);
        if (!QzPlatform::FileExists(path)) return list;  // warned already
        QzLib::Xml::XmlNode doc;
        if (!doc.LoadFile(path) || !doc.IsValid())
            std::fprintf(stderr, "warning: the list file %s of %s is not readable XML: %s\n",
                         ShowPath(path).c_str(), ShowName(list).c_str(), ToUtf8(doc.LastError()).c_str());
        return list;
    }
    // Opens for a change: the writer lock first, so that what is read is what
    // gets changed; a damaged folder is refused before anything moves. A dry
    // run writes nothing, the lock file included.
    void OpenForChange() {
        if (!options.dryRun) folder.LockForWriting(options.waitMs);
        Open();
        folder.RequireIntact();
    }
    // From the first file that moves to the end of the save, an interrupt
    // waits: the folder is never left half changed.
    void HoldSignals() {
        if (!hold) hold.reset(new SignalHold);
    }
    void Commit() {
        if (options.dryRun) {
            Say("dry run: nothing saved\n");
            return;
        }
        HoldSignals();
        folder.Save();
        Say("saved %s\n", ShowPath(folder.MainPath()).c_str());
        hold.reset();
    }
};

int ToInt(const std::string& text, const std::string& what) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw Error("not a " + what + ": \"" + text + "\"");
    return std::atoi(text.c_str());
}

// Song positions as the user counts them (from 1, "3-5" for a run) to the
// library's (from 0), each checked against the list.
std::vector<int> ParsePositions(const std::vector<std::string>& texts, CSongListBase* list) {
    const int count = static_cast<int>(list->GetSongInfoVector()->size());
    std::vector<int> out;
    std::set<int> seen;
    auto add = [&](int p) {
        if (p < 1 || p > count)
            throw Error("position " + std::to_string(p) + " is out of range: " + ShowName(list) +
                        " has " + std::to_string(count) + " songs" +
                        (count ? " (positions 1 to " + std::to_string(count) + ")" : ""));
        if (seen.insert(p - 1).second) out.push_back(p - 1);
    };
    for (const std::string& t : texts) {
        const size_t dash = t.find('-');
        if (dash != std::string::npos && dash > 0) {
            const int a = ToInt(t.substr(0, dash), "song position");
            const int b = ToInt(t.substr(dash + 1), "song position");
            if (a > b) throw Error("not a run of positions: \"" + t + "\"");
            for (int p = a; p <= b; ++p) add(p);
        } else {
            add(ToInt(t, "song position"));
        }
    }
    return out;
}

std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

CSongListBase* SongList(Session& s, const std::string& name) {
    CSongListBase* list = s.folder.FindList(name);
    if (!Folder::Children(list).empty())
        throw Error(ShowName(list) + " is a group of lists, not a song list");
    return list;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Every extension `add` takes, for its error: the library's song file
// extensions and format names, and the two DSD file kinds it also knows by
// extension; each kept only when the library takes it.
std::string KnownExtensions() {
    std::vector<std::string> candidates = SongFileExtense();
    int count = 0;
    const char** names = MusicFormatNames(&count);
    for (int i = 0; i < count; ++i)
        if (names[i] && *names[i]) candidates.push_back(names[i]);
    candidates.push_back("dsf");
    candidates.push_back("iff");
    std::set<std::string> seen;
    std::string known;
    for (const std::string& e : candidates)
        if (MusicFormat(e, 0) != NSF_UNKNOWN && seen.insert(e).second) known += (known.empty() ? "" : " ") + e;
    return known;
}

// Absolute path for a file the user named; the library keeps the path as the
// song's local resource.
std::string AbsolutePath(const std::string& path) {
    const std::string real = sys::RealPath(path);
    return real.empty() ? path : real;
}

// ---------------------------------------------------------------------------
// Reading commands.

int CmdTree(Session& s, Args& a) {
    a.Done();
    s.OpenTree(true);
    PrintTree(s.folder, s.options.output);
    return 0;
}

int CmdLists(Session& s, Args& a) {
    const bool slash = a.Flag("--slash");
    a.Done();
    s.OpenTree(false);
    PrintListNames(s.folder, slash, s.options.output);
    return 0;
}

int CmdSongs(Session& s, Args& a) {
    const bool longForm = a.Flag("--long");
    const std::string name = a.Take("list");
    a.Done();
    s.OpenTree(false);
    PrintSongs(s.ReadSongs(SongList(s, name)), {}, false, longForm, s.options.output);
    return 0;
}

int CmdSearch(Session& s, Args& a) {
    const bool onlyHits = a.Flag("--hits");
    const std::string name = a.Take("list");
    std::string text;
    for (const std::string& w : a.Rest("search text")) text += (text.empty() ? "" : " ") + w;
    const std::string gbk = ToGbk(text, "search text");
    s.OpenTree(false);
    CSongListBase* list = s.ReadSongs(SongList(s, name));
    SearchInfo search;
    search.query = text;
    search.hits = s.folder.Mgr().SelectBySearch(list, gbk);
    std::vector<int> positions;
    s.folder.Mgr().GetSearchSelectedSong(list, positions);
    PrintSongs(list, std::set<int>(positions.begin(), positions.end()), onlyHits, false, s.options.output, &search);
    return 0;
}

int CmdExport(Session& s, Args& a) {
    std::string forced, encoding;
    a.Option("--format", forced);
    a.Option("--encoding", encoding);
    const bool relative = a.Flag("--relative");
    const std::string name = a.Take("list");
    const std::string file = a.Take("file");
    a.Done();
    const bool toStdout = file == "-";
    // Standard output has no extension to go by: the compact list file,
    // unless --format says otherwise.
    if (toStdout && forced.empty()) forced = "qzl";
    const FileFormat format = ChooseFormat(file, forced, true);
    if (format.kind != FileKind::Playlist && (relative || !encoding.empty()))
        throw UsageError("export: --relative and --encoding are for play lists of other players");
    std::unique_ptr<ScratchFile> scratch;
    std::string path;
    if (toStdout) {
        if (relative) throw UsageError("export: --relative needs an output file for the paths to be relative to");
        scratch.reset(new ScratchFile());
        path = scratch->Path();
        SendMessagesToStderr(true);
    } else {
        path = ToGbk(file, "file path");
        std::string folder;
        if (QzLib::Dir::GetFilePath(path, folder) && !QzPlatform::IsDirectory(folder))
            throw Error("no such folder: " + ShowPath(folder));
        if (QzPlatform::IsDirectory(path)) throw Error(file + " is a folder");
    }
    s.OpenTree(false);
    CSongListBase* list = s.ReadSongs(SongList(s, name));
    const std::string shown = toStdout ? std::string("standard output") : file;
    if (format.kind == FileKind::Playlist) {
        ExportPlaylist(shown, path, format, *list->GetSongInfoVector(), relative, encoding);
        if (toStdout) scratch->SendToStdout();
        Say("exported %s of %s to %s\n", Plural(list->GetSongInfoVector()->size(), "song", "songs").c_str(),
            ShowName(list).c_str(), shown.c_str());
        return 0;
    }
    list->SaveToQzlFile(path);
    QzLib::Xml::XmlNode doc;
    if (!doc.LoadFile(path) || !doc.IsValid())
        throw Error("could not write the compact list file " + (toStdout ? std::string("for standard output") : file));
    if (toStdout) scratch->SendToStdout();
    Say("exported %s of %s to %s\n", Plural(list->GetSongInfoVector()->size(), "song", "songs").c_str(),
        ShowName(list).c_str(), toStdout ? "standard output" : file.c_str());
    return 0;
}

// What a tolerant read of a damaged list file would give back.
// What a repair would salvage from a damaged list file, for `repair -n`.
void PrintSalvage(const FileProblem& p) {
    if (!QzPlatform::FileExists(p.path)) return;
    int skipped = 0;
    const int songs = p.list->SalvageSongFile(p.path, nullptr, &skipped);
    if (songs < 0) return;
    std::printf("  a repair would salvage %s (%s passed over); `repair` writes them back\n",
                Plural(static_cast<size_t>(songs), "song", "songs").c_str(),
                Plural(static_cast<size_t>(skipped), "damaged stretch", "damaged stretches").c_str());
}

int CmdValidate(Session& s, Args& a) {
    a.Done();
    ValidateReport report;
    report.mainPath = s.folder.MainPath();
    report.mainValid = CSongListMgr::IsListValid(s.folder.MainPath()) != 0;
    try {
        s.OpenTree(true);
        for (CSongListBase* list : s.folder.AllLists())
            if (list->IsLocalFile()) ++report.listFiles;
        report.problems = s.folder.Problems();
        for (const FileProblem& p : report.problems) {
            ValidateReport::Salvage salvage;
            if (QzPlatform::FileExists(p.path)) salvage.songs = p.list->SalvageSongFile(p.path, nullptr, &salvage.skipped);
            report.salvage.push_back(salvage);
        }
    } catch (const Error& e) {
        report.error = e.what();
    }
    PrintValidate(report, s.options.output);
    return report.Valid() ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Changing commands.

// The library repairs a damaged list file of the play-list folder as it reads
// it, when the player's play-list module lets it; `repair` stands in for that
// module, and hears what each repair salvaged.
class RepairModule : public IPlayListData {
public:
    RepairModule() {
        AfxGetDataManager()->SetData("modplaylist_1", this);
        // Repairs run on the loader's thread as well as on this one.
        QzLog::SetUserActObserver([this](const std::string& kind, const std::string& message,
                                         const char*, bool) {
            std::lock_guard<std::mutex> hold(mu_);
            if (kind == "SAVEXMLRES") reports_.push_back(message);
        });
    }
    ~RepairModule() override {
        QzLog::SetUserActObserver(nullptr);
        AfxGetDataManager()->SetData("modplaylist_1", nullptr);
    }
    int SkipListRepair() override { return 0; }
    // The library's word on the salvage of `path`: songs, passed over, saved,
    // where the damaged file went.
    bool Salvage(const std::string& path, int& songs, int& skipped, int& saved, std::string& copy) {
        std::lock_guard<std::mutex> hold(mu_);
        for (const std::string& m : reports_) {
            const size_t at = m.find("damaged copy[");
            if (at == std::string::npos || m.compare(at + 13, path.size(), path) != 0) continue;
            if (std::sscanf(m.c_str(), "salvaged = %d, skipped = %d, bSaveSuc = %d", &songs, &skipped,
                            &saved) != 3)
                continue;
            copy = m.substr(at + 13, m.size() - at - 14);
            return true;
        }
        return false;
    }

private:
    std::mutex mu_;
    std::vector<std::string> reports_;
};

int CmdRepair(Session& s, Args& a) {
    a.Done();
    if (s.options.dryRun) {
        s.Open();
        for (const FileProblem& p : s.folder.Problems()) {
            std::printf("list file %s: %s\n", ToUtf8(p.path).c_str(), p.reason.c_str());
            PrintSalvage(p);
        }
        std::printf("dry run: nothing repaired\n");
        return 0;
    }
    // The repair moves files as the lists are read: the writer lock first,
    // and an interrupt waits until the main file is saved too.
    s.folder.LockForWriting(s.options.waitMs);
    s.HoldSignals();
    std::vector<FileProblem> problems;
    {
        RepairModule module;
        s.Open();
        problems = s.folder.Problems();
        for (const FileProblem& p : problems) {
            // A list the loader did not read is read (and repaired) now.
            const size_t now = p.list->GetSongInfoVector()->size();
            int songs = 0, skipped = 0, saved = 0;
            std::string copy;
            std::printf("list file %s: %s\n", ToUtf8(p.path).c_str(), p.reason.c_str());
            if (module.Salvage(p.path, songs, skipped, saved, copy)) {
                std::printf("  salvaged %s (%s passed over)%s; the damaged file is kept as %s\n",
                            Plural(static_cast<size_t>(songs), "song", "songs").c_str(),
                            Plural(static_cast<size_t>(skipped), "damaged stretch", "damaged stretches")
                                .c_str(),
                            saved ? "" : ", but could not write them (the damaged file is back in place)",
                            ToUtf8(copy).c_str());
            } else if (QzPlatform::FileExists(p.path)) {
                std::printf("  nothing could be salvaged; the list now holds %s\n",
                            Plural(now, "song", "songs").c_str());
            } else {
                std::printf("  nothing could be salvaged; the list has no file now\n");
            }
        }
    }
    if (problems.empty()) {
        s.hold.reset();
        std::printf("no damaged list files: nothing to repair\n");
        return 0;
    }
    // The main file records each list's song count and highest serial number.
    s.Commit();
    return 0;
}

int CmdSort(Session& s, Args& a) {
    const bool toDefault = a.Flag("--to-default");
    const bool up = a.Flag("--asc");
    const bool down = a.Flag("--desc");
    if (up && down) throw UsageError("sort: give --asc or --desc, not both");
    if ((up || down) && toDefault) throw UsageError("sort: --to-default goes with the bare cycle, not with --asc or --desc");
    const std::string name = a.Take("list");
    uint32_t type = ParseSortType(a.Take("sort type"));
    a.Done();
    if ((up || down) && (type == SongSortRandom || type == SongSortDefault))
        throw UsageError("sort: " + SortTypeName(type) + " has no direction (see `shuffle` and `default`)");
    s.OpenForChange();
    CSongListBase* list = SongList(s, name);
    s.folder.RequireOwnFile(list);
    if (type == SongSortRandom) std::srand(static_cast<unsigned>(std::time(nullptr) ^ sys::ProcessId()));
    int asc = 1;
    const int ok = up || down ? s.folder.Mgr().SortSongInfosInSpecialArea(list, type, up ? 1 : 0, 0, 0)
                              : s.folder.Mgr().SortSongInfos(list, type, asc, toDefault ? 1 : 0);
    if (!ok) throw Error("the library could not sort " + ShowName(list));
    s.folder.Changed(list);
    Say("%s is now %s\n", ShowName(list).c_str(), SortState(list).c_str());
    PrintSongs(list, {}, false, false, s.options.output);
    s.Commit();
    return 0;
}

// Puts a list in the order of a sort type that has no direction of its own
// (shuffle, default order), saves it and shows it.
int Reorder(Session& s, const std::string& name, uint32_t type) {
    s.OpenForChange();
    CSongListBase* list = SongList(s, name);
    s.folder.RequireOwnFile(list);
    int asc = 1;
    s.folder.Mgr().SortSongInfos(list, type, asc, 0);
    s.folder.Changed(list);
    if (type == SongSortRandom) Say("shuffled %s\n", ShowName(list).c_str());
    else Say("%s is back in its default order\n", ShowName(list).c_str());
    PrintSongs(list, {}, false, false, s.options.output);
    s.Commit();
    return 0;
}

int CmdShuffle(Session& s, Args& a) {
    std::string seed;
    const bool seeded = a.Option("--seed", seed);
    const std::string name = a.Take("list");
    a.Done();
    // The library shuffles with the C library's rand(); seed it so that runs differ
    // (or repeat, with --seed).
    std::srand(seeded ? static_cast<unsigned>(ToInt(seed, "seed"))
                      : static_cast<unsigned>(std::time(nullptr) ^ sys::ProcessId()));
    return Reorder(s, name, SongSortRandom);
}

int CmdDefault(Session& s, Args& a) {
    const std::string name = a.Take("list");
    a.Done();
    return Reorder(s, name, SongSortDefault);
}

int CmdDedupe(Session& s, Args& a) {
    const bool keepLast = a.Flag("--keep-last");
    const std::string name = a.Take("list");
    a.Done();
    s.OpenForChange();
    CSongListBase* list = SongList(s, name);
    s.folder.RequireOwnFile(list);
    std::vector<CSongInfoBase*> before = *list->GetSongInfoVector();
    std::vector<std::string> lines;
    for (size_t i = 0; i < before.size(); ++i)
        lines.push_back("#" + std::to_string(i + 1) + " " + SongLine(before[i]));
    if (!s.folder.Mgr().DeleteRepeat(list, nullptr, keepLast ? 0 : 1)) {
        std::printf("no duplicates in %s; nothing changed\n", ShowName(list).c_str());
        return 0;
    }
    const std::vector<CSongInfoBase*>& after = *list->GetSongInfoVector();
    const std::set<CSongInfoBase*> kept(after.begin(), after.end());
    std::printf("removed %s from %s (the %s copy of each is kept):\n",
                Plural(before.size() - after.size(), "duplicate", "duplicates").c_str(), ShowName(list).c_str(),
                keepLast ? "last" : "first");
    for (size_t i = 0; i < before.size(); ++i)
        if (!kept.count(before[i])) std::printf("  %s\n", lines[i].c_str());
    s.folder.Changed(list);
    s.Commit();
    return 0;
}

int CmdAdd(Session& s, Args& a) {
    std::string at;
    const bool hasAt = a.Option("--at", at);
    const std::string name = a.Take("list");
    const std::vector<std::string> files = a.Rest("audio files");
    // Every file is checked before the list is touched.
    struct NewSong {
        std::string path, title, artist;
        enNetSongFormat format;
        uint64_t size;
    };
    std::vector<NewSong> fresh;
    for (const std::string& file : files) {
        const std::string gbk = ToGbk(file, "file path");
        if (!QzPlatform::FileExists(gbk)) throw Error("no such file: " + file);
        if (QzPlatform::IsDirectory(gbk)) throw Error(file + " is a folder, not an audio file");
        std::string shortName, base;
        QzLib::Dir::GetShortFileName(gbk, shortName);
        const size_t dot = shortName.rfind('.');
        const std::string ext = dot == std::string::npos ? "" : Lower(shortName.substr(dot + 1));
        const enNetSongFormat format = MusicFormat(ext, 0);
        if (format == NSF_UNKNOWN)
            throw Error("not an audio file the library knows: " + file + " (extensions: " + KnownExtensions() + ")");
        NewSong n;
        n.path = ToGbk(AbsolutePath(file), "file path");
        n.format = format;
        QzPlatform::GetFileSize(gbk, n.size);
        // "Artist - Title.ext", as players name their files; else the bare name.
        QzLib::Dir::GetFileNameWithoutExtension(gbk, base);
        const size_t sep = base.find(" - ");
        n.title = sep == std::string::npos ? base : base.substr(sep + 3);
        if (sep != std::string::npos) n.artist = base.substr(0, sep);
        fresh.push_back(n);
    }
    s.OpenForChange();
    CSongListBase* list = SongList(s, name);
    s.folder.RequireOwnFile(list);
    int pos = -1;
    if (hasAt) {
        const int count = static_cast<int>(list->GetSongInfoVector()->size());
        pos = ToInt(at, "song position");
        if (pos < 1 || pos > count + 1)
            throw Error("position " + at + " is out of range: " + ShowName(list) + " has " +
                        std::to_string(count) + " songs (--at 1 to " + std::to_string(count + 1) + ")");
        pos -= 1;
    }
    for (const NewSong& n : fresh) {
        CSongInfoBase* song = list->CreateSongInfo();
        song->SetSongName(n.title);
        song->SetArtist(n.artist);
        CLocalResource* local = new CLocalResource;
        local->SetPath(n.path);
        local->SetFormat(static_cast<uint32_t>(n.format));
        local->SetFileSize(n.size > INT_MAX ? INT_MAX : static_cast<int>(n.size));
        song->SetLocalRes(local);
        const int at0 = s.folder.Mgr().AddSongInfo(list, song, pos);
        std::printf("added #%d %s [%s]\n", at0 + 1, SongLine(song).c_str(), GetMusicFormatName(n.format));
        if (pos >= 0) ++pos;
    }
    s.folder.Changed(list);
    s.Commit();
    return 0;
}

int CmdMove(Session& s, Args& a) {
    std::string to;
    if (!a.Option("--to", to)) throw UsageError("move: missing --to POS");
    const std::string name = a.Take("list");
    const std::vector<std::string> texts = a.Rest("song positions");
    s.OpenForChange();
    CSongListBase* list = SongList(s, name);
    s.folder.RequireOwnFile(list);
    const std::vector<int> positions = ParsePositions(texts, list);
    const int count = static_cast<int>(list->GetSongInfoVector()->size());
    const int target = ToInt(to, "song position");
    if (target < 1 || target > count + 1)
        throw Error("position " + to + " is out of range: " + ShowName(list) + " has " +
                    std::to_string(count) + " songs (--to 1 to " + std::to_string(count + 1) + ")");
    std::vector<int> moved;
    if (!s.folder.Mgr().MoveSongsInList(list, positions, target > count ? -1 : target - 1, moved))
        throw Error("the library could not move the songs");
    for (int p : moved)
        std::printf("moved to #%d %s\n", p + 1, SongLine(list->Access(p)).c_str());
    s.folder.Changed(list);
    s.Commit();
    return 0;
}

int CmdDelete(Session& s, Args& a) {
    const std::string name = a.Take("list");
    const std::vector<std::string> texts = a.Rest("song positions");
    s.OpenForChange();
    CSongListBase* list = SongList(s, name);
    s.folder.RequireOwnFile(list);
    const std::vector<int> positions = ParsePositions(texts, list);
    for (int p : positions) std::printf("deleting #%d %s\n", p + 1, SongLine(list->Access(p)).c_str());
    if (!s.folder.Mgr().DeleteSongInfo(list, positions))
        throw Error("the library could not delete the songs");
    s.folder.Changed(list);
    s.Commit();
    return 0;
}

void RefuseSpecial(Session& s, CSongListBase* list, const char* what) {
    if (list == s.folder.Top())
        throw Error("the top list " + ShowName(list) + " cannot be " + what);
    if (s.folder.IsSessionGroup(list))
        throw Error(ShowName(list) + " is built by the player at each start and cannot be " + what);
    if (s.folder.IsFixedGroup(list))
        throw Error(ShowName(list) + " is one of the groups the player knows by name and cannot be " + what);
}

const char* NameRefusal(enListNameErrCode code) {
    switch (code) {
    case ListNameExist: return "a list of that name already exists there";
    case ListNameInvalid: return "the library refuses it as a list name (list names become file names)";
    default: return "the library refused it";
    }
}

// The file a list would have if its name at `depth` of its full name were
// `name` (list files are named by the full name, joined by "-").
std::string FileNameWith(CSongListBase* list, size_t depth, const std::string& name) {
    std::vector<std::string> parts;
    list->GetFullName(&parts);
    if (depth < parts.size()) parts[depth] = name;
    std::string file;
    for (const std::string& p : parts) file += (file.empty() ? "" : "-") + p;
    return file + ".pl";
}

void CollectOwnFiles(CSongListBase* list, std::vector<CSongListBase*>& out) {
    if (list->IsLocalFile()) out.push_back(list);
    for (CSongListBase* c : *list->GetChildrenVector()) CollectOwnFiles(c, out);
}

int CmdMkList(Session& s, Args& a) {
    const std::string groupName = a.Take("group");
    const std::string newName = a.Take("list name");
    a.Done();
    const std::string gbk = ToListName(newName);
    s.OpenForChange();
    CSongListBase* group = s.folder.FindList(groupName);
    if (group->GetParent() == nullptr || group == s.folder.Top() || s.folder.IsSessionGroup(group) ||
        group->GetParent() != s.folder.Top())
        throw Error(ShowName(group) + " is not a group of lists that the main files keep");
    CSongListBase* list = group->CreateSongList();
    list->SetName(gbk);
    const enListNameErrCode code = s.folder.Mgr().AddSongList(group, list, -1);
    if (code != ListNameOk) {
        delete list;
        throw Error("cannot create \"" + newName + "\" in " + ShowName(group) + ": " + NameRefusal(code));
    }
    // The list keeps its songs in a file of its own beside the group's others.
    std::string folder = s.folder.Dir();
    for (CSongListBase* sibling : *group->GetChildrenVector())
        if (sibling != list && sibling->IsLocalFile()) folder = sibling->GetLocalPath();
    if (group->GetName() == "HIFI_CD") folder = CSongListBase::GetCdListDirPath();
    if (QzPlatform::FileExists(folder + list->GetSaveFileName())) {
        s.folder.Mgr().DeleteSongList(list);
        throw Error("cannot create \"" + newName + "\": a file " + ToUtf8(folder + list->GetSaveFileName()) +
                    " is already in the folder");
    }
    list->SetLocalPath(folder);
    s.folder.Changed(list);
    std::printf("created %s\n", ShowName(list).c_str());
    s.Commit();
    return 0;
}

int CmdRename(Session& s, Args& a) {
    const std::string name = a.Take("list");
    const std::string newName = a.Take("new name");
    a.Done();
    const std::string gbk = ToListName(newName);
    s.OpenForChange();
    CSongListBase* list = s.folder.FindList(name);
    RefuseSpecial(s, list, "renamed");
    // The library renames the list's files at once, and a rename over an
    // existing file would fail unseen: check every file first.
    std::vector<std::string> parts;
    list->GetFullName(&parts);
    const size_t depth = parts.empty() ? 0 : parts.size() - 1;
    std::vector<CSongListBase*> owners;
    CollectOwnFiles(list, owners);
    CSongListBase* sibling = nullptr;
    if (s.folder.Mgr().GetSongList(list->GetParent(), gbk, sibling))
        throw Error("cannot rename " + ShowName(list) + " to \"" + newName + "\": " + NameRefusal(ListNameExist));
    for (CSongListBase* l : owners) {
        const std::string target = l->GetLocalPath() + FileNameWith(l, depth, gbk);
        if (QzPlatform::FileExists(target))
            throw Error("cannot rename " + ShowName(list) + ": a file " + ToUtf8(target) +
                        " is already in the folder");
    }
    if (list->GetParent() == s.folder.Top() && Folder::IsFixedGroupName(gbk))
        throw Error("cannot rename " + ShowName(list) + " to \"" + newName +
                    "\": the player keeps that name for a group of its own");
    const std::string oldFull = ShowName(list);
    if (s.options.dryRun) {
        if (!QzLib::StringUtility::IsValidPath(gbk))
            throw Error("cannot rename " + oldFull + " to \"" + newName + "\": " + NameRefusal(ListNameInvalid));
        std::printf("would rename %s to \"%s\"\n", oldFull.c_str(), newName.c_str());
        for (CSongListBase* l : owners) {
            std::string path;
            l->GetFilePath(path);
            std::printf("would rename %s to %s\n", ToUtf8(path).c_str(),
                        ToUtf8(l->GetLocalPath() + FileNameWith(l, depth, gbk)).c_str());
        }
        s.Commit();
        return 0;
    }
    std::vector<std::string> before;
    for (CSongListBase* l : owners) {
        std::string path;
        l->GetFilePath(path);
        before.push_back(path);
    }
    // The library moves the files at once: from here the folder is changing.
    s.HoldSignals();
    const enListNameErrCode code = s.folder.Mgr().RenameSongList(list, gbk);
    if (code != ListNameOk)
        throw Error("cannot rename " + oldFull + " to \"" + newName + "\": " + NameRefusal(code));
    std::string missing;
    for (size_t i = 0; i < owners.size(); ++i) {
        std::string path;
        owners[i]->GetFilePath(path);
        if (QzPlatform::FileExists(path) && !QzPlatform::FileExists(before[i]))
            s.folder.Moved(before[i], path);
        else if (missing.empty())
            missing = ShowName(owners[i]);
    }
    if (!missing.empty()) {
        const std::string left = s.folder.UndoMoves();
        throw Error("the library could not rename the list file of " + missing +
                    (left.empty() ? "; the folder is as it was" : "; " + left));
    }
    std::printf("renamed %s to %s\n", oldFull.c_str(), ShowName(list).c_str());
    s.Commit();
    return 0;
}

int CmdRmList(Session& s, Args& a) {
    const std::string name = a.Take("list");
    a.Done();
    s.OpenForChange();
    CSongListBase* list = s.folder.FindList(name);
    RefuseSpecial(s, list, "deleted");
    std::vector<CSongListBase*> owners;
    CollectOwnFiles(list, owners);
    std::vector<std::string> files;
    for (CSongListBase* l : owners) {
        std::string path;
        l->GetFilePath(path);
        files.push_back(path);
    }
    const std::string shown = ShowName(list);
    // Lists that were not loaded (the CD lists) are read first: the count is
    // of the songs that go.
    size_t songs = 0;
    for (CSongListBase* l : owners)
        if (Folder::Children(l).empty()) songs += l->GetSongInfoVector()->size();
    s.folder.Forget(list);
    if (!s.folder.Mgr().DeleteSongList(list)) throw Error("the library could not delete " + shown);
    std::printf("deleted %s with %s\n", shown.c_str(), Plural(songs, "song", "songs").c_str());
    // The main file no longer names them: their files go last, so that a crash
    // in between leaves only unused files behind.
    for (const std::string& f : files) {
        if (s.options.dryRun) std::printf("would remove %s\n", ShowPath(f).c_str());
        s.folder.RemoveAfterSave(f);
    }
    s.Commit();
    return 0;
}

// A list that takes songs from a file named on the command line: the file
// must exist, and the list must keep its songs in a file of its own.
struct SongSource {
    CSongListBase* list;
    std::string file;  // as typed (UTF-8); "standard input" for "-"
    std::string path;  // GBK
    std::shared_ptr<ScratchFile> input;  // holds standard input for "-"
};

// `check` (when given) sees the file's name before anything is opened.
SongSource OpenSongSource(Session& s, Args& a, const char* what,
                          const std::function<void(const std::string&)>& check = nullptr) {
    SongSource src;
    const std::string name = a.Take("list");
    src.file = a.Take(what);
    a.Done();
    if (check) check(src.file);
    if (src.file == "-") {
        src.input = std::make_shared<ScratchFile>();
        src.input->FillFromStdin();
        src.path = src.input->Path();
        src.file = "standard input";
    } else {
        src.path = ToGbk(src.file, "file path");
        if (!QzPlatform::FileExists(src.path) || QzPlatform::IsDirectory(src.path))
            throw Error("no such file: " + src.file);
    }
    s.OpenForChange();
    src.list = SongList(s, name);
    s.folder.RequireOwnFile(src.list);
    return src;
}

// Appends the songs to the list (numbered into its default order), shows
// them, saves. `verb` names what happened to each song.
void AddAndSave(Session& s, CSongListBase* list, std::vector<CSongInfoBase*>& songs, const char* verb,
                const std::string& summary) {
    const int first = s.folder.Mgr().AddSongInfo(list, songs, -1);
    for (size_t i = 0; i < songs.size(); ++i)
        std::printf("%s #%d %s\n", verb, first + static_cast<int>(i) + 1, SongLine(songs[i]).c_str());
    std::printf("%s\n", summary.c_str());
    s.folder.Changed(list);
    s.Commit();
}

// The songs of a compact list file, read into a scratch list of the same
// kind, ready to be numbered into the list's default order.
std::vector<CSongInfoBase*> ReadCompactList(const SongSource& src) {
    std::unique_ptr<CSongListBase> scratch(src.list->CreateSongList());
    if (!scratch->OpenQzlFile(src.path))
        throw Error("cannot open " + src.file + ": not a compact list file of songs");
    std::vector<CSongInfoBase*> songs;
    scratch->DetachSongInfo(&songs);
    for (CSongInfoBase* song : songs) song->SetSongDefaultIndex(-1);
    return songs;
}

std::vector<CSongInfoBase*> ReadOldPlayList(Session& s, const SongSource& src) {
    std::vector<CSongInfoBase*> songs;
    AlertTrap trap;
    const int ok = s.folder.Mgr().LoadSongsFromOldXmlFile(src.path, songs);
    const std::string alerts = trap.Take();
    if (!ok) {
        for (CSongInfoBase* song : songs) delete song;
        std::string why = alerts;
        while (!why.empty() && why.back() == '\n') why.pop_back();
        throw Error("cannot import " + src.file + ": not an old play-list file (the library says: " + why + ")");
    }
    return songs;
}

int CmdImport(Session& s, Args& a) {
    std::string forced, encoding;
    a.Option("--format", forced);
    a.Option("--encoding", encoding);
    FileFormat format;
    const SongSource src = OpenSongSource(s, a, "file", [&](const std::string& file) {
        // Standard input has no extension: the compact list file unless --format says.
        format = ChooseFormat(file, file == "-" && forced.empty() ? std::string("qzl") : forced, false);
        if (!encoding.empty() && format.playlist != QzInterchange::PlaylistFormat::M3U &&
            format.playlist != QzInterchange::PlaylistFormat::PLS)
            throw UsageError("import: --encoding is for .m3u and .pls files (m3u8 is UTF-8, xspf says its own)");
    });
    std::vector<CSongInfoBase*> songs;
    if (format.kind == FileKind::Old) {
        songs = ReadOldPlayList(s, src);
    } else if (format.kind == FileKind::Compact) {
        songs = ReadCompactList(src);
    } else {
        CSongListBase* list = src.list;
        songs = ImportPlaylist(src.file, src.path, format, encoding, [list] { return list->CreateSongInfo(); });
    }
    AddAndSave(s, src.list, songs, "imported",
               "imported " + Plural(songs.size(), "song", "songs") + " into " + ShowName(src.list));
    return 0;
}

int CmdOpen(Session& s, Args& a) {
    const SongSource src = OpenSongSource(s, a, "compact list file");
    std::vector<CSongInfoBase*> songs = ReadCompactList(src);
    AddAndSave(s, src.list, songs, "added",
               "added " + Plural(songs.size(), "song", "songs") + " from " + src.file + " to " +
                   ShowName(src.list));
    return 0;
}

int CmdSave(Session& s, Args& a) {
    a.Done();
    s.OpenForChange();
    size_t files = 0;
    for (CSongListBase* list : s.folder.AllLists())
        if (list->IsLocalFile()) {
            s.folder.Changed(list);
            ++files;
        }
    std::printf("writing %s and its %s through the library\n", ToUtf8(s.folder.MainPath()).c_str(),
                Plural(files, "list file", "list files").c_str());
    s.Commit();
    return 0;
}

std::string ArchivePath(Session& s, const std::string& archive) {
    const std::string gbk = ToGbk(archive, "archive path");
    std::string folder;
    if (!QzLib::Dir::GetFilePath(gbk, folder)) folder = "./";
    if (!QzPlatform::IsDirectory(folder)) throw Error("no such folder: " + ToUtf8(folder));
    const std::string realFolder = sys::RealPath(ToUtf8(folder));
    const std::string realLists = sys::RealPath(ToUtf8(s.folder.Dir()));
    const bool inside = !realFolder.empty() && realFolder == realLists;
    if (inside)
        throw Error("keep the archive outside the play-list folder: renewing empties that folder");
    return gbk;
}

// A backup is two archives of the library's own kind: ARCHIVE holds the
// folder's list files (what the library's renewal restores), ARCHIVE.cdlist
// the CD lists of CDList/, which the library keeps apart.
const char kCdArchiveSuffix[] = ".cdlist";

size_t CountListFiles(const std::string& folder) {
    std::vector<std::string> dirs, files;
    QzLib::Dir::FindDirAndFile(dirs, files, folder, {"pl"}, 0);
    return files.size();
}

// Why the library's backup of `mainFile` failed: a set that is not valid, or
// the system's reason.
std::string BackupFailure(const std::string& mainFile, int err) {
    if (!CSongListMgr::IsListValid(mainFile))
        return "the list files of " + ToUtf8(mainFile) + " do not form a valid set (see `validate`)";
    return Reason(err);
}

// Whether the CD-list main file names at least one list. The library writes
// one that names none in every folder; it is no set to back up (the library
// refuses an empty tree as invalid), and the library writes it again itself.
bool HoldsCdLists(const std::string& cdMain) {
    if (!QzPlatform::FileExists(cdMain)) return false;
    QzLib::Xml::XmlNode doc("");
    // One that cannot be read is handed to the library, which says why.
    return !doc.LoadFile(cdMain) || !doc.IsValid() || !doc.FindChildren("pl").empty();
}

int CmdBackup(Session& s, Args& a) {
    const std::string archive = a.Take("archive path");
    a.Done();
    const std::string gbk = ArchivePath(s, archive);
    if (QzPlatform::IsDirectory(gbk)) throw Error(archive + " is a folder");
    const std::string cdMain = s.folder.CdMainPath();
    const bool withCd = HoldsCdLists(cdMain);
    const std::string cdDir = CSongListBase::GetCdListDirPath();
    const std::string what = Plural(CountListFiles(s.folder.Dir()), ".pl file", ".pl files") +
                             (withCd ? " and " + Plural(CountListFiles(cdDir), "CD-list file", "CD-list files") : "");
    if (s.options.dryRun) {
        std::printf("dry run: would back up %s of %s into %s%s\n", what.c_str(), ToUtf8(s.folder.Dir()).c_str(),
                    archive.c_str(), withCd ? (" and " + archive + kCdArchiveSuffix).c_str() : "");
        return 0;
    }
    // A consistent set: no writer changes it while it is copied.
    s.folder.LockForWriting(s.options.waitMs);
    // Both archives are made under other names first, so that a failure
    // leaves an older backup whole.
    const std::string made = gbk + ".qzlist-new", cdMade = gbk + kCdArchiveSuffix + ".qzlist-new";
    auto fail = [&](const std::string& why) {
        QzPlatform::DeleteFile(made);
        QzPlatform::DeleteFile(cdMade);
        throw Error("could not back up " + ToUtf8(s.folder.Dir()) + " into " + archive + ": " + why);
    };
    errno = 0;
    if (!CSongListMgr::BackupList(s.folder.MainPath(), made)) fail(BackupFailure(s.folder.MainPath(), errno));
    errno = 0;
    if (withCd && !CSongListMgr::BackupList(cdMain, cdMade)) fail(BackupFailure(cdMain, errno));
    errno = 0;
    if (!QzPlatform::ReplaceFile(made, gbk) ||
        (withCd ? !QzPlatform::ReplaceFile(cdMade, gbk + kCdArchiveSuffix)
                : QzPlatform::FileExists(gbk + kCdArchiveSuffix) && !QzPlatform::DeleteFile(gbk + kCdArchiveSuffix)))
        fail(Reason(errno));
    uint64_t size = 0, cdSize = 0;
    QzPlatform::GetFileSize(gbk, size);
    if (withCd) QzPlatform::GetFileSize(gbk + kCdArchiveSuffix, cdSize);
    std::printf("backed up %s of %s into %s (%llu bytes)\n", what.c_str(), ToUtf8(s.folder.Dir()).c_str(),
                withCd ? (archive + " and " + archive + kCdArchiveSuffix).c_str() : archive.c_str(),
                static_cast<unsigned long long>(size + cdSize));
    return 0;
}

int CmdRenew(Session& s, Args& a) {
    const std::string archive = a.Take("archive path");
    a.Done();
    const std::string gbk = ArchivePath(s, archive);
    if (!QzPlatform::FileExists(gbk) || QzPlatform::IsDirectory(gbk)) throw Error("no such archive: " + archive);
    const std::string cdArchive = gbk + kCdArchiveSuffix;
    const bool withCd = QzPlatform::FileExists(cdArchive);
    const std::string cdDir = CSongListBase::GetCdListDirPath();
    std::string cdMainName;
    QzLib::Dir::GetShortFileName(s.folder.CdMainPath(), cdMainName);
    if (s.options.dryRun) {
        std::printf("dry run: %s not renewed\n", ToUtf8(s.folder.Dir()).c_str());
        return 0;
    }
    s.folder.LockForWriting(s.options.waitMs);
    // Each archive is first renewed into a scratch folder: only when both hold
    // a valid set is the folder touched.
    const std::string work = OwnWorkFolder();
    auto check = [&](const std::string& from, const std::string& mainName, const char* scratch) {
        const std::string folder = work + scratch + "/";
        QzLib::Dir::MakeDir(folder);
        const bool ok = !work.empty() && CSongListMgr::RenewList(from, mainName, folder);
        QzLib::Dir::ClearDir(folder, "");
        QzLib::Dir::DeleteDir(folder);
        return ok;
    };
    const std::string refusal = "; the folder was not touched";
    if (!check(gbk, s.folder.MainName(), "check"))
        throw Error("cannot renew from " + archive + ": it is not a backup holding a valid set with the main file " +
                    ToUtf8(s.folder.MainName()) + refusal);
    if (withCd && !check(cdArchive, cdMainName, "check-cd"))
        throw Error("cannot renew from " + ToUtf8(cdArchive) + ": it is not a backup of CD lists" + refusal);
    s.HoldSignals();
    if (!CSongListMgr::RenewList(gbk, s.folder.MainName(), s.folder.Dir()))
        throw Error("cannot renew from " + archive + ": " + Reason(errno) + refusal);
    std::printf("renewed %s from %s: %s restored\n", ToUtf8(s.folder.Dir()).c_str(), archive.c_str(),
                Plural(CountListFiles(s.folder.Dir()), ".pl file", ".pl files").c_str());
    if (!withCd) {
        if (QzPlatform::FileExists(s.folder.CdMainPath()))
            std::printf("%s holds no CD lists (no %s): %s left as it is\n", archive.c_str(), ToUtf8(cdArchive).c_str(),
                        ToUtf8(cdDir).c_str());
        return 0;
    }
    QzLib::Dir::MakeDir(cdDir);
    if (!CSongListMgr::RenewList(cdArchive, cdMainName, cdDir))
        throw Error("renewed the lists, but not the CD lists from " + ToUtf8(cdArchive) + ": " + Reason(errno) +
                    "; " + ToUtf8(cdDir) + " is as it was");
    std::printf("renewed %s from %s: %s restored\n", ToUtf8(cdDir).c_str(), ToUtf8(cdArchive).c_str(),
                Plural(CountListFiles(cdDir), "CD-list file", "CD-list files").c_str());
    return 0;
}

struct Runner {
    const char* name;
    int (*run)(Session&, Args&);
};

// What runs each command of the table (CommandTable.cpp describes them).
const Runner kRunners[] = {
    {"tree", CmdTree},       {"lists", CmdLists},     {"songs", CmdSongs},   {"search", CmdSearch},
    {"sort", CmdSort},       {"shuffle", CmdShuffle}, {"default", CmdDefault}, {"dedupe", CmdDedupe},
    {"add", CmdAdd},         {"move", CmdMove},       {"delete", CmdDelete}, {"mklist", CmdMkList},
    {"rename", CmdRename},   {"rmlist", CmdRmList},   {"import", CmdImport}, {"export", CmdExport},
    {"open", CmdOpen},       {"save", CmdSave},       {"validate", CmdValidate}, {"repair", CmdRepair},
    {"backup", CmdBackup},   {"renew", CmdRenew},
};

}  // namespace

int RunCommand(const Options& options, const CommandLine& line) {
    for (const Runner& r : kRunners) {
        if (line.command->name != std::string(r.name)) continue;
        if (options.output != OutputForm::Text) SendMessagesToStderr(true);
        std::unique_ptr<Folder> folder(new Folder(line.folder, options.mainName));
        Session session{options, *folder, false, false, nullptr};
        Args a(line);
        const int code = r.run(session, a);
        // A command that only read the tree leaves it to the process's exit:
        // taking a tree of a million songs apart costs as much as printing it.
        if (session.treeOnly) folder->AbandonTree();
        return code;
    }
    throw Error(std::string("the command ") + line.command->name + " has no code");
}

}  // namespace qzlist
