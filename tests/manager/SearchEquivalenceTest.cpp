// A list keeps its songs' lowered text, initials and pinyin in one block from
// one search to the next, and the search scans that block for substrings.
// These tests hold the results to the literal matcher (romanise every field on
// every search, step through the text one character at a time) on random songs
// and queries, including songs whose fields change between searches and lists
// whose songs are reordered, replaced, added and removed.

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Pinyin.h"
#include "datadef/host/qzlib/StringUtility.h"
#include "datadef/host/qzlib/Xml.h"
#include "datadef/list/SongListBase.h"
#include "datadef/manager/SongListMgr.h"
#include "datadef/manager/SearchSelect.h"
#include "datadef/list/SearchText.h"
#include "datadef/host/qzlib/XmlFlatImpl.h"
#include "datadef/song/PlaySongInfo.h"
#include "datadef/song/SongFlatImpl.h"
#include "datadef/song/SongInfoBase.h"
#include "datadef/song/SongInfoLegacy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>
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

using QzLib::utility::PinyinText;

// What the helpers make of a field: initials, full pinyin, syllable starts,
// and the other readings of each unit.
struct Romanised {
    std::string initials, full;
    std::vector<int> offsets;
    std::vector<std::vector<std::string>> others;  // per unit
};

Romanised Romanise(const std::string& field, PinyinText kind) {
    Romanised r;
    char buffer[1024];
    int offsets[512];
    buffer[0] = '\0';
    QzLib::utility::GetFirstLetter(buffer, field.c_str(), offsets, 512, kind);
    buffer[1023] = '\0';
    r.initials = buffer;
    r.offsets.assign(offsets, offsets + std::min<size_t>(r.initials.size(), 512));
    buffer[0] = '\0';
    QzLib::utility::ChStringToPinyin(buffer, field.c_str(), 1024, kind);
    buffer[1023] = '\0';
    r.full = buffer;
    std::vector<uint16_t> records;
    char letters[1024], full[1024];
    QzLib::utility::GetFirstLetterAndPinyin(letters, offsets, 512, full, 1024, field.c_str(), kind,
                                            &records);
    r.others.resize(r.initials.size());
    for (size_t i = 0; i < records.size(); i += 2 + records[i + 1])
        for (uint16_t j = 0; j < records[i + 1]; ++j)
            r.others.at(records[i]).push_back(QzLib::utility::PinyinSyllable(records[i + 2 + j]));
    return r;
}

// From unit k on, with the query's first p letters spelled: can the units,
// each read by its own or an other reading, spell the rest, the last one
// perhaps in part, with at least one other reading (`other`) on the way?
bool LiteralSpell(const std::vector<std::vector<std::string>>& readings, size_t k,
                  const std::string& query, size_t p, bool other) {
    if (k >= readings.size()) return false;
    for (size_t i = 0; i < readings[k].size(); ++i) {
        const std::string& r = readings[k][i];
        const bool o = other || i > 0;
        const std::string rest = query.substr(p);
        if (rest.size() <= r.size()) {
            if (o && r.compare(0, rest.size(), rest) == 0) return true;
        } else if (rest.compare(0, r.size(), r) == 0 && LiteralSpell(readings, k + 1, query, p + r.size(), o)) {
            return true;
        }
    }
    return false;
}

bool LiteralOtherReadings(const Romanised& r, const std::string& query, const std::string& search) {
    // Full pinyin: each unit whose syllable is kept whole, its own reading first.
    std::vector<std::vector<std::string>> syllables;
    for (size_t k = 0; k < r.offsets.size(); ++k) {
        const size_t from = static_cast<size_t>(r.offsets[k]);
        if (from >= r.full.size() || (k + 1 == r.offsets.size() && r.offsets.size() == 512)) break;
        const size_t to = k + 1 < r.offsets.size() ? static_cast<size_t>(r.offsets[k + 1]) : r.full.size();
        syllables.push_back({r.full.substr(from, to - from)});
        for (const std::string& o : r.others[k]) syllables.back().push_back(o);
    }
    // Initials: the first letters of the other readings that differ from the own.
    std::vector<std::vector<std::string>> initials;
    for (size_t k = 0; k < r.initials.size(); ++k) {
        initials.push_back({std::string(1, r.initials[k])});
        for (const std::string& o : r.others[k])
            if (o[0] != r.initials[k]) initials.back().push_back(std::string(1, o[0]));
    }
    auto alnum = [](const std::string& t) {
        return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        });
    };
    for (size_t k = 0; k < syllables.size(); ++k)
        if (alnum(query) && LiteralSpell(syllables, k, query, 0, false)) return true;
    for (size_t k = 0; k < initials.size(); ++k)
        if (alnum(search) && LiteralSpell(initials, k, search, 0, false)) return true;
    return false;
}

bool LiteralField(const std::string& field, const std::string& search, PinyinText kind) {
    if (LiteralMbsStr(field.c_str(), search.c_str())) return true;
    std::string query = search;
    QzLib::StringUtility::Replace(query, " ", "");
    const Romanised r = Romanise(field, kind);
    bool flag = false;
    const int at = QzLib::utility::FindPinyin(r.full.c_str(), query.c_str(), flag);
    if (at >= 0) {
        for (size_t i = 0; i < r.offsets.size(); ++i) {
            if (r.offsets[i] == at) return true;
            if (r.offsets[i] > at) break;
        }
    }
    if (LiteralMbsStr(r.initials.c_str(), search.c_str()) != nullptr) return true;
    return LiteralOtherReadings(r, query, search);
}

bool LiteralHit(CSongInfoBase* song, const std::string& text) {
    const std::string search = Lower(QzLib::StringUtility::Trim(text));
    if (search.empty()) return false;
    return LiteralField(Lower(song->GetSongName()), search, PinyinText::Plain) ||
           LiteralField(Lower(song->GetArtist()), search, PinyinText::Names) ||
           LiteralField(Lower(song->GetAlbum()), search, PinyinText::Plain);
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
        const uint32_t which = Below(6);
        switch (which) {
            case 0: source = lowered; break;
            case 4:
            case 5: {
                // The pinyin or the initials with some characters read
                // otherwise, from a unit's start.
                const Romanised r = Romanise(lowered, Below(2) ? PinyinText::Names : PinyinText::Plain);
                if (r.initials.empty()) return "a";
                const size_t from = Below(static_cast<uint32_t>(r.initials.size()));
                for (size_t k = from; k < r.initials.size(); ++k) {
                    const size_t end = k + 1 < r.offsets.size() ? static_cast<size_t>(r.offsets[k + 1]) : r.full.size();
                    std::string reading = r.full.substr(std::min<size_t>(r.offsets[k], r.full.size()),
                                                        end - std::min<size_t>(r.offsets[k], end));
                    if (!r.others[k].empty() && Below(2))
                        reading = r.others[k][Below(static_cast<uint32_t>(r.others[k].size()))];
                    source += which == 4 ? reading : reading.substr(0, 1);
                }
                std::string q = source.substr(0, 1 + Below(12));
                return q.empty() ? "a" : q;
            }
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

// The same number of bytes, some of them different: a change that keeps the
// length (and so, for a long text, its storage).
std::string SameLength(Gen& g, std::string text) {
    for (char& c : text)
        if (g.Below(3) == 0) c = static_cast<char>('A' + g.Below(26));
    return text;
}

// One change to the songs of a list between two searches, through each way a
// song's texts are set or the list's songs are moved.
void Change(Gen& g, std::vector<CSongInfoBase*>& songs) {
    const auto any = [&] { return g.Below(static_cast<uint32_t>(songs.size())); };
    CSongInfoBase* s = songs[any()];
    const uint32_t what = g.Below(11);
    if (!s && what < 8) return;  // a null entry of a bare vector
    switch (what) {
        case 0: s->SetSongName(g.Field()); break;
        case 1: s->SetArtist(g.Field()); break;
        case 2: s->SetAlbum(g.Field()); break;
        case 3:
            if (const CSongInfoBase* from = songs[any()]) *s = *from;
            break;
        case 4: {
            QzLib::Xml::XmlNode node("so");
            node.SetAttr("name", g.Field());
            node.SetAttr("album", g.Field());
            s->LoadFromXml(QzLib::Xml::iterator(node));
            break;
        }
        case 5: {
            SONG_INFO info;
            info.songName = g.Field();
            info.author = g.Field();
            info.album = g.Field();
            s->LoadFromOldSongInfo(info);
            break;
        }
        case 6:
            s->SetSongName(SameLength(g, s->GetSongName()));
            s->SetAlbum(SameLength(g, s->GetAlbum()));
            break;
        case 7: {
            // The matcher sees the text up to its first NUL.
            std::string text = g.Field();
            text.insert(g.Below(static_cast<uint32_t>(text.size()) + 1), 1, '\0');
            s->SetArtist(text + g.Field());
            break;
        }
        case 8: std::swap(songs[any()], songs[any()]); break;
        case 9: {
            // A new song in the place of a freed one often gets its address.
            const size_t at = any();
            if (!songs[at]) break;
            delete songs[at];
            songs[at] = NewSong(g);
            break;
        }
        default: {
            const size_t a = any(), b = any();
            std::reverse(songs.begin() + std::min(a, b), songs.begin() + std::max(a, b));
        }
    }
}

// A search text drawn from a random song of `songs`.
std::string QueryFrom(Gen& g, const std::vector<CSongInfoBase*>& songs) {
    const CSongInfoBase* from = songs[g.Below(static_cast<uint32_t>(songs.size()))];
    if (!from) return "a";
    const std::string fields[] = {from->GetSongName(), from->GetArtist(), from->GetAlbum()};
    return g.Query(fields[g.Below(3)]);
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

    for (int round = 0; round < 200; ++round) {
        // Between searches: nothing (the block is used as it stands), one
        // change, or many; now and then songs are added or taken out.
        const int changes = round % 4 == 0 ? 0 : static_cast<int>(1 + g.Below(round % 3 ? 3 : 30));
        for (int k = 0; k < changes; ++k) Change(g, songs);
        if (round % 7 == 3) list.InsertOneSong(static_cast<int>(g.Below(300)), NewSong(g), 0);
        if (round % 11 == 5) {
            const size_t at = g.Below(static_cast<uint32_t>(songs.size()));
            delete songs[at];
            songs.erase(songs.begin() + static_cast<std::ptrdiff_t>(at));
        }
        std::string text = QueryFrom(g, songs);
        if (round == 50) text = std::string(1, '\0') + "x";  // a C string of nothing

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

TEST(SearchEquivalence, OneSongAndBareVectorsMatchTheLiteralMatcher) {
    // The matcher applied song by song, to a vector that is no list's (with
    // null entries), and with one kept block passed from one vector to another
    // and back.
    Gen g(23);
    std::vector<CSongInfoBase*> a, b;
    for (int i = 0; i < 120; ++i) a.push_back(i % 17 == 4 ? nullptr : NewSong(g));
    for (int i = 0; i < 80; ++i) b.push_back(NewSong(g));
    ListSearchIndex kept;
    for (int round = 0; round < 60; ++round) {
        std::vector<CSongInfoBase*>& songs = round % 3 == 2 ? b : a;
        if (round % 2) Change(g, songs);
        const std::string text = QueryFrom(g, songs);
        SearchSelectBase matcher(text);
        int expectedHits = 0;
        for (CSongInfoBase* s : songs) expectedHits += s && LiteralHit(s, text) ? 1 : 0;
        ASSERT_EQ(expectedHits, matcher.MarkAll(songs, round % 2 ? &kept : nullptr))
            << "search text [" << text << "]";
        for (CSongInfoBase* s : songs) {
            if (!s) continue;
            const int viaList = s->IsSearchHit();
            s->SetSearchHit(7);
            matcher(s);
            ASSERT_EQ(LiteralHit(s, text) ? 1 : 0, viaList) << "search text [" << text << "]";
            ASSERT_EQ(viaList, s->IsSearchHit()) << "search text [" << text << "]";
        }
    }
    for (CSongInfoBase* s : a) delete s;
    for (CSongInfoBase* s : b) delete s;
}

// Every search of a list compared with the literal matcher, song by song.
void ExpectLiteralMarks(CSongListMgr& mgr, CSongListBase& list, const std::string& text,
                        const char* what) {
    const std::vector<CSongInfoBase*>& songs = *list.GetSongInfoVector();
    int expectedHits = 0;
    for (CSongInfoBase* s : songs) expectedHits += LiteralHit(s, text) ? 1 : 0;
    ASSERT_EQ(expectedHits, mgr.SelectBySearch(&list, text)) << what << " [" << text << "]";
    for (size_t i = 0; i < songs.size(); ++i)
        ASSERT_EQ(LiteralHit(songs[i], text) ? 1 : 0, songs[i]->IsSearchHit())
            << what << ": song " << i << " [" << songs[i]->GetSongName() << "] search [" << text << "]";
}

TEST(SearchEquivalence, EveryWriterOfTheSearchedFieldsIsSeenByTheNextSearch) {
    // A list searched twice keeps a block that it trusts without reading the
    // songs again. Each way of changing a song's name, artist, album or flag
    // (or the song itself) must make the next search see the change: song 0,
    // which matched, stops matching, and song 1 starts to.
    const std::string text = "qzmark";
    std::vector<std::unique_ptr<CSongInfoBase>> parked;
    using Writer = std::function<void(std::vector<CSongInfoBase*>&, size_t, const std::string&)>;
    const auto playAssign = [](CSongInfoBase* s, const std::string& name) {
        CPlaySongInfo from;
        from.SetSongName(name);
        *static_cast<CPlaySongInfo*>(s) = from;
    };
    const struct {
        const char* what;
        Writer write;
    } writers[] = {
        {"SetSongName", [](auto& v, size_t i, const std::string& t) { v[i]->SetSongName(t); }},
        {"SetArtist", [](auto& v, size_t i, const std::string& t) { v[i]->SetArtist(t); }},
        {"SetAlbum", [](auto& v, size_t i, const std::string& t) { v[i]->SetAlbum(t); }},
        {"operator=", [](auto& v, size_t i, const std::string& t) {
             CSongInfoBase from;
             from.SetAlbum(t);
             *v[i] = from;
         }},
        {"a kind's operator=", [&](auto& v, size_t i, const std::string& t) { playAssign(v[i], t); }},
        {"LoadFromXml", [](auto& v, size_t i, const std::string& t) {
             QzLib::Xml::XmlNode node("so");
             node.SetAttr("artist", t);
             v[i]->LoadFromXml(QzLib::Xml::iterator(node));
         }},
        {"the plain-form reader", [](auto& v, size_t i, const std::string& t) {
             std::string piece = "<so name=\"" + t + "\"/>";
             QzLib::Xml::FlatScanner scanner;
             ASSERT_TRUE(scanner.Scan(&piece[0], piece.size()));
             QzSongXml::FlatReader::Load(*v[i], scanner.First());
         }},
        {"LoadFromOldSongInfo", [](auto& v, size_t i, const std::string& t) {
             SONG_INFO info;
             info.album = t;
             v[i]->LoadFromOldSongInfo(info);
         }},
        {"destroyed and made again at its address", [](auto& v, size_t i, const std::string& t) {
             // A new song where a freed one was, without any writer of the new
             // song counting: the old one's end must count.
             CPlaySongInfo* s = static_cast<CPlaySongInfo*>(v[i]);
             s->~CPlaySongInfo();
             new (s) CPlaySongInfo();
             s->SetSongName(t);
         }},
        {"SetSearchHit", [](auto& v, size_t i, const std::string&) { v[i]->SetSearchHit(i == 0 ? 0 : 1); }},
        {"a search of the same songs without the list's block",
         [](auto& v, size_t i, const std::string&) {
             if (i == 0) SearchSelectBase("zzzz").MarkAll(v);
         }},
        {"another song in its place", [&parked](auto& v, size_t i, const std::string& t) {
             // The song taken out lives on (elsewhere), so nothing counts.
             parked.emplace_back(v[i]);
             v[i] = new CPlaySongInfo();
             v[i]->SetSongName(t);
         }},
    };
    Gen g(31);
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    for (const auto& w : writers) {
        CSongListBase list;
        for (int i = 0; i < 40; ++i) {
            CSongInfoBase* s = new CPlaySongInfo();
            s->SetSongName(i == 0 ? "xQZMARKx" : g.Field());
            s->SetArtist(g.Field());
            s->SetAlbum(g.Field());
            list.InsertOneSong(-1, s, 0);
        }
        std::vector<CSongInfoBase*>& songs = *list.GetSongInfoVector();
        ExpectLiteralMarks(mgr, list, text, w.what);
        ExpectLiteralMarks(mgr, list, text, w.what);  // from the kept block
        ASSERT_EQ(1, songs[0]->IsSearchHit());
        w.write(songs, 0, "plain");
        w.write(songs, 1, "a" + text);
        for (const char* t : {"qzmark", "qzmark", "zhang", "qzmark", " ", "qzmark"}) {
            ExpectLiteralMarks(mgr, list, t, w.what);
            if (testing::Test::HasFatalFailure()) break;
        }
        int hits = 0;
        for (CSongInfoBase* s : songs) hits += s->IsSearchHit();
        EXPECT_GE(hits, 1) << w.what;
    }
}

TEST(SearchEquivalence, ThreadedSongsWrittenAndDestroyedElsewhereWhileSearching) {
    // As the loader and the list destroyer do: another thread makes, writes
    // and destroys songs (some of them searched before) while this one
    // searches its list. The change count is shared by both.
    Gen g(41);
    BaseListCreater factory;
    CSongListMgr mgr(&factory);
    CSongListBase mine, theirs;
    for (int i = 0; i < 200; ++i) {
        mine.InsertOneSong(-1, NewSong(g), 0);
        theirs.InsertOneSong(-1, NewSong(g), 0);
    }
    mgr.SelectBySearch(&theirs, "a");
    std::vector<CSongInfoBase*> handed;
    theirs.GetSongInfoVector()->swap(handed);
    std::atomic<bool> done{false};
    std::thread other([&handed, &done] {
        Gen h(43);
        for (int round = 0; round < 200; ++round) {
            CSongInfoBase* s = NewSong(h);
            s->SetSongName(h.Field());
            delete s;
        }
        for (CSongInfoBase* s : handed) {
            s->SetArtist("x");
            delete s;
        }
        done = true;
    });
    std::vector<CSongInfoBase*>& songs = *mine.GetSongInfoVector();
    for (int round = 0; round < 40 || !done; ++round) {
        if (round % 5 == 1) songs[g.Below(200)]->SetAlbum(g.Field());
        ExpectLiteralMarks(mgr, mine, QueryFrom(g, songs), "while another thread writes songs");
    }
    other.join();
}

}  // namespace

