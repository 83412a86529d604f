#include "lua/GameLuaSupport.h"

#include <cmath>
#include <cstdio>

#include "lua.hpp"
#include "tolua++.h"

#include "base/SaturatingConversions.h"

namespace gamelua {

int argumentError(lua_State* L, const char* member, tolua_Error* error)
{
    char message[160];
    std::snprintf(message, sizeof message, "#ferror in function '%s'.", member);
    tolua_error(L, message, error);
    return 0;
}

int invalidSelf(lua_State* L, const char* member)
{
    char message[160];
    std::snprintf(message, sizeof message, "invalid 'self' in function '%s'", member);
    tolua_error(L, message, nullptr);
    return 0;
}

int invalidSelfVariable(lua_State* L, const char* field)
{
    char message[160];
    std::snprintf(message, sizeof message, "invalid 'self' in accessing variable '%s'", field);
    tolua_error(L, message, nullptr);
    return 0;
}

int assignmentError(lua_State* L, tolua_Error* error)
{
    tolua_error(L, "#vinvalid type in variable assignment.", error);
    return 0;
}

bool isObjectByReference(lua_State* L, int index, const char* type, tolua_Error* error)
{
    if (lua_isnil(L, index)) {
        error->index = index;
        error->array = 0;
        error->type = type;
        return false;
    }
    return tolua_isusertype(L, index, type, 0, error) != 0;
}

int toInt(lua_State* L, int index, int fallback)
{
    if (lua_isnone(L, index))
        return fallback;
    return kite::detail::toIntSaturating(lua_tonumber(L, index));
}

unsigned int toUInt(lua_State* L, int index, unsigned int fallback)
{
    if (lua_isnone(L, index))
        return fallback;
    const double d = lua_tonumber(L, index);
    if (std::isnan(d) || d <= 0.0)
        return 0;
    if (d >= 4294967295.0)
        return 4294967295u;
    return static_cast<unsigned int>(d);
}

std::string toText(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_isstring(L, index) ? lua_tolstring(L, index, &length) : nullptr;
    return text ? std::string(text, length) : std::string();
}

namespace {

void forget(lua_State* L, void* object)
{
    // The table at the top is an address map; the entry goes.
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

} // namespace

void emptyUserdata(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(void*))
        return;
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    void** box = static_cast<void**>(lua_touserdata(L, index));
    void* object = *box;
    *box = nullptr;
    if (!object)
        return;
    bool classUbox = false;
    if (lua_getmetatable(L, index)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        classUbox = lua_istable(L, -1);
        if (classUbox)
            forget(L, object);
        else
            lua_pop(L, 1);
        lua_pop(L, 1);
    }
    if (!classUbox) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
        forget(L, object);
    }
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    forget(L, object);
}

} // namespace gamelua
