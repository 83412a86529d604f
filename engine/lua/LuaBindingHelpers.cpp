#include "lua/LuaBindingHelpers.h"

#include <cstdint>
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

// Remembered answers, one slot per hash of (state, metatable, type name). Only positive answers are kept:
// a class metatable is registered for the life of its state and its ancestry only grows, so a yes stays
// a yes; anything else goes through tolua each time.
struct SelfTypeAnswer
{
    uint64_t state = 0;
    const void* metatable = nullptr;
    const char* type = nullptr;
};
constexpr size_t kSelfTypeSlots = 512;
thread_local SelfTypeAnswer s_selfTypeAnswers[kSelfTypeSlots];

// A number that names the state for as long as it lives and is never given to another one (a new state
// may take the address of a closed one), kept in its registry under a light userdata key.
char s_stateSerialKey;
uint64_t s_lastStateSerial = 0;

uint64_t stateSerial(lua_State* L)
{
    lua_pushlightuserdata(L, &s_stateSerialKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto serial = static_cast<uint64_t>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    if (serial == 0) {
        serial = ++s_lastStateSerial;
        lua_pushlightuserdata(L, &s_stateSerialKey);
        lua_pushnumber(L, static_cast<lua_Number>(serial));
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return serial;
}

size_t selfTypeSlot(uint64_t state, const void* metatable, const char* type)
{
    auto h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(metatable)) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(type)) * 0xC2B2AE3D27D4EB4Full;
    h ^= state * 0x165667B19E3779F9ull;
    return static_cast<size_t>(h >> 40) % kSelfTypeSlots;
}

} // namespace

bool isSelfOfType(lua_State* L, const char* luaType)
{
    tolua_Error error;
    if (lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1))
        return tolua_isusertype(L, 1, luaType, 0, &error) != 0;
    const void* metatable = lua_topointer(L, -1);
    lua_pop(L, 1);
    const uint64_t state = stateSerial(L);
    SelfTypeAnswer& answer = s_selfTypeAnswers[selfTypeSlot(state, metatable, luaType)];
    if (answer.state == state && answer.metatable == metatable && answer.type == luaType)
        return true;
    if (!tolua_isusertype(L, 1, luaType, 0, &error))
        return false;
    answer = SelfTypeAnswer{state, metatable, luaType};
    return true;
}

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
