// MoveSongsInList driven by the input, against a plain model of its rules: the
// songs at the valid positions land together, in list order, before the song
// that stood at `pos` (after the last song for a negative or too large
// `pos`); the stretch between the first place touched and the last is
// renumbered downwards from the serial that stood first in it; nothing is
// lost or duplicated.

#include "FuzzCommon.h"

#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/song/SongInfoBase.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

struct Model {
    std::vector<int> ids;      // song identities, in list order
    std::vector<int> serials;  // serial number at each position

    // Returns the result MoveSongsInList must give, and the new positions.
    int Move(const std::vector<int>& positions, int pos, std::vector<int>& newPositions) {
        const int count = static_cast<int>(ids.size());
        std::set<int> moved;
        for (int p : positions)
            if (p >= 0 && p < count) moved.insert(p);
        if (moved.empty()) return 0;
        if (pos < 0 || pos > count) pos = count;

        std::vector<int> before, block, after, serialOf(ids.size());
        for (int i = 0; i < count; ++i) {
            if (moved.count(i)) block.push_back(i);
            else (i < pos ? before : after).push_back(i);
        }
        std::vector<int> order = before;
        order.insert(order.end(), block.begin(), block.end());
        order.insert(order.end(), after.begin(), after.end());

        const int anchor = before.empty() ? 0 : before.back();
        const int start = std::min(anchor, *moved.begin());
        const int end = std::max(*moved.rbegin(), pos - 1);
        std::vector<int> newIds, newSerials;
        for (int i : order) {
            newIds.push_back(ids[i]);
            newSerials.push_back(serials[i]);
        }
        if (end > start)
            for (int i = start; i <= end; ++i) newSerials[i] = serials[start] - (i - start);
        ids = newIds;
        serials = newSerials;

        newPositions.clear();
        for (size_t k = 0; k < block.size(); ++k)
            newPositions.push_back(static_cast<int>(before.size() + k));
        return 1;
    }
};

}  // namespace

QZ_FUZZ_QUIET_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Bytes in(data, size);
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    CSongListBase list;
    Model model;
    const int count = in.U8() % 48;
    for (int i = 0; i < count; ++i) {
        CSongInfoBase* song = new CSongInfoBase();
        song->SetSongDefaultIndex(static_cast<int8_t>(in.U8()) * 3 + i);
        list.InsertOneSong(-1, song, 0);
        model.ids.push_back(i);
        model.serials.push_back(song->GetSongDefaultIndex());
    }
    std::vector<CSongInfoBase*> identity(*list.GetSongInfoVector());

    for (int round = 0; round < 8 && !in.empty(); ++round) {
        std::vector<int> positions;
        for (int n = in.U8() % 8; n > 0; --n) positions.push_back(static_cast<int8_t>(in.U8()) % 64);
        const int pos = static_cast<int8_t>(in.U8()) % 64;
        std::vector<int> got{-7}, expect;
        const int result = mgr.MoveSongsInList(&list, positions, pos, got);
        QZ_FUZZ_CHECK(result == model.Move(positions, pos, expect));
        if (result) QZ_FUZZ_CHECK(got == expect);

        std::vector<CSongInfoBase*>& songs = *list.GetSongInfoVector();
        QZ_FUZZ_CHECK(songs.size() == model.ids.size());
        for (size_t i = 0; i < songs.size(); ++i) {
            QZ_FUZZ_CHECK(songs[i] == identity[model.ids[i]]);
            QZ_FUZZ_CHECK(songs[i]->GetSongDefaultIndex() == model.serials[i]);
        }
    }
    return 0;
}
