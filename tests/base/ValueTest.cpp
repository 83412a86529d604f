/*
 * Pins down how a Value converts, describes, copies, moves and resets itself across its ten kinds.
 * A table of rows drives one parameterized test for the scalar conversions, while the remaining
 * tests build small trees of values and check kind, contents and sometimes the address of the held
 * container. The address checks matter because some promises concern identity: same-kind resets
 * and map copies keep the container, and const access with the wrong kind yields shared empty
 * objects.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "base/Value.h"

namespace kite {
// Readable kinds in failure messages.
inline void PrintTo(Value::Type type, std::ostream* os)
{
    *os << "Type " << static_cast<int>(type);
}
} // namespace kite

using kite::Value;
using kite::ValueMap;
using kite::ValueMapIntKey;
using kite::ValueVector;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of the conversion table: a value and the result expected from each of its five scalar
// conversions. The name ends up in the generated test's name, so it has to be unique and made of
// letters, digits or underscores.
struct ConversionCase
{
    std::string name;
    Value value;
    int asInt;
    float asFloat;
    double asDouble;
    bool asBool;
    std::string asString;
};

// GoogleTest finds this through the argument's namespace and prints the row's name on failure
// instead of a dump of its bytes.
void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds expected text for doubles whose sixteen decimals are impractical to write by hand. The
// buffer has to hold very long numbers: 1e300 alone takes 301 digits before the point, then the
// point and 16 decimals.
std::string fixed16(double d)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.16f", d);
    return buf;
}

// The parameter type turns an int literal into an unsigned char, so the BYTE constructor is
// chosen; Value(65) written directly would be an INTEGER.
Value byteValue(unsigned char b)
{
    return Value(b);
}

// Numeric rows fix these rules: conversion to int truncates toward zero (-3.99 gives -3),
// saturates at the int limits (3e9 gives INT_MAX) and turns NaN into 0, although NaN still counts
// as true. A finite double too large for float becomes FLT_MAX, whereas infinity stays infinite.
// Text has seven decimals for a float and sixteen for a double. A byte becomes a single character,
// so byte 0 gives a string of length one, not an empty one.
std::vector<ConversionCase> conversionCases()
{
    ValueMapIntKey intKeys;
    intKeys[3] = Value(1);
    // String rows show that asInt and asDouble parse differently: "3.5e38" gives 3, since integer
    // reading stops at the point, but 3.5e38 as a double. Leading white space and one sign are
    // accepted, yet "- 5" gives 0 because a blank follows the sign. For asBool, "0" and "false"
    // are false, while "", "0.0" and "False" are true. Containers convert to zero, false and empty
    // text.
    return {
        // kind NONE
        {"None", Value(), 0, 0.0f, 0.0, false, ""},
        // kind BYTE
        {"ByteZero", byteValue(0), 0, 0.0f, 0.0, false, std::string(1, '\0')},
        {"ByteA", byteValue(65), 65, 65.0f, 65.0, true, "A"},
        {"Byte255", byteValue(255), 255, 255.0f, 255.0, true, "\xff"},
        // kind INTEGER
        {"IntSeven", Value(7), 7, 7.0f, 7.0, true, "7"},
        {"IntNegative", Value(-42), -42, -42.0f, -42.0, true, "-42"},
        {"IntZero", Value(0), 0, 0.0f, 0.0, false, "0"},
        {"IntMax", Value(INT_MAX), INT_MAX, 2147483648.0f, 2147483647.0, true, "2147483647"},
        {"IntMin", Value(INT_MIN), INT_MIN, -2147483648.0f, -2147483648.0, true, "-2147483648"},
        // kind FLOAT
        {"FloatOneAndHalf", Value(1.5f), 1, 1.5f, 1.5, true, "1.5000000"},
        {"FloatNegative", Value(-2.75f), -2, -2.75f, -2.75, true, "-2.7500000"},
        {"FloatZero", Value(0.0f), 0, 0.0f, 0.0, false, "0.0000000"},
        {"FloatHugeSaturates", Value(3e9f), INT_MAX, 3e9f, 3e9, true, "3000000000.0000000"},
        {"FloatHugeNegativeSaturates", Value(-3e9f), INT_MIN, -3e9f, -3e9, true, "-3000000000.0000000"},
        {"FloatInfinity", Value(std::numeric_limits<float>::infinity()), INT_MAX,
         std::numeric_limits<float>::infinity(), kInf, true, "inf"},
        {"FloatNaN", Value(std::numeric_limits<float>::quiet_NaN()), 0, std::numeric_limits<float>::quiet_NaN(), kNaN,
         true, "nan"},
        // kind DOUBLE
        {"DoubleOneAndHalf", Value(1.5), 1, 1.5f, 1.5, true, "1.5000000000000000"},
        {"DoubleTruncatesTowardZero", Value(-3.99), -3, -3.99f, -3.99, true, "-3.9900000000000002"},
        {"DoubleZero", Value(0.0), 0, 0.0f, 0.0, false, "0.0000000000000000"},
        {"DoubleJustBelowIntMax", Value(2147483647.9), INT_MAX, 2147483648.0f, 2147483647.9, true,
         fixed16(2147483647.9)},
        {"DoubleIntMaxPlusOneSaturates", Value(2147483648.0), INT_MAX, 2147483648.0f, 2147483648.0, true,
         "2147483648.0000000000000000"},
        {"DoubleJustAboveIntMin", Value(-2147483648.9), INT_MIN, -2147483648.0f, -2147483648.9, true,
         fixed16(-2147483648.9)},
        {"DoubleHugeSaturates", Value(1e300), INT_MAX, FLT_MAX, 1e300, true, fixed16(1e300)},
        {"DoubleHugeNegativeSaturates", Value(-1e300), INT_MIN, -FLT_MAX, -1e300, true, fixed16(-1e300)},
        {"DoubleNegativeInfinity", Value(-kInf), INT_MIN, -std::numeric_limits<float>::infinity(), -kInf, true, "-inf"},
        {"DoubleNaN", Value(kNaN), 0, std::numeric_limits<float>::quiet_NaN(), kNaN, true, "nan"},
        // kind BOOLEAN
        {"BoolTrue", Value(true), 1, 1.0f, 1.0, true, "true"},
        {"BoolFalse", Value(false), 0, 0.0f, 0.0, false, "false"},
        // kind STRING
        {"StringEmpty", Value(""), 0, 0.0f, 0.0, true, ""},
        {"StringZero", Value("0"), 0, 0.0f, 0.0, false, "0"},
        {"StringFalse", Value("false"), 0, 0.0f, 0.0, false, "false"},
        {"StringCapitalFalse", Value("False"), 0, 0.0f, 0.0, true, "False"},
        {"StringZeroPointZero", Value("0.0"), 0, 0.0f, 0.0, true, "0.0"},
        {"StringBlankDigitsLetters", Value(" 12abc"), 12, 12.0f, 12.0, true, " 12abc"},
        {"StringLettersOnly", Value("abc"), 0, 0.0f, 0.0, true, "abc"},
        {"StringSevenFractionDigits", Value("1.123456789"), 1, 1.1234567f, 1.1234567, true, "1.123456789"},
        {"StringSigns", Value("-17"), -17, -17.0f, -17.0, true, "-17"},
        {"StringPlusSign", Value("+5"), 5, 5.0f, 5.0, true, "+5"},
        {"StringWhiteSpaceKinds", Value("\t\n\v\f\r 9"), 9, 9.0f, 9.0, true, "\t\n\v\f\r 9"},
        {"StringSignThenBlank", Value("- 5"), 0, 0.0f, 0.0, true, "- 5"},
        {"StringLeadingZeros", Value("0000000000000000000042"), 42, 42.0f, 42.0, true, "0000000000000000000042"},
        {"StringIntMax", Value("2147483647"), INT_MAX, 2147483648.0f, 2147483647.0, true, "2147483647"},
        {"StringIntMin", Value("-2147483648"), INT_MIN, -2147483648.0f, -2147483648.0, true, "-2147483648"},
        {"StringIntOverflowSaturates", Value("2147483648"), INT_MAX, 2147483648.0f, 2147483648.0, true, "2147483648"},
        {"StringHugeSaturates", Value("99999999999"), INT_MAX, 99999999999.0f, 99999999999.0, true, "99999999999"},
        {"StringHugeNegativeSaturates", Value("-99999999999"), INT_MIN, -99999999999.0f, -99999999999.0, true,
         "-99999999999"},
        {"StringBeyondFloatSaturates", Value("3.5e38"), 3, FLT_MAX, 3.5e38, true, "3.5e38"},
        {"StringBeyondDouble", Value("1e400"), 1, std::numeric_limits<float>::infinity(), kInf, true, "1e400"},
        {"StringNullPointer", Value(static_cast<const char*>(nullptr)), 0, 0.0f, 0.0, true, ""},
        // containers
        {"Vector", Value(ValueVector{Value(1), Value(2)}), 0, 0.0f, 0.0, false, ""},
        {"Map", Value(ValueMap{{"a", Value(1)}}), 0, 0.0f, 0.0, false, ""},
        {"IntKeyMap", Value(intKeys), 0, 0.0f, 0.0, false, ""},
    };
}

class ValueConversion : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(ValueConversion, GivesTheTableEntry)
{
    const ConversionCase& c = GetParam();
    EXPECT_EQ(c.value.asInt(), c.asInt);
    // NaN compares unequal even to itself, so an equality check would fail on a correct result.
    if (std::isnan(c.asFloat)) {
        EXPECT_TRUE(std::isnan(c.value.asFloat()));
    } else {
        // Compared without tolerance, so saturation has to give exactly FLT_MAX and not merely
        // something close to it.
        EXPECT_EQ(c.value.asFloat(), c.asFloat);
    }
    if (std::isnan(c.asDouble)) {
        EXPECT_TRUE(std::isnan(c.value.asDouble()));
    } else {
        EXPECT_EQ(c.value.asDouble(), c.asDouble);
    }
    EXPECT_EQ(c.value.asBool(), c.asBool);
    EXPECT_EQ(c.value.asString(), c.asString);
}

// Naming tests after their rows instead of by index keeps a test's name stable when rows are
// inserted or moved.
INSTANTIATE_TEST_SUITE_P(Cases, ValueConversion, ::testing::ValuesIn(conversionCases()),
                         [](const auto& info) { return info.param.name; });

TEST(ValueTest, ConstructorsGiveTheirKinds)
{
    ValueMapIntKey intKeys{{1, Value(true)}};
    // The static type of the argument alone selects the kind: 9 is INTEGER, 9.0f is FLOAT and 9.0
    // is DOUBLE. Both a literal and a std::string give STRING.
    struct
    {
        Value value;
        Value::Type type;
        // Pins the enumerator's number as well as its name, so reordering Value::Type fails here
        // even though the getType comparison would still pass.
        int code;
    } cases[] = {
        {Value(), Value::Type::NONE, 0},
        {Value(static_cast<unsigned char>(9)), Value::Type::BYTE, 1},
        {Value(9), Value::Type::INTEGER, 2},
        {Value(9.0f), Value::Type::FLOAT, 3},
        {Value(9.0), Value::Type::DOUBLE, 4},
        {Value(true), Value::Type::BOOLEAN, 5},
        {Value("nine"), Value::Type::STRING, 6},
        {Value(std::string("nine")), Value::Type::STRING, 6},
        {Value(ValueVector{}), Value::Type::VECTOR, 7},
        {Value(ValueMap{}), Value::Type::MAP, 8},
        {Value(intKeys), Value::Type::INT_KEY_MAP, 9},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.getType(), c.type);
        EXPECT_EQ(static_cast<int>(c.value.getType()), c.code);
    }
}

TEST(ValueTest, ContainerConstructorsCopyOrTakeEntries)
{
    ValueVector list{Value(1), Value("two")};
    Value fromList(list);
    // Changes the original after construction; the value must still hold 1, which proves that it
    // owns a separate copy.
    list[0] = 99;
    ASSERT_EQ(fromList.asValueVector().size(), 2u);
    EXPECT_EQ(fromList.asValueVector()[0].asInt(), 1);

    ValueMap map{{"k", Value("v")}};
    // Only the receiving value is checked afterwards, so the test promises nothing about what is
    // left in map.
    Value taken(std::move(map));
    EXPECT_EQ(taken.getType(), Value::Type::MAP);
    EXPECT_EQ(taken.asValueMap().at("k").asString(), "v");

    ValueMapIntKey intKeys{{7, Value(7)}};
    Value fromIntKeys(intKeys);
    intKeys[7] = 8;
    EXPECT_EQ(fromIntKeys.asIntKeyMap().at(7).asInt(), 7);
}

TEST(ValueTest, GetDescription)
{
    ValueMapIntKey intKeys{{7, Value("x")}};
    struct
    {
        const char* name;
        Value value;
        // Expected text starts and ends with a line feed, and each nesting level adds one tab. For
        // a map holding a list, "a: " is followed by a line feed, the brackets sit one tab deep
        // and the entry "0: true" two tabs deep. An empty list still prints its brackets. Every
        // map here has at most one entry, so the text does not depend on iteration order.
        std::string text;
    } cases[] = {
        {"none", Value(), "\n\n"},
        {"integer", Value(5), "\n5\n"},
        {"float", Value(1.5f), "\n1.5000000\n"},
        {"string", Value("hi"), "\nhi\n"},
        {"map", Value(ValueMap{{"a", Value(1)}}), "\n{\n\ta: 1\n}\n"},
        {"list", Value(ValueVector{Value(1), Value("x"), Value(true)}), "\n[\n\t0: 1\n\t1: x\n\t2: true\n]\n"},
        {"emptyList", Value(ValueVector{}), "\n[\n]\n"},
        {"intKeyMap", Value(intKeys), "\n{\n\t7: x\n}\n"},
        {"listInMap", Value(ValueMap{{"a", Value(ValueVector{Value(true)})}}),
         "\n{\n\ta: \n\t[\n\t\t0: true\n\t]\n}\n"},
        {"mapInListInList", Value(ValueVector{Value(ValueVector{Value(ValueMap{{"k", Value(2.0)}})})}),
         "\n[\n\t0: \n\t[\n\t\t0: \n\t\t{\n\t\t\tk: 2.0000000000000000\n\t\t}\n\t]\n]\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.getDescription(), c.text) << c.name;
}

TEST(ValueTest, CopyIsDeep)
{
    Value source(ValueMap{{"list", Value(ValueVector{Value(1)})}, {"name", Value("a")}});
    Value copy(source);
    // Reaches into a nested list on purpose: a copy that duplicated just the outer map would pass
    // the size check below but grow the source's list to two.
    copy.asValueMap()["list"].asValueVector().push_back(Value(2));
    copy.asValueMap()["name"] = std::string("b");
    copy.asValueMap()["new"] = 3;
    EXPECT_EQ(source.asValueMap().size(), 2u);
    EXPECT_EQ(source.asValueMap().at("list").asValueVector().size(), 1u);
    EXPECT_EQ(source.asValueMap().at("name").asString(), "a");

    Value assigned;
    // Copy assignment is exercised separately from the copy constructor, starting from a NONE
    // target.
    assigned = source;
    assigned.asValueMap()["name"] = std::string("c");
    EXPECT_EQ(source.asValueMap().at("name").asString(), "a");
}

TEST(ValueTest, MovedFromIsNone)
{
    Value source("text");
    Value target(std::move(source));
    // Reading a moved-from value is part of the contract: it reports NONE and converts to empty
    // text instead of being left unspecified.
    EXPECT_EQ(source.getType(), Value::Type::NONE);
    EXPECT_EQ(source.asString(), "");
    EXPECT_EQ(target.asString(), "text");

    Value other(ValueVector{Value(1)});
    // The target holds a string at this point, so the move has to replace one kind with another
    // and still leave the source as NONE.
    target = std::move(other);
    EXPECT_EQ(other.getType(), Value::Type::NONE);
    EXPECT_EQ(target.getType(), Value::Type::VECTOR);
    EXPECT_EQ(target.asValueVector().size(), 1u);
}

TEST(ValueTest, SelfAssignmentChangesNothing)
{
    Value v(ValueMap{{"k", Value("v")}});
    Value& alias = v;
    // Both sides are the same object. An assignment that released its old contents before reading
    // the right side would lose the map here.
    v = alias;
    EXPECT_EQ(v.asValueMap().at("k").asString(), "v");
    // Self-move needs its own check, because the usual step of setting the source to NONE would
    // wipe the target too.
    v = std::move(alias);
    EXPECT_EQ(v.getType(), Value::Type::MAP);
    EXPECT_EQ(v.asValueMap().at("k").asString(), "v");
}

TEST(ValueTest, ResetKeepsSameKindAndEmptiesOtherwise)
{
    Value v("text");
    // Resetting to the kind already held is a no-op that keeps the contents, so reset cannot be
    // used to empty a value; clear does that.
    v.reset(Value::Type::STRING);
    EXPECT_EQ(v.asString(), "text");
    v = 5; // releases the string
    EXPECT_EQ(v.getType(), Value::Type::INTEGER);
    EXPECT_EQ(v.asInt(), 5);

    Value list(ValueVector{Value(1)});
    // The address is remembered because equal contents alone could not tell a kept vector from a
    // rebuilt one.
    const ValueVector* held = &list.asValueVector();
    list.reset(Value::Type::VECTOR);
    EXPECT_EQ(&list.asValueVector(), held);
    EXPECT_EQ(list.asValueVector().size(), 1u);
    // Switching kinds discards the old contents and starts from an empty container, or from 0.0 in
    // the DOUBLE case below.
    list.reset(Value::Type::MAP);
    EXPECT_EQ(list.getType(), Value::Type::MAP);
    EXPECT_TRUE(list.asValueMap().empty());
    list.reset(Value::Type::DOUBLE);
    EXPECT_EQ(list.asDouble(), 0.0);
    list.clear();
    EXPECT_EQ(list.getType(), Value::Type::NONE);
}

TEST(ValueTest, CopyAssignmentOverSameKindKeepsHeldContainer)
{
    Value target(ValueMap{{"old", Value(1)}});
    // Copying a map over a map must reuse the existing container, so a pointer obtained earlier
    // stays valid. Its entries are still replaced, not merged: "old" disappears and "new" arrives.
    const ValueMap* held = &target.asValueMap();
    Value source(ValueMap{{"new", Value(2)}});
    target = source;
    EXPECT_EQ(&target.asValueMap(), held);
    EXPECT_EQ(target.asValueMap().count("old"), 0u);
    EXPECT_EQ(target.asValueMap().at("new").asInt(), 2);
}

TEST(ValueTest, AssignmentFromIntAndString)
{
    Value v(ValueVector{Value(1)});
    v = 12;
    EXPECT_EQ(v.getType(), Value::Type::INTEGER);
    EXPECT_EQ(v.asInt(), 12);
    v = std::string("s");
    EXPECT_EQ(v.getType(), Value::Type::STRING);
    EXPECT_EQ(v.asString(), "s");
    // Assigns a string over a string, whereas the assignments above each change the kind.
    v = std::string("t");
    EXPECT_EQ(v.asString(), "t");
}

// A value may be assigned a part of its own tree; the part must be read before the tree goes.
TEST(ValueTest, AssigningAPartOfItselfKeepsThePart)
{
    {
        Value v(ValueMap{{"inner", Value(ValueMap{{"k", Value(1)}})}});
        // The right side lives inside the map that v owns, and both are maps. Emptying v's map
        // first would destroy the source, so {inner: {k: 1}} must become {k: 1} without passing
        // through that state.
        v = v.asValueMap()["inner"];
        ASSERT_EQ(v.getType(), Value::Type::MAP);
        EXPECT_EQ(v.asValueMap().at("k").asInt(), 1);
    }
    {
        Value v(ValueVector{Value(ValueVector{Value(1), Value(2)}), Value(3)});
        // The same hazard with vectors: element 0 would vanish if the outer list were cleared
        // before being read. The result has two elements, 1 and 2.
        v = v.asValueVector()[0];
        ASSERT_EQ(v.getType(), Value::Type::VECTOR);
        EXPECT_EQ(v.asValueVector().size(), 2u);
        EXPECT_EQ(v.asValueVector()[1].asInt(), 2);
    }
    {
        Value v(ValueVector{Value("text")});
        // Here the kind changes from VECTOR to STRING, so the text must be secured before the
        // vector holding it is released.
        v = v.asValueVector()[0];
        EXPECT_EQ(v.asString(), "text");
    }
    {
        Value v(ValueVector{Value(2.5)});
        // Even a plain number is at risk, as it is stored in an element of the vector being
        // released.
        v = v.asValueVector()[0];
        EXPECT_EQ(v.asDouble(), 2.5);
    }
    {
        Value v(ValueMap{{"inner", Value(ValueVector{Value("x")})}});
        // Move version: the inner vector must be taken out of the map before the map is destroyed
        // along with its emptied element.
        v = std::move(v.asValueMap()["inner"]);
        ASSERT_EQ(v.getType(), Value::Type::VECTOR);
        EXPECT_EQ(v.asValueVector()[0].asString(), "x");
    }
    {
        Value v(ValueMap{{"key", Value(1)}});
        // The right side is a map key, so this goes through assignment from std::string rather
        // than from Value. The key's storage belongs to the map being replaced, and its characters
        // must outlive that map.
        v = v.asValueMap().begin()->first;
        EXPECT_EQ(v.asString(), "key");
    }
}

TEST(ValueTest, WrongKindContainerAccessIsEmptyAndHarmless)
{
    ValueMapIntKey intKeys{{1, Value(1)}};
    // Holds one value of each kind, so every accessor below is tried against all the kinds it does
    // not match.
    const Value kinds[] = {Value(),
                           Value(static_cast<unsigned char>(1)),
                           Value(123456),
                           Value(1.5f),
                           Value(2.5),
                           Value(true),
                           Value("text"),
                           Value(ValueVector{Value(1)}),
                           Value(ValueMap{{"k", Value(1)}}),
                           Value(intKeys)};
    for (const Value& original : kinds) {
        // Works on a copy so that the original remains available for the comparison at the end of
        // the loop.
        Value v(original);
        // Selects the const accessors, which return the shared empty objects on a mismatch; hence
        // the comparison by address rather than by content.
        const Value& cv = v;
        if (v.getType() != Value::Type::VECTOR) {
            EXPECT_EQ(&cv.asValueVector(), &kite::ValueVectorNull);
            ValueVector& scratch = v.asValueVector();
            EXPECT_TRUE(scratch.empty());
            // The non-const accessor hands out a writable list even on a mismatch. Whatever is
            // written there must be gone at the next call, so callers cannot store data through
            // it.
            scratch.push_back(Value(1));
            EXPECT_TRUE(v.asValueVector().empty());
        }
        if (v.getType() != Value::Type::MAP) {
            EXPECT_EQ(&cv.asValueMap(), &kite::ValueMapNull);
            ValueMap& scratch = v.asValueMap();
            EXPECT_TRUE(scratch.empty());
            scratch["x"] = 1;
            EXPECT_TRUE(v.asValueMap().empty());
        }
        if (v.getType() != Value::Type::INT_KEY_MAP) {
            EXPECT_EQ(&cv.asIntKeyMap(), &kite::ValueMapIntKeyNull);
        }
        // The value itself is untouched.
        EXPECT_EQ(v.getType(), original.getType());
        // The kind could survive while the payload changed, so the printed contents are compared
        // too.
        EXPECT_EQ(v.getDescription(), original.getDescription());
    }
    // Checked after all the scratch writes above, which would show up here if they had reached the
    // shared empty objects.
    EXPECT_TRUE(kite::ValueVectorNull.empty());
    EXPECT_TRUE(kite::ValueMapNull.empty());
    EXPECT_TRUE(kite::ValueMapIntKeyNull.empty());
    EXPECT_EQ(Value::Null.getType(), Value::Type::NONE);
    EXPECT_TRUE(kite::STD_STRING_EMPTY.empty());
}

TEST(ValueTest, MissingMapKeyThroughSubscriptIsNone)
{
    Value v(ValueMap{});
    // Subscripting inserts a NONE entry for an absent key, so a mere lookup grows the map from 0
    // to 1 entries.
    EXPECT_EQ(v.asValueMap()["missing"].getType(), Value::Type::NONE);
    EXPECT_EQ(v.asValueMap().size(), 1u);
}

} // namespace
