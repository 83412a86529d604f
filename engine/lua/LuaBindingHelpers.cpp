#include "lua/LuaBindingHelpers.h"

#include <cstdio>

namespace kite::lua_binding {

namespace {

int raiseNamed(lua_State* L, const char* text, const char* wrapper)
{
    char message[512];
    std::snprintf(message, sizeof message, "%s%s'", text, wrapper);
    // The wrapper names carry no '%', so the message is its own format.
    tolua_error(L, message, nullptr);
    return 0;
}

} // namespace

int invalidSelf(lua_State* L, const char* wrapper)
{
    return raiseNamed(L, "invalid 'self' in function '", wrapper);
}

int invalidArguments(lua_State* L, const char* wrapper)
{
    return raiseNamed(L, "invalid arguments in function '", wrapper);
}

int wrongCount(lua_State* L, const char* format, const char* method, int given, int expected)
{
    return luaL_error(L, format, method, given, expected);
}

} // namespace kite::lua_binding
