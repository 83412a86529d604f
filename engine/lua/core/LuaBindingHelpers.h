#pragma once

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <type_traits>

#include "lua.hpp"
#include "tolua++.h"

#include "base/Ref.h"
#include "base/Refusal.h"
#include "base/SaturatingConversions.h"
#include "lua/core/LuaBasicConversions.h"

// What the generated class wrappers share: the object a method is called on, the three errors
// scripts see, and the narrowing of integers that have no reader of their own.
namespace kite::lua_binding {

// The object argument 1 holds when it is of the class (or one derived from it): tolua_isusertype(L, 1,
// luaType, 0, ...) then tolua_tousertype(L, 1, nullptr), with the type answers remembered: a userdata whose
// metatable was once found to be of the type is not looked up by name again. Null otherwise. luaType must
// be a string that lives as long as the program (the wrappers pass literals).
void* selfObject(lua_State* L, const char* luaType);

// Ends every remembered answer; for after a state has closed, whose metatables' addresses may be taken again.
void endSelfAnswers();

// The answers this thread remembers that are still in force.
size_t selfAnswerCount();

// The object of an instance call: argument 1 must be a userdata of the class (or one derived
// from it) that still holds an object. Null otherwise.
template <class T> T* self(lua_State* L, const char* luaType)
{
    void* object = selfObject(L, luaType);
    if (!object)
        return nullptr;
    // Engine objects are pushed by their Ref address.
    if constexpr (std::is_base_of<Ref, T>::value)
        return static_cast<T*>(static_cast<Ref*>(object));
    else
        return static_cast<T*>(object);
}

// Each raises a Lua error and does not return; the int return lets wrappers write
// "return invalidSelf(...)".
int invalidSelf(lua_State* L, const char* wrapper);
int invalidArguments(lua_State* L, const char* wrapper);

// An argument a wrapper reads as an integer, or as an array of integers: its stack index and its name in
// the declaration.
struct IntegerArgument
{
    int index;
    const char* name;
    bool array = false;
};
// Whether the value at the index is a table whose elements 1 to its length hold NaN or an infinity.
bool holdsNonFiniteNumber(lua_State* L, int index);
// Raises "method: argument n (name) is not a finite number" (n counted from the first argument after
// the object or class) and does not return.
int nonFiniteInteger(lua_State* L, const char* method, const IntegerArgument& argument);
// That error for the first of the arguments that holds NaN or an infinity (an array: among its elements),
// which name no integer; returns when none does.
inline void refuseNonFiniteIntegers(lua_State* L, const char* method, std::initializer_list<IntegerArgument> integers)
{
    for (const IntegerArgument& argument : integers) {
        const bool nonFinite = argument.array ? holdsNonFiniteNumber(L, argument.index)
                                              : lua_type(L, argument.index) == LUA_TNUMBER &&
                                                    !std::isfinite(lua_tonumber(L, argument.index));
        if (nonFinite)
            nonFiniteInteger(L, method, argument);
    }
}
// That error when it applies, otherwise invalidArguments(L, wrapper).
int invalidArguments(lua_State* L, const char* wrapper, const char* method,
                     std::initializer_list<IntegerArgument> integers);
int wrongCount(lua_State* L, const char* format, const char* method, int given, int expected);
// The engine turned the call down (see base/Refusal.h): "method: reason".
int refused(lua_State* L, const char* method, RefusalWatch& watch);

// An int read from Lua, clamped into a narrower integer type.
template <class T> T narrow(int value)
{
    if (value < static_cast<int>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (value > static_cast<int>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// An int kept within [low, high]: the values an enumeration without a fixed type can hold.
inline int clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

} // namespace kite::lua_binding
