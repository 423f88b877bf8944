// The search keeps each song's lowered text, initials and pinyin from one
// search to the next, and finds substrings with strstr. These tests hold the
// results to the literal matcher (romanise every field on every search, step
// through the text one character at a time) on random songs and queries,
// including songs whose fields change between searches.

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Pinyin.h"
#include "datadef/host/qzlib/StringUtility.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/song/SongInfoBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- the literal algorithm ---------------------------------------------------

bool LiteralIsLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

const char* LiteralMbsStr(const char* hay, const char* needle) {
    const size_t n = std::strlen(needle);
    if (n == 0) return hay;
    for (const char* p = hay; *p;) {
        if (std::strncmp(p, needle, n) == 0) return p;
        p += (LiteralIsLead(static_cast<unsigned char>(*p)) && p[1] != '\0') ? 2 : 1;
    }
    return nullptr;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool LiteralField(const std::string& field, const std::string& search) {
    if (LiteralMbsStr(field.c_str(), search.c_str())) return true;
    std::string query = search;
    QzLib::StringUtility::Replace(query, " ", "");
    char buffer[1024];
    int offsets[512];
    buffer[0] = '\0';
    QzLib::utility::GetFirstLetter(buffer, field.c_str(), offsets, 512);
    buffer[1023] = '\0';
    const std::string initials(buffer);
    buffer[0] = '\0';
    QzLib::utility::ChStringToPinyin(buffer, field.c_str(), 1024);
    buffer[1023] = '\0';
    bool flag = false;
    const int at = QzLib::utility::FindPinyin(buffer, query.c_str(), flag);
    if (at >= 0) {
        for (size_t i = 0; i < std::min<size_t>(initials.size(), 512); ++i) {
            if (offsets[i] == at) return true;
            if (offsets[i] > at) break;
        }
    }
    return LiteralMbsStr(initials.c_str(), search.c_str()) != nullptr;
}

bool LiteralHit(CSongInfoBase* song, const std::string& text) {
    const std::string search = Lower(QzLib::StringUtility::Trim(text));
    if (search.empty()) return false;
    return LiteralField(Lower(song->GetSongName()), search) ||
           LiteralField(Lower(song->GetArtist()), search) ||
           LiteralField(Lower(song->GetAlbum()), search);
}

// ---- random inputs -----------------------------------------------------------

struct Gen {
    std::mt19937 rng;
    explicit Gen(uint32_t seed) : rng(seed) {}
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng() % n); }

    // Common hanzi, rarer GBK symbols, Latin letters in both cases, digits,
    // blanks, punctuation and now and then a stray lead byte at the end.
    std::string Field() {
        std::string s;
        const int n = static_cast<int>(Below(9));
        for (int i = 0; i < n; ++i) {
            switch (Below(6)) {
                case 0:
                case 1:
                    s += static_cast<char>(0xB0 + Below(0x27));
                    s += static_cast<char>(0xA1 + Below(0x5E));
                    break;
                case 2: s += static_cast<char>((Below(2) ? 'a' : 'A') + Below(26)); break;
                case 3: s += static_cast<char>('0' + Below(10)); break;
                case 4: s += " -.!"[Below(4)]; break;
                default:
                    s += static_cast<char>(0x81 + Below(0x2F));
                    s += static_cast<char>(0x40 + Below(0xBE));
            }
        }
        if (Below(10) == 0) s += static_cast<char>(0xC4);
        return s;
    }

    // A piece of what a field's text, pinyin or initials hold, or noise.
    std::string Query(const std::string& field) {
        const std::string lowered = Lower(field);
        char buffer[1024];
        int offsets[512];
        std::string source;
        switch (Below(4)) {
            case 0: source = lowered; break;
            case 1:
                QzLib::utility::ChStringToPinyin(buffer, lowered.c_str(), 1024);
                source = buffer;
                break;
            case 2:
                QzLib::utility::GetFirstLetter(buffer, lowered.c_str(), offsets, 512);
                source = buffer;
                break;
            default: return Field();
        }
        if (source.empty()) return "a";
        const size_t at = Below(static_cast<uint32_t>(source.size()));
        std::string q = source.substr(at, 1 + Below(6));
        if (Below(4) == 0) q.insert(Below(static_cast<uint32_t>(q.size()) + 1), " ");
        if (Below(4) == 0) q = " " + q + " ";
        if (Below(3) == 0)
            for (char& c : q)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return q;
    }
};

CSongInfoBase* NewSong(Gen& g) {
    CSongInfoBase* s = new CSongInfoBase();
    s->SetSongName(g.Field());
    s->SetArtist(g.Field());
    s->SetAlbum(g.Field());
    return s;
}

TEST(SearchEquivalence, MbsStrFindsWhatTheCharacterWalkFinds) {
    Gen g(5);
    for (int round = 0; round < 20000; ++round) {
        const std::string hay = g.Field() + g.Field();
        std::string needle = hay.empty() ? g.Field() : hay.substr(g.Below(static_cast<uint32_t>(hay.size())), 1 + g.Below(4));
        if (g.Below(3) == 0) needle = g.Field().substr(0, 3);
        const char* expected = LiteralMbsStr(hay.c_str(), needle.c_str());
        const char* got = QzPlatform::MbsStr(hay.c_str(), needle.c_str());
        ASSERT_EQ(expected ? expected - hay.c_str() : -1, got ? got - hay.c_str() : -1)
            << "needle of " << needle.size() << " bytes in " << hay.size() << " bytes";
    }
}

TEST(SearchEquivalence, RepeatedSearchesMatchTheLiteralMatcherWhileFieldsChange) {
    Gen g(11);
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    CSongListBase list;
    for (int i = 0; i < 300; ++i) list.InsertOneSong(-1, NewSong(g), 0);
    std::vector<CSongInfoBase*>& songs = *list.GetSongInfoVector();

    for (int round = 0; round < 120; ++round) {
        // Change some fields between searches, through each way a song's
        // text is set: setters, copying another song, reading an XML node.
        for (int k = 0; k < 10; ++k) {
            CSongInfoBase* s = songs[g.Below(static_cast<uint32_t>(songs.size()))];
            switch (g.Below(5)) {
                case 0: s->SetSongName(g.Field()); break;
                case 1: s->SetArtist(g.Field()); break;
                case 2: s->SetAlbum(g.Field()); break;
                case 3: *s = *songs[g.Below(static_cast<uint32_t>(songs.size()))]; break;
                default: {
                    QzLib::Xml::XmlNode node("so");
                    node.SetAttr("name", g.Field());
                    node.SetAttr("album", g.Field());
                    s->LoadFromXml(QzLib::Xml::iterator(node));
                }
            }
        }
        const CSongInfoBase* from = songs[g.Below(static_cast<uint32_t>(songs.size()))];
        const std::string fields[] = {from->GetSongName(), from->GetArtist(), from->GetAlbum()};
        const std::string text = g.Query(fields[g.Below(3)]);

        int expectedHits = 0;
        std::vector<int> expected;
        for (CSongInfoBase* s : songs) {
            expected.push_back(LiteralHit(s, text) ? 1 : 0);
            expectedHits += expected.back();
        }
        ASSERT_EQ(expectedHits, mgr.SelectBySearch(&list, text)) << "search text [" << text << "]";
        for (size_t i = 0; i < songs.size(); ++i)
            ASSERT_EQ(expected[i], songs[i]->IsSearchHit())
                << "song " << i << " [" << songs[i]->GetSongName() << "|" << songs[i]->GetArtist()
                << "|" << songs[i]->GetAlbum() << "] search text [" << text << "]";
    }
}

}  // namespace
