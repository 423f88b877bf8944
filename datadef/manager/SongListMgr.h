#pragma once

// The list manager: the object through which the host changes the tree of
// song lists. All its operations are members of CSongListMgr; they are spread
// over several sources by concern:
//   manager/SongListMgr.cpp   frame, lifecycle, alert, validity, filter
//   manager/ListOps.cpp       adding, renaming, deleting and finding lists
//   manager/SongOps.cpp       adding, deleting, fetching and moving songs
//   manager/Selection.cpp     song, search and list marks
//   manager/Sorting.cpp       sorting, shuffling, duplicate removal
//   persist/PlaylistHandle.cpp  weak play-list handles
//   persist/...               main files, validity and backup, loading

#include "datadef/QzExport.h"
#include "datadef/list/SongListBase.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSongInfoBase;
class CSongListBase;
class CSongListMgr;
class IListLoadingListener;
class IWorkQueueData;
struct work_context;
struct handle_entry;
struct handle_weak;
struct SONG_INFO;
namespace QzLib { namespace Xml { class iterator; } }

// Factory for the list and song objects of a tree; the host implements it.
class QZDATADEF_API ICreateFactory {
public:
    // An interface: construction and copying carry nothing.
    ///@{
    ICreateFactory() {}
    ICreateFactory(const ICreateFactory&) {}
    ICreateFactory& operator=(const ICreateFactory&) { return *this; }
    ///@}

    // A new song record, owned by the caller.
    virtual CSongInfoBase* CreateSongInfo() = 0;
    // A new list node, owned by the caller.
    virtual CSongListBase* CreateSongList() = 0;

    virtual ~ICreateFactory() {}
};

// Factory of plain nodes and records (used for throw-away managers, e.g. to
// check a set of list files).
class QZDATADEF_API BaseListCreater : public ICreateFactory {
public:
    CSongInfoBase* CreateSongInfo() override;
    CSongListBase* CreateSongList() override;
};

// Host hook told about the whole tree at three moments; never owned.
class QZDATADEF_API IListProcessFilter {
public:
    // Before ClearAll empties the tree and before the manager destroys it.
    virtual void OnBeforeClear(CSongListBase* root) = 0;
    // From OnAfterLoadTree, once the host has the tree loaded.
    virtual void OnAfterLoad(CSongListBase* root) = 0;
    // Before the main file is saved.
    virtual void OnBeforeSave(CSongListBase* root) = 0;

    virtual ~IListProcessFilter() {}
};

// Result of adding and renaming a list.
enum enListNameErrCode : int32_t {
    ListNameFailed = 0,   // not valid, null list, or no child vector; alerted
    ListNameOk = 1,
    ListNameExist = 2,    // a sibling already bears the name
    ListNameInvalid = 3,  // the name cannot stand as a list (file) name
};

// How the tree's songs are loaded (the background loader's choice).
enum ListLoadingMethod : int32_t {
    LoadMethodNone = 0,        // no background loading; lists load on demand
    LoadMethodWorker = 1,      // read and parse each file on the worker thread
    LoadMethodOverlapped = 2,  // overlapped reads, parse as each completes
};

// The manager of one tree of song lists; it owns the tree (its root list).
// Threads: every call on the UI thread, except IsLoadingComplete and
// SetAlertSink (any thread); see datadef/QzDataDef.h. Texts are GBK.
class QZDATADEF_API CSongListMgr {
public:
    // A null factory leaves the manager invalid (alerted); every checked
    // operation then fails with its "NotValid" alert.
    CSongListMgr(ICreateFactory* pCreater = nullptr);
    // Sets the loading state to exit, lets the filter see the tree, releases
    // the play-list handle entries (see PlaylistHandle.h) and destroys the tree.
    virtual ~CSongListMgr();

    // A copy would share the tree and destroy it twice.
    CSongListMgr(const CSongListMgr&) = delete;
    CSongListMgr& operator=(const CSongListMgr&) = delete;

    // Installs the host's filter; not owned (it must outlive the manager or
    // be removed with null first).
    void SetFilter(IListProcessFilter* filter);

    // Where the managers' error alerts go, process-wide: the sink gets each
    // alert's text (GBK, no line break). Null restores the default, standard
    // output with a line break, flushed. Every alert is logged to
    // "BaseData.txt" whatever the sink. Returns the sink it replaced, so that
    // a scope can put it back. The sink is called on the thread that raised
    // the alert (the UI thread, as a rule) and must not call the manager.
    typedef std::function<void(const char* text)> AlertSink;
    // Installs `sink` (see AlertSink above); any thread.
    static AlertSink SetAlertSink(AlertSink sink);

    // Every call below checks validity first (an invalid manager alerts
    // "<name> NotValid" and fails) unless its comment says otherwise. Lists
    // and songs handed out are lent: the tree keeps owning them.

    // ---- Lists ---------------------------------------------------------
    // Puts `list` under `parent` before `pos` (appended when out of range),
    // or, with a null parent, makes it the only top-level list (the old ones
    // are destroyed). The tree takes `list` over only on ListNameOk; on any
    // other result it stays the caller's. ListNameExist: a sibling has the
    // name; ListNameInvalid: the name cannot stand as a file name (an empty
    // name included: QzLib::StringUtility::IsValidPath); ListNameFailed:
    // invalid manager, null list, or `parent` inside `list` (alerted).
    enListNameErrCode AddSongList(CSongListBase* parent, CSongListBase* list, int pos);
    // Renames `list` and its files (and those below it). ListNameOk,
    // ListNameExist (also for its own name), ListNameInvalid, ListNameFailed.
    enListNameErrCode RenameSongList(CSongListBase* list, std::string newName);
    // Takes `list` out of the tree and destroys it with its subtree and
    // songs, at once, on this thread; open handles to it go empty. 1, or 0
    // (alerted) when it is null, has no parent or is not among its parent's
    // children. The pointer is dangling after 1.
    int DeleteSongList(CSongListBase* list);

    // Finds a list by the names on its path from the top list (the top
    // list's own name first, or left out). 1 with `out` set, else 0 with
    // `out` null.
    int GetSongList(std::vector<std::string>& parts, CSongListBase*& out);
    // The same for a full name joined with "->".
    int GetSongList(std::string fullName, CSongListBase*& out);
    // The child of `parent` at `index`; 1, or 0 with `out` null when out of
    // range (no alert), 0 alerted for a null parent.
    int GetSongList(CSongListBase* parent, int index, CSongListBase*& out);
    // The child of `parent` named `name`; 1, or 0 when none (no alert).
    int GetSongList(CSongListBase* parent, std::string name, CSongListBase*& out);

    // `out` = the list's own children vector (loaded on demand), lent: the
    // host may read it but changes lists only through the manager. 1, or 0
    // for a null list. No validity check, no alert.
    int GetChildrenVector_s(CSongListBase* list, std::vector<CSongListBase*>*& out);
    // A name no child of `group` bears yet, made from `base`; empty when
    // `group` has no child. No validity check.
    std::string GetRecommendPlayListName(CSongListBase* group, const std::string& base);

    // ---- Songs ---------------------------------------------------------
    // Inserts `song` before `pos` (appended when out of range) and gives its
    // position; the list owns the song then. -1 when it was not inserted
    // (invalid manager, null list: alerted); the song is then still the
    // caller's.
    int AddSongInfo(CSongListBase* list, CSongInfoBase* song, int pos);
    // The same for a block of songs, in order: the position of the first, or
    // -1 with none taken over.
    int AddSongInfo(CSongListBase* list, const std::vector<CSongInfoBase*>& songs, int pos);
    // Removes `song` from the list and destroys it. 1, or 0 when it is not
    // in the list (it is then left alone).
    int DeleteSongInfo(CSongListBase* list, CSongInfoBase* song);
    // Removes and destroys those of `songs` that the list holds. 1, or 0 for
    // a null list.
    int DeleteSongInfo(CSongListBase* list, const std::vector<CSongInfoBase*>& songs);
    // Removes and destroys the songs at `positions` (others skipped). 1/0.
    int DeleteSongInfo(CSongListBase* list, const std::vector<int>& positions);
    // Takes `songs` out of the list without destroying them: they become the
    // caller's. 1/0.
    int RemoveSongInfo(CSongListBase* list, const std::vector<CSongInfoBase*>& songs);
    // Destroys every song of the list. 1/0.
    int DeleteListAllSongs(CSongListBase* list);
    // The song at `pos`, lent. 1, or 0 when out of range or no list.
    int GetSongInfo(CSongListBase* list, int pos, CSongInfoBase*& out);
    // The songs at `positions` (out of range ones skipped), lent. 1/0.
    int GetSongInfos(CSongListBase* list, std::vector<int> positions, std::vector<CSongInfoBase*>& out);
    // Every song of a list (loaded on demand), lent. 1, or 0 (alerted) for a
    // null list or a list that holds lists.
    int GetListAllSongInfos(CSongListBase* list, std::vector<CSongInfoBase*>& out);
    // Moves the songs at `positions` to before `pos`; `newPositions` gets
    // where they are now. 1, or 0 with nothing moved.
    int MoveSongsInList(CSongListBase* list, const std::vector<int>& positions, int pos,
                        std::vector<int>& newPositions);
    // Empties the tree at once and destroys the former top list on an idle
    // thread; always 1. The host's virtual lists anywhere in the old tree
    // leave it first, on the calling thread (their parent becomes null; their
    // handles stay valid), so the host may attach them to the new tree at
    // once: the thread touches nothing the host still reaches.
    int ClearAll();

    // ---- Selection and search (Selection.cpp) -------------------------
    // These set and read the songs' and lists' marks only. Each gives 1, or 0
    // (alerted) when the manager is invalid or the list (loaded on demand)
    // has no songs vector (null list); positions out of range are skipped
    // unless said. Songs and lists handed out are lent.
    // Marks the songs at `positions` selected; with `clearOthers`, every
    // other song of the list is unmarked first.
    int SelectSongInfos(CSongListBase* list, const std::vector<int>& positions, int clearOthers);
    // Marks `songs` selected; with `clearOthers`, every song of the first
    // song's list is unmarked first (0, alerted, when it has no list).
    int SelectSongInfos(const std::vector<CSongInfoBase*>& songs, int clearOthers);
    // Unmarks the songs at `positions`.
    int CancleSelect(CSongListBase* list, const std::vector<int>& positions);
    // Unmarks `songs` (null entries skipped).
    int CancleSelect(std::vector<CSongInfoBase*>& songs);
    // Unmarks the song at `pos`; 0 (alerted) when `pos` is out of range.
    int CancleSelect(CSongListBase* list, int pos);
    // Unmarks `song`; 0 (alerted) for null.
    int CancleSelect(CSongInfoBase* song);
    // Unmarks every song of the list.
    int CancleSelectListAllSongs(CSongListBase* list);
    // `out` is emptied, then gets the selected songs (lent), or their
    // positions, in list order.
    ///@{
    int GetSelectedSongInfos(CSongListBase* list, std::vector<CSongInfoBase*>& out);
    int GetSelectedSongInfos(CSongListBase* list, std::vector<int>& out);
    ///@}

    // Marks the songs whose name, artist or album hold `text` (also by
    // pinyin and initials) and clears the mark of the others; the number of
    // songs marked, 0 for a blank text or no list.
    int SelectBySearch(CSongListBase* list, std::string text);
    // Clears every song's search mark (a search for nothing): 1, or 0 for an
    // invalid manager.
    int CancleSearchSelect(CSongListBase* list);
    // `out` is emptied, then gets the songs the last search marked (lent), or
    // their positions, in list order.
    ///@{
    int GetSearchSelectedSong(CSongListBase* list, std::vector<CSongInfoBase*>& out);
    int GetSearchSelectedSong(CSongListBase* list, std::vector<int>& out);
    ///@}

    // Marks `list` selected; when its parent does not allow several at once,
    // its siblings are unmarked first. 0 (alerted) for null or a list without
    // parent.
    int SelectSongList(CSongListBase* list);
    // Unmarks `list`; 0 (alerted) for null.
    int CancleSelect(CSongListBase* list);
    // Unmarks every child of `parent`; 0 (alerted) for null.
    int CancleAllSelect(CSongListBase* parent);
    // `out` is emptied, then gets the selected children of `parent` (lent),
    // and `positions` (when not null) their positions appended; 0 (alerted)
    // for null.
    int GetSelectedSongList(CSongListBase* parent, std::vector<CSongListBase*>& out,
                            std::vector<int>* positions = nullptr);

    // ---- Sorting and duplicates (Sorting.cpp) --------------------------
    // Sorts the list's songs by `sortType` (SongSort.h), ascending; sorting
    // again by the list's last sort type flips the direction, and with
    // `toDefault` the turn after a descending sort goes back to the default
    // order. SongSortRandom shuffles. `sortType` and `asc` come back as
    // applied, and the list keeps them. 1, or 0 (alerted) for an invalid
    // manager or null list.
    int SortSongInfos(CSongListBase* list, uint32_t& sortType, int& asc, int toDefault);
    // Sorts `songs` (any songs, no list involved) by `sortType` in the
    // direction `asc`; no validity check.
    void SortSongInfos(std::vector<CSongInfoBase*>& songs, uint32_t& sortType, int& asc);
    // Sorts the list's songs but the first `head` and the last `tail` (left
    // in place), and records the sort on the list. 1; 0 with nothing done for
    // SongSortRandom, 0 alerted for a null list. No validity check.
    int SortSongInfosInSpecialArea(CSongListBase* list, const uint32_t& sortType, int asc,
                                   uint32_t head, uint32_t tail);
    // Removes and destroys the songs that play what another one plays (by
    // hit key), keeping `keep` (when not null) or else the first (keepFirst
    // 1) or last of each set. 1 when songs were removed, else 0.
    int DeleteRepeat(CSongListBase* list, CSongInfoBase* keep, int keepFirst);

    // ---- Play-list handles (persist/PlaylistHandle.cpp) ----------------
    // Opens a weak handle to `list` for `owner`/`tag`; null when the list is
    // not in the tree. The handle is the caller's until CloseHandleWeak; it
    // outlives the list (and the manager), then refers to nothing.
    handle_weak* OpenHandleWeak2(void* owner, const char* tag, CSongListBase* list);
    // OpenHandleWeak2 for the list that GetSongList finds by the names
    // {first, second} (a group and a list in it); null when there is none
    // (alerted when the manager is invalid).
    handle_weak* OpenHandleWeak(void* owner, const char* tag, const std::string& first,
                                const std::string& second);
    // Closes one handle of `owner`/`tag`: the handles still open on that list,
    // 0 for a null handle. When it was the last and the list is gone, the
    // handle is freed; the caller must not use it after closing.
    long CloseHandleWeak(void* owner, const char* tag, handle_weak* handle);
    // Releases the entries of `list` and of every list below it; call before
    // destroying a list that has left the tree.
    void OnListDelete(CSongListBase* list);
    // Takes the entry out of the table without freeing it.
    void OnPlaylistHandleDestroy(handle_entry* entry);
    // An entry's disposer: out of its manager's table, then freed.
    static void playlist_handle_onentdestroy(handle_entry* entry);

    // ---- Main files and list-tree XML (persist) ------------------------
    // Writes the main file at `path` and the CD-list main file; 1 when both
    // were saved. A null list starts at the root's only child.
    int SaveSongListMainFile(CSongListBase* list, std::string path);
    // Writes the subtree (exported form) to `path`, each list's own file into
    // the folder of `path`; 1 on success, 0 when a file could not be written.
    int SaveSongListToXmlFile(CSongListBase* list, std::string path);
    // Writes `list` onto the element and its children kept by `keep` (all when
    // null) as "pl" children.
    void SaveSongListToXML(CSongListBase* list, QzLib::Xml::iterator node, bool (*keep)(CSongListBase*));
    // Read a list-tree document into a new, detached tree: 1 with `list` set,
    // the caller owning the tree; else 0 (alerted) with `list` null. The
    // lists' own files are looked for in the file's folder, or in `folder`
    // for a text. Out of memory they give 0 and null, without an alert and
    // without throwing.
    ///@{
    int LoadSongListFromXmlFile(std::string path, CSongListBase*& list);
    int LoadSongListFromXmlString(std::string xml, CSongListBase*& list, std::string folder);
    ///@}
    // Tells the filter that the host has the tree loaded.
    void OnAfterLoadTree();

    // ---- List validity, backup and renewal (persist) -------------------
    // Whether a main file and the list files it names form a usable set.
    // Every failure gives 0 and no message, a tree nested too deep to read
    // included (it used to raise an alert). A main file whose bytes are not
    // valid in the encoding it declares (GBK, GB18030, UTF-8, UTF-16; see
    // QzLib::Xml::HasValidEncoding) is not valid: before, any bytes passed, so
    // an older main file declared GBK that holds four-byte GB18030 sequences
    // is now refused until it is saved again.
    static int IsListValid(const std::string& path);
    // Packs the folder's list files into a scrambled archive, after proving
    // on a copy that they are usable. An archive already at that path is
    // replaced only by the complete new one, in one step: when the backup
    // fails (or the power fails) the previous archive stays. (It used to be
    // deleted first, so a failed backup left no archive at all.) An archive
    // that cannot be replaced (read-only, a folder) gives 0 before any work.
    // On failure errno tells the system's reason (0 for a set that is not
    // usable), and the log "BaseDataDef" says it too.
    static int BackupList(const std::string& mainFile, const std::string& archive);
    // Puts the archived list files back into `folder`, after proving that
    // they are usable; the archive is left exactly as it was. The folder's
    // files are first moved aside into a folder inside it (".renew-" and a
    // tick count), removed once the copy is complete. When the copy fails,
    // every former file is moved back, byte for byte, and the result is 0;
    // when that fails too, the aside folder stays and the log "BaseDataDef"
    // names it. (Before, a failed copy could leave the folder empty.)
    static int RenewList(const std::string& archive, const std::string& mainFileName,
                         const std::string& folder);

    // ---- Asynchronous loading (persist) --------------------------------
    // (public members of the loader go here)
    // Method 1 or 2 claims the song lists of the tree for the loader (they
    // are then not loaded on demand); any other value gives them back.
    // Always true.
    bool SetLoadingMethod(ListLoadingMethod method);
    // The method in force (LoadMethodNone when claiming found no list).
    ListLoadingMethod GetLoadMethod();
    // Where the load stands: idle, in progress (lists claimed), complete, or
    // exit (the manager is going away).
    ListLoadingState GetLoadingState();
    // True without a loading method, else once a load has completed. May be
    // called from any thread.
    bool IsLoadingComplete();
    // Queues the load of the claimed lists on the host's queue; the songs
    // then arrive on the UI thread and `listener` (may be null) is told.
    bool StartLoading(IWorkQueueData* queueData, IListLoadingListener* listener);

    // ---- Old play-list import (OldImport.cpp) --------------------------
    // Appends one new song per element of an old "Playlist" file; the caller
    // owns them. 1 when the file was read, else 0 (alerted, nothing appended).
    int LoadSongsFromOldXmlFile(std::string path, std::vector<CSongInfoBase*>& songs);

private:
    // Lets the tests look at the handle table and the loading fields.
    friend struct QzMgrTestPeer;

    int _IsValid();
    void _AlertError(std::string message);

    void _DeleteSongListInThread(CSongListBase* list);
    static unsigned int _ThreadDeleteSongList(void* list);

    int _GetSongInfoVector_s(CSongListBase* list, std::vector<CSongInfoBase*>*& out);
    int _FindListInVec(std::vector<CSongListBase*>* children, const std::string& name,
                       CSongListBase*& out);
    int _IsNameExist(CSongListBase* parent, std::string name);
    CSongListBase* _GetSongListByFullName(const std::vector<std::string>& parts);
    CSongListBase* _GetSongListByFullName(std::string fullName);

    // Selection.cpp
    int _CancleAll(CSongListBase* parent);
    // The songs of `list`, or their positions, that `marked` reports; `name`
    // heads the alerts. 1, else 0 with `out` untouched.
    template <typename T>
    int _GetMarkedSongs(const char* name, CSongListBase* list, int (CSongInfoBase::*marked)() const,
                        std::vector<T>& out);

    // OldImport.cpp
    void _ReadOneSongInfo(QzLib::Xml::iterator element, SONG_INFO& info);
    std::string _OldGetAttr(QzLib::Xml::iterator element, std::string name);

    // PlaylistHandle.cpp: the destructor's part in the handles' lifetime.
    void _DetachHandleTable();

    // ---- Private members of the persistence and loading code -----------
    CSongListBase* _GetStartList(CSongListBase* list);
    void _SaveMainFileNode(CSongListBase* list, QzLib::Xml::iterator node, bool (*keep)(CSongListBase*));
    void _SaveNode(CSongListBase* list, QzLib::Xml::iterator& node, std::string& folder);
    void _ReadNode(CSongListBase* list, QzLib::Xml::iterator& node, std::string& folder);
    bool _ReadNode(CSongListBase* list, QzLib::Xml::iterator& node, std::string& folder, int depth);
    // IsListValid but for running out of memory, which it lets out.
    static int _CheckMainFile(const std::string& path);
    // LoadSongListFromXmlFile but for running out of memory, which it lets out.
    int _LoadTreeFile(const std::string& path, CSongListBase*& list);
    int _ReadTree(QzLib::Xml::XmlNode& doc, std::string& folder, CSongListBase*& list,
                  const std::function<void()>& onTooDeep);
    static int _CheckListValid(CSongListBase* list, const std::string& folder);
    static int _ReplaceListFiles(const std::string& restored, const std::string& folder);
    // Loader (persist/Loading.cpp, LoadingWalks.cpp, OverlappedRead.cpp).
    friend struct LoadingAccess;
    void EnsureLoadingExit();
    void InitLoadingState();
    int QueueSongLists();
    int CollectQueuedLists(CSongListBase* start, std::vector<CSongListBase*>& out);
    int UnqueueSongLists();
    int MarkTreeLoaded();
    // Worker side: they touch only the job and its copy, never the manager.
    static int AsyncLoadingWorkFunc(work_context* context, void* param);
    static int AsyncLoadingOverlappedWorkFunc(work_context* context, void* param);
    // UI side.
    int OnLoadingCompleteUIWorkFunc(work_context* context, void* param);
    int OnLoadingOverlappedCompleteUIWorkFunc(work_context* context, void* param);

    CSongListBase* rootList = nullptr;          // owned
    ICreateFactory* factory = nullptr;          // not owned
    int valid = 0;
    // Written on the UI thread, read by IsLoadingComplete from any thread.
    std::atomic<ListLoadingMethod> loadingMethod{LoadMethodNone};
    IListLoadingListener* loadingListener = nullptr;  // not owned
    std::atomic<ListLoadingState> loadingState{ListLoadingIdle};
    IListProcessFilter* filter = nullptr;       // not owned
    std::vector<handle_entry*> handleTable;

    // ---- Fields of the persistence and loading code go here ------------
};
