/*
 * Checks that a Lua function attached to an action is called with the action's target, and that a
 * clone gets a handler of its own. The fixture supplies a fresh manager, node and global calls
 * table for each test. makeAction registers a recorder function under the action's address,
 * runOnce drives the action through the manager, and the tests then compare the dumped table.
 */
#include <gtest/gtest.h>

#include "lua.hpp"

#include "LuaTestSupport.h"
#include "2d/ActionManager.h"
#include "base/AutoreleasePool.h"
#include "lua/bind/2d/LuaCallFunc.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"

using namespace kite;
using kite::test::LuaNode;
using kite::test::LuaTest;
using HandlerType = ScriptHandlerMgr::HandlerType;

namespace {

class LuaCallFuncTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        manager = new ActionManager();
        node = new LuaNode();
        run("calls = {}");
    }
    void TearDown() override
    {
        // Destroying an action releases its Lua handler id, so the manager and the pool give up
        // their actions before the base TearDown runs.
        manager->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        node->release();
        LuaTest::TearDown();
    }

    // What the script binding builds: the action's own CallFunc handler called with the target.
    LuaCallFunc* makeAction(const char* tag)
    {
        // The handler is looked up by self when the action fires, not captured, so a clone sharing
        // this lambda finds its own id.
        LuaCallFunc* action = LuaCallFunc::create([this](void* self, Node* target) {
            const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(self, HandlerType::CallFunc);
            if (!handler)
                return;
            stack->pushObject(target, "kt.Node");
            stack->executeFunctionByHandler(handler, 1);
            stack->clean();
        });
        // Tag "a" records "aN" when a node arrives and "a-" when the argument is nil.
        run(std::string("function recorder(node) calls[#calls + 1] = '") + tag + "' .. (node and 'N' or '-') end");
        lua_getglobal(L, "recorder");
        // The reference is taken while the function is still on top of the stack; the pop then
        // drops only the stack's copy.
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        ScriptHandlerMgr::getInstance()->addObjectHandler(action, handler, HandlerType::CallFunc);
        // Scripts make these actions, so each has been pushed to Lua once.
        stack->pushObject(action, "kt.Ref");
        stack->clean();
        return action;
    }
    void runOnce(Action* action)
    {
        manager->addAction(action, node, false);
        manager->update(0.016f);
    }

    ActionManager* manager = nullptr;
    Node* node = nullptr;
};

TEST_F(LuaCallFuncTest, RunsTheLuaFunctionWithItsTarget)
{
    runOnce(makeAction("a"));
    EXPECT_EQ(dump("calls"), "{[1]=\"aN\"}");
}

TEST_F(LuaCallFuncTest, CloneOwnsItsOwnHandler)
{
    LuaCallFunc* original = makeAction("a");
    // This reference carries the original through the pool clear below, so the later release is
    // what destroys it.
    original->retain();
    LuaCallFunc* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    copy->retain();
    auto* handlers = ScriptHandlerMgr::getInstance();
    const int originalId = handlers->getObjectHandler(original, HandlerType::CallFunc);
    const int copyId = handlers->getObjectHandler(copy, HandlerType::CallFunc);
    EXPECT_NE(copyId, 0);
    EXPECT_NE(copyId, originalId);

    // Destroying the original releases its id only; the clone still reaches the function.
    PoolManager::getInstance()->getCurrentPool()->clear();
    original->release();
    EXPECT_FALSE(stack->pushFunctionByHandler(originalId));
    stack->clean();
    runOnce(copy);
    EXPECT_EQ(dump("calls"), "{[1]=\"aN\"}");
    copy->release();
}

TEST_F(LuaCallFuncTest, CloneWithoutAHandlerIsNull)
{
    LuaCallFunc* action = makeAction("a");
    ScriptHandlerMgr::getInstance()->removeObjectHandler(action, HandlerType::CallFunc);
    EXPECT_EQ(action->clone(), nullptr);

    // With no function of its own it falls back to the plain call-function behaviour.
    LuaCallFunc* empty = LuaCallFunc::create(nullptr);
    runOnce(empty);
    EXPECT_EQ(dump("calls"), "{}");
}

} // namespace
