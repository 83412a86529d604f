/*
 * Checks __String, a reference-counted box around a std::string. A table of texts drives the
 * numeric and boolean reads, and single tests cover creation from raw bytes, printf-style
 * formatting, comparison, equality and cloning. Created strings go to the fixture's pool, so the
 * tests release nothing by hand. Several cases turn on the difference between the whole stored
 * text and the part before its first NUL.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "base/AutoreleasePool.h"
#include "base/KtInteger.h"
#include "base/KtString.h"

using namespace kite;

namespace {

constexpr float kFloatInf = std::numeric_limits<float>::infinity();

class KtStringTest : public ::testing::Test
{
protected:
    AutoreleasePool pool{"KtStringTest"};
};

// One input text with the result expected from each of the five reads; name becomes part of the
// test's name.
struct ReadCase
{
    const char* name;
    std::string text;
    int intValue;
    unsigned int uintValue;
    float floatValue;
    double doubleValue;
    bool boolValue;
};

// GoogleTest finds this by its argument type and uses it to print a parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class KtStringReadTest : public KtStringTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(KtStringReadTest, NumericAndBooleanReads)
{
    const ReadCase& c = GetParam();
    __String* s = __String::create(c.text);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->intValue(), c.intValue);
    EXPECT_EQ(s->uintValue(), c.uintValue);
    EXPECT_EQ(s->floatValue(), c.floatValue);
    EXPECT_EQ(s->doubleValue(), c.doubleValue);
    EXPECT_EQ(s->boolValue(), c.boolValue);
}

// In each row the unsigned value is the int value converted: -7 becomes 2^32 - 7 = 4294967289, and
// 99999999999 stops at INT_MAX in both reads. Integer reads end at the first character that is no
// digit, so "1e300" gives 1. A finite double outside the float range is clamped to FLT_MAX, but
// "1e999" is already infinite as a double and stays infinite as a float. The names must be unique
// and hold only letters, digits or underscores, since they go into test names.
INSTANTIATE_TEST_SUITE_P(
    Texts, KtStringReadTest,
    ::testing::Values(
        ReadCase{"Empty", "", 0, 0u, 0.0f, 0.0, false},
        ReadCase{"DigitsThenLetters", "12abc", 12, 12u, 12.0f, 12.0, true},
        ReadCase{"WordFalse", "false", 0, 0u, 0.0f, 0.0, false}, ReadCase{"Zero", "0", 0, 0u, 0.0f, 0.0, false},
        // Only the exact texts "0" and "false" read as false.
        ReadCase{"ZeroPointZero", "0.0", 0, 0u, 0.0f, 0.0, true},
        ReadCase{"CapitalFalse", "FALSE", 0, 0u, 0.0f, 0.0, true}, ReadCase{"WordTrue", "true", 0, 0u, 0.0f, 0.0, true},
        ReadCase{"LeadingBlanksAndSign", " \t-7", -7, 4294967289u, -7.0f, -7.0, true},
        ReadCase{"Fraction", "2.5", 2, 2u, 2.5f, 2.5, true},
        // Digits after the seventh decimal are dropped.
        ReadCase{"LongFraction", "3.14159265358979", 3, 3u, 3.1415926f, 3.1415926, true},
        ReadCase{"IntMax", "2147483647", INT_MAX, 2147483647u, 2147483648.0f, 2147483647.0, true},
        ReadCase{"IntOverflowSaturates", "99999999999", INT_MAX, 2147483647u, 99999999999.0f, 99999999999.0, true},
        ReadCase{"IntUnderflowSaturates", "-99999999999", INT_MIN, 2147483648u, -99999999999.0f, -99999999999.0, true},
        // Beyond the float range the float read saturates instead of being undefined.
        ReadCase{"HugeExponent", "1e300", 1, 1u, FLT_MAX, 1e300, true},
        ReadCase{"HugeNegativeExponent", "-1e300", -1, 4294967295u, -FLT_MAX, -1e300, true},
        ReadCase{"BeyondDouble", "1e999", 1, 1u, kFloatInf, std::numeric_limits<double>::infinity(), true},
        ReadCase{"NoNumber", "abc", 0, 0u, 0.0f, 0.0, true}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(KtStringTest, CreateWithDataStopsAtTheFirstNul)
{
    // The given length is an upper bound: three bytes are offered, but the NUL in second place
    // ends the text after "a".
    const unsigned char withNul[] = {'a', 0, 'b'};
    __String* s = __String::createWithData(withNul, 3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->_string, "a");
    EXPECT_EQ(s->length(), 1u);

    const unsigned char plain[] = {'x', 'y', 'z', 'w'};
    EXPECT_EQ(__String::createWithData(plain, 3)->_string, "xyz"); // no NUL: exactly length bytes
    // A length of 0 is valid and gives an empty string, whereas null data or a negative length
    // gives no object at all.
    EXPECT_EQ(__String::createWithData(plain, 0)->_string, "");
    EXPECT_EQ(__String::createWithData(nullptr, 3), nullptr);
    EXPECT_EQ(__String::createWithData(plain, -1), nullptr);
}

TEST_F(KtStringTest, CreateWithFormatFormatsLikePrintf)
{
    __String* s = __String::createWithFormat("%s missed %d/%.2f", "tex", 3, 0.5);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->getCString(), "tex missed 3/0.50");
    EXPECT_TRUE(pool.contains(s));
}

TEST_F(KtStringTest, FormattingKeepsAtMostTheBufferLimit)
{
    const int limit = __String::kMaxFormatLength;
    ASSERT_EQ(limit, 102399); // one byte of the 102,400-byte buffer ends the text
    // The lengths sit on both sides of the limit: 102,398 and 102,399 come through whole, while
    // 102,400 and 307,197 are both cut to 102,399. Cutting keeps the beginning of the text and
    // still returns an object.
    struct Case
    {
        int inputLength;
        size_t expected;
    } cases[] = {{limit - 1, static_cast<size_t>(limit - 1)},
                 {limit, static_cast<size_t>(limit)},
                 {limit + 1, static_cast<size_t>(limit)},
                 {3 * limit, static_cast<size_t>(limit)}};
    for (const Case& c : cases) {
        const std::string input(static_cast<size_t>(c.inputLength), 'q');
        __String* s = __String::createWithFormat("%s", input.c_str());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->_string.size(), c.expected) << "input of " << c.inputLength;
        EXPECT_EQ(s->_string, input.substr(0, c.expected));
    }
}

// Forwards to initWithFormatAndValist, as callers with their own variadic functions do.
bool reformat(__String* s, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is kept in a variable so that va_end runs before returning. The list must not be
    // read again after this call without a new va_start.
    const bool ok = s->initWithFormatAndValist(format, args);
    va_end(args);
    return ok;
}

// The formatted text replaces the old one instead of being appended; %04d pads 42 with zeros to
// four places.
TEST_F(KtStringTest, InitWithFormatReplacesTheText)
{
    __String* s = __String::create("old text");
    EXPECT_TRUE(reformat(s, "<%04d>", 42));
    EXPECT_EQ(s->_string, "<0042>");
}

TEST_F(KtStringTest, CompareAndLength)
{
    __String* s = __String::create("abc");
    EXPECT_EQ(s->compare("abc"), 0);
    EXPECT_LT(s->compare("abd"), 0);
    EXPECT_GT(s->compare("ab"), 0);
    EXPECT_GT(s->compare(nullptr), 0);                     // read as the empty text
    EXPECT_EQ(__String::create("\xc3\xa9")->length(), 2u); // bytes, not characters
}

TEST_F(KtStringTest, IsEqualOnlyForAStringWithTheSameBytes)
{
    // The explicit length of 3 is needed to get the NUL and the b into the std::string; built from
    // the literal alone it would end after "a".
    __String* s = __String::create(std::string("a\0b", 3));
    EXPECT_TRUE(s->isEqual(s));
    EXPECT_TRUE(s->isEqual(__String::create(std::string("a\0b", 3))));
    EXPECT_FALSE(s->isEqual(__String::create("a"))); // same C string, other bytes
    EXPECT_FALSE(s->isEqual(__String::create(std::string("a\0c", 3))));
    EXPECT_FALSE(s->isEqual(nullptr));
    // The type counts as well: a boxed integer 5 does not equal the text "5".
    EXPECT_FALSE(__String::create("5")->isEqual(__Integer::create(5)));
}

TEST_F(KtStringTest, CloneIsANewAutoreleasedBoxWithTheSameText)
{
    __String* s = __String::create("copy me");
    __String* copy = s->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, s);
    EXPECT_EQ(copy->_string, "copy me");
    // The pool holds the copy without adding to its count, so 1 is the reference that the pool
    // will later release.
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    EXPECT_TRUE(pool.contains(copy));
    // Changing the copy and then reading the original shows that they share no text.
    copy->_string = "changed";
    EXPECT_EQ(s->_string, "copy me");
}

} // namespace
