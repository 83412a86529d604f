/*
 * Event records go in through the script engine, and recording Lua handlers show what came out. A
 * test builds a handler, registers it under an object and a handler type or puts its number into
 * the record, then passes the record to sendEvent, handleEvent or one of the execute calls. Two
 * things are then compared: the number the engine returns, and the text dump of the global Lua
 * table calls, which shows order, arguments and class names. Records that lack an object, a value
 * or a handler go through the same calls and must give 0 and leave no entry. Test objects come
 * from new and are released by hand, while handlers made through attach are removed in TearDown.
 */
#include <gtest/gtest.h>

#include <string>

#include "lua.hpp"

#include "LuaTestSupport.h"
#include "base/Acceleration.h"
#include "base/EventCustom.h"
#include "base/KtArrayObject.h"
#include "base/KtNotificationCenter.h"
#include "base/NotificationObserver.h"
#include "base/ScriptEngineManager.h"
#include "platform/Touch.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaEventData.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"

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
        // Needs the Lua state that the base SetUp prepares. Each recorder(result) call builds a
        // new closure over its own result. It finds calls by its global name when it runs, so a
        // test can replace the table halfway and old handlers write into the new one.
        run("calls = {} "
            "function recorder(result) return function(...) calls[#calls + 1] = {...} return result end end");
    }
    void TearDown() override
    {
        // Many of these addresses belong to objects that the test has already released. They serve
        // as lookup keys here and must not be dereferenced. The handlers go before the base
        // TearDown runs.
        for (void* object : attached)
            ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
        LuaTest::TearDown();
    }
    // A recording handler that returns result.
    int recorder(int result = 1)
    {
        // run takes Lua source text, so the closure travels through the global pending. The
        // integer from toluafix_ref_function keeps the function reachable, so the next recorder
        // call may overwrite pending. The pop leaves the Lua stack as it was, which the stackTop
        // checks rely on.
        run("pending = recorder(" + std::to_string(result) + ")");
        lua_getglobal(L, "pending");
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return handler;
    }
    // Makes a fresh handler per call, so giving two registrations different results shows from the
    // returned number which one ran.
    void attach(void* object, HandlerType type, int result = 1)
    {
        ScriptHandlerMgr::getInstance()->addObjectHandler(object, recorder(result), type);
        attached.push_back(object);
    }
    // Entries appear in call order with their argument positions as keys. For example, one call
    // with the single argument "enter" gives {[1]={[1]="enter"}}.
    std::string calls() { return dump("calls"); }
    // The dump prints an object as its Lua class, a # and this number, so expected strings are
    // built at run time.
    static std::string id(Ref* object) { return std::to_string(object->objectId); }

    // Plain addresses without a reference; being listed here does not keep an object alive.
    std::vector<void*> attached;
};

TEST_F(LuaEngineTest, NodeEventsCallTheNodeHandlerWithTheActionName)
{
    auto* node = new LuaNode();
    auto* silent = new LuaNode();
    // No handler is attached to this node, so the event must pass without adding an entry.
    ScriptEngineManager::sendNodeEventToLua(silent, kNodeOnEnter);
    attach(node, HandlerType::Node);
    // Six actions go in and five entries come out: the last one, 7, has no name to pass, so the
    // handler is not called.
    for (int action : std::initializer_list<int>{kNodeOnEnter, kNodeOnEnterTransitionDidFinish,
                                                 kNodeOnExitTransitionDidStart, kNodeOnExit, kNodeOnCleanup, 7})
        ScriptEngineManager::sendNodeEventToLua(node, action);
    EXPECT_EQ(calls(), R"({[1]={[1]="enter"},[2]={[1]="enterTransitionFinish"},[3]={[1]="exitTransitionStart"},)"
                       R"([4]={[1]="exit"},[5]={[1]="cleanup"}})");

    // A node record without an action value and a null event both give 0. The count of 5
    // afterwards shows that the handler was not run with missing data.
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
    // A null target does not cancel the call. The handler runs with no arguments, which is
    // recorded as {}, and its result 3 still comes back.
    BasicScriptEventData withoutTarget(action, nullptr);
    ScriptEvent second(kCallFuncEvent, &withoutTarget);
    EXPECT_EQ(engine->sendEvent(&second), 3);
    EXPECT_EQ(calls(), "{[1]={[1]=kt.Sprite#" + id(sprite) + "},[2]={}}");
    action->release();
    sprite->release();
}

TEST_F(LuaEngineTest, ScheduleKeypadAndControlEvents)
{
    // Schedule handlers travel by number inside the record, so no object is registered for them.
    const int timer = recorder(4);
    ScheduleScriptEventData tick(timer, 0.25f, nullptr);
    ScriptEvent schedule(kScheduleEvent, &tick);
    EXPECT_EQ(engine->sendEvent(&schedule), 4);
    // Handler number 0 means that there is nothing to call, both in a record and in
    // executeSchedule.
    ScheduleScriptEventData none(0, 0.25f, nullptr);
    ScriptEvent scheduleNone(kScheduleEvent, &none);
    EXPECT_EQ(engine->sendEvent(&scheduleNone), 0);
    // The direct call gives the handler the same single argument as the event does. 0.25 and 0.5
    // are exact as floats, so the dump shows them without rounding digits.
    EXPECT_EQ(engine->executeSchedule(timer, 0.5f), 4);
    EXPECT_EQ(engine->executeSchedule(0, 0.5f), 0);

    auto* layer = new LuaNode();
    attach(layer, HandlerType::Keypad);
    // 7 arrives as "backClicked" and 18 as "menuClicked". 3 has no name and adds no entry, so the
    // control calls below become entries 5 and 6.
    for (int key : {7, 18, 3}) {
        KeypadScriptEventData data(key, layer);
        ScriptEvent keypad(kKeypadEvent, &data);
        engine->sendEvent(&keypad);
    }

    // Bits 0 and 2: the Control0 handler, then the Control2 handler, each with the whole value.
    auto* control = new LuaNode();
    attach(control, HandlerType::Control0, 10);
    attach(control, HandlerType::Control2, 12);
    // The record holds the address of bits, so the variable has to live until sendEvent returns.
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

    // The five records cover the ways a source can be named. No source gives the name alone; a
    // layer with an empty class name falls back to kt.Ref; an explicit "kt.Node" is used for the
    // other layer; the sprite is pushed as kt.Sprite despite the empty name; the last record has
    // handler 0 and must not call.
    CommonScriptEventData alone(handler, "LAUNCHER_PROGRESS");
    CommonScriptEventData unnamed(handler, "NET_EVENT", first, "");
    CommonScriptEventData named(handler, "NET_EVENT", second, "kt.Node");
    CommonScriptEventData derived(handler, "NET_EVENT", sprite, "");
    CommonScriptEventData nobody(0, "NET_EVENT", sprite, "");
    for (CommonScriptEventData* data : {&alone, &unnamed, &named, &derived, &nobody}) {
        ScriptEvent event(kCommonEvent, data);
        // The handler's result 2 comes back for four records, and 0 for the one without a handler.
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
    // A null class name leads to the same kt.Ref fallback as the empty one does in a common event
    // record.
    EXPECT_EQ(engine->executeEvent(handler, "NET_EVENT", layer, nullptr), 6);
    EXPECT_EQ(calls(), "{[1]={[1]=\"LOADING_SUCCESS\"},[2]={[1]=\"NET_EVENT\",[2]=kt.Ref#" + id(layer) + "}}");
    // A number that was never registered gives 0, and the check below makes sure that the failed
    // lookup leaves nothing on the Lua stack.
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
        // The centre takes its own reference, so the list stays valid without depending on the one
        // the creating code has.
        _observers->retain();
    }
};

TEST_F(LuaEngineTest, NotificationEventsFindTheObserverHandlerByName)
{
    const int handler = recorder(8);
    __Array* observers = __Array::create();
    // The observer ties the name to the handler number, and the centre is searched for that name.
    // "change_scene" therefore gives 8, while "other" and a null centre give 0 with no call.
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
    // Unlike sendEvent, handleEvent gets the handler type as an argument of its own, and that type
    // picks among the handlers on the same listener.
    EXPECT_EQ(engine->handleEvent(HandlerType::CustomListener, &customData), 1);

    Event keyboardEvent(Event::Type::KEYBOARD);
    LuaKeyboardEventData pressed(38, &keyboardEvent);
    BasicScriptEventData pressedData(listener, &pressed);
    // One record serves both keyboard types. Key code and event reach the handlers unchanged, and
    // the results 2 and 3 tell which handler ran.
    EXPECT_EQ(engine->handleEvent(HandlerType::KeyboardPressed, &pressedData), 2);
    EXPECT_EQ(engine->handleEvent(HandlerType::KeyboardReleased, &pressedData), 3);

    Event mouseEvent(Event::Type::MOUSE);
    LuaMouseEventData mouse(&mouseEvent);
    BasicScriptEventData mouseData(listener, &mouse);
    EXPECT_EQ(engine->handleEvent(HandlerType::Mouse2, &mouseData), 4);
    EXPECT_EQ(engine->handleEvent(HandlerType::Mouse3, &mouseData), 0) << "no handler of that type";

    // Four calls that must end in 0: no listener, no record, a type this listener has no handler
    // for, and the longer form with a null last argument. The last one uses a listener and type
    // that worked above, yet adds no entry either.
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

TEST_F(LuaEngineTest, MenuClicksPassTheTagAndTheItem)
{
    auto* item = new LuaLayer(); // a node class without a Lua class of its own
    item->setTag(5);
    auto* sprite = new LuaSprite();
    sprite->setTag(-1);
    // Tag and item are the two arguments. The sprite keeps its own class, while the layer appears
    // as kt.MenuItem, so the fallback class depends on the event: common events use kt.Ref for the
    // same C++ class.
    attach(item, HandlerType::MenuClicked, 7);
    attach(sprite, HandlerType::MenuClicked, 8);
    auto* silent = new LuaLayer();

    for (Node* clicked : std::initializer_list<Node*>{item, sprite, silent}) {
        BasicScriptEventData data(clicked);
        ScriptEvent event(kMenuClickedEvent, &data);
        // 7 and 8 come from the two handlers, and the item without one gives 0. The sprite's tag
        // of -1 shows that negative tags arrive as they are.
        EXPECT_EQ(engine->sendEvent(&event), clicked == item ? 7 : clicked == sprite ? 8 : 0);
    }
    BasicScriptEventData nobody(nullptr);
    ScriptEvent event(kMenuClickedEvent, &nobody);
    EXPECT_EQ(engine->sendEvent(&event), 0);
    EXPECT_EQ(calls(), "{[1]={[1]=5,[2]=kt.MenuItem#" + id(item) + "},[2]={[1]=-1,[2]=kt.Sprite#" + id(sprite) + "}}");
    EXPECT_EQ(stackTop(), 0);
    item->release();
    sprite->release();
    silent->release();
}

TEST_F(LuaEngineTest, AccelerometerEventsNarrowToFloatsAndTheListenerKeepsDoubles)
{
    auto* layer = new LuaNode();
    auto* listener = new LuaNode();
    attach(layer, HandlerType::Accelerometer, 3);
    attach(listener, HandlerType::AccelerationListener, 4);
    Acceleration sample;
    // 0.1 has no exact binary form, so it reveals the width used on the way. Through a float it
    // prints as 0.10000000149012, as a double it stays 0.1. The other sample values are exact in
    // both and look the same in both calls.
    sample.x = 0.1;
    sample.y = -0.5;
    sample.z = 1;
    sample.timestamp = 12.25;

    BasicScriptEventData layerData(layer, &sample);
    ScriptEvent event(kAccelerometerEvent, &layerData);
    EXPECT_EQ(engine->sendEvent(&event), 3);
    Event accelerationEvent(Event::Type::ACCELERATION);
    // The listener form wraps the sample together with its event, and the event becomes the first
    // argument, ahead of x, y, z and the timestamp.
    LuaAccelerationEventData listenerRecord(&sample, &accelerationEvent);
    BasicScriptEventData listenerData(listener, &listenerRecord);
    EXPECT_EQ(engine->handleEvent(HandlerType::AccelerationListener, &listenerData), 4);
    EXPECT_EQ(calls(), "{[1]={[1]=0.10000000149012,[2]=-0.5,[3]=1,[4]=12.25},[2]={[1]=kt.Event#" +
                           id(&accelerationEvent) + ",[2]=0.1,[3]=-0.5,[4]=1,[5]=12.25}}");

    // A missing sample stops the call in both forms, whether the record's value is null or the
    // wrapper holds a null acceleration. The entry count stays at 2.
    BasicScriptEventData noSample(layer, nullptr);
    ScriptEvent empty(kAccelerometerEvent, &noSample);
    EXPECT_EQ(engine->sendEvent(&empty), 0);
    LuaAccelerationEventData noAcceleration(nullptr, &accelerationEvent);
    BasicScriptEventData noAccelerationData(listener, &noAcceleration);
    EXPECT_EQ(engine->handleEvent(HandlerType::AccelerationListener, &noAccelerationData), 0);
    EXPECT_EQ(dump("#calls"), "2");
    layer->release();
    listener->release();
}

TEST_F(LuaEngineTest, LayerTouchRecordsWithoutATouchCallNothing)
{
    // Layer touches with real coordinates are covered with a view; here only what must not call.
    auto* layer = new LuaNode();
    attach(layer, HandlerType::LayerTouch);
    Touch touch;
    Event touchEvent(Event::Type::TOUCH);
    // Each record is wrong in one respect: a null touch, the code 4, or a null layer. A failure
    // therefore points to one particular check.
    TouchScriptEventData noTouch(0, layer, nullptr, &touchEvent);
    TouchScriptEventData badCode(4, layer, &touch, &touchEvent);
    TouchScriptEventData noLayer(0, nullptr, &touch, &touchEvent);
    for (TouchScriptEventData* data : {&noTouch, &badCode, &noLayer}) {
        ScriptEvent event(kTouchEvent, data);
        EXPECT_EQ(engine->sendEvent(&event), 0);
    }
    // An empty touch list must not reach the handler as an empty table; the call is dropped
    // altogether.
    std::vector<Touch*> none;
    TouchesScriptEventData noTouches(0, layer, none, &touchEvent);
    ScriptEvent touches(kTouchesEvent, &noTouches);
    EXPECT_EQ(engine->sendEvent(&touches), 0);
    EXPECT_EQ(calls(), "{}");
    layer->release();
}

TEST_F(LuaEngineTest, TouchListenerRecordsNeedTheirTouchesAndEvent)
{
    auto* listener = new LuaNode();
    attach(listener, HandlerType::TouchBegan, 1);
    attach(listener, HandlerType::TouchesEnded, 2);
    auto* first = new Touch();
    auto* second = new Touch();
    Event touchEvent(Event::Type::TOUCH);

    LuaTouchEventData one(first, &touchEvent);
    BasicScriptEventData oneData(listener, &one);
    EXPECT_EQ(engine->handleEvent(HandlerType::TouchBegan, &oneData), 1);
    EXPECT_EQ(engine->handleEvent(HandlerType::TouchMoved, &oneData), 0) << "no handler of that type";
    // The null in the middle is skipped and leaves no gap: first becomes [1] and second becomes
    // [2] in the Lua table, so a handler can walk it with ipairs.
    LuaTouchesEventData both({first, nullptr, second}, &touchEvent);
    BasicScriptEventData bothData(listener, &both);
    EXPECT_EQ(engine->handleEvent(HandlerType::TouchesEnded, &bothData), 2);

    // Each record lacks either its touches or its event. Both are required, so the four calls give
    // 0 although matching handlers are attached.
    LuaTouchEventData noTouch(nullptr, &touchEvent);
    LuaTouchEventData noEvent(first, nullptr);
    LuaTouchesEventData noTouches({}, &touchEvent);
    LuaTouchesEventData noTouchesEvent({first}, nullptr);
    BasicScriptEventData noTouchData(listener, &noTouch), noEventData(listener, &noEvent),
        noTouchesData(listener, &noTouches), noTouchesEventData(listener, &noTouchesEvent);
    EXPECT_EQ(engine->handleEvent(HandlerType::TouchBegan, &noTouchData), 0);
    EXPECT_EQ(engine->handleEvent(HandlerType::TouchBegan, &noEventData), 0);
    EXPECT_EQ(engine->handleEvent(HandlerType::TouchesEnded, &noTouchesData), 0);
    EXPECT_EQ(engine->handleEvent(HandlerType::TouchesEnded, &noTouchesEventData), 0);

    const std::string event = "kt.Event#" + id(&touchEvent);
    EXPECT_EQ(calls(), "{[1]={[1]=kt.Touch#" + id(first) + ",[2]=" + event + "},[2]={[1]={[1]=kt.Touch#" + id(first) +
                           ",[2]=kt.Touch#" + id(second) + "},[2]=" + event + "}}");
    EXPECT_EQ(stackTop(), 0);
    listener->release();
    first->release();
    second->release();
}

TEST_F(LuaEngineTest, ArmatureEventsCallTheWrappersHandlerAndAlwaysGiveZero)
{
    auto* wrapper = new LuaNode();
    auto* armature = new LuaNode();
    auto* bone = new LuaSprite();
    attach(wrapper, HandlerType::ArmatureEvent, 9);

    // The fields reach Lua in the order they are written here: the object first, then the
    // remaining values.
    ArmatureMovementEventData movement{armature, 1, "run"};
    ArmatureFrameEventData frame{bone, "step", 3, 4};
    float progress = 0.5f;
    // The kind decides what the untyped pointer is read as, so the two must match. Kind 7 is
    // unknown and the last entry has no payload; both are dropped, which leaves three calls out of
    // five.
    ArmatureWrapperEventData kinds[] = {{ArmatureWrapperEventData::MovementEvent, &movement},
                                        {ArmatureWrapperEventData::FrameEvent, &frame},
                                        {ArmatureWrapperEventData::LoadProgress, &progress},
                                        {7, &progress},
                                        {ArmatureWrapperEventData::MovementEvent, nullptr}};
    for (ArmatureWrapperEventData& kind : kinds) {
        BasicScriptEventData data(wrapper, &kind);
        // The handler returns 9, but the engine gives 0 for armature events even when the call
        // took place. Only the recorded calls show whether the handler ran.
        EXPECT_EQ(engine->handleEvent(HandlerType::ArmatureEvent, &data), 0);
    }
    BasicScriptEventData noRecord(wrapper, nullptr);
    EXPECT_EQ(engine->handleEvent(HandlerType::ArmatureEvent, &noRecord), 0);
    EXPECT_EQ(calls(), "{[1]={[1]=kt.Node#" + id(armature) + ",[2]=1,[3]=\"run\"},[2]={[1]=kt.Sprite#" + id(bone) +
                           ",[2]=\"step\",[3]=3,[4]=4},[3]={[1]=0.5}}");
    EXPECT_EQ(stackTop(), 0);

    // An armature class with no Lua class of its own and no "kts.Armature" bound: one value
    // fewer reaches the handler, and nothing else goes wrong.
    auto* unbound = new LuaLayer();
    ArmatureMovementEventData unboundMovement{unbound, 2, "jump"};
    ArmatureWrapperEventData unboundKind(ArmatureWrapperEventData::MovementEvent, &unboundMovement);
    BasicScriptEventData unboundData(wrapper, &unboundKind);
    // Starts a new table so that the next call is entry 1. The attached handler picks it up
    // because it looks up calls anew on each run.
    run("calls = {}");
    EXPECT_EQ(engine->handleEvent(HandlerType::ArmatureEvent, &unboundData), 0);
    // With the armature left out, the other values move down one place: 2 becomes the first
    // argument and "jump" the second.
    EXPECT_EQ(calls(), "{[1]={[1]=2,[2]=\"jump\"}}");
    EXPECT_EQ(stackTop(), 0);
    unbound->release();
    wrapper->release();
    armature->release();
    bone->release();
}

TEST_F(LuaEngineTest, AClonesHandlerIsItsOwnAndOutlivesTheOriginal)
{
    auto* action = new LuaNode();
    auto* clone = new LuaNode();
    auto* target = new LuaSprite();
    attach(action, HandlerType::CallFunc, 6);
    // copyObjectHandler registers the clone without going through attach, so its address has to be
    // listed by hand for TearDown.
    attached.push_back(clone);
    const int original = ScriptHandlerMgr::getInstance()->getObjectHandler(action, HandlerType::CallFunc);

    const int copied = copyObjectHandler(action, clone, HandlerType::CallFunc);
    // The copy gets a number of its own, higher than the existing one. A shared number would stop
    // working as soon as the original's handler is removed.
    EXPECT_GT(copied, original);
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->getObjectHandler(clone, HandlerType::CallFunc), copied);

    // The original dies (its handler goes with it); the clone still calls the function.
    stack->pushObject(action, "kt.Node");
    // The push makes the object known to Lua, which the clean-up on its death is tested with;
    // clearing the stack then drops the pushed value.
    lua_settop(L, 0);
    action->release();
    // The original's number no longer leads to a function, so the 6 returned below can come only
    // from the clone's own registration.
    EXPECT_FALSE(stack->pushFunctionByHandler(original));
    BasicScriptEventData data(clone, target);
    ScriptEvent event(kCallFuncEvent, &data);
    EXPECT_EQ(engine->sendEvent(&event), 6);
    EXPECT_EQ(calls(), "{[1]={[1]=kt.Sprite#" + id(target) + "}}");

    // Nothing to copy: nothing registered.
    auto* bare = new LuaNode();
    auto* bareClone = new LuaNode();
    // A source without a handler and a null clone both give 0, and the lookup on bareClone
    // confirms that no empty registration was left behind.
    EXPECT_EQ(copyObjectHandler(bare, bareClone, HandlerType::CallFunc), 0);
    EXPECT_EQ(copyObjectHandler(clone, nullptr, HandlerType::CallFunc), 0);
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->getObjectHandler(bareClone, HandlerType::CallFunc), 0);
    clone->release();
    target->release();
    bare->release();
    bareClone->release();
}

TEST_F(LuaEngineTest, UnhandledKindsAndDirectCallsDoNothing)
{
    auto* node = new LuaNode();
    attach(node, HandlerType::Node);
    // The node has a handler, but of type Node. None of these kinds may fall through to it,
    // including the bare number 42.
    for (int kind : std::initializer_list<int>{kMenuClickedEvent, kComponentEvent, kRestartGame, 42}) {
        BasicScriptEventData data(node, nullptr);
        ScriptEvent event(kind, &data);
        EXPECT_EQ(engine->sendEvent(&event), 0) << kind;
    }
    // The direct call gives 0 without running the attached Node handler; the first test reaches
    // such a handler through sendNodeEventToLua.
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
    // Registered directly and not through attach, because here the object's death must remove the
    // handler, not TearDown.
    ScriptHandlerMgr::getInstance()->addObjectHandler(node, handler, HandlerType::Node);
    // Saved before the release and used afterwards purely as a lookup key; the object behind it is
    // gone.
    void* address = node;
    node->release();
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->getObjectHandler(address, HandlerType::Node), 0);
    // Dropping the registration is not enough: the function reference behind the number has to be
    // released as well, or the closure would stay alive in Lua.
    EXPECT_FALSE(stack->pushFunctionByHandler(handler));
}

TEST_F(LuaEngineTest, TheEngineIsOneAndOwnsItsStack)
{
    EXPECT_EQ(LuaEngine::getInstance(), engine);
    EXPECT_EQ(engine->getScriptType(), kScriptTypeLua);
    // The wrapper can be found again from the bare lua_State, and it must be the same object and
    // not a second wrapper.
    EXPECT_EQ(LuaStack::fromState(L), stack);
    // The count of 2 holds while the autorelease pool has not been drained since the stack was
    // created; a drain in the fixture before this point would lower it to 1.
    EXPECT_EQ(stack->getReferenceCount(), 2u) << "the engine's retain and the pool's";
}

} // namespace
