// The plain-form reader against the XML parser on random pieces of song-file
// text, intact and damaged: whenever the reader takes a piece, the parser must
// parse the same piece into the same elements, attribute for attribute, and
// whenever the parser refuses a piece the reader must decline it.

#include "datadef/host/qzlib/XmlFlatImpl.h"
#include "support/XmlDump.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using QzLib::Xml::FlatElement;
using QzLib::Xml::FlatScanner;

namespace {

// The elements of a piece as the parser reads it (the way the piece reader
// hands a piece to it), or nothing when it refuses the piece.
bool ParseTree(std::string text, std::string& out) {
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(&text[0], text.size(), pugi::parse_default | pugi::parse_fragment,
                                 pugi::encoding_utf8))
        return false;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) qztest::Dump(n, out);
    return true;
}

// Returns whether the reader took the piece, after checking it against the
// parser.
bool Compare(FlatScanner& scanner, const std::string& piece) {
    std::string tree;
    const bool parsed = ParseTree(piece, tree);
    std::string text = piece;
    const bool taken = scanner.Scan(&text[0], text.size());
    if (!taken) {
        EXPECT_EQ(text, piece) << "a declined piece is left as it was";
        return false;
    }
    EXPECT_TRUE(parsed) << "taken but refused by the parser: " << piece;
    std::string flat;
    for (FlatElement e = scanner.First(); e.IsValid(); e = e.NextSibling())
        EXPECT_TRUE(qztest::Dump(e, flat)) << "lengths differ from the texts: " << piece;
    EXPECT_EQ(flat, tree) << piece;
    return true;
}

// Values: mostly plain, some with what the parser treats specially.
std::string RandomValue(std::mt19937& rng) {
    static const char* const kPlain[] = {
        "a", "Zq 9", "\xb2\xa5\xb7\xc5", "\x81\x5c", "&amp;", "&lt;", "&gt;", "&quot;", "&apos;",
        "&am", "&amp", "&bogus;", "&", "'", ">", " ", "/", "=", "\x01", "0123456789abcdefXYZ",
        "D:\\\xd2\xf4\xc0\xd6\\a.mp3",
    };
    static const char* const kSpecial[] = {"&#65;", "\"", "'", "<", "\t", "\n", "\r\n"};
    std::string s;
    const int n = static_cast<int>(rng() % 5);
    for (int i = 0; i < n; ++i)
        s += rng() % 24 ? kPlain[rng() % (sizeof kPlain / sizeof kPlain[0])]
                        : kSpecial[rng() % (sizeof kSpecial / sizeof kSpecial[0])];
    return s;
}

std::string RandomName(std::mt19937& rng) {
    static const char* const kNames[] = {"name", "artist", "sign1", "feeType", "a", "_x", ":n", "a-b.c", "x9"};
    static const char* const kOdd[] = {"9x", "\xb2\xa5", "-a"};
    return rng() % 30 ? kNames[rng() % (sizeof kNames / sizeof kNames[0])] : kOdd[rng() % 3];
}

// A blank run between tokens, usually one space.
std::string Blank(std::mt19937& rng) {
    static const char* const kBlanks[] = {" ", " ", " ", " ", " ", " ", "  ", "\t", "\n", "\r\n"};
    return kBlanks[rng() % (sizeof kBlanks / sizeof kBlanks[0])];
}

void RandomElement(std::mt19937& rng, int depth, std::string& out) {
    const std::string tag = rng() % 8 ? (depth ? "res" : "so") : RandomName(rng);
    out += '<';
    out += tag;
    const int attrs = static_cast<int>(rng() % 6);
    for (int a = 0; a < attrs; ++a) {
        out += Blank(rng);
        out += RandomName(rng);
        if (rng() % 10 == 0) out += Blank(rng);
        out += '=';
        if (rng() % 10 == 0) out += Blank(rng);
        const char quote = rng() % 4 ? '"' : '\'';
        out += quote;
        out += RandomValue(rng);
        out += quote;
    }
    if (rng() % 6 == 0) out += Blank(rng);
    const int children = depth < 3 ? static_cast<int>(rng() % 3) : 0;
    if (children == 0 && rng() % 3) {
        out += rng() % 2 ? " />" : "/>";
        return;
    }
    out += '>';
    for (int c = 0; c < children; ++c) {
        out += "\n\t\t";
        if (rng() % 12 == 0) out += "words & more";
        RandomElement(rng, depth + 1, out);
    }
    out += "\n\t</";
    out += tag;
    if (rng() % 8 == 0) out += Blank(rng);
    out += '>';
}

std::string RandomPiece(std::mt19937& rng) {
    std::string piece;
    const int n = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < n; ++i) {
        piece += "\n\t";
        RandomElement(rng, 0, piece);
    }
    return piece + "\n";
}

// Damage of the kinds that make the parser refuse a piece or read it
// otherwise.
void Damage(std::mt19937& rng, std::string& piece) {
    static const char* const kInserts[] = {
        "<!-- c -->", "<![CDATA[x]]>", "<?pi?>", "</so>", "<so>", "<", ">", "\"", "'", "=",
        "/", " ", "a", "\xb2", "&#20013;", "<1", "</", "x=\"1\"", "\x01",
    };
    const size_t at = piece.empty() ? 0 : rng() % piece.size();
    switch (rng() % 4) {
        case 0: piece.erase(at, 1 + rng() % 3); break;
        case 1: piece.insert(at, kInserts[rng() % (sizeof kInserts / sizeof kInserts[0])]); break;
        case 2: piece.insert(at, 1, '\0'); break;
        default: piece.resize(at); break;
    }
}

TEST(XmlFlatScanner, ReadsWhatTheParserReads) {
    std::mt19937 rng(20261223);
    FlatScanner scanner;
    int taken = 0, declined = 0;
    for (int trial = 0; trial < 30000; ++trial) {
        std::string piece = RandomPiece(rng);
        if (trial % 2) Damage(rng, piece);
        if (Compare(scanner, piece))
            ++taken;
        else
            ++declined;
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "trial " << trial;
            return;
        }
    }
    // Both outcomes are exercised in numbers.
    EXPECT_GT(taken, 3000);
    EXPECT_GT(declined, 3000);
}

TEST(XmlFlatScanner, PlainCases) {
    struct Case {
        const char* text;
        bool taken;
    };
    const Case cases[] = {
        {"\n\t<so name=\"a &amp; b\" artist='x &quot;y&quot;' />\n", true},
        {"<so a=\"1\"><res type=\"net\"/><res type = 'local' /></so>", true},
        {"<so a=\"1\"></so >", true},
        {"text only", true},
        {"", true},
        {"<so a=\"&#65;\"/>", false},      // character reference: left to the parser
        {"<so a=\"x\ty\"/>", false},       // a blank the parser changes
        {"<so a=\"x<y\"/>", false},
        {"<so a=\"1\"b=\"2\"/>", false},   // the parser refuses it
        {"<so a=\"1\">", false},           // not closed
        {"<so></os>", false},
        {"</so>", false},
        {"<so \xb2\xa5=\"1\"/>", false},   // a name beyond ASCII
        {"<!-- c --><so/>", false},
    };
    FlatScanner scanner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Compare(scanner, c.text), c.taken);
    }
    std::string text = "<so a=\"x &lt; y\" a=\"second\" n=\"42\"/>";
    ASSERT_TRUE(scanner.Scan(&text[0], text.size()));
    const FlatElement e = scanner.First();
    EXPECT_STREQ(e.FindAttr("a"), "x < y");  // the first of a repeated name
    EXPECT_EQ(e.FindAttr("b"), nullptr);
    int n = 0;
    unsigned missing = 7;
    EXPECT_EQ(e.GetAttr("n", n), 1);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(e.GetAttr("b", missing), 0);
    EXPECT_EQ(missing, 0u);
}

}  // namespace

// FindAttrs against FindAttr name by name, on elements whose attributes come in
// writing order, shuffled, repeated, left out, or only near a name (a prefix,
// another case, one byte longer).
TEST(XmlFlatScanner, FindAttrsFindsWhatFindAttrFinds) {
    static const char* const kNames[] = {"playsource", "isfavorite", "up", "SongExplain1",
                                         "SongExplain2", "lpss1", "lpss2", "lpmvs1", "lpmvs2"};
    static const char* const kOthers[] = {"name", "artist", "u", "upp", "Up", "lpss", "lpss12",
                                          "SongExplain", "album", "playsourcE"};
    const QzLib::Xml::FlatNameSet set(kNames);
    std::mt19937 rng(1818);
    FlatScanner scanner;
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<std::string> names;
        for (const char* n : kOthers)
            if (rng() % 3 == 0) names.push_back(n);
        for (const char* n : kNames)
            if (rng() % 2 == 0) names.push_back(n);
        if (rng() % 3 == 0) std::shuffle(names.begin(), names.end(), rng);
        for (int r = static_cast<int>(rng() % 3); r > 0 && !names.empty(); --r)
            names.insert(names.begin() + rng() % (names.size() + 1), names[rng() % names.size()]);
        std::string text = "<so";
        for (size_t i = 0; i < names.size(); ++i)
            text += " " + names[i] + "=\"v" + std::to_string(i) + "\"";
        text += "/>";
        SCOPED_TRACE(text);
        ASSERT_TRUE(scanner.Scan(&text[0], text.size()));
        const FlatElement e = scanner.First();
        const char* values[sizeof kNames / sizeof kNames[0]];
        e.FindAttrs(set, values);
        for (size_t k = 0; k < sizeof kNames / sizeof kNames[0]; ++k)
            EXPECT_EQ(values[k], e.FindAttr(kNames[k])) << kNames[k];
    }
}

// Limited to some positions, FindAttrs finds the first attribute of each name
// among those positions and every position from 64 on; elements of more than
// 64 attributes have some of their names past that bound.
TEST(XmlFlatScanner, FindAttrsAmongPositionsFindsTheFirstThere) {
    static const char* const kNames[] = {"isfavorite", "up", "SongExplain1", "lpss1", "lpss2"};
    static const char* const kOthers[] = {"name", "artist", "u", "upp", "lpss", "x1", "x2", "x3"};
    const size_t count = sizeof kNames / sizeof kNames[0];
    const QzLib::Xml::FlatNameSet set(kNames);
    std::mt19937 rng(6464);
    FlatScanner scanner;
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<std::string> names;
        const size_t size = trial % 4 == 0 ? 60 + rng() % 20 : rng() % 12;
        for (size_t i = 0; i < size; ++i)
            names.push_back(rng() % 3 == 0 ? kNames[rng() % count] : kOthers[rng() % 8]);
        const uint64_t among = trial % 5 == 0 ? ~uint64_t(0) : (uint64_t(rng()) << 32) ^ rng();
        std::string text = "<so";
        for (size_t i = 0; i < names.size(); ++i)
            text += " " + names[i] + "=\"v" + std::to_string(i) + "\"";
        text += "/>";
        SCOPED_TRACE(text + " among " + std::to_string(among));
        ASSERT_TRUE(scanner.Scan(&text[0], text.size()));
        const FlatElement e = scanner.First();
        const char* values[count];
        e.FindAttrs(set, values, among);
        for (size_t k = 0; k < count; ++k) {
            const char* expected = nullptr;
            for (size_t i = 0; i < e.AttrCount() && !expected; ++i)
                if ((i >= 64 || ((among >> i) & 1u)) && std::strcmp(e.Attrs()[i].name, kNames[k]) == 0)
                    expected = e.Attrs()[i].value;
            EXPECT_EQ(values[k], expected) << kNames[k];
        }
    }
}
