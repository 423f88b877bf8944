// The list node: fields, copy and destruction, tree links, names, kinds,
// flags, properties, the upstream link and the list signature.

#include "datadef/list/SongListBase.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Dir.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/list/HandleEntry.h"
#include "datadef/list/ListNamesImpl.h"
#include "datadef/list/SearchText.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/SongInfoBase.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_set>

using namespace QzListImpl;

uint32_t GetGbCodePage() { return QzPlatform::GetGbCodePage(); }

CSongListBase::CSongListBase()
    : selected(0),
      allowMultChoice(0),
      sortType(0xFFFFFFFFu),
      ascSort(0),
      parent(nullptr),
      loaded(1),
      virtualFlag(0),
      noSave(0),
      listSongCount(-1),
      readOnly(0),
      buildIndex(0),
      upstream(nullptr),
      maxSongsSerialNum(-1),
      loadingState(ListLoadingIdle) {}

CSongListBase::CSongListBase(const CSongListBase& other) : CSongListBase() { CopyData(other); }

CSongListBase::~CSongListBase() {
    Clear();
    IndexClear();
    DropListSearchIndex(searchIndex);
}

CSongListBase* CSongListBase::Clone() { return new CSongListBase(*this); }

CSongInfoBase* CSongListBase::CreateSongInfo() { return new CSongInfoBase(); }

CSongListBase* CSongListBase::CreateSongList() { return new CSongListBase(); }

void CSongListBase::OnLoadSongInfoException() {}

CSongListBase& CSongListBase::operator=(const CSongListBase& other) {
    if (&other != this) CopyData(other);
    return *this;
}

void CSongListBase::Clear() {
    selected = 0;
    allowMultChoice = 0;
    ascSort = 0;
    sortType = 0xFFFFFFFFu;
    name.clear();
    showName.clear();
    localPath.clear();
    parent = nullptr;
    loaded = 1;
    listSongCount = -1;
    for (CSongListBase* child : children) {
        if (!child) continue;
        bool ownedClone = std::find(virtualClones.begin(), virtualClones.end(), child) !=
                          virtualClones.end();
        if (!child->virtualFlag || ownedClone)
            delete child;
        else if (child->parent == this)
            child->parent = nullptr;  // it outlives this node: no dangling parent
    }
    virtualClones.clear();
    children.clear();
    // The index must not outlive the songs it names.
    IndexClear();
    DropPending();
    for (CSongInfoBase* song : songs) delete song;
    songs.clear();
    DestroyDisplaced();
    virtualFlag = 0;
    properties.clear();
}

void CSongListBase::CopyData(const CSongListBase& other) {
    Clear();
    const bool another = &other != this;
    allowMultChoice = other.allowMultChoice;
    sortType = other.sortType;
    ascSort = other.ascSort;
    if (another) {
        name = other.name;
        showName = other.showName;
    }
    loaded = other.loaded;
    if (another) localPath = other.localPath;
    virtualFlag = other.virtualFlag;
    listSongCount = other.listSongCount;
    loadingState = other.loadingState;
    readOnly = other.readOnly;
    if (another) properties = other.properties;

    children.reserve(other.children.size());
    for (CSongListBase* child : other.children) {
        if (!child) continue;
        CSongListBase* copy = child->Clone();
        if (!copy) continue;
        copy->parent = this;
        children.push_back(copy);
        // A copy of a virtual child has no other owner: this node keeps it.
        if (copy->virtualFlag) virtualClones.push_back(copy);
    }
    songs.reserve(other.songs.size());
    for (CSongInfoBase* song : other.songs) {
        if (!song) continue;
        CSongInfoBase* copy = song->Clone();
        if (!copy) continue;
        copy->SetParent(this);
        songs.push_back(copy);
    }
    // The copy's songs replace what the index named; a list that keeps an
    // index keeps it for its new songs.
    TryBuildIndex();
}

// ---------------------------------------------------------------------------
// Tree links.

CSongListBase* CSongListBase::GetParent() { return parent; }

void CSongListBase::SetParent(CSongListBase* newParent) { parent = newParent; }

void CSongListBase::AttachChild(CSongListBase* child, int pos) {
    if (!child) return;
    if (std::find(children.begin(), children.end(), child) != children.end()) return;
    // A node may not become its own descendant: the tree would turn into a
    // cycle that destruction walks for ever.
    for (CSongListBase* p = this; p; p = p->parent)
        if (p == child) return;
    // A node stands in one parent only; otherwise two parents would destroy it.
    // A node displaced by a reload is its new parent's too.
    ForgetDisplacedChild(child);
    if (child->parent && child->parent != this) {
        std::vector<CSongListBase*>& old = child->parent->children;
        old.erase(std::remove(old.begin(), old.end(), child), old.end());
    }
    child->parent = this;
    if (pos >= 0 && static_cast<size_t>(pos) < children.size())
        children.insert(children.begin() + pos, child);
    else
        children.push_back(child);
}

void CSongListBase::DettachChild(CSongListBase* child) {
    if (!child) return;
    // Detached, a displaced node is the caller's.
    ForgetDisplacedChild(child);
    child->parent = nullptr;
    auto it = std::find(children.begin(), children.end(), child);
    if (it != children.end()) children.erase(it);
    virtualClones.erase(std::remove(virtualClones.begin(), virtualClones.end(), child),
                        virtualClones.end());
}

std::vector<CSongListBase*>* CSongListBase::GetChildrenVector() {
    if (!loaded && loadingState != ListLoadingInProgress) RealLoad();
    return &children;
}

int CSongListBase::CountSongs() {
    int count = static_cast<int>(songs.size());
    for (CSongListBase* child : children)
        if (child) count += child->CountSongs();
    return count;
}

int CSongListBase::GetDepthIndex() {
    int depth = 0;
    for (CSongListBase* p = parent; p && !p->name.empty(); p = p->parent) ++depth;
    return depth;
}

// ---------------------------------------------------------------------------
// Names.

std::string CSongListBase::GetName() { return name; }

std::string CSongListBase::GetShowName() { return showName.empty() ? name : showName; }

void CSongListBase::SetShowName(std::string newShowName) { showName = std::move(newShowName); }

namespace {

// The first `units` UTF-16 code units of a GBK text, back in GBK. A surrogate
// pair is never split. Text that does not convert is cut by characters.
std::string CutToUtf16Units(const std::string& text, size_t units) {
    std::u16string wide;
    if (QzPlatform::GbkToUtf16(text, wide)) {
        if (wide.size() > units) {
            size_t keep = units;
            char16_t last = wide[keep - 1];
            if (last >= 0xD800 && last <= 0xDBFF) --keep;
            wide.resize(keep);
        }
        std::string back;
        if (QzPlatform::Utf16ToGbk(wide, back)) return back;
    }
    size_t i = 0, chars = 0;
    while (i < text.size() && chars < units) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsGbkLead(c) && i + 1 < text.size() &&
            IsGbkTrail(static_cast<unsigned char>(text[i + 1])))
            i += 2;
        else
            i += 1;
        ++chars;
    }
    return text.substr(0, i);
}

}  // namespace

void CSongListBase::SetName(const std::string& newName) {
    // The name that will be stored is the one the files are renamed to, so
    // that the list still finds its file under a cut name.
    std::string stored = newName.size() <= 260 ? newName : CutToUtf16Units(newName, 128);
    ModifyFileName(GetDepthIndex(), stored);
    name = stored;
}

void CSongListBase::ModifyFileName(int depth, const std::string& newName) {
    if (!localPath.empty()) {
        std::string oldFile = localPath + GetSaveFileName();
        std::vector<std::string> parts;
        GetFullName(&parts);
        if (depth >= 0 && static_cast<size_t>(depth) < parts.size()) {
            parts[depth] = newName;
            QzLib::Dir::RenameFile(oldFile, MakeFileName(parts));
        }
    }
    for (CSongListBase* child : children)
        if (child) child->ModifyFileName(depth, newName);
}

std::string CSongListBase::GetFullName(std::vector<std::string>* parts) {
    std::string result = name;
    if (parts) {
        parts->clear();
        if (!name.empty()) parts->push_back(name);
    }
    for (CSongListBase* p = parent; p && !p->name.empty(); p = p->parent) {
        result = p->name + "->" + result;
        if (parts) parts->insert(parts->begin(), p->name);
    }
    return result;
}

std::string CSongListBase::GetFullShowName(std::vector<std::string>* parts) {
    std::string own = GetShowName();
    std::string result = own;
    if (parts) {
        parts->clear();
        if (!own.empty()) parts->push_back(own);
    }
    for (CSongListBase* p = parent; p; p = p->parent) {
        std::string shown = p->GetShowName();
        if (shown.empty()) break;
        result = shown + "->" + result;
        if (parts) parts->insert(parts->begin(), shown);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Kinds, by name.

namespace {

bool IsOneOf(const std::string& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == n) return true;
    return false;
}

}  // namespace

int CSongListBase::IsSongListParent() {
    if (children.empty()) return 0;
    return name.empty() || IsOneOf(name, {kPlayLists, kGroup1, kGroup2, kGroupHist, kGroupPlaying})
               ? 1
               : 0;
}

int CSongListBase::IsSongListNode() {
    if (!parent || !children.empty()) return 0;
    return IsOneOf(parent->name, {kGroup1, kGroup2, kGroupHist, kGroupPlaying}) ? 1 : 0;
}

int CSongListBase::IsRadioListParent() { return name == kRadio ? 1 : 0; }

int CSongListBase::IsRadioListNode() {
    if (!parent || !children.empty()) return 0;
    return parent->name == kRadio ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Flags and plain fields.

int CSongListBase::IsSelected() { return selected; }
void CSongListBase::SetSelected(int value) { selected = value; }
int CSongListBase::IsAllowMultChoice() { return allowMultChoice; }
void CSongListBase::SetAllowMultChoice(int value) { allowMultChoice = value; }
uint32_t CSongListBase::GetDwSortType() { return sortType; }
void CSongListBase::SetSortType(uint32_t value) { sortType = value; }
int CSongListBase::IsAscSort() { return ascSort; }
void CSongListBase::SetAscSort(int value) { ascSort = value; }
int CSongListBase::IsVirtual() { return virtualFlag; }
void CSongListBase::SetVirtual(int value) { virtualFlag = value; }
bool CSongListBase::IsNoSave() { return noSave != 0; }
void CSongListBase::SetNoSave() { noSave = 1; }
int CSongListBase::GetListSongCount() { return listSongCount; }
void CSongListBase::SetListSongCount(int value) { listSongCount = value; }
void CSongListBase::SetReadOnlyFlag(int value) { readOnly = value; }
int CSongListBase::IsBuildIndex() { return buildIndex; }
ListLoadingState CSongListBase::GetLoadingState() { return loadingState; }
void CSongListBase::SetLoadingState(ListLoadingState state) { loadingState = state; }
handle_weak* CSongListBase::GetUpstream() { return upstream; }
void CSongListBase::SetUpstream(handle_weak* handle) { upstream = handle; }
std::string CSongListBase::GetLocalPath() { return localPath; }
int CSongListBase::IsLocalFile() { return localPath.empty() ? 0 : 1; }

int CSongListBase::GetReadOnlyFlag() {
    if (readOnly) return readOnly;
    CSongListBase* cur = this;
    // The chain has no cycle by contract; a bad one must still not hang us.
    std::unordered_set<CSongListBase*> seen{this};
    while (cur->upstream) {
        CSongListBase* next = cur->GetUpstreamList();
        if (!next || !seen.insert(next).second) break;
        cur = next;
        if (cur->readOnly) break;
    }
    return cur->readOnly;
}

CSongListBase* CSongListBase::GetUpstreamList() {
    if (!upstream) return nullptr;
    // A handle_weak* is the address of its handle_entry.
    return reinterpret_cast<handle_entry*>(upstream)->target;
}

void CSongListBase::SetLocalPath(const std::string& path) {
    // Bring the contents in from the old place, but only when they are not in
    // memory yet: a loaded list may hold changes its file does not.
    if (!loaded && !localPath.empty()) {
        RealLoad();
        RealLoadSongInfo();
    }
    loaded = path.empty() ? 0 : 1;
    localPath = path;
}

// ---------------------------------------------------------------------------
// Properties, file path, signature.

std::string CSongListBase::GetProperty(const char* key) {
    if (!key) return std::string();
    auto it = properties.find(key);
    return it == properties.end() ? std::string() : it->second;
}

int CSongListBase::SetProperty(const char* key, const char* value) {
    if (!key || !value) return 0;
    // The key becomes an attribute name in the list's node: one that would
    // not read back would make every file holding it unreadable.
    if (!QzLib::Xml::IsAttributeName(key)) return 0;
    properties[key] = value;
    return 1;
}

void CSongListBase::GetFilePath(std::string& out) {
    if (localPath.empty())
        out.clear();
    else
        out = localPath + GetSaveFileName();
}

namespace {

// The run-time library's atol on a 32-bit long: leading blanks, a sign, the
// digits; saturates when the value does not fit.
int32_t Atol32(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    long long value = 0;
    while (*s >= '0' && *s <= '9') {
        value = value * 10 + (*s++ - '0');
        if (value > 0x80000000LL) break;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t RotateRight1(uint32_t v) { return (v >> 1) | (v << 31); }

}  // namespace

uint32_t CSongListBase::GetListSign() {
    uint32_t sign = 0;
    for (CSongInfoBase* song : songs) {
        if (!song) continue;
        std::string rid = song->GetRid();
        if (!rid.empty()) {
            size_t underscore = rid.find('_');
            const char* digits = underscore == std::string::npos ? rid.c_str()
                                                                 : rid.c_str() + underscore + 1;
            uint32_t number = static_cast<uint32_t>(Atol32(digits));
            if (number != 0) sign = RotateRight1(sign ^ number);
        } else if (CCloudResource* cloud = song->GetCloudRes()) {
            sign = RotateRight1(sign ^ cloud->GetSig().sign1);
        }
    }
    return sign;
}
