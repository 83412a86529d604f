/*
 * Starts a Lua engine for tests and evaluates Lua text on its state. One start path replaces the
 * KiteModule binding step with a small hand-registered class set and loads dump(); the other takes
 * the registrar as it stands and adds the client's optional modules. stopLuaEngine undoes the
 * first path, including the replaced registrar, so that a later client start binds the real
 * classes again. The helpers that evaluate text put the stack height back, and the LuaTest fixture
 * wraps them around one engine per test.
 */
#include "LuaTestSupport.h"

#include <fstream>
#include <sstream>

#include "lua.hpp"
#include "tolua++.h"

#include "base/AutoreleasePool.h"
#include "base/Log.h"
#include "base/ScriptEngineManager.h"
#include "platform/Touch.h"
#include "lua/core/LuaBasicConversions.h"
#include "lua/core/LuaEngine.h"
#include "lua/bind/LuaModules.h"
#include "lua/bind/audio/LuaManualAudio.h"
#include "lua/bind/editor/LuaManualStudio.h"
#include "lua/bind/ui/LuaManualUi.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ToluaFix.h"

namespace kite::test {

namespace {

int objectIdFunction(lua_State* L)
{
    auto* object = static_cast<Ref*>(tolua_tousertype(L, 1, nullptr));
    // A null object gives id 0 instead of being dereferenced.
    lua_pushnumber(L, object ? object->objectId : 0);
    return 1;
}

// Keys are gathered and sorted because pairs() has no fixed order. Two numbers compare by value,
// so 2 comes before 10; other pairs compare as text. dump({'x', b=1}) gives {[1]="x",b=1}. A
// userdata is tested with isnull before objectId() is called on it.
const char kDump[] = R"(
function dump(v)
  local t = type(v)
  if t == 'table' then
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b)
      if type(a) == 'number' and type(b) == 'number' then return a < b end
      return tostring(a) < tostring(b)
    end)
    local parts = {}
    for _, k in ipairs(keys) do
      local key = type(k) == 'string' and k or ('[' .. tostring(k) .. ']')
      parts[#parts + 1] = key .. '=' .. dump(v[k])
    end
    return '{' .. table.concat(parts, ',') .. '}'
  elseif t == 'string' then
    return string.format('%q', v)
  elseif t == 'userdata' then
    if tolua.isnull(v) then return tolua.type(v) .. '#null' end
    if tolua.iskindof(v, 'kt.Ref') then return tolua.type(v) .. '#' .. v:objectId() end
    return tolua.type(v)
  end
  return tostring(v)
end
)";

} // namespace

int registerTestClasses(lua_State* L)
{
    tolua_open(L);
    // tolua_cclass links metatables by name, so these must exist before the first class is
    // declared.
    const char* types[] = {"kt.Ref",   "kt.Node",  "kt.Sprite",   "kt.Label",      "kt.Texture2D",
                           "kt.Event", "kt.Touch", "kt.MenuItem", "kt.EventCustom"};
    for (const char* type : types)
        tolua_usertype(L, type);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "kt", 0);
    tolua_beginmodule(L, "kt");
    tolua_cclass(L, "Ref", "kt.Ref", "", nullptr);
    tolua_beginmodule(L, "Ref");
    tolua_function(L, "objectId", objectIdFunction);
    tolua_endmodule(L);
    // Bases come before the classes derived from them, because tolua++ copies a base's known
    // ancestors at this call. kt.Event must already know kt.Ref for a kt.EventCustom to pass
    // iskindof(v, 'kt.Ref') in dump().
    tolua_cclass(L, "Node", "kt.Node", "kt.Ref", nullptr);
    tolua_cclass(L, "Sprite", "kt.Sprite", "kt.Node", nullptr);
    tolua_cclass(L, "Label", "kt.Label", "kt.Node", nullptr);
    tolua_cclass(L, "Texture2D", "kt.Texture2D", "kt.Ref", nullptr);
    tolua_cclass(L, "Event", "kt.Event", "kt.Ref", nullptr);
    tolua_cclass(L, "EventCustom", "kt.EventCustom", "kt.Event", nullptr);
    tolua_cclass(L, "Touch", "kt.Touch", "kt.Ref", nullptr);
    tolua_cclass(L, "MenuItem", "kt.MenuItem", "kt.Node", nullptr);
    tolua_endmodule(L);
    tolua_endmodule(L);

    g_luaType[typeid(Ref).name()] = "kt.Ref";
    g_luaType[typeid(Node).name()] = "kt.Node";
    // typeid names the exact class, so a helper subclass needs an entry of its own beside Node's.
    g_luaType[typeid(LuaNode).name()] = "kt.Node";
    g_luaType[typeid(LuaSprite).name()] = "kt.Sprite";
    g_luaType[typeid(LuaLabel).name()] = "kt.Label";
    g_luaType[typeid(LuaTexture).name()] = "kt.Texture2D";
    g_luaType[typeid(Event).name()] = "kt.Event";
    g_luaType[typeid(EventCustom).name()] = "kt.EventCustom";
    g_luaType[typeid(Touch).name()] = "kt.Touch";
    return 0;
}

LuaEngine* startLuaEngine()
{
    // The registrar has to be in place before getInstance makes the engine, or the state would get
    // the classes of the step set earlier.
    LuaStack::setBindingRegistrar(LuaStack::BindingStep::KiteModule, registerTestClasses);
    LuaEngine* engine = LuaEngine::getInstance();
    if (!engine)
        return nullptr;
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    runLua(engine->getLuaStack()->luaState(), kDump);
    return engine;
}

lua_State* startClientLuaState()
{
    LuaEngine* engine = LuaEngine::getInstance();
    if (!engine)
        return nullptr;
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->luaState();
    register_kiteaudio_module(L);
    register_studio_module(L);
    register_ui_moudle(L);
    register_audioengine_module(L);
    // Drops whatever the registrars left, so callers start with an empty stack.
    lua_settop(L, 0);
    return L;
}

void stopLuaEngine()
{
    ScriptEngineManager::getInstance()->removeScriptEngine();
    // The stack is autoreleased: the state closes with the pool.
    PoolManager::getInstance()->getCurrentPool()->clear();
    LuaStack::setBindingRegistrar(LuaStack::BindingStep::KiteModule, register_all_kite);
    EXPECT_EQ(LuaEngine::peekInstance(), nullptr);
}

bool readJsonObject(const char* path, rapidjson::Document& document)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    document.Parse(text.str().c_str());
    // Reading through rdbuf() leaves the flags of file alone, so good() still holds after a
    // complete read and fails when the file did not open. An empty file is caught as a parse
    // error.
    return file.good() && !document.HasParseError() && document.IsObject();
}

void runLua(lua_State* L, const std::string& code)
{
    const int top = lua_gettop(L);
    // Loading and running both leave their message on top when they fail; settop then discards it.
    // The failure is not fatal, so the caller goes on.
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        ADD_FAILURE() << "Lua error: " << lua_tostring(L, -1);
    }
    lua_settop(L, top);
}

std::string dumpLua(lua_State* L, const std::string& expression)
{
    const int top = lua_gettop(L);
    std::string result;
    if (luaL_loadstring(L, ("return dump(" + expression + ")").c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
        result = std::string("error: ") + lua_tostring(L, -1);
    else
        result = lua_tostring(L, -1);
    lua_settop(L, top);
    return result;
}

int handlerOfLua(lua_State* L, const std::string& function)
{
    // The assignment turns function text into a value that can be fetched. The global keeps that
    // function reachable until the next call replaces it.
    runLua(L, "pending = " + function);
    lua_getglobal(L, "pending");
    const int handler = toluafix_ref_function(L, lua_gettop(L), 0);
    lua_pop(L, 1);
    return handler;
}

std::string luaErrorOf(lua_State* L, const std::string& code)
{
    const int top = lua_gettop(L);
    std::string text = "(no error)";
    // An error value that is no string or number, as from error({}), has no text and gives "(not a
    // text)".
    if (luaL_dostring(L, code.c_str()) != 0)
        text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(not a text)";
    lua_settop(L, top);
    return text;
}

double luaNumber(lua_State* L, const std::string& expression)
{
    runLua(L, "value = " + expression);
    lua_getglobal(L, "value");
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

void LuaTest::SetUp()
{
    engine = startLuaEngine();
    // Stops before the null engine is asked for its stack.
    ASSERT_NE(engine, nullptr);
    stack = engine->getLuaStack();
    L = stack->luaState();
}

void LuaTest::TearDown()
{
    stopLuaEngine();
}

void LuaTest::run(const std::string& code)
{
    runLua(L, code);
}

std::string LuaTest::dump(const std::string& expression)
{
    return dumpLua(L, expression);
}

int LuaTest::registryEntryCount(const char* table)
{
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, table);
    int count = -1;
    if (lua_istable(L, -1)) {
        count = 0;
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            ++count;
            // Pops the value but keeps the key, which lua_next needs to find the following entry.
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    return count;
}

int LuaTest::stackTop() const
{
    return lua_gettop(L);
}

} // namespace kite::test
