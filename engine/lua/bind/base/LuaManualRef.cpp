/*
 * Gives scripts the reference counting calls of kt.Ref, each routed through ScriptReferences
 * rather than made on the object directly. A shared helper first checks the object and the empty
 * argument list; release and autorelease then turn a refusal noted during the call into a Lua
 * error. registerRefBindings puts the three functions on the class table.
 */
#include "lua/bind/base/LuaManualBase.h"
#include "lua/bind/LuaManualSupport.h"

#include "lua.hpp"

#include "base/Ref.h"
#include "base/Refusal.h"
#include "lua/core/LuaBasicConversions.h"
#include "lua/core/LuaBindingHelpers.h"
#include "lua/core/ScriptReferences.h"

using namespace kite;

using namespace kite::lua_manual;

namespace {

constexpr char kCount[] = "%s has wrong number of arguments: %d, was expecting %d \n";

// The object of a call that takes no arguments; a Lua error (which does not return) otherwise.
Ref* selfWithoutArguments(lua_State* L, const char* wrapper, const char* method)
{
    Ref* object = lua_binding::self<Ref>(L, "kt.Ref");
    // The object is checked before the count, so a call on a wrong value reports the bad self even
    // when it also has extra arguments.
    if (!object)
        lua_binding::invalidSelf(L, wrapper);
    const int argc = argumentCount(L);
    if (argc != 0)
        lua_binding::wrongCount(L, kCount, method, argc, 0);
    return object;
}

int refRetain(lua_State* L)
{
    Ref* object = selfWithoutArguments(L, "lua_kite_Ref_retain", "kt.Ref:retain");
    ScriptReferences::retain(object);
    // Cutting the stack back to index 1 returns the script's own value, so calls can be chained.
    lua_settop(L, 1);
    return 1;
}

int refRelease(lua_State* L)
{
    Ref* object = selfWithoutArguments(L, "lua_kite_Ref_release", "kt.Ref:release");
    // The watch has to exist before the release, since it is asked afterwards whether that call
    // was refused.
    RefusalWatch watch;
    ScriptReferences::release(object);
    if (watch.refused())
        return lua_binding::refused(L, "kt.Ref:release", watch);
    lua_settop(L, 1);
    return 1;
}

int refAutorelease(lua_State* L)
{
    Ref* object = selfWithoutArguments(L, "lua_kite_Ref_autorelease", "kt.Ref:autorelease");
    RefusalWatch watch;
    Ref* result = ScriptReferences::autorelease(object);
    if (watch.refused())
        return lua_binding::refused(L, "kt.Ref:autorelease", watch);
    object_to_luaval<Ref>(L, "kt.Ref", result);
    return 1;
}

} // namespace

namespace kite::lua_manual {

void registerRefBindings(lua_State* L)
{
    static const luaL_Reg ref[] = {
        {"retain", refRetain}, {"release", refRelease}, {"autorelease", refAutorelease}, {nullptr, nullptr}};
    addFunctions(L, "kt.Ref", ref);
}

} // namespace kite::lua_manual
