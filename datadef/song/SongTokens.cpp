// Quality tokens of a song: one token per quality level, merged as the host
// renews them.

#include "datadef/song/SongInfoBase.h"

#include "datadef/song/SongExtraImpl.h"
#include "datadef/song/TResInfo.h"

#include <ctime>

namespace {

// The index is the level minus 1, so "SD" at index 4 is level 5, which kFirstVideoLevel must keep
// matching.
const char* const kQualityKeys[] = {"L", "H", "S", "F", "SD", "HD", "FHD", "BD"};
constexpr int kQualityLevels = 8;
constexpr int kFirstVideoLevel = 5;

int32_t NowSeconds() {
    return static_cast<int32_t>(std::time(nullptr));
}

}  // namespace

std::string CSongInfoBase::GetTokenResKeyByQulity(int quality) {
    if (quality < 1 || quality > kQualityLevels)
        return std::string();
    return kQualityKeys[quality - 1];
}

int CSongInfoBase::GetQulityByTokenResKey(std::string key) {
    for (int level = 1; level <= kQualityLevels; ++level)
        if (key == kQualityKeys[level - 1])
            return level;
    // Level 0 lies below kFirstVideoLevel, so getAllTResIds lists a token with an unknown key
    // among the audio ones.
    return 0;
}

// A song without an extra record lends the vector of the never-changed empty one, so fetch it
// again after the first token is stored.
const std::vector<TokenResInfo>& CSongInfoBase::GetTokenResVec() const { return Rare().tokenRes; }

void CSongInfoBase::setQulityToken(const TokenResInfo& t) {
    std::vector<TokenResInfo>& tokenRes = RareToSet().tokenRes;
    for (const TokenResInfo& held : tokenRes)
        if (held.quality == t.quality)
            return;
    tokenRes.push_back(t);
}

void CSongInfoBase::setQulityToken(std::vector<TokenResInfo>& tokens, int clear) {
    if (clear) {
        // No record means no tokens, so none is made just to be emptied; tokenTime keeps its
        // value.
        if (extra)
            extra->tokenRes.clear();
        return;
    }
    // A song that knows no media codes (or only "none") learns them from the
    // tokens; the text form is left as it is.
    const size_t held = GetMediaCodeCount();
    if (!tokens.empty() && (held == 0 || (held == 1 && GetMediaCodeAt(0) == MC_NONE))) {
        // The text must be taken before StoreMediaCodes, because a song without a text of its own
        // derives it from the codes being replaced.
        std::string text;
        MediaCodesText(text);
        std::vector<eMediaCode> codes = GetMediaCode();
        for (const TokenResInfo& t : tokens)
            codes.push_back(t.mediaCode);
        StoreMediaCodes(codes.data(), codes.size());
        // The old text goes into the record only when the new codes no longer give it.
        ownCodesText = !IsCodesText(text.data(), text.size());
        if (ownCodesText)
            RareToSet().mediaCodesText = std::move(text);
    }
    if (tokens.empty())
        return;
    Extra& rare = RareToSet();
    std::vector<TokenResInfo>& tokenRes = rare.tokenRes;
    int32_t& tokenTime = rare.tokenTime;
    for (TokenResInfo& t : tokens) {
        // The merge matches by key, but the level is needed too: setQualityRes and getAllTResIds
        // go by it.
        t.quality = GetQulityByTokenResKey(t.qualityKey);
        TokenResInfo* found = nullptr;
        for (TokenResInfo& held : tokenRes) {
            if (held.qualityKey == t.qualityKey) {
                found = &held;
                break;
            }
        }
        if (!found) {
            tokenRes.push_back(t);
            // In a merge, only an added token or a changed token text restarts the time that
            // IsTokenResValid counts from.
            tokenTime = NowSeconds();
        } else if (found->token != t.token) {
            *found = t;
            tokenTime = NowSeconds();
        } else if (found->resInfo.url.empty() || found->resInfo.id.empty()) {
            // Same token: only fill in a resource record that was missing.
            *found = t;
        }
    }
}

void CSongInfoBase::setQualityRes(const TResInfo& r) {
    if (!extra)
        return;
    for (TokenResInfo& held : extra->tokenRes) {
        if (held.quality == r.quality) {
            held.resInfo = r;
            return;
        }
    }
}

TokenResInfo CSongInfoBase::getQulityMatchTokenRes(int quality, int higher, int orFirst) const {
    // With `higher`, quality 4 ("F") looks for level 5 ("SD"), so the step crosses from audio to
    // video.
    const int level = higher ? quality + 1 : quality;
    const std::string key = GetTokenResKeyByQulity(level);
    const std::vector<TokenResInfo>& tokenRes = Rare().tokenRes;
    for (const TokenResInfo& held : tokenRes)
        if (held.qualityKey == key)
            return held;
    if (orFirst && !tokenRes.empty())
        return tokenRes.front();
    return TokenResInfo();
}

bool CSongInfoBase::getExistResInfo(int quality, int video, TokenResInfo& out,
                                    int& foundQuality) const {
    const int lowest = video ? kFirstVideoLevel : 1;
    // Video from quality 7 tries 7, 6, 5; a start below the lowest level tries nothing and leaves
    // both outputs untouched.
    for (int q = quality; q >= lowest; --q) {
        // Without `orFirst` a missing level yields an empty token, whose empty resText sends the
        // search one level down.
        TokenResInfo t = getQulityMatchTokenRes(q, 0, 0);
        if (!t.resText.empty()) {
            out = t;
            foundQuality = q;
            return true;
        }
    }
    return false;
}

std::vector<TokenResInfo> CSongInfoBase::getAllTResIds(bool video) const {
    std::vector<TokenResInfo> out;
    for (const TokenResInfo& held : Rare().tokenRes)
        if ((held.quality >= kFirstVideoLevel) == video)
            out.push_back(held);
    return out;
}
