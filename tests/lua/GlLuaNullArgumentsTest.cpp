#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "support/HeadlessDirectorFixture.h"

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lua.hpp"
#include "rapidjson/document.h"

#include "base/Ref.h"
#include "base/ScriptEngineManager.h"
#include "lua/core/LuaBasicConversions.h"

using namespace kite;

namespace {

// An object no script knows the class of: pushed under any class name and then destroyed, it
// leaves the emptied userdata a script holds once the object it named is gone.
class Doomed : public Ref
{
};

// A value each reader accepts, for the arguments that are not objects.
const std::map<std::string, std::string> kSamples = {
    {"luaval_to_boolean", "false"},
    {"luaval_to_int32", "0"},
    {"luaval_to_uint32", "0"},
    {"luaval_to_uint16", "0"},
    {"luaval_to_ushort", "0"},
    {"luaval_to_long", "0"},
    {"luaval_to_ulong", "0"},
    {"luaval_to_number", "0"},
    {"luaval_to_std_string", "''"},
    {"luaval_to_vec2", "{x = 0, y = 0}"},
    {"luaval_to_vec3", "{x = 0, y = 0, z = 0}"},
    {"luaval_to_vec4", "{x = 0, y = 0, z = 0, w = 0}"},
    {"luaval_to_quaternion", "{x = 0, y = 0, z = 0, w = 1}"},
    {"luaval_to_size", "{width = 1, height = 1}"},
    {"luaval_to_rect", "{x = 0, y = 0, width = 1, height = 1}"},
    {"luaval_to_color3b", "{r = 0, g = 0, b = 0}"},
    {"luaval_to_color4b", "{r = 0, g = 0, b = 0, a = 0}"},
    {"luaval_to_color4f", "{r = 0, g = 0, b = 0, a = 0}"},
    {"luaval_to_blendfunc", "{src = 1, dst = 0}"},
    {"luaval_to_mat4", "{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}"},
    {"luaval_to_affinetransform", "{a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0}"},
    {"luaval_to_ttfconfig", "{fontFilePath = '', fontSize = 12}"},
    {"luaval_to_fontdefinition", "{}"},
    {"luaval_to_ktvaluemap", "{}"},
    {"luaval_to_ktvaluemapintkey", "{}"},
    {"luaval_to_ktvaluevector", "{}"},
    {"luaval_to_ktvector", "{}"},
    {"luaval_to_std_vector_int", "{}"},
    {"luaval_to_std_vector_float", "{}"},
    {"luaval_to_std_vector_ushort", "{}"},
    {"luaval_to_std_vector_string", "{}"},
    {"luaval_to_std_vector_vec2", "{}"},
    {"luaval_to_std_vector_v3f_c4b_t2f", "{}"},
};

// Objects of the classes whose own functions take objects but that have neither a create() nor a
// new of their own or of a class derived from them.
const std::map<std::string, std::string> kMakers = {
    {"kt.Animate", "kt.Animate:create(kt.Animation:create())"},
    {"kt.CallFunc", "kt.CallFunc:create(function() end)"},
    {"kt.CatmullRomBy", "kt.CatmullRomBy:create(1, {{x = 0, y = 0}, {x = 1, y = 1}})"},
    {"kt.CatmullRomTo", "kt.CatmullRomTo:create(1, {{x = 0, y = 0}, {x = 1, y = 1}})"},
    {"kt.FadeIn", "kt.FadeIn:create(1)"},
    {"kt.FadeOut", "kt.FadeOut:create(1)"},
    {"kt.LabelAtlas", "kt.LabelAtlas:_create()"},
    {"kt.LayerMultiplex", "kt.LayerMultiplex:create(kt.Layer:create())"},
    {"kt.MenuItemToggle", "kt.MenuItemToggle:create(kt.MenuItemFont:create('a'))"},
    {"kt.MenuItemLabel", "kt.MenuItemLabel:create(kt.Label:create())"},
    {"kt.MotionStreak", "kt.MotionStreak:create(1, 1, 4, {r = 255, g = 255, b = 255}, kt.Texture2D:new())"},
    {"kt.ParticleBatchNode", "kt.ParticleBatchNode:createWithTexture(kt.Texture2D:new())"},
    {"kt.ProgressTimer", "kt.ProgressTimer:create(kt.Sprite:create())"},
    {"kt.RenderTexture", "kt.RenderTexture:create(4, 4)"},
    {"kt.Repeat", "kt.Repeat:create(kt.DelayTime:create(1), 2)"},
    {"kt.RepeatForever", "kt.RepeatForever:create(kt.DelayTime:create(1))"},
    {"kt.Speed", "kt.Speed:create(kt.DelayTime:create(1), 1)"},
    {"kt.TargetedAction", "kt.TargetedAction:create(kt.Node:create(), kt.DelayTime:create(1))"},
    {"kt.TransitionFadeTR", "kt.TransitionFadeTR:create(1, kt.Scene:create())"},
    {"kt.TransitionMoveInL", "kt.TransitionMoveInL:create(1, kt.Scene:create())"},
    {"kt.TransitionPageTurn", "kt.TransitionPageTurn:create(1, kt.Scene:create(), false)"},
    {"kt.TransitionShrinkGrow", "kt.TransitionShrinkGrow:create(1, kt.Scene:create())"},
    {"kt.TransitionSlideInL", "kt.TransitionSlideInL:create(1, kt.Scene:create())"},
    {"kt.TransitionSplitCols", "kt.TransitionSplitCols:create(1, kt.Scene:create())"},
    {"kt.TransitionTurnOffTiles", "kt.TransitionTurnOffTiles:create(1, kt.Scene:create())"},
    {"ktexp.SpritePolygon", "ktexp.SpritePolygon:create('')"},
    {"kts.ActionTimelineNode", "kts.ActionTimelineNode:create(kt.Node:create(), kts.ActionTimeline:create())"},
    {"ktui.EditBox", "ktui.EditBox:create({width = 10, height = 10}, ktui.Scale9Sprite:create())"},
};

// Generated functions that scripts reach as hand-written ones, which read their arguments their own
// way (points from a table, items from the arguments); they only have to come through.
const std::set<std::string> kHandWritten = {"kt.DrawNode:drawCardinalSpline", "kt.DrawNode:drawCatmullRom",
                                            "kt.MenuItemLabel:create", "kt.MenuItemSprite:create"};

// A class no script holds an object of: its native objects derive from it beside their first base,
// which alone gives their Lua class its bases.
const std::set<std::string> kUnreachable = {"kt.TransitionEaseScene"};

// A call of a generated function that went wrong.
struct Outcome
{
    std::string call;
    std::string what; // what went wrong
};

// Every generated function that takes an object, called with destroyed objects (under the
// sanitizers a native side that follows one is caught).
class GlLuaNullArguments : public test::HeadlessDirectorFixture
{
protected:
    GlLuaNullArguments() : HeadlessDirectorFixture("lua-null-arguments", 32, 32) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        L = test::startClientLuaState();
        ASSERT_NE(L, nullptr);
    }
    void TearDown() override
    {
        ScriptEngineManager::getInstance()->removeScriptEngine();
        HeadlessDirectorFixture::TearDown();
    }

    void run(const std::string& code) { test::runLua(L, code); }

    // Pushes the value of a Lua expression; false (nothing pushed) when it raises or gives nil.
    bool pushValue(const std::string& expression)
    {
        if (luaL_dostring(L, ("return " + expression).c_str()) != 0 || lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        return true;
    }

    // Pushes the userdata of an object of the Lua class that has been destroyed since.
    void pushDestroyed(const std::string& luaClass)
    {
        auto* object = new Doomed();
        object_to_luaval<Ref>(L, luaClass.c_str(), object);
        object->release();
    }

    rapidjson::Document manifest;
    lua_State* L = nullptr;
};

TEST_F(GlLuaNullArguments, ADestroyedTouchIsRefusedBeforeTheWidgetSeesIt)
{
    run("touch = kt.Touch:new() event = kt.EventTouch:new() event:retain()");
    // The frame's pool releases the touch.
    director->mainLoop();
    run("assert(tolua.isnull(touch))");
    const std::string error = test::luaErrorOf(L, "ktui.Widget:create():onTouchBegan(touch, event)");
    EXPECT_NE(error.find("invalid arguments in function 'lua_kite_ui_Widget_onTouchBegan'"), std::string::npos)
        << error;
    // A live touch still reaches the widget.
    run("local touch = kt.Touch:new() touch:setTouchInfo(0, 1, 1) "
        "assert(type(ktui.Widget:create():onTouchBegan(touch, event)) == 'boolean') event:release()");
}

TEST_F(GlLuaNullArguments, EveryObjectArgumentRefusesADestroyedObjectUnlessTheNativeSideTakesNull)
{
    ASSERT_TRUE(kite::test::readJsonObject(KITE_BINDINGS_MANIFEST, manifest)) << KITE_BINDINGS_MANIFEST;
    const auto& classes = manifest["classes"];

    // Classes derived from each class, to make an object of an abstract one.
    std::map<std::string, std::vector<std::string>> derived;
    for (auto c = classes.MemberBegin(); c != classes.MemberEnd(); ++c)
        derived[c->value["base"].GetString()].push_back(c->name.GetString());

    // A Lua expression giving a fresh object of the class or of one derived from it ("" for none).
    std::map<std::string, std::string> makers;
    std::function<std::string(const std::string&)> makerOf = [&](const std::string& luaClass) -> std::string {
        if (makers.count(luaClass))
            return makers[luaClass];
        makers[luaClass] = "";
        std::string found;
        if (kMakers.count(luaClass))
            found = kMakers.at(luaClass);
        const auto& functions = classes[luaClass.c_str()]["functions"];
        for (const char* name : {"create", "getInstance", "new"}) {
            if (!found.empty() || !functions.HasMember(name))
                continue;
            for (const auto& signature : functions[name]["signatures"].GetArray())
                if (std::string(signature.GetString()).find("()") != std::string::npos) {
                    found = luaClass + ":" + name + "()";
                    break;
                }
        }
        for (size_t i = 0; found.empty() && i < derived[luaClass].size(); ++i)
            found = makerOf(derived[luaClass][i]);
        return makers[luaClass] = found;
    };

    int refusals = 0;
    int nativeCalls = 0;
    int nilCalls = 0;
    std::set<std::string> nullable;
    std::vector<std::string> unmade;
    std::vector<Outcome> wrong;
    for (auto c = classes.MemberBegin(); c != classes.MemberEnd(); ++c) {
        const std::string luaClass = c->name.GetString();
        for (auto f = c->value["functions"].MemberBegin(); f != c->value["functions"].MemberEnd(); ++f) {
            const std::string name = f->name.GetString();
            const auto& function = f->value;
            const bool isStatic = function["static"].GetBool();
            const bool single = function["signatures"].Size() == 1 && function["native"].Size() == 1;
            const std::string wrapper = function["wrapper"].GetString();
            for (const auto& params : function["params"].GetArray()) {
                bool anyObject = false;
                bool anyNullable = false;
                bool allNullable = true;
                for (const auto& param : params.GetArray()) {
                    if (param.HasMember("class")) {
                        anyObject = true;
                        if (param["nullable"].GetBool()) {
                            anyNullable = true;
                            nullable.insert(luaClass + ":" + name + "(" + param["name"].GetString() + ")");
                        } else {
                            allNullable = false;
                        }
                    }
                }
                if (!anyObject || kUnreachable.count(luaClass))
                    continue;
                const std::string call = luaClass + ":" + name + " (" + std::to_string(params.Size()) + ")";

                // Calls the function with every object argument destroyed, or with nil for the
                // nullable ones and a fresh object for the others; false when no object to call it
                // on, or to pass, can be made.
                enum class Objects
                {
                    Destroyed,
                    NilWhereNullable
                };
                // Leaves the function on a stack of [module, class, function].
                const auto pushFunction = [&] {
                    lua_settop(L, 0);
                    lua_getglobal(L, luaClass.substr(0, luaClass.find('.')).c_str());
                    lua_getfield(L, -1, luaClass.substr(luaClass.find('.') + 1).c_str());
                    lua_getfield(L, -1, name.c_str());
                    return lua_isfunction(L, -1) != 0;
                };
                std::string error;
                const auto callWith = [&](Objects objects) {
                    pushFunction();
                    if (isStatic) {
                        lua_pushvalue(L, 2);
                    } else {
                        const std::string maker = makerOf(luaClass);
                        if (maker.empty() || !pushValue(maker))
                            return false;
                    }
                    for (const auto& param : params.GetArray()) {
                        if (param.HasMember("class")) {
                            const std::string argClass = param["class"].GetString();
                            if (objects == Objects::Destroyed) {
                                pushDestroyed(argClass);
                            } else if (param["nullable"].GetBool()) {
                                lua_pushnil(L);
                            } else {
                                const std::string maker = makerOf(argClass);
                                if (maker.empty() || !pushValue(maker))
                                    return false;
                            }
                            continue;
                        }
                        const std::string reader = param["reader"].GetString();
                        if (!kSamples.count(reader) || !pushValue(kSamples.at(reader))) {
                            ADD_FAILURE() << call << ": no sample for " << reader;
                            lua_pushnil(L);
                        }
                    }
                    const int status = lua_pcall(L, static_cast<int>(params.Size()) + 1, 0, 0);
                    error = status == 0 ? "" : lua_tostring(L, -1);
                    return true;
                };
                ASSERT_TRUE(pushFunction()) << call;
                if (!callWith(Objects::Destroyed)) {
                    unmade.push_back(luaClass);
                    continue;
                }
                const std::string refused =
                    single ? "invalid arguments in function '" + wrapper + "'" : "has wrong number of arguments";
                const bool handWritten = kHandWritten.count(luaClass + ":" + name) != 0;
                if (allNullable || handWritten) {
                    // The native side runs with null; it must only have come through.
                    ++nativeCalls;
                } else {
                    ++refusals;
                    if (error.find(refused) == std::string::npos)
                        wrong.push_back({call, "took a destroyed object: " + (error.empty() ? "(no error)" : error)});
                }
                // Nil where the native side takes null comes through to it as well.
                if (anyNullable && callWith(Objects::NilWhereNullable)) {
                    ++nilCalls;
                    if (!handWritten && error.find(refused) != std::string::npos)
                        wrong.push_back({call, "refused nil: " + error});
                }
            }
        }
    }
    for (const Outcome& outcome : wrong)
        ADD_FAILURE() << outcome.call << " " << outcome.what;
    std::set<std::string> unmadeSet(unmade.begin(), unmade.end());
    for (const std::string& luaClass : unmadeSet)
        ADD_FAILURE() << "no object of " << luaClass << " to call its functions on";
    // The calls that refused are most of them; the nullable arguments are those the native side
    // checks (listed in the binding configuration) or whose default is null.
    EXPECT_GT(refusals, 0);
    EXPECT_GT(nativeCalls, 0);
    EXPECT_GT(nilCalls, 0);
    std::ostringstream list;
    for (const std::string& entry : nullable)
        list << " " << entry;
    RecordProperty("nullable", list.str());
    std::printf("%d calls refused a destroyed object, %d ran with null, %d with nil; nullable:%s\n", refusals,
                nativeCalls, nilCalls, list.str().c_str());
}

// The calls games make defensively with an object that may be gone: each runs with nil and with a
// destroyed object, giving what the native call gives for null. Where a native path follows the
// object, both are refused before the call.
TEST_F(GlLuaNullArguments, CommonCallsTakeNilOrADestroyedObjectWhereTheEngineTakesNull)
{
    struct Case
    {
        const char* name;
        const char* argClass; // the class of `gone`, the destroyed object
        const char* code;     // runs with `gone` nil, then destroyed; asserts what it gives
        bool refused;
    };
    const Case cases[] = {
        {"Node:stopAction", "kt.Action",
         "local n = kt.Node:create() n:runAction(kt.DelayTime:create(5)) n:stopAction(gone) "
         "assert(n:getNumberOfRunningActions() == 1)",
         false},
        {"Node:runAction", "kt.Action",
         "local n = kt.Node:create() assert(n:runAction(gone) == nil) assert(n:getNumberOfRunningActions() == 0)",
         false},
        {"Node:removeChild", "kt.Node",
         "local p = kt.Node:create() p:addChild(kt.Node:create()) p:removeChild(gone) assert(p:getChildrenCount() == "
         "1)",
         false},
        {"Widget:onTouchBegan without an event", "kt.Event",
         "local t = kt.Touch:new() t:setTouchInfo(0, 1, 1) "
         "assert(type(ktui.Widget:create():onTouchBegan(t, gone)) == 'boolean')",
         false},
        {"Layer:onTouchEnded without an event", "kt.Event",
         "local t = kt.Touch:new() t:setTouchInfo(0, 1, 1) kt.Layer:create():onTouchEnded(t, gone)", false},
        {"ActionManager:getActionByTag", "kt.Node",
         "assert(kt.Director:getInstance():getActionManager():getActionByTag(1, gone) == nil)", false},
        {"ActionManager:pauseTarget and resumeTarget", "kt.Node",
         "local m = kt.Director:getInstance():getActionManager() m:pauseTarget(gone) m:resumeTarget(gone)", false},
        {"ActionManager:getNumberOfRunningActionsInTarget", "kt.Node",
         "assert(kt.Director:getInstance():getActionManager():getNumberOfRunningActionsInTarget(gone) == 0)", false},
        {"EaseIn:create", "kt.ActionInterval", "assert(kt.EaseIn:create(gone, 2) == nil)", false},
        {"EaseBounceOut:create", "kt.ActionInterval", "assert(kt.EaseBounceOut:create(gone) == nil)", false},
        {"RepeatForever:create", "kt.ActionInterval", "assert(kt.RepeatForever:create(gone) == nil)", false},
        {"Speed:create", "kt.ActionInterval", "assert(kt.Speed:create(gone, 1) == nil)", false},
        {"TransitionFade:create", "kt.Scene", "assert(kt.TransitionFade:create(1, gone) == nil)", false},
        {"Sprite:createWithTexture", "kt.Texture2D", "assert(kt.Sprite:createWithTexture(gone) ~= nil)", false},
        // Refused: a native path follows the object.
        {"Layout:addChild", "kt.Node", "ktui.Layout:create():addChild(gone)", true},
        {"Director:replaceScene", "kt.Scene", "kt.Director:getInstance():replaceScene(gone)", true},
        {"Node:reorderChild", "kt.Node", "kt.Node:create():reorderChild(gone, 1)", true},
        {"ListView:pushBackCustomItem", "ktui.Widget", "ktui.ListView:create():pushBackCustomItem(gone)", true},
        {"Widget:onTouchBegan without a touch", "kt.Touch",
         "ktui.Widget:create():onTouchBegan(gone, kt.EventTouch:new())", true},
        {"Sprite:setBatchNode", "kt.SpriteBatchNode", "kt.Sprite:create():setBatchNode(gone)", true},
    };
    for (const Case& c : cases) {
        for (const bool destroyed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (destroyed ? ", destroyed" : ", nil"));
            lua_settop(L, 0);
            if (destroyed)
                pushDestroyed(c.argClass);
            else
                lua_pushnil(L);
            lua_setglobal(L, "gone");
            const bool ran = luaL_dostring(L, c.code) == 0;
            const std::string error = ran ? "" : lua_tostring(L, -1);
            if (c.refused) {
                EXPECT_TRUE(error.find("invalid arguments in function") != std::string::npos ||
                            error.find("has wrong number of arguments") != std::string::npos)
                    << (ran ? "(no error)" : error);
            } else {
                EXPECT_TRUE(ran) << error;
            }
        }
    }
    lua_pushnil(L);
    lua_setglobal(L, "gone");
    // The pool frees what the calls made before the fixture's director goes.
    director->mainLoop();
}

// A script stops its action after it finished and was freed, as games do when they stop a blink
// they started a while ago: nothing happens.
TEST_F(GlLuaNullArguments, StoppingAnActionThatFinishedAndWasFreedDoesNothing)
{
    run("kt.Director:getInstance():runWithScene(kt.Scene:create())");
    director->mainLoop();
    run("node = kt.Node:create() node:retain() kt.Director:getInstance():getRunningScene():addChild(node) "
        "blink = kt.Blink:create(0, 1) node:runAction(blink)");
    // The action ends at its first step and is let go; the frame's pool frees it.
    director->mainLoop();
    director->mainLoop();
    run("assert(tolua.isnull(blink)) node:stopAction(blink) node:stopAction(nil) "
        "assert(node:getNumberOfRunningActions() == 0) node:removeFromParent() node:release()");
}

// The hand-written functions scripts reach in the class tables (those the generated manifest does
// not list), each called with destroyed objects for its first arguments: whatever it answers, the
// native side never follows one.
TEST_F(GlLuaNullArguments, HandWrittenFunctionsSurviveDestroyedObjects)
{
    ASSERT_TRUE(kite::test::readJsonObject(KITE_BINDINGS_MANIFEST, manifest)) << KITE_BINDINGS_MANIFEST;
    const auto& classes = manifest["classes"];
    // Functions that end or restart what the other calls run on.
    const std::set<std::string> kLeftOut = {"endToLua", "end", "restart", "exit", "destroyInstance", "purgeDirector"};
    int calls = 0;
    for (auto c = classes.MemberBegin(); c != classes.MemberEnd(); ++c) {
        const std::string luaClass = c->name.GetString();
        const auto& generated = c->value["functions"];
        const std::string module = luaClass.substr(0, luaClass.find('.'));
        lua_settop(L, 0);
        lua_getglobal(L, module.c_str());
        lua_getfield(L, -1, luaClass.substr(luaClass.find('.') + 1).c_str());
        if (!lua_istable(L, -1))
            continue;
        std::vector<std::string> names;
        lua_pushnil(L);
        while (lua_next(L, 2)) {
            if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) {
                const std::string name = lua_tostring(L, -2);
                // The binding runtime's own metamethods ("__gc", ".call") are no binding.
                const bool runtime = name.rfind("__", 0) == 0 || name[0] == '.';
                if (!runtime && !generated.HasMember(name.c_str()) && !kLeftOut.count(name) && name != "new")
                    names.push_back(name);
            }
            lua_pop(L, 1);
        }
        const std::string maker = generated.HasMember("create") ? luaClass + ":create()" : luaClass + ":new()";
        for (const std::string& name : names) {
            for (int count = 1; count <= 3; ++count) {
                lua_settop(L, 2);
                lua_getfield(L, 2, name.c_str());
                // Argument 1 as an instance method takes it; a static function gets the class table.
                if (!pushValue(kMakers.count(luaClass) ? kMakers.at(luaClass) : maker))
                    lua_pushvalue(L, 2);
                for (int i = 0; i < count; ++i)
                    pushDestroyed(i % 2 ? "kt.Node" : luaClass);
                lua_pcall(L, count + 1, 0, 0);
                ++calls;
            }
        }
    }
    EXPECT_GT(calls, 0);
    std::printf("%d calls of hand-written functions with destroyed objects\n", calls);
}

} // namespace
