#include "lua/core/LuaClassIndex.h"

#include <string>

#include "lua.hpp"

namespace kite {

namespace {

// Registry keys (addresses, so no script-visible names): objects that may have a peer table (weak keys),
// the class metatables given the handler, and the function that makes a handler for one class.
char s_markedKey;
char s_classesKey;
char s_makerKey;
char s_runtimeIndexKey;
char s_runtimeNewindexKey;

// The runtime's handler walks the same chain with the C API, one call per step, and a C function breaks a
// compiled trace. This one is plain Lua and compiles. It answers by itself only where the runtime's handler
// would find the key by a raw lookup in a class metatable: the object has the handler's class as its own
// metatable, holds no peer, and the key is a string the runtime does not treat as a number.
const char kHandlerMakerHead[] = R"(
local runtimeIndex, marked, classes = ...
local type, rawget, getmetatable, byte = type, rawget, getmetatable, string.byte
-- After a miss in a class: the class to look in next; nil at the chain's end, false where the runtime must
-- answer (a variable of that name, a parent that is no class).
local function parentOf(level, key)
    local getters = rawget(level, ".get")
    if getters ~= nil and (type(getters) ~= "table" or rawget(getters, key) ~= nil) then
        return false
    end
    local parent = getmetatable(level)
    if parent ~= nil and classes[parent] == nil then
        return false
    end
    return parent
end
-- The runtime reads a string as a number when it starts with a space, a sign, a digit or a dot, or spells
-- "inf", "nan" or "infinity" in any case, with white space after it; method names start with another letter
-- or '_' and end in no control byte or space. (tonumber would end a compiled trace.) Names found so are
-- remembered, a bounded number of them: scripts may index with made-up strings.
local names, nameCount = {}, 0
local function isName(key)
    local c = type(key) == "string" and byte(key, 1)
    if not c or not (c >= 97 and c <= 122 or c >= 65 and c <= 90 or c == 95)
        or ((c == 105 or c == 110 or c == 73 or c == 78) and (#key == 3 or #key == 8)) or byte(key, -1) <= 32 then
        return false
    end
    if nameCount >= 4096 then
        names, nameCount = {}, 0
    end
    names[key] = true
    nameCount = nameCount + 1
    return true
end
return function(class)
    return function(object, key)
        if (names[key] or isName(key)) and marked[object] == nil and getmetatable(object) == class
            and type(object) == "userdata" then
            local level = class
)";
// One step down the chain, repeated instead of looped: a loop here would keep the caller's loop from
// compiling. Deeper chains go to the runtime.
const char kHandlerMakerStep[] = R"(
            if level then
                local value = rawget(level, key)
                if value ~= nil then
                    return value
                end
                level = parentOf(level, key)
            end
)";
constexpr int kHandlerMakerSteps = 12;
const char kHandlerMakerTail[] = R"(
            if level == nil then
                return nil
            end
        end
        return runtimeIndex(object, key)
    end
end
)";

void pushRegistryValue(lua_State* L, const void* key)
{
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void setRegistryValue(lua_State* L, const void* key)
{
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void markObject(lua_State* L, int index)
{
    pushRegistryValue(L, &s_markedKey);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, index);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// A store into a class table (t, k, v): a static variable's setter where the table has one, else the table
// itself, so the class and the classes below it find the value. The runtime hands such a store to the
// parent's handler with the same table, which hands it on to itself until the stack runs out.
int storeIntoClassTable(lua_State* L)
{
    lua_pushliteral(L, ".set");
    lua_rawget(L, 1);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// Field stores on objects: the runtime's handler (upvalue 1) keeps fields that are no variable in a peer
// table it makes, so the object is marked when a store gives it one. An object that had a peer before got
// it here, from tolua.setpeer or from debug.setfenv, and is marked already: its stores pay nothing more.
int newindexMarkingPeers(lua_State* L)
{
    lua_settop(L, 3);
    if (lua_type(L, 1) == LUA_TTABLE)
        return storeIntoClassTable(L);
    bool hadPeer = true;
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        lua_getfenv(L, 1);
        hadPeer = !lua_rawequal(L, -1, LUA_REGISTRYINDEX);
        lua_pop(L, 1);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_call(L, 3, 0);
    if (!hadPeer) {
        lua_getfenv(L, 1);
        const bool peer = !lua_rawequal(L, -1, LUA_REGISTRYINDEX);
        lua_pop(L, 1);
        if (peer)
            markObject(L, 1);
    }
    return 0;
}

// tolua.setpeer (upvalue 1) sets the peer of its last but one argument.
int setpeerMarking(lua_State* L)
{
    const int count = lua_gettop(L);
    if (count >= 2 && lua_type(L, count - 1) == LUA_TUSERDATA)
        markObject(L, count - 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, count, LUA_MULTRET);
    return lua_gettop(L);
}

// debug.setfenv, with the library's checks and texts, marking userdata.
int setfenvMarking(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_settop(L, 2);
    if (lua_type(L, 1) == LUA_TUSERDATA)
        markObject(L, 1);
    if (lua_setfenv(L, 1) == 0)
        return luaL_error(L, "'setfenv' cannot change environment of given object");
    return 1;
}

void wrapField(lua_State* L, const char* table, const char* name, lua_CFunction wrapper, bool keepOriginal)
{
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name);
        if (lua_iscfunction(L, -1)) {
            if (keepOriginal) {
                lua_pushcclosure(L, wrapper, 1);
            } else {
                lua_pop(L, 1);
                lua_pushcfunction(L, wrapper);
            }
            lua_setfield(L, -2, name);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

// First call on a state: the runtime's handlers kept, the tables, the handler maker and the marking
// wrappers. False when the runtime is not open or the maker does not load.
bool openOnce(lua_State* L)
{
    pushRegistryValue(L, &s_makerKey);
    const bool open = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (open)
        return true;

    // Every class shares the runtime's two handlers; its common class holds them too.
    luaL_getmetatable(L, "tolua_commonclass");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, "__index");
    lua_getfield(L, -2, "__newindex");
    if (!lua_iscfunction(L, -1) || !lua_iscfunction(L, -2)) {
        lua_pop(L, 3);
        return false;
    }
    setRegistryValue(L, &s_runtimeNewindexKey);
    setRegistryValue(L, &s_runtimeIndexKey);
    lua_pop(L, 1);

    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    setRegistryValue(L, &s_markedKey);
    lua_newtable(L);
    setRegistryValue(L, &s_classesKey);

    std::string maker = kHandlerMakerHead;
    for (int step = 0; step < kHandlerMakerSteps; ++step)
        maker += kHandlerMakerStep;
    maker += kHandlerMakerTail;
    if (luaL_loadbuffer(L, maker.data(), maker.size(), "=class index") != 0) {
        lua_pop(L, 1);
        return false;
    }
    pushRegistryValue(L, &s_runtimeIndexKey);
    pushRegistryValue(L, &s_markedKey);
    pushRegistryValue(L, &s_classesKey);
    if (lua_pcall(L, 3, 1, 0) != 0 || !lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    setRegistryValue(L, &s_makerKey);

    wrapField(L, "tolua", "setpeer", setpeerMarking, true);
    wrapField(L, "debug", "setfenv", setfenvMarking, false);
    return true;
}

} // namespace

void installClassIndex(lua_State* L)
{
    const int top = lua_gettop(L);
    if (!openOnce(L))
        return;
    pushRegistryValue(L, &s_runtimeIndexKey);
    const int runtimeIndex = top + 1;
    pushRegistryValue(L, &s_runtimeNewindexKey);
    const int runtimeNewindex = top + 2;
    pushRegistryValue(L, &s_makerKey);
    const int maker = top + 3;
    pushRegistryValue(L, &s_classesKey);
    const int classes = top + 4;
    lua_pushvalue(L, runtimeNewindex);
    lua_pushcclosure(L, newindexMarkingPeers, 1);
    const int newindex = top + 5;

    // Class metatables are registered both ways: name -> metatable and metatable -> name.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        const int metatable = lua_gettop(L);
        bool isClass = false;
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, metatable)) {
            lua_pushvalue(L, metatable);
            lua_rawget(L, LUA_REGISTRYINDEX);
            isClass = lua_rawequal(L, -1, -3) != 0;
            lua_pop(L, 1);
        }
        if (isClass) {
            lua_pushliteral(L, "__index");
            lua_rawget(L, metatable);
            // Each class holds its own closure of the runtime's function.
            const bool runtimeHandled =
                lua_iscfunction(L, -1) && lua_tocfunction(L, -1) == lua_tocfunction(L, runtimeIndex);
            lua_pop(L, 1);
            if (runtimeHandled) {
                lua_pushvalue(L, metatable);
                lua_pushboolean(L, 1);
                lua_rawset(L, classes);
                lua_pushliteral(L, "__index");
                lua_pushvalue(L, maker);
                lua_pushvalue(L, metatable);
                lua_call(L, 1, 1);
                lua_rawset(L, metatable);
            }
            lua_pushliteral(L, "__newindex");
            lua_rawget(L, metatable);
            const bool runtimeStores =
                lua_iscfunction(L, -1) && lua_tocfunction(L, -1) == lua_tocfunction(L, runtimeNewindex);
            lua_pop(L, 1);
            if (runtimeStores) {
                lua_pushliteral(L, "__newindex");
                lua_pushvalue(L, newindex);
                lua_rawset(L, metatable);
            }
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

} // namespace kite
