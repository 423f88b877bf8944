// Song operations of the manager: checked entries to the list node's song
// operations, moving songs within a list, and emptying the tree.

#include "datadef/manager/SongListMgr.h"

#include "datadef/list/SongListBase.h"
#include "datadef/song/SongInfoBase.h"

#include <algorithm>
#include <ctime>
#include <unordered_set>

namespace {

// A hex escape takes in every hex digit that follows it, so text beginning with a digit or a
// letter from a to f must start a new literal after an escape.
const char kNoSongVector1[] = "\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xb8\xe8\xc7\xfa\xd0\xc5\xcf\xa2vector"
                              "\xca\xa7\xb0\xdc";  // "从节点获取歌曲信息vector失败"
const char kNoSongVector2[] = "\xbb\xf1\xc8\xa1songinfo vector\xca\xa7\xb0\xdc";  // "获取songinfo vector失败"
const char kNoChildVector[] = "\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector"
                              "\xca\xa7\xb0\xdc";  // "从节点获取子节点vector失败"

}  // namespace

// Gives -1 when the manager is not valid or the song or list is null, otherwise the list's own
// insert result cast to int.
int CSongListMgr::AddSongInfo(CSongListBase* list, CSongInfoBase* song, int pos) {
    if (!_IsValid()) {
        _AlertError("AddSongInfo1 NotValid");
        return -1;
    }
    if (!song) {
        _AlertError("AddSongInfo1\xca\xe4\xc8\xebinfo\xce\xaa\xbf\xd5");
        return -1;
    }
    if (!list) return -1;
    // Stamped only after the checks, so a rejected call leaves the song's add time as it was, and
    // before the insert, so the list receives the song with its new time.
    song->SetAddTime(static_cast<int32_t>(std::time(nullptr)));
    return static_cast<int>(list->InsertOneSong(pos, song, 1));
}

// Unlike the single-song overload, this one sets no add time itself before handing the songs to
// the list.
int CSongListMgr::AddSongInfo(CSongListBase* list, const std::vector<CSongInfoBase*>& songs, int pos) {
    if (!_IsValid()) {
        _AlertError("AddSongInfo2 NotValid");
        return -1;
    }
    if (!list) {
        _AlertError(std::string("AddSongInfo2") + kNoSongVector1);
        return -1;
    }
    return static_cast<int>(list->InsetSongs(pos, songs, 1));
}

int CSongListMgr::DeleteSongInfo(CSongListBase* list, CSongInfoBase* song) {
    if (!_IsValid()) {
        _AlertError("DeleteSongInfo1 NotValid");
        return 0;
    }
    if (!list) {
        _AlertError(std::string("DeleteSongInfo1") + kNoSongVector2);
        return 0;
    }
    // The list reports failure as 0xFFFFFFFF; any other value, zero included, counts as success.
    return list->DeleteOneSong(song) != 0xFFFFFFFFu ? 1 : 0;
}

// A result of 1 means the list was asked to delete, not that it held each of the songs.
int CSongListMgr::DeleteSongInfo(CSongListBase* list, const std::vector<CSongInfoBase*>& songs) {
    if (!_IsValid()) {
        _AlertError("DeleteSongInfo2 NotValid");
        return 0;
    }
    if (!list) return 0;
    list->DeleteSongs(songs);
    return 1;
}

int CSongListMgr::DeleteSongInfo(CSongListBase* list, const std::vector<int>& positions) {
    if (!_IsValid()) {
        _AlertError("DeleteSongInfo3 NotValid");
        return 0;
    }
    if (!list) {
        _AlertError(std::string("DeleteSongInfo3") + kNoSongVector2);
        return 0;
    }
    list->DeleteSongsByPos(positions);
    return 1;
}

// Takes songs out without deleting them, matching by pointer. With A B C D in the list and D, B
// requested, the partition gives A C | B D: the front part stays in order, and the back part is
// detached and then cut off.
int CSongListMgr::RemoveSongInfo(CSongListBase* list, const std::vector<CSongInfoBase*>& songs) {
    if (!_IsValid()) {
        _AlertError("RemoveSongInfo NotValid");
        return 0;
    }
    std::vector<CSongInfoBase*>* vec = nullptr;
    if (!_GetSongInfoVector_s(list, vec)) {
        _AlertError(std::string("RemoveSongInfo") + kNoSongVector1);
        return 0;
    }
    // A set needs one lookup per song in the list, and a song passed twice does no harm.
    const std::unordered_set<CSongInfoBase*> out(songs.begin(), songs.end());
    // A song that a reload displaced from this list is handed over as well:
    // the caller owns it from now on.
    for (CSongInfoBase* song : songs) CSongListBase::ForgetDisplacedSong(song, list);
    auto keepEnd = std::stable_partition(vec->begin(), vec->end(),
                                         [&](CSongInfoBase* s) { return out.count(s) == 0; });
    for (auto it = keepEnd; it != vec->end(); ++it) {
        // The caller owns the song now; it no longer belongs to this list.
        if (!*it) continue;
        list->RemoveSongIndex(*it);
        (*it)->SetParent(nullptr);
    }
    // Must be read before the erase, which invalidates keepEnd.
    const bool removed = keepEnd != vec->end();
    vec->erase(keepEnd, vec->end());
    // Rebuilt rather than erased key by key: a remaining song may share a
    // removed song's hit key and must still be found.
    if (removed) list->TryBuildIndex();
    return 1;
}

int CSongListMgr::DeleteListAllSongs(CSongListBase* list) {
    if (!_IsValid()) {
        _AlertError("DeleteListAllSongs NotValid");
        return 0;
    }
    if (!list) {
        _AlertError(std::string("DeleteListAllSongs") + kNoSongVector2);
        return 0;
    }
    list->DeleteAllSongs();
    return 1;
}

// When the manager is not valid or the song vector cannot be had, out keeps its old value; a bad
// position sets it to null.
int CSongListMgr::GetSongInfo(CSongListBase* list, int pos, CSongInfoBase*& out) {
    if (!_IsValid()) {
        _AlertError("GetSongInfo1 NotValid");
        return 0;
    }
    std::vector<CSongInfoBase*>* vec = nullptr;
    if (!_GetSongInfoVector_s(list, vec)) {
        _AlertError(std::string("GetSongInfo1") + kNoSongVector1);
        return 0;
    }
    out = nullptr;
    if (pos < 0 || static_cast<size_t>(pos) >= vec->size()) {
        _AlertError("GetSongInfo1\xbb\xf1\xc8\xa1\xb8\xe8\xc7\xfapos\xb3\xac\xb9\xfd\xb8\xe8\xc7\xfa\xca\xfd"
                    "\xc1\xbf");
        return 0;
    }
    out = (*vec)[pos];
    return 1;
}

// Positions out of range are skipped silently, so out can be shorter than positions and its
// entries need not line up with them. With three songs, 2, 7, 0 yields the songs at 2 and 0, in
// that order.
int CSongListMgr::GetSongInfos(CSongListBase* list, std::vector<int> positions,
                               std::vector<CSongInfoBase*>& out) {
    if (!_IsValid()) {
        _AlertError("GetSongInfo2 NotValid");
        return 0;
    }
    std::vector<CSongInfoBase*>* vec = nullptr;
    if (!_GetSongInfoVector_s(list, vec)) {
        _AlertError(std::string("GetSongInfo2") + kNoSongVector1);
        return 0;
    }
    out.clear();
    for (int pos : positions)
        if (pos >= 0 && static_cast<size_t>(pos) < vec->size()) out.push_back((*vec)[pos]);
    return 1;
}

int CSongListMgr::GetListAllSongInfos(CSongListBase* list, std::vector<CSongInfoBase*>& out) {
    if (!_IsValid()) {
        _AlertError("GetListAllSongInfos NotValid");
        return 0;
    }
    std::vector<CSongListBase*>* children = nullptr;
    if (!GetChildrenVector_s(list, children)) {
        _AlertError(std::string("GetListAllSongInfos") + kNoChildVector);
        return 0;
    }
    out.clear();
    // Only a list without children is accepted; for others the call fails with out already
    // emptied.
    if (!children->empty()) {
        _AlertError("GetListAllSongInfos\xb6\xd4\xb7\xc7\xd2\xb6\xd7\xd3\xbd\xda\xb5\xe3\xd6\xb4\xd0\xd0\xbb\xf1"
                    "\xc8\xa1\xb8\xe8\xc7\xfa\xb5\xc4\xb2\xd9\xd7\xf7");
        return 0;
    }
    std::vector<CSongInfoBase*>* vec = list->GetSongInfoVector();
    out.insert(out.end(), vec->begin(), vec->end());
    return 1;
}

// The place pos is counted before anything moves, and the moved songs end up side by side in list
// order. For A B C D E, moving 1 and 3 to pos 5 gives A C E B D and newPositions 3, 4. On failure
// newPositions is left untouched.
int CSongListMgr::MoveSongsInList(CSongListBase* list, const std::vector<int>& positions, int pos,
                                  std::vector<int>& newPositions) {
    std::vector<CSongInfoBase*>* vec = nullptr;
    if (!_GetSongInfoVector_s(list, vec)) return 0;
    std::vector<CSongInfoBase*>& songs = *vec;
    const int count = static_cast<int>(songs.size());

    std::vector<int> moved(positions);
    // The duplicate removal, the use of front and back as lowest and highest, and the
    // back-to-front erase below all rely on this order.
    std::sort(moved.begin(), moved.end());
    auto inRange = [count](int p) { return p >= 0 && p < count; };
    const auto keptEnd = std::stable_partition(moved.begin(), moved.end(), inRange);
    if (keptEnd != moved.end()) {
        moved.erase(keptEnd, moved.end());
        _AlertError("MoveSongsInList \xca\xe4\xc8\xeb\xb5\xc4pos\xc0\xef\xd3\xd0\xd4\xbd\xbd\xe7");
    }
    // A position given twice names one song: it moves once.
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    if (moved.empty()) {
        _AlertError("MoveSongsInList \xc3\xbb\xb8\xe8\xc7\xfa\xb5\xf7\xd5\xe2\xb8\xf6\xba\xaf\xca\xfd\xb8\xc9"
                    "\xc2\xef\xa3\xbf");
        return 0;
    }
    // A place past the end means after the last song, as a negative one does.
    if (pos < 0 || pos > count) pos = count;

    std::vector<char> isMoved(count, 0);
    for (int p : moved) isMoved[p] = 1;
    int anchor = -1;
    // Looks for the nearest song before pos that stays put, since the block goes right after it.
    // With none, the block goes to the front.
    for (int i = pos - 1; i >= 0; --i) {
        if (!isMoved[i]) {
            anchor = i;
            break;
        }
    }
    CSongInfoBase* anchorSong = anchor >= 0 ? songs[anchor] : nullptr;

    // The stretch from start to end covers the places whose song can change. In the example the
    // anchor is E at 4, so start is min(4, 1) = 1 and end is max(3, 4) = 4.
    const int start = std::min(anchor >= 0 ? anchor : 0, moved.front());
    const int end = std::max(moved.back(), pos - 1);
    // Read before the erase, while the song that opened the stretch still stands at start.
    const int topSerial = songs[start] ? songs[start]->GetSongDefaultIndex() : 0;

    std::vector<CSongInfoBase*> block;
    block.reserve(moved.size());
    for (int p : moved) block.push_back(songs[p]);
    // Erasing from the back keeps the smaller positions still to be erased valid.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) songs.erase(songs.begin() + *it);

    size_t at = 0;
    // The erase shifts indexes, so the anchor is looked up by pointer: E has gone from 4 to 2, and
    // the block starts at 3.
    if (anchorSong) at = (std::find(songs.begin(), songs.end(), anchorSong) - songs.begin()) + 1;
    songs.insert(songs.begin() + at, block.begin(), block.end());

    newPositions.clear();
    for (size_t k = 0; k < block.size(); ++k) newPositions.push_back(static_cast<int>(at + k));

    // Serials fall by one per place, matching the default sort's highest first. If B had 9, places
    // 1 to 4 now get 9, 8, 7, 6. A stretch of one place keeps its serial.
    if (end > start) {
        int serial = topSerial;
        for (int i = start; i <= end; ++i, --serial)
            if (songs[i]) songs[i]->SetSongDefaultIndex(serial);
    }
    return 1;
}

// Empties the tree but keeps the root itself. The filter is told first, while the lists are still
// attached.
int CSongListMgr::ClearAll() {
    if (filter) filter->OnBeforeClear(rootList);
    if (!rootList) return 1;
    std::vector<CSongListBase*>* children = rootList->GetChildrenVector();
    // The root holds one top list; should it hold more, none is left behind.
    std::vector<CSongListBase*> old(*children);
    // Runs over the copy, so changes to the root's own vector cannot upset the loop. All lists are
    // detached before the first is disposed of.
    for (CSongListBase* child : old) rootList->DettachChild(child);
    children->clear();
    for (CSongListBase* child : old) {
        // A virtual list belongs to whoever made it: it only leaves the tree.
        if (child && child->IsVirtual())
            OnListDelete(child);
        else
            _DeleteSongListInThread(child);
    }
    return 1;
}
