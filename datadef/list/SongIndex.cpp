// Hit keys and the hit-key index of a list.
//
// The index holds, while `buildIndex` is set, at most one song per key and
// only songs that stand in the list; with the flag off it is empty. Its
// inverse (song -> key) lets a song leave the index even when its key changed
// after it was entered, so the index never names a song that left the list.

#include "datadef/list/SongListBase.h"

#include "datadef/host/qzlib/StringUtility.h"
#include "datadef/song/NetResource.h"
#include "datadef/song/SongInfoBase.h"

#include <new>

std::string CSongInfoBase::HitTestKey() const {
    if (localRes) {
        // Paths that differ only in letter case play the same file, whatever
        // the letters' alphabet.
        std::string key = QzLib::StringUtility::FoldCase(localRes->GetPath());
        key += '-';
        key += std::to_string(static_cast<int32_t>(localRes->GetStartPos()));
        key += '-';
        key += std::to_string(static_cast<int32_t>(localRes->GetEndPos()));
        return key;
    }
    if (cloudRes) {
        Sign sig = cloudRes->GetSig();
        std::string key = std::to_string(static_cast<uint32_t>(sig.sign1));
        key += '.';
        key += std::to_string(static_cast<uint32_t>(sig.sign2));
        return key;
    }
    return rid;
}

void CSongListBase::IndexPut(const std::string& key, CSongInfoBase* song) {
    auto slot = songIndex.try_emplace(key, song);
    if (!slot.second && slot.first->second != song) {
        // The song held under this key so far is no longer indexed.
        indexKeyOf.erase(slot.first->second);
        slot.first->second = song;
    }
    auto back = indexKeyOf.try_emplace(song, key);
    if (!back.second && back.first->second != key) {
        // The song was held under an older key: one key per song.
        auto old = songIndex.find(back.first->second);
        if (old != songIndex.end() && old->second == song) songIndex.erase(old);
        back.first->second = key;
    }
}

void CSongListBase::IndexEraseKey(const std::string& key) {
    auto it = songIndex.find(key);
    if (it == songIndex.end()) return;
    indexKeyOf.erase(it->second);
    songIndex.erase(it);
}

void CSongListBase::IndexClear() {
    songIndex.clear();
    indexKeyOf.clear();
}

void CSongListBase::SetBuildIndex(int on) {
    buildIndex = on;
    // An index that is no longer kept current is dropped rather than left to
    // name songs that go away meanwhile; turning it on rebuilds it.
    if (!on) IndexClear();
    TryBuildIndex();
}

void CSongListBase::TryBuildIndex() {
    if (!buildIndex) return;
    IndexClear();
    const size_t room = static_cast<size_t>(songs.size() * 1.5);
    songIndex.max_load_factor(1.0f);
    songIndex.reserve(room);
    indexKeyOf.reserve(room);
    for (CSongInfoBase* song : songs)
        if (song) IndexPut(song->HitTestKey(), song);
}

void CSongListBase::TryBuildIndexOrClear() {
    try {
        TryBuildIndex();
    } catch (const std::bad_alloc&) {
        // An index that could not be built is left empty rather than half.
        IndexClear();
    }
}

void CSongListBase::AddSongIndex(CSongInfoBase* song) {
    if (!buildIndex || !song) return;
    IndexPut(song->HitTestKey(), song);
}

void CSongListBase::RemoveSongIndex(CSongInfoBase* song) {
    if (!buildIndex || !song) return;
    IndexEraseKey(song->HitTestKey());
    auto back = indexKeyOf.find(song);
    if (back != indexKeyOf.end()) IndexEraseKey(back->second);
}

CSongInfoBase* CSongListBase::FindSongByHitKey(const std::string& key, int* pos) {
    if (pos) *pos = -1;
    if (songs.empty()) return nullptr;
    FlushSerials();
    if (!pos && buildIndex) {
        auto it = songIndex.find(key);
        return it == songIndex.end() ? nullptr : it->second;
    }
    for (size_t i = 0; i < songs.size(); ++i) {
        CSongInfoBase* song = songs[i];
        if (song && song->HitTestKey() == key) {
            if (pos) *pos = static_cast<int>(i);
            return song;
        }
    }
    return nullptr;
}

bool CSongListBase::HitTest(CSongInfoBase* song) {
    if (!song) return false;
    return FindSongByHitKey(song->HitTestKey(), nullptr) != nullptr;
}
