/*
 * Fills and refreshes the packed text block that a list search scans. A refresh builds a second
 * block next to the old one, going through the list in order and, for each field, either copying
 * the old entry or romanising the text again. Every adding step appends one field to all buffers
 * and one end mark to each offset vector, so the same field number fits them all. The old block
 * stays whole until the new one is complete and takes its place.
 */
#include "datadef/list/SearchText.h"

#include "datadef/host/qzlib/BytesImpl.h"
#include "datadef/host/qzlib/Pinyin.h"
#include "datadef/song/SongInfoBase.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

uint32_t End(const std::string& buffer) { return static_cast<uint32_t>(buffer.size()); }

}  // namespace

void ListSearchIndex::Clear() {
    songs.clear();
    sources.clear();
    lowered.clear();
    initials.clear();
    pinyin.clear();
    offsets.clear();
    others.clear();
    otherFields.clear();
    otherLetters.clear();
    otherMasks.clear();
    changes = 0;
    marks.clear();
    // The leading 0 is the start of field 0. The adding methods push only ends and read
    // othersAt.back(), so none of these vectors may ever be empty.
    othersAt.assign(1, 0);
    sourceAt.assign(1, 0);
    loweredAt.assign(1, 0);
    initialsAt.assign(1, 0);
    pinyinAt.assign(1, 0);
    offsetsAt.assign(1, 0);
}

// A null song still takes up three fields, which keeps field k at song k / 3. Its text buffers get
// a lone NUL each, its other spans are empty.
void ListSearchIndex::AddNull() {
    for (int f = 0; f < QzSearch::kFieldsPerSong; ++f) {
        sourceAt.push_back(End(sources));
        for (std::string* b : {&lowered, &initials, &pinyin}) b->push_back('\0');
        loweredAt.push_back(End(lowered));
        initialsAt.push_back(End(initials));
        pinyinAt.push_back(End(pinyin));
        offsetsAt.push_back(static_cast<uint32_t>(offsets.size()));
        othersAt.push_back(static_cast<uint32_t>(others.size()));
    }
}

// Closes the field whose records were just appended to `others`; its number is the count of ends
// pushed so far. `initials` must be that field's own, since records index it by unit. A record
// with n = 2 takes 4 entries, so the next one starts at r + 4.
void ListSearchIndex::EndOthers(const char* initials) {
    const size_t field = othersAt.size() - 1;
    if (others.size() > othersAt.back()) {
        uint64_t letters = 0, mask = 0;
        for (size_t r = othersAt.back(); r < others.size(); r += 2 + others[r + 1]) {
            for (uint16_t i = 0; i < others[r + 1]; ++i) {
                const uint16_t id = others[r + 2 + i];
                const char initial = QzLib::utility::PinyinSyllable(id)[0];
                mask |= QzSearch::OtherSyllableBit(id);
                letters |= QzSearch::OtherFirstLetterBit(initial);
                // With own initial 'z', another reading in 'c' sets bits 2 and 34, while one that
                // also begins with 'z' sets only bit 57.
                if (initial != initials[others[r]]) letters |= QzSearch::OtherInitialBit(initial);
            }
        }
        otherFields.push_back(static_cast<uint32_t>(field));
        otherLetters.push_back(letters);
        otherMasks.push_back(mask);
    }
    othersAt.push_back(static_cast<uint32_t>(others.size()));
}

// Appends one field made from its text. `others` grows inside the pinyin call but is closed last,
// because the test for dropping the initials compares it with the previous end.
void ListSearchIndex::AddMade(const std::string& text, int f) {
    using namespace QzSearch;
    // The whole text is kept, even past a NUL, because SameText compares full length and bytes.
    sources += text;
    sourceAt.push_back(End(sources));

    // What the literal matcher sees of the lowered field: its C string.
    scratch_.assign(text.c_str());
    for (char& c : scratch_)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    lowered.append(scratch_.c_str(), scratch_.size() + 1);
    loweredAt.push_back(End(lowered));

    // The initials and the full pinyin of the field, as the matcher's 1024-byte
    // buffers and 512 offsets hold them.
    char letters[kPinyinBufferSize];
    char full[kPinyinBufferSize];
    int found[kMaxOffsets];
    QzLib::utility::GetFirstLetterAndPinyin(
        letters, found, kMaxOffsets, full, kPinyinBufferSize, scratch_.c_str(),
        f == kArtistField ? QzLib::utility::PinyinText::Names : QzLib::utility::PinyinText::Plain,
        &others);
    // Ends both buffers by force, so that strlen and strcmp stop inside them.
    letters[kPinyinBufferSize - 1] = '\0';
    full[kPinyinBufferSize - 1] = '\0';
    const size_t count = std::strlen(letters);
    // Where every unit's reading is one letter (Latin text) the initials are
    // the pinyin and every place is a syllable start: whatever the initials
    // hold, the pinyin holds where it counts. Such a field keeps no initials,
    // and the initials scan skips its bytes.
    bool initialsArePinyin = others.size() == othersAt.back() && count < static_cast<size_t>(kMaxOffsets) &&
                             std::strcmp(letters, full) == 0;
    // If both strings are "abc" and the offsets 0, 1, 2, only a NUL goes into `initials`, yet the
    // three offsets are still stored. The count test above keeps found[i] within its array.
    for (size_t i = 0; i < count && initialsArePinyin; ++i) initialsArePinyin = found[i] == static_cast<int>(i);
    initials.append(letters, initialsArePinyin ? 0 : count);
    initials.push_back('\0');
    initialsAt.push_back(End(initials));
    // There can be up to 1023 initials but only 512 offsets, so initials beyond the 512th have
    // none.
    for (size_t i = 0; i < std::min(count, static_cast<size_t>(kMaxOffsets)); ++i)
        offsets.push_back(static_cast<uint16_t>(found[i]));
    offsetsAt.push_back(static_cast<uint32_t>(offsets.size()));
    pinyin.append(full, std::strlen(full) + 1);
    pinyinAt.push_back(End(pinyin));
    EndOthers(letters);
}

// Appends field k of `from`, which may get another number here. Offsets and unit indexes count
// from the field's own start, so they are copied unchanged; only the end marks are new.
void ListSearchIndex::AddCopy(const ListSearchIndex& from, size_t k) {
    auto copy = [k](const std::string& src, const std::vector<uint32_t>& srcAt, std::string& dst,
                    std::vector<uint32_t>& dstAt) {
        dst.append(src, srcAt[k], srcAt[k + 1] - srcAt[k]);
        dstAt.push_back(End(dst));
    };
    copy(from.sources, from.sourceAt, sources, sourceAt);
    copy(from.lowered, from.loweredAt, lowered, loweredAt);
    copy(from.initials, from.initialsAt, initials, initialsAt);
    copy(from.pinyin, from.pinyinAt, pinyin, pinyinAt);
    offsets.insert(offsets.end(), from.offsets.begin() + from.offsetsAt[k],
                   from.offsets.begin() + from.offsetsAt[k + 1]);
    offsetsAt.push_back(static_cast<uint32_t>(offsets.size()));
    others.insert(others.end(), from.others.begin() + from.othersAt[k],
                  from.others.begin() + from.othersAt[k + 1]);
    // The letter bits are worked out again rather than copied, as otherFields needs the new field
    // number. The stored initials serve here because a field with other readings never has them
    // dropped.
    EndOthers(from.initials.data() + from.initialsAt[k]);
}

// The fresh block starts with `changes` 0 and no marks, so after the move IsCurrent answers false
// until a caller sets `changes`.
void ListSearchIndex::Update(const std::vector<CSongInfoBase*>& current) {
    constexpr size_t kF = QzSearch::kFieldsPerSong;
    ListSearchIndex fresh;
    fresh.songs.reserve(current.size());
    if (songs.size() == current.size()) {
        // Most updates change a few fields of the same songs: the old sizes fit.
        fresh.sources.reserve(sources.size());
        fresh.lowered.reserve(lowered.size());
        fresh.initials.reserve(initials.size());
        fresh.pinyin.reserve(pinyin.size());
        fresh.offsets.reserve(offsets.size());
        fresh.others.reserve(others.size());
        fresh.otherFields.reserve(otherFields.size());
        fresh.otherLetters.reserve(otherLetters.size());
        fresh.otherMasks.reserve(otherMasks.size());
    }
    // Exact room: each field pushes one end after the leading 0, so 100 songs need 301 entries.
    for (std::vector<uint32_t>* at : {&fresh.sourceAt, &fresh.loweredAt, &fresh.initialsAt,
                                      &fresh.pinyinAt, &fresh.offsetsAt, &fresh.othersAt})
        at->reserve(current.size() * kF + 1);

    // Songs that moved (sorting, insertion) are found by address; the map is
    // made only when a song is not where it was.
    std::unordered_map<const CSongInfoBase*, size_t> where;
    bool mapped = false;
    constexpr size_t kFar = 16, kNear = 8;  // fetched ahead, as in the search
    for (size_t i = 0; i < current.size(); ++i) {
        if (i + kFar < current.size()) {
            if (const CSongInfoBase* s = current[i + kFar]) {
                QzLib::Prefetch(&s->artist);
                QzLib::Prefetch(&s->searchHit);
            }
        }
        // Reading the text pointers touches the song object itself, which was requested eight
        // rounds earlier.
        if (i + kNear < current.size()) {
            if (const CSongInfoBase* s = current[i + kNear]) {
                QzLib::Prefetch(s->songName.data());
                QzLib::Prefetch(s->artist.data());
                QzLib::Prefetch(s->album.data());
            }
        }
        CSongInfoBase* song = current[i];
        fresh.songs.push_back(song);
        if (!song) {
            fresh.AddNull();
            continue;
        }
        if (!song->inSearchBlock) song->inSearchBlock = true;
        // The old size stands for "no earlier entry" and fails the bounds test before SameText.
        size_t old = songs.size();
        if (i < songs.size() && songs[i] == song) {
            old = i;
        } else if (!songs.empty()) {
            if (!mapped) {
                where.reserve(songs.size());
                // Walking backwards lets the first place win for a song listed twice: {A, B, A}
                // ends with A at 0. Old songs may be gone, so their addresses are used as keys and
                // never followed.
                for (size_t j = songs.size(); j-- > 0;)
                    if (songs[j]) where[songs[j]] = j;
                mapped = true;
            }
            auto it = where.find(song);
            if (it != where.end()) old = it->second;
        }
        // The order must match kArtistField, since the index f decides how a text is read.
        const std::string* texts[kF] = {&song->songName, &song->artist, &song->album};
        // Fields are judged singly: a new album leaves name and artist copied. For a song moved
        // from place 5 to 2, the artist is read from old field 16 and becomes field 7.
        for (size_t f = 0; f < kF; ++f) {
            if (old < songs.size() && SameText(old * kF + f, *texts[f]))
                fresh.AddCopy(*this, old * kF + f);
            else
                fresh.AddMade(*texts[f], static_cast<int>(f));
        }
    }
    fresh.scratch_.swap(scratch_);  // keeps the scratch buffer's room
    *this = std::move(fresh);
}

// A list that never had a block may pass null, on which delete does nothing.
void DropListSearchIndex(ListSearchIndex* index) { delete index; }
