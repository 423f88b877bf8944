/*
 * Derives the search forms of a song's name, artist and album and keeps them with the song.
 * SearchText makes the holder on first use, then Renew converts again only a field whose text has
 * changed. DropSearchText frees the holder, so references from SearchText dangle afterwards.
 */
#include "datadef/manager/SearchText.h"

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Pinyin.h"
#include "datadef/song/SongInfoBase.h"

#include <algorithm>

void SongSearchField::Renew(const std::string& text) {
    // Without `made`, a new entry with an empty field would pass as up to date, since its source
    // is empty too.
    if (made && source == text) return;
    using namespace QzSearch;
    source = text;
    lowered = QzPlatform::AsciiLower(text);
    char buffer[kPinyinBufferSize];
    int found[kMaxOffsets];
    buffer[0] = '\0';
    QzLib::utility::GetFirstLetter(buffer, lowered.c_str(), found, kMaxOffsets);
    buffer[kPinyinBufferSize - 1] = '\0';
    initials = buffer;
    // The smaller count keeps the copy inside `found`: 600 initials give 512 offsets.
    offsets.assign(found, found + std::min(initials.size(), static_cast<size_t>(kMaxOffsets)));
    buffer[0] = '\0';
    QzLib::utility::ChStringToPinyin(buffer, lowered.c_str(), kPinyinBufferSize);
    buffer[kPinyinBufferSize - 1] = '\0';
    pinyin = buffer;
    for (uint64_t& word : initialBytes) word = 0;
    for (char ch : initials) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // For 'h' (104) this sets bit 40 of word 1, where HasInitial looks.
        initialBytes[c >> 6] |= uint64_t(1) << (c & 63);
    }
    made = true;
}

const SongSearchText& CSongInfoBase::SearchText() const {
    if (!searchText) searchText = new SongSearchText();
    searchText->name.Renew(songName);
    searchText->artist.Renew(artist);
    searchText->album.Renew(album);
    return *searchText;
}

void CSongInfoBase::DropSearchText() {
    delete searchText;
    searchText = nullptr;
}
