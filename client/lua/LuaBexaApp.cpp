/*
 * Exposes the application singleton and its event data to Lua with hand-checked argument counts.
 * Each wrapper unboxes its object where it has one, compares the count without the object or class
 * table, and then either pushes a result or reports the wrong count. Registration has to declare
 * the type names before the classes, and it fills the two global maps that tie C++ types to Lua
 * class names.
 */
#include "lua/LuaBexaApp.h"

#include <string>
#include <typeinfo>

#include "app/BexaApp.h"
#include "app/BexaAppData.h"
#include "lua/LuaBasicConversions.h"
#include "lua/LuaBindingHelpers.h"

namespace {

namespace binding = kite::lua_binding;
const char kFormat[] = "%s has wrong number of arguments: %d, was expecting %d \n";

int lua_BexaApp_getInstance(lua_State* L)
{
    // Slot 1 is the class table of BexaApp:getInstance(), so it is left out of the count; a plain
    // BexaApp.getInstance() gives -1 and is reported as wrong.
    const int argc = lua_gettop(L) - 1;
    if (argc == 0) {
        object_to_luaval<BexaApp>(L, "BexaApp", BexaApp::getInstance());
        return 1;
    }
    return binding::wrongCount(L, "%s has wrong number of arguments: %d, was expecting %d\n ", "BexaApp:getInstance",
                               argc, 0);
}

int lua_BexaApp_notifyAppEvent(lua_State* L)
{
    auto* self = binding::self<BexaApp>(L, "BexaApp");
    if (!self)
        return binding::invalidSelf(L, "lua_BexaApp_notifyAppEvent");
    const int argc = lua_gettop(L) - 1;
    if (argc == 1) {
        std::string name;
        if (!luaval_to_std_string(L, 2, &name, "lua_BexaApp_notifyAppEvent"))
            return binding::invalidArguments(L, "lua_BexaApp_notifyAppEvent");
        self->notifyAppEvent(name);
        // Cutting the stack back to the object makes it the return value, so a script can chain
        // another call.
        lua_settop(L, 1);
        return 1;
    }
    return binding::wrongCount(L, kFormat, "BexaApp:notifyAppEvent", argc, 1);
}

int lua_BexaAppData_getTag(lua_State* L)
{
    auto* self = binding::self<BexaAppData>(L, "BexaAppData");
    if (!self)
        return binding::invalidSelf(L, "lua_BexaAppData_getTag");
    const int argc = lua_gettop(L) - 1;
    if (argc == 0) {
        // Pushing with the size keeps zero bytes inside the tag, which lua_pushstring would cut
        // off.
        lua_pushlstring(L, self->getTag().data(), self->getTag().size());
        return 1;
    }
    return binding::wrongCount(L, kFormat, "BexaAppData:getTag", argc, 0);
}

int lua_BexaAppData_getValue(lua_State* L)
{
    auto* self = binding::self<BexaAppData>(L, "BexaAppData");
    if (!self)
        return binding::invalidSelf(L, "lua_BexaAppData_getValue");
    const int argc = lua_gettop(L) - 1;
    if (argc == 0) {
        // The value is converted to a Lua value, so the script gets no userdata to own.
        ktvalue_to_luaval(L, self->getValue());
        return 1;
    }
    return binding::wrongCount(L, kFormat, "BexaAppData:getValue", argc, 0);
}

} // namespace

int lua_register_BexaApp(lua_State* L)
{
    tolua_open(L);
    // The names must be known before tolua_cclass, which looks metatables up by name to link a
    // class to its base.
    tolua_usertype(L, "kt.Ref");
    tolua_usertype(L, "BexaApp");
    tolua_usertype(L, "BexaAppData");
    tolua_module(L, nullptr, 0);
    // A null name opens the global table. Every tolua_beginmodule leaves a table on the stack
    // until its tolua_endmodule, so the pairs must stay balanced.
    tolua_beginmodule(L, nullptr);

    tolua_cclass(L, "BexaApp", "BexaApp", "kt.Ref", nullptr);
    tolua_beginmodule(L, "BexaApp");
    tolua_function(L, "getInstance", lua_BexaApp_getInstance);
    tolua_function(L, "notifyAppEvent", lua_BexaApp_notifyAppEvent);
    tolua_endmodule(L);

    tolua_cclass(L, "BexaAppData", "BexaAppData", "kt.Ref", nullptr);
    tolua_beginmodule(L, "BexaAppData");
    tolua_function(L, "getTag", lua_BexaAppData_getTag);
    tolua_function(L, "getValue", lua_BexaAppData_getValue);
    tolua_endmodule(L);

    tolua_endmodule(L);
    // The keys are the runtime type names, so a BexaAppData handed over through a base pointer can
    // still be looked up by its real class.
    g_luaType[typeid(BexaApp).name()] = "BexaApp";
    g_luaType[typeid(BexaAppData).name()] = "BexaAppData";
    g_typeCast["BexaApp"] = "BexaApp";
    g_typeCast["BexaAppData"] = "BexaAppData";
    return 1;
}
