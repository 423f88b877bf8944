// The search matcher: plain text, full pinyin from a syllable start, initials.

#include "datadef/manager/SearchSelect.h"
#include "datadef/manager/SearchText.h"
#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Pinyin.h"
#include "datadef/host/qzlib/StringUtility.h"
#include "datadef/song/SongInfoBase.h"

#include <algorithm>
#include <string>

namespace {

bool PinyinAlphabetOnly(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

SearchSelectBase::SearchSelectBase(std::string text)
    : searchText(QzPlatform::AsciiLower(QzLib::StringUtility::Trim(text))) {
    pinyinQuery = searchText;
    QzLib::StringUtility::Replace(pinyinQuery, " ", "");
    pinyinPossible = PinyinAlphabetOnly(pinyinQuery);
    initialsPossible = PinyinAlphabetOnly(searchText);
}

SearchSelectBase::SearchSelectBase(const SearchSelectBase& other) = default;
SearchSelectBase& SearchSelectBase::operator=(const SearchSelectBase& other) = default;
SearchSelectBase::~SearchSelectBase() = default;

void SearchSelectBase::operator()(CSongInfoBase* song) {
    if (!song) return;
    song->SetSearchHit(CheckSearchHit(song));
}

int SearchSelectBase::MarkAll(const std::vector<CSongInfoBase*>& songs) {
    // A long list's songs lie all over the heap, and matching one takes little
    // work once its search text is made: the time goes into waiting for memory.
    // So the songs a few places ahead are fetched early, in stages: the song,
    // then its search text and name, then the texts those point to.
    constexpr size_t kFar = 24, kMid = 16, kNear = 8;
    const size_t n = songs.size();
    int hits = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i + kFar < n) {
            if (const CSongInfoBase* s = songs[i + kFar]) {
                __builtin_prefetch(&s->songName);
                __builtin_prefetch(&s->album);
                __builtin_prefetch(&s->searchText);
            }
        }
        if (i + kMid < n) {
            if (const CSongInfoBase* s = songs[i + kMid]) {
                __builtin_prefetch(s->songName.data());
                __builtin_prefetch(s->artist.data());
                __builtin_prefetch(s->album.data());
                if (const SongSearchText* t = s->searchText)
                    for (size_t b = 0; b < sizeof *t; b += 64)
                        __builtin_prefetch(reinterpret_cast<const char*>(t) + b);
            }
        }
        if (i + kNear < n) {
            if (const CSongInfoBase* s = songs[i + kNear]) {
                if (const SongSearchText* t = s->searchText) {
                    for (const SongSearchField* f : {&t->name, &t->artist, &t->album}) {
                        __builtin_prefetch(f->source.data());
                        __builtin_prefetch(f->lowered.data());
                        __builtin_prefetch(f->pinyin.data());
                    }
                }
            }
        }
        CSongInfoBase* song = songs[i];
        if (!song) continue;
        (*this)(song);
        if (song->IsSearchHit()) ++hits;
    }
    return hits;
}

int SearchSelectBase::CheckSearchHit(CSongInfoBase* song) {
    if (searchText.empty()) return 0;
    // The song keeps each field's lowered text, initials and pinyin from one
    // search to the next; they are made again only for a field that changed.
    const SongSearchText& text = song->SearchText();
    if (FieldMatch(text.name)) return 1;
    if (FieldMatch(text.artist)) return 1;
    return FieldMatch(text.album);
}

int SearchSelectBase::RealCheck(const std::string& text, const std::string& sub) {
    return QzPlatform::MbsStr(text.c_str(), sub.c_str()) != nullptr ? 1 : 0;
}

int SearchSelectBase::FieldMatch(const SongSearchField& field) {
    if (RealCheck(field.lowered, searchText)) return 1;
    if (!pinyinPossible && !initialsPossible) return 0;

    // Each syllable begins with its initial, so a query whose first letter is
    // no initial of the field cannot start at a syllable: skip the full pinyin.
    if (pinyinPossible && field.HasInitial(static_cast<unsigned char>(pinyinQuery[0]))) {
        bool ignored = false;
        const int at = QzLib::utility::FindPinyin(field.pinyin.c_str(), pinyinQuery.c_str(), ignored);
        if (at >= 0) {
            // A pinyin hit counts only where a character's syllable begins.
            for (int offset : field.offsets) {
                if (offset == at) return 1;
                if (offset > at) break;
            }
        }
    }
    // The initials can hold the text only if they hold its first byte.
    return initialsPossible && field.HasInitial(static_cast<unsigned char>(searchText[0]))
               ? RealCheck(field.initials, searchText)
               : 0;
}
