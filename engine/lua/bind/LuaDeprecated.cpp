/*
 * Keeps the old KT names working for scripts: value constructors, the array and string classes,
 * two font definition functions of kt.LabelTTF, matrix stack globals, and a tolua.cast that
 * understands old class names. Collection calls go through checkArguments, which tests the stack
 * against a string of kind letters, and then fetch self and the objects, raising where null is not
 * acceptable. register_all_kite_deprecated installs the classes and globals;
 * register_all_kite_manual_deprecated wraps tolua.cast and needs the tolua table to exist by then.
 */
#include "lua/bind/LuaDeprecated.h"
#include "lua/bind/LuaManualSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "2d/LabelTTF.h"
#include "base/KtArrayObject.h"
#include "base/KtString.h"
#include "lua/bind/LuaModules.h"
#include "lua/core/ToluaFix.h"
#include "math/Mat4.h"
#include "runtime/Director.h"

using namespace kite;
using namespace kite::lua_manual;

namespace {

// The argument error of the tolua convention, "#ferror in function 'name'.", which tolua expands
// with the argument that failed. Does not return.
int argumentError(lua_State* L, const char* function, tolua_Error* error)
{
    // snprintf cuts a long function name to fit and still terminates the text.
    char message[96];
    std::snprintf(message, sizeof message, "#ferror in function '%s'.", function);
    // The leading "#f" makes tolua read the error record, so error must have been filled in by a
    // failed tolua_is... test or by hand.
    tolua_error(L, message, error);
    return 0;
}

// Points, rectangles and sizes are plain tables. Each name has two forms: with numbers, and, when
// the arguments are not all numbers, the form without arguments, which takes nothing more.
template <const char* Type> int valueWithoutArguments(lua_State* L, void (*push)(lua_State*))
{
    // Reached after numbersFollow has said no. KTPoint(5) therefore ends here with an error about
    // index 2, since this form allows nothing after the class table.
    tolua_Error error;
    if (!tolua_isusertable(L, 1, Type, 0, &error) || !tolua_isnoobj(L, 2, &error))
        return argumentError(L, "new", &error);
    push(L);
    return 1;
}

// True when arguments 2 .. count + 1 are numbers and nothing follows them.
template <const char* Type> bool numbersFollow(lua_State* L, int count)
{
    // The error record is thrown away: failing here only selects the other form, and that form
    // reports its own error.
    tolua_Error error;
    if (!tolua_isusertable(L, 1, Type, 0, &error))
        return false;
    // For a count of 2 this tests indices 2 and 3, and the final test then requires index 4 to be
    // unused. tolua_isnumber also takes strings that read as numbers.
    for (int i = 2; i < count + 2; ++i)
        if (!tolua_isnumber(L, i, 0, &error))
            return false;
    return tolua_isnoobj(L, count + 2, &error) != 0;
}

// Lua numbers are doubles, so the value is narrowed to float precision here.
float numberAt(lua_State* L, int lo)
{
    return static_cast<float>(tolua_tonumber(L, lo, 0));
}

// Named arrays instead of literals, because a string literal cannot be a template argument while
// the address of a static array can.
constexpr char kPoint[] = "KTPoint";
constexpr char kRect[] = "KTRect";
constexpr char kSize[] = "KTSize";

// Backs "new", "new_local" and ".call" alike, so index 1 is the class table in each case and the
// numbers begin at 2.
int pointNew(lua_State* L)
{
    if (!numbersFollow<kPoint>(L, 2))
        return valueWithoutArguments<kPoint>(L, [](lua_State* S) { vec2_to_luaval(S, Vec2::ZERO); });
    vec2_to_luaval(L, Vec2(numberAt(L, 2), numberAt(L, 3)));
    return 1;
}

// Needs all four numbers or none; two or three of them raise.
int rectNew(lua_State* L)
{
    if (!numbersFollow<kRect>(L, 4))
        return valueWithoutArguments<kRect>(L, [](lua_State* S) { rect_to_luaval(S, Rect::ZERO); });
    rect_to_luaval(L, Rect(numberAt(L, 2), numberAt(L, 3), numberAt(L, 4), numberAt(L, 5)));
    return 1;
}

int sizeNew(lua_State* L)
{
    if (!numbersFollow<kSize>(L, 2))
        return valueWithoutArguments<kSize>(L, [](lua_State* S) { size_to_luaval(S, Size::ZERO); });
    size_to_luaval(L, Size(numberAt(L, 2), numberAt(L, 3)));
    return 1;
}

// Collector given to the KTPoint class. The constructors here return plain tables, so it concerns
// only userdata of that type, and deleting a null pointer does nothing.
int collectPoint(lua_State* L)
{
    delete static_cast<Vec2*>(tolua_tousertype(L, 1, nullptr));
    return 0;
}

// Argument kinds of the old collections, tested from index 1 in order, then nothing more:
//   A  self, a KTArray          S  self, any KTString         C  the class table called on
//   o  a kt.Ref                 a  a KTArray                   O  a const KTObject
//   n  a number                 s  a string                    b  an optional boolean
void checkArguments(lua_State* L, const char* kinds, const char* classType, const char* function)
{
    // Filled in by whichever tolua test fails first, then passed to argumentError to describe that
    // argument.
    tolua_Error error;
    int lo = 1;
    // Each letter consumes one stack index. "Aon" tests an array at 1, an object at 2 and a number
    // at 3, and afterwards nothing may follow at 4.
    for (const char* kind = kinds; *kind; ++kind, ++lo) {
        bool ok = false;
        switch (*kind) {
        case 'A':
        case 'a':
            // 'A' and 'a' run the same test; the two letters only show the reader which array is
            // self.
            ok = tolua_isusertype(L, lo, "KTArray", 0, &error);
            break;
        case 'S':
            ok = tolua_isusertype(L, lo, "const KTString", 0, &error);
            break;
        case 'C':
            ok = tolua_isusertable(L, lo, classType, 0, &error);
            break;
        case 'o':
            ok = tolua_isusertype(L, lo, "kt.Ref", 0, &error);
            break;
        case 'O':
            ok = tolua_isusertype(L, lo, "const KTObject", 0, &error);
            break;
        case 'n':
            ok = tolua_isnumber(L, lo, 0, &error);
            break;
        case 's':
            ok = tolua_isstring(L, lo, 0, &error);
            break;
        case 'b':
            // The default flag of 1 lets a missing boolean pass. With "Ab" and only self given,
            // index 2 passes as absent and index 3 is then found empty too.
            ok = tolua_isboolean(L, lo, 1, &error);
            break;
        default:
            break;
        }
        if (!ok) {
            argumentError(L, function, &error);
            return;
        }
    }
    // lo now points one past the last letter, so an extra argument raises instead of being
    // ignored.
    if (!tolua_isnoobj(L, lo, &error))
        argumentError(L, function, &error);
}

template <class T> T* selfAt(lua_State* L, const char* function)
{
    // The stored pointer is a Ref*, as pushArray and pushString push it. It has to be read back as
    // Ref* before the cast to T, so that the compiler can adjust the address if Ref is not at the
    // start of T.
    auto* object = static_cast<Ref*>(tolua_tousertype(L, 1, nullptr));
    if (!object) {
        char message[96];
        std::snprintf(message, sizeof message, "invalid 'self' in function '%s'", function);
        // The message has no leading '#', so tolua does not look at the error record and null may
        // be passed.
        tolua_error(L, message, nullptr);
    }
    return static_cast<T*>(object);
}

// An engine object argument; nil and a destroyed object raise, since the array would keep or
// release what is not there.
template <class T> T* objectAt(lua_State* L, int lo, const char* function)
{
    auto* object = static_cast<Ref*>(tolua_tousertype(L, lo, nullptr));
    if (!object)
        luaL_error(L, "invalid object (argument #%d) in function '%s'", lo, function);
    // Reached only with a non-null object, since luaL_error does not return.
    return static_cast<T*>(object);
}

// A Ref that may be null, for the queries.
Ref* optionalObjectAt(lua_State* L, int lo)
{
    // Callers must be ready for null; the queries pass it straight on to the collection.
    return static_cast<Ref*>(tolua_tousertype(L, lo, nullptr));
}

// An index argument below limit, truncated toward zero; any other (negative, past the end, not a
// number at all) raises naming the function, as the array does not look outside itself for scripts.
ssize_t indexWithin(lua_State* L, int lo, ssize_t limit, const char* function)
{
    // With a limit of 3, 2.9 becomes 2 and is accepted while 3 raises. -0.5 truncates to negative
    // zero, which passes as index 0.
    const double whole = std::trunc(tolua_tonumber(L, lo, 0));
    // Written as a negated range so that NaN, which fails both comparisons, raises as well. The
    // test is made on the double because converting an out-of-range double to an integer is
    // undefined.
    if (!(whole >= 0 && whole < static_cast<double>(limit)))
        luaL_error(L, "index %s out of range (count %d) in function '%s'", lua_tostring(L, lo), static_cast<int>(limit),
                   function);
    return static_cast<ssize_t>(whole);
}

// Pushes an array as a KTArray userdata, or nil for null.
void pushArray(lua_State* L, __Array* array)
{
    Ref* object = array;
    if (!object) {
        lua_pushnil(L);
        return;
    }
    // The Ref pointer is what gets pushed, to match the way selfAt and objectAt read it. The id
    // and the luaId slot belong to the object itself.
    toluafix_pushusertype_ktobject(L, static_cast<int>(object->objectId), &object->luaId, object, "KTArray");
}

void pushRef(lua_State* L, Ref* object)
{
    object_to_luaval<Ref>(L, "kt.Ref", object);
}

// A missing argument counts as true. An explicit nil is present on the stack and so reads as
// false: removeLastObject() and removeLastObject(nil) pass different flags.
bool optionalBool(lua_State* L, int lo)
{
    return tolua_toboolean(L, lo, 1) != 0;
}

// Common opening of the array methods: it tests the arguments and then declares self for the lines
// that follow. It expands to several statements, so it belongs at the top of a function body and
// not under an unbraced if.
#define ARRAY_FUNCTION(name, kinds)                                                                                    \
    checkArguments(L, kinds, "KTArray", name);                                                                         \
    __Array* self = selfAt<__Array>(L, name)

// The create functions are called on the class table, hence kind 'C' and no self object.
int arrayCreate(lua_State* L)
{
    checkArguments(L, "C", "KTArray", "create");
    pushArray(L, __Array::create());
    return 1;
}

int arrayCreateWithObject(lua_State* L)
{
    checkArguments(L, "Co", "KTArray", "createWithObject");
    // The 'o' test checks the type, and objectAt additionally turns away a null object before the
    // array sees it.
    pushArray(L, __Array::createWithObject(objectAt<Ref>(L, 2, "createWithObject")));
    return 1;
}

int arrayCreateWithArray(lua_State* L)
{
    checkArguments(L, "Ca", "KTArray", "createWithArray");
    // The source array is a required object, so nil raises instead of giving an empty array.
    pushArray(L, __Array::createWithArray(objectAt<__Array>(L, 2, "createWithArray")));
    return 1;
}

int arrayCreateWithCapacity(lua_State* L)
{
    checkArguments(L, "Cn", "KTArray", "createWithCapacity");
    pushArray(L, __Array::createWithCapacity(uintArgument(L, 2, "capacity")));
    return 1;
}

int arrayCreateWithContentsOfFile(lua_State* L)
{
    checkArguments(L, "Cs", "KTArray", "createWithContentsOfFile");
    pushArray(L, __Array::createWithContentsOfFile(tolua_tostring(L, 2, "")));
    return 1;
}

int arrayCount(lua_State* L)
{
    ARRAY_FUNCTION("count", "A");
    // The count is converted to unsigned int before it becomes a Lua number.
    lua_pushnumber(L, static_cast<unsigned int>(self->count()));
    return 1;
}

int arrayCapacity(lua_State* L)
{
    ARRAY_FUNCTION("capacity", "A");
    lua_pushnumber(L, static_cast<unsigned int>(self->capacity()));
    return 1;
}

// An absent object therefore reads as 4294967295 in the script, not as -1 or nil.
int arrayIndexOfObject(lua_State* L)
{
    ARRAY_FUNCTION("indexOfObject", "Ao");
    // Absent is -1, which scripts have always seen as the largest unsigned 32-bit number.
    lua_pushnumber(L, static_cast<uint32_t>(self->getIndexOfObject(optionalObjectAt(L, 2))));
    return 1;
}

int arrayObjectAtIndex(lua_State* L)
{
    ARRAY_FUNCTION("objectAtIndex", "An");
    // The limit is the current count, so on an empty array any index raises before the array is
    // asked.
    pushRef(L, self->getObjectAtIndex(indexWithin(L, 2, self->count(), "objectAtIndex")));
    return 1;
}

int arrayLastObject(lua_State* L)
{
    ARRAY_FUNCTION("lastObject", "A");
    pushRef(L, self->getLastObject());
    return 1;
}

int arrayRandomObject(lua_State* L)
{
    ARRAY_FUNCTION("randomObject", "A");
    pushRef(L, self->getRandomObject());
    return 1;
}

int arrayIsEqualToArray(lua_State* L)
{
    ARRAY_FUNCTION("isEqualToArray", "Aa");
    // Unlike containsObject, this query needs a real second array and raises on a null one.
    lua_pushboolean(L, self->isEqualToArray(objectAt<__Array>(L, 2, "isEqualToArray")));
    return 1;
}

int arrayContainsObject(lua_State* L)
{
    ARRAY_FUNCTION("containsObject", "Ao");
    // A null object is allowed through here, as nothing is stored or released.
    lua_pushboolean(L, self->containsObject(optionalObjectAt(L, 2)));
    return 1;
}

int arrayAddObject(lua_State* L)
{
    ARRAY_FUNCTION("addObject", "Ao");
    // objectAt comes first, so a null object raises before the array changes.
    self->addObject(objectAt<Ref>(L, 2, "addObject"));
    return 0;
}

int arrayAddObjectsFromArray(lua_State* L)
{
    ARRAY_FUNCTION("addObjectsFromArray", "Aa");
    self->addObjectsFromArray(objectAt<__Array>(L, 2, "addObjectsFromArray"));
    return 0;
}

int arrayInsertObject(lua_State* L)
{
    ARRAY_FUNCTION("insertObject", "Aon");
    Ref* object = objectAt<Ref>(L, 2, "insertObject");
    // The limit is one above the count because inserting at the end is allowed: with 3 elements,
    // index 3 is accepted and 4 raises.
    self->insertObject(object, indexWithin(L, 3, self->count() + 1, "insertObject"));
    return 0;
}

int arrayRemoveLastObject(lua_State* L)
{
    ARRAY_FUNCTION("removeLastObject", "Ab");
    // Without the flag the call passes true; see optionalBool for an explicit nil.
    self->removeLastObject(optionalBool(L, 2));
    return 0;
}

int arrayRemoveObject(lua_State* L)
{
    ARRAY_FUNCTION("removeObject", "Aob");
    // The object comes from index 2 and the optional flag from index 3, in the order of the kind
    // letters.
    self->removeObject(objectAt<Ref>(L, 2, "removeObject"), optionalBool(L, 3));
    return 0;
}

int arrayRemoveObjectAtIndex(lua_State* L)
{
    ARRAY_FUNCTION("removeObjectAtIndex", "Anb");
    // The index is checked against the count before the removal, so a bad one raises and leaves
    // the array as it was.
    self->removeObjectAtIndex(indexWithin(L, 2, self->count(), "removeObjectAtIndex"), optionalBool(L, 3));
    return 0;
}

int arrayRemoveObjectsInArray(lua_State* L)
{
    ARRAY_FUNCTION("removeObjectsInArray", "Aa");
    self->removeObjectsInArray(objectAt<__Array>(L, 2, "removeObjectsInArray"));
    return 0;
}

int arrayRemoveAllObjects(lua_State* L)
{
    ARRAY_FUNCTION("removeAllObjects", "A");
    self->removeAllObjects();
    return 0;
}

int arrayFastRemoveObject(lua_State* L)
{
    ARRAY_FUNCTION("fastRemoveObject", "Ao");
    self->fastRemoveObject(objectAt<Ref>(L, 2, "fastRemoveObject"));
    return 0;
}

int arrayFastRemoveObjectAtIndex(lua_State* L)
{
    ARRAY_FUNCTION("fastRemoveObjectAtIndex", "An");
    // Has the same index rule as removeObjectAtIndex but takes no flag; a third argument raises.
    self->fastRemoveObjectAtIndex(indexWithin(L, 2, self->count(), "fastRemoveObjectAtIndex"));
    return 0;
}

int arrayExchangeObject(lua_State* L)
{
    ARRAY_FUNCTION("exchangeObject", "Aoo");
    // Read in its own statement so that a null first object is reported before the second is
    // looked at.
    Ref* first = objectAt<Ref>(L, 2, "exchangeObject");
    self->exchangeObject(first, objectAt<Ref>(L, 3, "exchangeObject"));
    return 0;
}

int arrayExchangeObjectAtIndex(lua_State* L)
{
    ARRAY_FUNCTION("exchangeObjectAtIndex", "Ann");
    // Both positions are checked before the exchange. Two equal indices pass the check.
    const ssize_t first = indexWithin(L, 2, self->count(), "exchangeObjectAtIndex");
    self->exchangeObjectAtIndex(first, indexWithin(L, 3, self->count(), "exchangeObjectAtIndex"));
    return 0;
}

int arrayReverseObjects(lua_State* L)
{
    ARRAY_FUNCTION("reverseObjects", "A");
    self->reverseObjects();
    return 0;
}

int arrayReduceMemoryFootprint(lua_State* L)
{
    ARRAY_FUNCTION("reduceMemoryFootprint", "A");
    self->reduceMemoryFootprint();
    return 0;
}

int arrayReplaceObjectAtIndex(lua_State* L)
{
    ARRAY_FUNCTION("replaceObjectAtIndex", "Anob");
    // The object is argument 3 but is fetched before the index, so when both are bad the error
    // names the object.
    Ref* object = objectAt<Ref>(L, 3, "replaceObjectAtIndex");
    self->replaceObjectAtIndex(indexWithin(L, 2, self->count(), "replaceObjectAtIndex"), object, optionalBool(L, 4));
    return 0;
}

#undef ARRAY_FUNCTION

// Works like pushArray, with KTString as the Lua type.
void pushString(lua_State* L, __String* string)
{
    Ref* object = string;
    if (!object) {
        lua_pushnil(L);
        return;
    }
    toluafix_pushusertype_ktobject(L, static_cast<int>(object->objectId), &object->luaId, object, "KTString");
}

// Counterpart of ARRAY_FUNCTION for strings, with the same need to stand at the top of a body.
#define STRING_FUNCTION(name, kinds)                                                                                   \
    checkArguments(L, kinds, "KTString", name);                                                                        \
    __String* self = selfAt<__String>(L, name)

int stringIntValue(lua_State* L)
{
    STRING_FUNCTION("intValue", "S");
    lua_pushnumber(L, self->intValue());
    return 1;
}

int stringUintValue(lua_State* L)
{
    STRING_FUNCTION("uintValue", "S");
    lua_pushnumber(L, self->uintValue());
    return 1;
}

int stringFloatValue(lua_State* L)
{
    STRING_FUNCTION("floatValue", "S");
    // The float is widened to a Lua number, so a value such as 0.1 shows its float rounding in the
    // script.
    lua_pushnumber(L, self->floatValue());
    return 1;
}

int stringDoubleValue(lua_State* L)
{
    STRING_FUNCTION("doubleValue", "S");
    lua_pushnumber(L, self->doubleValue());
    return 1;
}

int stringBoolValue(lua_State* L)
{
    STRING_FUNCTION("boolValue", "S");
    lua_pushboolean(L, self->boolValue());
    return 1;
}

int stringGetCString(lua_State* L)
{
    STRING_FUNCTION("getCString", "S");
    // lua_pushstring copies up to the first zero byte, so text with an embedded zero comes back
    // shortened.
    lua_pushstring(L, self->getCString());
    return 1;
}

int stringLength(lua_State* L)
{
    STRING_FUNCTION("length", "S");
    lua_pushnumber(L, self->length());
    return 1;
}

int stringCompare(lua_State* L)
{
    STRING_FUNCTION("compare", "Ss");
    // Passes the comparison result on as a number; the script should go by its sign or by zero.
    lua_pushnumber(L, self->compare(tolua_tostring(L, 2, "")));
    return 1;
}

int stringIsEqual(lua_State* L)
{
    STRING_FUNCTION("isEqual", "SO");
    // A null object goes to isEqual as it is, instead of raising.
    lua_pushboolean(L, self->isEqual(optionalObjectAt(L, 2)));
    return 1;
}

int stringCreate(lua_State* L)
{
    checkArguments(L, "Cs", "KTString", "create");
    size_t length = 0;
    // The length is taken from Lua so that embedded zero bytes are kept. A null text gives an
    // empty string, since std::string must not be built from a null pointer.
    const char* text = lua_tolstring(L, 2, &length);
    pushString(L, __String::create(std::string(text ? text : "", text ? length : 0)));
    return 1;
}

int stringCreateWithData(lua_State* L)
{
    checkArguments(L, "Csn", "KTString", "createWithData");
    size_t available = 0;
    const char* bytes = lua_tolstring(L, 2, &available);
    // For a string of 5 bytes, a wanted length of 9 becomes 5, -2 becomes 0 and 3 stays 3.
    const int wanted = intArgument(L, 3, "length");
    // Never past the end of the Lua string, whatever length the script names.
    const int length =
        wanted < 0 ? 0 : (static_cast<size_t>(wanted) > available ? static_cast<int>(available) : wanted);
    // The bytes still belong to the Lua string at index 2, which stays on the stack during the
    // call.
    pushString(L, __String::createWithData(reinterpret_cast<const unsigned char*>(bytes), length));
    return 1;
}

int stringCreateWithContentsOfFile(lua_State* L)
{
    checkArguments(L, "Cs", "KTString", "createWithContentsOfFile");
    pushString(L, __String::createWithContentsOfFile(tolua_tostring(L, 2, "")));
    return 1;
}

#undef STRING_FUNCTION

// kt.LabelTTF's two functions over a font definition, which the engine takes by non-const
// reference; they follow the generated convention of the label's other functions.
int labelTTFCreateWithFontDefinition(lua_State* L)
{
    // Called on the class table, so the text is at index 2 and the definition at 3.
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, kCountErrorBare, "kt.LabelTTF:createWithFontDefinition", argc, 2);
    std::string text;
    FontDefinition definition;
    // The definition is converted only if the text was; a failure of either raises before a label
    // is made.
    if (!luaval_to_std_string(L, 2, &text) || !luaval_to_fontdefinition(L, 3, &definition))
        return lua_binding::invalidArguments(L, "lua_kite_deprecated_LabelTTF_createWithFontDefinition");
    object_to_luaval<LabelTTF>(L, "kt.LabelTTF", LabelTTF::createWithFontDefinition(text, definition));
    return 1;
}

int labelTTFInitWithStringAndTextDefinition(lua_State* L)
{
    // Works on an existing label, so self is resolved first, even before the argument count is
    // looked at.
    auto* label = lua_binding::self<LabelTTF>(L, "kt.LabelTTF");
    if (!label)
        return lua_binding::invalidSelf(L, "lua_kite_deprecated_LabelTTF_initWithStringAndTextDefinition");
    const int argc = argumentCount(L);
    if (argc != 2)
        return luaL_error(L, kCountErrorSpaced, "kt.LabelTTF:initWithStringAndTextDefinition", argc, 2);
    std::string text;
    FontDefinition definition;
    if (!luaval_to_std_string(L, 2, &text) || !luaval_to_fontdefinition(L, 3, &definition))
        return lua_binding::invalidArguments(L, "lua_kite_deprecated_LabelTTF_initWithStringAndTextDefinition");
    // The script receives the success of the initialisation as a boolean, not the label.
    lua_pushboolean(L, label->initWithStringAndTextDefinition(text, definition));
    return 1;
}

// The matrix functions are plain globals with neither self nor class table, so their arguments
// start at index 1.
int matrixPush(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isnoobj(L, 1, &error))
        return argumentError(L, "ktGLPushMatrix", &error);
    ktGLPushMatrix();
    return 0;
}

int matrixPop(lua_State* L)
{
    tolua_Error error;
    if (!tolua_isnoobj(L, 1, &error))
        return argumentError(L, "ktGLPopMatrix", &error);
    // The script has to balance pushes and pops itself; no depth is tracked here.
    ktGLPopMatrix();
    return 0;
}

int matrixTranslate(lua_State* L)
{
    tolua_Error error;
    // The tests run in order and stop at the first failure, so the error record describes the
    // leftmost bad argument.
    if (!tolua_isnumber(L, 1, 0, &error) || !tolua_isnumber(L, 2, 0, &error) || !tolua_isnumber(L, 3, 0, &error) ||
        !tolua_isnoobj(L, 4, &error))
        return argumentError(L, "ktGLTranslatef", &error);
    ktGLTranslatef(numberAt(L, 1), numberAt(L, 2), numberAt(L, 3));
    return 0;
}

// Up to sixteen numbers over the identity, column by column; nothing is loaded when one is not a number.
int matrixLoad(lua_State* L)
{
    tolua_Error error;
    if (!tolua_istable(L, 1, 0, &error) || !tolua_isnoobj(L, 2, &error))
        return argumentError(L, "ktGLLoadMatrix", &error);
    Mat4 matrix = Mat4::IDENTITY;
    // Entries past the sixteenth are ignored, and missing ones keep their identity value. A list
    // of four numbers replaces m[0] to m[3], the first column, and nothing else.
    const size_t count = lua_objlen(L, 1) < 16 ? lua_objlen(L, 1) : 16;
    for (size_t i = 0; i < count; ++i) {
        lua_rawgeti(L, 1, static_cast<int>(i + 1));
        // Tests the real Lua type, so a string such as "1" is refused here although ktGLTranslatef
        // takes it.
        const bool number = lua_type(L, -1) == LUA_TNUMBER;
        matrix.m[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        if (!number) {
            // No tolua test failed here, so the record is filled in by hand: argument 1, an array,
            // with numbers expected.
            error.index = 1;
            error.array = 1;
            error.type = "number";
            return argumentError(L, "ktGLLoadMatrix", &error);
        }
    }
    ktGLLoadMatrix(&matrix);
    return 0;
}

// Registers a class in the current module: the usertype, the class with its base and collector, and
// its functions.
void registerClass(lua_State* L, const char* name, const char* base, lua_CFunction collector, const luaL_Reg* functions)
{
    // The order matters: the type must be known before tolua_cclass, and tolua_beginmodule then
    // makes the class table current so that setBinding adds the functions to it. tolua_endmodule
    // restores the enclosing module.
    tolua_usertype(L, name);
    tolua_cclass(L, name, name, base, collector);
    tolua_beginmodule(L, name);
    std::string call;
    // Stops at the entry without a name. The string is reused to build labels such as
    // "KTArray:count".
    for (const luaL_Reg* f = functions; f->name; ++f)
        setBinding(L, f->name, call.assign(name).append(":").append(f->name).c_str(), f->func);
    tolua_endmodule(L);
}

// The cast scripts reach as tolua.cast: old "KT" class names go to the engine class of the same
// name, and everything else to the cast of tolua (upvalue 1), a bare engine class name first mapped
// to its Lua class.
int deprecatedCast(lua_State* L)
{
    const std::string typeName = luaL_optstring(L, 2, "");
    // Names that remain real Lua classes, so they must not lose their prefix. They match anywhere
    // in the requested name, so "const KTArray" counts as one of them too.
    static const char* const kOwnNames[] = {
        "KTBAnimationManager", "KTString", "KTPoint", "KTRect", "KTSize", "KTArray"};
    bool own = false;
    for (const char* name : kOwnNames)
        own = own || typeName.find(name) != std::string::npos;
    if (typeName.compare(0, 2, "KT") == 0 && !own) {
        // Light userdata is itself the pointer, while a full tolua userdata has to be unwrapped to
        // reach the object.
        void* object = lua_islightuserdata(L, 1) ? lua_touserdata(L, 1) : tolua_tousertype(L, 1, nullptr);
        // "KTSprite" means kt.Sprite: the shortened name goes through the class map, and a name no
        // class has gives nil rather than a type nothing registers.
        auto mapped = g_typeCast.find(typeName.substr(2));
        if (object && mapped != g_typeCast.end())
            tolua_pushusertype(L, object, mapped->second.c_str());
        else
            lua_pushnil(L);
        return 1;
    }
    // A name found in the map is replaced on the stack by its Lua class name; any other goes to
    // tolua unchanged.
    auto mapped = g_typeCast.find(typeName);
    if (mapped != g_typeCast.end()) {
        lua_pushstring(L, mapped->second.c_str());
        lua_replace(L, 2);
    }
    // Moves the wrapped cast below the arguments, where lua_call expects it. With two arguments
    // the stack then holds three values, so two are passed.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    // The call consumed the function and its arguments, so whatever is on the stack now is its
    // results.
    return lua_gettop(L);
}

} // namespace

// Installs the old classes, then the label functions, then the matrix globals. A null state does
// nothing, and no values are returned to Lua.
int register_all_kite_deprecated(lua_State* L)
{
    if (!L)
        return 0;
    // The three names share one function; ".call" lets a script write KTPoint(1, 2). The empty
    // entry has a null name, which ends the loop in registerClass.
    static const luaL_Reg pointFunctions[] = {{"new", pointNew}, {"new_local", pointNew}, {".call", pointNew}, {}};
    static const luaL_Reg rectFunctions[] = {{"new", rectNew}, {"new_local", rectNew}, {".call", rectNew}, {}};
    static const luaL_Reg sizeFunctions[] = {{"new", sizeNew}, {"new_local", sizeNew}, {".call", sizeNew}, {}};
    static const luaL_Reg arrayFunctions[] = {{"create", arrayCreate},
                                              {"createWithObject", arrayCreateWithObject},
                                              {"createWithArray", arrayCreateWithArray},
                                              {"createWithCapacity", arrayCreateWithCapacity},
                                              {"createWithContentsOfFile", arrayCreateWithContentsOfFile},
                                              {"count", arrayCount},
                                              {"capacity", arrayCapacity},
                                              {"indexOfObject", arrayIndexOfObject},
                                              {"objectAtIndex", arrayObjectAtIndex},
                                              {"lastObject", arrayLastObject},
                                              {"randomObject", arrayRandomObject},
                                              {"isEqualToArray", arrayIsEqualToArray},
                                              {"containsObject", arrayContainsObject},
                                              {"addObject", arrayAddObject},
                                              {"addObjectsFromArray", arrayAddObjectsFromArray},
                                              {"insertObject", arrayInsertObject},
                                              {"removeLastObject", arrayRemoveLastObject},
                                              {"removeObject", arrayRemoveObject},
                                              {"removeObjectAtIndex", arrayRemoveObjectAtIndex},
                                              {"removeObjectsInArray", arrayRemoveObjectsInArray},
                                              {"removeAllObjects", arrayRemoveAllObjects},
                                              {"fastRemoveObject", arrayFastRemoveObject},
                                              {"fastRemoveObjectAtIndex", arrayFastRemoveObjectAtIndex},
                                              {"exchangeObject", arrayExchangeObject},
                                              {"exchangeObjectAtIndex", arrayExchangeObjectAtIndex},
                                              {"reverseObjects", arrayReverseObjects},
                                              {"reduceMemoryFootprint", arrayReduceMemoryFootprint},
                                              {"replaceObjectAtIndex", arrayReplaceObjectAtIndex},
                                              {}};
    static const luaL_Reg stringFunctions[] = {{"intValue", stringIntValue},
                                               {"uintValue", stringUintValue},
                                               {"floatValue", stringFloatValue},
                                               {"doubleValue", stringDoubleValue},
                                               {"boolValue", stringBoolValue},
                                               {"getCString", stringGetCString},
                                               {"length", stringLength},
                                               {"compare", stringCompare},
                                               {"isEqual", stringIsEqual},
                                               {"create", stringCreate},
                                               {"createWithData", stringCreateWithData},
                                               {"createWithContentsOfFile", stringCreateWithContentsOfFile},
                                               {}};
    tolua_open(L);
    // A null name stands for the global table, so the classes become globals.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    registerClass(L, "KTPoint", "", collectPoint, pointFunctions);
    registerClass(L, "KTRect", "", nullptr, rectFunctions);
    registerClass(L, "KTSize", "", nullptr, sizeFunctions);
    // The base name decides which type tests an object passes: KTArray is entered under KTObject,
    // KTString directly under kt.Ref.
    registerClass(L, "KTArray", "KTObject", nullptr, arrayFunctions);
    registerClass(L, "KTString", "kt.Ref", nullptr, stringFunctions);
    tolua_endmodule(L);

    // The labels' registrars also enter their classes in both type-name maps.
    register_all_kite_deprecated_labels(L);
    static const luaL_Reg labelTTF[] = {{"createWithFontDefinition", labelTTFCreateWithFontDefinition},
                                        {"initWithStringAndTextDefinition", labelTTFInitWithStringAndTextDefinition},
                                        {}};
    // Runs after the label registrars, so the class exists when the two functions are added to it.
    addFunctions(L, "kt.LabelTTF", labelTTF);

    // The global module was closed above, so it is opened again for the plain functions; each
    // begin needs its matching end.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    setBinding(L, "ktGLPushMatrix", "ktGLPushMatrix", matrixPush);
    setBinding(L, "ktGLPopMatrix", "ktGLPopMatrix", matrixPop);
    setBinding(L, "ktGLTranslatef", "ktGLTranslatef", matrixTranslate);
    setBinding(L, "ktGLLoadMatrix", "ktGLLoadMatrix", matrixLoad);
    tolua_endmodule(L);
    return 0;
}

// Replaces tolua.cast with deprecatedCast. If the global tolua is not a table, nothing changes. A
// second call would wrap the wrapper, as it captures whatever cast is current.
int register_all_kite_manual_deprecated(lua_State* L)
{
    if (!L)
        return 0;
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "cast");
        // Takes the original cast off the stack as upvalue 1, which leaves the closure above the
        // tolua table for the lua_setfield that follows.
        lua_pushcclosure(L, deprecatedCast, 1);
        lua_setfield(L, -2, "cast");
    }
    // Removes the value fetched by lua_getglobal in both cases, so the stack ends as it began.
    lua_pop(L, 1);
    return 0;
}
