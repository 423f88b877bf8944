#pragma once

// Internals of the list node that the song record and the background loader
// share with it: the pending renumbering a song looks for before its serial
// is used, and the hand-over of songs made ready off the list's thread. Not
// installed.

#include <vector>

class CSongInfoBase;
class CSongListBase;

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
// list.AttachSongInfo(in) for songs made ready (the loader's hand-over): the
// same result and the same ownership (the list takes the songs over, `in` is
// left empty), without touching the songs when the list holds none and they
// were made ready for it.
unsigned int AttachReadySongs(CSongListBase& list, std::vector<CSongInfoBase*>& in,
                              const ReadySongs& ready);

}  // namespace QzListImpl
