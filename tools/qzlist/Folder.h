#pragma once

// A play-list folder opened through the library, as a player would: the main
// file and the CD-list main file read into one tree of play lists, the songs
// loaded in the background, and the library's own save operations to write
// back what a command changed.

#include "Commit.h"

#include "datadef/QzDataDef.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qzlist {

// Play lists and their songs, as the player's tree holds them.
class PlayListFactory : public ICreateFactory {
public:
    CSongInfoBase* CreateSongInfo() override;
    CSongListBase* CreateSongList() override;
};

enum class LoadMethod { Worker, Overlapped, OnDemand };

// Collects the library's error alerts (GBK) through its alert sink while it
// lives, so that the tool can say them in UTF-8 on its own terms; they never
// reach the tool's output. Traps nest: each puts back the sink it replaced.
class AlertTrap {
public:
    AlertTrap();
    ~AlertTrap();
    AlertTrap(const AlertTrap&) = delete;
    AlertTrap& operator=(const AlertTrap&) = delete;
    // Stops collecting; the alerts raised so far, UTF-8, one per line.
    std::string Take();

private:
    bool active_ = false;
    std::string alerts_;  // GBK, one per line
    CSongListMgr::AlertSink previous_;
};

// A list file that the main file names but that cannot be used.
struct FileProblem {
    CSongListBase* list;
    std::string path;    // GBK
    std::string reason;  // UTF-8: "missing", "not readable XML: ..."
};

class Folder {
public:
    // Name of the main file in a play-list folder unless told otherwise.
    static const char* DefaultMainName();  // GBK

    // `location` is a play-list folder or a main file in one (UTF-8); an empty
    // `mainName` means the default. Throws Error when there is no such folder
    // or main file.
    Folder(const std::string& location, const std::string& mainName);
    ~Folder();

    const std::string& Dir() const { return dir_; }            // GBK, ends with "/"
    const std::string& MainPath() const { return mainPath_; }  // GBK
    const std::string& MainName() const { return mainName_; }  // GBK
    std::string CdMainPath() const;                            // GBK

    // Reads the tree and loads the songs of its lists. Throws Error when the
    // main file is not a list tree.
    void Open(LoadMethod method, bool progress);
    // Reads the tree only (the main files): each list reads its own file when
    // its songs are first asked for, and `SongCount` takes the counts the main
    // file records. Missing list files are found; damaged ones are not.
    void OpenTree();
    // Reads every list file named by the main files once, recording the
    // damaged ones (after OpenTree; Open does it itself).
    void CheckListFiles();

    // A list's songs: the count the main file records while the songs are not
    // loaded, else the songs themselves.
    size_t SongCount(CSongListBase* list);
    // Leaves the tree to the process's exit instead of taking it apart (for a
    // command that only read it); everything else of the folder is closed as
    // usual.
    void AbandonTree();
    // A list's children. The lists of a group hold songs, never lists, so a
    // list with a file of its own there is not asked: asking would read its
    // song file in search of lists.
    static const std::vector<CSongListBase*>& Children(CSongListBase* list);

    CSongListMgr& Mgr() { return *mgr_; }
    CSongListBase* Top();
    // Every list below the top, in tree order (groups before their lists).
    std::vector<CSongListBase*> AllLists();
    // A list by its full name ("播放列表->列表组1->默认列表", the short form without
    // the top list, "/" in place of "->"), or by its own name when only one list
    // bears it. Throws Error naming what exists when there is none.
    CSongListBase* FindList(const std::string& nameUtf8);

    // List files named by the main file that are missing or damaged.
    const std::vector<FileProblem>& Problems() const { return problems_; }
    // Throws Error when any list file is missing or damaged: a change saved over
    // such a folder would write the empty lists back.
    void RequireIntact();
    // Session-only groups the tool added (the main file never keeps them).
    bool IsSessionGroup(CSongListBase* list) const;
    // The groups the player keeps by name under the top list (列表组1, 列表组2,
    // the history and now-playing groups, 音乐电台, HIFI_CD).
    static bool IsFixedGroupName(const std::string& gbkName);
    bool IsFixedGroup(CSongListBase* list);
    // The list's songs go to its own file when saved; throws Error when it has
    // none (songs are kept only in list files).
    void RequireOwnFile(CSongListBase* list);

    // Takes the folder's writer lock (QzPlatform::FolderLock), waiting up to
    // `waitMs` for another writer and saying so on stderr, then removes what
    // writers that were cut off left behind. Throws Error when another writer
    // keeps the lock for the whole wait, or it cannot be taken.
    void LockForWriting(uint32_t waitMs);
    // A list file the command renamed (GBK paths); renamed back when the save
    // fails.
    void Moved(const std::string& from, const std::string& to) { undo_.Moved(from, to); }
    // Renames back what Moved recorded; what could not be (UTF-8), or empty.
    std::string UndoMoves() { return undo_.Rollback(); }
    // A file (GBK) to delete once the saved main file no longer names it.
    void RemoveAfterSave(const std::string& path) { removeAfterSave_.push_back(path); }

    // Marks a list whose songs changed; Save writes its file.
    void Changed(CSongListBase* list) { changed_.insert(list); }
    // Forgets a list that is about to be destroyed.
    void Forget(CSongListBase* list);
    // Writes the changed lists' files, then the main files, then removes the
    // files no longer named. All or nothing: on a failure every file written,
    // made or moved is put back, and Error names the file and the reason.
    void Save();

private:
    void ReadTree();
    void CheckMissingFiles();
    void AddCdLists();
    void AddSessionGroups();

    std::string dir_, mainPath_, mainName_;
    PlayListFactory factory_;
    std::unique_ptr<CSongListMgr> mgr_;
    std::set<CSongListBase*> changed_;
    std::vector<FileProblem> problems_;
    std::set<CSongListBase*> sessionGroups_;
    bool songsLoaded_ = false;
    QzPlatform::FolderLock lock_;
    FileUndo undo_;
    std::vector<std::string> removeAfterSave_;
};

// Shows a GBK full name as the user types it.
std::string ShowName(CSongListBase* list);

}  // namespace qzlist
