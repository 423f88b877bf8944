// The search matcher: plain text, full pinyin from a syllable start, initials.

#include "datadef/manager/SearchSelect.h"
#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Pinyin.h"
#include "datadef/host/qzlib/StringUtility.h"
#include "datadef/song/SongInfoBase.h"

#include <algorithm>
#include <string>

namespace {

// Room the pinyin helpers get: the full pinyin and initials of one field, and
// the syllable offsets of its characters.
constexpr int kPinyinBufferSize = 1024;
constexpr int kMaxOffsets = 512;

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

int SearchSelectBase::CheckSearchHit(CSongInfoBase* song) {
    if (searchText.empty()) return 0;
    if (FieldMatch(QzPlatform::AsciiLower(song->GetSongName()))) return 1;
    if (FieldMatch(QzPlatform::AsciiLower(song->GetArtist()))) return 1;
    return FieldMatch(QzPlatform::AsciiLower(song->GetAlbum()));
}

int SearchSelectBase::RealCheck(const std::string& text, const std::string& sub) {
    return QzPlatform::MbsStr(text.c_str(), sub.c_str()) != nullptr ? 1 : 0;
}

int SearchSelectBase::FieldMatch(const std::string& field) {
    if (RealCheck(field, searchText)) return 1;
    if (!pinyinPossible && !initialsPossible) return 0;

    char buffer[kPinyinBufferSize];
    int offsets[kMaxOffsets];
    buffer[0] = '\0';
    QzLib::utility::GetFirstLetter(buffer, field.c_str(), offsets, kMaxOffsets);
    buffer[kPinyinBufferSize - 1] = '\0';
    const std::string initials(buffer);

    // Each syllable begins with its initial, so a query whose first letter is
    // no initial of the field cannot start at a syllable: skip the full pinyin.
    if (pinyinPossible && initials.find(pinyinQuery[0]) != std::string::npos) {
        buffer[0] = '\0';
        QzLib::utility::ChStringToPinyin(buffer, field.c_str(), kPinyinBufferSize);
        buffer[kPinyinBufferSize - 1] = '\0';
        bool ignored = false;
        const int at = QzLib::utility::FindPinyin(buffer, pinyinQuery.c_str(), ignored);
        if (at >= 0) {
            // A pinyin hit counts only where a character's syllable begins.
            const size_t n = std::min(initials.size(), static_cast<size_t>(kMaxOffsets));
            for (size_t i = 0; i < n; ++i) {
                if (offsets[i] == at) return 1;
                if (offsets[i] > at) break;
            }
        }
    }
    return initialsPossible ? RealCheck(initials, searchText) : 0;
}
