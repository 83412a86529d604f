/*
 * Checks that hand-written Lua bindings reach the class tables scripts use and take the place of
 * generated functions of the same name. The tests fill a fresh Lua state with the generated
 * bindings, note function pointers with rawFunction, register the hand-written ones on top and
 * compare. That order matters, because a slot holds one function and the later registration wins.
 * Two constant tables state which names must be live and which of them replace a generated
 * function. The remaining tests call registrations with a null state or before the table they
 * extend exists.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "lua.hpp"
#include "tolua++.h"

#include "lua/bind/LuaDeprecated.h"
#include "lua/bind/LuaManualBindings.h"
#include "platform/Application.h"
#include "lua/bind/LuaModules.h"

namespace {

// Every hand-written name by Lua class, as scripts reach it.
const std::map<std::string, std::vector<std::string>> kManualNames = {
    {"kt.Node",
     {"registerScriptHandler", "unregisterScriptHandler", "scheduleUpdateWithPriorityLua", "unscheduleUpdate",
      "getPosition", "setContentSize", "setAnchorPoint", "setAdditionalTransform", "setRotationQuat",
      "enumerateChildren"}},
    {"kt.Scheduler", {"scheduleScriptFunc", "unscheduleScriptEntry"}},
    {"kt.Layer",
     {"registerScriptTouchHandler", "unregisterScriptTouchHandler", "registerScriptKeypadHandler",
      "unregisterScriptKeypadHandler", "registerScriptAccelerateHandler", "unregisterScriptAccelerateHandler",
      "setTouchEnabled", "isTouchEnabled", "setTouchMode", "getTouchMode", "setSwallowsTouches", "isSwallowsTouches",
      "setKeyboardEnabled", "isKeyboardEnabled", "setAccelerometerEnabled", "isAccelerometerEnabled",
      "setAccelerometerInterval"}},
    {"kt.EventListenerKeyboard", {"create", "registerScriptHandler", "clone"}},
    {"kt.EventListenerTouchOneByOne", {"create", "registerScriptHandler", "clone"}},
    {"kt.EventListenerTouchAllAtOnce", {"create", "registerScriptHandler", "clone"}},
    {"kt.EventListenerMouse", {"create", "registerScriptHandler", "clone"}},
    {"kt.EventListenerCustom", {"create"}},
    {"kt.EventListenerAcceleration", {"create"}},
    {"kt.Sequence", {"create"}},
    {"kt.Spawn", {"create"}},
    {"kt.CallFunc", {"create"}},
    {"kt.CardinalSplineBy", {"create"}},
    {"kt.CatmullRomBy", {"create"}},
    {"kt.CatmullRomTo", {"create"}},
    {"kt.BezierBy", {"create"}},
    {"kt.BezierTo", {"create"}},
    {"kt.ActionCamera", {"reverse"}},
    {"kt.GridAction", {"reverse"}},
    {"kt.DrawNode",
     {"drawPolygon", "drawSolidPoly", "drawPoly", "drawCardinalSpline", "drawCatmullRom", "drawPoints",
      "setBlendFunc"}},
    {"kt.Sprite", {"setBlendFunc"}},
    {"kt.LayerColor", {"setBlendFunc"}},
    {"kt.SpriteBatchNode", {"setBlendFunc", "getDescendants"}},
    {"kt.MotionStreak", {"setBlendFunc"}},
    {"kt.AtlasNode", {"setBlendFunc"}},
    {"kt.LayerMultiplex", {"create"}},
    {"kt.MenuItem", {"registerScriptTapHandler", "unregisterScriptTapHandler"}},
    {"kt.MenuItemImage", {"create"}},
    {"kt.MenuItemLabel", {"create"}},
    {"kt.MenuItemFont", {"create"}},
    {"kt.MenuItemSprite", {"create"}},
    {"kt.MenuItemToggle", {"create"}},
    {"kt.Menu", {"create", "alignItemsInRows", "alignItemsInColumns"}},
    {"kt.ParticleSystem", {"setBlendFunc"}},
    {"kt.ParticleBatchNode", {"setBlendFunc"}},
    {"kt.TMXLayer", {"getTileGIDAt", "setTiles"}},
    {"kt.TMXTiledMap", {"getPropertiesForGID"}},
    {"kt.GLProgram",
     {"create", "getProgram", "setUniformLocationF32", "getUniform", "getVertexAttrib",
      "setUniformLocationWithMatrix2fv", "setUniformLocationWithMatrix3fv", "setUniformLocationWithMatrix4fv",
      "setUniformLocationWith2iv", "setUniformLocationWith3iv", "setUniformLocationWith4iv"}},
    {"kt.GLProgramState", {"setVertexAttribPointer"}},
    {"kt.Texture2D", {"setTexParameters"}},
    {"kt.TextureCache", {"addImageAsync"}},
    {"kt.Label", {"createWithTTF"}},
    {"kt.FileUtils", {"getStringFromFile"}},
    {"kt.UserDefault", {"getInstance"}},
    {"kt.Application", {"isIOS64bit", "is64BitIOSDevice"}},
    {"kt.GLView", {"getAllTouches"}},
    {"kt.Camera", {"unproject"}},
    {"kt.OrbitCamera", {"sphericalRadius"}},
    {"kt.Console", {"wait", "send", "addCommand"}},
};

// The generated functions the hand-written ones replace: a change here is a change of what
// scripts get from these names.
const std::set<std::string> kReplaced = {
    "kt.AtlasNode:setBlendFunc",
    "kt.Camera:unproject",
    "kt.DrawNode:drawCardinalSpline",
    "kt.DrawNode:drawCatmullRom",
    "kt.DrawNode:setBlendFunc",
    "kt.EventListenerTouchOneByOne:create",
    "kt.FileUtils:getStringFromFile",
    "kt.GLProgram:getProgram",
    "kt.Label:createWithTTF",
    "kt.Layer:getTouchMode",
    "kt.Layer:isAccelerometerEnabled",
    "kt.Layer:isKeyboardEnabled",
    "kt.Layer:isSwallowsTouches",
    "kt.Layer:isTouchEnabled",
    "kt.Layer:setAccelerometerEnabled",
    "kt.Layer:setAccelerometerInterval",
    "kt.Layer:setKeyboardEnabled",
    "kt.Layer:setSwallowsTouches",
    "kt.Layer:setTouchEnabled",
    "kt.Layer:setTouchMode",
    "kt.LayerColor:setBlendFunc",
    "kt.LayerMultiplex:create",
    "kt.Menu:create",
    "kt.MenuItemFont:create",
    "kt.MenuItemImage:create",
    "kt.MenuItemLabel:create",
    "kt.MenuItemSprite:create",
    "kt.MenuItemToggle:create",
    "kt.MotionStreak:setBlendFunc",
    "kt.Node:getPosition",
    "kt.Node:scheduleUpdateWithPriorityLua",
    "kt.Node:setAdditionalTransform",
    "kt.Node:setAnchorPoint",
    "kt.Node:setContentSize",
    "kt.Node:setRotationQuat",
    "kt.Node:unscheduleUpdate",
    "kt.ParticleBatchNode:setBlendFunc",
    "kt.ParticleSystem:setBlendFunc",
    "kt.Scheduler:scheduleScriptFunc",
    "kt.Scheduler:unscheduleScriptEntry",
    "kt.Sprite:setBlendFunc",
    "kt.SpriteBatchNode:setBlendFunc",
    "kt.TMXLayer:getTileGIDAt",
    "kt.TMXTiledMap:getPropertiesForGID",
    "kt.UserDefault:getInstance",
};

// The function a class table holds under a name, raw, as a pointer; null when none.
const void* rawFunction(lua_State* L, const std::string& luaType, const std::string& name)
{
    // Class tables are found in the registry under their type name. Both lookups are raw, because
    // an ordinary one could follow a metatable to a base class and report an inherited function as
    // the class's own.
    lua_pushstring(L, luaType.c_str());
    lua_rawget(L, LUA_REGISTRYINDEX);
    const void* found = nullptr;
    // A class that was never registered gives nil here and counts as having no function, so
    // callers need not check for the class first.
    if (lua_istable(L, -1)) {
        lua_pushstring(L, name.c_str());
        lua_rawget(L, -2);
        // The address serves as an identity for comparison and is not dereferenced.
        if (lua_isfunction(L, -1))
            found = lua_topointer(L, -1);
        lua_pop(L, 1);
    }
    // Pops the class table or the nil, so the stack is level again on both paths and the function
    // can be called in loops.
    lua_pop(L, 1);
    return found;
}

TEST(LuaManualNamesTest, EveryHandWrittenNameIsLiveAndTheReplacedGeneratedOnesAreKnown)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    register_all_kite(L);
    lua_settop(L, 0);
    // Filled before the hand-written registration, since afterwards a slot no longer shows what it
    // held. Names without a generated function get no entry: kt.Sequence:create, for example, is
    // missing from kReplaced, so it must have none at this point.
    std::map<std::string, const void*> generated;
    std::set<std::string> replaced;
    for (const auto& [luaType, names] : kManualNames)
        for (const std::string& name : names)
            if (const void* f = rawFunction(L, luaType, name))
                generated[luaType + ":" + name] = f;
    // The three registrations run before anything is looked up, so the loop below does not depend
    // on which of them supplies a name.
    register_all_kite_manual(L);
    register_all_kite_module_manual(L);
    register_all_kite_math_manual(L);
    for (const auto& [luaType, names] : kManualNames) {
        for (const std::string& name : names) {
            const std::string full = luaType + ":" + name;
            const void* f = rawFunction(L, luaType, name);
            // Catches a name that neither the generated nor the hand-written code provides, such
            // as one that was renamed on the C++ side but not in kManualNames.
            EXPECT_NE(f, nullptr) << full;
            auto before = generated.find(full);
            if (before != generated.end()) {
                // A live name is not enough here: if the hand-written registration skipped it, the
                // generated function would still be in the slot and pass the null check above.
                EXPECT_NE(before->second, f) << full << " still the generated function";
                replaced.insert(full);
            }
        }
    }
    // The sets must match both ways. A name missing on the left has lost its generated function;
    // an extra one means that a generated function has appeared under a hand-written name. Either
    // way kReplaced has to be updated knowingly.
    EXPECT_EQ(replaced, kReplaced);
    // kt.utils and the math globals.
    ASSERT_EQ(luaL_dostring(L, "assert(type(kt.utils.captureScreen) == 'function')\n"
                               "assert(type(kt.utils.findChildren) == 'function')\n"
                               "for _, n in ipairs({'mat4_getInversed', 'mat4_transformVector', 'mat4_decompose',\n"
                               "    'mat4_multiply', 'vec3_cross'}) do assert(type(_G[n]) == 'function', n) end"),
              0)
        << lua_tostring(L, -1);
    lua_close(L);
}

// An application whose hooks do nothing; the test below needs such an object to exist while it
// asks its questions, and does not run it.
class PhoneApplication : public kite::Application
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// The Linux layer reports the phone platform, so both questions answer true while the application
// exists; without one there is no device to ask about.
TEST(LuaManualNamesTest, SixtyFourBitQuestionsAnswerTrueOnThePhonePlatform)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    register_all_kite(L);
    register_all_kite_manual(L);
    // Drops whatever the registrations left behind, so the two results of the chunk land at
    // indexes 1 and 2, where the checks read them.
    lua_settop(L, 0);
    const char* ask = "return kt.Application:isIOS64bit(), kt.Application:is64BitIOSDevice()";
    {
        // The block bounds the application's life: its destructor runs at the closing brace, and
        // the same chunk run again after it must find no application.
        PhoneApplication application;
        ASSERT_EQ(luaL_dostring(L, ask), 0) << lua_tostring(L, -1);
        EXPECT_EQ(lua_toboolean(L, 1), 1);
        EXPECT_EQ(lua_toboolean(L, 2), 1);
        // Without this the second run would put its results at 3 and 4, and the checks after the
        // block would read the old true values at 1 and 2.
        lua_settop(L, 0);
    }
    ASSERT_EQ(luaL_dostring(L, ask), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_toboolean(L, 1), 0);
    EXPECT_EQ(lua_toboolean(L, 2), 0);
    lua_close(L);
}

// The ktexp additions replace the generated functions of the same names, and go nowhere without the module.
TEST(LuaManualNamesTest, ExperimentalAdditionsReplaceTheGeneratedFunctions)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Called ahead of the generated registration, when there is no class to extend: it must return
    // 0, leave the stack level and not create the ktexp table itself.
    EXPECT_EQ(register_all_kite_experimental_manual(L), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    lua_getglobal(L, "ktexp");
    EXPECT_TRUE(lua_isnil(L, -1)) << "no class table made";
    lua_settop(L, 0);
    register_all_kite_experimental(L);
    lua_settop(L, 0);
    const std::vector<std::pair<std::string, std::string>> replaced = {{"ktexp.TMXLayer", "getTileGIDAt"},
                                                                       {"ktexp.SpritePolygon", "create"}};
    // Filled in the order of replaced, so generated[i] belongs to replaced[i] in the last loop.
    std::vector<const void*> generated;
    for (const auto& [luaType, name] : replaced) {
        generated.push_back(rawFunction(L, luaType, name));
        EXPECT_NE(generated.back(), nullptr) << luaType << ":" << name;
    }
    // The same call that did nothing above now finds its classes. The loop checks for null as well
    // as for a difference, because a slot that was merely emptied would also differ from the noted
    // pointer.
    register_all_kite_experimental_manual(L);
    for (size_t i = 0; i < replaced.size(); ++i) {
        const void* now = rawFunction(L, replaced[i].first, replaced[i].second);
        EXPECT_NE(now, nullptr);
        EXPECT_NE(now, generated[i]) << replaced[i].first << ":" << replaced[i].second;
    }
    lua_close(L);
}

// The old cast goes in only where the tolua table is, and keeps the standard cast for what it does not map.
TEST(LuaManualNamesTest, DeprecatedCastReplacesOnlyAToluaTable)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    EXPECT_EQ(register_all_kite_manual_deprecated(L), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    lua_getglobal(L, "tolua");
    EXPECT_TRUE(lua_isnil(L, -1)) << "no tolua table made";
    lua_settop(L, 0);
    tolua_open(L);
    // Keeps the standard cast under a global of its own, so that the chunk further down can tell
    // whether tolua.cast was exchanged.
    ASSERT_EQ(luaL_dostring(L, "standard = tolua.cast"), 0);
    EXPECT_EQ(register_all_kite_manual_deprecated(L), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    // Casting nil must give nil under either spelling of the type name. The three conditions come
    // back as one boolean; an error raised inside a cast fails the ASSERT instead and shows its
    // message.
    ASSERT_EQ(luaL_dostring(L, "return tolua.cast ~= standard and tolua.cast(nil, 'Node') == nil "
                               "and tolua.cast(nil, 'KTNode') == nil"),
              0)
        << lua_tostring(L, -1);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_close(L);
}

// These six registrations must return 0 for a null state before they make a Lua API call, since
// the API works through the state pointer it is given.
TEST(LuaManualNamesTest, RegistrationWithoutAStateDoesNothing)
{
    EXPECT_EQ(register_all_kite_deprecated(nullptr), 0);
    EXPECT_EQ(register_all_kite_manual_deprecated(nullptr), 0);
    EXPECT_EQ(register_all_kite_experimental_manual(nullptr), 0);
    EXPECT_EQ(register_all_kite_manual(nullptr), 0);
    EXPECT_EQ(register_all_kite_module_manual(nullptr), 0);
    EXPECT_EQ(register_all_kite_math_manual(nullptr), 0);
}

} // namespace
