/*
 * Keeps a table of native functions by class and method name and runs them on request from Lua.
 * Native code fills the table first; a script call then looks up the method, turns its argument
 * table into a dictionary Value, runs the function and pushes the result according to the method's
 * return type code. Lua functions inside the argument table cross as integer ids obtained from
 * LuaBridge. The table is shared by the whole process and nothing locks it.
 */
#include "lua/bind/platform/LuaObjcBridge.h"

#include <exception>

#include "base/Log.h"
#include "lua.hpp"
#include "lua/bind/platform/LuaBridge.h"

namespace kite {

namespace {

using Classes = std::map<std::string, std::map<std::string, LuaObjcBridge::Method>>;

// Created on first use, so static initialisers in other source files can register methods whatever
// order they run in.
Classes& classes()
{
    static Classes table;
    return table;
}

lua_State* s_luaState = nullptr;

// The argument table as a dictionary: texts, numbers (as floats), booleans and functions (as
// their bridge ids); other values are left out. Keys must be texts; a number key is taken by
// its text, other keys are skipped.
LuaObjcBridge::Value dictionaryFrom(lua_State* L, int index)
{
    LuaObjcBridge::Value dictionary;
    dictionary.kind = LuaObjcBridge::Value::Kind::Dictionary;
    // A nil key starts the traversal. The index must be absolute, because the key and value pushed
    // here would shift a relative one. For {10, x = true} the entries are "1" with 10 and "x" with
    // true, in whatever order lua_next gives.
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        std::string key;
        bool keep = true;
        if (lua_type(L, -2) == LUA_TSTRING) {
            key = lua_tostring(L, -2);
        } else if (lua_type(L, -2) == LUA_TNUMBER) {
            lua_pushvalue(L, -2); // converted on a copy, so the traversal key stays a number
            key = lua_tostring(L, -1);
            lua_pop(L, 1);
        } else {
            keep = false;
        }
        if (keep) {
            switch (lua_type(L, -1)) {
            // A float holds whole numbers exactly only up to 16777216, so 16777217 arrives as
            // 16777216.
            case LUA_TNUMBER:
                dictionary.entries.emplace_back(
                    key, LuaObjcBridge::Value::floating(static_cast<float>(lua_tonumber(L, -1))));
                break;
            case LUA_TBOOLEAN:
                dictionary.entries.emplace_back(key, LuaObjcBridge::Value::boolean(lua_toboolean(L, -1) != 0));
                break;
            case LUA_TSTRING: {
                // Reading the length along with the text keeps zero bytes inside it.
                size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                dictionary.entries.emplace_back(key, LuaObjcBridge::Value::string(std::string(text, length)));
                break;
            }
            case LUA_TFUNCTION: {
                // The function is on top of the stack, so lua_gettop gives its absolute index. One
                // function stored under two keys yields the same id twice and raises its retain
                // count by two.
                int id = LuaBridge::retainLuaFunction(L, lua_gettop(L), nullptr);
                dictionary.entries.emplace_back(key, LuaObjcBridge::Value::integer(id));
                break;
            }
            // Nested tables end up here too, so a dictionary coming from Lua is flat, while one
            // going to Lua may be nested.
            default:
                break;
            }
        }
        // Drops the value and leaves the key, which lua_next needs to find the next pair.
        lua_pop(L, 1);
    }
    return dictionary;
}

// The failure pair for scripts: false, then one of the ResultCode numbers.
int fail(lua_State* L, int code)
{
    lua_pushboolean(L, 0);
    lua_pushinteger(L, code);
    return 2;
}

} // namespace

// Stored as the number 1 or 0; the code 'B' is what makes pushValue turn it back into a Lua
// boolean.
LuaObjcBridge::Value LuaObjcBridge::Value::boolean(bool value)
{
    Value v;
    v.kind = Kind::Number;
    v.numberType = 'B';
    v.number = value ? 1 : 0;
    return v;
}

LuaObjcBridge::Value LuaObjcBridge::Value::integer(int value)
{
    Value v;
    v.kind = Kind::Number;
    v.numberType = 'i';
    v.number = value;
    return v;
}

LuaObjcBridge::Value LuaObjcBridge::Value::floating(float value)
{
    Value v;
    v.kind = Kind::Number;
    v.numberType = 'f';
    v.number = value;
    return v;
}

LuaObjcBridge::Value LuaObjcBridge::Value::string(const std::string& value)
{
    Value v;
    v.kind = Kind::Text;
    v.text = value;
    return v;
}

// Just the description crosses the bridge, not the object.
LuaObjcBridge::Value LuaObjcBridge::Value::other(const std::string& description)
{
    Value v;
    v.kind = Kind::Other;
    v.text = description;
    return v;
}

// Searches in insertion order and returns the first match, or null. The pointer leads into
// entries, so it holds only until that list changes or its Value goes away.
const LuaObjcBridge::Value* LuaObjcBridge::Value::find(const std::string& key) const
{
    for (const auto& entry : entries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

// Registering the same pair of names again replaces the earlier method.
void LuaObjcBridge::registerMethod(const std::string& className, const std::string& methodName, const Method& method)
{
    classes()[className][methodName] = method;
}

void LuaObjcBridge::unregisterClass(const std::string& className)
{
    classes().erase(className);
}

int LuaObjcBridge::luaopen_luaoc(lua_State* L)
{
    s_luaState = L;
    lua_newtable(L);
    lua_pushcfunction(L, callObjcStaticMethod);
    lua_setfield(L, -2, "callStaticMethod");
    lua_setglobal(L, "LuaObjcBridge");
    return 1;
}

// Pushes exactly one Lua value, calling itself for the values of a dictionary. When a key occurs
// twice the later entry wins here, whereas find returns the earlier one.
void LuaObjcBridge::pushValue(lua_State* L, const Value& value)
{
    switch (value.kind) {
    case Value::Kind::Nil:
        lua_pushnil(L);
        break;
    case Value::Kind::Number:
        if (value.numberType == 'B')
            lua_pushboolean(L, value.number != 0);
        else if (value.numberType == 'i')
            lua_pushinteger(L, static_cast<int>(value.number));
        else
            lua_pushnumber(L, static_cast<float>(value.number));
        break;
    case Value::Kind::Text:
        lua_pushlstring(L, value.text.data(), value.text.size());
        break;
    case Value::Kind::Dictionary:
        lua_newtable(L);
        for (const auto& entry : value.entries) {
            lua_pushlstring(L, entry.first.data(), entry.first.size());
            pushValue(L, entry.second);
            lua_rawset(L, -3);
        }
        break;
    case Value::Kind::Other:
        lua_pushlstring(L, value.text.data(), value.text.size());
        break;
    }
}

// Expects exactly three arguments, so a call without a dictionary still passes a third one, such
// as nil. Failures return false and a code; success returns true and one value.
int LuaObjcBridge::callObjcStaticMethod(lua_State* L)
{
    if (lua_gettop(L) != 3 || !lua_isstring(L, 1) || !lua_isstring(L, 2))
        return fail(L, kInvalidArguments);
    const std::string className = lua_tostring(L, 1);
    std::string methodName = lua_tostring(L, 2);
    auto found = classes().find(className);
    if (found == classes().end())
        return fail(L, kClassNotFound);
    const bool withArgument = lua_istable(L, 3);
    // Tested before the colon is added, since the name would not be empty afterwards.
    if (methodName.empty())
        return fail(L, kMethodNotFound);
    // The colon separates two registrations: "open" called with a table looks for "open:", and
    // with nil for "open". If only the other one exists, the call fails with
    // kMethodSignatureNotFound.
    if (withArgument)
        methodName += ":";
    auto method = found->second.find(methodName);
    if (method == found->second.end())
        return fail(L, kMethodSignatureNotFound);
    // Copied: the method may register or unregister methods while it runs.
    const Method call = method->second;

    Value argument;
    if (withArgument)
        argument = dictionaryFrom(L, 3);
    Value result;
    // A C++ exception must not travel through Lua's C frames, so it is turned into a result code
    // here. A method registered with an empty function lands here as well, as calling it throws
    // std::bad_function_call.
    try {
        result = call.function(withArgument ? &argument : nullptr);
    } catch (const std::exception& e) {
        log("EXCEPTION THROW: %s", e.what());
        return fail(L, kExceptionOccurred);
    } catch (...) {
        log("EXCEPTION THROW: %s", "unknown exception");
        return fail(L, kExceptionOccurred);
    }
    lua_pushboolean(L, 1);
    // The registered type code decides how the result is read, not the result's own kind. Under
    // 'i', a Value holding a text gives 0, because its number was left at the default.
    switch (call.returnType) {
    case '\0':
        lua_pushnil(L);
        break;
    case '@':
        pushValue(L, result);
        break;
    case 'c':
        lua_pushboolean(L, result.number != 0);
        break;
    case 'i':
        lua_pushinteger(L, static_cast<int>(result.number));
        break;
    case 'f':
        lua_pushnumber(L, static_cast<float>(result.number));
        break;
    // The method did run, so the script still gets true, with nil in place of the value.
    default: {
        const char code[2] = {call.returnType, '\0'};
        log("not support return type = %s", code);
        lua_pushnil(L);
        break;
    }
    }
    return 2;
}

} // namespace kite
