/*
 * Ties engine objects and Lua functions to integer ids that native code can hold. Registry tables
 * map an object's id to its address and type name, and a function's id to the function. The first
 * push of an object records it, and its userdata is rooted so that it outlives the script's own
 * references. Removal by id clears the records, unroots the userdata and blanks its address, so
 * values a script still holds read as null. toluafix_open has to run on a state first, because it
 * creates these tables.
 */
#include "lua/core/ToluaFix.h"

#include <cstdio>
#include <string>

#include "lua.hpp"
#include "tolua++.h"

#include "base/Ref.h"

// Native type name to Lua type name, as registeredLuaType reads it.
std::unordered_map<std::string, std::string> g_luaType;
std::unordered_map<std::string, std::string> g_typeCast;

namespace kite::detail {

const char* registeredLuaType(const char* nativeTypeName)
{
    // The returned text belongs to the map entry, so it is good only while that entry stays
    // unchanged. A name that is not in the map gives null.
    auto it = g_luaType.find(nativeTypeName);
    return it == g_luaType.end() ? nullptr : it->second.c_str();
}

} // namespace kite::detail

namespace {

const char kRefidPtrMapping[] = "toluafix_refid_ptr_mapping";
const char kRefidTypeMapping[] = "toluafix_refid_type_mapping";
const char kRefidFunctionMapping[] = "toluafix_refid_function_mapping";
// refid -> {type name = true}: the other type families an object was pushed under.
const char kRefidOtherTypes[] = "toluafix_refid_other_types";
// Object address to userdata. The table holds its values strongly, so an entry keeps the userdata,
// and what a script stored on it, from being collected.
const char kValueRoot[] = "tolua_value_root";

// Handler ids are process-wide and never reused.
int s_functionRefId = 0;

// Deep or looping metatable chains end the walk here.
constexpr int kMaxMetatableDepth = 256;

int absoluteIndex(lua_State* L, int index)
{
    // With 5 values on the stack, -2 becomes 5 - 2 + 1 = 4. Pseudo-indices such as the registry
    // are left alone, since they do not move with the stack.
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

void pushRegistryTable(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    // Leaves exactly one value on the stack, nil when there is no such table, so a caller can test
    // it with lua_istable.
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void createRegistryTable(lua_State* L, const char* name)
{
    pushRegistryTable(L, name);
    const bool exists = lua_istable(L, -1);
    lua_pop(L, 1);
    // An existing table is kept with its contents, so opening a state twice loses no records.
    if (exists)
        return;
    lua_pushstring(L, name);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The ubox of a class: its metatable's own one, else the shared one.
void pushUbox(lua_State* L, const char* type)
{
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (lua_istable(L, -1))
            return;
    }
    // Drops the single leftover, either the missing metatable or the missing own ubox, so that one
    // value is left on each path.
    lua_pop(L, 1);
    pushRegistryTable(L, "tolua_ubox");
}

int isnullHandler(lua_State* L)
{
    // Looks at the last argument. A call without arguments, or with a value that is no userdata,
    // counts as null.
    bool isNull = true;
    if (lua_gettop(L) > 0) {
        const int type = lua_type(L, -1);
        if (type == LUA_TLIGHTUSERDATA) {
            isNull = lua_touserdata(L, -1) == nullptr;
        } else if (type == LUA_TUSERDATA) {
            // A block too small to hold an address holds no object either way.
            void* block = lua_touserdata(L, -1);
            isNull = lua_objlen(L, -1) >= sizeof(void*) && *static_cast<void**>(block) == nullptr;
        }
    }
    lua_pushboolean(L, isNull);
    return 1;
}

int iskindofHandler(lua_State* L)
{
    const char* type = luaL_checkstring(L, 2);
    if (lua_getmetatable(L, 1) == 0)
        return luaL_error(L, "Invalid argument #1 to iskindof: class or object expected.");
    // The metatable was fetched only to refuse plain values; the kind check reads argument 1
    // itself.
    lua_pop(L, 1);
    tolua_Error error;
    lua_pushboolean(L, tolua_isusertype(L, 1, type, 0, &error));
    return 1;
}

int getcfunctionHandler(lua_State* L)
{
    if (!lua_isstring(L, 2))
        return luaL_error(L, "Invalid argument #2 to getcfunction: string expected.");
    if (lua_getmetatable(L, 1) == 0)
        return luaL_error(L, "Invalid argument #1 to getcfunction: class or object expected.");
    // Searches the class's .backup table for the name, then moves on to the metatable's own
    // metatable, which is the parent class. Raw reads keep __index handlers out of it. When the
    // chain ends without a match, nothing is returned.
    for (int depth = 0; depth < kMaxMetatableDepth; ++depth) {
        lua_pushstring(L, ".backup");
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1))
                return 1;
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (lua_getmetatable(L, -1) == 0)
            break;
        // Removes the class just searched, so its parent takes the slot and the stack does not
        // grow with the depth.
        lua_remove(L, -2);
    }
    return 0;
}

void openExtensions(lua_State* L)
{
    createRegistryTable(L, kValueRoot);
    // tolua_open creates this global, so it has to run before; without the table the three helpers
    // are left out.
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, isnullHandler);
        lua_setfield(L, -2, "isnull");
        lua_pushcfunction(L, iskindofHandler);
        lua_setfield(L, -2, "iskindof");
        lua_pushcfunction(L, getcfunctionHandler);
        lua_setfield(L, -2, "getcfunction");
    }
    lua_pop(L, 1);
}

// Empties the userdata the pointer has in the type's ubox and forgets it there.
void emptyUserdata(lua_State* L, void* object, const char* type)
{
    const int top = lua_gettop(L);
    pushUbox(L, type);
    const int ubox = lua_gettop(L);
    lua_pushlightuserdata(L, object);
    lua_rawget(L, ubox);
    // The userdata may have been collected already, and then there is nothing to empty.
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        // The registry as environment is how tolua marks a userdata without a peer table.
        lua_pushvalue(L, LUA_REGISTRYINDEX);
        lua_setfenv(L, -2);
        *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, ubox);
    }
    lua_settop(L, top);
}

void removeOtherTypes(lua_State* L, int refid, void* object)
{
    const int top = lua_gettop(L);
    pushRegistryTable(L, kRefidOtherTypes);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    const int others = lua_gettop(L);
    lua_pushinteger(L, refid);
    lua_rawget(L, others);
    if (lua_istable(L, -1)) {
        const int types = lua_gettop(L);
        lua_pushnil(L);
        // lua_next needs the previous key on top, so only the value is popped, and emptyUserdata
        // restores the stack height. The string test comes first because lua_tostring would
        // convert a number key in place and break the traversal.
        while (lua_next(L, types) != 0) {
            lua_pop(L, 1);
            if (lua_type(L, -1) == LUA_TSTRING)
                emptyUserdata(L, object, lua_tostring(L, -1));
        }
    }
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, others);
    lua_settop(L, top);
}

} // namespace

void toluafix_open(lua_State* L)
{
    tolua_open(L);
    openExtensions(L);
    createRegistryTable(L, kRefidPtrMapping);
    createRegistryTable(L, kRefidTypeMapping);
    createRegistryTable(L, kRefidFunctionMapping);
    createRegistryTable(L, kRefidOtherTypes);
}

int toluafix_pushusertype_ktobject(lua_State* L, int refid, int* luaId, void* object, const char* type)
{
    if (!object || !luaId) {
        lua_pushnil(L);
        return -1;
    }
    const char* luaType = getLuaTypeName(static_cast<kite::Ref*>(object), type);
    if (!luaType) {
        lua_pushnil(L);
        return -1;
    }
    // Nothing can be pushed under a class without a metatable. Recording the object under such a
    // name would send its removal to the wrong ubox and leave a later userdata pointing at freed
    // memory, so it stays unrecorded until a push under a bound class.
    if (!toluafix_is_bound_class(L, luaType))
        return 0;
    // An id of 0 marks an object not recorded yet. Later pushes skip this block, so the type name
    // of the first successful push is the one removal looks up.
    if (*luaId == 0) {
        *luaId = refid;
        pushRegistryTable(L, kRefidPtrMapping);
        lua_pushinteger(L, refid);
        lua_pushlightuserdata(L, object);
        lua_rawset(L, -3);
        lua_pop(L, 1);

        pushRegistryTable(L, kRefidTypeMapping);
        lua_pushinteger(L, refid);
        lua_pushstring(L, luaType);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    // Also runs for objects already recorded; rooting the same address again just overwrites its
    // entry.
    tolua_pushusertype_and_addtoroot(L, object, luaType);
    return 0;
}

int toluafix_pushusertype_ktobject_as(lua_State* L, int refid, int* luaId, void* object, const char* type)
{
    if (!object || !luaId || !toluafix_is_bound_class(L, type)) {
        lua_pushnil(L);
        return -1;
    }
    if (*luaId == 0) {
        // The object's own family is recorded first, as any engine push would, so that later
        // engine pushes (which record nothing once the id is set) are emptied too.
        const int top = lua_gettop(L);
        toluafix_pushusertype_ktobject(L, refid, luaId, object, "kt.Ref");
        // Only the record is wanted here, so the pushed value is dropped; the root still holds it.
        lua_settop(L, top);
    }
    // Still 0 means the push above could not record the object, so it is recorded under the
    // requested class instead.
    if (*luaId == 0) {
        toluafix_pushusertype_ktobject(L, refid, luaId, object, type);
        return 0;
    }
    createRegistryTable(L, kRefidOtherTypes);
    pushRegistryTable(L, kRefidOtherTypes);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    // On the first extra family the stack is: outer table, new set, id, new set. The rawset at -4
    // therefore stores the set in the outer table and leaves one copy on top for the type name.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushinteger(L, refid);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushstring(L, type);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 2);
    // Not rooted: a value of this family may be collected and made again; the engine's own
    // value keeps whatever a script stored on the object.
    tolua_pushusertype(L, object, type);
    return 0;
}

int toluafix_remove_ktobject_by_refid(lua_State* L, int refid)
{
    // Results: 0 when the userdata was emptied, -1 for id 0, a missing type name or an entry that
    // is no full userdata, -2 for an unknown id, -3 when the ubox no longer has the object.
    if (refid == 0)
        return -1;
    const int top = lua_gettop(L);

    pushRegistryTable(L, kRefidPtrMapping);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return -2;
    }
    void* object = lua_touserdata(L, -1);
    lua_pop(L, 1);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, top);

    // Done before the type lookup, which can return early, so values of the other families are
    // emptied in that case too.
    removeOtherTypes(L, refid, object);

    pushRegistryTable(L, kRefidTypeMapping);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    if (!lua_isstring(L, -1)) {
        printf("[LUA ERROR] remove KTObject with NULL type, refid: %d, ptr: %p\n", refid, object);
        lua_settop(L, top);
        return -1;
    }
    // Copied, because Lua may collect its own string once the table entry and the stack slot are
    // gone.
    const std::string type = lua_tostring(L, -1);
    lua_pop(L, 1);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, top);

    pushUbox(L, type.c_str());
    const int ubox = lua_gettop(L);
    // From here on only the script's own references keep the userdata alive.
    tolua_remove_value_from_root(L, object);

    lua_pushlightuserdata(L, object);
    lua_rawget(L, ubox);
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    void** block = static_cast<void**>(lua_touserdata(L, -1));
    // lua_touserdata also accepts light userdata, which has no block to write to, so the exact
    // type is checked as well.
    if (!block || lua_type(L, -1) != LUA_TUSERDATA) {
        printf("[LUA ERROR] remove KTObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", refid, object,
               type.c_str());
        lua_settop(L, top);
        return -1;
    }
    // Back to no peer table, and the address goes so scripts see a null object.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);
    *block = nullptr;
    lua_pop(L, 1);

    // Forgetting the address matters because a new object may be allocated at the same place and
    // must not get this emptied userdata.
    lua_pushlightuserdata(L, object);
    lua_pushnil(L);
    lua_rawset(L, ubox);
    lua_settop(L, top);
    return 0;
}

int toluafix_ref_function(lua_State* L, int lo, int)
{
    if (!lua_isfunction(L, lo))
        return 0;
    // The pushes below would shift a relative index, so it is fixed first.
    lo = absoluteIndex(L, lo);
    // Counting up before use makes the first id 1, which leaves 0 to mean no function.
    ++s_functionRefId;
    pushRegistryTable(L, kRefidFunctionMapping);
    lua_pushinteger(L, s_functionRefId);
    lua_pushvalue(L, lo);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return s_functionRefId;
}

void toluafix_get_function_by_refid(lua_State* L, int refid)
{
    pushRegistryTable(L, kRefidFunctionMapping);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid)
{
    pushRegistryTable(L, kRefidFunctionMapping);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int toluafix_isfunction(lua_State* L, int lo, const char*, int, tolua_Error* err)
{
    const int top = lua_gettop(L);
    // Index 0, pseudo-indices and positions beyond the stack are refused before lua_isfunction
    // sees them: with 3 values, 4 and -4 both fail.
    const bool inStack = lo > 0 ? lo <= top : (lo < 0 && -lo <= top);
    if (inStack && lua_isfunction(L, lo))
        return 1;
    if (err) {
        err->index = lo;
        err->array = 0;
        err->type = "[not function]";
    }
    return 0;
}

bool toluafix_is_bound_class(lua_State* L, const char* type)
{
    if (!type)
        return false;
    luaL_getmetatable(L, type);
    const bool bound = lua_istable(L, -1);
    lua_pop(L, 1);
    return bound;
}

void tolua_pushusertype_and_addtoroot(lua_State* L, void* object, const char* type)
{
    // The runtime's own push does not survive a class name without a metatable.
    if (object && !toluafix_is_bound_class(L, type))
        return;
    const int top = lua_gettop(L);
    tolua_pushusertype(L, object, type);
    // A null object is pushed as nil and must not be rooted, so only a real userdata goes on.
    if (lua_gettop(L) == top + 1 && lua_type(L, -1) == LUA_TUSERDATA) {
        // tolua_add_value_to_root takes its value off the stack, so it gets a duplicate and the
        // caller keeps the original.
        lua_pushvalue(L, -1);
        tolua_add_value_to_root(L, object);
    }
}

void tolua_add_value_to_root(lua_State* L, void* object)
{
    pushRegistryTable(L, kValueRoot);
    if (!lua_istable(L, -1)) {
        // The value is consumed here too, so the caller's stack comes out the same with or without
        // a root table.
        lua_pop(L, 2);
        return;
    }
    lua_pushlightuserdata(L, object);
    // The stack is value, root, address at this point, so -3 is the value the caller pushed.
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

void tolua_remove_value_from_root(lua_State* L, void* object)
{
    pushRegistryTable(L, kValueRoot);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushlightuserdata(L, object);
    // Storing nil deletes the entry; an address that was not rooted is left as it was.
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}
