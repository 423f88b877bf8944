// List operations of the manager: adding, renaming, deleting and finding
// lists of the tree.

#include "datadef/manager/SongListMgr.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/StringUtility.h"
#include "datadef/list/SongListBase.h"

#include <algorithm>
#include <cstdio>

namespace {

// "音乐电台": radio lists have their own, UTF-16 based name rule.
const char kRadioGroupName[] = "\xd2\xf4\xc0\xd6\xb5\xe7\xcc\xa8";

// A radio list's name must not hold any character that cannot stand in a
// file name. Checked on UTF-16 text, so that GBK trail bytes that happen to
// equal "\\" or "|" do not count.
bool IsValidRadioName(const std::string& name) {
    std::u16string wide;
    if (!QzPlatform::GbkToUtf16(name, wide)) return false;
    static const char16_t kBad[] = u"\\/\"*<>:?|";
    return wide.find_first_of(kBad) == std::u16string::npos;
}

// Length of the longest prefix of `s` of at most `limit` bytes that does not
// end inside a GBK double-byte character.
size_t GbkPrefixLength(const std::string& s, size_t limit) {
    size_t i = 0;
    while (i < s.size()) {
        size_t step = (static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size()) ? 2 : 1;
        if (i + step > limit) break;
        i += step;
    }
    return i;
}

}  // namespace

enListNameErrCode CSongListMgr::AddSongList(CSongListBase* parent, CSongListBase* list, int pos) {
    if (!_IsValid()) {
        _AlertError("AddSongList NotValid");
        return ListNameFailed;
    }
    if (!list) {
        _AlertError("AddSongList\xca\xe4\xc8\xeb\xbf\xd5pList");
        return ListNameFailed;
    }
    CSongListBase* target = parent ? parent : rootList;
    if (!target) {
        _AlertError("AddSongList\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector"
                    "\xca\xa7\xb0\xdc");
        return ListNameFailed;
    }
    std::vector<CSongListBase*>* children = target->GetChildrenVector();

    const std::string name = list->GetName();
    bool nameOk;
    if (parent && parent->GetName() == kRadioGroupName)
        nameOk = IsValidRadioName(name);
    else
        nameOk = QzLib::StringUtility::IsValidPath(name) != 0;
    if (!nameOk) return ListNameInvalid;

    if (!parent) {
        // A list taken from inside the old top leaves it first, so that it
        // (and the handles to it) survive the old top's destruction.
        CSongListBase* from = list->GetParent();
        if (from && from != rootList) from->DettachChild(list);
        // The new list replaces the whole top of the tree. Handles to the old
        // lists are released first, so none names a destroyed list; the new
        // list itself is spared should it already stand there.
        for (CSongListBase* child : *children)
            if (child && child != list) OnListDelete(child);
        std::vector<CSongListBase*> old;
        old.swap(*children);
        for (CSongListBase* child : old) {
            if (child == list) list->SetParent(nullptr);  // re-attached below
            if (!child || child == list) continue;
            child->SetParent(nullptr);
            if (!child->IsVirtual()) delete child;
        }
    } else {
        // Putting a list under itself or under one of its own descendants
        // would make a cycle; the node refuses it, so say so rather than
        // report an insertion that did not happen.
        for (CSongListBase* up = parent; up; up = up->GetParent()) {
            if (up == list) {
                _AlertError("AddSongList pList is pParent or one of its ancestors");
                return ListNameFailed;
            }
        }
        if (_IsNameExist(parent, name)) return ListNameExist;
    }

    target->AttachChild(list, pos);
    return ListNameOk;
}

enListNameErrCode CSongListMgr::RenameSongList(CSongListBase* list, std::string newName) {
    if (!_IsValid()) {
        _AlertError("RenameSongList NotValid");
        return ListNameFailed;
    }
    if (!list) {
        _AlertError("RenameSongList\xca\xe4\xc8\xeb\xbf\xd5pList");
        return ListNameFailed;
    }
    CSongListBase* parent = list->GetParent();
    if (!parent) {
        _AlertError("RenameSongList\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector"
                    "\xca\xa7\xb0\xdc");
        return ListNameFailed;
    }
    CSongListBase* same = nullptr;
    if (_FindListInVec(parent->GetChildrenVector(), newName, same)) return ListNameExist;
    if (!QzLib::StringUtility::IsValidPath(newName)) return ListNameInvalid;
    list->SetName(newName);
    return ListNameOk;
}

int CSongListMgr::DeleteSongList(CSongListBase* list) {
    if (!_IsValid()) {
        _AlertError("DeleteSongList NotValid");
        return 0;
    }
    if (!list) {
        _AlertError("DeleteSongList\xca\xe4\xc8\xeb\xbf\xd5pList");
        return 0;
    }
    CSongListBase* parent = list->GetParent();
    if (!parent) {
        _AlertError("DeleteSongList\xb4\xd3\xbd\xda\xb5\xe3\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector"
                    "\xca\xa7\xb0\xdc");
        return 0;
    }
    std::vector<CSongListBase*>* children = parent->GetChildrenVector();
    if (std::find(children->begin(), children->end(), list) == children->end()) {
        _AlertError("DeleteSongList\xb4\xd3\xb8\xb8\xbd\xda\xb5\xe3vector\xb2\xe9\xd5\xd2\xd7\xd3\xbd\xda"
                    "\xb5\xe3\xd6\xb8\xd5\xeb\xca\xa7\xb0\xdc");
        return 0;
    }
    // Handles are released while the list still stands in the tree, so that
    // lists below it that load on demand find their files by their full names.
    OnListDelete(list);
    parent->DettachChild(list);
    delete list;
    return 1;
}

void CSongListMgr::_DeleteSongListInThread(CSongListBase* list) {
    if (!list) return;
    // The host's virtual lists are not the tree's: they leave it here, on the
    // caller's thread, so that the thread below never reads or writes a node
    // (or a vector of nodes) that the host may attach elsewhere meanwhile.
    // They live on, and so do the handles that name them.
    list->TakeOutVirtualLists();
    OnListDelete(list);
    // The list has left the tree and no handle names it any more, so nothing
    // else can reach it: the thread may destroy it without any lock.
    if (!QzPlatform::StartIdleThread([list] { _ThreadDeleteSongList(list); }))
        _ThreadDeleteSongList(list);
}

unsigned int CSongListMgr::_ThreadDeleteSongList(void* list) {
    delete static_cast<CSongListBase*>(list);
    return 0;
}

int CSongListMgr::GetSongList(std::vector<std::string>& parts, CSongListBase*& out) {
    out = nullptr;
    if (!_IsValid()) {
        _AlertError("GetSongList4 NotValid");
        return 0;
    }
    out = _GetSongListByFullName(parts);
    return out ? 1 : 0;
}

int CSongListMgr::GetSongList(std::string fullName, CSongListBase*& out) {
    out = nullptr;
    if (!_IsValid()) {
        _AlertError("GetSongList3 NotValid");
        return 0;
    }
    out = _GetSongListByFullName(fullName);
    return out ? 1 : 0;
}

int CSongListMgr::GetSongList(CSongListBase* parent, int index, CSongListBase*& out) {
    out = nullptr;
    if (!_IsValid()) {
        _AlertError("GetSongList NotValid");
        return 0;
    }
    if (!parent) {
        _AlertError("GetSongList2\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector\xca\xa7\xb0\xdc");
        return 0;
    }
    std::vector<CSongListBase*>* children = parent->GetChildrenVector();
    if (index < 0 || static_cast<size_t>(index) >= children->size()) return 0;
    out = (*children)[index];
    return 1;
}

int CSongListMgr::GetSongList(CSongListBase* parent, std::string name, CSongListBase*& out) {
    out = nullptr;
    if (!_IsValid()) {
        _AlertError("GetSongList NotValid");
        return 0;
    }
    if (!parent) {
        _AlertError("GetSongList1\xbb\xf1\xc8\xa1\xd7\xd3\xbd\xda\xb5\xe3vector\xca\xa7\xb0\xdc");
        return 0;
    }
    return _FindListInVec(parent->GetChildrenVector(), name, out);
}

int CSongListMgr::GetChildrenVector_s(CSongListBase* list, std::vector<CSongListBase*>*& out) {
    if (!list) return 0;
    out = list->GetChildrenVector();
    return 1;
}

int CSongListMgr::_GetSongInfoVector_s(CSongListBase* list, std::vector<CSongInfoBase*>*& out) {
    if (!list) return 0;
    out = list->GetSongInfoVector();
    return 1;
}

int CSongListMgr::_FindListInVec(std::vector<CSongListBase*>* children, const std::string& name,
                                 CSongListBase*& out) {
    out = nullptr;
    if (!children) return 0;
    for (CSongListBase* child : *children) {
        if (child && child->GetName() == name) {
            out = child;
            return 1;
        }
    }
    return 0;
}

int CSongListMgr::_IsNameExist(CSongListBase* parent, std::string name) {
    if (!parent) return 0;
    CSongListBase* found = nullptr;
    return _FindListInVec(parent->GetChildrenVector(), name, found);
}

CSongListBase* CSongListMgr::_GetSongListByFullName(const std::vector<std::string>& parts) {
    if (parts.empty() || !rootList) return nullptr;
    std::vector<CSongListBase*>* top = rootList->GetChildrenVector();
    if (top->empty() || !top->front()) return nullptr;
    CSongListBase* current = top->front();
    // The path may start with the top list's name or skip it.
    if (current->GetName() != parts[0]) {
        if (!_FindListInVec(current->GetChildrenVector(), parts[0], current)) return nullptr;
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        if (!_FindListInVec(current->GetChildrenVector(), parts[i], current)) return nullptr;
    }
    return current;
}

CSongListBase* CSongListMgr::_GetSongListByFullName(std::string fullName) {
    std::vector<std::string> parts;
    QzLib::StringUtility::TokenizeEx(fullName, "->", parts);
    return _GetSongListByFullName(parts);
}

std::string CSongListMgr::GetRecommendPlayListName(CSongListBase* group, const std::string& base) {
    if (!group) {
        _AlertError("GetRecommendPlayListName group\xce\xaa\xbf\xd5");
        return std::string();
    }
    std::vector<CSongListBase*>* children = group->GetChildrenVector();
    std::string stem = base;
    if (stem.empty()) {
        if (children->empty() || !children->front()) return std::string();
        stem = children->front()->GetName();
    }
    // Names are kept within 511 bytes. A stem that long would leave no room
    // for the number and the search would never end: the stem is shortened
    // (at a character boundary) so the number always fits.
    const size_t kMaxName = 511;
    std::string candidate = stem.substr(0, GbkPrefixLength(stem, kMaxName));
    CSongListBase* found = nullptr;
    for (unsigned counter = 1; _FindListInVec(children, candidate, found); ++counter) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%u", counter);
        const size_t room = kMaxName - std::char_traits<char>::length(digits);
        candidate = stem.substr(0, GbkPrefixLength(stem, room)) + digits;
    }
    return candidate;
}
