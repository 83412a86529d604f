#pragma once

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rapidjson/document.h"

#include "2d/Node.h"
#include "base/EventCustom.h"

struct lua_State;

namespace kite {
class LuaEngine;
class LuaStack;
} // namespace kite

namespace kite::test {

// Engine classes as the bindings will expose them: "kt.Sprite" and "kt.Label" derive from
// "kt.Node"; "kt.Texture2D" from "kt.Ref". LuaLayer is a node class no binding knows.
class LuaSprite : public Node
{
public:
    LuaSprite() = default;
};
class LuaLabel : public Node
{
public:
    LuaLabel() = default;
};
class LuaTexture : public Ref
{
public:
    LuaTexture() = default;
};
class LuaLayer : public Node
{
public:
    LuaLayer() = default;
};
// Node's constructor is protected; tests make plain nodes through this.
class LuaNode : public Node
{
public:
    LuaNode() = default;
};

// Registers the classes above (and kt.Ref, kt.Event, kt.EventCustom, kt.Touch, kt.MenuItem) with
// a method kt.Ref:objectId(), and maps LuaNode to "kt.Node" and Touch to "kt.Touch".
int registerTestClasses(lua_State* L);

// Makes the Lua engine with the test classes and dump(), and installs it in the script engine
// manager; null when it cannot be made. stopLuaEngine removes it and closes its state.
LuaEngine* startLuaEngine();
void stopLuaEngine();
// The engine's own script state as the client has it: the stack's registrars, then the optional
// modules in the application's order; the engine installed in the script engine manager, from which
// the test removes it. Null when there is no engine.
lua_State* startClientLuaState();
// Runs a chunk on the state, failing the test on an error; dumpLua gives dump() of an expression.
// The bindings' manifest (or any JSON file) at path; false unless it reads as a JSON object.
bool readJsonObject(const char* path, rapidjson::Document& document);

void runLua(lua_State* L, const std::string& code);
std::string dumpLua(lua_State* L, const std::string& expression);
// A handler id (as the engine keeps script functions) for a Lua function given as text.
int handlerOfLua(lua_State* L, const std::string& function);
// The error a chunk raises, "(no error)" when it runs through.
std::string luaErrorOf(lua_State* L, const std::string& code);
// A Lua expression's value as a number (0 when it is not one).
double luaNumber(lua_State* L, const std::string& expression);

// A Lua engine installed in the script engine manager, with the test classes and a Lua
// function dump(value) that prints values deterministically (tables with sorted keys,
// objects as class#objectId).
class LuaTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a chunk directly on the state; fails the test on an error.
    void run(const std::string& code);
    // dump() of a Lua expression.
    std::string dump(const std::string& expression);
    int handlerOf(const std::string& function) { return handlerOfLua(L, function); }
    // The number of entries of a registry table; -1 when it is no table.
    int registryEntryCount(const char* table);
    int stackTop() const;

    LuaEngine* engine = nullptr;
    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

} // namespace kite::test
