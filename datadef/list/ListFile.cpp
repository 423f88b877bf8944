// A list's own file: its name and place, saving through a temporary file that
// is read back, reading songs or child nodes on first access, repairing a
// damaged song file from the player's backups, and the compact list files.

#include "datadef/list/SongListBase.h"

#include "datadef/host/core/DataManager.h"
#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlib/StringUtility.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlib/XmlFlatImpl.h"
#include "datadef/host/qzlib/XmlWriteImpl.h"
#include "datadef/host/qzlog/Log.h"
#include "datadef/list/ListNamesImpl.h"
#include "datadef/song/SongFlatImpl.h"
#include "datadef/song/SongInfoBase.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

using QzLib::Xml::XmlNode;
using namespace QzListImpl;

namespace {

constexpr int kPlayListFolder = 118;
constexpr const char kLoadLog[] = "BaseDataDef.txt";
constexpr const char kLoadSource[] = "CSongListBase::RealLoadSongInfo";

// A list name as one component of a file name. Names come from files and from
// the host; a separator in one must not lead outside the list's folder. The
// trail byte of a double-byte character may equal "\\" and is kept; in text
// that is not valid GBK every such byte is replaced, since it would be read
// as a separator.
std::string FileNamePart(const std::string& part) {
    std::u16string probe;
    const bool gbk = QzPlatform::GbkToUtf16(part, probe);
    std::string out = part;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (gbk && IsGbkLead(c) && i + 1 < out.size()) {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/' || c == '\0') out[i] = '_';
    }
    return out;
}

// Sets a damaged list file aside in its folder before it is deleted or
// rewritten: path.damaged, or path.damaged.N when that is taken; `aside` is
// where it went. False when it could not be set aside (the file is then left
// where it is).
bool KeepDamagedFile(const std::string& path, std::string& aside) {
    for (int n = 0; n < 100; ++n) {
        aside = path + ".damaged";
        if (n) aside += "." + std::to_string(n);
        if (QzPlatform::FileExists(aside)) continue;
        return QzPlatform::MoveFile(path, aside);
    }
    return false;
}

// Songs read but not yet handed to a list are destroyed with this, whatever
// way the repair leaves.
struct SongsHeld {
    std::vector<CSongInfoBase*> songs;
    ~SongsHeld() {
        for (CSongInfoBase* song : songs) delete song;
    }
};

// Lists nest a few levels deep; reading, saving and destroying a tree all
// walk it by recursion, so a list-of-lists file nested deeper than this is
// refused whole rather than allowed to exhaust the stack.
constexpr size_t kMaxListDepth = 1024;

// Whether the elements of `doc` nest deeper than `limit`, found without
// recursion.
bool NestedDeeperThan(const XmlNode& doc, size_t limit) {
    std::vector<std::pair<QzLib::Xml::iterator, size_t>> stack;
    stack.emplace_back(QzLib::Xml::iterator(doc), 1);
    while (!stack.empty()) {
        auto top = stack.back();
        stack.pop_back();
        if (top.second > limit) return true;
        for (QzLib::Xml::iterator it = top.first->ChildBegin(), end = top.first->ChildEnd(); it != end;
             ++it)
            stack.push_back({it, top.second + 1});
    }
    return false;
}

bool EndsWithSeparator(const std::string& s) {
    return !s.empty() && (s.back() == '\\' || s.back() == '/');
}

}  // namespace

std::string CSongListBase::GetSaveFileName() {
    std::vector<std::string> parts;
    GetFullName(&parts);
    return MakeFileName(parts);
}

std::string CSongListBase::MakeFileName(std::vector<std::string>& parts) {
    if (parts.empty()) return std::string();
    std::string file = FileNamePart(parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) {
        file += '-';
        file += FileNamePart(parts[i]);
    }
    file += ".pl";
    return file;
}

void CSongListBase::DeleteListFile(const std::string& folder) {
    if (folder.empty()) return;
    const std::string file = GetSaveFileName();
    if (file.empty()) return;
    std::string path = folder;
    if (!EndsWithSeparator(path)) path += '\\';
    QzLib::Dir::RemoveFile(path + file);
}

void CSongListBase::SaveToFile(const std::string& folder) {
    const std::string file = GetSaveFileName();
    // An unnamed list has no file name: the path would be the folder itself.
    // Nothing is written and noSave stays as it was, so the list still counts
    // as unsaved.
    if (file.empty()) {
        YL_Log("BaseDataDef", 0, "CSongListBase::SaveToFile",
               "no file name: the list has no full name, nothing saved into [%s]", folder.c_str());
        return;
    }
    const std::string path = folder + file;
    const std::string tempPath = path + ".temp";

    // Contents still in the list's own file (not read yet, or waiting for the
    // background loader): what memory holds would replace the file with
    // nothing. They are read first; when they cannot be, the file is kept.
    if (!loaded && !localPath.empty() && !LoadBeforeSave()) {
        const std::string own = localPath + file;
        if (QzPlatform::FileExists(own)) {
            YL_Log("BaseDataDef", 0, "CSongListBase::SaveToFile",
                   "contents could not be read: the list file is kept, nothing saved [%s]",
                   own.c_str());
            return;
        }
    }

    std::string keptPath;
    keptPath.swap(localPath);
    const bool withChildren = !children.empty();

    // The temporary file is not flushed on its own: it is read back before it
    // is used, and ReplaceFile flushes it before it takes the list file's place.
    // dwErrCode is the system's reason for the step that failed, whichever it
    // is: a full disk stops the temporary file, not only the move.
    int dwErrCode = 0;
    errno = 0;
    int bSaveTmpSuc;
    if (withChildren) {
        XmlNode doc("pl");
        QzLib::Xml::iterator root(doc);
        SaveListNode(this, root, folder);
        bSaveTmpSuc = doc.SaveFileUnflushed(tempPath) ? 1 : 0;
    } else {
        bSaveTmpSuc = WriteSongFile(tempPath, false) ? 1 : 0;
    }
    if (!bSaveTmpSuc) dwErrCode = errno;
    // A song file is read back a piece at a time (LoadFile would read it the
    // same); any other is read whole.
    int bLoadTmpSuc = 0, bTmpValid = 0;
    const int pieces =
        withChildren ? -1
                     : QzLib::Xml::ReadChildrenFlat(tempPath, "so", [](QzLib::Xml::iterator&) {},
                                                    [](const QzLib::Xml::FlatElement&) {});
    if (pieces == 1) {
        bLoadTmpSuc = bTmpValid = 1;
    } else if (pieces == -1) {
        XmlNode check;
        bLoadTmpSuc = check.LoadFile(tempPath) ? 1 : 0;
        bTmpValid = check.IsValid() ? 1 : 0;
    }
    if (bSaveTmpSuc && !(bLoadTmpSuc && bTmpValid) && dwErrCode == 0) dwErrCode = errno;
    bool moved = false;
    if (bSaveTmpSuc && bLoadTmpSuc && bTmpValid) {
        errno = 0;
        moved = QzPlatform::ReplaceFile(tempPath, path);
        if (!moved) dwErrCode = errno;
    }
    if (!moved) {
        // The report names the file and the system's reason too.
        std::string message = QzLib::StringUtility::Format(
            "bSaveTmpSuc = %d, bLoadTmpSuc = %d, bTmpValid = %d, bMoveTmpSuc = %d, dwErrCode = %d [%s]: %s",
            bSaveTmpSuc, bLoadTmpSuc, bTmpValid, 0, dwErrCode, path.c_str(),
            dwErrCode ? std::strerror(dwErrCode) : "no system error");
        YL_Log("BaseDataDef", 0, "CSongListBase::SaveToFile", "%s", message.c_str());
        LogUserActMsg("SAVEXMLRES", message, nullptr, false);
    }
    localPath.swap(keptPath);
    noSave = 0;
}

bool CSongListBase::LoadBeforeSave() {
    // Taken back from the background loader: its record for this list is
    // dropped when it arrives, and the songs added meanwhile are kept.
    if (loadingState == ListLoadingInProgress) loadingState = ListLoadingIdle;
    const int nodes = RealLoad();
    const int read = RealLoadSongInfo();
    return nodes || read;
}

int CSongListBase::RealLoad() {
    // A list without a folder has no file; never read one relative to the
    // working folder.
    if (localPath.empty()) return 0;
    XmlNode doc;
    if (!doc.LoadFile(localPath + GetSaveFileName()) || !doc.IsValid()) return 0;
    if (doc.TagName() == "so") return 0;
    if (NestedDeeperThan(doc, kMaxListDepth)) return 0;
    std::vector<CSongListBase*> fresh;
    SetLoadedChildren(fresh);
    QzLib::Xml::iterator root(doc);
    ReadListNodes(this, root);
    if (!children.empty()) loaded = 1;
    return 1;
}

void CSongListBase::SetLoadedChildren(std::vector<CSongListBase*>& fresh) {
    // Nodes already in memory may be held by a caller: they stay alive, out of
    // the tree, as long as this list (a host's virtual node only leaves it).
    for (CSongListBase* child : children) HoldDisplacedChild(child);
    children.swap(fresh);
}

void CSongListBase::SetLoadedSongs(std::vector<CSongInfoBase*>& fresh) {
    FlushSerials();
    IndexClear();
    for (CSongInfoBase* song : songs) HoldDisplacedSong(song);
    songs.swap(fresh);
}

void CSongListBase::KeepReadSong(CSongInfoBase* song, std::vector<CSongInfoBase*>& fresh) {
    if (song->songName.empty() || !song->IsValid()) {
        delete song;
        return;
    }
    try {
        fresh.push_back(song);
    } catch (const std::bad_alloc&) {
        delete song;
        throw;
    }
}

void CSongListBase::ReadOneSong(QzLib::Xml::iterator& element, std::vector<CSongInfoBase*>& fresh) {
    std::unique_ptr<CSongInfoBase> song(CreateSongInfo());
    if (!song) return;
    song->LoadFromXml(element);
    KeepReadSong(song.release(), fresh);
}

void CSongListBase::ReadSongs(XmlNode& root, bool enterIndex, bool keepAdded) {
    std::vector<CSongInfoBase*> fresh;
    try {
        for (QzLib::Xml::iterator it = root.ChildBegin(), end = root.ChildEnd(); it != end; ++it)
            ReadOneSong(it, fresh);
    } catch (const std::bad_alloc&) {
        // Out of memory part way: the list is left as it was.
        for (CSongInfoBase* song : fresh) delete song;
        throw;
    }
    TakeReadSongs(fresh, enterIndex, keepAdded);
}

void CSongListBase::TakeReadSongs(std::vector<CSongInfoBase*>& fresh, bool enterIndex,
                                  bool keepAdded) {
    // Songs added while the contents were still on disk are the user's: they
    // stay, ahead of the songs read, numbered as when the loader hands songs
    // to a list that already holds some.
    keepAdded = keepAdded && !songs.empty();
    // Room is made first: once the list starts to change nothing else
    // allocates (but the index), so running out of memory leaves it as it was.
    if (keepAdded)
        songs.reserve(songs.size() + fresh.size());
    else
        displacedSongs.reserve(displacedSongs.size() + songs.size());
    const bool renumber = !keepAdded && maxSongsSerialNum < 0;
    for (CSongInfoBase* song : fresh) {
        song->SetParent(this);
        if (renumber) ++maxSongsSerialNum;
    }
    const size_t read = fresh.size();
    if (keepAdded) {
        FlushSerials();
        for (CSongInfoBase* song : fresh) {
            if (maxSongsSerialNum < INT_MAX) ++maxSongsSerialNum;
            songs.push_back(song);
        }
        RePairVecSongSortIndex(songs, maxSongsSerialNum);
        if (enterIndex) TryBuildIndexOrClear();
    } else {
        SetLoadedSongs(fresh);
        if (enterIndex) TryBuildIndexOrClear();
        if (renumber) RePairVecSongSortIndex(songs, maxSongsSerialNum);
    }
    if (listSongCount != -1 &&
        static_cast<uint32_t>(read) < static_cast<uint32_t>(listSongCount) && !virtualFlag)
        OnLoadSongInfoException();
}

int CSongListBase::RealLoadSongInfo() {
    // On first access (not on the loader's behalf, which hands the songs over
    // to the list itself) songs added meanwhile are kept.
    const bool keepAdded = !loaded && loadingState != ListLoadingInProgress;
    loaded = 1;
    if (localPath.empty()) return 0;
    // Out of memory the file is not damaged: nothing is repaired or rewritten,
    // what was read goes, and the list stays unloaded, so that the next access
    // reads the file again and a save meanwhile leaves it alone.
    std::vector<CSongInfoBase*> fresh;
    try {
        return ReadOwnSongFile(keepAdded, fresh);
    } catch (const std::bad_alloc&) {
        for (CSongInfoBase* song : fresh) delete song;
        fresh.clear();
        loaded = 0;
        return 0;
    }
}

int CSongListBase::ReadOwnSongFile(bool keepAdded, std::vector<CSongInfoBase*>& fresh) {
    const std::string path = localPath + GetSaveFileName();
    // A song file in the library's own form is read a piece at a time, each
    // piece turned into songs and dropped before the next is parsed; any other
    // file (or a damaged one) is read whole, which decides what happens.
    const int pieces = ReadSongPieces(&path, nullptr, 0, fresh);
    if (pieces == 1) {
        YL_Log(kLoadLog, 0, kLoadSource, "load suc[%s]", path.c_str());
        TakeReadSongs(fresh, true, keepAdded);
        return 1;
    }
    XmlNode doc;
    if (pieces != 0 && doc.LoadFile(path) && doc.IsValid()) {
        YL_Log(kLoadLog, 0, kLoadSource, "load suc[%s]", path.c_str());
        if (doc.TagName() == "pl") return 0;
        ReadSongs(doc, true, keepAdded);
        return 1;
    }
    if (doc.RanOutOfMemory()) throw std::bad_alloc();
    YL_Log(kLoadLog, 0, kLoadSource, "load failed[%s]", path.c_str());

    std::string playListFolder;
    QzLib::Dir::GetQzPath(kPlayListFolder, playListFolder);
    if (QzLib::StringUtility::Str2Lower(localPath) !=
        QzLib::StringUtility::Str2Lower(playListFolder))
        return 0;

    IPlayListData* playList =
        dynamic_cast<IPlayListData*>(AfxGetDataManager()->GetData("modplaylist_1", 0));
    if (!playList || playList->SkipListRepair()) return 0;

    // A file that cannot even be looked at is not taken for a missing one:
    // nothing is moved or written over it.
    errno = 0;
    const bool exists = QzPlatform::FileExists(path);
    if (!exists && errno != ENOENT && errno != ENOTDIR) return 0;
    // What the damaged file still holds is read before anything is moved.
    SongsHeld salvaged;
    int skipped = 0;
    std::string aside;
    if (exists && !QzPlatform::IsDirectory(path)) {
        SalvageSongFile(path, &salvaged.songs, &skipped);
        // What the user had stays recoverable: the damaged file is set aside
        // rather than deleted. If that fails nothing is deleted or rewritten.
        if (QzPlatform::IsReadOnly(path)) QzPlatform::SetReadOnly(path, false);
        if (!KeepDamagedFile(path, aside)) return 0;
    }
    const bool inGroups =
        QzPlatform::MbsStr(path.c_str(), kGroup1) || QzPlatform::MbsStr(path.c_str(), kGroup2);
    // A list outside the list groups has no backups: it gets back what the
    // salvage found, or stays without a file, as when nothing was found.
    if (!inGroups && salvaged.songs.empty()) return 0;

    int nRepairMethod = 0, nRepairErrCode = 0;
    // A backup, where the backups know the list, comes before the salvage:
    // it is whole. Without one, the salvaged songs come before an empty file.
    int repaired = inGroups ? RestoreListFromBackups(path, nRepairMethod, nRepairErrCode) : 0;
    if (!repaired && !salvaged.songs.empty()) {
        nRepairMethod = 4;
        YL_Log(kLoadLog, 0, kLoadSource, "nRepairMethod=%d, nRepairErrCode=%d", nRepairMethod,
               nRepairErrCode);
        return WriteSalvagedSongs(salvaged.songs, skipped, path, aside, keepAdded);
    }
    if (!repaired) {
        nRepairMethod = 3;
        repaired = XmlNode("so").SaveFile(path);
    }
    YL_Log(kLoadLog, 0, kLoadSource, "nRepairMethod=%d, nRepairErrCode=%d", nRepairMethod,
           nRepairErrCode);
    XmlNode again;
    int reloaded = 0;
    if (repaired) reloaded = again.LoadFile(path) && again.IsValid() ? 1 : 0;
    YL_Log(kLoadLog, 0, kLoadSource, "reload res = %d", reloaded);
    if (reloaded) {
        if (again.TagName() == "pl") return 0;
        ReadSongs(again, true, keepAdded);
        return 1;
    }
    XmlNode emptyFile("so");
    emptyFile.SaveFile(path);
    return 0;
}

int CSongListBase::WriteSalvagedSongs(std::vector<CSongInfoBase*>& salvaged, int skipped,
                                      const std::string& path, const std::string& aside,
                                      bool keepAdded) {
    const int count = static_cast<int>(salvaged.size());
    if (!keepAdded || songs.empty()) SettleSalvagedSerials(salvaged);
    TakeReadSongs(salvaged, true, keepAdded);
    salvaged.clear();
    // Through the list's own save: a temporary file, read back, then moved
    // into the place the damaged file left.
    SaveToFile(localPath);
    const int saved = QzPlatform::FileExists(path) ? 1 : 0;
    // Should the save fail, the damaged file goes back too (a copy, the one
    // set aside stays), so that the next start salvages it again.
    if (!saved && !aside.empty() && !QzPlatform::CopyFile(aside, path, true))
        QzPlatform::MoveFile(aside, path);
    const std::string message = QzLib::StringUtility::Format(
        "salvaged = %d, skipped = %d, bSaveSuc = %d, damaged copy[%s]", count, skipped, saved,
        aside.c_str());
    YL_Log(kLoadLog, 0, kLoadSource, "%s", message.c_str());
    LogUserActMsg("SAVEXMLRES", message, nullptr, false);
    return 1;
}

void CSongListBase::SettleSalvagedSerials(std::vector<CSongInfoBase*>& salvaged) {
    // A list that does not number its songs yet numbers all it reads.
    if (maxSongsSerialNum < 0) return;
    // Each song keeps the number it carries; one without, or with a number an
    // earlier song carries, is numbered as an inserted song is: above the
    // highest, so that the default order stays an order.
    int top = maxSongsSerialNum;
    for (const CSongInfoBase* song : salvaged) top = std::max(top, song->GetSongDefaultIndex());
    std::unordered_set<int> seen;
    for (CSongInfoBase* song : salvaged) {
        const int serial = song->GetSongDefaultIndex();
        if (serial >= 0 && seen.insert(serial).second) continue;
        if (top == INT_MAX) continue;
        song->SetSongDefaultIndex(++top);
        seen.insert(top);
    }
    maxSongsSerialNum = top;
}

int CSongListBase::SalvageSongFile(const std::string& path, std::vector<CSongInfoBase*>* out,
                                   int* skipped) {
    SongsHeld found;
    size_t passed = 0;
    const int answer = ReadSongPieces(&path, nullptr, 0, found.songs, &passed);
    if (skipped) *skipped = answer == 1 ? static_cast<int>(std::min<size_t>(passed, INT_MAX)) : 0;
    if (answer != 1) return -1;
    const int count = static_cast<int>(std::min<size_t>(found.songs.size(), INT_MAX));
    if (out) {
        out->insert(out->end(), found.songs.begin(), found.songs.end());
        found.songs.clear();
    }
    return count;
}

int CSongListBase::RepairListFile(const std::string& path, int& nRepairMethod,
                                  int& nRepairErrCode) {
    if (int answer = RestoreListFromBackups(path, nRepairMethod, nRepairErrCode)) return answer;
    nRepairMethod = 3;
    XmlNode emptyFile("so");
    return emptyFile.SaveFile(path);
}

int CSongListBase::RestoreListFromBackups(const std::string& path, int& nRepairMethod,
                                          int& nRepairErrCode) {
    nRepairMethod = 0;
    nRepairErrCode = 10;
    std::string base;
    std::string listName;
    bool named = false;
    if (QzLib::Dir::GetFileNameWithoutExtension(path, base)) {
        nRepairErrCode = 11;
        if (base == kGroup1DefaultFile) {
            nRepairErrCode = 12;
            listName = kDefaultList;
            named = true;
        } else {
            nRepairErrCode = 13;
            if (QzPlatform::MbsStr(base.c_str(), kGroup2FilePrefix)) {
                listName = base.size() > 17 ? base.substr(17) : std::string();
                named = true;
            }
        }
    }
    if (named) {
        nRepairErrCode = 1;
        IBackupData* backup =
            dynamic_cast<IBackupData*>(AfxGetDataManager()->GetData("modplaylsit_5", 0));
        std::vector<uint32_t> backups;
        if (backup) backup->EnumBackups(&backups);
        for (uint32_t entry : backups) {
            nRepairMethod = 2;
            nRepairErrCode = 3;
            if (int answer = backup->RestoreListFromBackup(entry, listName, path, &nRepairErrCode))
                return answer;
        }
    }
    return 0;
}

int CSongListBase::ReadSongPieces(const std::string* path, const char* text, size_t size,
                                  std::vector<CSongInfoBase*>& fresh, size_t* skipped) {
    auto each = [&](QzLib::Xml::iterator& element) { ReadOneSong(element, fresh); };
    // Songs of the library's own kinds are read from the plain form without a
    // parse tree.
    std::function<void(const QzLib::Xml::FlatElement&)> flat;
    const std::unique_ptr<CSongInfoBase> probe(CreateSongInfo());
    if (probe && QzSongXml::FlatReader::Reads(*probe))
        flat = [&](const QzLib::Xml::FlatElement& element) {
            std::unique_ptr<CSongInfoBase> song(CreateSongInfo());
            if (!song) return;
            QzSongXml::FlatReader::Load(*song, element);
            KeepReadSong(song.release(), fresh);
        };
    int pieces;
    if (skipped) {
        QzLib::Xml::SalvageCounts counts;
        pieces = path ? QzLib::Xml::SalvageChildrenFlat(*path, "so", each, flat, counts)
                      : QzLib::Xml::SalvageChildrenFlatFromText(text, size, "so", each, flat, counts);
        *skipped = counts.skipped;
    } else {
        pieces = path ? QzLib::Xml::ReadChildrenFlat(*path, "so", each, flat)
                      : QzLib::Xml::ReadChildrenFlatFromText(text, size, "so", each, flat);
    }
    if (pieces != 1) {
        for (CSongInfoBase* song : fresh) delete song;
        fresh.clear();
    }
    return pieces;
}

int CSongListBase::RealLoadSongInfoFromString(const char* text) {
    if (!text) return 0;
    loaded = 1;
    // The text in the library's own form is read a piece at a time as a file
    // is; any other is parsed whole, which decides what happens.
    std::vector<CSongInfoBase*> fresh;
    if (ReadSongPieces(nullptr, text, std::strlen(text), fresh) == 1) {
        // The loader rebuilds the index when it hands the songs over.
        TakeReadSongs(fresh, false, false);
        return 1;
    }
    XmlNode doc;
    if (!doc.loadString(text) || !doc.IsValid()) return 0;
    if (doc.TagName() == "pl") return 0;
    // The loader rebuilds the index when it hands the songs over.
    ReadSongs(doc, false, false);
    return 1;
}

unsigned int CSongListBase::AsyncRealLoadSongInfo() {
    if (IsSongListNode() && RealLoadSongInfo()) return static_cast<unsigned int>(songs.size());
    return 0;
}

void CSongListBase::SaveToQzlFile(const std::string& path) {
    if (!children.empty()) {
        XmlNode doc("pl");
        doc.SaveFile(path);
        return;
    }
    // The old file is replaced in one step, and only by a complete new one.
    const std::string tempPath = path + ".temp";
    if (!WriteSongFile(tempPath, true)) return;
    if (!QzPlatform::ReplaceFile(tempPath, path)) QzPlatform::DeleteFile(tempPath);
}

bool CSongListBase::WriteSongFile(const std::string& path, bool sync) {
    // Written from the songs, without a parse tree; the bytes are those of
    // the document SaveSongNode builds, which is written instead only when a
    // song of a kind derived elsewhere nests too deep for the plain text.
    FlushSerials();
    const int streamed = QzLib::Xml::WriteChildren(
        path, sync, "so", songs.size(), [this](size_t i, QzLib::Xml::ChildText& child) {
            return !songs[i] || QzSongXml::FlatWriter::Write(*songs[i], child);
        });
    if (streamed != -1) return streamed == 1;
    XmlNode doc("so");
    QzLib::Xml::iterator root(doc);
    SaveSongNode(root);
    return sync ? doc.SaveFile(path) != 0 : doc.SaveFileUnflushed(path) != 0;
}

bool CSongListBase::OpenQzlFile(const std::string& path) {
    // Out of memory, the list keeps only the songs it had.
    std::vector<CSongInfoBase*> fresh;
    try {
        XmlNode doc;
        if (!doc.LoadFile(path) || !doc.IsValid() || doc.TagName() == "pl") return false;
        for (QzLib::Xml::iterator it = doc.ChildBegin(), end = doc.ChildEnd(); it != end; ++it) {
            std::unique_ptr<CSongInfoBase> song(CreateSongInfo());
            if (!song) continue;
            song->LoadFromXml(it);
            if (song->GetSongName().empty()) continue;
            fresh.push_back(song.get());
            song.release();
        }
        songs.reserve(songs.size() + fresh.size());
    } catch (const std::bad_alloc&) {
        for (CSongInfoBase* song : fresh) delete song;
        return false;
    }
    for (CSongInfoBase* song : fresh) {
        song->SetParent(this);
        songs.push_back(song);
    }
    // A list that keeps an index must find what it holds.
    try {
        for (CSongInfoBase* song : fresh) AddSongIndex(song);
    } catch (const std::bad_alloc&) {
        TryBuildIndexOrClear();
    }
    return true;
}

std::string CSongListBase::GetCdListDirPath() {
    std::string folder;
    QzLib::Dir::GetQzPath(kPlayListFolder, folder);
    return folder + "CDList\\";
}

std::string CSongListBase::GetCdListFilePath() {
    return GetCdListDirPath() + "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed.pl";
}
