/*
 * Opens a play-list folder as one tree of lists, checks its files, finds lists by name and saves
 * changes so that they land whole or not at all. The constructor settles the paths and creates the
 * manager; Open or OpenTree then reads the main file, joins in the CD lists and adds the session
 * groups. Changed lists gather in changed_, and Save writes them first and the main file last,
 * with FileUndo holding the old files meanwhile. The library reports trouble through alerts and
 * log lines, which AlertTrap and SaveFailures catch and turn into Error texts. Names and paths are
 * GBK inside and UTF-8 in messages.
 */
#include "Folder.h"

#include "Loading.h"
#include "Text.h"


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace qzlist {
namespace {

// The names are spelled as GBK bytes because they are compared directly with the names the library
// holds, whatever encoding the source file has.
const char kTopName[] = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed";  // 播放列表
const char kMainName[] = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed.pl";
const char kHistory[] = "grouphist";
const char kPlaying[] = "groupplaying";
const char kCdGroup[] = "HIFI_CD";
const char kGroup1[] = "\xc1\xd0\xb1\xed\xd7\xe9\x31";  // 列表组1
const char kGroup2[] = "\xc1\xd0\xb1\xed\xd7\xe9\x32";  // 列表组2
const char kRadio[] = "\xd2\xf4\xc0\xd6\xb5\xe7\xcc\xa8";  // 音乐电台

// AlertTrap ends each alert with a newline, so trailing breaks are dropped before the cut:
// "a\nb\n" gives "a", and empty text stays empty.
std::string FirstLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t nl = text.find('\n');
    return nl == std::string::npos ? text : text.substr(0, nl);
}

// The error number in a failure line of the library's saves ("dwErrCode = 28",
// "errno = 28"), or 0.
int ErrnoIn(const std::string& line) {
    for (const char* key : {"dwErrCode = ", "errno = "}) {
        const size_t at = line.find(key);
        if (at != std::string::npos) return std::atoi(line.c_str() + at + std::strlen(key));
    }
    // Reason turns 0 into its "no reason given" text, so a line without a number still makes a
    // readable message.
    return 0;
}

// Hears the library's save-failure log lines while it lives.
class SaveFailures {
public:
    // The observer captures this object, so it must be unset before the object dies. The
    // destructor sets none instead of restoring an earlier one, so two of these must not overlap.
    SaveFailures() {
        QzLog::SetLogObserver([this](const std::string&, int, const std::string& source, const std::string& message) {
            if (source == "CSongListBase::SaveToFile" || source == "CSongListMgr::SaveSongListMainFile")
                lines_.push_back(message);
        });
    }
    ~SaveFailures() { QzLog::SetLogObserver(nullptr); }
    size_t Count() const { return lines_.size(); }
    // The system's reason given by the first failure line.
    std::string Reason() const { return lines_.empty() ? std::string() : qzlist::Reason(ErrnoIn(lines_.front())); }
    // The file named by the first failure line (GBK), or `otherwise`.
    std::string File(const std::string& otherwise) const {
        if (lines_.empty()) return otherwise;
        // For "x [a.pl] y" the brackets are at 2 and 7, and the four characters from 3 are "a.pl".
        const size_t open = lines_.front().find('['), close = lines_.front().find(']', open);
        if (open == std::string::npos || close == std::string::npos) return otherwise;
        return lines_.front().substr(open + 1, close - open - 1);
    }

private:
    std::vector<std::string> lines_;
};

// Depth first, each list before those below it; `list` itself is not added. Going through
// Folder::Children keeps the walk from descending into lists that it treats as leaves.
void Walk(CSongListBase* list, std::vector<CSongListBase*>& out) {
    for (CSongListBase* child : Folder::Children(list)) {
        out.push_back(child);
        Walk(child, out);
    }
}

}  // namespace

CSongInfoBase* PlayListFactory::CreateSongInfo() { return new CPlaySongInfo; }
CSongListBase* PlayListFactory::CreateSongList() { return new CPlayList; }

// ---------------------------------------------------------------------------

AlertTrap::AlertTrap() {
    // The sink captures this object, so Take has to put the previous one back before the object
    // goes.
    previous_ = CSongListMgr::SetAlertSink([this](const char* text) {
        alerts_ += text;
        alerts_ += '\n';
    });
    active_ = true;
}

AlertTrap::~AlertTrap() { Take(); }

// Ends the trap as well as giving its text: later alerts go to the previous sink again, and a
// second call returns an empty string.
std::string AlertTrap::Take() {
    if (!active_) return "";
    CSongListMgr::SetAlertSink(std::move(previous_));
    active_ = false;
    return ToUtf8(alerts_);
}

// ---------------------------------------------------------------------------

const char* Folder::DefaultMainName() { return kMainName; }

Folder::Folder(const std::string& location, const std::string& mainName) {
    const std::string where = ToGbk(location, "folder path");
    // Counts only when `location` is a folder; if it names a file, that file's own name takes its
    // place below.
    mainName_ = mainName.empty() ? std::string(kMainName) : ToGbk(mainName, "main file name");
    if (QzPlatform::IsDirectory(where)) {
        dir_ = where;
        // dir_ must end with a separator, because file names are appended to it directly.
        if (dir_.empty() || dir_.back() != '/') dir_ += '/';
        mainPath_ = dir_ + mainName_;
        if (!QzPlatform::FileExists(mainPath_))
            throw Error("the folder " + location + " holds no main file " + ToUtf8(mainName_) +
                        " (name the main file, or give --main NAME)");
        if (QzPlatform::IsDirectory(mainPath_))
            throw Error(ToUtf8(mainPath_) + " is a folder, not a main file");
    } else if (QzPlatform::FileExists(where)) {
        mainPath_ = where;
        std::string folder;
        // A bare file name has no folder part, so the current folder stands in for it.
        dir_ = QzLib::Dir::GetFilePath(where, folder) ? folder : std::string("./");
        QzLib::Dir::GetShortFileName(where, mainName_);
    } else {
        throw Error("no such play-list folder or main file: " + location);
    }
    // The CD-list main file and the repair of damaged list files go by the
    // play-list folder: it is this folder.
    QzLib::Dir::SetQzPath(QzLib::Dir::Path_PlayList, dir_);
    mgr_.reset(new CSongListMgr(&factory_));
}

Folder::~Folder() {
    // The tree goes with the manager; keep its alerts (none expected) off the output.
    AlertTrap quiet;
    mgr_.reset();
    RemoveOwnWorkFolder();
    // Comes before Unlock: once the lock is let go another writer may take it, and a signal
    // arriving then must not remove that writer's lock file.
    ForgetLockFile();
    lock_.Unlock();
}

std::string Folder::CdMainPath() const { return CSongListBase::GetCdListFilePath(); }

// Looks the top list up by name each time. Null until ReadTree has handed the tree to the manager.
CSongListBase* Folder::Top() {
    CSongListBase* top = nullptr;
    std::vector<std::string> parts{kTopName};
    return mgr_->GetSongList(parts, top) ? top : nullptr;
}

// The list loaded from the file belongs to this method until AddSongList gives it to the manager,
// which is why the wrong-name path deletes it. The CD lists and session groups come last because
// both are hung below Top().
void Folder::ReadTree() {
    CSongListBase* top = nullptr;
    {
        AlertTrap trap;
        const int ok = mgr_->LoadSongListFromXmlFile(mainPath_, top);
        const std::string alerts = trap.Take();
        if (!ok || !top)
            throw Error("cannot read the main file " + ShowPath(mainPath_) + ": " + FirstLine(alerts));
    }
    if (top->GetName() != kTopName) {
        // Only now is the file read a second time, to say what it is instead.
        const std::string name = ToUtf8(top->GetName());
        delete top;
        QzLib::Xml::XmlNode doc;
        doc.LoadFile(mainPath_);
        if (doc.TagName() != "pl")
            throw Error(ShowPath(mainPath_) + " is not a main file: its root element is <" +
                        ToUtf8(doc.TagName()) + ">, not <pl>");
        throw Error(ShowPath(mainPath_) + " is not a main file: its top list is \"" + name + "\", not \"" +
                    ToUtf8(kTopName) + "\"");
    }
    {
        AlertTrap trap;
        mgr_->AddSongList(nullptr, top, 0);
    }
    AddCdLists();
    AddSessionGroups();
}

void Folder::Open(LoadMethod method, bool progress) {
    ReadTree();
    // Checked before the songs are loaded, so that problems_ records the files as they were found
    // on disk, whatever loading does afterwards.
    CheckListFiles();
    LoadSongs(*mgr_, Top(), method, progress);
    songsLoaded_ = true;
}

// Leaves songsLoaded_ false, so SongCount can answer from the counts recorded in the main file.
// The files are checked for existence only, not for readable XML.
void Folder::OpenTree() {
    ReadTree();
    CheckMissingFiles();
}

void Folder::AbandonTree() {
    // Still reachable, so that a leak checker does not count it.
    static std::vector<std::unique_ptr<CSongListMgr>>* kept = new std::vector<std::unique_ptr<CSongListMgr>>();
    // List pointers already handed out stay valid, as this tree is never destroyed. mgr_ is null
    // from here on, so Top, AllLists, FindList and Save must not be called any more.
    kept->push_back(std::move(mgr_));
}

size_t Folder::SongCount(CSongListBase* list) {
    // A negative recorded count is not usable. The fallback counts the song vector itself, and
    // asking for that brings the list in.
    if (!songsLoaded_ && list->IsLocalFile() && list->GetListSongCount() >= 0)
        return static_cast<size_t>(list->GetListSongCount());
    return list->GetSongInfoVector()->size();
}

const std::vector<CSongListBase*>& Folder::Children(CSongListBase* list) {
    static const std::vector<CSongListBase*> none;
    CSongListBase* parent = list->GetParent();
    // True for a list with at least three ancestors. Such a list, if it keeps its own file, is
    // reported as childless without asking for its children vector.
    const bool inGroup = parent && parent->GetParent() && parent->GetParent()->GetParent();
    if (inGroup && list->IsLocalFile()) return none;
    // This is the list's own vector, not a copy, so adding or detaching children while looping
    // over it upsets the loop.
    return *list->GetChildrenVector();
}

void Folder::AddCdLists() {
    const std::string cdMain = CdMainPath();
    if (!QzPlatform::FileExists(cdMain)) return;
    CSongListBase* top = Top();
    CSongListBase* existing = nullptr;
    // A CD group already in the tree wins, and the separate file is not read.
    if (mgr_->GetSongList(top, std::string(kCdGroup), existing)) return;
    CSongListBase* cdTop = nullptr;
    AlertTrap trap;
    if (!mgr_->LoadSongListFromXmlFile(cdMain, cdTop) || !cdTop) {
        const std::string alerts = trap.Take();
        throw Error("cannot read the CD-list main file " + ToUtf8(cdMain) + ": " + FirstLine(alerts));
    }
    CSongListBase* cd = nullptr;
    if (mgr_->GetSongList(cdTop, std::string(kCdGroup), cd) && cd) {
        // Detached before cdTop is deleted, so that the group lives on in the main tree while the
        // rest of the temporary one goes.
        cdTop->DettachChild(cd);
        mgr_->AddSongList(top, cd, -1);
    }
    delete cdTop;
}

void Folder::AddSessionGroups() {
    // The player keeps its history and now-playing groups out of the main file
    // and builds them at start; so does the tool, so the tree has its full shape.
    CSongListBase* top = Top();
    // With groups {列表组1, 列表组2, 音乐电台} the match at index 1 gives 2, so the history group goes in at
    // 2 and, after the increment, the now-playing group at 3. Without 列表组2 it stays -1 for both.
    int pos = -1;
    std::vector<CSongListBase*>& groups = *top->GetChildrenVector();
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i]->GetName() == kGroup2) pos = static_cast<int>(i) + 1;
    for (const char* name : {kHistory, kPlaying}) {
        CSongListBase* existing = nullptr;
        // A group that the main file already holds is left alone and is not recorded in
        // sessionGroups_, so IsSessionGroup is false for it.
        if (mgr_->GetSongList(top, std::string(name), existing)) continue;
        CSongListBase* group = top->CreateSongList();
        group->SetName(name);
        mgr_->AddSongList(top, group, pos);
        if (pos >= 0) ++pos;
        sessionGroups_.insert(group);
    }
}

bool Folder::IsSessionGroup(CSongListBase* list) const { return sessionGroups_.count(list) != 0; }

void Folder::CheckMissingFiles() {
    problems_.clear();
    for (CSongListBase* list : AllLists()) {
        if (!list->IsLocalFile()) continue;
        std::string path;
        list->GetFilePath(path);
        if (!QzPlatform::FileExists(path)) problems_.push_back({list, path, "missing"});
    }
}

bool Folder::IsFixedGroupName(const std::string& name) {
    // The player finds these groups by name: their lists' loading, repair,
    // radio and CD handling all go by it.
    for (const char* fixed : {kGroup1, kGroup2, kHistory, kPlaying, kRadio, kCdGroup})
        if (name == fixed) return true;
    return false;
}

bool Folder::IsFixedGroup(CSongListBase* list) {
    // The name alone is not enough: a list deeper in the tree may carry the same name without
    // being one of these groups.
    return list->GetParent() == Top() && IsFixedGroupName(list->GetName());
}

void Folder::CheckListFiles() {
    problems_.clear();
    for (CSongListBase* list : AllLists()) {
        if (!list->IsLocalFile()) continue;
        std::string path;
        list->GetFilePath(path);
        if (!QzPlatform::FileExists(path)) {
            problems_.push_back({list, path, "missing"});
            // A missing file is reported once, not a second time as unreadable.
            continue;
        }
        QzLib::Xml::XmlNode doc;
        if (!doc.LoadFile(path) || !doc.IsValid())
            problems_.push_back({list, path, "not readable XML: " + ToUtf8(doc.LastError())});
    }
}

// Works from what the last check recorded and does not look at the disk again, so Open or OpenTree
// must have run. With three problems it names the first and adds "(and 2 more)".
void Folder::RequireIntact() {
    if (problems_.empty()) return;
    const FileProblem& p = problems_.front();
    std::string more;
    if (problems_.size() > 1) more = " (and " + std::to_string(problems_.size() - 1) + " more)";
    throw Error("the list file " + ToUtf8(p.path) + " of " + ShowName(p.list) + " is " + p.reason +
                more + "; nothing was changed (see `validate`, or `renew` from a backup)");
}

void Folder::RequireOwnFile(CSongListBase* list) {
    if (list->IsLocalFile()) return;
    throw Error(ShowName(list) + " keeps no file of its own, so its songs cannot be saved");
}

// Parents come before their children, and the top list itself is left out. The pointers are
// borrowed from the tree and hold only while their lists exist.
std::vector<CSongListBase*> Folder::AllLists() {
    std::vector<CSongListBase*> out;
    if (CSongListBase* top = Top()) Walk(top, out);
    return out;
}

// Tries the text as a full name first, with "a/b" read as "a->b". Only a text without a separator
// is then tried as a bare name, and it must fit exactly one list, so that a command cannot act on
// the wrong one.
CSongListBase* Folder::FindList(const std::string& nameUtf8) {
    std::string name = ToGbk(nameUtf8, "list name");
    // "/" cannot stand in a list name, so it is a safe separator to type.
    std::string full = QzLib::StringUtility::Replace(name, std::string("/"), std::string("->"));
    CSongListBase* found = nullptr;
    if (mgr_->GetSongList(full, found) && found) return found;
    if (full.find("->") == std::string::npos) {
        std::vector<CSongListBase*> named;
        for (CSongListBase* list : AllLists())
            if (list->GetName() == full) named.push_back(list);
        if (named.size() == 1) return named.front();
        if (named.size() > 1) {
            std::string which;
            for (CSongListBase* l : named) which += (which.empty() ? "" : ", ") + ShowName(l);
            throw Error("\"" + nameUtf8 + "\" names " + std::to_string(named.size()) +
                        " lists (" + which + "); give the full name");
        }
    }
    throw Error("no list \"" + nameUtf8 + "\" in " + ToUtf8(mainPath_) +
                " (`tree` shows the lists; full names read like \"列表组1->默认列表\")");
}

// To be called while the list still exists, since the walk reads its children. Otherwise Save
// would follow pointers in changed_ to lists that have been deleted.
void Folder::Forget(CSongListBase* list) {
    changed_.erase(list);
    std::vector<CSongListBase*> below;
    Walk(list, below);
    for (CSongListBase* l : below) changed_.erase(l);
}

void Folder::LockForWriting(uint32_t waitMs) {
    // A repeated call costs nothing, and the clean-up below runs only when the lock is newly
    // taken.
    if (lock_.IsLocked()) return;
    // The first try does not wait, so that the user can be told who holds the lock before the long
    // wait begins. The seconds shown are rounded up: 1500 ms reads as 2.
    QzPlatform::FolderLockResult got = lock_.Lock(dir_, 0);
    if (got == QzPlatform::FolderLockResult::Busy && waitMs > 0) {
        const long holder = QzPlatform::FolderLock::HolderPid(dir_);
        std::fprintf(stderr, "qzlist: waiting for another writer%s to finish with %s (up to %u s)\n",
                     holder ? (" (process " + std::to_string(holder) + ")").c_str() : "", ToUtf8(dir_).c_str(),
                     static_cast<unsigned>((waitMs + 999) / 1000));
        got = lock_.Lock(dir_, waitMs);
    }
    if (got == QzPlatform::FolderLockResult::Busy) {
        const long holder = QzPlatform::FolderLock::HolderPid(dir_);
        throw Error("another writer" + (holder ? " (process " + std::to_string(holder) + ")" : std::string()) +
                    " is changing " + ToUtf8(dir_) + "; nothing was changed (try again, or --wait SECONDS)");
    }
    if (got == QzPlatform::FolderLockResult::Failed)
        throw Error("cannot take the writer lock " + ToUtf8(dir_ + QzPlatform::FolderLock::FileName()) + ": " +
                    Reason(errno) + "; nothing was changed");
    std::string lockFile = QzPlatform::NativePath(dir_);
    if (!lockFile.empty() && lockFile.back() != '/') lockFile += '/';
    // Registered only once the lock is ours; any earlier, a signal could remove the file of the
    // writer we were waiting for.
    RemoveLockFileOnSignal(lockFile + QzPlatform::FolderLock::FileName());
    for (const std::string& folder : {dir_, CSongListBase::GetCdListDirPath()})
        for (const std::string& file : CleanStaleFiles(folder))
            std::fprintf(stderr, "qzlist: removed %s, left by an interrupted save\n", ToUtf8(file).c_str());
    // The library's backup and renewal make their temporary folders under a
    // working folder of this process's own, so that one cut off is known as
    // ours and removed by the next writer.
    const std::string work = OwnWorkFolder();
    // If no folder could be made, the library keeps the working root it had.
    if (!work.empty()) QzLib::Dir::SetQzPath(QzLib::Dir::Path_Work, work);
}

// Works in stages: load every list, keep the old files, write the list files, write the main file,
// then drop the copies. A failure before the last stage rolls back and throws, leaving changed_
// and removeAfterSave_ as they were.
void Folder::Save() {
    // Every list is brought in before the main file is written, so that each
    // node records its real song count.
    for (CSongListBase* list : AllLists())
        if (list->GetChildrenVector()->empty()) list->GetSongInfoVector();
    // What the save replaces is kept aside until the main file stands.
    std::vector<std::pair<CSongListBase*, std::string>> files;
    for (CSongListBase* list : changed_) {
        if (!list->IsLocalFile()) continue;
        std::string path;
        list->GetFilePath(path);
        files.push_back({list, path});
    }
    const std::string cdDir = CSongListBase::GetCdListDirPath();
    // Noted before anything is written, because saving may create the folder and a rollback should
    // then take it away again.
    const bool cdDirExisted = QzPlatform::IsDirectory(cdDir);
    try {
        for (const auto& f : files) undo_.Keep(f.second);
        undo_.Keep(mainPath_);
        undo_.Keep(CdMainPath());
    } catch (const Error&) {
        // Nothing has been written yet, so this clears away the copies made so far and also undoes
        // renames the command had recorded.
        undo_.Rollback();
        throw;
    }
    SaveFailures failures;
    try {
        for (const auto& f : files) {
            // The outcome is judged from the log lines caught by `failures` and from a leftover
            // ".temp" file, not from a result of this call.
            f.first->SaveToFile(f.first->GetLocalPath());
            const std::string temp = f.second + ".temp";
            const bool tempLeft = QzPlatform::FileExists(temp);
            if (tempLeft) QzPlatform::DeleteFile(temp);
            if (failures.Count() || tempLeft)
                throw Error("could not save the list file " + ToUtf8(f.second) + ": " + failures.Reason());
        }
        AlertTrap trap;
        if (!mgr_->SaveSongListMainFile(nullptr, mainPath_)) {
            const std::string alerts = trap.Take();
            throw Error("could not save the main file " + ToUtf8(failures.File(mainPath_)) + ": " +
                        (failures.Count() ? failures.Reason() : FirstLine(alerts)));
        }
    } catch (const Error& e) {
        // Runs before the folder is removed, so that new files in it are gone by then.
        const std::string left = undo_.Rollback();
        if (!cdDirExisted) QzPlatform::RemoveDir(cdDir);
        throw Error(std::string(e.what()) +
                    (left.empty() ? "; the folder is as it was" : "; and putting the folder back failed: " + left));
    }
    undo_.Commit();
    // These files go only now, because until the main file stood a rollback might have needed
    // them. One that cannot be removed does not fail the save; its "removed" line is just not
    // printed.
    for (const std::string& f : removeAfterSave_)
        if (QzLib::Dir::RemoveFile(f)) std::printf("removed %s\n", ShowPath(f).c_str());
    removeAfterSave_.clear();
    changed_.clear();
}

std::string ShowName(CSongListBase* list) { return "\"" + ToUtf8(list->GetFullName()) + "\""; }

}  // namespace qzlist
