// Song marks, search marks and list marks.

#include "datadef/manager/SongListMgr.h"
#include "datadef/manager/SearchSelect.h"
#include "datadef/list/SearchText.h"
#include "datadef/list/SongListBase.h"
#include "datadef/song/SongInfoBase.h"

#include <string>
#include <type_traits>
#include <vector>

// "...failed to get the song vector from the node" / "...the child vector".
#define QZ_NO_SONG_VECTOR \
    "\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xb8\xe8\xc7\xfa\xd0\xc5\xcf\xa2vector\xca\xa7\xb0\xdc"
#define QZ_NO_CHILD_VECTOR \
    "\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector\xca\xa7\xb0\xdc"
// A literal like the two above, so it joins a neighbouring literal at compile time; beside a
// variable it needs a std::string.
#define QZ_NULL_PLIST "\xca\xe4\xc8\xeb\xbf\xd5pList"

namespace {

// With three songs, 0 to 2 pass and -1 and 3 fail. Only the position is checked: the entry there
// may still be null, so callers test the pointer as well.
bool InRange(const std::vector<CSongInfoBase*>& songs, int pos) {
    return pos >= 0 && static_cast<size_t>(pos) < songs.size();
}

// Null entries are skipped, so a vector with gaps is accepted.
void SetAllSelected(std::vector<CSongInfoBase*>& songs, int selected) {
    for (CSongInfoBase* song : songs)
        if (song) song->SetSelected(selected);
}

}  // namespace

// ---- Song marks -------------------------------------------------------------

int CSongListMgr::SelectSongInfos(CSongListBase* list, const std::vector<int>& positions,
                                  int clearOthers) {
    if (!_IsValid()) {
        _AlertError("SelectSongInfos1 NotValid");
        return 0;
    }
    std::vector<CSongInfoBase*>* songs = nullptr;
    if (!_GetSongInfoVector_s(list, songs) || !songs) {
        _AlertError("SelectSongInfos1" QZ_NO_SONG_VECTOR);
        return 0;
    }
    // Clearing has to come before marking. With songs 0 and 1 marked and positions {1, 3}, the
    // result is 1 and 3; the other way round the new marks would be wiped too.
    if (clearOthers) SetAllSelected(*songs, 0);
    // Bad positions do not fail the call: {2, 2, 9} on four songs marks song 2, skips 9 and still
    // returns 1.
    for (int pos : positions)
        if (InRange(*songs, pos) && (*songs)[pos]) (*songs)[pos]->SetSelected(1);
    return 1;
}

int CSongListMgr::SelectSongInfos(const std::vector<CSongInfoBase*>& songs, int clearOthers) {
    if (!_IsValid()) {
        _AlertError("SelectSongInfos2 NotValid");
        return 0;
    }
    // Must precede front(), which is undefined on an empty vector. An empty selection therefore
    // clears nothing, even with `clearOthers`.
    if (songs.empty()) return 1;
    if (clearOthers) {
        // Only the first song decides which list is cleared. Songs from other lists are still
        // marked below, but the earlier marks in those lists stay. A null first entry gives no
        // owner and fails here, before any mark has changed.
        CSongListBase* owner = songs.front() ? songs.front()->GetParent() : nullptr;
        std::vector<CSongInfoBase*>* all = nullptr;
        if (!owner || !_GetSongInfoVector_s(owner, all) || !all) {
            _AlertError("SelectSongInfos2" QZ_NO_SONG_VECTOR);
            return 0;
        }
        SetAllSelected(*all, 0);
    }
    for (CSongInfoBase* song : songs)
        if (song) song->SetSelected(1);
    return 1;
}

int CSongListMgr::CancleSelect(CSongListBase* list, const std::vector<int>& positions) {
    if (!_IsValid()) {
        _AlertError("CancleSelect1 NotValid");
        return 0;
    }
    std::vector<CSongInfoBase*>* songs = nullptr;
    if (!_GetSongInfoVector_s(list, songs) || !songs) {
        _AlertError("CancleSelect1" QZ_NO_SONG_VECTOR);
        return 0;
    }
    // Duplicates and positions out of range are harmless here, unlike in the overload for a single
    // position, which reports a bad one.
    for (int pos : positions)
        if (InRange(*songs, pos) && (*songs)[pos]) (*songs)[pos]->SetSelected(0);
    return 1;
}

// Works on the caller's vector alone, with no list lookup, so the songs may come from several
// lists.
int CSongListMgr::CancleSelect(std::vector<CSongInfoBase*>& songs) {
    if (!_IsValid()) {
        _AlertError("CancleSelect2 NotValid");
        return 0;
    }
    SetAllSelected(songs, 0);
    return 1;
}

int CSongListMgr::CancleSelect(CSongListBase* list, int pos) {
    if (!_IsValid()) {
        _AlertError("CancleSelect3 NotValid");
        return 0;
    }
    std::vector<CSongInfoBase*>* songs = nullptr;
    if (!_GetSongInfoVector_s(list, songs) || !songs) {
        _AlertError("CancleSelect3" QZ_NO_SONG_VECTOR);
        return 0;
    }
    // A single position out of range is an error, whereas the overload for several positions skips
    // it.
    if (!InRange(*songs, pos)) {
        _AlertError("CancleSelect3\xca\xe4\xc8\xebiPos\xd4\xbd\xbd\xe7");
        return 0;
    }
    // A null entry at a valid position leaves nothing to unmark and still counts as success.
    if ((*songs)[pos]) (*songs)[pos]->SetSelected(0);
    return 1;
}

int CSongListMgr::CancleSelect(CSongInfoBase* song) {
    if (!_IsValid()) {
        _AlertError("CancleSelect4 NotValid");
        return 0;
    }
    if (!song) {
        _AlertError("CancleSelect4\xca\xe4\xc8\xeb\xbf\xd5\xd6\xb8\xd5\xeb");
        return 0;
    }
    song->SetSelected(0);
    return 1;
}

int CSongListMgr::CancleSelectListAllSongs(CSongListBase* list) {
    if (!_IsValid()) {
        _AlertError("CancleSelectListAllSongs NotValid");
        return 0;
    }
    std::vector<CSongInfoBase*>* songs = nullptr;
    if (!_GetSongInfoVector_s(list, songs) || !songs) {
        _AlertError("CancleSelectListAllSongs" QZ_NO_SONG_VECTOR);
        return 0;
    }
    SetAllSelected(*songs, 0);
    return 1;
}

// Shared body of the four getters for selected and search-hit songs. T is int for positions or
// CSongInfoBase* for the songs themselves, deduced from `out`; `marked` is the member function
// that tests one song.
template <typename T>
int CSongListMgr::_GetMarkedSongs(const char* name, CSongListBase* list,
                                  int (CSongInfoBase::*marked)() const, std::vector<T>& out) {
    if (!_IsValid()) {
        // `name` is a pointer, not a literal, so the text has to be joined at run time.
        _AlertError(std::string(name) + " NotValid");
        return 0;
    }
    std::vector<CSongInfoBase*>* songs = nullptr;
    if (!_GetSongInfoVector_s(list, songs) || !songs) {
        _AlertError(std::string(name) + QZ_NO_SONG_VECTOR);
        return 0;
    }
    // Emptied only once the songs are at hand, so both failures above leave the caller's old
    // contents. `out` must not be the list's own vector, or this would empty the list.
    out.clear();
    for (size_t i = 0; i < songs->size(); ++i) {
        CSongInfoBase* song = (*songs)[i];
        // The null test comes first because calling through the member pointer needs a song.
        if (!song || !(song->*marked)()) continue;
        // The choice is made at compile time, and the branch not taken is never instantiated; an
        // ordinary if would not compile, as a song pointer cannot go into a vector of int. The
        // index counts null and unmarked entries too, so marks on songs 1 and 3 give {1, 3}.
        if constexpr (std::is_same_v<T, int>)
            out.push_back(static_cast<int>(i));
        else
            out.push_back(song);
    }
    return 1;
}

int CSongListMgr::GetSelectedSongInfos(CSongListBase* list, std::vector<CSongInfoBase*>& out) {
    return _GetMarkedSongs("GetSelectedSongInfos2", list, &CSongInfoBase::IsSelected, out);
}

int CSongListMgr::GetSelectedSongInfos(CSongListBase* list, std::vector<int>& out) {
    return _GetMarkedSongs("GetSelectedSongInfos1", list, &CSongInfoBase::IsSelected, out);
}

// ---- Search marks -----------------------------------------------------------

int CSongListMgr::SelectBySearch(CSongListBase* list, std::string text) {
    if (!_IsValid()) {
        _AlertError("SelectBySearch NotValid");
        return 0;
    }
    std::vector<CSongInfoBase*>* songs = nullptr;
    if (!_GetSongInfoVector_s(list, songs) || !songs) {
        _AlertError("SelectBySearch" QZ_NO_SONG_VECTOR);
        return 0;
    }
    // The list keeps the romanised texts of its songs from one search to the
    // next; the matcher checks them against the songs and renews what changed.
    if (!list->searchIndex) list->searchIndex = new ListSearchIndex();
    // The text is prepared once here and then applied to every song, so the matcher lives only for
    // this call.
    SearchSelectBase matcher(text);
    // The result is the number of hits, so 0 may mean that nothing matched as well as that the
    // call failed.
    return matcher.MarkAll(*songs, list->searchIndex);
}

int CSongListMgr::CancleSearchSelect(CSongListBase* list) {
    if (!_IsValid()) {
        _AlertError("CancleSearchSelect NotValid");
        return 0;
    }
    // An empty search text matches nothing, so every hit of the list is cleared.
    SelectBySearch(list, std::string());
    // The result of SelectBySearch is ignored because a successful clearing also gives 0 there. A
    // list without a songs vector raises that method's alert, yet this still returns 1.
    return 1;
}

int CSongListMgr::GetSearchSelectedSong(CSongListBase* list, std::vector<CSongInfoBase*>& out) {
    return _GetMarkedSongs("GetSearchSelectedSong2", list, &CSongInfoBase::IsSearchHit, out);
}

int CSongListMgr::GetSearchSelectedSong(CSongListBase* list, std::vector<int>& out) {
    return _GetMarkedSongs("GetSearchSelectedSong1", list, &CSongInfoBase::IsSearchHit, out);
}

// ---- List marks -------------------------------------------------------------

int CSongListMgr::SelectSongList(CSongListBase* list) {
    if (!_IsValid()) {
        _AlertError("SelectSongList NotValid");
        return 0;
    }
    if (!list) {
        _AlertError("SelectSongList" QZ_NULL_PLIST);
        return 0;
    }
    // Whether several lists may be selected is a setting of the parent, so a list without one
    // cannot be marked here.
    CSongListBase* parent = list->GetParent();
    if (!parent) {
        _AlertError("SelectSongList parent\xce\xaa\xbf\xd5");
        return 0;
    }
    // The siblings are cleared before the mark is set: `list` is itself a child of `parent`, so
    // clearing afterwards would remove its new mark.
    if (parent->IsAllowMultChoice() == 0) _CancleAll(parent);
    list->SetSelected(1);
    return 1;
}

int CSongListMgr::CancleSelect(CSongListBase* list) {
    if (!_IsValid()) {
        _AlertError("CancleSelect NotValid");
        return 0;
    }
    if (!list) {
        _AlertError("CancleSelect" QZ_NULL_PLIST);
        return 0;
    }
    list->SetSelected(0);
    return 1;
}

int CSongListMgr::CancleAllSelect(CSongListBase* parent) {
    if (!_IsValid()) {
        _AlertError("CancleAllSelect NotValid");
        return 0;
    }
    return _CancleAll(parent);
}

// Does not check validity itself; SelectSongList and CancleAllSelect do so before calling. Its
// alert bears this method's name whichever of them called.
int CSongListMgr::_CancleAll(CSongListBase* parent) {
    std::vector<CSongListBase*>* children = nullptr;
    if (!GetChildrenVector_s(parent, children) || !children) {
        _AlertError("_CancleAll" QZ_NO_CHILD_VECTOR);
        return 0;
    }
    // Only direct children are unmarked; marks deeper in the tree stay.
    for (CSongListBase* child : *children)
        if (child) child->SetSelected(0);
    return 1;
}

int CSongListMgr::GetSelectedSongList(CSongListBase* parent, std::vector<CSongListBase*>& out,
                                      std::vector<int>* positions) {
    // Emptied before the checks, so after a failure `out` is empty, whereas _GetMarkedSongs leaves
    // its output as it was.
    out.clear();
    if (!_IsValid()) {
        _AlertError("GetSelectedSongList NotValid");
        return 0;
    }
    std::vector<CSongListBase*>* children = nullptr;
    if (!GetChildrenVector_s(parent, children) || !children) {
        _AlertError("GetSelectedSongList" QZ_NO_CHILD_VECTOR);
        return 0;
    }
    for (size_t i = 0; i < children->size(); ++i) {
        CSongListBase* child = (*children)[i];
        if (!child || !child->IsSelected()) continue;
        out.push_back(child);
        // `positions` is not emptied first: if it holds {7} and children 0 and 2 are selected, it
        // ends as {7, 0, 2} while `out` has two entries. Pass an empty vector when the two must
        // line up by index.
        if (positions) positions->push_back(static_cast<int>(i));
    }
    return 1;
}
