/*
 * Adds two hand-written members to classes of the game's Lua API. One returns a copy of an event's
 * value that Lua then owns, which is why its registration also installs a collector for that type.
 * The other returns the reader's position as a bare address. Both wrappers check their arguments,
 * unbox the object and raise an error when it is gone.
 */
#include "lua/LuaGameClasses.h"

#include <typeinfo>

#include "lua.hpp"
#include "tolua++.h"

#include "base/Value.h"
#include "game/BexaApp.h"
#include "game/BexaAppData.h"
#include "lua/ByteReaderHelper.h"
#include "lua/GameBindingSupport.h"
#include "lua/core/LuaBasicConversions.h"

namespace {

// Lua calls this with the dying userdata in slot 1. An emptied box unboxes to null, which delete
// ignores.
int tolua_collect_kite__Value(lua_State* tolua_S)
{
    delete static_cast<kite::Value*>(tolua_tousertype(tolua_S, 1, nullptr));
    return 0;
}

int tolua_Game2Lua_BexaAppData_getValue00(lua_State* tolua_S)
{
    tolua_Error tolua_err;
    // Slot 2 must be empty, so extra arguments are refused. nil passes as a user type in tolua,
    // and the null test on self below catches it.
    if (!tolua_isusertype(tolua_S, 1, "BexaAppData", 0, &tolua_err) || !tolua_isnoobj(tolua_S, 2, &tolua_err)) {
        tolua_error(tolua_S, "#ferror in function 'getValue'.", &tolua_err);
        return 0;
    }
    auto* self = gamebinding::toObject<BexaAppData>(tolua_S, 1);
    if (!self)
        return gamebinding::invalidSelf(tolua_S, "getValue");
    // The copy is independent of the event data, so the script may keep it after the event object
    // is gone.
    gamebinding::pushOwnedObject(tolua_S, new kite::Value(self->getValue()), "kite::Value");
    return 1;
}

int tolua_Game2Lua_ByteReaderHelper_getCurrentDataVoidPtr00(lua_State* tolua_S)
{
    tolua_Error tolua_err;
    // The const type name accepts const and non-const readers alike, because tolua makes the plain
    // type a child of the const one.
    if (!tolua_isusertype(tolua_S, 1, "const ByteReaderHelper", 0, &tolua_err) ||
        !tolua_isnoobj(tolua_S, 2, &tolua_err)) {
        tolua_error(tolua_S, "#ferror in function 'getCurrentDataVoidPtr'.", &tolua_err);
        return 0;
    }
    const auto* self = gamebinding::toObject<const ByteReaderHelper>(tolua_S, 1);
    if (!self)
        return gamebinding::invalidSelf(tolua_S, "getCurrentDataVoidPtr");
    // The light userdata carries an address and no ownership; it does not keep the reader's data
    // alive.
    if (const unsigned char* cursor = self->getCurrentDataVoidPtr())
        gamebinding::pushPointer(tolua_S, cursor);
    else
        lua_pushnil(tolua_S);
    return 1;
}

} // namespace

int tolua_Game2Lua_register_BexaAppData_getValue(lua_State* tolua_S)
{
    // getValue's copies belong to Lua: the collector destroys them in full.
    luaL_getmetatable(tolua_S, "kite::Value");
    // The collector can be set only on an existing metatable, so kite::Value must be registered
    // before this runs. Without a collector tolua would free the memory and skip the destructor.
    if (lua_istable(tolua_S, -1)) {
        lua_pushstring(tolua_S, ".collector");
        lua_pushcfunction(tolua_S, tolua_collect_kite__Value);
        lua_rawset(tolua_S, -3);
    }
    lua_pop(tolua_S, 1);
    tolua_cclass(tolua_S, "BexaAppData", "BexaAppData", "kite::Ref", nullptr);
    tolua_beginmodule(tolua_S, "BexaAppData");
    tolua_function(tolua_S, "getValue", tolua_Game2Lua_BexaAppData_getValue00);
    tolua_endmodule(tolua_S);

    // Event data reaches the handlers under its own class, so a handler can read its tag.
    g_luaType[typeid(BexaApp).name()] = "BexaApp";
    g_luaType[typeid(BexaAppData).name()] = "BexaAppData";
    g_typeCast["BexaApp"] = "BexaApp";
    g_typeCast["BexaAppData"] = "BexaAppData";
    return 0;
}

int tolua_Game2Lua_register_ByteReaderHelper_getCurrentDataVoidPtr(lua_State* tolua_S)
{
    // Declaring the class by the same name reuses its metatable, so members registered elsewhere
    // stay.
    tolua_cclass(tolua_S, "ByteReaderHelper", "ByteReaderHelper", "", nullptr);
    tolua_beginmodule(tolua_S, "ByteReaderHelper");
    tolua_function(tolua_S, "getCurrentDataVoidPtr", tolua_Game2Lua_ByteReaderHelper_getCurrentDataVoidPtr00);
    tolua_endmodule(tolua_S);
    return 0;
}
