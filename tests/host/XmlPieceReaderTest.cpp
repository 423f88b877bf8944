// The piece reader (XmlNode::ReadChildren) against LoadFile on random song
// files, intact and damaged: whenever it says it read a file, LoadFile must
// read the same file and find the same children; whenever it says the file is
// unreadable, LoadFile must fail too.

#include "datadef/host/qzlib/Xml.h"
#include "datadef/host/qzlib/XmlFlatImpl.h"
#include "support/TempDir.h"
#include "support/XmlDump.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using QzLib::Xml::iterator;
using QzLib::Xml::XmlNode;

namespace {

// Joins zero to five pieces, so an empty value is possible. The pieces mix double-byte characters,
// one with a backslash as its trail byte, with markup characters and with a text that looks like
// the start of a child on its own line. A reader that looks for child starts must not be misled by
// the latter inside a value.
std::string RandomText(std::mt19937& rng) {
    static const char* const kPieces[] = {
        "a",  "Zq", "\xb2\xa5\xb7\xc5", "\x81\x5c", "<",  ">",   "&",      "\"",      "'",
        "\n", "\t", "&#20013;",          "|",        " ",  "?",   "!",      "#",       "\n\t<so",
    };
    std::string s;
    const int n = static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) s += kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
    return s;
}

// A song file as the library writes it: root "so", one child per song with a
// few "res" children; about `bytes` long.
std::string RandomFile(std::mt19937& rng, size_t bytes, const std::string& path) {
    static const char* const kNames[] = {"name", "artist", "musicrid", "sign1", "x", "feeType"};
    XmlNode doc("so");
    XmlNode probe("so");
    // An estimate that counts values before escaping, so the saved file can be longer than asked.
    // An ampersand, for example, counts as one byte here but takes more in the file.
    size_t made = 0;
    while (made < bytes) {
        XmlNode song = doc.AppendChild(rng() % 20 ? "so" : "other");
        const int attrs = static_cast<int>(rng() % 8);
        for (int a = 0; a < attrs; ++a) {
            std::string value = RandomText(rng);
            made += value.size() + 12;
            // Names are drawn with repetition, and setting a name again replaces its value. A song
            // can therefore end with fewer attributes than drawn, though each draw still adds to
            // the estimate.
            song.SetAttr(kNames[rng() % 6], value);
        }
        const int children = static_cast<int>(rng() % 3);
        for (int c = 0; c < children; ++c) {
            XmlNode res = song.AppendChild("res");
            res.SetAttr("type", rng() % 2 ? "net" : "local");
            res.SetAttr("path", RandomText(rng));
            if (rng() % 10 == 0) res.AppendChild("deeper").SetAttr("v", "1");
            made += 40;
        }
        // Added for each song whatever it holds, so the loop also ends when a song gets neither
        // attributes nor children.
        made += 12;
    }
    EXPECT_TRUE(doc.SaveFile(path));
    // The bytes come back from disk, not from memory, so later damage starts from exactly what the
    // writer produced.
    return qztest::ReadFileBytes(path);
}

// Text that, put somewhere in a file, may or may not break it.
const char* const kInserts[] = {
    "<!-- c -->", "<![CDATA[x]]>", "<!DOCTYPE so>", "", "</so>",
    "<so>",       "&#20013;",      "&#x41;",        "\n\t<", "\n\t<x/>",
    "words",      "<?pi x?>",      "\"",            "<",     ">",
    "\n\t</so>",  "<so a='1'/>",   "&bogus;",       "\xEF\xBB\xBF", "\r\n",
};

// Returns a changed copy of the text. One choice in six leaves it intact; the others cut it,
// insert something, overwrite one byte, add something at either end, or alter the encoding name.
std::string Damage(std::mt19937& rng, std::string text) {
    const size_t at = text.empty() ? 0 : rng() % text.size();
    switch (rng() % 6) {
        case 0: return text;
        case 1: return text.substr(0, at);
        case 2: {
            // Index 3 is the position of the empty entry in the table above. If entries are added
            // before it, this test and the same one in DamageBetweenChildrenAtEveryKindOfCut must
            // move with it. The NUL needs the count-and-character constructor, because a C string
            // holding it would read as empty.
            const size_t k = rng() % (sizeof kInserts / sizeof kInserts[0]);
            // The empty entry stands for a NUL byte.
            const std::string insert = k == 3 ? std::string(1, '\0') : std::string(kInserts[k]);
            return text.insert(at, insert);
        }
        // The literal has eight characters to pick from. The octal escape stops before the x,
        // which is no octal digit, so index 6 is a NUL and index 7 the letter x.
        case 3: text[at] = "<>\"'&/\0x"[rng() % 8]; return text;
        case 4: return rng() % 2 ? "\xEF\xBB\xBF" + text : text + (rng() % 2 ? "<x/>" : " \n");
        default: {
            // The first match is the one in the declaration, because no text piece contains these
            // letters. Changing it to UTF-8 leaves GBK bytes under a wrong declaration, while the
            // lower-case form only changes the spelling.
            const size_t p = text.find("GBK");
            if (p != std::string::npos) text.replace(p, 3, rng() % 2 ? "UTF-8" : "gbk");
            return text;
        }
    }
}

// The children a reader hands over, dumped in order, whichever of its two
// callbacks gets them.
struct Collected {
    // One string per child in the order received, so comparing two of these vectors checks number,
    // order and content together.
    std::vector<std::string> dumps;
    const std::function<void(iterator&)> each = [this](iterator& it) {
        dumps.emplace_back();
        qztest::Dump(*it, dumps.back());
    };
    const std::function<void(const QzLib::Xml::FlatElement&)> flat =
        [this](const QzLib::Xml::FlatElement& e) {
            dumps.emplace_back();
            EXPECT_TRUE(qztest::Dump(e, dumps.back()));
        };
    // Declaring the deleted copy constructor suppresses the implicit default one, so it has to be
    // asked for.
    Collected() = default;
    Collected(const Collected&) = delete;  // the callbacks capture this object
};

// 1, 0 or -1 as ReadChildren answered, after checking the answer against
// LoadFile, and ReadChildrenFlat's against ReadChildren's.
int CompareWithLoadFile(const std::string& path) {
    Collected tree;
    const int answer = XmlNode::ReadChildren(path, "so", tree.each);
    const std::vector<std::string>& pieces = tree.dumps;
    Collected plain;
    // This form may pass a child to either callback. Both append to the same vector, so the order
    // is kept however the children are divided between them.
    const int plainAnswer = QzLib::Xml::ReadChildrenFlat(path, "so", plain.each, plain.flat);
    EXPECT_EQ(plainAnswer, answer);
    if (answer == 1) {
        EXPECT_EQ(plain.dumps, pieces);
    }
    // The same bytes from memory: the same answer and children.
    const std::string bytes = qztest::ReadFileBytes(path);
    Collected fromText;
    const int textAnswer = QzLib::Xml::ReadChildrenFlatFromText(bytes.data(), bytes.size(), "so",
                                                                fromText.each, fromText.flat);
    // The answer for the bytes in memory is held against the file's only when the file did not
    // give 0.
    if (answer != 0) {
        EXPECT_EQ(textAnswer, answer);
    }
    if (answer == 1) {
        EXPECT_EQ(fromText.dumps, pieces);
    }
    XmlNode whole;
    const bool loaded = whole.LoadFile(path) && whole.IsValid();
    if (answer == 0) {
        EXPECT_FALSE(loaded);
    }
    // An answer of -1 claims nothing about LoadFile, so nothing more can be checked. Only 1
    // promises that the whole-file load succeeds with the same root and children.
    if (answer != 1) return answer;
    EXPECT_TRUE(loaded) << whole.LastError();
    EXPECT_EQ(whole.TagName(), "so");
    std::vector<std::string> children;
    for (iterator it = whole.ChildBegin(); it != whole.ChildEnd(); ++it) {
        children.emplace_back();
        qztest::Dump(*it, children.back());
    }
    EXPECT_EQ(pieces, children);
    return answer;
}

TEST(XmlPieceReader, ReadsWhatLoadFileReads) {
    qztest::TempDir dir;
    // The fixed seed makes every run produce the same files, so a trial number from a failure
    // message is enough to find the case again.
    std::mt19937 rng(7031);
    const std::string path = dir.file("list.pl");
    int read = 0, unreadable = 0, undecided = 0;
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        // Ten small files come first, then files built to an estimate between 200000 and 1099999
        // bytes.
        const size_t size = trial < 10 ? 2000 : 200000 + rng() % 900000;
        const std::string text = Damage(rng, RandomFile(rng, size, path));
        qztest::WriteFileBytes(path, text);

        const int answer = CompareWithLoadFile(path);
        if (::testing::Test::HasFailure()) return;
        // Each comparison adds 0 or 1, so the three counters together account for every trial.
        read += answer == 1;
        unreadable += answer == 0;
        undecided += answer == -1;
    }
    // Most files are intact or harmlessly damaged and read in pieces; a file
    // that cannot be opened is unreadable.
    EXPECT_GT(read, 15);
    EXPECT_GT(undecided, 5);
    EXPECT_EQ(XmlNode::ReadChildren(dir.file("missing.pl"), "so", [](iterator&) {}), 0);
    // Damaged content must lead to 1 or -1; among these cases only the missing file above gives 0.
    EXPECT_EQ(unreadable, 0);
}

TEST(XmlPieceReader, DamageBetweenChildrenAtEveryKindOfCut) {
    qztest::TempDir dir;
    std::mt19937 rng(99);
    const std::string path = dir.file("list.pl");
    const std::string text = RandomFile(rng, 700000, path);
    for (size_t k = 0; k < sizeof kInserts / sizeof kInserts[0]; ++k) {
        const std::string insert = k == 3 ? std::string(1, '\0') : std::string(kInserts[k]);
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(std::to_string(k) + "/" + std::to_string(n));
            // Just before a child in the second half, or inside its start tag.
            size_t at = text.find("\n\t<", text.size() / 2 + rng() % (text.size() / 3));
            // The search starts between one half and five sixths of the text, which leaves at
            // least a sixth of it in which to find a match.
            ASSERT_NE(at, std::string::npos);
            // Counted from the line break of a match that starts a song, offset 0 is before the
            // break, 2 is directly before the angle bracket, and 5 is just behind the two-letter
            // tag name, inside the start tag.
            at += n == 0 ? 0 : n == 1 ? 2 : 5;
            std::string damaged = text;
            qztest::WriteFileBytes(path, damaged.insert(at, insert));
            // The answer itself is not fixed here, since some inserts are harmless and others are
            // not. The checks inside the call are the test.
            CompareWithLoadFile(path);
        }
    }
}

TEST(XmlPieceReader, LeavesOtherRootsAndFormsToLoadFile) {
    qztest::TempDir dir;
    const std::string path = dir.file("f.xml");
    const char* const texts[] = {
        "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<pl>\n\t<so />\n</pl>\n",
        "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<so />\n",
        "\xEF\xBB\xBF<so>\n\t<so name=\"a\" />\n</so>\n",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<so>\n\t<so name=\"a\" />\n</so>\n",
        "<!-- note -->\n<so>\n\t<so name=\"a\" />\n</so>\n",
        "<so>\n\t<so name=\"a\" />\n</so>\n<!-- after -->\n",
        // No declared encoding: only the whole text tells UTF-8 from GBK.
        "<so>\n\t<so name=\"a\" />\n</so>\n",
        "<?xml version=\"1.0\"?>\n<so>\n\t<so name=\"a\" />\n</so>\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        qztest::WriteFileBytes(path, text);
        EXPECT_EQ(XmlNode::ReadChildren(path, "so", [](iterator&) {}), -1);
    }
    // The counterpart to the list above: a declared GBK file with the expected root and children
    // is read in pieces, so the answers of -1 come from the forms listed.
    qztest::WriteFileBytes(path, "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
                                 "<so>\n\t<so name=\"a\" />\n\t<so name=\"b\" />\n</so>\n");
    int n = 0;
    EXPECT_EQ(XmlNode::ReadChildren(path, "so", [&](iterator&) { ++n; }), 1);
    EXPECT_EQ(n, 2);
}

// ---------------------------------------------------------------------------
// Tolerant reads (SalvageChildrenFlat).

// The children a tolerant read hands over, and its answer and counts.
struct Salvaged {
    Collected got;
    QzLib::Xml::SalvageCounts counts;
    int answer = 0;
};

// Fills the caller's object because its Collected member cannot be copied. The count of children
// read must match the children handed over in every use, whatever the damage.
void Salvage(const std::string& path, Salvaged& out) {
    out.answer = QzLib::Xml::SalvageChildrenFlat(path, "so", out.got.each, out.got.flat, out.counts);
    EXPECT_EQ(out.counts.read, out.got.dumps.size());
}

// One pass is enough, as taking the earliest match leaves the most room for the rest. With part a,
// c and whole a, b, c, k becomes 1 at a, stays at b and reaches 2 at c. With part c, a it stops at
// 1, so a changed order is rejected. An empty part is accepted.
bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    size_t k = 0;
    for (const std::string& w : whole)
        if (k < part.size() && part[k] == w) ++k;
    return k == part.size();
}

TEST(XmlSalvage, IntactFilesGiveEveryChildAndDamageOnlyLosesSome) {
    qztest::TempDir dir;
    std::mt19937 rng(2207);
    const std::string path = dir.file("list.pl");
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::string text = RandomFile(rng, trial < 10 ? 3000 : 300000, path);
        Collected whole;
        ASSERT_EQ(XmlNode::ReadChildren(path, "so", whole.each), 1);
        Salvaged intact;
        Salvage(path, intact);
        EXPECT_EQ(intact.answer, 1);
        EXPECT_EQ(intact.got.dumps, whole.dumps);
        EXPECT_EQ(intact.counts.skipped, 0u);

        // Damage between children (no line break in it) or a cut anywhere:
        // only some children go, none changes and none appears.
        std::string damaged = text;
        for (int k = 0; k < 4; ++k) {
            // Just after the end of a child (or of the root's start tag).
            size_t at = damaged.find(">\n\t<", rng() % damaged.size());
            while (at != std::string::npos && damaged[at + 4] == '/') at = damaged.find(">\n\t<", at + 1);
            // Matches followed by a slash were passed over above, because they are the end tag of
            // a song that has children, and an insert there would land inside that song. When no
            // place is left after the random start, this round inserts nothing.
            if (at == std::string::npos) continue;
            std::string insert = kInserts[rng() % (sizeof kInserts / sizeof kInserts[0])];
            // An insert that starts a new line with an element would pass for a genuine child, and
            // the check that no child appears would no longer hold.
            for (char& c : insert)
                if (c == '\n') c = ' ';
            damaged.insert(at + 1, insert);
        }
        // The cut may fall inside a child or leave nothing at all. The answer is still expected to
        // be 1, as it is for the empty file in the next test.
        if (trial % 3 == 0) damaged.resize(rng() % damaged.size());
        qztest::WriteFileBytes(path, damaged);
        Salvaged after;
        Salvage(path, after);
        EXPECT_EQ(after.answer, 1);
        EXPECT_TRUE(IsSubsequence(after.got.dumps, whole.dumps));

        if (::testing::Test::HasFailure()) return;
    }
}

TEST(XmlSalvage, FormsAndOtherKindsOfFile) {
    qztest::TempDir dir;
    const std::string path = dir.file("f.pl");
    struct Case {
        const char* what;
        std::string text;
        int answer;
        std::vector<std::string> names;  // "name" of each child handed over
        size_t skipped;
    };
    const std::string big(17u << 20, 'x');
    // The same character is written as UTF-8 bytes and as a character reference, and each time
    // must arrive as the same two GBK bytes. A start tag cut off at the end counts as one skipped
    // child, and so does the long damaged stretch, including the song lost in it.
    const Case cases[] = {
        {"another root", "<?xml version=\"1.0\"?>\n<pl n=\"x\">\n\t<so name=\"a\"/>\n", -1, {}, 0},
        {"UTF-16", std::string("\xFF\xFE<\0s\0o\0>\0", 8), -1, {}, 0},
        {"UTF-8, declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<so>\n\t<so name=\"\xE4\xB8\xAD\"/>\n\t<so",
         1, {"\xD6\xD0"}, 1},
        {"UTF-8, marked", "\xEF\xBB\xBF<so>\n\t<so name=\"\xE4\xB8\xAD\"/>\n</so>", 1, {"\xD6\xD0"}, 0},
        {"a character reference, for the parser", "<so>\n\t<so name=\"&#20013;\"/>\n\t<so name=\"b\"", 1,
         {"\xD6\xD0"}, 1},
        {"other indents", "<so>\n  <so name=\"a\">\n    <res type=\"x\"/>\n  </so>\n  <so name=\"b\"/>", 1,
         {"a", "b"}, 0},
        {"songs after a long stretch of damage",
         "<so>\n\t<so name=\"a\"/>" + big + "<so name=\"lost\"/>\n\t<so name=\"b\"/>\n</so>\n", 1,
         {"a", "b"}, 1},
        {"an empty file", "", 1, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::WriteFileBytes(path, c.text);
        std::vector<std::string> names;
        QzLib::Xml::SalvageCounts counts;
        const int answer = QzLib::Xml::SalvageChildrenFlat(
            path, "so",
            [&](iterator& it) {
                std::string n;
                it->GetAttr("name", n);
                names.push_back(n);
            },
            [&](const QzLib::Xml::FlatElement& e) {
                const char* n = e.FindAttr("name");
                // A child without the attribute adds an empty name instead of being left out, so
                // the list keeps one entry per child.
                names.push_back(n ? n : "");
            },
            counts);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(counts.skipped, c.skipped);
    }
    // The temporary counts object lives until the end of the full expression, which covers the
    // call. The empty flat callback is not invoked, since a file that cannot be opened yields no
    // child.
    EXPECT_EQ(QzLib::Xml::SalvageChildrenFlat(dir.file("missing.pl"), "so", [](iterator&) {}, {},
                                              *std::make_unique<QzLib::Xml::SalvageCounts>()),
              0);
}

}  // namespace
