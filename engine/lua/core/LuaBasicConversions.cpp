/*
 * Converts between Lua stack values and engine types: scalars, small structures, arrays, trees of
 * kite::Value and engine objects. Readers take a stack index, return false when the value does not
 * fit and leave the stack level; writers push one value, or nothing for a null state. Structure
 * readers and writers share the same keyed table shapes, so a written value can be read back. The
 * number helpers at the top decide what happens to NaN, fractions and values out of range, and the
 * other conversions go through them. Tables are read through absolute indices, because looking up
 * a field pushes onto the stack.
 */
#include "lua/core/LuaBasicConversions.h"

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <new>
#include <utility>

#include "base/Log.h"
#include "base/SaturatingConversions.h"
#include "platform/FontDefinition.h"
#include "2d/TTFConfig.h"
#include "base/Types.h"
#include "editor/AnimationInfo.h"
#include "math/AffineTransform.h"
#include "math/Mat4.h"
#include "math/Quaternion.h"
#include "math/Rect.h"
#include "math/Size.h"
#include "math/Vec2.h"
#include "math/Vec3.h"
#include "math/Vec4.h"
#include "renderer/GLProgram.h"

namespace {

using kite::detail::toFloatSaturating;

// Makes an index that survives later pushes: with 5 values on the stack, -1 becomes 5.
// Pseudo-indices such as LUA_REGISTRYINDEX do not depend on the top and come back as they are.
int absoluteIndex(lua_State* L, int lo)
{
    return (lo < 0 && lo > LUA_REGISTRYINDEX) ? lua_gettop(L) + lo + 1 : lo;
}

// With 3 values on the stack, 1 to 3 and -1 to -3 pass, while 0, 4 and -4 do not. A pseudo-index
// fails too, as its magnitude lies far beyond a normal stack.
bool indexInStack(lua_State* L, int lo)
{
    const int top = lua_gettop(L);
    return lo > 0 ? lo <= top : (lo < 0 && -lo <= top);
}

// The bounds come first, because lua_type must not be asked about a negative index that reaches
// below the stack.
bool isTable(lua_State* L, int lo)
{
    return indexInStack(L, lo) && lua_type(L, lo) == LUA_TTABLE;
}

// Integer part of a Lua number, clamped to [low, high]; NaN gives 0.
double clampedIntegerPart(double value, double low, double high)
{
    // NaN compares false with both limits, so without this test it would pass through to the
    // callers' integer casts, where its result is undefined.
    if (std::isnan(value))
        return 0;
    // Truncates toward zero, so -2.9 becomes -2 and not -3.
    value = std::trunc(value);
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

// 3.7 gives 3 and 1e12 gives 2147483647. The one exception to clamping is 2147483648, which
// becomes -2147483648; 2147483649 clamps like other large values.
int toInt32(double value)
{
    // 0x80000000 written as a number keeps its bit pattern.
    if (std::trunc(value) == 2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(clampedIntegerPart(value, -2147483648.0, 2147483647.0));
}

// Negative numbers become 0 and do not wrap: -1 gives 0, and 5e9 gives 4294967295.
unsigned int toUint32(double value)
{
    return static_cast<unsigned int>(clampedIntegerPart(value, 0, 4294967295.0));
}

// Clamps to the int range first and then keeps the low 16 bits, so values wrap where toUint32
// clamps: 65537 gives 1 and -1 gives 65535.
uint16_t toUint16(double value)
{
    const int clamped = static_cast<int>(clampedIntegerPart(value, -2147483648.0, 2147483647.0));
    return static_cast<uint16_t>(static_cast<unsigned int>(clamped) & 0xFFFFu);
}

long toLong(double value)
{
    if (std::isnan(value))
        return 0;
    value = std::trunc(value);
    // The limit is 2 to the power 63, tested with >=, because the largest 64-bit signed value has
    // no double of its own and would round up to this number. The lower limit is exact, so it may
    // reach the cast itself.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<long>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<long>::min();
    return static_cast<long>(value);
}

unsigned long toUlong(double value)
{
    // NaN and negative numbers end here. The cast below is only reached by values from 0 up to,
    // but not including, 2 to the power 64.
    if (std::isnan(value) || value <= 0)
        return 0;
    value = std::trunc(value);
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<unsigned long>::max();
    return static_cast<unsigned long>(value);
}

// Keeps the low byte, so channels wrap: 256 gives 0, 300 gives 44 and -1 gives 255.
uint8_t toColorByte(double value)
{
    return static_cast<uint8_t>(static_cast<unsigned int>(toInt32(value)) & 0xFFu);
}

// Reads a text without turning a number on the stack into a string in place.
std::string textAt(lua_State* L, int lo)
{
    size_t length = 0;
    const char* text = nullptr;
    if (lua_type(L, lo) == LUA_TNUMBER) {
        // lua_tolstring rewrites a number in its stack slot. Working on a pushed copy keeps the
        // original a number, which matters when it is the key of a running lua_next: a changed key
        // would confuse the traversal.
        lua_pushvalue(L, lo);
        text = lua_tolstring(L, -1, &length);
        // The text is copied before the pop, as Lua may collect the string once it has left the
        // stack. Passing the length keeps embedded zero bytes.
        std::string result(text ? text : "", text ? length : 0);
        lua_pop(L, 1);
        return result;
    }
    text = lua_tolstring(L, lo, &length);
    return std::string(text ? text : "", text ? length : 0);
}

// Pushes table[key] (metamethods honoured); the caller pops it.
void pushField(lua_State* L, int table, const char* key)
{
    // The table index must be absolute. With -1, the key just pushed would be taken for the table.
    lua_pushstring(L, key);
    lua_gettable(L, table);
}

// A keyed number: nil gives the default, anything else the Lua number conversion (0 for a
// value that has none).
double numberField(lua_State* L, int table, const char* key, double defaultValue)
{
    pushField(L, table, key);
    // Only a missing field takes the default. With a default of 255, a missing field gives 255,
    // "12" gives 12 and a text such as "abc" gives 0.
    const double value = lua_isnil(L, -1) ? defaultValue : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

float floatField(lua_State* L, int table, const char* key, double defaultValue = 0)
{
    return toFloatSaturating(numberField(L, table, key, defaultValue));
}

// Expects the table on the top of the stack. After the two pushes it sits at -3, and lua_rawset
// removes key and value, which leaves the table on top for the next field.
void setNumberField(lua_State* L, const char* key, double value)
{
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void setStringField(lua_State* L, const char* key, const std::string& text)
{
    lua_pushstring(L, key);
    // Pushed with its length, so text with embedded zero bytes arrives whole.
    lua_pushlstring(L, text.data(), text.size());
    lua_rawset(L, -3);
}

void setBooleanField(lua_State* L, const char* key, bool value)
{
    lua_pushstring(L, key);
    lua_pushboolean(L, value);
    lua_rawset(L, -3);
}

// Sets table[key] (the table on the top) to the one value that write pushes.
template <class Write> void setTableField(lua_State* L, const char* key, Write write)
{
    // The write function must push exactly one value. With none or two, -3 would no longer name
    // the table.
    lua_pushstring(L, key);
    write();
    lua_rawset(L, -3);
}

// The text of a string or number field; nilText for nil, otherText for any other value.
std::string textField(lua_State* L, int table, const char* key, const char* nilText, const char* otherText)
{
    // A number counts as text here: 12 reads as "12". A boolean or a table gives otherText, which
    // lets a caller treat a wrong type differently from a missing field.
    pushField(L, table, key);
    std::string text;
    if (lua_isnil(L, -1))
        text = nilText;
    else if (lua_isstring(L, -1))
        text = textAt(L, -1);
    else
        text = otherText;
    lua_pop(L, 1);
    return text;
}

// The integer part of a number or numeric-string field; fallback for anything else.
int integerField(lua_State* L, int table, const char* key, int fallback)
{
    pushField(L, table, key);
    // Numeric text counts as a number, so "7.9" reads 7. Unlike numberField, this one uses the
    // fallback for a value of the wrong type as well as for nil.
    const int value = lua_isnumber(L, -1) ? toInt32(lua_tonumber(L, -1)) : fallback;
    lua_pop(L, 1);
    return value;
}

// Runs read(index of the field) when the field is not nil.
template <class Read> void readPresentField(lua_State* L, int table, const char* key, Read read)
{
    // The field is handed over by absolute index, so read may push, but it has to leave the stack
    // level for the pop that follows. A field holding false is present and is read; when the field
    // is nil, the caller's target keeps its earlier value.
    pushField(L, table, key);
    if (!lua_isnil(L, -1))
        read(lua_gettop(L));
    lua_pop(L, 1);
}

// Runs read(index of the field) when the field is a table; false otherwise.
template <class Read> bool readTableField(lua_State* L, int table, const char* key, Read read)
{
    // The result tells whether the field was a table, not what read made of it.
    pushField(L, table, key);
    const bool isTableField = lua_type(L, -1) == LUA_TTABLE;
    if (isTableField)
        read(lua_gettop(L));
    lua_pop(L, 1);
    return isTableField;
}

// Writes the target only on success. Text that stands for a number misses the quick path and is
// judged by the tolua test further down.
bool readScalarNumber(lua_State* L, int lo, double* out)
{
    // Most arguments are plain numbers at a positive index: no index arithmetic or tolua checks for them.
    if (L && out && lo > 0 && lua_type(L, lo) == LUA_TNUMBER) {
        *out = lua_tonumber(L, lo);
        return true;
    }
    if (!L || !out || !indexInStack(L, lo))
        return false;
    lo = absoluteIndex(L, lo);
    tolua_Error error;
    if (!tolua_isnumber(L, lo, 0, &error))
        return false;
    *out = lua_tonumber(L, lo);
    return true;
}

// A scalar number argument turned into the integer type T by convert. NaN and the infinities name no
// integer (the conversion would make 0 or a limit of them, a real index or tag): they do not convert.
template <class T, class Convert> bool readConvertedNumber(lua_State* L, int lo, T* outValue, Convert convert)
{
    // Read into a local first, so the target keeps its old value when the argument is missing, not
    // a number or not finite.
    double value = 0;
    if (!outValue || !readScalarNumber(L, lo, &value) || !std::isfinite(value))
        return false;
    *outValue = convert(value);
    return true;
}

// Keyed float fields of a table; every target is written.
bool readFloatFields(lua_State* L, int lo, std::initializer_list<std::pair<const char*, float*>> fields)
{
    // A missing key writes 0 and does not keep the old value: {x = 3} read as a Vec3 gives 3, 0,
    // 0. Only a value that is no table leaves the targets untouched.
    if (!L || !isTable(L, lo))
        return false;
    lo = absoluteIndex(L, lo);
    for (const auto& field : fields)
        *field.second = floatField(L, lo, field.first);
    return true;
}

// Pushes a table of keyed numbers.
void pushNumberTable(lua_State* L, std::initializer_list<std::pair<const char*, double>> fields)
{
    if (!L)
        return;
    // Sized in advance for the number of fields, which spares the table from growing while it is
    // filled.
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (const auto& field : fields)
        setNumberField(L, field.first, field.second);
}

// ---- Value trees ----

bool readValueVector(lua_State* L, int lo, kite::ValueVector* ret, int depth);
// These two are declared early because the readers call each other: an element may hold a table,
// whose elements are read by the same rules.
bool readValueMap(lua_State* L, int lo, kite::ValueMap* ret, int depth);

// The element rules shared by vectors, maps and variadic arguments. False drops the element.
bool readValueElement(lua_State* L, int lo, kite::Value* out, int depth)
{
    switch (lua_type(L, lo)) {
    case LUA_TTABLE: {
        // The depth limit ends the recursion for tables that contain themselves, such as t.self =
        // t: the level past the limit is dropped and the rest is kept. Stack room is reserved per
        // level, since the recursion holds values on the Lua stack all the way down.
        if (depth >= kMaxLuaValueDepth || !lua_checkstack(L, 4))
            return false;
        // Element 1 decides the kind. {10, 20} becomes a vector, {name = "x"} a map, and an empty
        // table an empty map. In a mixed table such as {10, name = "x"} the named entry is lost,
        // because the vector reader visits only the array part.
        lua_rawgeti(L, lo, 1);
        const bool isVector = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (isVector) {
            kite::ValueVector vector;
            if (!readValueVector(L, lo, &vector, depth + 1))
                return false;
            *out = kite::Value(std::move(vector));
        } else {
            kite::ValueMap map;
            if (!readValueMap(L, lo, &map, depth + 1))
                return false;
            *out = kite::Value(std::move(map));
        }
        return true;
    }
    case LUA_TSTRING:
        *out = kite::Value(textAt(L, lo));
        return true;
    case LUA_TBOOLEAN:
        *out = kite::Value(lua_toboolean(L, lo) != 0);
        return true;
    case LUA_TNUMBER:
        *out = kite::Value(static_cast<double>(lua_tonumber(L, lo)));
        return true;
    // Functions, userdata, threads and nil have no Value form, so the element is left out.
    default:
        return false;
    }
}

// Appends to ret without clearing it. Dropped elements leave no gap: {1, print, 3} gives two
// values, 1 and 3, so positions may differ from the Lua indices.
bool readValueVector(lua_State* L, int lo, kite::ValueVector* ret, int depth)
{
    lo = absoluteIndex(L, lo);
    const int count = static_cast<int>(lua_objlen(L, lo));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, lo, i);
        kite::Value value;
        if (!lua_isnil(L, -1) && readValueElement(L, -1, &value, depth))
            ret->push_back(std::move(value));
        lua_pop(L, 1);
    }
    return true;
}

// Visits every pair with a text or number key; store(keyText, value) files it.
template <class Store> bool readValuePairs(lua_State* L, int lo, int depth, Store store)
{
    lo = absoluteIndex(L, lo);
    // A nil key starts the traversal. Within the loop the key is at -2 and the value at -1.
    lua_pushnil(L);
    while (lua_next(L, lo) != 0) {
        const int keyType = lua_type(L, -2);
        // Entries with other key types, such as booleans or tables, are skipped.
        if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            std::string key = textAt(L, -2);
            kite::Value value;
            if (readValueElement(L, -1, &value, depth))
                store(std::move(key), std::move(value));
        }
        // Pops only the value, since lua_next needs the key to find the next pair. At the end
        // lua_next removes the last key itself, so the stack is level again.
        lua_pop(L, 1);
    }
    return true;
}

// Number keys become text, so t[1] and t["1"] share the entry "1". The one visited later wins, and
// Lua does not define the order of visits.
bool readValueMap(lua_State* L, int lo, kite::ValueMap* ret, int depth)
{
    return readValuePairs(L, lo, depth,
                          [ret](std::string key, kite::Value value) { (*ret)[std::move(key)] = std::move(value); });
}

void writeValue(lua_State* L, const kite::Value& value);

// Tells the containers which values writeValue would turn into nil, so they can leave them out.
bool writesSomething(const kite::Value& value)
{
    return value.getType() != kite::Value::Type::NONE && value.getType() != kite::Value::Type::BYTE;
}

void writeValueVector(lua_State* L, const kite::ValueVector& vector)
{
    lua_newtable(L);
    // The index advances only for elements that are written: 5, an empty value and 7 become {5,
    // 7}. Counting the skipped one would leave a hole, and the length of a Lua table with holes is
    // not well defined.
    int index = 1;
    for (const kite::Value& element : vector) {
        if (!writesSomething(element))
            continue;
        writeValue(L, element);
        lua_rawseti(L, -2, index++);
    }
}

void writeValueMap(lua_State* L, const kite::ValueMap& map)
{
    lua_newtable(L);
    for (const auto& entry : map) {
        if (!writesSomething(entry.second))
            continue;
        // Key before value, the order lua_rawset expects, with the table then at -3.
        lua_pushlstring(L, entry.first.data(), entry.first.size());
        writeValue(L, entry.second);
        lua_rawset(L, -3);
    }
}

void writeValueMapIntKey(lua_State* L, const kite::ValueMapIntKey& map)
{
    lua_newtable(L);
    for (const auto& entry : map) {
        if (!writesSomething(entry.second))
            continue;
        // Integer keys are written as text: entry 7 is found in the script as t["7"], not as t[7].
        // luaval_to_ktvaluemapintkey accepts both forms when the table comes back.
        const std::string key = std::to_string(entry.first);
        lua_pushlstring(L, key.data(), key.size());
        writeValue(L, entry.second);
        lua_rawset(L, -3);
    }
}

// Pushes exactly one value on every path, nil included. The container writers count on that when
// they store it with the table at a fixed offset.
void writeValue(lua_State* L, const kite::Value& value)
{
    const kite::Value::Type type = value.getType();
    const bool container =
        type == kite::Value::Type::VECTOR || type == kite::Value::Type::MAP || type == kite::Value::Type::INT_KEY_MAP;
    // Each nesting level holds a table, a key and a value; the slack of the level above still
    // has room for the nil that stands in for a tree too deep for the stack.
    if (container && !lua_checkstack(L, 4)) {
        lua_pushnil(L);
        return;
    }
    switch (value.getType()) {
    case kite::Value::Type::INTEGER:
        lua_pushnumber(L, value.asInt());
        break;
    case kite::Value::Type::FLOAT:
    case kite::Value::Type::DOUBLE:
        lua_pushnumber(L, value.asDouble());
        break;
    case kite::Value::Type::BOOLEAN:
        lua_pushboolean(L, value.asBool());
        break;
    case kite::Value::Type::STRING: {
        const std::string text = value.asString();
        lua_pushlstring(L, text.data(), text.size());
        break;
    }
    case kite::Value::Type::VECTOR:
        writeValueVector(L, value.asValueVector());
        break;
    case kite::Value::Type::MAP:
        writeValueMap(L, value.asValueMap());
        break;
    case kite::Value::Type::INT_KEY_MAP:
        writeValueMapIntKey(L, value.asIntKeyMap());
        break;
    default:
        // Reached for the kinds that writesSomething rejects. Inside containers they are filtered
        // out beforehand, so this matters for a single value passed to ktvalue_to_luaval.
        lua_pushnil(L);
        break;
    }
}

} // namespace

// ---- scalars ----

bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char*)
{
    if (!L || !outValue || !indexInStack(L, lo))
        return false;
    lo = absoluteIndex(L, lo);
    tolua_Error error;
    if (!tolua_isboolean(L, lo, 0, &error))
        return false;
    *outValue = lua_toboolean(L, lo) != 0;
    return true;
}

// A nil that passes the tolua test gives an empty string. The target is written only on success,
// and the unnamed last parameter takes no part in the conversion.
bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char*)
{
    if (!L || !outValue || !indexInStack(L, lo))
        return false;
    lo = absoluteIndex(L, lo);
    tolua_Error error;
    if (!tolua_iscppstring(L, lo, 0, &error))
        return false;
    *outValue = lua_isnil(L, lo) ? std::string() : textAt(L, lo);
    return true;
}

// Unlike the integer readers that follow, this one lets NaN and the infinities through, as a
// double can hold them.
bool luaval_to_number_checked(lua_State* L, int lo, double* outValue)
{
    return readScalarNumber(L, lo, outValue);
}

// Fractions are cut off and large values clamped: -3.7 gives -3 and 1e12 gives 2147483647.
bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char*)
{
    return readConvertedNumber(L, lo, outValue, toInt32);
}

bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char*)
{
    return readConvertedNumber(L, lo, outValue, toUint32);
}

// Wraps instead of clamping: 65536 stores 0 and -1 stores 65535.
bool luaval_to_ushort(lua_State* L, int lo, unsigned short* outValue, const char*)
{
    return readConvertedNumber(L, lo, outValue, toUint16);
}

bool luaval_to_uint16(lua_State* L, int lo, uint16_t* outValue, const char*)
{
    return readConvertedNumber(L, lo, outValue, toUint16);
}

bool luaval_to_long(lua_State* L, int lo, long* outValue, const char*)
{
    return readConvertedNumber(L, lo, outValue, toLong);
}

bool luaval_to_ulong(lua_State* L, int lo, unsigned long* outValue, const char*)
{
    return readConvertedNumber(L, lo, outValue, toUlong);
}

// ---- structures ----

bool luaval_to_vec2(lua_State* L, int lo, kite::Vec2* outValue, const char*)
{
    // The null test has to come first, because building the list already takes the addresses of
    // members of outValue.
    return outValue && readFloatFields(L, lo, {{"x", &outValue->x}, {"y", &outValue->y}});
}

bool luaval_to_vec3(lua_State* L, int lo, kite::Vec3* outValue, const char*)
{
    return outValue && readFloatFields(L, lo, {{"x", &outValue->x}, {"y", &outValue->y}, {"z", &outValue->z}});
}

bool luaval_to_vec4(lua_State* L, int lo, kite::Vec4* outValue, const char*)
{
    return outValue &&
           readFloatFields(L, lo, {{"x", &outValue->x}, {"y", &outValue->y}, {"z", &outValue->z}, {"w", &outValue->w}});
}

// A missing w reads 0 like the other parts, so an empty table gives four zeros and not the
// identity rotation.
bool luaval_to_quaternion(lua_State* L, int lo, kite::Quaternion* outValue, const char*)
{
    return outValue &&
           readFloatFields(L, lo, {{"x", &outValue->x}, {"y", &outValue->y}, {"z", &outValue->z}, {"w", &outValue->w}});
}

bool luaval_to_size(lua_State* L, int lo, kite::Size* outValue, const char*)
{
    return outValue && readFloatFields(L, lo, {{"width", &outValue->width}, {"height", &outValue->height}});
}

// The table is flat, with x, y, width and height side by side, although the engine type nests them
// in an origin and a size.
bool luaval_to_rect(lua_State* L, int lo, kite::Rect* outValue, const char*)
{
    return outValue && readFloatFields(L, lo,
                                       {{"x", &outValue->origin.x},
                                        {"y", &outValue->origin.y},
                                        {"width", &outValue->size.width},
                                        {"height", &outValue->size.height}});
}

// Shared opening of the readers below. It relies on the parameter names L, lo and outValue, may
// return from the enclosing function, and rewrites lo as an absolute index so that pushField can
// be used with it. As it expands to several statements, it has to stand on its own at the start of
// a function.
#define KITE_READ_TABLE_PROLOGUE                                                                                       \
    if (!L || !outValue || !isTable(L, lo))                                                                            \
        return false;                                                                                                  \
    lo = absoluteIndex(L, lo)

bool luaval_to_color3b(lua_State* L, int lo, kite::Color3B* outValue, const char*)
{
    KITE_READ_TABLE_PROLOGUE;
    outValue->r = toColorByte(numberField(L, lo, "r", 0));
    outValue->g = toColorByte(numberField(L, lo, "g", 0));
    outValue->b = toColorByte(numberField(L, lo, "b", 0));
    return true;
}

bool luaval_to_color4b(lua_State* L, int lo, kite::Color4B* outValue, const char*)
{
    KITE_READ_TABLE_PROLOGUE;
    outValue->r = toColorByte(numberField(L, lo, "r", 0));
    outValue->g = toColorByte(numberField(L, lo, "g", 0));
    outValue->b = toColorByte(numberField(L, lo, "b", 0));
    // Alpha is the one channel with a default other than 0, so {r = 10, g = 20, b = 30} is opaque.
    // luaval_to_color4f has no such default: there a missing a reads 0.
    outValue->a = toColorByte(numberField(L, lo, "a", 255));
    return true;
}

bool luaval_to_color4f(lua_State* L, int lo, kite::Color4F* outValue, const char*)
{
    return outValue &&
           readFloatFields(L, lo, {{"r", &outValue->r}, {"g", &outValue->g}, {"b", &outValue->b}, {"a", &outValue->a}});
}

bool luaval_to_blendfunc(lua_State* L, int lo, kite::BlendFunc* outValue, const char*)
{
    KITE_READ_TABLE_PROLOGUE;
    // The factors go through toUint32, so a negative number becomes 0.
    outValue->src = toUint32(numberField(L, lo, "src", 0));
    outValue->dst = toUint32(numberField(L, lo, "dst", 0));
    return true;
}

bool luaval_to_affinetransform(lua_State* L, int lo, kite::AffineTransform* outValue, const char*)
{
    KITE_READ_TABLE_PROLOGUE;
    struct Field
    {
        const char* key;
        float kite::AffineTransform::*member;
    };
    // Pairs each key with its member, so one loop serves all six parts.
    static const Field kFields[] = {{"a", &kite::AffineTransform::a},   {"b", &kite::AffineTransform::b},
                                    {"c", &kite::AffineTransform::c},   {"d", &kite::AffineTransform::d},
                                    {"tx", &kite::AffineTransform::tx}, {"ty", &kite::AffineTransform::ty}};
    for (const Field& field : kFields) {
        pushField(L, lo, field.key);
        // Here a missing key fails the read, unlike in the vector readers. Members that come
        // earlier in the list have been written by then, so a caller must not use the transform
        // after a false result.
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        outValue->*field.member = toFloatSaturating(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_mat4(lua_State* L, int lo, kite::Mat4* outValue, const char*)
{
    KITE_READ_TABLE_PROLOGUE;
    // The length must be exactly 16, and the check comes before the first write, so a table of
    // another length leaves the matrix unchanged.
    if (lua_objlen(L, lo) != 16)
        return false;
    for (int i = 0; i < 16; ++i) {
        lua_rawgeti(L, lo, i + 1);
        // Lua element i + 1 fills m[i], so element 1 goes to m[0] and element 16 to m[15]. An
        // element that is no number becomes 0 and does not fail the read.
        outValue->m[i] = lua_isnumber(L, -1) ? toFloatSaturating(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_tex2f(lua_State* L, int lo, kite::Tex2F* outValue, const char*)
{
    return outValue && readFloatFields(L, lo, {{"u", &outValue->u}, {"v", &outValue->v}});
}

bool luaval_to_v3f_c4b_t2f(lua_State* L, int lo, kite::V3F_C4B_T2F* outValue, const char*)
{
    KITE_READ_TABLE_PROLOGUE;
    // All three fields must be tables, and reading stops at the first that is not. Without
    // "colors", for example, vertices has been written already while texCoords keeps its old
    // value.
    return readTableField(L, lo, "vertices", [&](int field) { luaval_to_vec3(L, field, &outValue->vertices); }) &&
           readTableField(L, lo, "colors", [&](int field) { luaval_to_color4b(L, field, &outValue->colors); }) &&
           readTableField(L, lo, "texCoords", [&](int field) { luaval_to_tex2f(L, field, &outValue->texCoords); });
}

// Succeeds for any table, even an empty one, which gives an empty name and the indices 0 and 0.
bool luaval_to_animationInfo(lua_State* L, int lo, studio::timeline::AnimationInfo* outValue, const char*)
{
    KITE_READ_TABLE_PROLOGUE;
    outValue->name = textField(L, lo, "name", "", "");
    outValue->startIndex = integerField(L, lo, "startIndex", 0);
    outValue->endIndex = integerField(L, lo, "endIndex", 0);
    return true;
}

bool luaval_to_ttfconfig(lua_State* L, int lo, kite::_ttfConfig* outValue, const char*)
{
    KITE_READ_TABLE_PROLOGUE;
    outValue->fontFilePath = textField(L, lo, "fontFilePath", "", "");
    outValue->fontSize = integerField(L, lo, "fontSize", 0);
    // A missing or non-numeric glyphs field selects the collection with the value 1, while the
    // other numbers of this structure fall back to 0.
    outValue->glyphs = static_cast<kite::GlyphCollection>(integerField(L, lo, "glyphs", 1));
    // The Lua string may be collected while a label still holds the configuration.
    outValue->setCustomGlyphs(textField(L, lo, "customGlyphs", "", ""));
    pushField(L, lo, "distanceFieldEnabled");
    // Only a real boolean true switches it on. A number such as 1, which Lua itself treats as
    // true, reads as false here.
    outValue->distanceFieldEnabled = lua_isboolean(L, -1) && lua_toboolean(L, -1);
    lua_pop(L, 1);
    outValue->outlineSize = integerField(L, lo, "outlineSize", 0);
    return true;
}

bool luaval_to_fontdefinition(lua_State* L, int lo, kite::FontDefinition* outValue, const char*)
{
    KITE_READ_TABLE_PROLOGUE;
    // Set before the fields are read, since an absent field leaves its target alone and the flags
    // would otherwise keep whatever the structure held.
    outValue->shadowEnabled = false;
    outValue->strokeEnabled = false;
    outValue->fontFillColor = kite::Color3B::WHITE;

    // A missing name gives Arial, but a name of the wrong type, such as a table, gives an empty
    // text.
    outValue->fontName = textField(L, lo, "fontName", "Arial", "");
    outValue->fontSize = toInt32(numberField(L, lo, "fontSize", 32));
    outValue->fontAlignmentH = static_cast<kite::TextHAlignment>(toInt32(numberField(L, lo, "fontAlignmentH", 0)));
    outValue->fontAlignmentV = static_cast<kite::TextVAlignment>(toInt32(numberField(L, lo, "fontAlignmentV", 0)));
    // A field that is present but not a table fails in luaval_to_color3b without writing, so the
    // white set above remains.
    readPresentField(L, lo, "fontFillColor", [&](int field) { luaval_to_color3b(L, field, &outValue->fontFillColor); });
    readPresentField(L, lo, "fontDimensions", [&](int field) { luaval_to_size(L, field, &outValue->fontDimensions); });

    kite::FontDefinition& d = *outValue;
    readPresentField(L, lo, "shadowEnabled", [&](int field) { luaval_to_boolean(L, field, &d.shadowEnabled); });
    // The defaults depend on the flag, so it is read first. They also have to be in place before
    // the shadow fields below, which then override them: {shadowEnabled = true, shadowBlur = 3}
    // gives an offset of 5 by 5, a blur of 3 and an opacity of 1.
    if (d.shadowEnabled) {
        d.shadowOffset = kite::Size(5, 5);
        d.shadowBlur = 1;
        d.shadowOpacity = 1;
    }
    readPresentField(L, lo, "shadowOffset", [&](int field) { luaval_to_size(L, field, &d.shadowOffset); });
    // The current value serves as the default, so a missing field keeps either the default from
    // the block above or, with the shadow off, what the structure held before.
    d.shadowBlur = floatField(L, lo, "shadowBlur", d.shadowBlur);
    d.shadowOpacity = floatField(L, lo, "shadowOpacity", d.shadowOpacity);

    readPresentField(L, lo, "strokeEnabled", [&](int field) { luaval_to_boolean(L, field, &d.strokeEnabled); });
    // Stroke colour and size are read only when the stroke is on; with it off both keep their old
    // values. The shadow fields, by contrast, are read in either case.
    if (d.strokeEnabled) {
        d.strokeColor = kite::Color3B::BLUE;
        d.strokeSize = 1;
        readPresentField(L, lo, "strokeColor", [&](int field) { luaval_to_color3b(L, field, &d.strokeColor); });
        d.strokeSize = floatField(L, lo, "strokeSize", d.strokeSize);
    }
    return true;
}

#undef KITE_READ_TABLE_PROLOGUE

// ---- arrays ----

namespace {

// Visits elements 1 to the table's length with the element on the top of the stack.
template <class Visit> bool visitArray(lua_State* L, int lo, Visit visit)
{
    // Returns false only when there is no table to visit. A visitor that stops early still leaves
    // the result true, so readers that stop on an error must keep a flag of their own.
    if (!L || !isTable(L, lo))
        return false;
    lo = absoluteIndex(L, lo);
    const int count = static_cast<int>(lua_objlen(L, lo));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, lo, i);
        // Kept in a local so that the element is popped before the loop may end. The visitor must
        // leave the stack level, or the pop would remove the wrong value.
        const bool carryOn = visit(i);
        lua_pop(L, 1);
        if (!carryOn)
            break;
    }
    return true;
}

// Appends to ret and skips what is not a number: {1, "x", 3} gives 1 and 3. Numeric text is
// converted.
template <class T, class Convert> bool readNumberArray(lua_State* L, int lo, std::vector<T>* ret, Convert convert)
{
    if (!ret)
        return false;
    return visitArray(L, lo, [&](int) {
        if (lua_isnumber(L, -1))
            ret->push_back(convert(lua_tonumber(L, -1)));
        return true;
    });
}

// As readNumberArray for integers: NaN or an infinity names none, so an element that holds one fails the
// read, the elements before it appended.
template <class T, class Convert> bool readIntegerArray(lua_State* L, int lo, std::vector<T>* ret, Convert convert)
{
    if (!ret)
        return false;
    bool finite = true;
    const bool isArray = visitArray(L, lo, [&](int) {
        // A value that is no number is passed over and does not end the visit, in contrast to a
        // NaN or an infinity.
        if (!lua_isnumber(L, -1))
            return true;
        const double value = lua_tonumber(L, -1);
        finite = std::isfinite(value);
        if (finite)
            ret->push_back(convert(value));
        return finite;
    });
    // Both parts are needed, because visitArray reports true even after the visitor has stopped
    // it.
    return isArray && finite;
}

} // namespace

bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* ret, const char*)
{
    if (!ret)
        return false;
    return visitArray(L, lo, [&](int) {
        // Numbers pass this test as well, so {"a", 12} gives "a" and "12".
        if (lua_isstring(L, -1))
            ret->push_back(textAt(L, -1));
        return true;
    });
}

bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* ret, const char*)
{
    return readIntegerArray(L, lo, ret, [](double value) { return toInt32(value); });
}

bool luaval_to_std_vector_float(lua_State* L, int lo, std::vector<float>* ret, const char*)
{
    return readNumberArray(L, lo, ret, [](double value) { return toFloatSaturating(value); });
}

bool luaval_to_std_vector_ushort(lua_State* L, int lo, std::vector<unsigned short>* ret, const char*)
{
    // Elements wrap as in toUint16, so 65537 is stored as 1.
    return readIntegerArray(L, lo, ret, [](double value) { return static_cast<unsigned short>(toUint16(value)); });
}

bool luaval_to_std_vector_vec2(lua_State* L, int lo, std::vector<kite::Vec2>* ret, const char*)
{
    if (!ret)
        return false;
    return visitArray(L, lo, [&](int) {
        kite::Vec2 point;
        // Elements that are no tables are skipped, so the result can be shorter than the Lua
        // array. luaval_to_array_of_vec2 fails in that case instead.
        if (luaval_to_vec2(L, -1, &point))
            ret->push_back(point);
        return true;
    });
}

bool luaval_to_std_vector_v3f_c4b_t2f(lua_State* L, int lo, std::vector<kite::V3F_C4B_T2F>* ret, const char*)
{
    if (!ret)
        return false;
    // One record is reused for the whole array. That mixes nothing between elements, because a
    // successful read writes all its fields and a failed one is not appended.
    kite::V3F_C4B_T2F record;
    bool ok = true;
    const bool isArray = visitArray(L, lo, [&](int) {
        if (lua_type(L, -1) != LUA_TTABLE)
            return true;
        // After the first incomplete record nothing more is appended, but those before it stay in
        // ret. A false result can therefore come with a partly filled vector.
        if (!luaval_to_v3f_c4b_t2f(L, -1, &record))
            ok = false;
        else if (ok)
            ret->push_back(record);
        return true;
    });
    return isArray && ok;
}

// On success with a non-empty table, the caller owns the array and has to release it with
// delete[].
bool luaval_to_array_of_vec2(lua_State* L, int lo, kite::Vec2** points, int* numPoints, const char*)
{
    if (!L || !points || !numPoints || !isTable(L, lo))
        return false;
    lo = absoluteIndex(L, lo);
    const size_t count = lua_objlen(L, lo);
    // An empty table succeeds without touching points or numPoints, so the caller must have set
    // both beforehand.
    if (count == 0)
        return true;
    kite::Vec2* array = new (std::nothrow) kite::Vec2[count];
    if (!array)
        return false;
    for (size_t i = 0; i < count; ++i) {
        lua_rawgeti(L, lo, static_cast<int>(i + 1));
        const bool read = luaval_to_vec2(L, -1, &array[i]);
        lua_pop(L, 1);
        // One element that is not a table fails the whole read. The array is freed here, and as
        // the outputs are assigned only after the loop, the caller never sees the freed pointer.
        if (!read) {
            delete[] array;
            return false;
        }
    }
    *points = array;
    *numPoints = static_cast<int>(count);
    return true;
}

// ---- Value trees ----

bool luaval_to_ktvaluevector(lua_State* L, int lo, kite::ValueVector* ret, const char*)
{
    if (!L || !ret || !isTable(L, lo))
        return false;
    // The outermost table counts as depth 0; each nested table adds one, up to the limit tested in
    // readValueElement.
    return readValueVector(L, lo, ret, 0);
}

// Reads the table as a map whatever its shape, so {10, 20} gives the keys "1" and "2". The choice
// by element 1 applies only to the tables nested in it.
bool luaval_to_ktvaluemap(lua_State* L, int lo, kite::ValueMap* ret, const char*)
{
    if (!L || !ret || !isTable(L, lo))
        return false;
    return readValueMap(L, lo, ret, 0);
}

bool luaval_to_ktvaluemapintkey(lua_State* L, int lo, kite::ValueMapIntKey* ret, const char*)
{
    if (!L || !ret || !isTable(L, lo))
        return false;
    // Keys take a detour through text: the number 12 becomes "12" and is parsed back to 12, so
    // t[12] and t["12"] fall on the same entry.
    return readValuePairs(L, lo, 0, [ret](std::string key, kite::Value value) {
        (*ret)[kite::detail::parseIntSaturating(key.c_str())] = std::move(value);
    });
}

bool luavals_variadic_to_ktvaluevector(lua_State* L, int argc, kite::ValueVector* ret)
{
    if (!L || !ret || argc <= 0)
        return false;
    for (int i = 0; i < argc; ++i) {
        // Index 1 holds self, so the first variadic argument is at index 2.
        const int index = i + 2;
        // A nil argument is left out and not stored as an empty value, so later ones move up: 1,
        // nil, 3 gives two values.
        if (!indexInStack(L, index) || lua_isnil(L, index))
            continue;
        kite::Value value;
        if (readValueElement(L, index, &value, 0))
            ret->push_back(std::move(value));
    }
    return true;
}

// ---- writers ----

void vec2_to_luaval(lua_State* L, const kite::Vec2& vec2)
{
    pushNumberTable(L, {{"x", vec2.x}, {"y", vec2.y}});
}

void vec3_to_luaval(lua_State* L, const kite::Vec3& vec3)
{
    pushNumberTable(L, {{"x", vec3.x}, {"y", vec3.y}, {"z", vec3.z}});
}

void vec4_to_luaval(lua_State* L, const kite::Vec4& vec4)
{
    pushNumberTable(L, {{"x", vec4.x}, {"y", vec4.y}, {"z", vec4.z}, {"w", vec4.w}});
}

void quaternion_to_luaval(lua_State* L, const kite::Quaternion& inValue)
{
    pushNumberTable(L, {{"x", inValue.x}, {"y", inValue.y}, {"z", inValue.z}, {"w", inValue.w}});
}

void size_to_luaval(lua_State* L, const kite::Size& sz)
{
    pushNumberTable(L, {{"width", sz.width}, {"height", sz.height}});
}

// Writes the flat shape that luaval_to_rect reads, without nested tables for origin and size.
void rect_to_luaval(lua_State* L, const kite::Rect& rt)
{
    pushNumberTable(L, {{"x", rt.origin.x}, {"y", rt.origin.y}, {"width", rt.size.width}, {"height", rt.size.height}});
}

void color3b_to_luaval(lua_State* L, const kite::Color3B& cc)
{
    pushNumberTable(L, {{"r", cc.r}, {"g", cc.g}, {"b", cc.b}});
}

void color4b_to_luaval(lua_State* L, const kite::Color4B& cc)
{
    pushNumberTable(L, {{"r", cc.r}, {"g", cc.g}, {"b", cc.b}, {"a", cc.a}});
}

// The channels are written as the floats they are, with no scaling to the 0 to 255 range of the
// byte colours.
void color4f_to_luaval(lua_State* L, const kite::Color4F& cc)
{
    pushNumberTable(L, {{"r", cc.r}, {"g", cc.g}, {"b", cc.b}, {"a", cc.a}});
}

void blendfunc_to_luaval(lua_State* L, const kite::BlendFunc& func)
{
    pushNumberTable(L, {{"src", func.src}, {"dst", func.dst}});
}

// Writes all six keys, which luaval_to_affinetransform requires when the table is read back.
void affinetransform_to_luaval(lua_State* L, const kite::AffineTransform& inValue)
{
    pushNumberTable(L, {{"a", inValue.a},
                        {"b", inValue.b},
                        {"c", inValue.c},
                        {"d", inValue.d},
                        {"tx", inValue.tx},
                        {"ty", inValue.ty}});
}

void mat4_to_luaval(lua_State* L, const kite::Mat4& mat)
{
    if (!L)
        return;
    // Reserves 16 array slots and stores m[0] as element 1, the order and the length that
    // luaval_to_mat4 expects.
    lua_createtable(L, 16, 0);
    for (int i = 0; i < 16; ++i) {
        lua_pushnumber(L, mat.m[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

void animationInfo_to_luaval(lua_State* L, const studio::timeline::AnimationInfo& inValue)
{
    if (!L)
        return;
    lua_createtable(L, 0, 3);
    setStringField(L, "name", inValue.name);
    setNumberField(L, "startIndex", inValue.startIndex);
    setNumberField(L, "endIndex", inValue.endIndex);
}

void ttfconfig_to_luaval(lua_State* L, const kite::_ttfConfig& config)
{
    if (!L)
        return;
    lua_createtable(L, 0, 6);
    setStringField(L, "fontFilePath", config.fontFilePath);
    setNumberField(L, "fontSize", config.fontSize);
    setNumberField(L, "glyphs", static_cast<int>(config.glyphs));
    // The pointer may be null when no custom glyphs are set, and a std::string must not be built
    // from null, so an empty text is written instead.
    setStringField(L, "customGlyphs", config.customGlyphs ? config.customGlyphs : "");
    setBooleanField(L, "distanceFieldEnabled", config.distanceFieldEnabled);
    setNumberField(L, "outlineSize", config.outlineSize);
}

void fontdefinition_to_luaval(lua_State* L, const kite::FontDefinition& inValue)
{
    if (!L)
        return;
    // 13 is the number of keys written below. It only reserves room, so a further field would
    // still be stored, at the price of the table growing.
    lua_createtable(L, 0, 13);
    setStringField(L, "fontName", inValue.fontName);
    setNumberField(L, "fontSize", inValue.fontSize);
    setNumberField(L, "fontAlignmentH", static_cast<int>(inValue.fontAlignmentH));
    setNumberField(L, "fontAlignmentV", static_cast<int>(inValue.fontAlignmentV));
    // The nested writer pushes its table as the single value that setTableField expects between
    // key and store.
    setTableField(L, "fontFillColor", [&] { color3b_to_luaval(L, inValue.fontFillColor); });
    setTableField(L, "fontDimensions", [&] { size_to_luaval(L, inValue.fontDimensions); });
    setBooleanField(L, "shadowEnabled", inValue.shadowEnabled);
    // Shadow and stroke values are written even when their flag is off, so a script can tell what
    // the definition holds.
    setTableField(L, "shadowOffset", [&] { size_to_luaval(L, inValue.shadowOffset); });
    setNumberField(L, "shadowBlur", inValue.shadowBlur);
    setNumberField(L, "shadowOpacity", inValue.shadowOpacity);
    setBooleanField(L, "strokeEnabled", inValue.strokeEnabled);
    setTableField(L, "strokeColor", [&] { color3b_to_luaval(L, inValue.strokeColor); });
    setNumberField(L, "strokeSize", inValue.strokeSize);
}

void uniform_to_luaval(lua_State* L, const kite::Uniform& uniform)
{
    if (!L)
        return;
    lua_createtable(L, 0, 4);
    setNumberField(L, "location", uniform.location);
    setNumberField(L, "size", uniform.size);
    setNumberField(L, "type", uniform.type);
    setStringField(L, "name", uniform.name);
}

void vertexattrib_to_luaval(lua_State* L, const kite::VertexAttrib& verAttrib)
{
    if (!L)
        return;
    lua_createtable(L, 0, 4);
    setNumberField(L, "index", verAttrib.index);
    setNumberField(L, "size", verAttrib.size);
    setNumberField(L, "type", verAttrib.type);
    setStringField(L, "name", verAttrib.name);
}

// A null state pushes nothing; otherwise exactly one value is pushed, which is nil for an empty
// value.
void ktvalue_to_luaval(lua_State* L, const kite::Value& inValue)
{
    if (!L)
        return;
    writeValue(L, inValue);
}

void ktvaluevector_to_luaval(lua_State* L, const kite::ValueVector& inValue)
{
    if (!L)
        return;
    writeValueVector(L, inValue);
}

void ktvaluemap_to_luaval(lua_State* L, const kite::ValueMap& inValue)
{
    if (!L)
        return;
    writeValueMap(L, inValue);
}

void ktvaluemapintkey_to_luaval(lua_State* L, const kite::ValueMapIntKey& inValue)
{
    if (!L)
        return;
    writeValueMapIntKey(L, inValue);
}

void ktvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& inValue)
{
    if (!L)
        return;
    // Sized to the vector, so filling it does not make the table grow. An empty vector gives an
    // empty table, not nil.
    lua_createtable(L, static_cast<int>(inValue.size()), 0);
    int index = 1;
    for (const std::string& text : inValue) {
        lua_pushlstring(L, text.data(), text.size());
        lua_rawseti(L, -2, index++);
    }
}

void ktvector_float_to_luaval(lua_State* L, const std::vector<float>& inValue)
{
    if (!L)
        return;
    lua_createtable(L, static_cast<int>(inValue.size()), 0);
    int index = 1;
    for (float value : inValue) {
        lua_pushnumber(L, value);
        lua_rawseti(L, -2, index++);
    }
}

// ---- engine objects ----

bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def)
{
    if (!L)
        return false;
    // With def set, an argument beyond the top counts as an omitted optional one. The absolute
    // value lets the test work for negative indices too.
    if (def && lua_gettop(L) < std::abs(lo))
        return true;
    // Nil passes for any type, so a true result does not promise an object: the caller has to
    // allow for a null pointer.
    if (lua_isnil(L, lo))
        return true;
    // The binding runtime's tests push while they look, so they need absolute indices.
    lo = absoluteIndex(L, lo);
    tolua_Error error;
    return tolua_isusertype(L, lo, type, 0, &error) != 0;
}

namespace kite::detail {

void logInvalidNativeObject(const char* file, int line, const char* function)
{
    kite::log("lua: ERROR: File %s: Line: %d, Function: %s", file, line, function);
    kite::log("Invalid Native Object");
}

// Stricter than luaval_is_usertype: nil and plain values fail at once, so a true result means
// there is a userdata to work with.
bool isEngineObject(lua_State* L, int lo)
{
    if (lua_type(L, lo) != LUA_TUSERDATA)
        return false;
    lo = absoluteIndex(L, lo);
    tolua_Error error;
    return tolua_isusertype(L, lo, "kt.Ref", 0, &error) != 0;
}

// On success exactly one value has been pushed; on false the stack is as it was, so the caller can
// push something else.
bool pushRegisteredObject(lua_State* L, kite::Ref* object, const char* fallbackType)
{
    if (!object)
        return false;
    // Dereferencing lets typeid name the object's runtime class, so an object held through a base
    // pointer reaches the script under its own registered type. The fallback serves classes that
    // have no registration, and with neither name nothing is pushed.
    const char* type = registeredLuaType(typeid(*object).name());
    if (!type)
        type = fallbackType;
    if (!type)
        return false;
    // The height is recorded because the push reports no result: growth by exactly one is taken as
    // success, and anything else is rolled back.
    const int top = lua_gettop(L);
    toluafix_pushusertype_ktobject(L, static_cast<int>(object->objectId), &object->luaId, object, type);
    if (lua_gettop(L) == top + 1)
        return true;
    lua_settop(L, top);
    return false;
}

} // namespace kite::detail
