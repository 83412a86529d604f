#include "lua/bind/LuaManualSupport.h"

#include <string>

#include "lua.hpp"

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

int intArgument(lua_State* L, int lo, int fallback)
{
    int value = fallback;
    if (lua_type(L, lo) == LUA_TNUMBER)
        luaval_to_int32(L, lo, &value);
    return value;
}

unsigned int uintArgument(lua_State* L, int lo, unsigned int fallback)
{
    unsigned int value = fallback;
    if (lua_type(L, lo) == LUA_TNUMBER)
        luaval_to_uint32(L, lo, &value);
    return value;
}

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
    const char* text = lua_tolstring(L, lo, &length);
    return std::string(text, length);
}

void addFunctions(lua_State* L, const char* luaType, const luaL_Reg* functions)
{
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        for (const luaL_Reg* f = functions; f->name; ++f) {
            lua_pushstring(L, f->name);
            lua_pushcfunction(L, f->func);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

} // namespace kite::lua_manual
