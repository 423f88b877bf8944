/*
 * Exercises the XmlNode handle and its document from building and editing through saving, loading
 * and reading back, with GBK as the encoding of the text a caller sees. Most tests build a
 * document or parse a literal, then compare attributes, saved bytes or child order with fixed
 * expectations. An XmlNode made from an empty name stands for nothing until a load succeeds, so it
 * serves both as the target of loads and as the invalid case. Conversion from other encodings, the
 * choice of the declared encoding and its validation are checked on raw bytes. The failed-save
 * test replaces the process-wide platform environment, so its guard has to end before the
 * environment it installed does.
 */
#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Xml.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <errno.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using QzLib::Xml::iterator;
using QzLib::Xml::XmlNode;

namespace {

// "播放列表" and characters whose trail byte is "\\" (0x5C), "|" (0x7C) or a
// capital letter, which a byte-wise treatment would break.
const std::string kGbkName = "\xb2\xa5\xb7\xc5\xc1\xd0\xb1\xed";
const std::string kGbkTrails = "\x81\x5c\x81\x7c\xb0\x41\xfe\x4f";

// Lists the attributes as name and value pairs in the order the node enumerates them, so a
// comparison checks order as well as content. The lambda captures nothing and reaches the vector
// through the context pointer; its result of 0 asks for the next attribute.
std::vector<std::pair<std::string, std::string>> Attributes(const XmlNode& node) {
    std::vector<std::pair<std::string, std::string>> out;
    node.EnumAttribute(
        [](void* ctx, const char* name, const char* value) {
            static_cast<std::vector<std::pair<std::string, std::string>>*>(ctx)->emplace_back(name, value);
            return 0;
        },
        &out);
    return out;
}

TEST(XmlNode, GbkAttributeValuesRoundTripByteForByte) {
    qztest::TempDir dir;
    // An XML parser turns a raw tab or line break inside an attribute value into a space. The
    // value holding them therefore returns unchanged only if the writer escapes them.
    const std::vector<std::string> values = {
        kGbkName,
        kGbkTrails,
        "a&b<c>d\"e'f",
        "tab\there\nline\rcr",
        std::string("\xd6\xdc\xbd\xdc\xc2\xd7 - ") + kGbkName,
        "",
    };
    XmlNode root("so");
    for (size_t i = 0; i < values.size(); ++i)
        root.AppendChild("so")._SetAttr("v", values[i]);
    root._SetAttr(kGbkName, kGbkTrails);  // a GBK attribute name too
    ASSERT_TRUE(root.SaveFile(dir.file("list.pl")));

    const std::string bytes = qztest::ReadFileBytes(dir.file("list.pl"));
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"GBK\"?>", 0), 0u);
    EXPECT_NE(bytes.find(kGbkName), std::string::npos);  // raw GBK, not escaped

    XmlNode loaded("");
    ASSERT_TRUE(loaded.LoadFile(dir.file("list.pl")));
    ASSERT_TRUE(loaded.IsValid());
    EXPECT_EQ(loaded.TagName(), "so");
    std::vector<XmlNode> children = loaded.FindChildren("so");
    // Has to stop the test on failure, because the loop below indexes both vectors with the same
    // counter.
    ASSERT_EQ(children.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // A starting text that no value equals shows that the empty value was really assigned, and
        // not merely left as it was.
        std::string got = "unset";
        EXPECT_TRUE(children[i]._GetAttr("v", got));
        EXPECT_EQ(got, values[i]) << "value " << i;
    }
    std::string got;
    EXPECT_TRUE(loaded.GetAttr(kGbkName, got));
    EXPECT_EQ(got, kGbkTrails);

    // What was read back saves to the same bytes.
    ASSERT_TRUE(loaded.SaveFile(dir.file("again.pl")));
    EXPECT_EQ(qztest::ReadFileBytes(dir.file("again.pl")), bytes);
}

TEST(XmlNode, AttributesKeepTheOrderSetAndReplaceInPlace) {
    qztest::TempDir dir;
    XmlNode root("so");
    root.SetAttr("zeta", 1);
    root.SetAttr("alpha", 2);
    root.SetAttr("mid", 3);
    root.SetAttr("alpha", "two");  // replaced where it stands
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"zeta", "1"}, {"alpha", "two"}, {"mid", "3"}};
    EXPECT_EQ(Attributes(root), expected);

    ASSERT_TRUE(root.SaveFile(dir.file("a.xml")));
    XmlNode loaded("");
    ASSERT_TRUE(loaded.LoadFile(dir.file("a.xml")));
    EXPECT_EQ(Attributes(loaded), expected);
}

TEST(XmlNode, EnumAttributeStopsWhenTheCallbackAsks) {
    XmlNode root("so");
    root.SetAttr("a", 1);
    root.SetAttr("b", 2);
    root.SetAttr("c", 3);
    int calls = 0;
    // The counter reaches 2 on the second attribute, the callback returns 1, and the enumeration
    // ends with that result. The third attribute is not visited.
    EXPECT_EQ(root.EnumAttribute([](void* ctx, const char*, const char*) { return ++*static_cast<int*>(ctx) == 2 ? 1 : 0; }, &calls), 1);
    EXPECT_EQ(calls, 2);
    // An invalid handle has nothing to enumerate and gives 0, the same result as an enumeration
    // that ran to its end.
    EXPECT_EQ(XmlNode("").EnumAttribute([](void*, const char*, const char*) { return 0; }, nullptr), 0);
}

TEST(XmlNode, AbsentAttributeResultsOfEveryGetForm) {
    XmlNode node("so");
    node.SetAttr("present", 5);

    // Both starting values differ from what a cleared variable would hold, so the checks can tell
    // a value left alone from one reset. The string forms keep it just as the int form does.
    int i = 77;
    std::string s = "kept";
    std::string raw = "kept";
    EXPECT_EQ(node.GetAttr("absent", i), 0);
    EXPECT_EQ(i, 77);  // the int form leaves the value
    EXPECT_EQ(node.GetAttr("absent", s), 0);
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(node._GetAttr("absent", raw), 0);
    EXPECT_EQ(raw, "kept");

    // Unlike the int and string forms, these clear the variable when the attribute is absent. They
    // start out nonzero so that the clearing shows. Callers relying on a preset default get it
    // only from the int and string forms.
    unsigned int u = 9;
    uint32_t u32 = 9;
    long l = 9;
    int64_t i64 = 9;
    uint64_t u64 = 9;
    unsigned long long ull = 9;
    bool b = true;
    EXPECT_EQ(node.GetAttr("absent", u), 0);
    EXPECT_EQ(node.GetAttr("absent", u32), 0);
    EXPECT_EQ(node.GetAttr("absent", l), 0);
    EXPECT_EQ(node.GetAttr("absent", i64), 0);
    EXPECT_EQ(node.GetAttr("absent", u64), 0);
    EXPECT_EQ(node.GetAttr("absent", ull), 0);
    EXPECT_EQ(node.GetAttr("absent", b), 0);
    EXPECT_EQ(u, 0u);
    EXPECT_EQ(u32, 0u);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(i64, 0);
    EXPECT_EQ(u64, 0u);
    EXPECT_EQ(ull, 0u);
    EXPECT_FALSE(b);

    // An invalid handle answers every form as absent.
    XmlNode none("");
    i = 77;
    EXPECT_EQ(none.GetAttr("present", i), 0);
    EXPECT_EQ(i, 77);
    EXPECT_EQ(none.GetAttr("present", u64), 0);
    EXPECT_EQ(none._SetAttr("x", "1"), 0);
}

// An unscoped enumeration for the generic setter, which is expected to write its number, 7, and
// not its name.
enum TestCode { kCodeSeven = 7 };

TEST(XmlNode, GenericSetAttrWritesDecimalText) {
    XmlNode node("so");
    // The array is longer than its text, so the expected result also shows that writing stops at
    // the first NUL and does not take all eight bytes.
    char array[8] = "arr";
    const char* pointer = "ptr";
    node.SetAttr("t", true);
    node.SetAttr("f", false);
    node.SetAttr("neg", -5);
    // The extreme values check signedness and width: a 32-bit maximum treated as signed would come
    // out as -1.
    node.SetAttr("u32", UINT32_MAX);
    node.SetAttr("i32", INT32_MIN);
    node.SetAttr("u64", UINT64_MAX);
    node.SetAttr("arr", array);
    node.SetAttr("ptr", pointer);
    node.SetAttr("lit", "1");
    node.SetAttr(std::string("str"), std::string("s"));
    node.SetAttr("enum", kCodeSeven);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"t", "1"},           {"f", "0"},
        {"neg", "-5"},        {"u32", "4294967295"},
        {"i32", "-2147483648"}, {"u64", "18446744073709551615"},
        {"arr", "arr"},       {"ptr", "ptr"},
        {"lit", "1"},         {"str", "s"},
        {"enum", "7"}};
    EXPECT_EQ(Attributes(node), expected);
}

TEST(XmlNode, GetFormsParseDecimalText) {
    XmlNode node("so");
    node._SetAttr("big", "4294967295");
    node._SetAttr("neg", "-1");
    node._SetAttr("u64", "18446744073709551615");
    // The result of the get forms tells whether the attribute is present, not whether it is a
    // number. This text therefore gives 1 with the value 0, and the variable's earlier 5 is
    // overwritten.
    node._SetAttr("text", "abc");
    node._SetAttr("zero", "0");
    node._SetAttr("one", "1");
    node._SetAttr("true", "true");
    node._SetAttr("spaced", " 42");

    int i = 0;
    EXPECT_EQ(node.GetAttr("big", i), 1);
    EXPECT_EQ(i, -1);  // the 32 bits of an unsigned field
    EXPECT_EQ(node.GetAttr("spaced", i), 1);
    EXPECT_EQ(i, 42);
    i = 5;
    EXPECT_EQ(node.GetAttr("text", i), 1);
    EXPECT_EQ(i, 0);

    // A negative text wraps to the unsigned type, so -1 becomes the largest 32-bit value.
    uint32_t u = 0;
    EXPECT_EQ(node.GetAttr("neg", u), 1);
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_EQ(node.GetAttr("big", u), 1);
    EXPECT_EQ(u, 4294967295u);

    uint64_t u64 = 0;
    EXPECT_EQ(node.GetAttr("u64", u64), 1);
    EXPECT_EQ(u64, UINT64_MAX);
    // Around the 64-bit limit: exact below it, saturated past it.
    const struct {
        // The last two rows need care. The long run of zeros has more digits than a 64-bit number
        // can have but is only 42, so overflow cannot be judged by length. In the negative row the
        // digits saturate at the maximum first, and negating that modulo 2 to the 64th gives 1.
        const char* text;
        uint64_t value;
    } limits[] = {
        {"9999999999999999999", 9999999999999999999ull},
        {"18446744073709551614", UINT64_MAX - 1},
        {"18446744073709551616", UINT64_MAX},
        {"99999999999999999999999", UINT64_MAX},
        {"000000000000000000000000042", 42},
        {"-18446744073709551616", 1},
    };
    for (const auto& c : limits) {
        node._SetAttr("limit", c.text);
        EXPECT_EQ(node.GetAttr("limit", u64), 1);
        EXPECT_EQ(u64, c.value) << c.text;
    }
    long l = 0;
    EXPECT_EQ(node.GetAttr("big", l), 1);
    if (sizeof(long) == 8) {
        EXPECT_EQ(static_cast<long long>(l), 4294967295LL);
    } else {
        EXPECT_EQ(l, -1L);  // a 32-bit long (Windows) keeps the low 32 bits, as int does
    }
    EXPECT_EQ(node.GetAttr("neg", l), 1);
    EXPECT_EQ(l, -1L);

    // The variable is set to the opposite before a check where needed, so a form that left it
    // unchanged would fail.
    bool b = true;
    EXPECT_EQ(node.GetAttr("zero", b), 1);
    EXPECT_FALSE(b);
    EXPECT_EQ(node.GetAttr("one", b), 1);
    EXPECT_TRUE(b);
    b = false;
    EXPECT_EQ(node.GetAttr("true", b), 1);
    EXPECT_TRUE(b);
}

TEST(XmlNode, HandlesShareTheirDocument) {
    qztest::TempDir dir;
    XmlNode root("so");
    XmlNode child = root.AppendChild("pl");
    XmlNode alias = child;  // a copy stands on the same element
    alias.SetAttr("name", kGbkName);
    XmlNode grandchild = child.AppendChild("so");
    grandchild.SetAttr("rid", 12);
    {
        // The copy is gone at the end of the block, but the element it appended belongs to the
        // shared document and must still appear in the saved file.
        XmlNode rootCopy = root;
        rootCopy.AppendChild("later");
    }
    EXPECT_TRUE(alias == child);

    // Handles outlive the handle that made the document.
    XmlNode kept = child;
    // Drops the handle that created the document. The child handles have to keep the document
    // alive, or the calls after this would use freed memory.
    root = XmlNode("");
    ASSERT_TRUE(kept.IsValid());

    // Saving through any handle writes the whole document.
    ASSERT_TRUE(grandchild.SaveFile(dir.file("shared.xml")));
    XmlNode loaded("");
    ASSERT_TRUE(loaded.LoadFile(dir.file("shared.xml")));
    XmlNode pl = loaded.FirstChildren("pl");
    ASSERT_TRUE(pl.IsValid());
    std::string name;
    EXPECT_TRUE(pl.GetAttr("name", name));
    EXPECT_EQ(name, kGbkName);
    int rid = 0;
    EXPECT_TRUE(pl.FirstChildren("so").GetAttr("rid", rid));
    EXPECT_EQ(rid, 12);
    EXPECT_TRUE(loaded.FirstChildren("later").IsValid());
    // A name without a match gives an invalid handle, which callers have to test with IsValid.
    EXPECT_FALSE(loaded.FirstChildren("missing").IsValid());
}

TEST(XmlNode, ChildIterationVisitsElementsInDocumentOrder) {
    XmlNode doc("");
    ASSERT_TRUE(doc.loadString(std::string(
        "<root>text<a n='1'/><!-- note --><b n='2'/>more<a n='3'><deep/></a></root>")));
    std::vector<std::string> seen;
    // Text and comments between the elements are passed over, and the nested element is not
    // visited because the iteration stays on one level. The tag name joined with the attribute
    // gives a1, b2 and a3.
    for (iterator it = doc.ChildBegin(); it != doc.ChildEnd(); ++it) {
        std::string n;
        it->GetAttr("n", n);
        seen.push_back((*it).TagName() + n);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b2", "a3"}));
    EXPECT_EQ(doc.FindChildren("a").size(), 2u);
    EXPECT_TRUE(doc.FindChildren("none").empty());

    XmlNode leaf = doc.FirstChildren("b");
    // For an element without children the begin position equals the end position, so a loop over
    // them runs zero times.
    EXPECT_FALSE(leaf.ChildBegin() != leaf.ChildEnd());

    iterator it(doc.FirstChildren("a"));
    // Postfix increment returns the old position. The next one is b although the iterator was made
    // from an element named a, so it steps over siblings of every name.
    iterator copy = it++;
    EXPECT_EQ(copy->TagName(), "a");
    EXPECT_EQ(it->TagName(), "b");
}

TEST(XmlNode, LoadStringForms) {
    XmlNode a("");
    EXPECT_TRUE(a.loadString("<so x='1'/>"));
    EXPECT_EQ(a.TagName(), "so");
    XmlNode b("");
    // The cast selects the overload taking a character pointer. A null pointer must fail like bad
    // text and leave the handle invalid.
    EXPECT_FALSE(b.loadString(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(b.IsValid());
    EXPECT_FALSE(b.loadString(std::string()));
    EXPECT_FALSE(b.LastError().empty());
    // A failed load leaves the handle standing for nothing.
    XmlNode c("so");
    EXPECT_FALSE(c.loadString("not xml"));
    EXPECT_FALSE(c.IsValid());
}

TEST(XmlNode, LastErrorDescribesABadFile) {
    qztest::TempDir dir;
    // The inner element is not closed, so the root's end tag does not match. The error text must
    // then say at what offset parsing stopped.
    qztest::WriteFileBytes(dir.file("bad.xml"), "<so a='1'><x></so>");
    XmlNode doc("");
    EXPECT_EQ(doc.LoadFile(dir.file("bad.xml")), 0);
    EXPECT_FALSE(doc.IsValid());
    EXPECT_NE(doc.LastError().find("offset"), std::string::npos) << doc.LastError();

    XmlNode missing("");
    EXPECT_EQ(missing.LoadFile(dir.file("none.xml")), 0);
    EXPECT_FALSE(missing.LastError().empty());

    XmlNode good("");
    ASSERT_TRUE(good.loadString("<so/>"));
    // After a successful load the error text is empty, so a non-empty one can be taken as a sign
    // of failure.
    EXPECT_EQ(good.LastError(), "");
}

// Writes each 16-bit unit as two bytes, optionally behind the byte order mark. The unit 0x64AD
// becomes 64 AD in big-endian and AD 64 in little-endian order. Surrogate pairs need no special
// case, because their halves are written one after the other.
std::string Utf16(const std::u16string& text, bool bigEndian, bool bom) {
    std::string out;
    if (bom) out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

TEST(XmlNode, Utf8AndUtf16FilesAreConvertedToGbkOnLoad) {
    qztest::TempDir dir;
    const std::string utf8Name = "\xe6\x92\xad\xe6\x94\xbe\xe5\x88\x97\xe8\xa1\xa8";  // 播放列表
    const std::u16string utf16Doc = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><so name=\"\u64ad\u653e\u5217\u8868\"/>";
    // Each file holds the same name in a different encoding or with a different declaration, so
    // one expected value serves the whole table. The rows cover declarations in both letter cases,
    // byte order marks, UTF-16 without a mark, files that declare nothing and a declaration
    // contradicted by the bytes.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"utf8-declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<so name=\"" + utf8Name + "\"/>"},
        {"utf8-lower", "<?xml version='1.0' encoding='utf-8'?><so name='" + utf8Name + "'/>"},
        {"utf8-bom", "\xEF\xBB\xBF<so name=\"" + utf8Name + "\"/>"},
        {"utf16le-bom", Utf16(utf16Doc, false, true)},
        {"utf16be-bom", Utf16(utf16Doc, true, true)},
        {"utf16le-plain", Utf16(utf16Doc, false, false)},
        {"gbk-declared", "<?xml version=\"1.0\" encoding=\"GBK\"?><so name=\"" + kGbkName + "\"/>"},
        {"gbk-undeclared", "<so name=\"" + kGbkName + "\"/>"},
        // No encoding declared and valid UTF-8: XML's default applies.
        {"utf8-undeclared", "<so name=\"" + utf8Name + "\"/>"},
        {"utf8-no-encoding", "<?xml version=\"1.0\"?>\n<so name=\"" + utf8Name + "\"/>"},
        {"gb18030-declared", "<?xml version=\"1.0\" encoding=\"GB18030\"?><so name=\"" + kGbkName + "\"/>"},
        // Declared UTF-8 but plainly not UTF-8: the bytes are GBK.
        {"gbk-misdeclared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><so name=\"" + kGbkName + "\"/>"},
    };
    for (const auto& file : files) {
        qztest::WriteFileBytes(dir.file(file.first), file.second);
        XmlNode doc("");
        ASSERT_TRUE(doc.LoadFile(dir.file(file.first))) << file.first << ": " << doc.LastError();
        std::string name;
        EXPECT_TRUE(doc.GetAttr("name", name)) << file.first;
        EXPECT_EQ(name, kGbkName) << file.first;
    }
}

// A document holding a four-byte GB18030 sequence declares GB18030 (a GBK
// reader rejects those bytes) and reads back byte for byte; one without keeps
// the GBK declaration. The walk goes by characters: a trail byte followed by
// digits is no four-byte sequence.
TEST(XmlNode, FourByteSequencesDeclareGb18030) {
    qztest::TempDir dir;
    const std::string note = "\x94\x39\xc1\x39";  // U+1F3B5
    // A long value in the first child puts the only four-byte sequence far behind the declaration,
    // so the writer cannot choose the encoding name from the beginning of the document alone.
    const std::string big(3u << 20, 'x');         // past the writer's first flush
    struct Case {
        const char* what;
        std::string first, last;  // values of the first and the last child
        bool gb18030;
    };
    // In the second row, the bytes D0 31 look like the start of a four-byte sequence if D6 D0 is
    // not first taken as one character. The literals are split because a hex escape would
    // otherwise swallow the digits that follow it.
    const Case cases[] = {
        {"plain GBK", kGbkName, kGbkTrails, false},
        {"trail byte then digits", "\xd6\xd0" "12\xb0\x41" "9", "\xfe\x4f" "0", false},
        {"four-byte sequence", kGbkName + note, "", true},
        {"four-byte sequence after a megabyte", big, "a" + note, true},
        {"four-byte sequence at the very end", "", "\x81\x30\x86\x38", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmlNode root("so");
        root.AppendChild("so")._SetAttr("v", c.first);
        root.AppendChild("so")._SetAttr("v", c.last);
        const std::string path = dir.file("list.pl");
        ASSERT_TRUE(root.SaveFile(path));
        const std::string bytes = qztest::ReadFileBytes(path);
        const std::string declaration = std::string("<?xml version=\"1.0\" encoding=\"") +
                                        (c.gb18030 ? "GB18030" : "GBK") + "\"?>\n";
        EXPECT_EQ(bytes.compare(0, declaration.size(), declaration), 0) << bytes.substr(0, 60);
        // The text made in memory and the saved file must agree to the byte, declaration included.
        EXPECT_EQ(root.ToString(), bytes);
        EXPECT_EQ(QzLib::Xml::HasValidEncoding(bytes), true);

        XmlNode loaded;
        ASSERT_TRUE(loaded.LoadFile(path));
        std::vector<XmlNode> children = loaded.FindChildren("so");
        ASSERT_EQ(children.size(), 2u);
        std::string first, last;
        children[0].GetAttr("v", first);
        children[1].GetAttr("v", last);
        // Compared inside a truth check so that a failure does not print a value of three
        // megabytes.
        EXPECT_TRUE(first == c.first);
        EXPECT_TRUE(last == c.last);
        int pieces = 0;
        // The piece reader has to accept both declarations the writer can produce, rather than
        // leave the GB18030 file to the whole-file load.
        EXPECT_EQ(XmlNode::ReadChildren(path, "so", [&](iterator&) { ++pieces; }), 1);
        EXPECT_EQ(pieces, 2);
        ASSERT_TRUE(loaded.SaveFile(dir.file("again.pl")));
        EXPECT_TRUE(qztest::ReadFileBytes(dir.file("again.pl")) == bytes);
    }
}

TEST(XmlNode, HasValidEncodingChecksTheDeclaredEncoding) {
    const std::string gbk = "<?xml version=\"1.0\" encoding=\"GBK\"?><pl n=\"";
    const std::string gb18030 = "<?xml version=\"1.0\" encoding=\"GB18030\"?><pl n=\"";
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><pl n=\"";
    // The same four bytes pass under a GB18030 declaration and fail under GBK. Without a
    // declaration the text may be valid as either UTF-8 or GBK, but a UTF-8 mark rules out GBK.
    // The UTF-16 rows give explicit lengths because they contain NUL bytes; in the second of them,
    // 00 D8 is the unit 0xD800, a high surrogate without its partner.
    const std::pair<std::string, bool> cases[] = {
        {gbk + kGbkName + kGbkTrails + "\"/>", true},
        {gbk + "\x81\x30\x86\x38\"/>", false},      // four bytes GBK has not
        {gbk + "\xd6\"/>", false},                    // lead byte without trail
        {gbk + "\x80\"/>", false},                    // no such lead byte
        {gbk + "\xff\xa1\"/>", false},
        {gbk + "\xb0\x7f\"/>", false},               // 0x7F is no trail byte
        {gb18030 + "\x81\x30\x86\x38" + kGbkName + "\"/>", true},
        {gb18030 + "\x81\x30\x86\"/>", false},      // four-byte sequence cut
        {gb18030 + "\x81\x30\x20\x38\"/>", false},
        {utf8 + "\xe6\x92\xad\"/>", true},
        {utf8 + kGbkName + "\"/>", false},             // declared UTF-8, bytes GBK
        {"<pl n=\"\xe6\x92\xad\"/>", true},           // undeclared UTF-8
        {"<pl n=\"" + kGbkName + "\"/>", true},         // undeclared GBK
        {"<pl n=\"\xd6\"/>", false},                   // neither
        {"\xEF\xBB\xBF<pl n=\"\xe6\x92\xad\"/>", true},
        {"\xEF\xBB\xBF<pl n=\"" + kGbkName + "\"/>", false},
        {std::string("\xFF\xFE<\0p\0l\0/\0>\0", 12), true},
        {std::string("\xFF\xFE<\0\x00\xD8/\0>\0", 10), false},  // lone surrogate
        {std::string("\xFF\xFE<\0p", 5), false},                 // odd length
    };
    for (const auto& c : cases) EXPECT_EQ(QzLib::Xml::HasValidEncoding(c.first), c.second) << c.first;
}

TEST(XmlNode, CharactersGbkLacksBecomeQuestionMarks) {
    // U+1F3B5 (a musical note) has no GBK form; the rest of the file survives.
    XmlNode doc("");
    ASSERT_TRUE(doc.loadString(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                           "<so a=\"x\xf0\x9f\x8e\xb5y\" b=\"\xe6\x92\xad\"/>")));
    std::string a, b;
    doc.GetAttr("a", a);
    doc.GetAttr("b", b);
    // The result depends on the platform's code page. With GB18030 the note takes four bytes,
    // which makes six with the letters around it; otherwise it becomes a single question mark.
    if (QzPlatform::GetGbCodePage() == 54936) {
        // GB18030 holds every character.
        EXPECT_EQ(a.size(), 6u);
    } else {
        EXPECT_EQ(a, "x?y");
    }
    EXPECT_EQ(b, "\xb2\xa5");
}

TEST(XmlNode, CharacterReferencesReadAsGbk) {
    XmlNode doc("");
    // The first two references, one decimal and one hexadecimal, are the characters that GBK
    // writes as B2 A5 and B7 C5. With the ampersand and the letter A they make the six bytes
    // compared below. What follows is the musical note, whose form depends on the code page.
    ASSERT_TRUE(doc.loadString("<so a=\"&#25773;&#x653E;&amp;&#65;&#x1F3B5;\" b=\"&#;&#12x;\"/>"));
    std::string a, b;
    doc.GetAttr("a", a);
    doc.GetAttr("b", b);
    EXPECT_EQ(a.substr(0, 6), "\xb2\xa5\xb7\xc5&A");
    if (QzPlatform::GetGbCodePage() != 54936) {
        EXPECT_EQ(a.substr(6), "?");
    }
    EXPECT_EQ(b, "&#;&#12x;");  // not references: kept as written
}

// Passes calls on to the default environment and makes chosen ones fail on request, setting errno
// as the real call would. Plain and positioned writes share one switch, so the outcome does not
// depend on which of them a save uses.
class FailingEnv : public QzPlatform::EnvWrapper {
public:
    FailingEnv() : EnvWrapper(QzPlatform::DefaultEnv()) {}
    bool failRename = false;
    bool failWrite = false;
    int Rename(const char* from, const char* to) override {
        if (failRename) {
            errno = EIO;
            return -1;
        }
        return EnvWrapper::Rename(from, to);
    }
    QzPlatform::IoCount Write(int fd, const void* buf, size_t n) override {
        if (failWrite) {
            errno = ENOSPC;
            return -1;
        }
        return EnvWrapper::Write(fd, buf, n);
    }
    QzPlatform::IoCount PWrite(int fd, const void* buf, size_t n, QzPlatform::FileOffset offset) override {
        if (failWrite) {
            errno = ENOSPC;
            return -1;
        }
        return EnvWrapper::PWrite(fd, buf, n, offset);
    }
};

// Installs an environment for the length of a scope. The destructor passes a null pointer instead
// of putting back an earlier environment, so guards cannot be nested. The environment must outlive
// the guard, because only its address is passed.
struct EnvGuard {
    explicit EnvGuard(QzPlatform::Env* env) { QzPlatform::SetEnv(env); }
    ~EnvGuard() { QzPlatform::SetEnv(nullptr); }
};

TEST(XmlNode, AFailedSaveLeavesTheOldFileIntact) {
    qztest::TempDir dir;
    const std::string path = dir.file("list.pl");
    XmlNode old("so");
    old.SetAttr("version", 1);
    ASSERT_TRUE(old.SaveFile(path));
    const std::string before = qztest::ReadFileBytes(path);

    XmlNode replacement("so");
    replacement.SetAttr("version", 2);
    // Mode 0 lets the data be written but fails the rename, and mode 1 fails the writing itself.
    // The environment is declared outside the inner block, so the guard is destroyed first.
    for (int mode = 0; mode < 2; ++mode) {
        FailingEnv env;
        env.failRename = mode == 0;
        env.failWrite = mode == 1;
        {
            EnvGuard guard(&env);
            EXPECT_EQ(replacement.SaveFile(path), 0) << "mode " << mode;
        }
        EXPECT_EQ(qztest::ReadFileBytes(path), before) << "mode " << mode;
    }
    // The same document now saves, which shows that the failures came from the environment and
    // that a failed save does not spoil the handle for another try.
    ASSERT_TRUE(replacement.SaveFile(path));
    XmlNode loaded("");
    ASSERT_TRUE(loaded.LoadFile(path));
    int version = 0;
    EXPECT_TRUE(loaded.GetAttr("version", version));
    EXPECT_EQ(version, 2);
}

TEST(XmlNode, SavingAnEmptyDocumentFails) {
    qztest::TempDir dir;
    EXPECT_EQ(XmlNode("").SaveFile(dir.file("empty.xml")), 0);
}

TEST(XmlNode, DeeplyNestedDocumentsLoadAndSave) {
    qztest::TempDir dir;
    // Deep enough that code recursing once per level would risk exhausting the stack, in parsing
    // and writing as well as in freeing the document. One tab per level of indentation would also
    // add some 20 billion bytes for the start tags alone.
    const int depth = 200000;
    std::string text;
    // Each level needs three bytes for its start tag and four for its end tag, so eight per level
    // is enough to avoid regrowth.
    text.reserve(depth * 8);
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    XmlNode doc("");
    ASSERT_TRUE(doc.loadString(text));
    ASSERT_TRUE(doc.SaveFile(dir.file("deep.xml")));
    // Written without indentation: the size stays that of the content.
    EXPECT_LT(qztest::ReadFileBytes(dir.file("deep.xml")).size(), text.size() + 100);
    XmlNode again("");
    ASSERT_TRUE(again.LoadFile(dir.file("deep.xml")));
    EXPECT_TRUE(again.FirstChildren("a").IsValid());
}

// A document built element by element is written as the same document read
// from text: indented up to the nesting at which the writer stops indenting.
TEST(XmlNode, BuiltDocumentsIndentAsLoadedOnes) {
    for (int depth : {1, 2, 62, 63, 64, 65, 200}) {
        SCOPED_TRACE(depth);
        XmlNode built("a");
        // This handle moves down one level per step while the other stays on the root. The root
        // counts as the first level, so a depth of 64 takes 63 appended elements.
        XmlNode at = built;
        for (int i = 1; i < depth; ++i) at = at.AppendChild(i % 2 ? "b" : "c");
        at.SetAttr("n", depth);
        // A shallow branch after the deep one changes nothing.
        built.AppendChild("d");
        XmlNode loaded;
        ASSERT_TRUE(loaded.loadString(built.ToString()));
        EXPECT_EQ(built.ToString(), loaded.ToString());
        // The child appended to the root last gives even depth 1 an indented line. A missing line
        // break with a tab therefore means that indentation was off for the whole document, which
        // is expected from 64 levels on; 63 and 64 stand on either side of that limit.
        const bool raw = built.ToString().find("\n\t") == std::string::npos;
        EXPECT_EQ(raw, depth >= 64);
    }
}

}  // namespace
