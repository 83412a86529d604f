#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

#include "lua.hpp"
#include "tolua++.h"

#include "base/Ref.h"
#include "lua/core/LuaBindingHelpers.h"

// What the generated game bindings share: argument conversions (numbers saturate instead of
// wrapping or invoking undefined conversions), pushes that keep one userdata per object, and
// the errors scripts see.
namespace gamebinding {

// A number truncated toward zero into 32 bits; NaN gives 0, beyond the range the nearest limit.
// An absent argument gives the default.
int32_t toInt32(lua_State* L, int index, double def);
// The same for unsigned 32 bits: a negative number gives 0.
uint32_t toUInt32(lua_State* L, int index, double def);
// The narrower widths keep the low bits of the 32-bit value.
inline short toShort(lua_State* L, int index, double def)
{
    return static_cast<short>(static_cast<uint16_t>(static_cast<uint32_t>(toInt32(L, index, def))));
}
inline unsigned short toWord(lua_State* L, int index, double def)
{
    return static_cast<unsigned short>(static_cast<uint32_t>(toInt32(L, index, def)));
}
inline char toChar(lua_State* L, int index, double def)
{
    return static_cast<char>(static_cast<uint8_t>(static_cast<uint32_t>(toInt32(L, index, def))));
}
inline unsigned char toByte(lua_State* L, int index, double def)
{
    return static_cast<unsigned char>(static_cast<uint32_t>(toInt32(L, index, def)));
}
// NaN or an infinity among the arguments read as integers (their stack indices) raises
// "call: argument n (name) is not a finite number", n counted from first, the stack index of the
// first argument after the object or class table; returns when none holds one.
void refuseNonFiniteIntegers(lua_State* L, const char* call, int first,
                             std::initializer_list<kite::lua_binding::IntegerArgument> integers);
float toFloat(lua_State* L, int index, double def);
double toDouble(lua_State* L, int index, double def);
// The bytes of a string or the text of a number (valid during the call); absent or nil give def.
const char* toText(lua_State* L, int index, const char* def);
bool toBool(lua_State* L, int index, bool def);
// The raw pointer of a userdata: a light one as it is, the boxed pointer of a full one; nil gives
// null and an absent argument def.
void* toPointer(lua_State* L, int index, void* def);

// The object an argument holds (already checked against its type name). Engine objects are
// boxed by their kite::Ref address.
template <class T> T* toObject(lua_State* L, int index)
{
    void* boxed = tolua_tousertype(L, index, nullptr);
    if (!boxed)
        return nullptr;
    if constexpr (std::is_base_of<kite::Ref, std::remove_cv_t<T>>::value)
        return static_cast<T*>(static_cast<kite::Ref*>(boxed));
    else
        return static_cast<T*>(boxed);
}

// Pushes an engine object under exactly this type name, recorded so that its userdata empties
// when it dies.
void pushRefObject(lua_State* L, kite::Ref* object, const char* type);

// nil for null; the same pointer gives the same userdata (per type family).
template <class T> void pushObject(lua_State* L, T* object, const char* type)
{
    if (!object) {
        lua_pushnil(L);
        return;
    }
    if constexpr (std::is_base_of<kite::Ref, std::remove_cv_t<T>>::value)
        pushRefObject(L, const_cast<kite::Ref*>(static_cast<const kite::Ref*>(object)), type);
    else
        tolua_pushusertype(L, const_cast<void*>(static_cast<const void*>(object)), type);
}

// The references an engine object has that no script holds yet become the script's, owned by the
// value just pushed: its collector gives them back (collectOwned).
void ownByScript(kite::Ref* object);

// As pushObject, and the value owns the object: Lua's collector destroys it, or gives an engine
// object back the references the value owns.
template <class T> void pushOwnedObject(lua_State* L, T* object, const char* type)
{
    if (!object) {
        lua_pushnil(L);
        return;
    }
    if constexpr (std::is_base_of<kite::Ref, std::remove_cv_t<T>>::value)
        pushRefObject(L, static_cast<kite::Ref*>(object), type);
    else
        tolua_pushusertype(L, static_cast<void*>(object), type);
    tolua_register_gc(L, lua_gettop(L));
    if constexpr (std::is_convertible<T*, kite::Ref*>::value)
        ownByScript(object);
}

// The collector of an owned value: an engine object is given back what the value owns and lives
// on while anything else holds it; any other object is destroyed.
void collectOwned(kite::Ref* object);
template <class T> void collectOwned(T* object)
{
    if constexpr (std::is_convertible<T*, kite::Ref*>::value)
        collectOwned(static_cast<kite::Ref*>(object));
    else
        delete object;
}

// The reference a new engine object starts with is the script's that made it (after its push).
void adoptByScript(kite::Ref* object);
template <class T> void adoptByScript(T* object)
{
    if constexpr (std::is_convertible<T*, kite::Ref*>::value)
        if (object)
            adoptByScript(static_cast<kite::Ref*>(object));
}

// Whether a script may destroy the object now: an engine object only while scripts alone hold it
// (through their new or retain), never while a parent lists it or the frame's pool still waits to
// let it go.
bool mayDelete(const kite::Ref* object);
template <class T> bool mayDelete(T* object)
{
    if constexpr (std::is_convertible<T*, kite::Ref*>::value)
        return mayDelete(static_cast<const kite::Ref*>(object));
    else
        return true;
}
// Logs and raises "<call>: <why>" for a delete mayDelete turned down.
int refusedDelete(lua_State* L, const char* call);

// Text ends at its first zero byte; a null pointer gives nil.
void pushText(lua_State* L, const char* text);
void pushText(lua_State* L, const std::string& text);
void pushPointer(lua_State* L, const void* pointer);

// Before the object at the index is destroyed from Lua: its userdata empties (later calls meet
// "invalid 'self'") and the collector and the pointer's userdata cache forget it, so nothing
// reaches the freed memory and a new object at the same address gets a userdata of its own.
void forget(lua_State* L, int index);

// Gives a handler id back (one that nothing will keep).
void releaseHandler(lua_State* L, int handler);

// Each raises a Lua error; the int lets wrappers return it.
int invalidSelf(lua_State* L, const char* member);
int invalidSelfInVariable(lua_State* L, const char* variable);
// "invalid 'name' in function 'member'": an object argument whose object is gone.
int invalidArgument(lua_State* L, const char* name, const char* member);
// Pushes a native exception's message; returns -1 so the wrapper raises it once out of the
// handler.
int pushNativeError(lua_State* L, const char* message);

} // namespace gamebinding
