#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lua.hpp"
#include "tolua++.h"

#include "lua/core/LuaBasicConversions.h"
#include "lua/core/LuaBindingHelpers.h"
#include "lua/core/LuaFunction.h"

// What the hand-written bindings of every area share: counting arguments, the two count-error
// texts, the checked object of a method call and registration into a generated class table. The
// areas include this and their own area's headers, never another area or the file that calls them.
namespace kite {
class LuaStack;
class Ref;
} // namespace kite

namespace kite::lua_manual {

// Count errors, the second with a space before the line feed, the third with one after it and
// the last with nothing after the count.
inline constexpr char kCountError[] = "%s has wrong number of arguments: %d, was expecting %d\n";
inline constexpr char kCountErrorSpaced[] = "%s has wrong number of arguments: %d, was expecting %d \n";
inline constexpr char kCountErrorTrailing[] = "%s has wrong number of arguments: %d, was expecting %d\n ";
inline constexpr char kCountErrorBare[] = "%s has wrong number of arguments: %d, was expecting %d";

// The arguments after the object (or the class table of a static call).
inline int argumentCount(lua_State* L)
{
    return lua_gettop(L) - 1;
}

// The object argument 1 must hold; a nil, foreign or destroyed object raises the usual error
// instead of reaching native code.
template <class T> T* selfOrRaise(lua_State* L, const char* luaType, const char* function)
{
    T* object = lua_binding::self<T>(L, luaType);
    if (!object)
        lua_binding::invalidSelf(L, function);
    return object;
}

// An engine object of class T at index lo, null for anything else (nil, foreign or destroyed).
template <class T> T* objectAt(lua_State* L, int lo)
{
    return detail::engineObjectOfType<T*>(L, lo);
}

// The name the running hand-written binding's errors carry, "<lua class>:<function>".
const char* bindingName(lua_State* L);

// An integer argument read as the engine's readers read it (false, nothing written, for a value
// that is no number). NaN and the infinities name no integer: they raise the error the generated
// bindings raise, "<binding>: argument n (name) is not a finite number".
bool readInteger(lua_State* L, int lo, const char* name, int* value);
bool readInteger(lua_State* L, int lo, const char* name, unsigned int* value);
bool readInteger(lua_State* L, int lo, const char* name, long* value);

// A number argument truncated toward zero into an int, saturating; default for non-numbers. NaN
// and the infinities raise as readInteger does.
int intArgument(lua_State* L, int lo, const char* name, int fallback = 0);
// The same into an unsigned int.
unsigned int uintArgument(lua_State* L, int lo, const char* name, unsigned int fallback = 0);
// Lua truth of the argument (nil and false are false), fallback when absent.
bool boolArgument(lua_State* L, int lo, bool fallback);
// A string argument; numbers give their text, other values the empty string.
std::string stringArgument(lua_State* L, int lo);

// The running engine's stack, or null once the engine is gone.
LuaStack* engineStack();

// The function at index lo, kept for as long as a callback holds it. A widget's clone copies its
// callbacks and with them a share of the function, so the function outlives either widget alone.
std::shared_ptr<LuaFunction> sharedFunction(lua_State* L, int lo);

// Calls the Lua function with (sender as kt.Ref), or (sender, event); nothing once its state is gone.
void callWithSender(const LuaFunction& function, Ref* sender);
void callWithEvent(const LuaFunction& function, Ref* sender, int event);

// A listener of (sender, event) for the widgets' addEventListener, calling callWithEvent.
template <class EventType>
std::function<void(Ref*, EventType)> eventCallback(const std::shared_ptr<LuaFunction>& function)
{
    return [function](Ref* sender, EventType event) { callWithEvent(*function, sender, static_cast<int>(event)); };
}

// Pushes function as the binding named call ("<lua class>:<function>"): a call the engine refuses
// while it runs (base/Refusal.h) raises "call: reason" as a generated wrapper's does, whatever the
// function returned. The upvalues values on the stack top become the function's own, reached
// through bindingUpvalue.
void pushBinding(lua_State* L, const char* call, lua_CFunction function, int upvalues = 0);
// The pseudo-index of the binding's own upvalue i, counted from 1.
int bindingUpvalue(int i);

// Sets the binding pushed by pushBinding(L, call, function) raw under name into the table on the
// stack top: tolua_function's work for a hand-written binding.
void setBinding(lua_State* L, const char* name, const char* call, lua_CFunction function);

// Sets the functions raw into the class table the registry holds under the Lua type name, each
// pushed by pushBinding as "<luaType>:<name>"; a class the generated module did not register gets
// nothing.
void addFunctions(lua_State* L, const char* luaType, const luaL_Reg* functions);

} // namespace kite::lua_manual
