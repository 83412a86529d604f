#include "lua/core/LuaBindingHelpers.h"

#include <atomic>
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

// Remembered answers, one slot per hash of (metatable, type name). Only positive answers are kept: a class
// metatable is registered for the life of its state and its ancestry only grows, so a yes stays a yes while
// the state lives. A closing state ends every answer: its metatables' addresses may be taken again.
struct SelfTypeAnswer
{
    const void* metatable = nullptr;
    const char* type = nullptr;
    uint64_t generation = 0;
};
constexpr size_t kSelfTypeSlots = 512;
thread_local SelfTypeAnswer s_selfTypeAnswers[kSelfTypeSlots];
// Starts at 1 so that empty slots never match.
std::atomic<uint64_t> s_generation{1};

// Each state that gave an answer holds this value; its collection (at the latest when the state closes)
// ends all answers. Finalizers of scripts may still run after it while the state closes: the key then holds
// false, and nothing more is remembered for that state.
char s_closeWatchKey;

int endAnswers(lua_State* L)
{
    s_generation.fetch_add(1, std::memory_order_relaxed);
    lua_pushlightuserdata(L, &s_closeWatchKey);
    lua_pushboolean(L, 0);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

// False once the state has begun to close: then no answer may be kept.
bool watchClose(lua_State* L)
{
    lua_pushlightuserdata(L, &s_closeWatchKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const int kind = lua_type(L, -1);
    lua_pop(L, 1);
    if (kind == LUA_TBOOLEAN)
        return false;
    if (kind != LUA_TNIL)
        return true;
    lua_pushlightuserdata(L, &s_closeWatchKey);
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, endAnswers);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return true;
}

size_t selfTypeSlot(const void* metatable, const char* type)
{
    auto h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(metatable)) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(type)) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h >> 40) % kSelfTypeSlots;
}

} // namespace

void* selfObject(lua_State* L, const char* luaType)
{
    tolua_Error error;
    // A userdata with a metatable: its remembered answer. (No lua_type call: lua_touserdata is null for
    // everything else but light userdata, whose shared metatable is never remembered as a class.)
    void* block = lua_touserdata(L, 1);
    if (block && lua_getmetatable(L, 1)) {
        const void* metatable = lua_topointer(L, -1);
        lua_pop(L, 1);
        const uint64_t generation = s_generation.load(std::memory_order_relaxed);
        SelfTypeAnswer& answer = s_selfTypeAnswers[selfTypeSlot(metatable, luaType)];
        if (answer.metatable == metatable && answer.type == luaType && answer.generation == generation)
            return *static_cast<void**>(block);
        if (lua_type(L, 1) == LUA_TUSERDATA) {
            if (!tolua_isusertype(L, 1, luaType, 0, &error))
                return nullptr;
            if (watchClose(L))
                answer = SelfTypeAnswer{metatable, luaType, generation};
            return *static_cast<void**>(block);
        }
    }
    if (!tolua_isusertype(L, 1, luaType, 0, &error))
        return nullptr;
    return tolua_tousertype(L, 1, nullptr);
}

void endSelfAnswers()
{
    s_generation.fetch_add(1, std::memory_order_relaxed);
}

size_t selfAnswerCount()
{
    const uint64_t generation = s_generation.load(std::memory_order_relaxed);
    size_t count = 0;
    for (const SelfTypeAnswer& answer : s_selfTypeAnswers)
        count += answer.generation == generation ? 1 : 0;
    return count;
}

int invalidSelf(lua_State* L, const char* wrapper)
{
    return raiseNamed(L, "invalid 'self' in function '", wrapper);
}

int invalidArguments(lua_State* L, const char* wrapper)
{
    return raiseNamed(L, "invalid arguments in function '", wrapper);
}

bool holdsNonFiniteNumber(lua_State* L, int index)
{
    if (!lua_istable(L, index))
        return false;
    const int count = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, index, i);
        const bool nonFinite = lua_type(L, -1) == LUA_TNUMBER && !std::isfinite(lua_tonumber(L, -1));
        lua_pop(L, 1);
        if (nonFinite)
            return true;
    }
    return false;
}

int nonFiniteInteger(lua_State* L, const char* method, const IntegerArgument& argument)
{
    if (argument.name && argument.name[0])
        return luaL_error(L, "%s: argument %d (%s) is not a finite number", method, argument.index - 1, argument.name);
    return luaL_error(L, "%s: argument %d is not a finite number", method, argument.index - 1);
}

int invalidArguments(lua_State* L, const char* wrapper, const char* method,
                     std::initializer_list<IntegerArgument> integers)
{
    refuseNonFiniteIntegers(L, method, integers);
    return invalidArguments(L, wrapper);
}

int wrongCount(lua_State* L, const char* format, const char* method, int given, int expected)
{
    return luaL_error(L, format, method, given, expected);
}

int refused(lua_State* L, const char* method, RefusalWatch& watch)
{
    char message[1024];
    {
        const std::string reason = watch.take();
        std::snprintf(message, sizeof message, "%s: %s", method, reason.c_str());
    }
    lua_pushstring(L, message);
    return lua_error(L);
}

} // namespace kite::lua_binding
