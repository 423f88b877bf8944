/*
 * Checks Sign, a pair of unsigned 32-bit numbers, from three sides: parsing out of text,
 * construction and assignment, and comparison. Parsing and comparison run over tables of cases,
 * and a failed check reports the case it came from. The tests share no state, so they may run in
 * any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "datadef/song/Sign.h"

// The table fits one path for both parts: read a floating-point number, drop the fraction, take it
// as a signed 64-bit integer and keep the low 32 bits. So -4294967295 gives 1, because adding 2^32
// to it leaves 1.
TEST(SignTest, TextIsParsedTruncatedAndWrapped) {
    struct Case {
        const char* text;
        uint32_t sign1;
        uint32_t sign2;
    };
    const Case cases[] = {
        {"123,456", 123, 456},
        {"1.9,2.9", 1, 2},                // truncated toward zero
        {"-1.9,-0.5", 0xFFFFFFFFu, 0},    // toward zero, then wrapped
        {"-1,0", 0xFFFFFFFFu, 0},
        {"4294967295,4294967296", 0xFFFFFFFFu, 0},  // low 32 bits of the 64-bit value
        {"4294967297,1", 1, 1},
        {"-4294967295,7", 1, 7},
        {"x,7", 0, 7},                    // no number in a part gives 0
        {"1,2,3", 1, 2},                  // the second part stops at the next comma
        {"12", 0, 0},                     // no comma at all
        {"", 0, 0},
        {",5", 0, 5},
        {"5,", 5, 0},
        {",", 0, 0},
        {"  42 ,\t 17xyz", 42, 17},       // leading white space skipped, trailing junk ignored
        {"1e3,2.5e1", 1000, 25},          // a floating-point number, exponent included
        {"+8,+9", 8, 9},
        {"1e19,1e300", 0, 0},             // beyond the 64-bit range
        {"-1e19,-9.3e18", 0, 0},
        {"9.2e18,3", 0x9D980000u, 3},     // 9 200 000 000 000 000 000 mod 2^32
        {"abc", 0, 0},
    };
    for (const Case& c : cases) {
        const Sign s{std::string(c.text)};
        EXPECT_EQ(s.sign1, c.sign1) << '"' << c.text << '"';
        EXPECT_EQ(s.sign2, c.sign2) << '"' << c.text << '"';
    }
}

TEST(SignTest, ConstructionAndAssignment) {
    const Sign none;
    EXPECT_EQ(none.sign1, 0u);
    EXPECT_EQ(none.sign2, 0u);
    Sign a(0xFFFFFFFFu, 7);
    Sign copy(a);
    EXPECT_EQ(copy.sign1, 0xFFFFFFFFu);
    EXPECT_EQ(copy.sign2, 7u);
    Sign b;
    b = a;
    EXPECT_EQ(b.sign1, 0xFFFFFFFFu);
    EXPECT_EQ(b.sign2, 7u);
    // Self-assignment must leave the value as it was.
    b = b;
    EXPECT_EQ(b.sign2, 7u);
}

TEST(SignTest, ComparisonsAgreeOnConstAndNonConstObjects) {
    struct Case {
        Sign a;
        Sign b;
        bool equal;
        bool less;
    };
    // sign1 decides first and sign2 only breaks a tie: (1,9) is less than (2,0) although 9 is
    // greater than 0.
    const Case cases[] = {
        {Sign(1, 2), Sign(1, 3), false, true},
        {Sign(1, 3), Sign(1, 2), false, false},
        {Sign(1, 9), Sign(2, 0), false, true},
        {Sign(0xFFFFFFFFu, 0), Sign(0, 0), false, false},  // unsigned, not signed
        {Sign(0, 0), Sign(0xFFFFFFFFu, 0), false, true},
        {Sign(0, 0xFFFFFFFFu), Sign(0, 1), false, false},
        {Sign(5, 6), Sign(5, 6), true, false},
        {Sign(5, 6), Sign(6, 5), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.sign1 << "," << c.a.sign2 << " vs " << c.b.sign1
                                        << "," << c.b.sign2);
        // A non-const copy and a const reference hold the same value, so operators overloaded on
        // constness would both be run and must agree.
        Sign mutableA(c.a);
        const Sign& constA = c.a;
        EXPECT_EQ(constA == c.b, c.equal);
        EXPECT_EQ(mutableA == c.b, c.equal);
        EXPECT_EQ(constA != c.b, !c.equal);
        EXPECT_EQ(mutableA != c.b, !c.equal);
        EXPECT_EQ(constA < c.b, c.less);
        EXPECT_EQ(mutableA < c.b, c.less);
    }
}
