#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <string>

#include "lua.hpp"

#include "base/ScriptEngineManager.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"

using namespace kite;

namespace {

// Grids made by a script's new, the way a new user would try them: the bare grid answers every
// listed function without drawing anything, and becomes a working grid once initialised.
class GlLuaGridNewTest : public test::HeadlessDirectorFixture, public ::testing::WithParamInterface<const char*>
{
protected:
    GlLuaGridNewTest() : HeadlessDirectorFixture("lua-grid-new", 64, 64) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        LuaEngine* engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->luaState();
    }

    // Runs the chunk with `Grid` set to the class under test; "" when it passed.
    std::string run(const std::string& code)
    {
        const std::string chunk = std::string("local Grid = ") + GetParam() + "\n" + code;
        std::string text;
        if (luaL_dostring(L, chunk.c_str()) != 0)
            text = lua_tostring(L, -1);
        lua_settop(L, 0);
        return text;
    }

    lua_State* L = nullptr;
};

TEST_P(GlLuaGridNewTest, BareGridIsInertAndInitialisesIntoAWorkingGrid)
{
    EXPECT_EQ(run("local g = Grid:new()\n"
                  "assert(tolua.type(g) == '" +
                  std::string(GetParam()) +
                  "', tolua.type(g))\n"
                  "assert(g:isActive() == false)\n"
                  "assert(g:getGridSize().width == 0)\n"
                  // Nothing to capture, draw or lay out yet: each call is a no-op.
                  "g:beforeDraw() g:afterDraw(kt.Node:create()) g:blit() g:reuse()\n"
                  "g:setGridSize({width = 4, height = 4}) g:calculateVertexPoints() g:setTextureFlipped(true)\n"
                  "g:blit()\n"
                  "assert(g:initWithSize({width = 3, height = 2}))\n"
                  "assert(g:getGridSize().width == 3 and g:getGridSize().height == 2)\n"
                  "assert(g:getStep().x > 0 and g:getStep().y > 0)\n"
                  "g:beforeDraw() g:afterDraw(kt.Node:create())\n"),
              "");
    director->mainLoop();
}

INSTANTIATE_TEST_SUITE_P(GlGrids, GlLuaGridNewTest, ::testing::Values("kt.Grid3D", "kt.TiledGrid3D"));

} // namespace
