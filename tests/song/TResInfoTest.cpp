/*
 * Checks the TResInfo record and the TokenResInfo that holds one: construction, copying, the JSON
 * text from toJson and the age test in isValid. Full supplies a complete record, ExpectSameRecord
 * compares two of them, and Parse reads the JSON back. The fixture replaces the tick source with
 * FakeTick, so a test moves time by setting g_now. The last test stands outside the fixture and
 * reads the real platform tick.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "datadef/host/platform/Platform.h"
#include "datadef/host/qzlib/Json.h"
#include "datadef/song/TResInfo.h"
#include "datadef/song/TResInfoImpl.h"

namespace {

// Shared by the tests and not reset between them, so a test that calls isValid under the fixture
// sets it first.
uint32_t g_now = 0;
uint32_t FakeTick() { return g_now; }

class TResInfoTest : public testing::Test {
protected:
    void SetUp() override { QzSongDetail::SetTResInfoTickSource(&FakeTick); }
    void TearDown() override {
        // A null source brings back the platform tick, which TResInfoClockTest depends on. The
        // sink must go as well, because the one in LongJsonIsTracedAndStillReturned refers to a
        // local vector of that test.
        QzSongDetail::SetTResInfoTickSource(nullptr);
        QzPlatform::SetTraceSink(nullptr);
    }

    static TResInfo Full() {
        TResInfo r("http://u/1.mp3", "42", "mp3", 320, 1000, 215, Sign(7, 8), "http://s/1.mp3", 3, 99);
        // The constructor has no argument for the task type and leaves it 0.
        r.setP2PType(TP2PTaskTypeTag(5));
        return r;
    }

    static QzLib::Json::Value Parse(const std::string& text) {
        QzLib::Json::Value v;
        QzLib::Json::CharReaderBuilder builder;
        std::string errors;
        std::unique_ptr<QzLib::Json::CharReader> reader(builder.newCharReader());
        // EXPECT and not ASSERT, since the function returns a value.
        EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &v, &errors)) << errors;
        return v;
    }
};

// Compares field by field so that a failure names the field. A field added to TResInfo has to be
// added here, or the copy tests will not notice it.
void ExpectSameRecord(const TResInfo& a, const TResInfo& b) {
    EXPECT_EQ(a.url, b.url);
    EXPECT_EQ(a.sUrl, b.sUrl);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.fmt, b.fmt);
    EXPECT_EQ(a.tick, b.tick);
    EXPECT_EQ(a.br, b.br);
    EXPECT_EQ(a.fileDuration, b.fileDuration);
    EXPECT_TRUE(a.sign == b.sign);
    EXPECT_EQ(a.quality, b.quality);
    EXPECT_EQ(a.p2pType, b.p2pType);
    EXPECT_EQ(a.extra, b.extra);
}

}  // namespace

TEST_F(TResInfoTest, ConstructorsPlaceEveryArgument) {
    const TResInfo d;
    EXPECT_EQ(d.url, "");
    EXPECT_EQ(d.sUrl, "");
    EXPECT_EQ(d.id, "");
    EXPECT_EQ(d.fmt, "");
    EXPECT_EQ(d.tick, 0u);
    EXPECT_EQ(d.br, 0);
    EXPECT_EQ(d.fileDuration, 0);
    EXPECT_TRUE(d.sign == Sign());
    EXPECT_EQ(d.quality, 0);
    EXPECT_EQ(d.p2pType, 0);
    EXPECT_EQ(d.extra, 0);

    // Neighbouring arguments have different values, so two that were swapped would show. The tick
    // -2 becomes 4294967294 when stored unsigned.
    const TResInfo r("url", "id", "fmt", 1, -2, 3, Sign(4, 5), "surl", 6, 7);
    EXPECT_EQ(r.url, "url");
    EXPECT_EQ(r.id, "id");
    EXPECT_EQ(r.fmt, "fmt");
    EXPECT_EQ(r.br, 1);
    EXPECT_EQ(r.tick, 0xFFFFFFFEu);  // the tick arrives as an int
    EXPECT_EQ(r.fileDuration, 3);
    EXPECT_TRUE(r.sign == Sign(4, 5));
    EXPECT_EQ(r.sUrl, "surl");
    EXPECT_EQ(r.quality, 6);
    EXPECT_EQ(r.extra, 7);
    EXPECT_EQ(r.p2pType, 0);
}

TEST_F(TResInfoTest, CopyAndAssignmentCarryEveryFieldExtraIncluded) {
    const TResInfo source = Full();
    TResInfo copy(source);
    ExpectSameRecord(copy, source);

    // Filled with other values first, so a field that assignment skips keeps its old value and
    // fails the comparison.
    TResInfo target("x", "y", "z", 9, 9, 9, Sign(9, 9), "w", 8, 1234);
    target.setP2PType(TP2PTaskTypeTag(1));
    target = source;
    ExpectSameRecord(target, source);

    // Assigns the object to itself; its strings must survive that.
    const TResInfo& alias = target;
    target = alias;
    ExpectSameRecord(target, source);
}

TEST_F(TResInfoTest, TokenResInfoDefaultsAndCopies) {
    const TokenResInfo d;
    EXPECT_EQ(d.word0, 0);
    EXPECT_EQ(d.quality, 0);
    EXPECT_EQ(d.word2, 0);
    EXPECT_EQ(d.word3, 0);
    EXPECT_EQ(d.token, "");
    EXPECT_EQ(d.qualityKey, "");
    EXPECT_EQ(d.resText, "");
    EXPECT_EQ(d.extraText, "");
    EXPECT_EQ(d.mediaCode, MC_NONE);
    ExpectSameRecord(d.resInfo, TResInfo());

    TokenResInfo t;
    t.word0 = 1;
    t.quality = 6;
    t.word2 = 2;
    t.word3 = 3;
    t.token = "tok";
    t.qualityKey = "HD";
    t.resText = "res";
    t.extraText = "ext";
    t.mediaCode = MC_MP4HV;
    t.resInfo = Full();

    TokenResInfo copy(t);
    TokenResInfo assigned;
    // The source holds 99 here, so 555 would remain if assignment left out the nested extra.
    assigned.resInfo.extra = 555;
    assigned = t;
    for (const TokenResInfo* c : {&copy, &assigned}) {
        EXPECT_EQ(c->word0, 1);
        EXPECT_EQ(c->quality, 6);
        EXPECT_EQ(c->word2, 2);
        EXPECT_EQ(c->word3, 3);
        EXPECT_EQ(c->token, "tok");
        EXPECT_EQ(c->qualityKey, "HD");
        EXPECT_EQ(c->resText, "res");
        EXPECT_EQ(c->extraText, "ext");
        EXPECT_EQ(c->mediaCode, MC_MP4HV);
        ExpectSameRecord(c->resInfo, t.resInfo);
    }
}

TEST_F(TResInfoTest, ToJsonNeedsBothUrlAndId) {
    TResInfo r = Full();
    r.id.clear();
    EXPECT_EQ(r.toJson({}), "");
    EXPECT_EQ(r.toJson({{"id", "given"}}), "") << "extra members do not stand in for the id";
    r = Full();
    r.url.clear();
    EXPECT_EQ(r.toJson({}), "");
    EXPECT_EQ(TResInfo().toJson({}), "");
}

TEST_F(TResInfoTest, ToJsonIsTheCompactWriterText) {
    // Members come out sorted by name and the text ends in a newline. Tick, sign, quality and
    // extra are not part of it, and the duration of 215 seconds appears as 215000.
    const std::string text = Full().toJson({});
    EXPECT_EQ(text,
              "{\"br\":320,\"fileDuration\":215000,\"fmt\":\"mp3\",\"id\":\"42\","
              "\"sUrl\":\"http://s/1.mp3\",\"taskType\":5,\"url\":\"http://u/1.mp3\"}\n");

    // Byte for byte what the compact FastWriter makes of the same object.
    QzLib::Json::Value v(QzLib::Json::objectValue);
    v["url"] = "http://u/1.mp3";
    v["sUrl"] = "http://s/1.mp3";
    v["id"] = "42";
    v["taskType"] = 5;
    v["fmt"] = "mp3";
    v["br"] = 320;
    v["fileDuration"] = 215000;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // FastWriter is marked deprecated, so the warning is switched off for this declaration alone.
    QzLib::Json::FastWriter writer;
#pragma GCC diagnostic pop
    EXPECT_EQ(text, writer.write(v));
}

TEST_F(TResInfoTest, ToJsonDurationIsMillisecondsIn32Bits) {
    const struct {
        int seconds;
        int json;
    } cases[] = {
        {215, 215000},
        {0, 0},
        {-3, -3000},
        {2147483, 2147483000},
        {3000000, -1294967296},  // the 32-bit product wraps
    };
    for (const auto& c : cases) {
        TResInfo r = Full();
        r.fileDuration = c.seconds;
        const QzLib::Json::Value v = Parse(r.toJson({}));
        // A product kept in 64 bits would fail here for the last row, as 3000000000 is no int.
        ASSERT_TRUE(v["fileDuration"].isInt()) << c.seconds;
        EXPECT_EQ(v["fileDuration"].asInt(), c.json) << c.seconds;
    }
}

TEST_F(TResInfoTest, ToJsonExtraMembersAddOrReplaceAsStrings) {
    const std::map<std::string, std::string> extra = {
        {"br", "x"}, {"url", "http://other"}, {"cookie", "c=1"}, {"taskType", "7"}};
    const QzLib::Json::Value v = Parse(Full().toJson(extra));
    ASSERT_TRUE(v["br"].isString());
    EXPECT_EQ(v["br"].asString(), "x");
    EXPECT_EQ(v["url"].asString(), "http://other");
    ASSERT_TRUE(v["taskType"].isString());
    EXPECT_EQ(v["taskType"].asString(), "7");
    EXPECT_EQ(v["cookie"].asString(), "c=1");
    EXPECT_EQ(v["id"].asString(), "42");
    EXPECT_EQ(v["fileDuration"].asInt(), 215000);
    // Seven members of the record plus cookie; the other three extras replace members that exist.
    EXPECT_EQ(v.size(), 8u);
}

TEST_F(TResInfoTest, ToJsonKeepsGbkTextBytes) {
    TResInfo r = Full();
    r.fmt = "\xb2\xa5\xb7\xc5";  // GBK, not UTF-8
    const std::string text = r.toJson({{"name", "\xd6\xdc\xbd\xdc\xc2\xd7 \"q\"\\"}});
    EXPECT_NE(text.find("\"fmt\":\"\xb2\xa5\xb7\xc5\""), std::string::npos) << text;
    const QzLib::Json::Value v = Parse(text);
    EXPECT_EQ(v["fmt"].asString(), "\xb2\xa5\xb7\xc5");
    EXPECT_EQ(v["name"].asString(), "\xd6\xdc\xbd\xdc\xc2\xd7 \"q\"\\");
}

TEST_F(TResInfoTest, LongJsonIsTracedAndStillReturned) {
    std::vector<std::string> traces;
    QzPlatform::SetTraceSink([&traces](const char* text) { traces.emplace_back(text); });

    TResInfo r = Full();
    const std::string shortText = r.toJson({});
    EXPECT_TRUE(traces.empty());

    // Grow the address until the text is exactly 4095, then 4096 characters.
    r.url += std::string(4095 - shortText.size(), 'a');
    ASSERT_EQ(r.toJson({}).size(), 4095u);
    EXPECT_TRUE(traces.empty()) << traces.front();
    r.url += 'a';
    // Kept in a variable because another call to toJson would trace again and break the count of
    // one.
    const std::string longText = r.toJson({});
    ASSERT_EQ(longText.size(), 4096u);
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0], "ls-new:resInfo size = 4096\r\n");
    EXPECT_EQ(Parse(longText)["url"].asString(), r.url);
}

TEST_F(TResInfoTest, IsValidAtTheAgeBoundary) {
    TResInfo r = Full();
    r.tick = 5000;
    struct Case {
        uint32_t now;
        int minutes;
        bool valid;
    };
    // The age is now minus tick in unsigned 32 bits and must be strictly below minutes times
    // 60000: for 10 minutes 599999 passes and 600000 does not. With now 4999 the difference wraps
    // to 4294967295.
    const Case cases[] = {
        {5000, 10, true},
        {5000 + 599999, 10, true},
        {5000 + 600000, 10, false},
        {5000 + 600001, 10, false},
        {5000 + 59999, 1, true},
        {5000 + 60000, 1, false},
        {5000, 0, false},              // no age is below zero minutes
        {4999, 10, false},             // a tick from the future is very old
    };
    for (const Case& c : cases) {
        g_now = c.now;
        EXPECT_EQ(r.isValid(c.minutes), c.valid) << "age " << (c.now - r.tick) << " minutes " << c.minutes;
    }

    // The counter wrapped between taking the record and now.
    r.tick = 0xFFFFFFFFu - 99;
    g_now = 599999 - 100;
    EXPECT_TRUE(r.isValid(10));
    g_now = 600000 - 100;
    EXPECT_FALSE(r.isValid(10));
}

TEST_F(TResInfoTest, IsValidNeedsUrlAndId) {
    g_now = 1000;
    TResInfo r = Full();
    // Age 0, so a false result below can come only from the empty field.
    r.tick = 1000;
    EXPECT_TRUE(r.isValid(10));
    r.id.clear();
    EXPECT_FALSE(r.isValid(10));
    r = Full();
    r.tick = 1000;
    r.url.clear();
    EXPECT_FALSE(r.isValid(10));
}

TEST(TResInfoClockTest, IsValidReadsThePlatformTickByDefault) {
    TResInfo r("http://u", "1", "mp3", 0, 0, 0, Sign(), "", 2, 0);
    r.tick = QzPlatform::GetTickCount();
    EXPECT_TRUE(r.isValid(10));
    // Makes the age at least 600001. If the platform tick is smaller than that, the subtraction
    // wraps and the unsigned age is still right.
    r.tick -= 600001;
    EXPECT_FALSE(r.isValid(10));
}
