/*
 * Wraps hand-written C functions in Lua closures and supplies the argument readers and callback
 * helpers they use. addFunctions goes through setBinding to pushBinding, which stores the real
 * function and its call name as the first two upvalues of watchedBinding. At call time
 * watchedBinding runs that function as a plain C call inside the same closure, so bindingName and
 * the integer readers can still find the name for their errors.
 */
#include "lua/bind/LuaManualSupport.h"

#include <cstring>
#include <string>

#include "lua.hpp"

#include "base/Refusal.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"

namespace kite::lua_manual {

LuaStack* engineStack()
{
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

std::shared_ptr<LuaFunction> sharedFunction(lua_State* L, int lo)
{
    return std::make_shared<LuaFunction>(L, lo);
}

namespace {

void callWith(const LuaFunction& function, Ref* sender, const int* event)
{
    LuaStack* stack = function.stack();
    if (!stack)
        return;
    stack->pushObject(sender, "kt.Ref");
    // The pointer, not the value, decides whether there is a second argument, so event 0 still
    // reaches Lua.
    if (event)
        stack->pushInt(*event);
    stack->executeFunctionByHandler(function.handler(), event ? 2 : 1);
    stack->clean();
}

} // namespace

void callWithSender(const LuaFunction& function, Ref* sender)
{
    callWith(function, sender, nullptr);
}

void callWithEvent(const LuaFunction& function, Ref* sender, int event)
{
    callWith(function, sender, &event);
}

namespace {

// The upvalues every binding pushed by pushBinding starts with; its own follow them.
constexpr int kFunctionUpvalue = 1;
constexpr int kNameUpvalue = 2;
constexpr int kBindingUpvalues = 2;

int watchedBinding(lua_State* L)
{
    lua_CFunction function = nullptr;
    std::memcpy(&function, lua_touserdata(L, lua_upvalueindex(kFunctionUpvalue)), sizeof function);
    RefusalWatch watch;
    const int results = function(L);
    // A refusal discards the function's result count, so the values it pushed are not returned to
    // the script.
    if (watch.refused())
        return lua_binding::refused(L, bindingName(L), watch);
    return results;
}

template <class T>
bool readFiniteInteger(lua_State* L, int lo, const char* name, T* value, bool (*read)(lua_State*, int, T*, const char*))
{
    lua_binding::refuseNonFiniteIntegers(L, bindingName(L), {{lo, name}});
    return read(L, lo, value, "");
}

} // namespace

const char* bindingName(lua_State* L)
{
    const char* name = lua_type(L, lua_upvalueindex(kNameUpvalue)) == LUA_TSTRING
                           ? lua_tostring(L, lua_upvalueindex(kNameUpvalue))
                           : nullptr;
    return name ? name : "?";
}

bool readInteger(lua_State* L, int lo, const char* name, int* value)
{
    return readFiniteInteger(L, lo, name, value, luaval_to_int32);
}

bool readInteger(lua_State* L, int lo, const char* name, unsigned int* value)
{
    return readFiniteInteger(L, lo, name, value, luaval_to_uint32);
}

bool readInteger(lua_State* L, int lo, const char* name, long* value)
{
    return readFiniteInteger(L, lo, name, value, luaval_to_long);
}

// Tests the actual type, so a numeric string such as "5" gives the fallback.
int intArgument(lua_State* L, int lo, const char* name, int fallback)
{
    int value = fallback;
    if (lua_type(L, lo) == LUA_TNUMBER)
        readInteger(L, lo, name, &value);
    return value;
}

unsigned int uintArgument(lua_State* L, int lo, const char* name, unsigned int fallback)
{
    unsigned int value = fallback;
    if (lua_type(L, lo) == LUA_TNUMBER)
        readInteger(L, lo, name, &value);
    return value;
}

// Only an absent argument takes the fallback: an explicit nil reads as false even when fallback is
// true.
bool boolArgument(lua_State* L, int lo, bool fallback)
{
    return lua_isnone(L, lo) ? fallback : lua_toboolean(L, lo) != 0;
}

std::string stringArgument(lua_State* L, int lo)
{
    const int type = lua_type(L, lo);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return std::string();
    size_t length = 0;
    // Turns a number into a string in its stack slot; passing the length on keeps text with
    // embedded zeros whole.
    const char* text = lua_tolstring(L, lo, &length);
    return std::string(text, length);
}

void pushBinding(lua_State* L, const char* call, lua_CFunction function, int upvalues)
{
    // The function's own upvalues go after the two every binding has.
    std::memcpy(lua_newuserdata(L, sizeof function), &function, sizeof function);
    lua_pushstring(L, call);
    // The index stays fixed because each push moves the top by one: with two upvalues, -4 is the
    // first, then the second.
    for (int i = 0; i < upvalues; ++i)
        lua_pushvalue(L, -2 - upvalues);
    lua_pushcclosure(L, watchedBinding, kBindingUpvalues + upvalues);
    // With two upvalues a and b the stack now holds a, b, closure: replacing slot -3 gives
    // closure, b, and popping one leaves the closure alone. With none, the pop count would be -1,
    // hence the test.
    if (upvalues > 0) {
        lua_replace(L, -1 - upvalues);
        lua_pop(L, upvalues - 1);
    }
}

// Own upvalue 1 is closure upvalue 3, behind the function and the name.
int bindingUpvalue(int i)
{
    return lua_upvalueindex(kBindingUpvalues + i);
}

void setBinding(lua_State* L, const char* name, const char* call, lua_CFunction function)
{
    lua_pushstring(L, name);
    pushBinding(L, call, function);
    lua_rawset(L, -3);
}

void addFunctions(lua_State* L, const char* luaType, const luaL_Reg* functions)
{
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        // lua_pushstring copies the text, so one buffer serves every entry; a null name ends the
        // list.
        std::string call;
        for (const luaL_Reg* f = functions; f->name; ++f)
            setBinding(L, f->name, call.assign(luaType).append(":").append(f->name).c_str(), f->func);
    }
    lua_pop(L, 1);
}

} // namespace kite::lua_manual
