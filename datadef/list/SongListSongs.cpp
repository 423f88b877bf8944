// The list node's songs: access, insertion, replacement, deletion, the songs
// handed over by the loader, and the serial numbers of the default order.

#include "datadef/list/SongListBase.h"
#include "datadef/list/SongListImpl.h"

#include "datadef/host/platform/NoDestructorImpl.h"
#include "datadef/host/qzlib/BytesImpl.h"
#include "datadef/song/SongInfoBase.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <ctime>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace {

constexpr unsigned int kNoPos = 0xFFFFFFFFu;

int32_t Now32() { return static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr))); }

// Rule 2 on songs[first, last): each song takes the counter, which then drops
// by one; once it is negative the rest keep their numbers.
void RePairRange(std::vector<CSongInfoBase*>& v, size_t first, size_t last, int counter) {
    last = std::min(last, v.size());
    for (size_t i = first; i < last && counter >= 0; ++i, --counter)
        if (v[i]) v[i]->SetSongDefaultIndex(counter);
}

}  // namespace

// Below this many songs a re-pairing is written at once.
constexpr size_t kEagerRePair = 64;

namespace {

// The list whose re-pairing is pending, and the thread it belongs to. Songs
// compare their owning list with `g_pendingOwner` without a lock; the rest
// changes under `PendingLock()`.
std::atomic<const CSongListBase*> g_pendingOwner{nullptr};
std::thread::id g_pendingThread;
// Lists are destroyed on threads nobody joins (a deleted tree, the loader's
// copy): never destroyed.
std::mutex& PendingLock() {
    static QzPlatform::NoDestructor<std::mutex> lock;
    return *lock;
}

}  // namespace

// A few songs just inserted need no renumbering; more than this many are not
// looked through.
constexpr size_t kFreshLookup = 8;

// What of the list the library's internals reach (a friend of the list).
struct SongListInternals {
    static void ApplyPendingSerials(const CSongListBase* owner, const CSongInfoBase* song);
    static unsigned int AttachReadySongs(CSongListBase& list, std::vector<CSongInfoBase*>& in,
                                         const QzListImpl::ReadySongs& ready);
};

void SongListInternals::ApplyPendingSerials(const CSongListBase* owner, const CSongInfoBase* song) {
    if (!owner || g_pendingOwner.load(std::memory_order_acquire) != owner) return;
    {
        std::lock_guard<std::mutex> lock(PendingLock());
        if (g_pendingOwner.load(std::memory_order_relaxed) != owner ||
            g_pendingThread != std::this_thread::get_id())
            return;
    }
    CSongListBase* list = const_cast<CSongListBase*>(owner);
    if (list->freshCount <= kFreshLookup)
        for (size_t i = list->freshFirst;
             i < list->freshFirst + list->freshCount && i < list->songs.size(); ++i)
            if (list->songs[i] == song) return;
    list->FlushSerials();
}

void QzListImpl::ApplyPendingSerials(const CSongListBase* owner, const CSongInfoBase* song) {
    // The common case (no renumbering pending for this list) without a call.
    if (!owner || g_pendingOwner.load(std::memory_order_acquire) != owner) return;
    SongListInternals::ApplyPendingSerials(owner, song);
}

bool CSongListBase::TakePending(size_t end) {
    for (;;) {
        CSongListBase* holder = nullptr;
        {
            std::lock_guard<std::mutex> lock(PendingLock());
            const CSongListBase* current = g_pendingOwner.load(std::memory_order_relaxed);
            if (!current || current == this) {
                pendingEnd = end;
                pendingCounter = maxSongsSerialNum;
                g_pendingThread = std::this_thread::get_id();
                g_pendingOwner.store(this, std::memory_order_release);
                return true;
            }
            // Another thread's list is not ours to touch: renumber at once.
            if (g_pendingThread != std::this_thread::get_id()) return false;
            holder = const_cast<CSongListBase*>(current);
        }
        // A list of this thread gives its pending re-pairing up (it writes it);
        // a list releases the slot before it goes away, so it is alive.
        holder->FlushSerials();
    }
}

void CSongListBase::DropPending() {
    pendingEnd = 0;
    freshCount = 0;
    if (g_pendingOwner.load(std::memory_order_acquire) != this) return;
    std::lock_guard<std::mutex> lock(PendingLock());
    if (g_pendingOwner.load(std::memory_order_relaxed) == this)
        g_pendingOwner.store(nullptr, std::memory_order_release);
}

void CSongListBase::FlushSerials() {
    if (!pendingEnd) return;
    const size_t end = std::min(pendingEnd, songs.size());
    // The songs that the re-pairing inserted got their numbers then; what they
    // hold now (a caller may have changed it) stands.
    const size_t freshEnd = freshFirst + freshCount;
    DropPending();
    int counter = pendingCounter;
    for (size_t i = 0; i < end && counter >= 0; ++i, --counter)
        if ((i < freshFirst || i >= freshEnd) && songs[i]) songs[i]->SetSongDefaultIndex(counter);
}

CSongInfoBase* CSongListBase::Access(int i) {
    FlushSerials();
    if (i < 0 || static_cast<size_t>(i) >= songs.size()) return nullptr;
    return songs[i];
}

std::vector<CSongInfoBase*>* CSongListBase::GetSongInfoVector() {
    if (!loaded && loadingState != ListLoadingInProgress) RealLoadSongInfo();
    FlushSerials();
    return &songs;
}

int CSongListBase::SetVecSongsSortIndex(CSongInfoBase* song) {
    if (!song || song->GetSongDefaultIndex() >= 0) return 0;
    if (maxSongsSerialNum < 0 && !songs.empty()) return 0;
    if (maxSongsSerialNum == INT_MAX) return 0;
    ++maxSongsSerialNum;
    song->SetSongDefaultIndex(maxSongsSerialNum);
    return 1;
}

void CSongListBase::RePairUpTo(size_t end, size_t first, size_t count) {
    // Re-pairs songs[0, end) from maxSongsSerialNum (rule 2). Any pending
    // re-pairing lies within [0, end) and is superseded, unless the maximum was
    // lowered meanwhile: the new one then stops short of it, which is written
    // first. Long runs are left pending; the songs just inserted get their
    // numbers at once.
    if (pendingEnd && maxSongsSerialNum < pendingCounter) FlushSerials();
    DropPending();
    if (end > kEagerRePair) {
        for (size_t i = first; i < first + count && i < end; ++i) {
            long long serial = static_cast<long long>(maxSongsSerialNum) - static_cast<long long>(i);
            if (serial < 0) break;
            if (songs[i]) songs[i]->SetSongDefaultIndex(static_cast<int>(serial));
        }
        freshFirst = first;
        freshCount = std::min(count, end - first);
        if (TakePending(end)) return;
    }
    RePairRange(songs, 0, end, maxSongsSerialNum);
}

unsigned int CSongListBase::InsertOneSong(int pos, CSongInfoBase* song, int rePair) {
    if (!song) return kNoPos;
    // The same song twice in one list would be destroyed twice. Only a song
    // that already names this list can be in it, so fresh songs cost no search.
    if (song->GetParent() == this && std::find(songs.begin(), songs.end(), song) != songs.end())
        return kNoPos;
    const size_t index =
        pos >= 0 && static_cast<size_t>(pos) < songs.size() ? static_cast<size_t>(pos) : songs.size();
    // A pending re-pairing that reaches the insertion point would move.
    if (pendingEnd > index) FlushSerials();
    const bool numbered = SetVecSongsSortIndex(song) != 0;
    song->SetAddTime(Now32());
    song->SetParent(this);
    // A song that a reload displaced is this list's now, not the displacer's.
    ForgetDisplacedSong(song, nullptr);
    songs.insert(songs.begin() + index, song);
    AddSongIndex(song);
    if (numbered && rePair) RePairUpTo(index + 1, index, 1);
    return static_cast<unsigned int>(index);
}

unsigned int CSongListBase::InsetSongs(int pos, const std::vector<CSongInfoBase*>& block,
                                       int rePair) {
    const size_t index =
        pos >= 0 && static_cast<size_t>(pos) < songs.size() ? static_cast<size_t>(pos) : songs.size();
    std::vector<CSongInfoBase*> fresh;
    fresh.reserve(block.size());
    std::unordered_set<CSongInfoBase*> seen;
    if (block.size() > 1) seen.reserve(block.size());
    bool numbered = false;
    for (CSongInfoBase* song : block) {
        if (!song) continue;
        if (block.size() > 1 && !seen.insert(song).second) continue;
        if (song->GetParent() == this && std::find(songs.begin(), songs.end(), song) != songs.end())
            continue;
        if (SetVecSongsSortIndex(song)) numbered = true;
        song->SetAddTime(Now32());
        song->SetParent(this);
        fresh.push_back(song);
    }
    if (pendingEnd > index) FlushSerials();
    ForgetDisplacedSongs(fresh);
    songs.insert(songs.begin() + index, fresh.begin(), fresh.end());
    for (CSongInfoBase* song : fresh) AddSongIndex(song);
    if (numbered && rePair && !fresh.empty()) RePairUpTo(index + fresh.size(), index, fresh.size());
    return static_cast<unsigned int>(index);
}

CSongInfoBase* CSongListBase::ReplaceSong(int pos, CSongInfoBase* song) {
    if (!song || pos < 0 || static_cast<size_t>(pos) >= songs.size()) return nullptr;
    FlushSerials();
    CSongInfoBase* old = songs[pos];
    // Handing a song back as "replaced" while it stays in the list would let
    // the caller destroy a song the list still holds.
    if (old == song) return nullptr;
    // Standing elsewhere in the list as well, it would be destroyed twice.
    if (song->GetParent() == this && std::find(songs.begin(), songs.end(), song) != songs.end())
        return nullptr;
    if (old) {
        song->SetAddTime(old->GetAddTime());
        song->SetSongDefaultIndex(old->GetSongDefaultIndex());
        RemoveSongIndex(old);
    }
    song->SetParent(this);
    ForgetDisplacedSong(song, nullptr);
    songs[pos] = song;
    AddSongIndex(song);
    return old;
}

unsigned int CSongListBase::DeleteOneSong(CSongInfoBase* song) {
    if (songs.empty() || !song) return kNoPos;
    FlushSerials();
    auto it = std::find(songs.begin(), songs.end(), song);
    if (it == songs.end()) return kNoPos;
    const unsigned int pos = static_cast<unsigned int>(it - songs.begin());
    RemoveSongIndex(song);
    songs.erase(it);
    delete song;
    return pos;
}

unsigned int CSongListBase::DeleteSongs(const std::vector<CSongInfoBase*>& doomed) {
    // Each distinct song once: a pointer given twice must not be destroyed twice.
    std::vector<CSongInfoBase*> distinct;
    std::unordered_set<CSongInfoBase*> set;
    distinct.reserve(doomed.size());
    set.reserve(doomed.size());
    for (CSongInfoBase* song : doomed)
        if (song && set.insert(song).second) distinct.push_back(song);
    if (distinct.empty()) return 0;
    FlushSerials();

    // One pass over the list instead of a search per song.
    unsigned int found = 0;
    size_t keep = 0;
    for (size_t i = 0; i < songs.size(); ++i) {
        CSongInfoBase* song = songs[i];
        if (set.count(song)) {
            RemoveSongIndex(song);
            ++found;
        } else {
            songs[keep++] = song;
        }
    }
    songs.resize(keep);
    // Every song given is destroyed here, one that a reload displaced too: no
    // list may destroy it again.
    ForgetDisplacedSongs(distinct);
    for (CSongInfoBase* song : distinct) delete song;
    return found;
}

unsigned int CSongListBase::DeleteSongsByPos(const std::vector<int>& positions) {
    FlushSerials();
    // A position given twice names a slot already emptied: skipped, not counted.
    std::vector<char> emptied(songs.size(), 0);
    unsigned int count = 0;
    for (int pos : positions) {
        if (pos < 0 || static_cast<size_t>(pos) >= songs.size() || emptied[pos]) continue;
        CSongInfoBase* song = songs[pos];
        if (song) {
            RemoveSongIndex(song);
            delete song;
        }
        songs[pos] = nullptr;
        emptied[pos] = 1;
        ++count;
    }
    if (count) {
        size_t keep = 0;
        for (size_t i = 0; i < songs.size(); ++i)
            if (!emptied[i]) songs[keep++] = songs[i];
        songs.resize(keep);
    }
    return count;
}

unsigned int CSongListBase::DeleteSongsIf(bool (*predicate)(int, CSongInfoBase*, void*),
                                          void* context) {
    FlushSerials();
    std::vector<CSongInfoBase*> taken;
    taken.swap(songs);
    songs.reserve(taken.size());
    unsigned int deleted = 0;
    for (CSongInfoBase* song : taken) {
        if (!predicate || predicate(static_cast<int>(songs.size()), song, context)) {
            if (song) {
                RemoveSongIndex(song);
                delete song;
            }
            ++deleted;
        } else {
            songs.push_back(song);
        }
    }
    return deleted;
}

unsigned int CSongListBase::DeleteAllSongs() {
    const unsigned int count = static_cast<unsigned int>(songs.size());
    DropPending();
    IndexClear();
    for (CSongInfoBase* song : songs) delete song;
    songs.clear();
    return count;
}

void CSongListBase::PrefetchSerial(const CSongInfoBase* song) {
    if (!song) return;
    QzLib::PrefetchForWrite(&song->parent);
    QzLib::PrefetchForWrite(&song->songDefaultIndex);
}

unsigned int CSongListBase::AttachSongInfo(std::vector<CSongInfoBase*>& in) {
    loaded = 1;
    loadingState = ListLoadingComplete;
    FlushSerials();
    if (&in != &songs) {
        in.erase(std::remove(in.begin(), in.end(), nullptr), in.end());
        ForgetDisplacedSongs(in);
        if (!songs.empty()) {
            songs.reserve(songs.size() + in.size());
            for (CSongInfoBase* song : in) {
                song->SetParent(this);
                if (maxSongsSerialNum < INT_MAX) ++maxSongsSerialNum;
                songs.push_back(song);
            }
            RePairRange(songs, 0, songs.size(), maxSongsSerialNum);
        } else {
            songs.swap(in);
            bool numbered = false;
            int largest = -1;
            // Songs handed over by the loader were made on another core: the
            // line this loop reads and writes (owner and serial) is asked for
            // some songs ahead, so that the transfers overlap.
            constexpr size_t kAhead = 16;
            const size_t count = songs.size();
            for (size_t i = 0; i < count; ++i) {
                CSongInfoBase* song = songs[i];
                if (i + kAhead < count) PrefetchSerial(songs[i + kAhead]);
                if (SetVecSongsSortIndex(song)) numbered = true;
                song->SetParent(this);
                largest = std::max(largest, song->GetSongDefaultIndex());
            }
            maxSongsSerialNum = largest;
            if (numbered) RePairRange(songs, 0, songs.size(), maxSongsSerialNum);
        }
        in.clear();
    }
    TryBuildIndex();
    return static_cast<unsigned int>(songs.size());
}

QzListImpl::ReadySongs QzListImpl::MakeSongsReady(std::vector<CSongInfoBase*>& songs,
                                                  CSongListBase* owner) {
    ReadySongs ready;
    if (!owner) return ready;
    int largest = -1;
    for (const CSongInfoBase* song : songs) {
        // A null entry or a song that the list would number takes the
        // attach's own pass.
        if (!song) return ready;
        const int serial = song->GetSongDefaultIndex();
        if (serial < 0) return ready;
        largest = std::max(largest, serial);
    }
    for (CSongInfoBase* song : songs) song->SetParent(owner);
    ready.owner = owner;
    ready.largest = largest;
    return ready;
}

void QzListImpl::UnreadySongs(std::vector<CSongInfoBase*>& songs, const ReadySongs& ready) {
    if (!ready.owner) return;
    for (CSongInfoBase* song : songs)
        if (song && song->GetParent() == ready.owner) song->SetParent(nullptr);
}

unsigned int SongListInternals::AttachReadySongs(CSongListBase& list,
                                                 std::vector<CSongInfoBase*>& in,
                                                 const QzListImpl::ReadySongs& ready) {
    list.FlushSerials();
    // AttachSongInfo into a list without songs: no song is null and none is
    // numbered there, each is given this list (it names it already) and the
    // largest serial becomes the list's; nothing is re-paired.
    if (ready.owner != &list || !list.songs.empty() || &in == &list.songs)
        return list.AttachSongInfo(in);
    CSongListBase::ForgetDisplacedSongs(in);
    list.loaded = 1;
    list.loadingState = ListLoadingComplete;
    list.songs.swap(in);
    list.maxSongsSerialNum = ready.largest;
    in.clear();
    list.TryBuildIndex();
    return static_cast<unsigned int>(list.songs.size());
}

unsigned int QzListImpl::AttachReadySongs(CSongListBase& list, std::vector<CSongInfoBase*>& in,
                                          const ReadySongs& ready) {
    return SongListInternals::AttachReadySongs(list, in, ready);
}

void CSongListBase::DetachSongInfo(std::vector<CSongInfoBase*>* out) {
    FlushSerials();
    if (out && out != &songs) songs.swap(*out);
    // Whatever the list holds now leaves it: the index must not name it.
    IndexClear();
    ForgetDisplacedSongs(songs);
    for (CSongInfoBase* song : songs) delete song;
    songs.clear();
}

// ---------------------------------------------------------------------------
// Serial numbers.

int CSongListBase::GetMaxSongsSerialNum() { return maxSongsSerialNum; }

int CSongListBase::BuildMaxSongsSerialNum() { return ++maxSongsSerialNum; }

void CSongListBase::RePairMaxSongsSerialNum(int n) { maxSongsSerialNum = n; }

void CSongListBase::RePairVecSongSortIndex(std::vector<CSongInfoBase*>& run, int start) {
    FlushSerials();
    RePairRange(run, 0, run.size(), start);
}
