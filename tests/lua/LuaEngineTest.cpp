#include <gtest/gtest.h>

#include <string>

#include "lua.hpp"

#include "LuaTestSupport.h"
#include "base/EventCustom.h"
#include "base/KtArrayObject.h"
#include "base/KtNotificationCenter.h"
#include "base/NotificationObserver.h"
#include "base/ScriptEngineManager.h"
#include "lua/LuaEngine.h"
#include "lua/LuaEventData.h"
#include "lua/LuaStack.h"
#include "lua/ScriptHandlerMgr.h"
#include "lua/ToluaFix.h"

using namespace kite;
using kite::test::LuaLayer;
using kite::test::LuaNode;
using kite::test::LuaSprite;
using kite::test::LuaTest;
using HandlerType = ScriptHandlerMgr::HandlerType;

namespace {

// Lua handlers that record their arguments in the global table calls.
class LuaEngineTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        run("calls = {} "
            "function recorder(result) return function(...) calls[#calls + 1] = {...} return result end end");
    }
    void TearDown() override
    {
        for (void* object : attached)
            ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
        LuaTest::TearDown();
    }
    // A recording handler that returns result.
    int recorder(int result = 1)
    {
        run("pending = recorder(" + std::to_string(result) + ")");
        lua_getglobal(L, "pending");
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return handler;
    }
    void attach(void* object, HandlerType type, int result = 1)
    {
        ScriptHandlerMgr::getInstance()->addObjectHandler(object, recorder(result), type);
        attached.push_back(object);
    }
    std::string calls() { return dump("calls"); }
    static std::string id(Ref* object) { return std::to_string(object->objectId); }

    std::vector<void*> attached;
};

TEST_F(LuaEngineTest, NodeEventsCallTheNodeHandlerWithTheActionName)
{
    auto* node = new LuaNode();
    auto* silent = new LuaNode();
    ScriptEngineManager::sendNodeEventToLua(silent, kNodeOnEnter);
    attach(node, HandlerType::Node);
    for (int action : std::initializer_list<int>{kNodeOnEnter, kNodeOnEnterTransitionDidFinish,
                                                 kNodeOnExitTransitionDidStart, kNodeOnExit, kNodeOnCleanup, 7})
        ScriptEngineManager::sendNodeEventToLua(node, action);
    EXPECT_EQ(calls(), R"({[1]={[1]="enter"},[2]={[1]="enterTransitionFinish"},[3]={[1]="exitTransitionStart"},)"
                       R"([4]={[1]="exit"},[5]={[1]="cleanup"}})");

    BasicScriptEventData noValue(node, nullptr);
    ScriptEvent event(kNodeEvent, &noValue);
    EXPECT_EQ(engine->sendEvent(&event), 0);
    EXPECT_EQ(engine->sendEvent(nullptr), 0);
    EXPECT_EQ(dump("#calls"), "5");
    EXPECT_EQ(stackTop(), 0);
    node->release();
    silent->release();
}

TEST_F(LuaEngineTest, CallFuncEventsPassTheTargetAsItsMostDerivedClass)
{
    auto* action = new LuaNode(); // any object can be the event's source
    auto* sprite = new LuaSprite();
    attach(action, HandlerType::CallFunc, 3);

    BasicScriptEventData withTarget(action, sprite);
    ScriptEvent first(kCallFuncEvent, &withTarget);
    EXPECT_EQ(engine->sendEvent(&first), 3);
    BasicScriptEventData withoutTarget(action, nullptr);
    ScriptEvent second(kCallFuncEvent, &withoutTarget);
    EXPECT_EQ(engine->sendEvent(&second), 3);
    EXPECT_EQ(calls(), "{[1]={[1]=kt.Sprite#" + id(sprite) + "},[2]={}}");
    action->release();
    sprite->release();
}

TEST_F(LuaEngineTest, ScheduleKeypadAndControlEvents)
{
    const int timer = recorder(4);
    ScheduleScriptEventData tick(timer, 0.25f, nullptr);
    ScriptEvent schedule(kScheduleEvent, &tick);
    EXPECT_EQ(engine->sendEvent(&schedule), 4);
    ScheduleScriptEventData none(0, 0.25f, nullptr);
    ScriptEvent scheduleNone(kScheduleEvent, &none);
    EXPECT_EQ(engine->sendEvent(&scheduleNone), 0);
    EXPECT_EQ(engine->executeSchedule(timer, 0.5f), 4);
    EXPECT_EQ(engine->executeSchedule(0, 0.5f), 0);

    auto* layer = new LuaNode();
    attach(layer, HandlerType::Keypad);
    for (int key : {7, 18, 3}) {
        KeypadScriptEventData data(key, layer);
        ScriptEvent keypad(kKeypadEvent, &data);
        engine->sendEvent(&keypad);
    }

    // Bits 0 and 2: the Control0 handler, then the Control2 handler, each with the whole value.
    auto* control = new LuaNode();
    attach(control, HandlerType::Control0, 10);
    attach(control, HandlerType::Control2, 12);
    int bits = 5;
    BasicScriptEventData controlData(control, &bits);
    ScriptEvent controlEvent(kControlEvent, &controlData);
    EXPECT_EQ(engine->sendEvent(&controlEvent), 12) << "the last call's result";

    const std::string node = "kt.Node#" + id(control);
    EXPECT_EQ(calls(), R"({[1]={[1]=0.25},[2]={[1]=0.5},[3]={[1]="backClicked"},[4]={[1]="menuClicked"},)"
                       "[5]={[1]=" +
                           node + ",[2]=5},[6]={[1]=" + node + ",[2]=5}}");
    layer->release();
    control->release();
}

TEST_F(LuaEngineTest, CommonEventsPushTheSourceUnderItsClassOrTheFallback)
{
    const int handler = recorder(2);
    auto* sprite = new LuaSprite();
    auto* first = new LuaLayer();
    auto* second = new LuaLayer();

    CommonScriptEventData alone(handler, "LAUNCHER_PROGRESS");
    CommonScriptEventData unnamed(handler, "NET_EVENT", first, "");
    CommonScriptEventData named(handler, "NET_EVENT", second, "kt.Node");
    CommonScriptEventData derived(handler, "NET_EVENT", sprite, "");
    CommonScriptEventData nobody(0, "NET_EVENT", sprite, "");
    for (CommonScriptEventData* data : {&alone, &unnamed, &named, &derived, &nobody}) {
        ScriptEvent event(kCommonEvent, data);
        EXPECT_EQ(engine->sendEvent(&event), data->handler ? 2 : 0);
    }
    EXPECT_EQ(calls(), "{[1]={[1]=\"LAUNCHER_PROGRESS\"},[2]={[1]=\"NET_EVENT\",[2]=kt.Ref#" + id(first) +
                           "},[3]={[1]=\"NET_EVENT\",[2]=kt.Node#" + id(second) +
                           "},[4]={[1]=\"NET_EVENT\",[2]=kt.Sprite#" + id(sprite) + "}}");
    sprite->release();
    first->release();
    second->release();
}

TEST_F(LuaEngineTest, ExecuteEventCallsTheHandlerWithNameAndSource)
{
    const int handler = recorder(6);
    auto* layer = new LuaLayer();
    EXPECT_EQ(engine->executeEvent(handler, "LOADING_SUCCESS"), 6);
    EXPECT_EQ(engine->executeEvent(handler, "NET_EVENT", layer, nullptr), 6);
    EXPECT_EQ(calls(), "{[1]={[1]=\"LOADING_SUCCESS\"},[2]={[1]=\"NET_EVENT\",[2]=kt.Ref#" + id(layer) + "}}");
    EXPECT_EQ(engine->executeEvent(987654, "NET_EVENT", layer, "kt.Node"), 0);
    EXPECT_EQ(stackTop(), 0);
    layer->release();
}

// The old notification centre with a given observer list.
class ObservedCenter : public __NotificationCenter
{
public:
    explicit ObservedCenter(__Array* observers)
    {
        _observers = observers;
        _observers->retain();
    }
};

TEST_F(LuaEngineTest, NotificationEventsFindTheObserverHandlerByName)
{
    const int handler = recorder(8);
    __Array* observers = __Array::create();
    observers->addObject(NotificationObserver::create("change_scene", handler));
    auto* center = new ObservedCenter(observers);
    EXPECT_EQ(engine->executeNotificationEvent(center, "change_scene"), 8);
    EXPECT_EQ(engine->executeNotificationEvent(center, "other"), 0);
    EXPECT_EQ(engine->executeNotificationEvent(nullptr, "change_scene"), 0);
    EXPECT_EQ(calls(), R"({[1]={[1]="change_scene"}})");
    center->release();
}

TEST_F(LuaEngineTest, ListenerEventsReachTheListenersHandlers)
{
    auto* listener = new LuaNode();
    attach(listener, HandlerType::CustomListener, 1);
    attach(listener, HandlerType::KeyboardPressed, 2);
    attach(listener, HandlerType::KeyboardReleased, 3);
    attach(listener, HandlerType::Mouse2, 4);

    EventCustom custom("game_event");
    BasicScriptEventData customData(listener, &custom);
    EXPECT_EQ(engine->handleEvent(HandlerType::CustomListener, &customData), 1);

    Event keyboardEvent(Event::Type::KEYBOARD);
    LuaKeyboardEventData pressed(38, &keyboardEvent);
    BasicScriptEventData pressedData(listener, &pressed);
    EXPECT_EQ(engine->handleEvent(HandlerType::KeyboardPressed, &pressedData), 2);
    EXPECT_EQ(engine->handleEvent(HandlerType::KeyboardReleased, &pressedData), 3);

    Event mouseEvent(Event::Type::MOUSE);
    LuaMouseEventData mouse(&mouseEvent);
    BasicScriptEventData mouseData(listener, &mouse);
    EXPECT_EQ(engine->handleEvent(HandlerType::Mouse2, &mouseData), 4);
    EXPECT_EQ(engine->handleEvent(HandlerType::Mouse3, &mouseData), 0) << "no handler of that type";

    BasicScriptEventData noListener(nullptr, &mouse);
    EXPECT_EQ(engine->handleEvent(HandlerType::Mouse2, &noListener), 0);
    EXPECT_EQ(engine->handleEvent(HandlerType::Mouse2, nullptr), 0);
    EXPECT_EQ(engine->handleEvent(HandlerType::Node, &mouseData), 0);
    EXPECT_EQ(engine->handleEvent(HandlerType::Mouse2, &mouseData, 1, nullptr), 0);

    EXPECT_EQ(calls(), "{[1]={[1]=kt.EventCustom#" + id(&custom) + "},[2]={[1]=38,[2]=kt.Event#" + id(&keyboardEvent) +
                           "},[3]={[1]=38,[2]=kt.Event#" + id(&keyboardEvent) + "},[4]={[1]=kt.Event#" +
                           id(&mouseEvent) + "}}");
    listener->release();
}

TEST_F(LuaEngineTest, UnhandledKindsAndDirectCallsDoNothing)
{
    auto* node = new LuaNode();
    attach(node, HandlerType::Node);
    for (int kind : std::initializer_list<int>{kMenuClickedEvent, kComponentEvent, kRestartGame, 42}) {
        BasicScriptEventData data(node, nullptr);
        ScriptEvent event(kind, &data);
        EXPECT_EQ(engine->sendEvent(&event), 0) << kind;
    }
    EXPECT_EQ(engine->executeNodeEvent(node, kNodeOnEnter), 0);
    EXPECT_EQ(calls(), "{}");
    node->release();
}

TEST_F(LuaEngineTest, ObjectsThatDieTakeTheirHandlersAlong)
{
    auto* node = new LuaNode();
    stack->pushObject(node, "kt.Node");
    lua_settop(L, 0);
    const int handler = recorder();
    ScriptHandlerMgr::getInstance()->addObjectHandler(node, handler, HandlerType::Node);
    void* address = node;
    node->release();
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->getObjectHandler(address, HandlerType::Node), 0);
    EXPECT_FALSE(stack->pushFunctionByHandler(handler));
}

TEST_F(LuaEngineTest, TheEngineIsOneAndOwnsItsStack)
{
    EXPECT_EQ(LuaEngine::getInstance(), engine);
    EXPECT_EQ(engine->getScriptType(), kScriptTypeLua);
    EXPECT_EQ(LuaStack::fromState(L), stack);
    EXPECT_EQ(stack->getReferenceCount(), 2u) << "the engine's retain and the pool's";
}

} // namespace
