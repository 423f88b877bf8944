#pragma once

// One node of the tree of song lists: the invisible root, the groups, the play
// lists. A node owns its non-virtual children and its songs, keeps the serial
// numbers that remember the list's default order, an optional hit-key index,
// and reads and writes its own list file.

#include "datadef/QzExport.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// <windows.h> (its common dialogs) makes GetSaveFileName a macro; it is set
// aside here, and the A and W names it gives forward to the member (see
// Platform.h).
#pragma push_macro("GetSaveFileName")
#undef GetSaveFileName

class CSongInfoBase;
class CSongListMgr;
// Opaque weak handle to a play list; the handle table of the manager gives it
// its meaning.
struct handle_weak;

namespace QzLib {
namespace Xml {
class XmlNode;
class iterator;
}  // namespace Xml
}  // namespace QzLib

// Where the background loader stands with a list (and, on the manager, with the
// whole tree). The value 3 is never used.
enum ListLoadingState : int32_t {
    ListLoadingIdle = 0,        // not claimed: the list loads on demand
    ListLoadingInProgress = 1,  // claimed by the loader: no on-demand loading
    ListLoadingComplete = 2,    // the loader has handed the list its songs
    ListLoadingExit = 4,        // manager only: the manager is going away
};

// The code page used when list names and paths are turned into UTF-16: 54936
// (GB18030) when the system knows it, else 936. Chosen once per process.
QZDATADEF_API uint32_t GetGbCodePage();

class CSongListBase;
struct ListSearchIndex;

// A node of the list tree. Threads: no lock; a node of the live tree is used
// on the UI thread only (see datadef/QzDataDef.h), a node that no other thread
// reaches on any thread. Texts (names, paths, properties) are GBK.
class QZDATADEF_API CSongListBase {
    // The manager reads list files and loads on demand through the protected
    // readers (main file, background loader).
    friend class CSongListMgr;
    // The library's own hand-overs and renumbering reach the fields through
    // it (datadef/list/SongListImpl.h); hosts have no use for it.
    friend struct SongListInternals;

public:
    // An empty node: no name, no parent, no songs, loaded, not numbering its
    // songs yet (serial -1), no sort (0xFFFFFFFF).
    CSongListBase();
    // A deep copy, as Clone makes it: the same fields (not the selection,
    // noSave, the index, the upstream handle or the serial counter, which
    // starts at -1), clones of every child (parented to the copy) and of every
    // song; the copy owns them all and has no parent.
    CSongListBase(const CSongListBase& other);

    // ---- virtual slots, in order ------------------------------------------
    // A new deep copy of this node and its subtree, of this node's kind (see
    // the copy constructor); the caller owns it.
    virtual CSongListBase* Clone();
    // A new empty song of the kind this list holds; the caller owns it.
    virtual CSongInfoBase* CreateSongInfo();
    // A new empty node of this list's kind; the caller owns it.
    virtual CSongListBase* CreateSongList();
    // Reads the kind's own part of the list's XML element (the base: the
    // "property" child into the properties).
    virtual void ChildLoad(QzLib::Xml::XmlNode& node);
    // Writes the kind's own part of the list's XML element (the base: the
    // properties as attributes of a "property" child).
    virtual void ChildSave(QzLib::Xml::XmlNode& node);
    // Called when the list's songs could not be read from its file; the base
    // does nothing.
    virtual void OnLoadSongInfoException();
    // Makes this node a deep copy of `other` (as the copy constructor), after
    // destroying what it owned; nothing when `other` is this node.
    virtual CSongListBase& operator=(const CSongListBase& other);
    // Destroys the songs and the non-virtual children, recursively. A virtual
    // child outlives it (its maker destroys it); the copies of virtual
    // children that copying made are this node's own and go with it.
    virtual ~CSongListBase();

    // ---- tree links -------------------------------------------------------
    // The parent node (not owned); null for the root and a detached node.
    CSongListBase* GetParent();
    // Sets the parent link only; no list's children change.
    void SetParent(CSongListBase* newParent);
    // Makes `child` a child of this node, inserted before `pos` (appended when
    // `pos` is out of range), taken out of its former parent's children; this
    // node then owns it unless it is virtual. Nothing for null, for a child
    // already here, and for this node or one of its ancestors (no cycles).
    void AttachChild(CSongListBase* child, int pos);
    // Takes `child` out of the children and clears its parent; the caller owns
    // it afterwards (it is not destroyed). Nothing for null.
    void DettachChild(CSongListBase* child);
    // The child nodes in display order (the vector is the node's own; change it
    // through AttachChild/DettachChild). Loads the child nodes on demand first,
    // unless the background loader holds the list.
    std::vector<CSongListBase*>* GetChildrenVector();
    // Songs of this node and of all its descendants, as they stand in memory
    // (nothing is loaded).
    int CountSongs();

    // ---- songs ------------------------------------------------------------
    // The song at position `i` (still the list's), or null when `i` is out of
    // range. Nothing is loaded.
    CSongInfoBase* Access(int i);
    // The songs in display order (the vector and the songs are the list's).
    // Loads the songs on demand first, unless the background loader holds
    // the list.
    std::vector<CSongInfoBase*>* GetSongInfoVector();
    // Inserts `song` before `pos` (appended when out of range): numbered when
    // the list numbers its songs, its add time set to now, its list set to this
    // one, entered in the index; with `rePair`, a song numbered here renumbers
    // the songs from the top down to it. Returns its position; the list then
    // owns it. 0xFFFFFFFF for null or a song already in the list: nothing is
    // taken over.
    unsigned int InsertOneSong(int pos, CSongInfoBase* song, int rePair);
    // InsertOneSong for a block, kept in its order: returns the position of the
    // first (the insertion point). The list owns every song it inserted; null
    // entries, repeats and songs already in the list are skipped and stay the
    // caller's.
    unsigned int InsetSongs(int pos, const std::vector<CSongInfoBase*>& block, int rePair);
    // Puts `song` at `pos` with the old song's add time and serial; the list
    // owns it. Returns the old song, which the caller now owns. Null (nothing
    // changes, nothing taken over) for a null song, `pos` out of range, or a
    // song already in the list.
    CSongInfoBase* ReplaceSong(int pos, CSongInfoBase* song);
    // Removes and destroys `song`: its former position, or 0xFFFFFFFF (nothing
    // destroyed) when it is null or not in the list.
    unsigned int DeleteOneSong(CSongInfoBase* song);
    // Removes the given songs and destroys every one of them, also those not in
    // the list (the caller hands them all over; a repeat counts once). Returns
    // how many were in the list.
    unsigned int DeleteSongs(const std::vector<CSongInfoBase*>& doomed);
    // Destroys the songs at the given positions (out of range and repeated
    // positions are skipped); returns how many.
    unsigned int DeleteSongsByPos(const std::vector<int>& positions);
    // Destroys each song for which `predicate(keptSoFar, song, context)` is
    // true (every song when `predicate` is null); the others keep their order.
    // Returns how many were destroyed.
    unsigned int DeleteSongsIf(bool (*predicate)(int, CSongInfoBase*, void*), void* context);
    // Destroys every song and empties the index; the serial counter stays.
    // Returns the former count.
    unsigned int DeleteAllSongs();
    // Takes over every song of `in` (the list owns them; `in` is left empty),
    // numbered by the list's rules, and marks the list loaded and complete (the
    // loader's hand-over). Returns the list's new song count.
    unsigned int AttachSongInfo(std::vector<CSongInfoBase*>& in);
    // Hands the list's songs to the caller: they are swapped into `*out`, and
    // what `*out` held before is destroyed (with a null `out`, or `out` the
    // list's own vector, the list's songs are destroyed). The list ends with no
    // songs and an empty index.
    void DetachSongInfo(std::vector<CSongInfoBase*>* out);

    // ---- serial numbers ---------------------------------------------------
    // The highest serial handed to a song of this list; -1: the list does not
    // number its songs.
    int GetMaxSongsSerialNum();
    // Adds one to the highest serial and returns it.
    int BuildMaxSongsSerialNum();
    // Sets the highest serial to `n`.
    void RePairMaxSongsSerialNum(int n);
    // Numbers the songs of `run` from `start` down (start, start - 1, ...);
    // once the counter is negative the rest keep theirs. This list's own
    // counter does not change.
    void RePairVecSongSortIndex(std::vector<CSongInfoBase*>& run, int start);

    // ---- names ------------------------------------------------------------
    // The list's name (unique among its siblings; "" for the root).
    std::string GetName();
    // Renames the list's file and those of its subtree first, then stores the
    // name; a name over 260 bytes is cut to 128 UTF-16 code units. A failed
    // file rename is not reported.
    void SetName(const std::string& newName);
    ///@{
    // The display name: the show name when set, else the name.
    std::string GetShowName();
    void SetShowName(std::string newShowName);
    ///@}
    // The names from the top of the tree down to this list, joined by "->"
    // (the walk stops at the first unnamed ancestor, as a rule the root). With
    // `parts`, it is emptied and receives the names, top first.
    std::string GetFullName(std::vector<std::string>* parts = nullptr);
    // GetFullName of the display names.
    std::string GetFullShowName(std::vector<std::string>* parts = nullptr);

    // ---- kinds, by name ---------------------------------------------------
    // 1 for a node with children named "" (the root), the play lists, list
    // group 1 or 2, "grouphist" or "groupplaying"; else 0.
    int IsSongListParent();
    // 1 for a childless node whose parent is list group 1 or 2, "grouphist"
    // or "groupplaying" (an ordinary song list: the loader's lists); else 0.
    int IsSongListNode();
    // 1 for the music-radio group; else 0.
    int IsRadioListParent();
    // 1 for a childless node under the music-radio group; else 0.
    int IsRadioListNode();

    // ---- flags and plain fields -------------------------------------------
    // Plain fields: each getter returns what its setter stored, with no check
    // and no other effect unless said.
    ///@{
    // The list is the selected one (flag, 0/1).
    int IsSelected();
    void SetSelected(int value);
    ///@}
    ///@{
    // Several children may be selected at once; when 0, selecting a child
    // deselects its siblings.
    int IsAllowMultChoice();
    void SetAllowMultChoice(int value);
    ///@}
    ///@{
    // The sort last applied to the list (CSongListMgr's sort types);
    // 0xFFFFFFFF: none.
    uint32_t GetDwSortType();
    void SetSortType(uint32_t value);
    ///@}
    ///@{
    // The last sort was ascending (flag).
    int IsAscSort();
    void SetAscSort(int value);
    ///@}
    ///@{
    // The node is virtual: its parent does not destroy it (its maker does).
    int IsVirtual();
    void SetVirtual(int value);
    ///@}
    ///@{
    // A mark kept for the host: SetNoSave sets it, saving the list's file
    // (SaveToFile) clears it; the library never reads it otherwise.
    bool IsNoSave();
    void SetNoSave();
    ///@}
    ///@{
    // The song count the main file recorded for the list; -1 unknown. Only
    // informational: the songs are the real count.
    int GetListSongCount();
    void SetListSongCount(int value);
    ///@}
    // The first non-zero read-only flag on the upstream chain, or 0.
    int GetReadOnlyFlag();
    // This list's own read-only flag (saved as "readonly").
    void SetReadOnlyFlag(int value);
    // 1 while the hit-key index is kept.
    int IsBuildIndex();
    // Keeps the hit-key index (non-zero; it is built now) or stops keeping it.
    void SetBuildIndex(int on);
    ///@{
    // Where the background loader stands with the list. Set by the loader; a
    // host may set any value.
    ListLoadingState GetLoadingState();
    void SetLoadingState(ListLoadingState state);
    ///@}
    ///@{
    // Weak handle to the list this one was filled from (the upstream list);
    // not owned by the list, null for none.
    handle_weak* GetUpstream();
    void SetUpstream(handle_weak* handle);
    ///@}
    // Folder of the list's own file (GBK); "" for a list kept inside the main
    // file.
    std::string GetLocalPath();
    // Sets the folder the list's file is found in (no file is moved or
    // written). Contents not read yet are read from the old place first, so
    // they are kept; then the list counts as loaded for a non-empty `path`
    // and as not loaded for an empty one.
    void SetLocalPath(const std::string& path);
    // 1 when the list has a file of its own (a local path); else 0.
    int IsLocalFile();

    // ---- other ------------------------------------------------------------
    // The property stored under `key`; "" when there is none or `key` is null.
    std::string GetProperty(const char* key);
    // Stores `value` under `key`, replacing an earlier value: 1. Refused (0,
    // nothing stored) when either is null, and when the key cannot stand as
    // an XML attribute name (QzLib::Xml::IsAttributeName: empty, starting with
    // a digit, "-" or ".", or holding a blank, quote, "=", "<", ...), since the
    // properties are saved as the attributes of the list's "property" element
    // and such a key would make the list's files unreadable. Before, such keys
    // were stored and the call returned nothing.
    int SetProperty(const char* key, const char* value);
    // The list the upstream handle refers to (the target of its handle_entry,
    // datadef/list/HandleEntry.h), or null. Defined in SongListBase.cpp.
    // The list is not owned. Defined in SongListBase.cpp.
    CSongListBase* GetUpstreamList();
    // `out` becomes the path of the list's own file (local path and file
    // name), or "" for a list without a file.
    void GetFilePath(std::string& out);
    // A 32-bit signature of the songs in order: each song's resource id (the
    // number after its first "_", when not 0), or for a song without an id its
    // cloud resource's first sign word, XORed in and rotated right by one bit;
    // 0 for no songs.
    uint32_t GetListSign();

    // ---- hit-key index ----------------------------------------------------
    // The index maps each song's hit key (CSongInfoBase::HitTestKey) to the
    // song while IsBuildIndex() is set; it owns no song.
    // Builds the index anew from the songs (only while it is kept).
    void TryBuildIndex();
    // Enters `song` under its hit key (while kept; nothing for null).
    void AddSongIndex(CSongInfoBase* song);
    // Takes `song` out of the index, also when its key changed since.
    void RemoveSongIndex(CSongInfoBase* song);
    // The song with hit key `key`, or null; still the list's. With `pos`, the
    // songs are searched in order and `*pos` is its position (-1 when none);
    // without, the index answers when kept.
    CSongInfoBase* FindSongByHitKey(const std::string& key, int* pos);
    // True when the list holds a song with the hit key of `song` (false for
    // null).
    bool HitTest(CSongInfoBase* song);

    // ---- XML node and list files ------------------------------------------
    // Writes the list's attributes into the main file's element `node` (the
    // main-file form). Always 1.
    int SaveToXml(QzLib::Xml::iterator& node);
    // Exported form: also saves the list's own file into `folder` (or its
    // localPath when `folder` is empty). Always 1; a failed file save is
    // logged, not reported.
    int SaveToXml(QzLib::Xml::iterator& node, const std::string& folder);
    // Reads the list's attributes from a main-file element; a list whose
    // element says its contents are in a file of its own gets `folder` as its
    // local path and loads them on demand. Always 1.
    int LoadFromXml(QzLib::Xml::iterator& node, const std::string& folder);
    // The list file's name made from the full name ("a-b-c.pl", GBK); "" for
    // a list without a full name.
    std::string GetSaveFileName();
#ifdef _WIN32
    std::string GetSaveFileNameA() { return GetSaveFileName(); }  // as GetSaveFileName
    std::string GetSaveFileNameW() { return GetSaveFileName(); }  // as GetSaveFileName
#endif
    // Deletes the list's file in `folder`; nothing for an empty folder or a
    // list without a file name. Not reported.
    void DeleteListFile(const std::string& folder);
    // Writes the list file into `folder` through a temporary file that is read
    // back; a failure is logged and reported, the old file kept. A list with
    // no full name has no file name: nothing is written, the failure is
    // logged ("BaseDataDef") and noSave is left as it was (it used to pass
    // silently).
    // Writes the list's file into `folder` through a temporary file that is
    // read back; a failed save is logged and keeps the old file. A list whose
    // contents are still in its own file (not loaded yet, also while the
    // background loader holds it) reads them first, keeping songs added
    // meanwhile, and is taken back from the loader (its state becomes idle;
    // the loader's record for it is dropped). When they cannot be read and
    // the file exists, nothing is written, noSave stays, and the refusal is
    // logged: a save never replaces a list's file with nothing.
    void SaveToFile(const std::string& folder);
    // Reads the songs of a list file's text (GBK, NUL-terminated) into this
    // list, replacing its songs, and marks it loaded: 1, or 0 when `text` is
    // null or not a song file. The index is not rebuilt.
    int RealLoadSongInfoFromString(const char* text);
    // For an ordinary song list (IsSongListNode): reads its file and returns
    // the number of songs; 0 otherwise or when nothing could be read.
    unsigned int AsyncRealLoadSongInfo();
    // Writes the songs to a compact song file at `path` (replaced in one step,
    // only by a whole new file); a node with children writes an empty list
    // element. Failures are not reported.
    void SaveToQzlFile(const std::string& path);
    // Appends the songs of a compact file; out of memory it returns false and
    // adds none (it used to throw, having added some).
    bool OpenQzlFile(const std::string& path);
    // What a damaged song file `path` still holds, read tolerantly: every song
    // element that is whole, before the damage and after it from the next line
    // that begins a song, in file order, read as the list's own file would be
    // (songs of this list's kind; nameless or invalid ones dropped). The songs
    // are appended to `*out`, and the caller owns them; with a null `out` they
    // are only counted. `*skipped` (when not null) is the number of damaged
    // song elements or stretches passed over. Returns the number of songs
    // recovered, or -1 (nothing handed out) when the file cannot be read or is
    // not a song file. The list itself is not changed. The repair of a damaged
    // file in the play-list folder (on first access) writes these songs back.
    int SalvageSongFile(const std::string& path, std::vector<CSongInfoBase*>* out, int* skipped);
    // The CD list's file: the CD folder (below) and the play lists' file name.
    static std::string GetCdListFilePath();
    // The CD lists' folder: "CDList\" in the player's play-list folder.
    static std::string GetCdListDirPath();

protected:
    // Empties the node for reuse: songs and non-virtual children destroyed
    // (virtual ones only let go), the index emptied, names, path, parent,
    // properties and flags back to their defaults (noSave, read-only, the
    // index flag, upstream, serial counter and loading state stay).
    void Clear();
    // Clear, then the deep copy of `other` (see the copy constructor).
    void CopyData(const CSongListBase& other);
    // The number of named ancestors: the position of this list's name in its
    // full-name parts.
    int GetDepthIndex();
    // Numbers one unnumbered song by the list's rules: 1 when it did, 0 when
    // the song had a number, the list does not number, or `song` is null.
    int SetVecSongsSortIndex(CSongInfoBase* song);
    // Renames the files of this list and its subtree for `newName` at name
    // position `depth`; failures are not reported.
    void ModifyFileName(int depth, const std::string& newName);

    // Writes the songs as children of the element `node`.
    void SaveSongNode(QzLib::Xml::iterator& node);
    // The songs as a song file at `path` (flushed to disk with `sync`), the
    // bytes SaveSongNode's document gives; false when it was not written.
    bool WriteSongFile(const std::string& path, bool sync);
    // Writes `list`'s children (and, into `folder`, their files) under `node`.
    void SaveListNode(CSongListBase* list, QzLib::Xml::iterator& node, const std::string& folder);
    // Reads the child list elements under `node` into `list`'s children.
    void ReadListNodes(CSongListBase* list, QzLib::Xml::iterator& node);
    // The file name for full-name `parts`: each part made safe for a file
    // name, joined by "-", with ".pl"; "" for no parts.
    std::string MakeFileName(std::vector<std::string>& parts);
    // Reads the child nodes from the list's file: 1 when the file held a tree
    // of lists (loaded is set when it had a child), 0 when there is no file or
    // it holds songs or cannot be read.
    int RealLoad();
    // Reads the songs of the list's file (repairing a damaged one in the
    // play-list folder). Out of memory the file is not damaged: the result is
    // 0, nothing is repaired or rewritten and `loaded` goes back to 0, so the
    // next access reads the file again (before, it was taken for damaged).
    int RealLoadSongInfo();
    // Reads contents still on disk before a save (below SaveToFile); false
    // when neither child nodes nor songs could be read.
    bool LoadBeforeSave();
    // Restores a damaged list file of the list groups from the player's
    // backups, or writes an empty song file; non-zero on success.
    int RepairListFile(const std::string& path, int& nRepairMethod, int& nRepairErrCode);
    // The part of RepairListFile that asks the backups: their answer, or 0
    // when none restored the file (then nothing was written).
    int RestoreListFromBackups(const std::string& path, int& nRepairMethod, int& nRepairErrCode);

    // ---- fields -----------------------------------------------------------
    // The fields behind the accessors above (a kind may read them).
    ///@{
    int selected;
    int allowMultChoice;
    uint32_t sortType;
    int ascSort;
    std::string name;
    std::string showName;
    ///@}
    CSongListBase* parent;  // not owned
    // Owned, except the virtual ones.
    std::vector<CSongListBase*> children;
    // Reach the songs through GetSongInfoVector or Access when their serial
    // numbers matter: a re-pairing may still be pending (below).
    std::vector<CSongInfoBase*> songs;
    // 1: the contents are in memory; 0: still in the list's file, read on
    // first access.
    int loaded;
    // The fields behind the accessors above.
    ///@{
    std::string localPath;
    int virtualFlag;
    int noSave;
    int listSongCount;
    int readOnly;
    int buildIndex;
    std::map<std::string, std::string> properties;
    ///@}
    // Hit key -> song while buildIndex is set; owns no song. Change it only
    // through AddSongIndex/RemoveSongIndex/TryBuildIndex.
    std::unordered_map<std::string, CSongInfoBase*> songIndex;
    // The fields behind the accessors above (upstream not owned).
    ///@{
    handle_weak* upstream;
    int maxSongsSerialNum;
    ListLoadingState loadingState;
    ///@}

private:
    // Songs are entered into the index and taken out of it with these, so that
    // the index and its inverse always agree.
    void IndexPut(const std::string& key, CSongInfoBase* song);
    void IndexEraseKey(const std::string& key);
    void IndexClear();
    // TryBuildIndex, or an empty index when memory runs out.
    void TryBuildIndexOrClear();
    // The body of RealLoadSongInfo; lets std::bad_alloc out, leaving in
    // `fresh` what its caller destroys.
    int ReadOwnSongFile(bool keepAdded, std::vector<CSongInfoBase*>& fresh);
    // Lets std::bad_alloc out with the list as it was.
    void ReadSongs(QzLib::Xml::XmlNode& root, bool enterIndex, bool keepAdded);
    // One song element read into `fresh` (skipped when it yields no song).
    void ReadOneSong(QzLib::Xml::iterator& element, std::vector<CSongInfoBase*>& fresh);
    // A song read from its element joins `fresh` only with a name and when
    // valid; otherwise it is destroyed.
    static void KeepReadSong(CSongInfoBase* song, std::vector<CSongInfoBase*>& fresh);
    // The songs of a song file read a piece at a time into `fresh`, from the
    // file `path` or, when it is null, from `size` bytes of `text`; the answer
    // of XmlNode::ReadChildren. Unless it is 1, `fresh` is left empty.
    // With `skipped` not null the read is tolerant (SalvageSongFile): it
    // counts there what it passed over.
    int ReadSongPieces(const std::string* path, const char* text, size_t size,
                       std::vector<CSongInfoBase*>& fresh, size_t* skipped = nullptr);
    // The repair of a damaged song file with the songs salvaged from it.
    int WriteSalvagedSongs(std::vector<CSongInfoBase*>& salvaged, int skipped,
                           const std::string& path, const std::string& aside, bool keepAdded);
    // Serial numbers of salvaged songs before they join the list.
    void SettleSalvagedSerials(std::vector<CSongInfoBase*>& salvaged);
    // The songs read from a file become the list's songs.
    void TakeReadSongs(std::vector<CSongInfoBase*>& fresh, bool enterIndex, bool keepAdded);
    void SetLoadedSongs(std::vector<CSongInfoBase*>& fresh);
    void SetLoadedChildren(std::vector<CSongListBase*>& fresh);
    void FlushSerials();
    // Asks for the cache line of a song's owner and serial before it is used.
    static void PrefetchSerial(const CSongInfoBase* song);
    void RePairUpTo(size_t end, size_t first, size_t count);
    // One list of the process at a time may hold a renumbering pending (it is
    // what songs look for, by address, before their serial is used).
    bool TakePending(size_t end);
    void DropPending();

    // Inverse of songIndex (song -> the key it is held under), so that a song
    // whose key changed after it was entered is still taken out when it leaves.
    std::unordered_map<CSongInfoBase*, std::string> indexKeyOf;
    // Songs and nodes displaced when contents are read over contents already
    // in memory: a caller may still hold them, so they live as long as the
    // list, unless they pass to another owner meanwhile (datadef/list/
    // ListDisplaced.cpp). A displaced song is the list's only while the
    // process-wide record of displaced songs names this list for it; a
    // displaced node keeps this list as its parent.
    std::vector<CSongInfoBase*> displacedSongs;
    std::vector<CSongListBase*> displacedChildren;
    void HoldDisplacedSong(CSongInfoBase* song);
    void HoldDisplacedChild(CSongListBase* child);
    // `child` leaves the displaced nodes of its parent (it was detached or
    // attached elsewhere). Nothing when it is not displaced.
    static void ForgetDisplacedChild(CSongListBase* child);
    // The song is no longer held as displaced: by any list when `holder` is
    // null (it was destroyed or handed to a list), else only by `holder`.
    static void ForgetDisplacedSong(const CSongInfoBase* song, const CSongListBase* holder);
    static void ForgetDisplacedSongs(const std::vector<CSongInfoBase*>& songs);
    // Destroys what this list still holds as displaced.
    void DestroyDisplaced();
    // Takes every virtual node of the subtree (a host's, not a copy this tree
    // owns) out of it, so that the subtree can be destroyed on another thread
    // while the host goes on using its nodes. The number taken out.
    size_t TakeOutVirtualLists();
    // A re-pairing not yet written to the songs: songs[0, pendingEnd) take
    // pendingCounter, pendingCounter - 1, ... Appending with re-pairing renumbers
    // every song before it; successive appends supersede each other, so only
    // the last one is written, when the songs are next reached through the list
    // or one of them is read or written on its own.
    size_t pendingEnd = 0;
    int pendingCounter = -1;
    // songs[freshFirst, freshFirst + freshCount) were inserted by the pending
    // re-pairing and already carry their numbers.
    size_t freshFirst = 0;
    size_t freshCount = 0;
    // Copies of virtual children made by CopyData: no one else owns them.
    std::vector<CSongListBase*> virtualClones;
    // The search matcher's packed copy of the songs' texts, made by the first
    // search (datadef/list/SearchText.h); never copied.
    ListSearchIndex* searchIndex = nullptr;
};

#pragma pop_macro("GetSaveFileName")
