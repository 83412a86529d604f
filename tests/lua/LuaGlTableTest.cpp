/*
 * Checks two parts of the Lua GL bindings: how an extension text is split into names, and what a
 * script gets when something the bindings need is absent. The split is called directly from C++
 * over a table of texts. The other tests go through a Lua state, one made by LuaStack and one
 * bare, and expect an empty table or an untouched stack.
 */
#include <gtest/gtest.h>

#include <EGL/egl.h>

#include <string>
#include <vector>

#include "lua.hpp"

#include "lua/services/LuaGlBindings.h"
#include "lua/core/LuaStack.h"

namespace {

TEST(LuaGlTableTest, NamesAreCutAtSpacesAndCommas)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> names;
    };
    // A trailing separator adds no name, yet the empty text gives one empty name.
    const Case cases[] = {
        {"A B", {"A", "B"}},
        {"A B ", {"A", "B"}},
        {"", {""}},
        {"A,B", {"A", "B"}},
        {"GL_one", {"GL_one"}},
        // The character after a separator always starts the next name.
        {"A  B", {"A", " B"}},
        {"A, B", {"A", " B"}},
        {" A", {"", "A"}},
        {nullptr, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kite::lua_gl::extensionNames(c.text), c.names) << (c.text ? c.text : "(null)");
}

TEST(LuaGlTableTest, NoContextGivesNoNames)
{
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
        GTEST_SKIP() << "a context is current in this process";
    kite::LuaStack* stack = kite::LuaStack::create();
    ASSERT_NE(stack, nullptr);
    stack->retain();
    lua_State* L = stack->luaState();
    // The chunk returns two values, so the type name sits at -2 and the length at -1.
    ASSERT_EQ(luaL_dostring(L, "local names = gl.getSupportedExtensions() return type(names), #names"), 0)
        << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -2), "table");
    EXPECT_EQ(lua_tointeger(L, -1), 0);
    stack->release();
}

TEST(LuaGlTableTest, DrawHandlerFunctionsNeedTheClass)
{
    EXPECT_EQ(register_glnode_manual(nullptr), 0);
    // A state without kt.GLNode gets nothing and keeps its stack.
    lua_State* L = luaL_newstate();
    ASSERT_NE(L, nullptr);
    // The 7 is a marker: a top of 1 after the call shows that nothing was pushed or popped.
    lua_pushinteger(L, 7);
    EXPECT_EQ(register_glnode_manual(L), 1);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_getfield(L, LUA_REGISTRYINDEX, "kt.GLNode");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_close(L);
}

} // namespace
