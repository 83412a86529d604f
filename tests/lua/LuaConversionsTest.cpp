/*
 * Checks the conversions between Lua values and engine types in both directions. For reading, a
 * table row pairs a small reader function with a Lua expression; the parameterized test leaves the
 * expression's result at stack index 1, calls the reader and compares the text it returns. Readers
 * of plain values and structs fill the destination beforehand, mostly with nines, so the text also
 * shows which fields a conversion left alone. For writing, a row pushes one native value and
 * compares the dump of what arrived in Lua. The remaining tests cover what single rows cannot:
 * round trips, ownership of copied text, self-containing tables, argument lists and
 * reference-counted engine objects.
 */
#include <gtest/gtest.h>

#include "support/PrintCase.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lua.hpp"

#include "LuaTestSupport.h"
#include "platform/FontDefinition.h"
#include "2d/TTFConfig.h"
#include "base/Types.h"
#include "editor/AnimationInfo.h"
#include "lua/core/LuaBasicConversions.h"
#include "lua/core/LuaStack.h"
#include "math/AffineTransform.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Rect.h"
#include "math/Size.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/GLProgram.h"

using namespace kite;
using kite::test::LogCapture;
using kite::test::LuaLayer;
using kite::test::LuaNode;
using kite::test::LuaSprite;
using kite::test::LuaTest;
using kite::test::LuaTexture;

namespace {

// ---- formatting native values ----

std::string num(double value)
{
    // Default stream formatting drops trailing zeros and keeps six significant digits: 2.0 gives
    // "2" and 2.5 gives "2.5". A large integer would come out in exponent form, which is why the
    // integer readers below use std::to_string instead.
    std::ostringstream out;
    out << value;
    return out.str();
}

// Casting each argument to double makes byte-sized colour channels print as numbers instead of
// characters and lets one call mix types, such as an offset and an opacity. At least one argument
// is needed, because an empty brace list gives the loop no type to deduce.
template <class... T> std::string tuple(T... values)
{
    std::string text = "(";
    bool first = true;
    for (double value : {static_cast<double>(values)...}) {
        text += (first ? "" : ", ") + num(value);
        first = false;
    }
    return text + ")";
}

// The text follows "fail " as well, so an expected string for a refused value also states what the
// failed conversion left in its destination: "fail (9, 9)" means that neither field was written.
std::string show(bool ok, const std::string& text)
{
    return ok ? text : "fail " + text;
}

// Gives a value tree as text in which the kind of each value can be seen: strings are quoted, so
// "1" and 1 differ, and a number prints bare just when it is stored as DOUBLE. A kind without a
// case here gets "other" in front, so a reader that starts to produce another number type fails
// the comparisons.
std::string describe(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::NONE:
        return "none";
    case Value::Type::DOUBLE:
        return num(value.asDouble());
    case Value::Type::BOOLEAN:
        return value.asBool() ? "true" : "false";
    case Value::Type::STRING:
        return "\"" + value.asString() + "\"";
    case Value::Type::VECTOR: {
        // Here and in the loops below, a text longer than its opening bracket means that an
        // element is already there, so the separator is left out before the first one. An empty
        // container stays "[]" or "{}".
        std::string text = "[";
        for (const Value& element : value.asValueVector())
            text += (text.size() > 1 ? ", " : "") + describe(element);
        return text + "]";
    }
    case Value::Type::MAP: {
        // Sorting by key makes the text independent of the order in which the ValueMap iterates.
        // The sorted map holds pointers into the value being described, so nothing is copied, and
        // they need to stay valid just until the text is built.
        std::map<std::string, const Value*> sorted;
        for (const auto& entry : value.asValueMap())
            sorted[entry.first] = &entry.second;
        std::string text = "{";
        for (const auto& entry : sorted)
            text += (text.size() > 1 ? ", " : "") + entry.first + ": " + describe(*entry.second);
        return text + "}";
    }
    case Value::Type::INT_KEY_MAP: {
        // Integer keys sort by number and not as text, so -2 comes before 7 and 7 before 10.
        std::map<int, const Value*> sorted;
        for (const auto& entry : value.asIntKeyMap())
            sorted[entry.first] = &entry.second;
        std::string text = "{";
        for (const auto& entry : sorted)
            text += (text.size() > 1 ? ", " : "") + std::to_string(entry.first) + ": " + describe(*entry.second);
        return text + "}";
    }
    default:
        return "other " + value.getDescription();
    }
}

template <class T> std::string list(const std::vector<T>& values)
{
    std::string text = "[";
    for (const T& value : values)
        text += (text.size() > 1 ? ", " : "") + num(static_cast<double>(value));
    return text + "]";
}

// ---- one reader per native type, reading stack index 1 ----

using Reader = std::string (*)(lua_State*);

// Starting from true makes both outcomes visible: nil has to overwrite it to give "false", while a
// refused number leaves it and gives "fail true".
std::string readBoolean(lua_State* L)
{
    bool value = true;
    const bool ok = luaval_to_boolean(L, 1, &value);
    return show(ok, value ? "true" : "false");
}
// The size follows the closing quote because the text alone cannot show where a string was cut.
// The three bytes a, zero, b give "a\0b"3, while a conversion that stopped at the zero byte would
// give "a"1.
std::string readString(lua_State* L)
{
    std::string value = "untouched";
    const bool ok = luaval_to_std_string(L, 1, &value);
    std::string shown;
    // A zero byte is spelled out as a backslash and a 0, so it can be written in the expected C
    // string, which would otherwise end there.
    for (char c : value)
        shown += c ? std::string(1, c) : std::string("\\0");
    return show(ok, "\"" + shown + "\"" + std::to_string(value.size()));
}
std::string readNumber(lua_State* L)
{
    double value = -1;
    const bool ok = luaval_to_number(L, 1, &value);
    return show(ok, num(value));
}
// std::to_string keeps each digit. The clamping rows need that: 2147483647 sent through num()
// would become 2.14748e+09 and could not be told from its neighbours.
std::string readInt32(lua_State* L)
{
    int value = -1;
    const bool ok = luaval_to_int32(L, 1, &value);
    return show(ok, std::to_string(value));
}
// The destination starts at 1 and not at 0, because 0 is a real result here: -1 is read as 0, and
// that must differ from a destination left alone.
std::string readUint32(lua_State* L)
{
    unsigned int value = 1;
    const bool ok = luaval_to_uint32(L, 1, &value);
    return show(ok, std::to_string(value));
}
// Runs two conversions on the same value, since luaval_to_ushort and luaval_to_uint16 are expected
// to agree. The destinations start at different values, 1 and 2, so a conversion that reports
// success without writing is caught by the comparison.
std::string readUshort(lua_State* L)
{
    unsigned short value = 1;
    uint16_t other = 2;
    const bool ok = luaval_to_ushort(L, 1, &value);
    // These are EXPECT and not ASSERT checks because a failing ASSERT returns without a value,
    // which does not compile in a function that returns a string.
    EXPECT_EQ(luaval_to_uint16(L, 1, &other), ok);
    // After a refusal the two destinations still hold their different starting values, so
    // comparing them makes sense on success alone.
    if (ok) {
        EXPECT_EQ(value, other);
    }
    return show(ok, std::to_string(value));
}
// Requires luaval_to_ssize to accept and refuse the same values as luaval_to_long. Just the two
// success flags are compared; the number in the result text comes from luaval_to_long.
std::string readLong(lua_State* L)
{
    long value = -1;
    ssize_t size = -2;
    const bool ok = luaval_to_long(L, 1, &value);
    EXPECT_EQ(luaval_to_ssize(L, 1, &size), ok);
    return show(ok, std::to_string(value));
}
std::string readUlong(lua_State* L)
{
    unsigned long value = 1;
    const bool ok = luaval_to_ulong(L, 1, &value);
    return show(ok, std::to_string(value));
}
std::string readVec2(lua_State* L)
{
    Vec2 v(9, 9);
    const bool ok = luaval_to_vec2(L, 1, &v);
    return show(ok, tuple(v.x, v.y));
}
std::string readVec3(lua_State* L)
{
    Vec3 v(9, 9, 9);
    const bool ok = luaval_to_vec3(L, 1, &v);
    return show(ok, tuple(v.x, v.y, v.z));
}
std::string readVec4(lua_State* L)
{
    Vec4 v(9, 9, 9, 9);
    const bool ok = luaval_to_vec4(L, 1, &v);
    return show(ok, tuple(v.x, v.y, v.z, v.w));
}
// The nines replace the default rotation, whose w is 1. With them in place, the empty-table row
// proves that the four fields are written as 0, rather than being skipped or set to the identity.
std::string readQuaternion(lua_State* L)
{
    Quaternion q;
    q.x = q.y = q.z = q.w = 9;
    const bool ok = luaval_to_quaternion(L, 1, &q);
    return show(ok, tuple(q.x, q.y, q.z, q.w));
}
std::string readSize(lua_State* L)
{
    Size s(9, 9);
    const bool ok = luaval_to_size(L, 1, &s);
    return show(ok, tuple(s.width, s.height));
}
std::string readRect(lua_State* L)
{
    Rect r(9, 9, 9, 9);
    const bool ok = luaval_to_rect(L, 1, &r);
    return show(ok, tuple(r.origin.x, r.origin.y, r.size.width, r.size.height));
}
std::string readColor3B(lua_State* L)
{
    Color3B c(9, 9, 9);
    const bool ok = luaval_to_color3b(L, 1, &c);
    return show(ok, tuple(c.r, c.g, c.b));
}
std::string readColor4B(lua_State* L)
{
    Color4B c(9, 9, 9, 9);
    const bool ok = luaval_to_color4b(L, 1, &c);
    return show(ok, tuple(c.r, c.g, c.b, c.a));
}
std::string readColor4F(lua_State* L)
{
    Color4F c(9, 9, 9, 9);
    const bool ok = luaval_to_color4f(L, 1, &c);
    return show(ok, tuple(c.r, c.g, c.b, c.a));
}
std::string readBlendFunc(lua_State* L)
{
    BlendFunc f{9, 9};
    const bool ok = luaval_to_blendfunc(L, 1, &f);
    return show(ok, tuple(f.src, f.dst));
}
// The nines show how far a read got. With c missing from the table, a and b are already stored
// when the conversion gives up, so the text is "fail (1, 2, 9, 9, 9, 9)".
std::string readAffine(lua_State* L)
{
    AffineTransform t{9, 9, 9, 9, 9, 9};
    const bool ok = luaval_to_affinetransform(L, 1, &t);
    return show(ok, tuple(t.a, t.b, t.c, t.d, t.tx, t.ty));
}
// Unlike the other structures, the matrix starts as the identity, so a refused table shows ones at
// positions 1, 6, 11 and 16 and zeros elsewhere. Rows that are read successfully use other numbers
// to stand apart from it.
std::string readMat4(lua_State* L)
{
    Mat4 m;
    const bool ok = luaval_to_mat4(L, 1, &m);
    return show(ok, list(std::vector<float>(m.m, m.m + 16)));
}
// Elements print without quotes, so a Lua number converted to text looks the same as a string:
// {'a', 1} gives "[a, 1]".
std::string readStrings(lua_State* L)
{
    std::vector<std::string> values;
    const bool ok = luaval_to_std_vector_string(L, 1, &values);
    std::string text = "[";
    for (const std::string& value : values)
        text += (text.size() > 1 ? ", " : "") + value;
    return show(ok, text + "]");
}
std::string readInts(lua_State* L)
{
    std::vector<int> values;
    const bool ok = luaval_to_std_vector_int(L, 1, &values);
    return show(ok, list(values));
}
std::string readFloats(lua_State* L)
{
    std::vector<float> values;
    const bool ok = luaval_to_std_vector_float(L, 1, &values);
    return show(ok, list(values));
}
std::string readUshorts(lua_State* L)
{
    std::vector<unsigned short> values;
    const bool ok = luaval_to_std_vector_ushort(L, 1, &values);
    return show(ok, list(values));
}
std::string readPoints(lua_State* L)
{
    std::vector<Vec2> values;
    const bool ok = luaval_to_std_vector_vec2(L, 1, &values);
    std::string text = "[";
    for (const Vec2& v : values)
        text += (text.size() > 1 ? ", " : "") + tuple(v.x, v.y);
    return show(ok, text + "]");
}
// The count starts at -1 to tell "not written" from "zero points". An empty table is accepted yet
// leaves both outputs alone, which gives "count -1 no array" without "fail"; callers therefore
// cannot use the result flag alone to decide whether an array exists.
std::string readPointArray(lua_State* L)
{
    Vec2* points = nullptr;
    int count = -1;
    const bool ok = luaval_to_array_of_vec2(L, 1, &points, &count);
    std::string text = "count " + std::to_string(count);
    // The pointer is tested too, so a positive count without an array would end in a readable
    // mismatch and not in a crash.
    for (int i = 0; i < count && points; ++i)
        text += " " + tuple(points[i].x, points[i].y);
    if (!points)
        text += " no array";
    // The conversion hands the array over to its caller, who has to free it with delete[]. When no
    // array was made the pointer is still null, and delete[] does nothing.
    delete[] points;
    return show(ok, text);
}
// Wrapping the result in a Value lets describe() walk nested vectors and maps. The two map readers
// below do the same.
std::string readValueVector(lua_State* L)
{
    ValueVector values;
    const bool ok = luaval_to_ktvaluevector(L, 1, &values);
    return show(ok, describe(Value(values)));
}
std::string readValueMap(lua_State* L)
{
    ValueMap values;
    const bool ok = luaval_to_ktvaluemap(L, 1, &values);
    return show(ok, describe(Value(values)));
}
std::string readValueMapIntKey(lua_State* L)
{
    ValueMapIntKey values;
    const bool ok = luaval_to_ktvaluemapintkey(L, 1, &values);
    return show(ok, describe(Value(values)));
}

std::string readTex2F(lua_State* L)
{
    Tex2F t(9, 9);
    const bool ok = luaval_to_tex2f(L, 1, &t);
    return show(ok, tuple(t.u, t.v));
}
// Position, colour and texture coordinates follow each other as three tuples, so a record that
// failed halfway shows which part was reached: "(1, 0, 0)(9, 9, 9, 9)(9, 9)" has a position and
// nothing after it.
std::string describe(const V3F_C4B_T2F& v)
{
    return tuple(v.vertices.x, v.vertices.y, v.vertices.z) + tuple(v.colors.r, v.colors.g, v.colors.b, v.colors.a) +
           tuple(v.texCoords.u, v.texCoords.v);
}
V3F_C4B_T2F untouchedVertex()
{
    return V3F_C4B_T2F{Vec3(9, 9, 9), Color4B(9, 9, 9, 9), Tex2F(9, 9)};
}
std::string readVertex(lua_State* L)
{
    V3F_C4B_T2F v = untouchedVertex();
    const bool ok = luaval_to_v3f_c4b_t2f(L, 1, &v);
    return show(ok, describe(v));
}
std::string readVertices(lua_State* L)
{
    std::vector<V3F_C4B_T2F> values;
    const bool ok = luaval_to_std_vector_v3f_c4b_t2f(L, 1, &values);
    std::string text = "[";
    for (const V3F_C4B_T2F& v : values)
        text += (text.size() > 1 ? ", " : "") + describe(v);
    return show(ok, text + "]");
}
std::string readAnimationInfo(lua_State* L)
{
    studio::timeline::AnimationInfo info{"untouched", 9, 9};
    const bool ok = luaval_to_animationInfo(L, 1, &info);
    return show(ok, "\"" + info.name + "\" " + std::to_string(info.startIndex) + ".." + std::to_string(info.endIndex));
}
// A null customGlyphs prints as null without quotes and an empty string as a pair of quotes. The
// two must stay distinct because reading a table without that key yields an empty string, not a
// null pointer.
std::string describe(const _ttfConfig& c)
{
    return "\"" + c.fontFilePath + "\" size " + std::to_string(c.fontSize) + " glyphs " +
           std::to_string(static_cast<int>(c.glyphs)) + " custom " +
           (c.customGlyphs ? "\"" + std::string(c.customGlyphs) + "\"" : std::string("null")) +
           (c.distanceFieldEnabled ? " distance" : "") + " outline " + std::to_string(c.outlineSize);
}
// The destination starts with CUSTOM glyphs and a string literal, so a refused argument must leave
// that very text behind.
std::string readTTFConfig(lua_State* L)
{
    _ttfConfig config("untouched", 9, GlyphCollection::CUSTOM, "borrowed", true, 9);
    const bool ok = luaval_to_ttfconfig(L, 1, &config);
    // After a successful read the configuration has to own its glyph text, as the Lua string may
    // be collected at any later time. After a refusal it still has the starting text, so the check
    // does not apply.
    if (ok) {
        EXPECT_TRUE(config.ownsCustomGlyphs());
    }
    return show(ok, describe(config));
}
// Shadow and stroke values are printed even when the feature is off, since some rows check what
// happens to them in that state. The two alpha fields are left out; readFontDefinition checks them
// directly.
std::string describe(const FontDefinition& d)
{
    std::string text = "\"" + d.fontName + "\" " + std::to_string(d.fontSize) + " align " +
                       std::to_string(static_cast<int>(d.fontAlignmentH)) + "," +
                       std::to_string(static_cast<int>(d.fontAlignmentV)) + " dim " +
                       tuple(d.fontDimensions.width, d.fontDimensions.height) + " fill " +
                       tuple(d.fontFillColor.r, d.fontFillColor.g, d.fontFillColor.b);
    text += d.shadowEnabled ? " shadow" : " no shadow";
    text += " " + tuple(d.shadowOffset.width, d.shadowOffset.height, d.shadowBlur, d.shadowOpacity);
    text += d.strokeEnabled ? " stroke" : " no stroke";
    return text + " " + tuple(d.strokeColor.r, d.strokeColor.g, d.strokeColor.b, d.strokeSize);
}
// Serves both as the starting value for the reader and as the sample for the writer. No field is
// left at a default that a read could also produce: alignments print as 2,2, sizes are 9, both
// switches are on, and the alphas are 7.
FontDefinition untouchedDefinition()
{
    FontDefinition d;
    d.fontName = "untouched";
    d.fontSize = 9;
    d.fontAlignmentH = TextHAlignment::RIGHT;
    d.fontAlignmentV = TextVAlignment::BOTTOM;
    d.fontDimensions = Size(9, 9);
    d.fontFillColor = Color3B(9, 9, 9);
    d.fontAlpha = 7;
    d.shadowEnabled = true;
    d.shadowOffset = Size(9, 9);
    d.shadowBlur = 9;
    d.shadowOpacity = 9;
    d.strokeEnabled = true;
    d.strokeColor = Color3B(9, 9, 9);
    d.strokeAlpha = 7;
    d.strokeSize = 9;
    return d;
}
std::string readFontDefinition(lua_State* L)
{
    FontDefinition d = untouchedDefinition();
    const bool ok = luaval_to_fontdefinition(L, 1, &d);
    // The conversion knows no Lua key for either alpha, so both must survive a successful read as
    // well as a refused one.
    EXPECT_EQ(d.fontAlpha, 7) << "no key, kept";
    EXPECT_EQ(d.strokeAlpha, 7) << "no key, kept";
    return show(ok, describe(d));
}

// One row of the reading tables. The Lua expression is evaluated afresh for its row, so rows share
// no Lua values unless an expression stores a global.
struct ReadCase
{
    const char* name;
    Reader read;
    const char* lua; // an expression, or null for no value at index 1
    // The exact text from the reader, starting with "fail " where the conversion is expected to
    // return false.
    const char* expected;
};
KITE_PRINT_CASE_BY_NAME(ReadCase)

class LuaReaderTest : public LuaTest, public ::testing::WithParamInterface<ReadCase>
{
};

// Puts the row's value at index 1, runs the reader, and then checks three things: the text, a
// stack of unchanged height, and a state that can still run code. A conversion must report a bad
// value through its result, never by raising a Lua error, because the reader is called here
// without a protected call around it.
TEST_P(LuaReaderTest, ReadsTheValueOrFailsWithoutAnError)
{
    const ReadCase& c = GetParam();
    lua_settop(L, 0);
    // A null expression leaves the stack empty, so index 1 lies past the top, as with an argument
    // the script left out. That differs from nil: for booleans, nil is read as false while a
    // missing value is refused.
    if (c.lua) {
        // Asking lua_pcall for exactly one result keeps a value at index 1 even when the
        // expression is nil.
        ASSERT_EQ(luaL_loadstring(L, (std::string("return ") + c.lua).c_str()), 0) << c.lua;
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    }
    const int top = lua_gettop(L);
    EXPECT_EQ(c.read(L), c.expected) << c.lua;
    EXPECT_EQ(lua_gettop(L), top) << "the stack stays balanced";
    // Evaluating another expression shows that the read did not disturb the state. The row without
    // a value has a height of 0 and skips this step.
    if (top == 1) {
        EXPECT_EQ(dump("1"), "1") << "the state still works";
    }
}

// The table itself is empty and any lookup yields 5 through __index. A Vec2 read from it is (5, 5)
// only if the fields are fetched with metamethods; raw access would find nil.
const char kMetaTable[] = "setmetatable({}, {__index = function(t, k) return 5 end})";

// Out-of-range numbers are treated differently by each type. The int32 reader clamps 3000000000 to
// 2147483647 but turns exactly 2147483648 into -2147483648, keeping the bit pattern. The uint32
// reader clamps -1 to 0, whereas the ushort reader wraps: -1 becomes 65535 and 70000 becomes 70000
// - 65536 = 4464. Fractions are cut toward zero, so -3.9 gives -3. The limits expected from the
// long and ulong rows are those of a 64-bit long.
const ReadCase kScalarCases[] = {
    {"boolean_true", readBoolean, "true", "true"},
    {"boolean_nil_is_false", readBoolean, "nil", "false"},
    {"boolean_number", readBoolean, "1", "fail true"},
    {"boolean_missing", readBoolean, nullptr, "fail true"},
    {"string", readString, "'abc'", "\"abc\"3"},
    {"string_keeps_zero_bytes", readString, "'a\\0b'", "\"a\\0b\"3"},
    {"string_from_number", readString, "1.5", "\"1.5\"3"},
    {"string_nil_is_empty", readString, "nil", "\"\"0"},
    {"string_table", readString, "{}", "fail \"untouched\"9"},
    {"number", readNumber, "2.5", "2.5"},
    {"number_numeric_text", readNumber, "' 2.5 '", "2.5"},
    {"number_text", readNumber, "'x'", "fail -1"},
    {"number_nil", readNumber, "nil", "fail -1"},
    {"number_boolean", readNumber, "true", "fail -1"},
    {"int32_truncates", readInt32, "3.9", "3"},
    {"int32_truncates_negative", readInt32, "-3.9", "-3"},
    {"int32_high_bit_keeps_its_pattern", readInt32, "2147483648", "-2147483648"},
    {"int32_clamps_high", readInt32, "3000000000", "2147483647"},
    {"int32_clamps_low", readInt32, "-3000000000", "-2147483648"},
    // NaN and the infinities name no integer: every integer reader refuses them.
    {"int32_nan", readInt32, "0/0", "fail -1"},
    {"int32_infinity", readInt32, "1/0", "fail -1"},
    {"uint32_minus_infinity", readUint32, "-1/0", "fail 1"},
    {"ushort_nan", readUshort, "0/0", "fail 1"},
    {"long_infinity", readLong, "1/0", "fail -1"},
    {"ulong_nan", readUlong, "0/0", "fail 1"},
    {"number_infinity_is_read", readNumber, "1/0", "inf"},
    {"int32_text", readInt32, "'12'", "12"},
    {"uint32_negative", readUint32, "-1", "0"},
    {"uint32_clamps", readUint32, "4294967296", "4294967295"},
    {"ushort_minus_one", readUshort, "-1", "65535"},
    {"ushort_wraps", readUshort, "70000", "4464"},
    {"long_clamps_high", readLong, "1e19", "9223372036854775807"},
    {"long_clamps_low", readLong, "-1e19", "-9223372036854775808"},
    {"long_truncates", readLong, "-3.9", "-3"},
    {"ulong_negative", readUlong, "-1", "0"},
    {"ulong_clamps", readUlong, "1e20", "18446744073709551615"},
};
// The row's name becomes part of the test's name, so it must be unique within its table and made
// of letters, digits and underscores. The first argument keeps the tables apart, as they all feed
// the same LuaReaderTest.
INSTANTIATE_TEST_SUITE_P(LuaScalars, LuaReaderTest, ::testing::ValuesIn(kScalarCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Being a table is enough for most structures: missing or unusable fields become 0, except alpha
// in Color4B, which becomes 255. AffineTransform is stricter and fails at the first missing field,
// and Mat4 wants exactly sixteen elements, though a non-number among them counts as 0. Colour
// bytes keep the low eight bits: 300 gives 300 - 256 = 44, and -1 gives 255.
const ReadCase kStructureCases[] = {
    {"vec2", readVec2, "{x = 1, y = 2}", "(1, 2)"},
    {"vec2_numeric_text_and_boolean", readVec2, "{x = '2.5', y = true}", "(2.5, 0)"},
    {"vec2_honours_metamethods", readVec2, kMetaTable, "(5, 5)"},
    {"vec2_number", readVec2, "5", "fail (9, 9)"},
    {"vec2_nil", readVec2, "nil", "fail (9, 9)"},
    {"vec3_missing_fields", readVec3, "{x = 3}", "(3, 0, 0)"},
    {"vec4", readVec4, "{x = 1, y = 2, z = 3, w = 4}", "(1, 2, 3, 4)"},
    {"quaternion_empty_is_all_zero", readQuaternion, "{}", "(0, 0, 0, 0)"},
    {"size", readSize, "{width = 3, height = 4}", "(3, 4)"},
    {"size_text", readSize, "'3x4'", "fail (9, 9)"},
    {"rect", readRect, "{x = 1, y = 2, width = 3, height = 4}", "(1, 2, 3, 4)"},
    {"color3b_low_bits", readColor3B, "{r = 300, g = -1, b = 255.9}", "(44, 255, 255)"},
    {"color4b_empty_is_opaque_black", readColor4B, "{}", "(0, 0, 0, 255)"},
    {"color4f_empty_is_transparent", readColor4F, "{}", "(0, 0, 0, 0)"},
    {"color4f", readColor4F, "{r = 0.5, a = 1}", "(0.5, 0, 0, 1)"},
    {"blendfunc", readBlendFunc, "{src = 1, dst = 771}", "(1, 771)"},
    {"blendfunc_negative", readBlendFunc, "{src = -5}", "(0, 0)"},
    {"affine", readAffine, "{a = 1, b = 2, c = 3, d = 4, tx = 5, ty = 6}", "(1, 2, 3, 4, 5, 6)"},
    {"affine_stops_at_first_missing", readAffine, "{a = 1, b = 2, d = 4}", "fail (1, 2, 9, 9, 9, 9)"},
    {"mat4", readMat4, "{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16}",
     "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]"},
    {"mat4_non_number_is_zero", readMat4, "{1,2,'x',4,5,6,7,8,9,10,11,12,13,14,15,16}",
     "[1, 2, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16]"},
    {"mat4_fifteen", readMat4, "{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15}",
     "fail [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]"},
    {"mat4_seventeen", readMat4, "{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17}",
     "fail [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]"},
};
INSTANTIATE_TEST_SUITE_P(LuaStructures, LuaReaderTest, ::testing::ValuesIn(kStructureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing key and a key of the wrong type are not the same. Without fontName and fontSize a font
// definition gets "Arial" and 32, but with true and 'big' it gets an empty name and 0. Switches
// need a real boolean, so shadowEnabled = 1 stays off. Shadow fields are read even while the
// shadow is off, leaving absent ones alone; stroke fields are skipped while the stroke is off. In
// a vertex list a number is passed over, but an incomplete record fails the read and ends the
// appending.
const ReadCase kRecordCases[] = {
    {"tex2f", readTex2F, "{u = 0.5, v = '2'}", "(0.5, 2)"},
    {"tex2f_empty", readTex2F, "{}", "(0, 0)"},
    {"tex2f_number", readTex2F, "1", "fail (9, 9)"},
    {"vertex", readVertex, "{vertices = {x = 1, y = 2, z = 3}, colors = {r = 4}, texCoords = {u = 1}}",
     "(1, 2, 3)(4, 0, 0, 255)(1, 0)"},
    {"vertex_colors_not_a_table", readVertex, "{vertices = {x = 1}, colors = 5, texCoords = {u = 1}}",
     "fail (1, 0, 0)(9, 9, 9, 9)(9, 9)"},
    {"vertex_missing_tex_coords", readVertex, "{vertices = {}, colors = {}}", "fail (0, 0, 0)(0, 0, 0, 255)(9, 9)"},
    {"vertex_text", readVertex, "'v'", "fail (9, 9, 9)(9, 9, 9, 9)(9, 9)"},
    {"vertices", readVertices,
     "{{vertices = {x = 1}, colors = {}, texCoords = {}}, 7, {vertices = {x = 2}, colors = {a = 1}, texCoords = {v = "
     "1}}}",
     "[(1, 0, 0)(0, 0, 0, 255)(0, 0), (2, 0, 0)(0, 0, 0, 1)(0, 1)]"},
    {"vertices_stop_appending_after_a_bad_record", readVertices,
     "{{vertices = {x = 1}, colors = {}, texCoords = {}}, {vertices = {}}, "
     "{vertices = {x = 3}, colors = {}, texCoords = {}}}",
     "fail [(1, 0, 0)(0, 0, 0, 255)(0, 0)]"},
    {"vertices_text", readVertices, "'v'", "fail []"},
    {"animation_info", readAnimationInfo, "{name = 'run', startIndex = 3.9, endIndex = '12'}", "\"run\" 3..12"},
    {"animation_info_defaults", readAnimationInfo, "{name = true, startIndex = 'x'}", "\"\" 0..0"},
    {"animation_info_number_name", readAnimationInfo, "{name = 7}", "\"7\" 0..0"},
    {"animation_info_number", readAnimationInfo, "5", "fail \"untouched\" 9..9"},
    {"ttf", readTTFConfig,
     "{fontFilePath = 'f.ttf', fontSize = 24.7, glyphs = 3, customGlyphs = 'abc', distanceFieldEnabled = true, "
     "outlineSize = 2}",
     "\"f.ttf\" size 24 glyphs 3 custom \"abc\" distance outline 2"},
    {"ttf_empty_defaults_to_collection_one", readTTFConfig, "{}", "\"\" size 0 glyphs 1 custom \"\" outline 0"},
    {"ttf_truthy_distance_field_is_off", readTTFConfig,
     "{fontFilePath = {}, fontSize = 'x', customGlyphs = 12, distanceFieldEnabled = 1}",
     "\"\" size 0 glyphs 1 custom \"12\" outline 0"},
    {"ttf_text", readTTFConfig, "'f.ttf'", "fail \"untouched\" size 9 glyphs 3 custom \"borrowed\" distance outline 9"},
    {"font_definition_empty", readFontDefinition, "{}",
     "\"Arial\" 32 align 0,0 dim (9, 9) fill (255, 255, 255) no shadow (9, 9, 9, 9) no stroke (9, 9, 9, 9)"},
    {"font_definition_full", readFontDefinition,
     "{fontName = 'Sans', fontSize = 20.5, fontAlignmentH = 2, fontAlignmentV = 1, fontFillColor = {r = 1, g = 2, b = "
     "3}, "
     "fontDimensions = {width = 100, height = 50}, shadowEnabled = true, shadowOffset = {width = 2, height = -2}, "
     "shadowBlur = 0.5, shadowOpacity = 0.25, strokeEnabled = true, strokeColor = {r = 7}, strokeSize = 3}",
     "\"Sans\" 20 align 2,1 dim (100, 50) fill (1, 2, 3) shadow (2, -2, 0.5, 0.25) stroke (7, 0, 0, 3)"},
    {"font_definition_shadow_defaults", readFontDefinition, "{shadowEnabled = true}",
     "\"Arial\" 32 align 0,0 dim (9, 9) fill (255, 255, 255) shadow (5, 5, 1, 1) no stroke (9, 9, 9, 9)"},
    {"font_definition_shadow_fields_read_while_off", readFontDefinition,
     "{shadowEnabled = 1, shadowBlur = 4, shadowOffset = {width = 1}}",
     "\"Arial\" 32 align 0,0 dim (9, 9) fill (255, 255, 255) no shadow (1, 0, 4, 9) no stroke (9, 9, 9, 9)"},
    {"font_definition_stroke_defaults", readFontDefinition, "{strokeEnabled = true}",
     "\"Arial\" 32 align 0,0 dim (9, 9) fill (255, 255, 255) no shadow (9, 9, 9, 9) stroke (0, 0, 255, 1)"},
    {"font_definition_stroke_off_skips_its_fields", readFontDefinition,
     "{strokeEnabled = false, strokeSize = 4, strokeColor = {r = 1}}",
     "\"Arial\" 32 align 0,0 dim (9, 9) fill (255, 255, 255) no shadow (9, 9, 9, 9) no stroke (9, 9, 9, 9)"},
    {"font_definition_wrong_field_types", readFontDefinition,
     "{fontName = true, fontSize = 'big', fontFillColor = 5, fontDimensions = 'x'}",
     "\"\" 0 align 0,0 dim (9, 9) fill (255, 255, 255) no shadow (9, 9, 9, 9) no stroke (9, 9, 9, 9)"},
    {"font_definition_number", readFontDefinition, "3",
     "fail \"untouched\" 9 align 2,2 dim (9, 9) fill (9, 9, 9) shadow (9, 9, 9, 9) stroke (9, 9, 9, 9)"},
};
INSTANTIATE_TEST_SUITE_P(LuaRecords, LuaReaderTest, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Elements of an unsuitable type are dropped and the rest close up: {1, 2.7, '3', 'x', true, -4.5}
// gives four integers, 1, 2, 3 and -4. The point array differs from the point vector here, because
// a single element that is not a table fails the whole read and no array is handed over.
const ReadCase kArrayCases[] = {
    {"strings", readStrings, "{'a', 1, true, 'b', {}}", "[a, 1, b]"},
    {"strings_text", readStrings, "'a'", "fail []"},
    {"ints", readInts, "{1, 2.7, '3', 'x', true, -4.5}", "[1, 2, 3, -4]"},
    {"floats", readFloats, "{1.5, 'x', 2}", "[1.5, 2]"},
    {"ushorts", readUshorts, "{-1, 65536, 7}", "[65535, 0, 7]"},
    // NaN and the infinities name no integer: the read fails there, the elements before it read.
    {"ints_nan", readInts, "{1, 0/0, 3}", "fail [1]"},
    {"ints_infinity", readInts, "{-1/0}", "fail []"},
    {"ushorts_nan", readUshorts, "{0, 1, 2, 0, 2, 0/0}", "fail [0, 1, 2, 0, 2]"},
    {"ushorts_infinity", readUshorts, "{1/0, 1}", "fail []"},
    {"points", readPoints, "{{x = 1, y = 2}, 5, {y = 3}}", "[(1, 2), (0, 3)]"},
    {"point_array", readPointArray, "{{x = 1}, {y = 2}}", "count 2 (1, 0) (0, 2)"},
    {"point_array_empty", readPointArray, "{}", "count -1 no array"},
    {"point_array_bad_element", readPointArray, "{{x = 1}, 5}", "fail count -1 no array"},
    {"point_array_text", readPointArray, "'x'", "fail count -1 no array"},
};
INSTANTIATE_TEST_SUITE_P(LuaArrays, LuaReaderTest, ::testing::ValuesIn(kArrayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Functions and coroutines have no Value form and are passed over without failing the read. Map
// keys are converted to the map's key type: the number 1 becomes the text "1" in a ValueMap, while
// in an integer-keyed map the text '7' becomes 7 and a text that is no number, such as abc,
// becomes 0.
const ReadCase kValueCases[] = {
    {"vector", readValueVector, "{1, 2, {a = 1}, {4, 5}, 'x', true}", "[1, 2, {a: 1}, [4, 5], \"x\", true]"},
    {"vector_skips_functions", readValueVector, "{print, 'y', coroutine.create(print)}", "[\"y\"]"},
    {"vector_text", readValueVector, "'x'", "fail []"},
    {"map_number_key", readValueMap, "{[1] = 'a', b = 2}", "{1: \"a\", b: 2}"},
    {"map_nested", readValueMap, "{list = {1, {x = true}}, empty = {}}", "{empty: {}, list: [1, {x: true}]}"},
    {"map_skips_other_keys", readValueMap, "{[true] = 1, [print] = 2, ok = 3}", "{ok: 3}"},
    {"map_number", readValueMap, "5", "fail {}"},
    {"int_key_map", readValueMapIntKey, "{['7'] = 'x', [8] = true, abc = 1}", "{0: 1, 7: \"x\", 8: true}"},
};
INSTANTIATE_TEST_SUITE_P(LuaValues, LuaReaderTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- writers ----

struct WriteCase
{
    const char* name;
    // Called twice for each row, once with the live state and once with null. A plain function
    // pointer is enough because the lambdas below capture nothing.
    void (*write)(lua_State*);
    const char* expected; // dump() of the pushed value
};
KITE_PRINT_CASE_BY_NAME(WriteCase)

ValueVector sampleVector()
{
    // Five values go in, but three arrive in Lua. The empty value and the byte have no Lua form
    // and take up no index, so "a", 2 and true end up at 1, 2 and 3 without a hole between them.
    ValueVector vector;
    vector.push_back(Value("a"));
    vector.push_back(Value());
    vector.push_back(Value(static_cast<unsigned char>(3)));
    vector.push_back(Value(2));
    vector.push_back(Value(true));
    return vector;
}

// Expected texts list keys in sorted order, put numeric keys in brackets and leave text keys bare.
// Numbers written in hexadecimal in a row appear in decimal in its text: 0x8B5C is 35676 and
// 0x1406 is 5126. Matrix elements start at index 1, as Lua arrays do, so m[0] is found at [1].
const WriteCase kWriteCases[] = {
    {"vec2", [](lua_State* L) { vec2_to_luaval(L, Vec2(1, 2)); }, "{x=1,y=2}"},
    {"vec3", [](lua_State* L) { vec3_to_luaval(L, Vec3(1, 2, 3)); }, "{x=1,y=2,z=3}"},
    {"vec4", [](lua_State* L) { vec4_to_luaval(L, Vec4(1, 2, 3, 4)); }, "{w=4,x=1,y=2,z=3}"},
    {"quaternion", [](lua_State* L) { quaternion_to_luaval(L, Quaternion()); }, "{w=1,x=0,y=0,z=0}"},
    {"size", [](lua_State* L) { size_to_luaval(L, Size(3, 4)); }, "{height=4,width=3}"},
    {"rect", [](lua_State* L) { rect_to_luaval(L, Rect(1, 2, 3, 4)); }, "{height=4,width=3,x=1,y=2}"},
    {"color3b", [](lua_State* L) { color3b_to_luaval(L, Color3B(1, 2, 3)); }, "{b=3,g=2,r=1}"},
    {"color4b", [](lua_State* L) { color4b_to_luaval(L, Color4B(1, 2, 3, 4)); }, "{a=4,b=3,g=2,r=1}"},
    {"color4f", [](lua_State* L) { color4f_to_luaval(L, Color4F(0.5f, 0, 0, 1)); }, "{a=1,b=0,g=0,r=0.5}"},
    {"blendfunc",
     [](lua_State* L) {
         blendfunc_to_luaval(L, BlendFunc{1, 771});
     },
     "{dst=771,src=1}"},
    {"affine",
     [](lua_State* L) {
         affinetransform_to_luaval(L, AffineTransform{1, 2, 3, 4, 5, 6});
     },
     "{a=1,b=2,c=3,d=4,tx=5,ty=6}"},
    {"mat4", [](lua_State* L) { mat4_to_luaval(L, Mat4()); },
     "{[1]=1,[2]=0,[3]=0,[4]=0,[5]=0,[6]=1,[7]=0,[8]=0,[9]=0,[10]=0,[11]=1,[12]=0,[13]=0,[14]=0,[15]=0,[16]=1}"},
    {"value_none_is_nil", [](lua_State* L) { ktvalue_to_luaval(L, Value()); }, "nil"},
    {"value_byte_is_nil", [](lua_State* L) { ktvalue_to_luaval(L, Value(static_cast<unsigned char>(1))); }, "nil"},
    {"value_float", [](lua_State* L) { ktvalue_to_luaval(L, Value(0.5f)); }, "0.5"},
    {"value_vector_skips_empty_values", [](lua_State* L) { ktvaluevector_to_luaval(L, sampleVector()); },
     "{[1]=\"a\",[2]=2,[3]=true}"},
    {"value_map",
     [](lua_State* L) {
         ValueMap map;
         map["list"] = Value(sampleVector());
         // An empty value becomes nil, and a Lua table cannot hold nil, so this key is absent from
         // the expected text.
         map["none"] = Value();
         ktvaluemap_to_luaval(L, map);
     },
     "{list={[1]=\"a\",[2]=2,[3]=true}}"},
    {"int_key_map_keys_are_text",
     [](lua_State* L) {
         ValueMapIntKey map;
         // The integer key arrives as the text "7", which the dump shows as 7= and not [7]=.
         // Scripts have to index such a table with a string; the reader for integer-keyed maps
         // turns the text back into a number.
         map[7] = Value("x");
         ktvaluemapintkey_to_luaval(L, map);
     },
     "{7=\"x\"}"},
    {"strings",
     [](lua_State* L) {
         ktvector_std_string_to_luaval(L, {"a", "b"});
     },
     "{[1]=\"a\",[2]=\"b\"}"},
    {"floats",
     [](lua_State* L) {
         ktvector_float_to_luaval(L, {0.5f, 2});
     },
     "{[1]=0.5,[2]=2}"},
    {"uniform",
     [](lua_State* L) {
         uniform_to_luaval(L, Uniform{-1, 2, 0x8B5C, "u_matrix"});
     },
     "{location=-1,name=\"u_matrix\",size=2,type=35676}"},
    {"vertex_attrib",
     [](lua_State* L) {
         vertexattrib_to_luaval(L, VertexAttrib{3, 4, 0x1406, "a_position"});
     },
     "{index=3,name=\"a_position\",size=4,type=5126}"},
    {"animation_info",
     [](lua_State* L) {
         animationInfo_to_luaval(L, studio::timeline::AnimationInfo{"walk", 2, 8});
     },
     "{endIndex=8,name=\"walk\",startIndex=2}"},
    {"ttf_without_custom_glyphs",
     [](lua_State* L) { ttfconfig_to_luaval(L, _ttfConfig("f.ttf", 18, GlyphCollection::ASCII, nullptr, true, 1)); },
     "{customGlyphs=\"\",distanceFieldEnabled=true,fontFilePath=\"f.ttf\",fontSize=18,glyphs=2,outlineSize=1}"},
    {"ttf_with_custom_glyphs",
     [](lua_State* L) { ttfconfig_to_luaval(L, _ttfConfig("f.ttf", 18, GlyphCollection::CUSTOM, "xyz")); },
     "{customGlyphs=\"xyz\",distanceFieldEnabled=false,fontFilePath=\"f.ttf\",fontSize=18,glyphs=3,outlineSize=0}"},
    {"font_definition", [](lua_State* L) { fontdefinition_to_luaval(L, untouchedDefinition()); },
     "{fontAlignmentH=2,fontAlignmentV=2,fontDimensions={height=9,width=9},fontFillColor={b=9,g=9,r=9},"
     "fontName=\"untouched\",fontSize=9,shadowBlur=9,shadowEnabled=true,shadowOffset={height=9,width=9},"
     "shadowOpacity=9,strokeColor={b=9,g=9,r=9},strokeEnabled=true,strokeSize=9}"},
};

class LuaWriterTest : public LuaTest, public ::testing::WithParamInterface<WriteCase>
{
};

// A binding returns a fixed number of results, so a writer that pushed none or two would shift
// what the script receives. The height is therefore checked before the value.
TEST_P(LuaWriterTest, PushesExactlyOneValue)
{
    const WriteCase& c = GetParam();
    lua_settop(L, 0);
    c.write(L);
    ASSERT_EQ(lua_gettop(L), 1);
    // Stores the value under a global name and pops it, because dump() takes a Lua expression and
    // not a stack index.
    lua_setglobal(L, "written");
    EXPECT_EQ(dump("written"), c.expected);
    // With a null state a writer must return without doing anything. There is no result to
    // compare; a writer that used the pointer would bring the test down.
    c.write(nullptr);
}

INSTANTIATE_TEST_SUITE_P(LuaWriters, LuaWriterTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

using LuaConversionsTest = LuaTest;

TEST_F(LuaConversionsTest, FontDefinitionsSurviveTheRoundTrip)
{
    // Each of the two samples has one feature switched off, so both ways of treating the fields of
    // a disabled feature are exercised. The stroke colour (1, 2, 3) differs from the nines used
    // elsewhere in the sample.
    FontDefinition shadowOnly = untouchedDefinition();
    shadowOnly.strokeEnabled = false;
    shadowOnly.strokeColor = Color3B(1, 2, 3);
    FontDefinition strokeOnly = untouchedDefinition();
    strokeOnly.shadowEnabled = false;
    strokeOnly.fontAlignmentH = TextHAlignment::LEFT;
    for (const FontDefinition& written : {shadowOnly, strokeOnly}) {
        fontdefinition_to_luaval(L, written);
        FontDefinition back;
        EXPECT_TRUE(luaval_to_fontdefinition(L, -1, &back));
        lua_pop(L, 1);
        // A stroke that is off does not read its colour and size back.
        FontDefinition expected = written;
        // The writer stores the stroke fields even when the stroke is off, but the reader then
        // skips them and the fresh definition keeps its defaults. Taking those defaults into the
        // expected value leaves the other fields to be compared. The shadow needs no such step,
        // since its fields are read in either state.
        if (!expected.strokeEnabled) {
            expected.strokeColor = back.strokeColor;
            expected.strokeSize = back.strokeSize;
        }
        // describe() leaves out the alphas, which do not travel through Lua and would differ here.
        EXPECT_EQ(describe(back), describe(expected));
    }
    EXPECT_EQ(stackTop(), 0);
}

TEST_F(LuaConversionsTest, CustomGlyphsOutliveTheLuaString)
{
    // The text is put together at run time, 40 letters plus "end" for 43 characters, so it is not
    // a constant of the script that could keep the string alive.
    run("glyphs = {customGlyphs = string.rep('g', 40) .. 'end'}");
    lua_getglobal(L, "glyphs");
    _ttfConfig config;
    ASSERT_TRUE(luaval_to_ttfconfig(L, -1, &config));
    lua_getfield(L, -1, "customGlyphs");
    // lua_tostring returns the address of the characters inside the Lua string. An equal address
    // in the configuration would mean that it points into memory owned by the collector.
    EXPECT_NE(config.customGlyphs, lua_tostring(L, -1)) << "a copy, not the Lua string's characters";
    // The stack still refers to the table and the string; while it does, the collection below
    // could free neither of them.
    lua_settop(L, 0);
    // Copying the configuration and then overwriting the source checks that a copy has glyph text
    // of its own. If the two shared one buffer, the assignment could free what the copy still
    // uses.
    _ttfConfig kept = config;
    config = _ttfConfig();
    // Removes the last reference, collects, and then allocates a thousand strings of 44 to 47
    // characters. They are close in size to the freed one, so a stale pointer would probably show
    // x's where the g's had been.
    run("glyphs = nil collectgarbage() collectgarbage() "
        "for i = 1, 1000 do local junk = string.rep('x', 43) .. i end collectgarbage()");
    ASSERT_NE(kept.customGlyphs, nullptr);
    EXPECT_EQ(std::string(kept.customGlyphs), std::string(40, 'g') + "end");
    EXPECT_TRUE(kept.ownsCustomGlyphs());
}

TEST_F(LuaConversionsTest, ValueTreesSurviveTheRoundTrip)
{
    // Numbers are given as doubles because the reader produces doubles and describe() prints those
    // bare. With another number type the two sides would differ in text although the values were
    // equal.
    ValueMap map;
    map["name"] = Value("hero");
    map["level"] = Value(12.5);
    map["alive"] = Value(true);
    map["items"] = Value(ValueVector{Value("sword"), Value(ValueMap{{"gold", Value(3.0)}})});
    ValueMapIntKey byId;
    byId[7] = Value("seven");
    // The negative key checks that the sign survives the trip through text: -2 is written as "-2"
    // and read back as -2.
    byId[-2] = Value(ValueVector{Value(1.0)});

    ktvaluemap_to_luaval(L, map);
    ValueMap mapBack;
    EXPECT_TRUE(luaval_to_ktvaluemap(L, -1, &mapBack));
    EXPECT_EQ(describe(Value(mapBack)), describe(Value(map)));

    ktvaluemapintkey_to_luaval(L, byId);
    ValueMapIntKey byIdBack;
    EXPECT_TRUE(luaval_to_ktvaluemapintkey(L, -1, &byIdBack));
    EXPECT_EQ(describe(Value(byIdBack)), "{-2: [1], 7: \"seven\"}");
    // The readers work on index -1 without popping, so the two tables pushed by the writers are
    // what is left.
    EXPECT_EQ(stackTop(), 2);
}

TEST_F(LuaConversionsTest, SelfContainingTablesStopAtTheDepthLimit)
{
    // The list contains itself as its first element, so each level read holds another vector in
    // front, and the 'end' text gives each level something besides the nested table. Without a
    // limit, reading either table would never finish.
    run("loop = {} loop[1] = loop loop[2] = 'end' cyclic = {} cyclic.self = cyclic");
    lua_getglobal(L, "loop");
    ValueVector vector;
    EXPECT_TRUE(luaval_to_ktvaluevector(L, -1, &vector));
    int depth = 0;
    const ValueVector* level = &vector;
    // Walks down through first elements, counting one step for each nested vector. It stops at a
    // level that is empty or begins with something else, so the count is the number of levels
    // below the outermost one. The pointer refers into the vector read above, which stays
    // unchanged during the walk.
    while (!level->empty() && (*level)[0].getType() == Value::Type::VECTOR) {
        level = &(*level)[0].asValueVector();
        ++depth;
    }
    EXPECT_EQ(depth, kMaxLuaValueDepth);
    // For the self-containing map it is enough that the read ends and succeeds; the number of
    // levels is checked on the list alone.
    lua_getglobal(L, "cyclic");
    ValueMap map;
    EXPECT_TRUE(luaval_to_ktvaluemap(L, -1, &map));
    EXPECT_EQ(stackTop(), 2);
}

TEST_F(LuaConversionsTest, VariadicArgumentsReadAsValues)
{
    run("args = {'self', 1, nil, 'two', {3}, print}");
    // Spreads the six elements over stack slots 1 to 6, as in a method call with 'self' in front.
    // Removing the args table after each lookup leaves just the element, and the nil at index 3
    // keeps a slot of its own.
    for (int i = 1; i <= 6; ++i) {
        lua_getglobal(L, "args");
        lua_rawgeti(L, -1, i);
        lua_remove(L, -2);
    }
    ValueVector values;
    // An argument count of 0 is reported as a failure, so a binding cannot take an empty list for
    // a successful read.
    EXPECT_FALSE(luavals_variadic_to_ktvaluevector(L, 0, &values));
    // The count leaves out the object in slot 1, so 5 covers slots 2 to 6. The nil and the
    // function are dropped without failing the read, which leaves 1, "two" and the nested table.
    EXPECT_TRUE(luavals_variadic_to_ktvaluevector(L, 5, &values));
    EXPECT_EQ(describe(Value(values)), "[1, \"two\", [3]]");
}

// ---- engine objects ----

TEST_F(LuaConversionsTest, ObjectsArePushedAsTheirMostDerivedRegisteredClass)
{
    auto* sprite = new LuaSprite();
    auto* layer = new LuaLayer();
    // The name follows the object's real class and not the pointer's declared one. LuaLayer has no
    // Lua class registered for it, so the name passed in as a fallback is used. A null object has
    // no name at all.
    EXPECT_STREQ(getLuaTypeName<Node>(sprite, "kt.Node"), "kt.Sprite");
    EXPECT_STREQ(getLuaTypeName<Node>(layer, "kt.Node"), "kt.Node");
    EXPECT_EQ(getLuaTypeName<Node>(nullptr, "kt.Node"), nullptr);

    Node* asNode = sprite;
    object_to_luaval<Node>(L, "kt.Node", asNode);
    object_to_luaval<Node>(L, "kt.Node", layer);
    // Null is pushed last and so lies on top; the globals below are therefore assigned in the
    // reverse order of the pushes. In the dump the global none is nil, which is why the table
    // shows two entries.
    object_to_luaval<Node>(L, "kt.Node", nullptr);
    lua_setglobal(L, "none");
    lua_setglobal(L, "layer");
    lua_setglobal(L, "sprite");
    EXPECT_EQ(dump("{tolua.type(sprite), tolua.type(layer), none}"), R"({[1]="kt.Sprite",[2]="kt.Node"})");
    // Pushing an object records its objectId in luaId, the number that ties the native object to
    // its Lua userdata.
    EXPECT_EQ(sprite->luaId, static_cast<int>(sprite->objectId));
    sprite->release();
    layer->release();
}

TEST_F(LuaConversionsTest, ObjectArgumentsAreCheckedAgainstTheirClass)
{
    auto* sprite = new LuaSprite();
    auto* texture = new LuaTexture();
    // The stack is laid out for the checks below: an object of a derived class in slot 1, one of
    // an unrelated class in slot 2, nil in slot 3 and nothing in slot 4.
    stack->pushObject(sprite, "kt.Sprite");
    stack->pushObject(texture, "kt.Texture2D");
    lua_pushnil(L);

    Node* node = nullptr;
    EXPECT_TRUE(luaval_to_object<Node>(L, 1, "kt.Node", &node));
    EXPECT_EQ(node, sprite);
    EXPECT_FALSE(luaval_to_object<Node>(L, 2, "kt.Node", &node));
    EXPECT_FALSE(luaval_to_object<Node>(L, 4, "kt.Node", &node)) << "past the top";
    {
        LogCapture capture;
        // The pointer is set to a real object first, so finding null afterwards proves that the
        // conversion wrote it.
        node = sprite;
        // Nil is accepted as an object argument and yields a null pointer, but leaves two lines in
        // the log. A true result therefore does not promise a usable object, and callers still
        // have to test the pointer.
        EXPECT_TRUE(luaval_to_object<Node>(L, 3, "kt.Node", &node));
        EXPECT_EQ(node, nullptr);
        ASSERT_EQ(capture.lines().size(), 2u);
        EXPECT_NE(capture.lines()[0].find("lua: ERROR: File "), std::string::npos);
        EXPECT_NE(capture.lines()[0].find("Function: luaval_to_object"), std::string::npos);
        EXPECT_EQ(capture.lines()[1], "Invalid Native Object");
    }
    // The last argument says whether the value may be left out. With 1, an empty slot passes, but
    // a value that is present must still have the right class, as the texture in slot 2 shows. Nil
    // passes even with 0.
    EXPECT_TRUE(luaval_is_usertype(L, 4, "kt.Node", 1)) << "an optional argument left out";
    EXPECT_FALSE(luaval_is_usertype(L, 2, "kt.Node", 1));
    EXPECT_TRUE(luaval_is_usertype(L, 3, "kt.Node", 0));
    lua_settop(L, 0);
    sprite->release();
    texture->release();
}

TEST_F(LuaConversionsTest, ObjectArraysKeepOnlyObjectsOfTheElementClass)
{
    auto* sprite = new LuaSprite();
    auto* node = new LuaNode();
    auto* texture = new LuaTexture();
    stack->pushObject(sprite, "kt.Sprite");
    lua_setglobal(L, "sprite");
    stack->pushObject(node, "kt.Node");
    lua_setglobal(L, "node");
    stack->pushObject(texture, "kt.Texture2D");
    lua_setglobal(L, "texture");
    // Mixes two nodes with a number, a string and userdata of two unrelated classes. Reading a
    // table passes over the misfits and still succeeds, unlike reading arguments further down.
    run("list = {sprite, 3, texture, 'x', node, ScriptHandlerMgr:getInstance()}");

    {
        // The inner scope ends the vector's life before the counts are checked again. The sprite
        // has one reference from its creation and one from the vector, so 2 drops back to 1.
        Vector<Node*> nodes;
        lua_getglobal(L, "list");
        EXPECT_TRUE(luaval_to_ktvector(L, -1, &nodes));
        lua_pop(L, 1);
        ASSERT_EQ(nodes.size(), 2);
        EXPECT_EQ(nodes.at(0), sprite);
        EXPECT_EQ(nodes.at(1), node);
        EXPECT_EQ(sprite->getReferenceCount(), 2u) << "the vector retains";
        lua_pushnumber(L, 1);
        EXPECT_FALSE(luaval_to_ktvector(L, -1, &nodes));
        lua_pop(L, 1);
    }
    EXPECT_EQ(sprite->getReferenceCount(), 1u);

    // Arguments 2 on: the first userdata of another class ends the read.
    lua_settop(L, 0);
    run("");
    // Pushes five objects into slots 1 to 5. The number is then moved into slot 3, giving sprite,
    // sprite, 3, node, texture, sprite.
    for (const char* name : {"sprite", "sprite", "node", "texture", "sprite"})
        lua_getglobal(L, name);
    lua_pushnumber(L, 3);
    lua_insert(L, 3);
    Vector<Node*> arguments;
    // Reads slots 2 to 6. The sprite is kept, the number is passed over, the node is kept, and the
    // texture ends the read with a failure, so the sprite in slot 6 is not reached. The caller is
    // left with a partly filled vector of two.
    EXPECT_FALSE(luavals_variadic_to_ktvector(L, 5, &arguments));
    EXPECT_EQ(arguments.size(), 2) << "what came before stays";
    Vector<Node*> fine;
    // With a count of 3 the read covers slots 2 to 4 and ends before the texture, so it succeeds
    // with the same two objects.
    EXPECT_TRUE(luavals_variadic_to_ktvector(L, 3, &fine));
    EXPECT_EQ(fine.size(), 2);
    EXPECT_FALSE(luavals_variadic_to_ktvector(L, 0, &fine));
    lua_settop(L, 0);
    sprite->release();
    node->release();
    texture->release();
}

// An element whose own class has no Lua class is pushed as the container's element class, as a single
// result is pushed as its declared class; only when neither names one is it left out, leaving no hole.
TEST_F(LuaConversionsTest, ContainersOfObjectsFallBackToTheElementClass)
{
    auto* sprite = new LuaSprite();
    auto* layer = new LuaLayer();
    // The dump shows an engine object as its Lua class and its objectId, so these texts check the
    // chosen class and the identity of the object together.
    const std::string spriteText = "kt.Sprite#" + std::to_string(sprite->objectId);
    const std::string layerText = "kt.Node#" + std::to_string(layer->objectId);
    Vector<Node*> children;
    children.pushBack(layer);
    children.pushBack(sprite);
    ktvector_to_luaval(L, children);
    lua_setglobal(L, "children");
    EXPECT_EQ(dump("children"), "{[1]=" + layerText + ",[2]=" + spriteText + "}");

    Map<std::string, Node*> named;
    named.insert("hero", sprite);
    named.insert("ghost", layer);
    ktmap_string_key_to_luaval(L, named);
    lua_setglobal(L, "named");
    EXPECT_EQ(dump("named"), "{ghost=" + layerText + ",hero=" + spriteText + "}");

    // Here the element class is LuaLayer itself, so neither the object nor the container supplies
    // a Lua class name. The element is left out, yet a table is still pushed, and the script
    // receives an empty one and not nil.
    Vector<LuaLayer*> unnamed;
    unnamed.pushBack(layer);
    ktvector_to_luaval(L, unnamed);
    lua_setglobal(L, "unnamed");
    EXPECT_EQ(dump("unnamed"), "{}");
    EXPECT_EQ(stackTop(), 0);
    sprite->release();
    layer->release();
}

} // namespace
