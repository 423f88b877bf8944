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
    ListLoadingIdle = 0,
    ListLoadingInProgress = 1,
    ListLoadingComplete = 2,
    ListLoadingExit = 4,
};

// The code page used when list names and paths are turned into UTF-16: 54936
// (GB18030) when the system knows it, else 936. Chosen once per process.
QZDATADEF_API uint32_t GetGbCodePage();

class CSongListBase;
struct ListSearchIndex;
namespace QzListImpl {
// Writes a renumbering that `owner` still holds pending, so that `song`, read
// or written on its own, shows what the list's rules gave it. Compares the
// address only: a song whose list is gone costs nothing and touches nothing.
void ApplyPendingSerials(const CSongListBase* owner, const CSongInfoBase* song);

// Songs on their way to a list, made ready off the list's thread so that
// taking them over touches none of them: every song names `owner` as its
// list already, none is null and none is unnumbered; `largest` is their
// highest serial (-1 for no songs). A null owner: not made ready.
struct ReadySongs {
    CSongListBase* owner = nullptr;
    int largest = -1;
};
// Makes `songs` ready for `owner` when none is null or unnumbered (the songs
// are then given `owner` as their list); otherwise touches nothing and gives
// a null owner. For songs that no list holds and no other thread reaches.
ReadySongs MakeSongsReady(std::vector<CSongInfoBase*>& songs, CSongListBase* owner);
// Songs made ready that no list took over name no list again, so that
// destroying them never reaches the list they were meant for.
void UnreadySongs(std::vector<CSongInfoBase*>& songs, const ReadySongs& ready);
}  // namespace QzListImpl

class QZDATADEF_API CSongListBase {
    // The manager reads list files and loads on demand through the protected
    // readers (main file, background loader).
    friend class CSongListMgr;
    friend void QzListImpl::ApplyPendingSerials(const CSongListBase* owner,
                                               const CSongInfoBase* song);

public:
    CSongListBase();
    CSongListBase(const CSongListBase& other);

    // ---- virtual slots, in order ------------------------------------------
    virtual CSongListBase* Clone();
    virtual CSongInfoBase* CreateSongInfo();
    virtual CSongListBase* CreateSongList();
    virtual void ChildLoad(QzLib::Xml::XmlNode& node);
    virtual void ChildSave(QzLib::Xml::XmlNode& node);
    virtual void OnLoadSongInfoException();
    virtual CSongListBase& operator=(const CSongListBase& other);
    virtual ~CSongListBase();

    // ---- tree links -------------------------------------------------------
    CSongListBase* GetParent();
    void SetParent(CSongListBase* newParent);
    void AttachChild(CSongListBase* child, int pos);
    void DettachChild(CSongListBase* child);
    // Loads the child nodes on demand first.
    std::vector<CSongListBase*>* GetChildrenVector();
    int CountSongs();

    // ---- songs ------------------------------------------------------------
    CSongInfoBase* Access(int i);
    // Loads the songs on demand first.
    std::vector<CSongInfoBase*>* GetSongInfoVector();
    unsigned int InsertOneSong(int pos, CSongInfoBase* song, int rePair);
    unsigned int InsetSongs(int pos, const std::vector<CSongInfoBase*>& block, int rePair);
    CSongInfoBase* ReplaceSong(int pos, CSongInfoBase* song);
    unsigned int DeleteOneSong(CSongInfoBase* song);
    unsigned int DeleteSongs(const std::vector<CSongInfoBase*>& doomed);
    unsigned int DeleteSongsByPos(const std::vector<int>& positions);
    unsigned int DeleteSongsIf(bool (*predicate)(int, CSongInfoBase*, void*), void* context);
    unsigned int DeleteAllSongs();
    unsigned int AttachSongInfo(std::vector<CSongInfoBase*>& in);
    void DetachSongInfo(std::vector<CSongInfoBase*>* out);

    // ---- serial numbers ---------------------------------------------------
    int GetMaxSongsSerialNum();
    int BuildMaxSongsSerialNum();
    void RePairMaxSongsSerialNum(int n);
    void RePairVecSongSortIndex(std::vector<CSongInfoBase*>& run, int start);

    // ---- names ------------------------------------------------------------
    std::string GetName();
    void SetName(const std::string& newName);
    std::string GetShowName();
    void SetShowName(std::string newShowName);
    std::string GetFullName(std::vector<std::string>* parts = nullptr);
    std::string GetFullShowName(std::vector<std::string>* parts = nullptr);

    // ---- kinds, by name ---------------------------------------------------
    int IsSongListParent();
    int IsSongListNode();
    int IsRadioListParent();
    int IsRadioListNode();

    // ---- flags and plain fields -------------------------------------------
    int IsSelected();
    void SetSelected(int value);
    int IsAllowMultChoice();
    void SetAllowMultChoice(int value);
    uint32_t GetDwSortType();
    void SetSortType(uint32_t value);
    int IsAscSort();
    void SetAscSort(int value);
    int IsVirtual();
    void SetVirtual(int value);
    bool IsNoSave();
    void SetNoSave();
    int GetListSongCount();
    void SetListSongCount(int value);
    // The first non-zero read-only flag on the upstream chain, or 0.
    int GetReadOnlyFlag();
    void SetReadOnlyFlag(int value);
    int IsBuildIndex();
    void SetBuildIndex(int on);
    ListLoadingState GetLoadingState();
    void SetLoadingState(ListLoadingState state);
    handle_weak* GetUpstream();
    void SetUpstream(handle_weak* handle);
    std::string GetLocalPath();
    void SetLocalPath(const std::string& path);
    int IsLocalFile();

    // ---- other ------------------------------------------------------------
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
    CSongListBase* GetUpstreamList();
    void GetFilePath(std::string& out);
    uint32_t GetListSign();

    // ---- hit-key index ----------------------------------------------------
    void TryBuildIndex();
    void AddSongIndex(CSongInfoBase* song);
    void RemoveSongIndex(CSongInfoBase* song);
    CSongInfoBase* FindSongByHitKey(const std::string& key, int* pos);
    bool HitTest(CSongInfoBase* song);

    // ---- XML node and list files ------------------------------------------
    // Main-file form.
    int SaveToXml(QzLib::Xml::iterator& node);
    // Exported form: also saves the list's own file into `folder` (or its
    // localPath when `folder` is empty).
    int SaveToXml(QzLib::Xml::iterator& node, const std::string& folder);
    int LoadFromXml(QzLib::Xml::iterator& node, const std::string& folder);
    std::string GetSaveFileName();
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
    int RealLoadSongInfoFromString(const char* text);
    unsigned int AsyncRealLoadSongInfo();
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
    static std::string GetCdListFilePath();
    static std::string GetCdListDirPath();

protected:
    void Clear();
    void CopyData(const CSongListBase& other);
    int GetDepthIndex();
    int SetVecSongsSortIndex(CSongInfoBase* song);
    void ModifyFileName(int depth, const std::string& newName);

    void SaveSongNode(QzLib::Xml::iterator& node);
    // The songs as a song file at `path` (flushed to disk with `sync`), the
    // bytes SaveSongNode's document gives; false when it was not written.
    bool WriteSongFile(const std::string& path, bool sync);
    void SaveListNode(CSongListBase* list, QzLib::Xml::iterator& node, const std::string& folder);
    void ReadListNodes(CSongListBase* list, QzLib::Xml::iterator& node);
    std::string MakeFileName(std::vector<std::string>& parts);
    int RealLoad();
    // Reads the songs of the list's file (repairing a damaged one in the
    // play-list folder). Out of memory the file is not damaged: the result is
    // 0, nothing is repaired or rewritten and `loaded` goes back to 0, so the
    // next access reads the file again (before, it was taken for damaged).
    int RealLoadSongInfo();
    // Reads contents still on disk before a save (below SaveToFile); false
    // when neither child nodes nor songs could be read.
    bool LoadBeforeSave();
    // AttachSongInfo of songs made ready for this list (the loader's hand-over):
    // the same result, without touching the songs when the list holds none.
    unsigned int AttachReadySongs(std::vector<CSongInfoBase*>& in,
                                  const QzListImpl::ReadySongs& ready);
    // Restores a damaged list file of the list groups from the player's
    // backups, or writes an empty song file; non-zero on success.
    int RepairListFile(const std::string& path, int& nRepairMethod, int& nRepairErrCode);
    // The part of RepairListFile that asks the backups: their answer, or 0
    // when none restored the file (then nothing was written).
    int RestoreListFromBackups(const std::string& path, int& nRepairMethod, int& nRepairErrCode);

    // ---- fields -----------------------------------------------------------
    int selected;
    int allowMultChoice;
    uint32_t sortType;
    int ascSort;
    std::string name;
    std::string showName;
    CSongListBase* parent;
    std::vector<CSongListBase*> children;
    // Reach the songs through GetSongInfoVector or Access when their serial
    // numbers matter: a re-pairing may still be pending (below).
    std::vector<CSongInfoBase*> songs;
    int loaded;
    std::string localPath;
    int virtualFlag;
    int noSave;
    int listSongCount;
    int readOnly;
    int buildIndex;
    std::map<std::string, std::string> properties;
    std::unordered_map<std::string, CSongInfoBase*> songIndex;
    handle_weak* upstream;
    int maxSongsSerialNum;
    ListLoadingState loadingState;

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
