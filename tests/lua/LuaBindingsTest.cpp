/*
 * Runs Lua chunks against the generated bindings and checks what scripts see: error texts,
 * overload choice, default arguments, number limits, object lifetime and class tables. The fixture
 * tests borrow the LuaEngine's state and work through run, errorOf and eval, which restore the
 * stack, so values travel between chunks as Lua globals. Native probe nodes show effects that a
 * script can't observe. The manifest tests read the generator's JSON instead, and where they
 * compare it with live class tables they register the modules in a bare state of their own.
 */
#include <gtest/gtest.h>

#include "LuaTestSupport.h"

#include <cfloat>
#include <climits>
#include <cstring>
#include <iterator>
#include <vector>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "lua.hpp"
#include "rapidjson/document.h"
#include "tolua++.h"

#include "2d/Layer.h"
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "base/AsyncTaskPool.h"
#include "base/AutoreleasePool.h"
#include "runtime/Director.h"
#include "base/ScriptEngineManager.h"
#include "lua/core/LuaBasicConversions.h"
#include "lua/core/LuaEngine.h"
#include "lua/bind/LuaModules.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ToluaFix.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/SceneGraphProbes.h"

using namespace kite;

namespace {

// A node that counts the cleanups it is sent.
class CleanupProbe : public Node
{
public:
    // The autorelease pool takes over the one reference from new. A caller that needs the node
    // after the pool is cleared must retain it or add it to a parent.
    static CleanupProbe* create()
    {
        auto* node = new CleanupProbe();
        node->init();
        node->autorelease();
        return node;
    }
    // Counts first and then forwards, so the node still gets its normal cleanup.
    void cleanup() override
    {
        ++cleanups;
        Node::cleanup();
    }
    // Read directly by the tests, which works while the pool or a parent still holds the node.
    int cleanups = 0;
};

// A game layer no binding knows.
class GameLayer : public Layer
{
public:
    GameLayer() = default;
};

// Runs Lua against the generated engine bindings that every Lua stack registers.
class LuaBindingsTest : public test::SceneGraphTest
{
protected:
    // The state belongs to the LuaEngine, so nothing here closes it, and globals set by one chunk
    // are there for the next.
    void SetUp() override
    {
        engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->luaState();
    }

    // Runs the chunk; fails the test on a Lua error.
    void run(const std::string& code)
    {
        // A failed load or call leaves its error message on the stack. Going back to the
        // remembered height removes it, so run is neutral on success and on failure. ADD_FAILURE
        // lets the test go on, so later checks still report.
        const int top = lua_gettop(L);
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            ADD_FAILURE() << "Lua error: " << lua_tostring(L, -1) << "\nin: " << code;
        lua_settop(L, top);
    }
    // The error the chunk (named "case") raises, or "no error".
    std::string errorOf(const std::string& code)
    {
        // The leading = in the chunk name makes Lua print the rest as it is, which gives messages
        // the prefix "case:1:". Syntax errors come back the same way as runtime errors, so a
        // mistyped case shows up as a differing message.
        const int top = lua_gettop(L);
        std::string result = "no error";
        if (luaL_loadbuffer(L, code.data(), code.size(), "=case") != 0 || lua_pcall(L, 0, 0, 0) != 0)
            result = lua_tostring(L, -1);
        // The message has been copied into result by now, so dropping the Lua string is harmless.
        lua_settop(L, top);
        return result;
    }
    // tostring of the expression's value.
    std::string eval(const std::string& expression)
    {
        // The text must be an expression, since it is wrapped in return tostring(...). nil comes
        // back as "nil" and true as "true". A failure comes back as text starting with "error: ",
        // so the comparison fails and shows the cause.
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, ("return tostring(" + expression + ")").c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tostring(L, -1);
        else
            result = lua_tostring(L, -1);
        lua_settop(L, top);
        return result;
    }
    void setGlobal(const char* name, Node* node)
    {
        // Pushes one value, which lua_setglobal pops, so the stack stays level. The global doesn't
        // hold a reference: the node lives by its native count.
        object_to_luaval<Node>(L, "kt.Node", node);
        lua_setglobal(L, name);
    }

    // Both pointers are borrowed from the engine singleton in SetUp.
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

// One chunk with the full text errorOf must give for it, trailing blanks and line feeds included.
// A chunk that must succeed has "no error" as its message.
struct ErrorCase
{
    const char* code;
    const char* message;
};

// Each message follows the position of the calling line.
TEST_F(LuaBindingsTest, ErrorsScriptsSeeNameTheMethodOrTheWrapper)
{
    // The reported count leaves out self: kt.Node:create(1) puts two values on the stack and
    // reports 1, while kt.Node.create() with a dot puts none there and reports 0 - 1 = -1. For an
    // overloaded function the expected number is a single one: addChild says 3 although it also
    // takes one or two arguments.
    const ErrorCase cases[] = {
        // Instance method: no signature with that count.
        {"kt.Node:create():addChild()",
         "case:1: kt.Node:addChild has wrong number of arguments: 0, was expecting 3 \n"},
        // The count 2 fits, but the text reads as no integer: overloaded, so the count error.
        {"kt.Node:create():addChild(kt.Node:create(), 'x')",
         "case:1: kt.Node:addChild has wrong number of arguments: 2, was expecting 3 \n"},
        {"kt.Node:create():setTag(1, 2)",
         "case:1: kt.Node:setTag has wrong number of arguments: 2, was expecting 1 \n"},
        // Static with one signature: line feed, then a blank.
        {"kt.Node:create(1)", "case:1: kt.Node:create has wrong number of arguments: 1, was expecting 0\n "},
        {"kt.Node.create()", "case:1: kt.Node:create has wrong number of arguments: -1, was expecting 0\n "},
        // Static and overloaded: nothing after the count.
        {"kt.Sprite:create('a', {x = 0, y = 0, width = 1, height = 1}, 3)",
         "case:1: kt.Sprite:create has wrong number of arguments: 3, was expecting 2"},
        // One signature, a reader fails.
        {"kt.Node:create():setName({})", "case:1: invalid arguments in function 'lua_kite_Node_setName'"},
        {"kt.Node:create():setPosition({x = 1, y = 2}, 3, 4)",
         "case:1: kt.Node:setPosition has wrong number of arguments: 3, was expecting 2 \n"},
        // The object is missing or of another class.
        {"kt.Node.setName(5, 'a')", "case:1: invalid 'self' in function 'lua_kite_Node_setName'"},
        {"kt.Node.setName(kt.Scheduler:new(), 'a')", "case:1: invalid 'self' in function 'lua_kite_Node_setName'"},
        {"kt.Sprite.setFlippedX(kt.Node:create(), true)",
         "case:1: invalid 'self' in function 'lua_kite_Sprite_setFlippedX'"},
        // Constructor: the Lua class and the short name.
        {"kt.Layer:new(1)", "case:1: kt.Layer:Layer has wrong number of arguments: 1, was expecting 0 \n"},
        // Renamed functions report the native method; the two joined node functions themselves.
        {"kt.Director:getInstance():endToLua(1)",
         "case:1: kt.Director:end has wrong number of arguments: 1, was expecting 0 \n"},
        {"kt.SpriteFrameCache:getInstance():getSpriteFrame()",
         "case:1: kt.SpriteFrameCache:getSpriteFrameByName has wrong number of arguments: 0, was expecting 1 \n"},
        {"kt.Node:create():removeAllChildren(true, 1)",
         "case:1: kt.Node:removeAllChildren has wrong number of arguments: 2, was expecting 0 \n"},
        {"kt.Node:create():removeFromParent(true, 1)",
         "case:1: kt.Node:removeFromParent has wrong number of arguments: 2, was expecting 0 \n"},
        {"kt.Node:create():removeFromParent('x')",
         "case:1: kt.Node:removeFromParent has wrong number of arguments: 1, was expecting 0 \n"},
    };
    // EXPECT_EQ instead of ASSERT_EQ, so one changed text doesn't hide the others.
    for (const ErrorCase& c : cases)
        EXPECT_EQ(errorOf(c.code), c.message) << c.code;
}

// Which objects a method takes is remembered per class once found; a remembered yes must not let an object
// of another class through, in either direction of the class tree, however often each was seen before.
TEST_F(LuaBindingsTest, MethodsCheckTheirObjectAfterManyCallsOfEachKind)
{
    // Three passes, so that the later ones meet classes whose answer has already been found.
    // setTag is inherited by the sprite and the layer, which makes one method see three classes.
    run("node, sprite, layer = kt.Node:create(), kt.Sprite:create(), kt.Layer:create() "
        "for i = 1, 3 do node:setTag(i) sprite:setTag(i) layer:setTag(i) sprite:setFlippedX(true) end");
    // The last pass leaves tag 3 on each of the three objects, so the sum is 9.
    EXPECT_EQ(eval("node:getTag() + sprite:getTag() + layer:getTag()"), "9");
    // The refused objects cover a base class, a sibling class, an unrelated class, nil and a
    // userdata that Lua's io library owns. The last two cases are derived objects handed to a base
    // method, which must pass.
    const ErrorCase cases[] = {
        {"kt.Sprite.setFlippedX(node, true)", "case:1: invalid 'self' in function 'lua_kite_Sprite_setFlippedX'"},
        {"kt.Sprite.setFlippedX(layer, true)", "case:1: invalid 'self' in function 'lua_kite_Sprite_setFlippedX'"},
        {"kt.Node.setTag(kt.Scheduler:new(), 1)", "case:1: invalid 'self' in function 'lua_kite_Node_setTag'"},
        {"kt.Node.setTag(nil, 1)", "case:1: invalid 'self' in function 'lua_kite_Node_setTag'"},
        {"kt.Node.setTag(io.stdout, 1)", "case:1: invalid 'self' in function 'lua_kite_Node_setTag'"},
        {"kt.Node.setTag(sprite, 4)", "no error"},
        {"kt.Node.setTag(layer, 5)", "no error"},
    };
    // The second round repeats each case after its first answer, so a refusal must stay a refusal
    // and an acceptance an acceptance.
    for (int round = 0; round < 2; ++round) {
        for (const ErrorCase& c : cases)
            EXPECT_EQ(errorOf(c.code), c.message) << c.code;
    }
    // The accepted calls really ran: the sprite has tag 4 and the layer tag 5, joined as text to
    // "45".
    EXPECT_EQ(eval("sprite:getTag() .. layer:getTag()"), "45");
}

TEST_F(LuaBindingsTest, OverloadsAreTriedInDeclarationOrder)
{
    // The four calls use one, two and three arguments. The last two have the same count and differ
    // in the type of the third: a number for the tag, a text for the name.
    run("parent = kt.Node:create() "
        "a, b, c, d = kt.Node:create(), kt.Node:create(), kt.Node:create(), kt.Node:create() "
        "parent:addChild(a) parent:addChild(b, 4) parent:addChild(c, 5, 9) parent:addChild(d, 6, 'dee')");
    // Without the optional arguments the order is 0 and the tag is -1, the value of a node that
    // was given none.
    EXPECT_EQ(eval("a:getLocalZOrder() .. ' ' .. a:getTag()"), "0 -1");
    EXPECT_EQ(eval("b:getLocalZOrder() .. ' ' .. b:getTag()"), "4 -1");
    EXPECT_EQ(eval("c:getLocalZOrder() .. ' ' .. c:getTag() .. ' [' .. c:getName() .. ']'"), "5 9 []");
    // The name form sets no tag, so d keeps -1, just as c above keeps an empty name.
    EXPECT_EQ(eval("d:getLocalZOrder() .. ' ' .. d:getTag() .. ' [' .. d:getName() .. ']'"), "6 -1 [dee]");
    // A numeric text reads as an int, so the tag form declared first takes it.
    run("e = kt.Node:create() parent:addChild(e, 1, '7')");
    // The text '7' ended up as tag 7 and the name stayed empty, so the order of the overloads
    // decides and not the Lua type. A name made of digits can't be given through addChild.
    EXPECT_EQ(eval("e:getTag() .. ' [' .. e:getName() .. ']'"), "7 []");
    // setPosition: a point table or two numbers; getPosition (hand-written) gives two numbers.
    run("a:setPosition({x = 3, y = 4}) b:setPosition(5, 6)");
    // getPosition returns two values. The table constructor collects both, where tostring alone
    // would show the first.
    EXPECT_EQ(eval("table.concat({a:getPosition()}, ',')"), "3,4");
    EXPECT_EQ(eval("b:getPositionX() .. ',' .. b:getPositionY()"), "5,6");
}

TEST_F(LuaBindingsTest, MissingTrailingArgumentsTakeTheirNativeDefaults)
{
    // Left out, the second argument applies the mask to the children as well, so the child reads
    // 4. With false the parent alone moves to 8 and the child stays at 4, which gives "4 4 8".
    run("parent = kt.Node:create() child = kt.Node:create() parent:addChild(child) "
        "parent:setCameraMask(4) first = child:getCameraMask() "
        "parent:setCameraMask(8, false) second = child:getCameraMask()");
    EXPECT_EQ(eval("first .. ' ' .. second .. ' ' .. parent:getCameraMask()"), "4 4 8");

    // Native probes are needed because a script has no way to see whether cleanup was sent.
    auto* kept = CleanupProbe::create();
    auto* cleaned = CleanupProbe::create();
    setGlobal("kept", kept);
    setGlobal("cleaned", cleaned);
    // The two removals differ in the last argument alone: an explicit false against the default,
    // which must act as true.
    run("parent:addChild(kept) parent:addChild(cleaned) "
        "parent:removeChild(kept, false) parent:removeChild(cleaned)");
    // The parent has dropped its reference, but the pool hasn't been cleared yet, so both probes
    // can still be read.
    EXPECT_EQ(kept->cleanups, 0);
    EXPECT_EQ(cleaned->cleanups, 1);
    // The plain child from the first part is the one left.
    EXPECT_EQ(eval("parent:getChildrenCount()"), "1");
}

TEST_F(LuaBindingsTest, NumbersSaturateAtTheLimitsOfTheNativeType)
{
    // 3e10 lies beyond the int range in both directions and must stop at the limit instead of
    // wrapping around. The NaN call goes through pcall so that the chunk can carry on and keep the
    // error text for the checks below.
    run("n = kt.Node:create() n:setTag(3e10) big = n:getTag() n:setTag(-3e10) small = n:getTag() "
        "nanTaken, nanError = pcall(n.setTag, n, 0/0) n:setPositionX(1e300) n:setLocalZOrder(-2.9)");
    EXPECT_EQ(eval("big"), "2147483647");
    EXPECT_EQ(eval("small"), "-2147483648");
    // NaN names no integer: refused, and the tag stays.
    EXPECT_EQ(eval("tostring(nanTaken) .. ' ' .. n:getTag()"), "false -2147483648");
    // The text has no position in front, unlike the errors above: pcall, itself a C function,
    // calls setTag directly, so there is no calling Lua line to name.
    EXPECT_EQ(eval("nanError"), "kt.Node:setTag: argument 1 (tag) is not a finite number");
    // 1e300 is too large for a float and stops at FLT_MAX. The and form yields the order if the
    // comparison holds and "false" otherwise, so one line checks both. The order -2.9 is cut
    // towards zero to -2.
    EXPECT_EQ(eval("n:getPositionX() == " + std::to_string(FLT_MAX) + " and n:getLocalZOrder()"), "-2");
    // Compares the printed forms too, so that a mismatch shows the two numbers and not just
    // "false".
    EXPECT_EQ(eval("n:getPositionX()"), eval(std::to_string(static_cast<double>(FLT_MAX))));
}

TEST_F(LuaBindingsTest, SettersReturnTheirObjectForChaining)
{
    // These setters return nothing natively, so the wrapper has to hand back its object for the
    // chain to go on.
    run("n = kt.Node:create() same = n:setVisible(false):setTag(5):setName('chained')");
    // rawequal demands the very same userdata, so a second wrapper around the same node would fail
    // here.
    EXPECT_EQ(eval("rawequal(same, n)"), "true");
    EXPECT_EQ(eval("tostring(n:isVisible()) .. ' ' .. n:getTag() .. ' ' .. n:getName()"), "false 5 chained");
    // A static function without a result returns the class table.
    EXPECT_EQ(eval("rawequal(kt.AsyncTaskPool:destoryInstance(), kt.AsyncTaskPool)"), "true");
}

TEST_F(LuaBindingsTest, NewMakesAnAutoreleasedObjectThatLivesByItsCount)
{
    // The count is read while the pool's reference is the only one, hence 1. The scheduler's
    // retain raises its count to 2, so it outlasts the clearing of the pool below.
    run("layer = kt.Layer:new() scheduler = kt.Scheduler:new() "
        "layerType, schedulerType = tolua.type(layer), tolua.type(scheduler) "
        "count = layer:getReferenceCount() scheduler:retain()");
    EXPECT_EQ(eval("layerType .. ' ' .. schedulerType .. ' ' .. count"), "kt.Layer kt.Scheduler 1");
    // new calls no init: the layer has no content size yet.
    EXPECT_EQ(eval("layer:getContentSize().width"), "0");
    // Drops one reference from both objects: the layer goes from 1 to 0 and is destroyed, the
    // scheduler from 2 to 1.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The pool released the layer; the retained scheduler lives on.
    EXPECT_EQ(errorOf("layer:getTag()"), "case:1: invalid 'self' in function 'lua_kite_Node_getTag'");
    EXPECT_EQ(eval("scheduler:getTimeScale()"), "1");
    // The last reference goes, and the global scheduler, still set, no longer stands for a live
    // object.
    run("scheduler:release()");
    EXPECT_EQ(errorOf("scheduler:getTimeScale()"),
              "case:1: invalid 'self' in function 'lua_kite_Scheduler_getTimeScale'");
}

TEST_F(LuaBindingsTest, ObjectDestroyedNativelyMakesLaterCallsRaiseInvalidSelf)
{
    // The count is 2 after the retain: one for the pool and one for this test.
    auto* node = Node::create();
    node->retain();
    setGlobal("n", node);
    run("n:setTag(3)");
    EXPECT_EQ(node->getTag(), 3);
    // Takes the count to 1, and clearing the pool takes it to 0. The global n doesn't prevent
    // that.
    node->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(errorOf("n:setTag(4)"), "case:1: invalid 'self' in function 'lua_kite_Node_setTag'");
    // Methods inherited from Ref are covered as well: the check comes from the wrapper of the
    // class that declares the method, so the message names Ref.
    EXPECT_EQ(errorOf("n:retain()"), "case:1: invalid 'self' in function 'lua_kite_Ref_retain'");
}

TEST_F(LuaBindingsTest, ResultsTakeTheMostDerivedRegisteredClass)
{
    // Tag 1 marks a layer of a class the bindings know, tag 2 one of a class they don't. Tag 3 is
    // left unused for the case without a result.
    auto* parent = Node::create();
    auto* layer = Layer::create();
    auto* game = new GameLayer();
    game->init();
    game->autorelease();
    parent->addChild(layer, 0, 1);
    parent->addChild(game, 0, 2);
    setGlobal("parent", parent);
    // getChildByTag hands back a plain node natively, yet the script gets the object as the layer
    // it really is.
    EXPECT_EQ(eval("tolua.type(parent:getChildByTag(1))"), "kt.Layer");
    // The fallback is the class the function declares and not the closest known ancestor, so a
    // GameLayer arrives as kt.Node although it derives from Layer.
    EXPECT_EQ(eval("tolua.type(parent:getChildByTag(2))"), "kt.Node");
    // A null pointer becomes nil, so scripts can test the result directly.
    EXPECT_EQ(eval("parent:getChildByTag(3)"), "nil");
    // Arrays fall back to their element class, as a single result does to its declared one.
    EXPECT_EQ(eval("#parent:getChildren()"), "2");
    // Lua arrays start at 1, so element 2 is the GameLayer.
    EXPECT_EQ(eval("tolua.type(parent:getChildren()[2])"), "kt.Node");
    // Inherited functions come through the base class; the director and Ref stay apart.
    EXPECT_EQ(eval("rawequal(parent:getChildByTag(1).addChild, kt.Node.addChild)"), "true");
    // The director's class table has no retain, so scripts can't touch the director's reference
    // count.
    EXPECT_EQ(eval("kt.Director:getInstance().retain"), "nil");
    EXPECT_EQ(eval("tolua.type(kt.Director:getInstance():getScheduler())"), "kt.Scheduler");
}

TEST_F(LuaBindingsTest, RenamedFunctionsCallTheirNativeMethod)
{
    // endToLua ends the director: the next loop purges it.
    run("kt.Director:getInstance():endToLua()");
    // Ending takes effect later: the director must still exist after the script call, and the loop
    // below removes it. peekInstance is used because getInstance would create a new one.
    ASSERT_NE(Director::peekInstance(), nullptr);
    Director::getInstance()->mainLoop();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    // The plain name would need the index form in Lua, since end is a keyword, and it isn't
    // offered at all.
    EXPECT_EQ(eval("kt.Director['end']"), "nil");

    // The node's joined functions: no argument the plain method, a boolean the cleanup form.
    auto* parent = Node::create();
    auto* a = CleanupProbe::create();
    auto* b = CleanupProbe::create();
    auto* c = CleanupProbe::create();
    auto* d = CleanupProbe::create();
    parent->addChild(a);
    setGlobal("parent", parent);
    setGlobal("b", b);
    setGlobal("c", c);
    setGlobal("d", d);
    // a goes first with an explicit false, so it gets no cleanup. b is then added and removed
    // without an argument, which must send it one cleanup.
    run("parent:removeAllChildren(false) parent:addChild(b) parent:removeAllChildren()");
    EXPECT_EQ(a->cleanups, 0);
    EXPECT_EQ(b->cleanups, 1);
    // The same pair of forms seen from the child's side: c leaves without cleanup, d with it.
    run("parent:addChild(c) parent:addChild(d) c:removeFromParent(false) d:removeFromParent()");
    EXPECT_EQ(c->cleanups, 0);
    EXPECT_EQ(d->cleanups, 1);
    // Both removals really took the nodes out, so the zero for c doesn't come from a call that did
    // nothing.
    EXPECT_EQ(parent->getChildrenCount(), 0);
    // The long native names are gone from the class table, so the joined functions are the way
    // scripts reach the cleanup forms.
    EXPECT_EQ(eval("kt.Node.removeAllChildrenWithCleanup"), "nil");
    EXPECT_EQ(eval("kt.Node.removeFromParentAndCleanup"), "nil");

    // The task pool's static keeps its spelling.
    EXPECT_EQ(eval("type(kt.AsyncTaskPool.destoryInstance)"), "function");
    EXPECT_EQ(eval("kt.AsyncTaskPool.destroyInstance"), "nil");
    EXPECT_EQ(eval("type(kt.Touch.getId) .. ' ' .. tostring(kt.Touch.getID)"), "function nil");
    EXPECT_EQ(eval("type(kt.SpriteFrameCache.addSpriteFrames)"), "function");
}

// The manifest the generator wrote lists exactly what the module functions register.
TEST(LuaBindingsManifest, EqualsTheLiveClassTables)
{
    rapidjson::Document manifest;
    ASSERT_TRUE(kite::test::readJsonObject(KITE_BINDINGS_MANIFEST, manifest)) << KITE_BINDINGS_MANIFEST;

    // A bare state without the LuaEngine, so the tables hold what these calls register and nothing
    // a script or the engine added.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open(L);
    // The kt module has to come before the ktexp one: the g_typeCast checks below expect the later
    // registration to win a shared short name.
    register_all_kite(L);
    // A registration may leave values on the stack, and they are dropped so that they don't pile
    // up.
    lua_settop(L, 0);
    register_all_kite_experimental(L);
    lua_settop(L, 0);
    register_all_kite_ui(L);
    register_all_kite_experimental_video(L);
    register_all_kite_experimental_webview(L);
    register_all_kite_audio(L);
    register_all_kite_audioengine(L);
    register_all_kite_deprecated_labels(L);
    register_all_kite_studio(L);
    register_all_kite_studioloader(L);
    lua_settop(L, 0);
    // The functions of a class table: what tolua_function stored, not the metamethods nor the
    // collector tolua keeps for classes that Lua owns.
    luaL_dostring(L, "function functionsOf(t) local names = {} "
                     "for k, v in pairs(t) do "
                     "  if type(v) == 'function' and not k:find('^__') and k ~= '.collector' then "
                     "    names[#names + 1] = k end "
                     "end table.sort(names) return table.concat(names, ' ') end "
                     "function classOf(name) local m, c = name:match('^(%w+)%.(%w+)$') "
                     "  return rawget(_G, m) and rawget(_G, m)[c] end");

    const auto& classes = manifest["classes"];
    // Guards against a nearly empty manifest, for which the loop below would pass with hardly a
    // check made.
    ASSERT_GT(classes.MemberCount(), 50u);
    for (auto it = classes.MemberBegin(); it != classes.MemberEnd(); ++it) {
        const std::string luaName = it->name.GetString();
        // The set sorts the names, as table.sort does on the Lua side, so the two joined strings
        // can be compared whole.
        std::set<std::string> expected;
        for (auto f = it->value["functions"].MemberBegin(); f != it->value["functions"].MemberEnd(); ++f)
            expected.insert(f->name.GetString());
        std::string joined;
        for (const std::string& name : expected)
            joined += (joined.empty() ? "" : " ") + name;

        // functionsOf is pushed first and stays underneath while classOf is called and the
        // metatable is checked. That leaves the class table on top as the argument for the second
        // lua_call below.
        lua_getglobal(L, "functionsOf");
        lua_getglobal(L, "classOf");
        lua_pushstring(L, luaName.c_str());
        lua_call(L, 1, 1);
        ASSERT_TRUE(lua_istable(L, -1)) << luaName;
        // The base class table is the class table's metatable.
        const std::string base = it->value["base"].GetString();
        // lua_getmetatable pushes nothing when there is no metatable, so the matching pop sits
        // inside this branch.
        if (lua_getmetatable(L, -1)) {
            if (!base.empty()) {
                // tolua keeps a class table in the registry under its full Lua name. The stack now
                // holds the metatable with the base's table above it, and they must be one and the
                // same table.
                luaL_getmetatable(L, base.c_str());
                EXPECT_TRUE(lua_rawequal(L, -1, -2)) << luaName << " base " << base;
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        } else if (base.empty() || classes.HasMember(base.c_str())) {
            // Only a base that Lua never sees (kts.ProcessBase) leaves the class on its own.
            ADD_FAILURE() << luaName << " has no metatable";
        }
        // Calls functionsOf with the class table. Function and argument are replaced by the joined
        // string, and the pop after the check leaves the stack level for the next class.
        lua_call(L, 1, 1);
        EXPECT_EQ(lua_tostring(L, -1), joined) << luaName;
        lua_pop(L, 1);

        // ktexp registers after kt: a short name both share maps to the ktexp class.
        const std::string shortName = luaName.substr(luaName.find('.') + 1);
        // For "kt.TMXLayer" the short name is "TMXLayer". Since "ktexp.TMXLayer" is in the
        // manifest too, the cast entry must be that one. Where no such twin exists, the class's
        // own name is expected.
        const std::string experimental = "ktexp." + shortName;
        EXPECT_EQ(g_typeCast[shortName], classes.HasMember(experimental.c_str()) ? experimental : luaName);
    }
    // The two known cases are spelled out, so they stay checked even if the loop's rule changes.
    // Both kt classes must still be in the manifest next to their ktexp twins.
    EXPECT_EQ(g_typeCast["TMXLayer"], "ktexp.TMXLayer");
    EXPECT_EQ(g_typeCast["TMXTiledMap"], "ktexp.TMXTiledMap");
    EXPECT_TRUE(classes.HasMember("kt.TMXLayer"));
    EXPECT_TRUE(classes.HasMember("kt.TMXTiledMap"));
    EXPECT_EQ(std::string(classes["kt.TMXMapInfo"]["base"].GetString()), "") << "no Lua base";
    // Each skipped function carries its reason.
    for (const auto& skipped : manifest["skipped"].GetArray())
        EXPECT_GT(std::string(skipped["reason"].GetString()).size(), 0u);
    lua_close(L);
}

// The editor module holds the armature, timeline, old action and scene reader classes of the module table's kts
// list, no others; the two players derive from a base that Lua never sees.
TEST(LuaBindingsManifest, StudioClassesComeFromTheKtsList)
{
    // Works on the manifest alone and needs no Lua state.
    rapidjson::Document manifest;
    ASSERT_TRUE(kite::test::readJsonObject(KITE_BINDINGS_MANIFEST, manifest)) << KITE_BINDINGS_MANIFEST;
    // The permitted names, which are more than the bound ones: CustomGUIReader is in this list but
    // not in the expected set below.
    const std::set<std::string> ktsList = {"ActionFadeFrame",
                                           "ActionFrame",
                                           "ActionManagerEx",
                                           "ActionMoveFrame",
                                           "ActionObject",
                                           "ActionRotationFrame",
                                           "ActionScaleFrame",
                                           "ActionTimeline",
                                           "ActionTimelineCache",
                                           "ActionTimelineData",
                                           "ActionTimelineNode",
                                           "ActionTintFrame",
                                           "AlphaFrame",
                                           "AnchorPointFrame",
                                           "AnimationData",
                                           "Armature",
                                           "ArmatureAnimation",
                                           "ArmatureData",
                                           "ArmatureDataManager",
                                           "ArmatureDisplayData",
                                           "BaseData",
                                           "BatchNode",
                                           "BlendFuncFrame",
                                           "Bone",
                                           "BoneData",
                                           "ColorFrame",
                                           "ComAttribute",
                                           "ComAudio",
                                           "ComController",
                                           "ComRender",
                                           "ContourData",
                                           "CustomGUIReader",
                                           "DisplayData",
                                           "DisplayManager",
                                           "EventFrame",
                                           "Frame",
                                           "FrameData",
                                           "GUIReader",
                                           "InnerActionFrame",
                                           "MovementBoneData",
                                           "MovementData",
                                           "ParticleDisplayData",
                                           "PositionFrame",
                                           "RotationFrame",
                                           "RotationSkewFrame",
                                           "ScaleFrame",
                                           "SceneReader",
                                           "SkewFrame",
                                           "Skin",
                                           "SpriteDisplayData",
                                           "TextureData",
                                           "TextureFrame",
                                           "Timeline",
                                           "Tween",
                                           "VisibleFrame",
                                           "ZOrderFrame"};
    // A set drops duplicates, so the size also shows that no name was entered twice.
    ASSERT_EQ(ktsList.size(), 56u);
    const std::set<std::string> armatureClasses = {"AnimationData",
                                                   "Armature",
                                                   "ArmatureAnimation",
                                                   "ArmatureData",
                                                   "ArmatureDataManager",
                                                   "ArmatureDisplayData",
                                                   "BaseData",
                                                   "BatchNode",
                                                   "Bone",
                                                   "BoneData",
                                                   "ContourData",
                                                   "DisplayData",
                                                   "DisplayManager",
                                                   "FrameData",
                                                   "MovementBoneData",
                                                   "MovementData",
                                                   "ParticleDisplayData",
                                                   "Skin",
                                                   "SpriteDisplayData",
                                                   "TextureData",
                                                   "Tween"};
    const std::set<std::string> timelineClasses = {"ActionTimeline",     "ActionTimelineCache",
                                                   "ActionTimelineData", "ActionTimelineNode",
                                                   "Timeline",           "Frame",
                                                   "VisibleFrame",       "TextureFrame",
                                                   "RotationFrame",      "SkewFrame",
                                                   "RotationSkewFrame",  "PositionFrame",
                                                   "ScaleFrame",         "AnchorPointFrame",
                                                   "InnerActionFrame",   "ColorFrame",
                                                   "AlphaFrame",         "EventFrame",
                                                   "ZOrderFrame",        "BlendFuncFrame"};
    // The expected set is put together by group, because the groups are used again below for their
    // base classes. It comes to 21 armature, 20 timeline, 10 action and reader, and 4 component
    // classes: 55, one less than the list.
    std::set<std::string> expected = armatureClasses;
    expected.insert(timelineClasses.begin(), timelineClasses.end());
    expected.insert({"GUIReader", "ActionManagerEx", "ActionObject", "ActionFrame", "ActionMoveFrame",
                     "ActionScaleFrame", "ActionRotationFrame", "ActionFadeFrame", "ActionTintFrame", "SceneReader"});
    const std::set<std::string> componentClasses = {"ComRender", "ComAudio", "ComAttribute", "ComController"};
    expected.insert(componentClasses.begin(), componentClasses.end());
    std::set<std::string> bound;
    const auto& classes = manifest["classes"];
    for (auto it = classes.MemberBegin(); it != classes.MemberEnd(); ++it) {
        const std::string luaName = it->name.GetString();
        // rfind with position 0 can match at the start alone, so this is a prefix test. It skips
        // the classes of the other modules, and the substr below cuts off the four characters of
        // "kts.".
        if (luaName.rfind("kts.", 0) != 0)
            continue;
        const std::string shortName = luaName.substr(4);
        // Reports a class outside the list by its name. The equality after the loop then also
        // catches a class that is missing.
        EXPECT_TRUE(ktsList.count(shortName)) << luaName << " is not in the kts list";
        bound.insert(shortName);
    }
    EXPECT_EQ(bound, expected);
    // The manifest names the native base even though that class isn't bound. This is the case in
    // which the live table comparison accepts a class without a metatable.
    for (const char* player : {"kts.ArmatureAnimation", "kts.Tween"})
        EXPECT_STREQ(classes[player]["base"].GetString(), "kts.ProcessBase") << player;
    EXPECT_FALSE(classes.HasMember("kts.ProcessBase"));
    EXPECT_STREQ(classes["kts.Armature"]["base"].GetString(), "kt.Node");
    EXPECT_STREQ(classes["kts.BoneData"]["base"].GetString(), "kts.BaseData");
    EXPECT_STREQ(classes["kts.Skin"]["base"].GetString(), "kt.Sprite");
    for (const std::string& name : componentClasses)
        EXPECT_STREQ(classes[("kts." + name).c_str()]["base"].GetString(), "kt.Component") << name;
    // The timeline classes: the cache has no Lua base, every frame kind derives from kts.Frame.
    EXPECT_STREQ(classes["kts.ActionTimelineCache"]["base"].GetString(), "");
    EXPECT_STREQ(classes["kts.SceneReader"]["base"].GetString(), "");
    EXPECT_STREQ(classes["kts.ActionTimeline"]["base"].GetString(), "kt.Action");
    EXPECT_STREQ(classes["kts.ActionTimelineNode"]["base"].GetString(), "kt.Node");
    EXPECT_STREQ(classes["kts.RotationSkewFrame"]["base"].GetString(), "kts.SkewFrame");
    for (const std::string& name : timelineClasses) {
        // Picks the names that end in "Frame". The size test leaves out Frame itself, which can't
        // be its own base, and RotationSkewFrame is left out because it derives from
        // kts.SkewFrame, as checked above. For "SkewFrame", with 9 letters, the comparison starts
        // at position 4.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, "Frame") == 0 && name != "RotationSkewFrame") {
            EXPECT_STREQ(classes[("kts." + name).c_str()]["base"].GetString(), "kts.Frame") << name;
        }
    }
}

// The generated method table row by row: every class it lists, with exactly its functions.
TEST(LuaBindingsManifest, FixedRowsListExactlyTheirFunctions)
{
    // Registers the generated modules alone, without the hand-written audio entry, so
    // ktexp.AudioEngine has no setFinishCallback in its row here.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open(L);
    register_all_kite(L);
    register_all_kite_experimental(L);
    register_all_kite_audio(L);
    register_all_kite_audioengine(L);
    lua_settop(L, 0);
    luaL_dostring(L, "function functionsOf(t) local names = {} "
                     "for k, v in pairs(t) do "
                     "  if type(v) == 'function' and not k:find('^__') and k ~= '.collector' then "
                     "    names[#names + 1] = k end "
                     "end table.sort(names) return table.concat(names, ' ') end");
    // A name without a dot stands for a class in kt. A row lists the class's own functions in
    // sorted order and leaves out inherited ones, so FlipX has create alone. An empty text means
    // that the class table exists but has no function of its own. Adding a function to the
    // bindings means adding it here in its sorted place and raising the total below.
    const std::pair<const char*, const char*> rows[] = {
        {"Action", "clone getOriginalTarget getTag getTarget isDone reverse setOriginalTarget setTag setTarget "
                   "startWithTarget step stop update"},
        {"ActionInterval", "getAmplitudeRate getElapsed setAmplitudeRate"},
        {"ActionManager", "addAction getActionByTag getNumberOfRunningActionsInTarget new pauseAllRunningActions "
                          "pauseTarget removeAction removeActionByTag removeAllActions removeAllActionsByTag "
                          "removeAllActionsFromTarget resumeTarget resumeTargets update"},
        {"ActionInstant", ""},
        {"CallFunc", "execute getTargetCallback setTargetCallback"},
        {"FlipX", "create"},
        {"FlipY", "create"},
        {"Hide", "create"},
        {"Place", "create"},
        {"RemoveSelf", "create"},
        {"Show", "create"},
        {"ToggleVisibility", "create"},
        {"ActionCamera", "getCenter getEye getUp new setCenter setEye setUp"},
        {"ActionEase", "getInnerAction"},
        {"ActionTween", "create"},
        {"Animate", "create getAnimation setAnimation"},
        {"BezierBy", ""},
        {"BezierTo", ""},
        {"Blink", "create"},
        {"CardinalSplineBy", "new"},
        {"CardinalSplineTo", "getPoints initWithDuration new updatePosition"},
        {"CatmullRomBy", "initWithDuration"},
        {"CatmullRomTo", "initWithDuration"},
        {"DelayTime", "create"},
        {"EaseBackIn", "create"},
        {"EaseBackInOut", "create"},
        {"EaseBackOut", "create"},
        {"EaseBezierAction", "create setBezierParamer"},
        {"EaseBounce", ""},
        {"EaseBounceIn", "create"},
        {"EaseBounceInOut", "create"},
        {"EaseBounceOut", "create"},
        {"EaseCircleActionIn", "create"},
        {"EaseCircleActionInOut", "create"},
        {"EaseCircleActionOut", "create"},
        {"EaseCubicActionIn", "create"},
        {"EaseCubicActionInOut", "create"},
        {"EaseCubicActionOut", "create"},
        {"EaseElastic", "getPeriod setPeriod"},
        {"EaseElasticIn", "create"},
        {"EaseElasticInOut", "create"},
        {"EaseElasticOut", "create"},
        {"EaseExponentialIn", "create"},
        {"EaseExponentialInOut", "create"},
        {"EaseExponentialOut", "create"},
        {"EaseIn", "create"},
        {"EaseInOut", "create"},
        {"EaseOut", "create"},
        {"EaseQuadraticActionIn", "create"},
        {"EaseQuadraticActionInOut", "create"},
        {"EaseQuadraticActionOut", "create"},
        {"EaseQuarticActionIn", "create"},
        {"EaseQuarticActionInOut", "create"},
        {"EaseQuarticActionOut", "create"},
        {"EaseQuinticActionIn", "create"},
        {"EaseQuinticActionInOut", "create"},
        {"EaseQuinticActionOut", "create"},
        {"EaseRateAction", "getRate setRate"},
        {"EaseSineIn", "create"},
        {"EaseSineInOut", "create"},
        {"EaseSineOut", "create"},
        {"FadeIn", "create setReverseAction"},
        {"FadeOut", "create setReverseAction"},
        {"FadeTo", "create"},
        {"Follow", "create isBoundarySet setBoundarySet"},
        {"JumpBy", "create"},
        {"JumpTo", "create"},
        {"MoveBy", "create"},
        {"MoveTo", "create"},
        {"OrbitCamera", "create"},
        {"ProgressFromTo", "create"},
        {"ProgressTo", "create"},
        {"Repeat", "create getInnerAction setInnerAction"},
        {"RepeatForever", "create getInnerAction setInnerAction"},
        {"RotateBy", "create"},
        {"RotateTo", "create"},
        {"ScaleBy", "create"},
        {"ScaleTo", "create"},
        {"Sequence", ""},
        {"SkewBy", "create"},
        {"SkewTo", "create"},
        {"Spawn", ""},
        {"Speed", "create getInnerAction getSpeed setInnerAction setSpeed"},
        {"TargetedAction", "create getForcedTarget setForcedTarget"},
        {"TintBy", "create"},
        {"TintTo", "create"},
        {"EventAcceleration", ""},
        {"EventListenerAcceleration", ""},
        {"EventListenerCustom", ""},
        {"EventListenerFocus", ""},
        {"EventListenerKeyboard", ""},
        {"EventListenerMouse", ""},
        {"EventListenerTouchAllAtOnce", ""},
        {"MenuItemAtlasFont", ""},
        // Grid effects and transitions.
        {"FadeOutBLTiles", "create"},
        {"FadeOutDownTiles", "create"},
        {"FadeOutTRTiles", "create testFunc transformTile turnOffTile turnOnTile"},
        {"FadeOutUpTiles", "create"},
        {"FlipX3D", "create"},
        {"FlipY3D", "create"},
        {"Grid3DAction", ""},
        {"GridAction", "getGrid"},
        {"JumpTiles3D", "create getAmplitude getAmplitudeRate setAmplitude setAmplitudeRate"},
        {"Lens3D", "create getLensEffect getPosition setConcave setLensEffect setPosition"},
        {"Liquid", "create getAmplitude getAmplitudeRate setAmplitude setAmplitudeRate"},
        {"PageTurn3D", "create"},
        {"ReuseGrid", "create"},
        {"Ripple3D", "create getAmplitude getAmplitudeRate getPosition setAmplitude setAmplitudeRate setPosition"},
        {"Shaky3D", "create"},
        {"ShakyTiles3D", "create"},
        {"ShatteredTiles3D", "create"},
        {"ShuffleTiles", "create getDelta"},
        {"SplitCols", "create"},
        {"SplitRows", "create"},
        {"StopGrid", "create"},
        {"TiledGrid3DAction", ""},
        {"TransitionCrossFade", "create"},
        {"TransitionEaseScene", "easeActionWithAction"},
        {"TransitionFade", "create"},
        {"TransitionFadeBL", "create"},
        {"TransitionFadeDown", "create"},
        {"TransitionFadeTR", "actionWithSize create easeActionWithAction"},
        {"TransitionFadeUp", "create"},
        {"TransitionFlipAngular", "create"},
        {"TransitionFlipX", "create"},
        {"TransitionFlipY", "create"},
        {"TransitionJumpZoom", "create"},
        {"TransitionMoveInB", "create"},
        {"TransitionMoveInL", "action create easeActionWithAction"},
        {"TransitionMoveInR", "create"},
        {"TransitionMoveInT", "create"},
        {"TransitionPageTurn", "actionWithSize create initWithDuration"},
        {"TransitionProgress", "create"},
        {"TransitionProgressHorizontal", "create"},
        {"TransitionProgressInOut", "create"},
        {"TransitionProgressOutIn", "create"},
        {"TransitionProgressRadialCCW", "create"},
        {"TransitionProgressRadialCW", "create"},
        {"TransitionProgressVertical", "create"},
        {"TransitionRotoZoom", "create"},
        {"TransitionScene", "create finish getDuration getInScene hideOutShowIn"},
        {"TransitionSceneOriented", "create"},
        {"TransitionShrinkGrow", "create easeActionWithAction"},
        {"TransitionSlideInB", "create"},
        {"TransitionSlideInL", "action create easeActionWithAction"},
        {"TransitionSlideInR", "create"},
        {"TransitionSlideInT", "create"},
        {"TransitionSplitCols", "action create easeActionWithAction"},
        {"TransitionSplitRows", "create"},
        {"TransitionTurnOffTiles", "create easeActionWithAction"},
        {"TransitionZoomFlipAngular", "create"},
        {"TransitionZoomFlipX", "create"},
        {"TransitionZoomFlipY", "create"},
        {"TurnOffTiles", "create turnOffTile turnOnTile"},
        {"Twirl", "create getAmplitude getAmplitudeRate getPosition setAmplitude setAmplitudeRate setPosition"},
        {"Waves", "create getAmplitude getAmplitudeRate setAmplitude setAmplitudeRate"},
        {"Waves3D", "create getAmplitude getAmplitudeRate setAmplitude setAmplitudeRate"},
        {"WavesTiles3D", "create getAmplitude getAmplitudeRate setAmplitude setAmplitudeRate"},
        // Grids and the progress timer: only the listed functions reach scripts.
        {"Grid3D", "create getNeedDepthTestForBlit new setNeedDepthTestForBlit"},
        {"GridBase", "afterBlit afterDraw beforeBlit beforeDraw blit calculateVertexPoints create getGridSize "
                     "getReuseGrid getStep initWithSize isActive isTextureFlipped reuse set2DProjection setActive "
                     "setGridSize setReuseGrid setStep setTextureFlipped"},
        {"ProgressTimer", "create getBarChangeRate getMidpoint getPercentage getSprite getType isReverseDirection "
                          "setBarChangeRate setMidpoint setPercentage setReverseDirection setSprite setType"},
        {"TiledGrid3D", "create new"},
        // Audio, in both modules.
        {"SimpleAudioEngine",
         "destroyInstance getEffectsVolume getInstance getMusicVolume isMusicPlaying pauseAllEffects pauseEffect "
         "pauseMusic playEffect playMusic preloadEffect preloadMusic resumeAllEffects resumeEffect resumeMusic "
         "rewindMusic setEffectsVolume setMusicVolume stopAllEffects stopEffect stopMusic unloadEffect willPlayMusic"},
        {"ktexp.AudioEngine",
         "end getCurrentTime getDefaultProfile getDuration getMaxAudioInstance getProfile getState getVolume isLoop "
         "lazyInit pause pauseAll play2d resume resumeAll setCurrentTime setLoop setMaxAudioInstance setVolume stop "
         "stopAll uncache uncacheAll"},
        {"ktexp.AudioProfile", "new"},
    };
    // Every row of the table: its 149 classes with 345 functions, and the 16 classes that get no
    // generated function.
    size_t functionCount = 0;
    // Reading words with >> skips blanks of any length and gives nothing for an empty row, so
    // those rows add 0.
    for (const auto& row : rows) {
        std::stringstream words(row.second);
        std::string word;
        while (words >> word)
            ++functionCount;
    }
    // The totals catch a row or a function that is dropped from the table and from the bindings
    // together, which the comparisons below wouldn't notice.
    EXPECT_EQ(std::size(rows), 149u + 16u);
    EXPECT_EQ(functionCount, 345u);
    // Not a row of the table: the char-map label keeps its create under the name scripts know.
    const std::pair<const char*, const char*> others[] = {
        {"LabelAtlas", "_create getString initWithString setString"},
    };
    // Each of these classes is in the manifest, with the same functions.
    rapidjson::Document manifest;
    ASSERT_TRUE(kite::test::readJsonObject(KITE_BINDINGS_MANIFEST, manifest)) << KITE_BINDINGS_MANIFEST;
    const auto& classes = manifest["classes"];
    // The extra row joins after the totals were taken, so it gets the same checks without changing
    // them.
    std::vector<std::pair<const char*, const char*>> all(std::begin(rows), std::end(rows));
    all.insert(all.end(), std::begin(others), std::end(others));
    // "FlipX" becomes "kt.FlipX", while "ktexp.AudioEngine" already has its dot and stays as it
    // is.
    auto luaNameOf = [](const char* name) { return std::string(std::strchr(name, '.') ? "" : "kt.") + name; };
    for (const auto& row : all) {
        const std::string luaName = luaNameOf(row.first);
        // Has to stop the test here: indexing a rapidjson object by a missing name, as done below,
        // is not allowed.
        ASSERT_TRUE(classes.HasMember(luaName.c_str())) << luaName;
        // The set brings the manifest's functions into the order used in the rows, whatever order
        // the file has them in.
        std::set<std::string> sorted;
        const auto& functions = classes[luaName.c_str()]["functions"];
        for (auto f = functions.MemberBegin(); f != functions.MemberEnd(); ++f)
            sorted.insert(f->name.GetString());
        std::string joined;
        for (const std::string& word : sorted)
            joined += (joined.empty() ? "" : " ") + word;
        EXPECT_EQ(joined, row.second) << luaName << " in the manifest";
    }
    for (const auto& row : all) {
        // A class table that doesn't exist makes functionsOf raise on nil, and the assertion then
        // prints Lua's message.
        const std::string code = "return functionsOf(" + luaNameOf(row.first) + ")";
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
        EXPECT_STREQ(lua_tostring(L, -1), row.second) << row.first;
        // Removes the result string once it has been compared, so the next class starts with an
        // empty stack.
        lua_settop(L, 0);
    }
    lua_close(L);
}

// Sprite creation forms need the GL view for their textures.
class LuaSpriteBindingsTest : public test::HeadlessDirectorFixture
{
protected:
    LuaSpriteBindingsTest() : HeadlessDirectorFixture("lua-sprite", 32, 32) {}
};

TEST_F(LuaSpriteBindingsTest, CreateFormsPickTheFileAndTheRect)
{
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->luaState();
    const std::string file = std::string(KITE_TEST_FIXTURES) + "/images/gradient.png";
    // The path goes in as a global instead of being pasted into the chunk, so backslashes or
    // quotes in it need no escaping.
    lua_pushstring(L, file.c_str());
    lua_setglobal(L, "file");
    // The chunk's five results land at stack positions 1 to 5, which the checks below read by
    // number. This relies on the stack being empty beforehand.
    ASSERT_EQ(luaL_dostring(L, "plain = kt.Sprite:create() "
                               "whole = kt.Sprite:create(file) "
                               "part = kt.Sprite:create(file, {x = 2, y = 2, width = 3, height = 5}) "
                               "missing = kt.Sprite:create('no-such-file.png') "
                               "return tolua.type(plain), whole:getContentSize().width, "
                               "part:getContentSize().width, part:getContentSize().height, missing"),
              0)
        << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, 1), "kt.Sprite");
    // Without a rect the sprite takes the size of the whole picture, which is 8 wide. With one it
    // takes the rect's own 3 by 5.
    EXPECT_EQ(lua_tonumber(L, 2), 8);
    EXPECT_EQ(lua_tonumber(L, 3), 3);
    EXPECT_EQ(lua_tonumber(L, 4), 5);
    // A file that can't be found gives nil and raises no error, so a script has to test the result
    // before using it.
    EXPECT_TRUE(lua_isnil(L, 5));
    // The state is shared with the engine, so the results are removed before the test ends.
    lua_settop(L, 0);
}

} // namespace
