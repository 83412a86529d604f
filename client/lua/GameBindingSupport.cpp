/*
 * Turns Lua stack values into C++ arguments and C++ results into Lua values for the generated
 * wrappers, and raises the errors scripts see. The number conversions share one reader that
 * supplies the default, then clamp or convert to the target type. Engine objects are pushed
 * through toluafix under their id, while ScriptReferences keeps track of what scripts hold. A
 * delete from Lua depends on order: mayDelete is asked first, then forget empties the userdata,
 * and the object is destroyed after that.
 */
#include "lua/GameBindingSupport.h"

#include <cmath>
#include <limits>

#include "base/Refusal.h"
#include "base/SaturatingConversions.h"
#include "lua/core/LuaBindingHelpers.h"
#include "lua/core/ScriptReferences.h"
#include "lua/core/ToluaFix.h"

namespace gamebinding {

namespace {

bool absent(lua_State* L, int index)
{
    return lua_gettop(L) < index;
}

// A missing argument takes def. An explicit nil is on the stack, so lua_tonumber makes it 0, as it
// does a table or a text that is no number.
double numberAt(lua_State* L, int index, double def)
{
    return absent(L, index) ? def : lua_tonumber(L, index);
}

} // namespace

int32_t toInt32(lua_State* L, int index, double def)
{
    return kite::detail::toIntSaturating(numberAt(L, index, def));
}

uint32_t toUInt32(lua_State* L, int index, double def)
{
    const double d = numberAt(L, index, def);
    // NaN fails both comparisons, so without its own test it would reach the cast below.
    if (std::isnan(d) || d <= 0.0)
        return 0;
    // Casting a double beyond the target range is undefined, so the limit is tested first: 5e9
    // gives 4294967295, while 7.9 goes on to the cast and gives 7.
    if (d >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(d);
}

void refuseNonFiniteIntegers(lua_State* L, const char* call, int first,
                             std::initializer_list<kite::lua_binding::IntegerArgument> integers)
{
    for (const kite::lua_binding::IntegerArgument& argument : integers) {
        // Missing arguments, nil and strings are passed over. With first 3, stack index 4 is
        // reported as 4 - 3 + 2 = 3, which the engine words as argument 2.
        if (lua_type(L, argument.index) == LUA_TNUMBER && !std::isfinite(lua_tonumber(L, argument.index))) {
            // The engine's wording counts from the stack index after its object (index 2 is argument 1).
            kite::lua_binding::nonFiniteInteger(L, call, {argument.index - first + 2, argument.name});
        }
    }
}

float toFloat(lua_State* L, int index, double def)
{
    return kite::detail::toFloatSaturating(numberAt(L, index, def));
}

double toDouble(lua_State* L, int index, double def)
{
    return numberAt(L, index, def);
}

const char* toText(lua_State* L, int index, const char* def)
{
    if (absent(L, index) || lua_isnil(L, index))
        return def;
    // lua_tostring turns a number into a string in place on the stack; for a table or a boolean it
    // gives null, hence the fallback to def.
    const char* text = lua_tostring(L, index);
    return text ? text : def;
}

bool toBool(lua_State* L, int index, bool def)
{
    // nil counts as present here, so it reads as false even when def is true.
    return absent(L, index) ? def : lua_toboolean(L, index) != 0;
}

void* toPointer(lua_State* L, int index, void* def)
{
    if (absent(L, index))
        return def;
    switch (lua_type(L, index)) {
    case LUA_TLIGHTUSERDATA:
        return lua_touserdata(L, index);
    case LUA_TUSERDATA:
        // A block too small to box a pointer is a userdata of some other library: its address.
        if (lua_objlen(L, index) >= sizeof(void*))
            return *static_cast<void**>(lua_touserdata(L, index));
        return lua_touserdata(L, index);
    default:
        return nullptr;
    }
}

// The object must not be null, since its id is read here; pushObject and pushOwnedObject push nil
// before they get this far.
void pushRefObject(lua_State* L, kite::Ref* object, const char* type)
{
    toluafix_pushusertype_ktobject_as(L, static_cast<int>(object->objectId), &object->luaId, object, type);
}

void pushText(lua_State* L, const char* text)
{
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
}

void pushText(lua_State* L, const std::string& text)
{
    lua_pushstring(L, text.c_str());
}

void pushPointer(lua_State* L, const void* pointer)
{
    lua_pushlightuserdata(L, const_cast<void*>(pointer));
}

// The index must be positive: it is used again after values are pushed, when a negative one would
// name another slot. A second call finds the box empty and returns.
void forget(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(void*))
        return;
    void** block = static_cast<void**>(lua_touserdata(L, index));
    void* object = *block;
    if (!object)
        return;
    const int top = lua_gettop(L);
    // The pointer's userdata cache: the metatable's own one, else the shared one.
    if (lua_getmetatable(L, index)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        if (lua_istable(L, -1)) {
            lua_pushlightuserdata(L, object);
            lua_rawget(L, -2);
            // The cache entry may be a different userdata for the same address; that one is left
            // in place.
            const bool same = lua_rawequal(L, -1, index) != 0;
            lua_pop(L, 1);
            if (same) {
                lua_pushlightuserdata(L, object);
                lua_pushnil(L);
                lua_rawset(L, -3);
            }
        }
    }
    lua_settop(L, top);
    // tolua_gc is keyed by address. A stale entry would make the collector act on whatever is
    // created there next.
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
    *block = nullptr;
}

void releaseHandler(lua_State* L, int handler)
{
    if (handler != 0)
        toluafix_remove_function_by_refid(L, handler);
}

int invalidSelf(lua_State* L, const char* member)
{
    return luaL_error(L, "invalid 'self' in function '%s'", member);
}

int invalidSelfInVariable(lua_State* L, const char* variable)
{
    return luaL_error(L, "invalid 'self' in accessing variable '%s'", variable);
}

int invalidArgument(lua_State* L, const char* name, const char* member)
{
    return luaL_error(L, "invalid '%s' in function '%s'", name, member);
}

void adoptByScript(kite::Ref* object)
{
    kite::ScriptReferences::adopt(object);
}

void ownByScript(kite::Ref* object)
{
    kite::ScriptReferences::own(object);
}

void collectOwned(kite::Ref* object)
{
    // Null arrives when the userdata was emptied before Lua collected it.
    if (object)
        kite::ScriptReferences::giveBackOwned(object);
}

bool mayDelete(const kite::Ref* object)
{
    return kite::ScriptReferences::holdAll(object);
}

int refusedDelete(lua_State* L, const char* call)
{
    // The watch is created before the refusal, so the refusal falls within its lifetime when
    // refused() is given it.
    kite::RefusalWatch watch;
    kite::refuseCall(call, "the engine still holds this object (a parent lists it, or it was made this frame); "
                           "delete only what the script alone holds");
    return kite::lua_binding::refused(L, call, watch);
}

int pushNativeError(lua_State* L, const char* message)
{
    lua_pushstring(L, message ? message : "native exception");
    return -1;
}

} // namespace gamebinding
