/*
 * Exercises the manager that ties Lua function ids to objects under a handler type, first through
 * its C++ calls and then through the ScriptHandlerMgr table in Lua. The C++ tests use plain
 * addresses as objects and ask the Lua stack whether an id still resolves, which shows when a
 * function was released. The script tests use a real node, send it node events and read the
 * results back from Lua globals. The manager is a shared instance, so entries must be removed
 * before a test ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "lua.hpp"

#include "LuaTestSupport.h"
#include "base/ScriptEngineManager.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"

using namespace kite;
using kite::test::LuaNode;
using kite::test::LuaTest;
using HandlerType = ScriptHandlerMgr::HandlerType;

namespace {

class LuaScriptHandlerMgrTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        manager = ScriptHandlerMgr::getInstance();
    }
    // Entries are dropped before the base fixture is torn down, so none of these addresses stays
    // in the shared manager for a later test. This covers addresses handed out by object(); tests
    // with a real node clear its handlers themselves.
    void TearDown() override
    {
        for (void* object : objects)
            manager->removeObjectAllHandlers(object);
        LuaTest::TearDown();
    }
    // A fresh function id; the function returns its tag.
    int newHandler(const std::string& tag)
    {
        // The global is overwritten on each call, but every run creates a new function value, so
        // earlier ids keep pointing at their own functions.
        run("function tagged() return '" + tag + "' end");
        lua_getglobal(L, "tagged");
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return handler;
    }
    // True while the id still resolves to a Lua function. It empties the whole Lua stack
    // afterwards, so nothing a caller needs may be left on it.
    bool holdsFunction(int handler)
    {
        const bool found = stack->pushFunctionByHandler(handler);
        lua_settop(L, 0);
        return found;
    }
    // Gives an address that serves purely as a key; the test stores nothing behind it. The index
    // must stay below 8, the size of slots.
    void* object(int index)
    {
        void* address = &slots[index];
        objects.push_back(address);
        return address;
    }

    ScriptHandlerMgr* manager = nullptr;
    char slots[8] = {};
    std::vector<void*> objects;
};

TEST_F(LuaScriptHandlerMgrTest, ASecondHandlerOfATypeReplacesAndReleasesTheFirst)
{
    void* node = object(0);
    const int first = newHandler("first");
    const int second = newHandler("second");
    manager->addObjectHandler(node, first, HandlerType::Node);
    manager->addObjectHandler(node, second, HandlerType::Node);
    EXPECT_EQ(manager->getObjectHandler(node, HandlerType::Node), second);
    // Replacing a handler must release the old id too, or the function would stay referenced in
    // Lua with nothing left to remove it.
    EXPECT_FALSE(holdsFunction(first));
    EXPECT_TRUE(holdsFunction(second));

    // A null object is ignored when adding, and a lookup that finds nothing gives 0, for null as
    // well as for an object without handlers.
    manager->addObjectHandler(nullptr, newHandler("lost"), HandlerType::Node);
    EXPECT_EQ(manager->getObjectHandler(nullptr, HandlerType::Node), 0);
    EXPECT_EQ(manager->getObjectHandler(object(1), HandlerType::Node), 0);
}

TEST_F(LuaScriptHandlerMgrTest, CustomTypesContinueFromTheLastPair)
{
    void* fresh = object(0);
    // With no pairs in the list the custom types start at 10000; after that each new type is the
    // type of the last pair plus one.
    EXPECT_EQ(static_cast<int>(manager->addCustomHandler(fresh, newHandler("a"))), 10000);
    EXPECT_EQ(static_cast<int>(manager->addCustomHandler(fresh, newHandler("b"))), 10001);
    EXPECT_EQ(static_cast<int>(manager->addCustomHandler(fresh, newHandler("c"))), 10002);

    void* node = object(1);
    manager->addObjectHandler(node, newHandler("node"), HandlerType::Node);
    // The last pair has type Node, which is 0, so the custom type becomes 0 + 1 = 1 and not 10000.
    EXPECT_EQ(static_cast<int>(manager->addCustomHandler(node, newHandler("custom"))), 1);

    // (1, h7), (0, h8), then a custom pair repeats type 1: lookups and removal take the first.
    void* mixed = object(2);
    const int h7 = newHandler("seven");
    const int h8 = newHandler("eight");
    const int h9 = newHandler("nine");
    manager->addObjectHandler(mixed, h7, HandlerType::MenuClicked);
    manager->addObjectHandler(mixed, h8, HandlerType::Node);
    // The last pair is (0, h8), so the new type is 1, the same number as MenuClicked. The list now
    // holds (1, h7), (0, h8), (1, h9).
    EXPECT_EQ(manager->addCustomHandler(mixed, h9), HandlerType::MenuClicked);
    EXPECT_EQ(manager->getObjectHandler(mixed, HandlerType::MenuClicked), h7);
    manager->removeObjectHandler(mixed, HandlerType::MenuClicked);
    // Removal took just the first pair of type 1, so the lookup now reaches h9.
    EXPECT_EQ(manager->getObjectHandler(mixed, HandlerType::MenuClicked), h9);
    EXPECT_FALSE(holdsFunction(h7));

    // A list emptied by removals starts the custom types over.
    void* emptied = object(3);
    manager->addObjectHandler(emptied, newHandler("only"), HandlerType::Node);
    manager->removeObjectHandler(emptied, HandlerType::Node);
    EXPECT_EQ(static_cast<int>(manager->addCustomHandler(emptied, newHandler("again"))), 10000);
}

TEST_F(LuaScriptHandlerMgrTest, RemovingAllHandlersReleasesEveryId)
{
    void* node = object(0);
    const int a = newHandler("a");
    const int b = newHandler("b");
    manager->addObjectHandler(node, a, HandlerType::Node);
    manager->addCustomHandler(node, b);
    manager->removeObjectAllHandlers(node);
    EXPECT_FALSE(holdsFunction(a));
    EXPECT_FALSE(holdsFunction(b));
    EXPECT_EQ(manager->getObjectHandler(node, HandlerType::Node), 0);
    // A leftover Node pair would have given 1 here; 10000 shows that the list is empty again.
    EXPECT_EQ(static_cast<int>(manager->addCustomHandler(node, newHandler("c"))), 10000) << "the entry went";
    // Removing from null or from an object that was never registered has no result to check; the
    // calls just have to return.
    manager->removeObjectAllHandlers(nullptr);
    manager->removeObjectHandler(object(5), HandlerType::Node);
}

TEST_F(LuaScriptHandlerMgrTest, ScriptsRegisterHandlersThatNodeEventsCall)
{
    auto* node = new LuaNode();
    stack->pushObject(node, "kt.Node");
    lua_setglobal(L, "node");
    // The last argument is the handler type as a number, 0 for Node, and the registration returns
    // that type to the script.
    run("events = {} "
        "result = ScriptHandlerMgr:getInstance():registerScriptHandler(node, function(name) "
        "events[#events + 1] = name end, 0)");
    EXPECT_EQ(dump("result"), "0");

    ScriptEngineManager::sendNodeEventToLua(node, kNodeOnEnter);
    ScriptEngineManager::sendNodeEventToLua(node, kNodeOnEnterTransitionDidFinish);
    EXPECT_EQ(dump("events"), R"({[1]="enter",[2]="enterTransitionFinish"})");

    run("kept = ScriptHandlerMgr:getInstance():unregisterScriptHandler(node, 0)");
    EXPECT_EQ(dump("kept"), "0");
    ScriptEngineManager::sendNodeEventToLua(node, kNodeOnExit);
    // The exit event comes after the handler was unregistered, so the list keeps its two earlier
    // names.
    EXPECT_EQ(dump("#events"), "2");

    // removeObjectAllHandlers hands back the object it was given, and rawequal checks that it is
    // the same Lua value and not a second wrapper.
    run("ScriptHandlerMgr:getInstance():registerScriptHandler(node, function() end, 0) "
        "same = ScriptHandlerMgr:getInstance():removeObjectAllHandlers(node)");
    EXPECT_EQ(dump("rawequal(same, node)"), "true");
    EXPECT_EQ(manager->getObjectHandler(node, HandlerType::Node), 0);
    // The node was made with new, so the test gives up its own reference once Lua and the manager
    // are done with it.
    node->release();
}

TEST_F(LuaScriptHandlerMgrTest, WrongArgumentsRaiseTheFunctionsErrors)
{
    auto* node = new LuaNode();
    stack->pushObject(node, "kt.Node");
    lua_setglobal(L, "node");
    run("mgr = ScriptHandlerMgr:getInstance()");
    // Each call breaks one rule of its function: an argument too many, or a value of the wrong
    // type for the object, the function or the handler type.
    const struct
    {
        const char* call;
        const char* text;
    } cases[] = {
        {"ScriptHandlerMgr.getInstance(1)", "error in function 'getInstance'."},
        {"mgr:registerScriptHandler(node, 'not a function', 0)", "error in function 'registerScriptHandler'."},
        {"mgr:registerScriptHandler({}, function() end, 0)", "error in function 'registerScriptHandler'."},
        {"mgr:registerScriptHandler(node, function() end, 0, 'extra')", "error in function 'registerScriptHandler'."},
        {"mgr:unregisterScriptHandler(node, 'x')", "error in function 'unregisterScriptHandler'."},
        {"mgr:removeObjectAllHandlers(5)", "error in function 'removeObjectAllHandlers'."},
    };
    for (const auto& c : cases) {
        // pcall returns false and the error message, and select(2, ...) keeps the message. The
        // text is searched, not compared whole, because more may surround it.
        const std::string message = dump(std::string("select(2, pcall(function() return ") + c.call + " end))");
        EXPECT_NE(message.find(c.text), std::string::npos) << c.call << " -> " << message;
    }
    // None of the failed registrations may have left a handler behind, including the one whose
    // first three arguments were right.
    EXPECT_EQ(manager->getObjectHandler(node, HandlerType::Node), 0);
    node->release();
}

} // namespace
