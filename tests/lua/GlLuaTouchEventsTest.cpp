/*
 * Records in a Lua table what script handlers receive when native input events fire, and compares
 * it with the input sent. A listener callback packs its arguments into an event record on the
 * stack and hands it to the script engine, which runs the Lua function attached to the layer or
 * listener. SetUp defines that function and runs a scene with one layer; a test then adds its
 * listeners, attaches the function, sends input and reads the global table calls. One entry in
 * calls is one invocation with its arguments in order, so a test can check both the sequence and
 * the content.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lua.hpp"

#include "LuaTestSupport.h"
#include "2d/Layer.h"
#include "2d/Scene.h"
#include "base/Acceleration.h"
#include "base/EventAcceleration.h"
#include "runtime/EventDispatcher.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerTouchAllAtOnce.h"
#include "base/EventListenerTouchOneByOne.h"
#include "base/ScriptEngineManager.h"
#include "platform/Touch.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaEventData.h"
#include "lua/core/LuaStack.h"
#include "lua/core/ScriptHandlerMgr.h"
#include "lua/core/ToluaFix.h"

using namespace kite;
using HandlerType = ScriptHandlerMgr::HandlerType;

namespace {

// Touches from the view reach Lua handlers through the director's event dispatcher, with
// listeners wired the way the layer and listener bindings wire them.
class GlLuaTouchEventsTest : public kite::test::HeadlessDirectorFixture
{
protected:
    // The height of 100 decides the expected y values: a view point at y 40 becomes 100 - 40 = 60
    // in GL coordinates.
    GlLuaTouchEventsTest() : HeadlessDirectorFixture("lua-touch", 200, 100) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        engine = kite::test::startLuaEngine();
        ASSERT_NE(engine, nullptr);
        L = engine->getLuaStack()->luaState();
        // The recorder returns the global answer, so a test can change what the handler replies by
        // assigning answer, without attaching anything again. The arguments are stored as a table
        // per call, which makes calls[2][3] the third argument of the second call.
        kite::test::runLua(L, "calls = {} answer = true "
                              "function recorder(...) calls[#calls + 1] = {...} return answer end");
        scene = Scene::create();
        layer = Layer::create();
        scene->addChild(layer);
        director->runWithScene(scene);
        // One frame runs here so that the scene is set up before a test adds listeners to the
        // layer or sends a touch.
        director->mainLoop();
        dispatcher = director->getEventDispatcher();
    }
    // The order matters: the cancel runs the listeners, whose callbacks use the fixture and the
    // script engine, so it has to come before the handlers are removed and the engine is stopped.
    void TearDown() override
    {
        // A test may end with a finger still down, as the multi-touch one does with id 4. The ids
        // 0 to 15 cover those the tests use, so a new test with a higher id needs a larger range.
        std::vector<intptr_t> all;
        for (intptr_t id = 0; id < 16; ++id)
            all.push_back(id);
        touch(&GLView::handleTouchesCancel, all, 0, 0);
        // An object is listed once for each attach call, so a listener attached for three types
        // has its handlers removed three times. Removal has to accept an object that has none
        // left.
        for (void* object : attached)
            ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
        kite::test::stopLuaEngine();
        HeadlessDirectorFixture::TearDown();
    }

    // Registers the recorder for one object and handler type. The function is pushed only to take
    // a reference to it and is popped again, so the Lua stack is left as it was. The object is
    // noted for TearDown.
    void attach(void* object, HandlerType type)
    {
        lua_getglobal(L, "recorder");
        const int handler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        ScriptHandlerMgr::getInstance()->addObjectHandler(object, handler, type);
        attached.push_back(object);
    }
    // Sends one batch of touches through whichever GLView handler is passed. The fingers share y
    // and lie 10 apart in x: ids {4, 9} at x 30 give 30 for id 4 and 40 for id 9. The ids are
    // taken by value because the handler wants a pointer to non-const elements.
    void touch(void (GLView::*handler)(int, intptr_t[], float[], float[]), std::vector<intptr_t> ids, float x, float y)
    {
        std::vector<float> xs, ys;
        for (size_t i = 0; i < ids.size(); ++i) {
            xs.push_back(x + 10.0f * static_cast<float>(i));
            ys.push_back(y);
        }
        std::invoke(handler, view, static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    }
    double number(const std::string& expression) { return kite::test::luaNumber(L, expression); }
    std::string dump(const std::string& expression) { return kite::test::dumpLua(L, expression); }
    // Where the director puts a view point.
    Vec2 gl(float x, float y) { return director->convertToGL(Vec2(x, y)); }

    // The layer's touch listeners as the layer binding builds them.
    int sendToScript(int kind, void* data)
    {
        // The event and the data it points to are locals, so they are valid only during this call.
        // The result carries the handler's answer back, which the began callback turns into a
        // claim.
        ScriptEvent event(kind, data);
        return ScriptEngineManager::getInstance()->getScriptEngine()->sendEvent(&event);
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    Scene* scene = nullptr;
    Layer* layer = nullptr;
    EventDispatcher* dispatcher = nullptr;
    // Objects given to attach, with repeats, kept for TearDown.
    std::vector<void*> attached;
};

TEST_F(GlLuaTouchEventsTest, ALayersTouchHandlerGetsGlPointsAndClaimsWithItsResult)
{
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The recorder's true comes back as a non-zero result and claims the touch, which is what lets
    // the later move and end arrive.
    listener->onTouchBegan = [this](Touch* t, Event* e) {
        TouchScriptEventData data(0, layer, t, e);
        return sendToScript(kTouchEvent, &data) != 0;
    };
    // Builds a callback for one event code. The code is captured by value because the parameter is
    // gone when the callback runs. Codes 1, 2 and 3 reach Lua as "moved", "ended" and "cancelled".
    auto later = [this](int code) {
        return [this, code](Touch* t, Event* e) {
            TouchScriptEventData data(code, layer, t, e);
            sendToScript(kTouchEvent, &data);
        };
    };
    listener->onTouchMoved = later(1);
    listener->onTouchEnded = later(2);
    listener->onTouchCancelled = later(3);
    dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
    attach(layer, HandlerType::LayerTouch);

    touch(&GLView::handleTouchesBegin, {1}, 30, 40);
    touch(&GLView::handleTouchesMove, {1}, 50, 60);
    touch(&GLView::handleTouchesEnd, {1}, 50, 60);
    ASSERT_EQ(number("#calls"), 3);
    EXPECT_EQ(dump("{calls[1][1], calls[2][1], calls[3][1]}"), R"({[1]="began",[2]="moved",[3]="ended"})");
    // The expected points come from the director's own conversion, so the exact comparisons hold
    // even though the projection is slightly inexact; the literal 30 and 60 are checked with a
    // tolerance instead.
    const Vec2 began = gl(30, 40), moved = gl(50, 60);
    EXPECT_FLOAT_EQ(number("calls[1][2]"), began.x);
    EXPECT_FLOAT_EQ(number("calls[1][3]"), began.y);
    EXPECT_FLOAT_EQ(number("calls[2][2]"), moved.x);
    EXPECT_FLOAT_EQ(number("calls[2][3]"), moved.y);
    // The 3D projection's inverse is not exact to the last bit.
    EXPECT_NEAR(began.x, 30, 0.25) << "y flips, x stays";
    EXPECT_NEAR(began.y, 60, 0.25);

    // A false answer to "began" leaves the touch unclaimed: nothing more arrives for it.
    kite::test::runLua(L, "answer = false calls = {}");
    touch(&GLView::handleTouchesBegin, {2}, 10, 10);
    touch(&GLView::handleTouchesMove, {2}, 20, 20);
    touch(&GLView::handleTouchesCancel, {2}, 20, 20);
    EXPECT_EQ(dump("calls[1][1]"), R"("began")");
    EXPECT_EQ(number("#calls"), 1);
}

// The table holds x, y and id for each touch in turn, so two fingers give 6 values and one gives
// 3.
TEST_F(GlLuaTouchEventsTest, ALayersMultiTouchHandlerGetsOneFlatTable)
{
    auto* listener = EventListenerTouchAllAtOnce::create();
    auto send = [this](int code) {
        return [this, code](const std::vector<Touch*>& touches, Event* e) {
            TouchesScriptEventData data(code, layer, touches, e);
            sendToScript(kTouchesEvent, &data);
        };
    };
    listener->onTouchesBegan = send(0);
    listener->onTouchesMoved = send(1);
    listener->onTouchesEnded = send(2);
    listener->onTouchesCancelled = send(3);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    attach(layer, HandlerType::LayerTouch);

    touch(&GLView::handleTouchesBegin, {4, 9}, 30, 40); // two fingers at x 30 and 40
    touch(&GLView::handleTouchesCancel, {9}, 40, 40);
    ASSERT_EQ(number("#calls"), 2);
    EXPECT_EQ(dump("{calls[1][1], #calls[1][2], calls[2][1], #calls[2][2]}"),
              R"({[1]="began",[2]=6,[3]="cancelled",[4]=3})");
    const Vec2 first = gl(30, 40), second = gl(40, 40);
    EXPECT_FLOAT_EQ(number("calls[1][2][1]"), first.x);
    EXPECT_FLOAT_EQ(number("calls[1][2][2]"), first.y);
    EXPECT_EQ(number("calls[1][2][3]"), 0) << "the first free slot";
    EXPECT_FLOAT_EQ(number("calls[1][2][4]"), second.x);
    EXPECT_FLOAT_EQ(number("calls[1][2][5]"), second.y);
    EXPECT_EQ(number("calls[1][2][6]"), 1);
    // Finger 9 was second in the batch and got slot 1. Its cancel still reports 1, although it is
    // the only touch in that table.
    EXPECT_EQ(number("calls[2][2][3]"), 1);
}

TEST_F(GlLuaTouchEventsTest, TouchListenerHandlersGetTheTouchObjects)
{
    auto* oneByOne = EventListenerTouchOneByOne::create();
    // The callback holds the listener as a raw pointer, which names the object whose handler is to
    // run. The record and the data that points to it live on the stack until handleEvent returns.
    auto one = [this, oneByOne](HandlerType type) {
        return [this, oneByOne, type](Touch* t, Event* e) {
            LuaTouchEventData record(t, e);
            BasicScriptEventData data(oneByOne, &record);
            return engine->handleEvent(type, &data) != 0;
        };
    };
    oneByOne->onTouchBegan = one(HandlerType::TouchBegan);
    // Drops the handler's answer, since only the began callback uses it to claim a touch.
    auto ignore = [one](HandlerType type) {
        auto call = one(type);
        return [call](Touch* t, Event* e) { call(t, e); };
    };
    oneByOne->onTouchMoved = ignore(HandlerType::TouchMoved);
    oneByOne->onTouchEnded = ignore(HandlerType::TouchEnded);
    oneByOne->onTouchCancelled = ignore(HandlerType::TouchCancelled);
    dispatcher->addEventListenerWithSceneGraphPriority(oneByOne, layer);

    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    auto all = [this, allAtOnce](HandlerType type) {
        return [this, allAtOnce, type](const std::vector<Touch*>& touches, Event* e) {
            LuaTouchesEventData record(touches, e);
            BasicScriptEventData data(allAtOnce, &record);
            engine->handleEvent(type, &data);
        };
    };
    allAtOnce->onTouchesBegan = all(HandlerType::TouchesBegan);
    allAtOnce->onTouchesMoved = all(HandlerType::TouchesMoved);
    allAtOnce->onTouchesEnded = all(HandlerType::TouchesEnded);
    allAtOnce->onTouchesCancelled = all(HandlerType::TouchesCancelled);
    dispatcher->addEventListenerWithFixedPriority(allAtOnce, 1);

    for (HandlerType type : {HandlerType::TouchBegan, HandlerType::TouchMoved, HandlerType::TouchEnded})
        attach(oneByOne, type);
    // TouchesMoved is left out on purpose of the count below: the move then adds one call, not
    // two. The five calls are TouchBegan, TouchesBegan, TouchMoved, TouchEnded and TouchesEnded.
    for (HandlerType type : {HandlerType::TouchesBegan, HandlerType::TouchesEnded})
        attach(allAtOnce, type);

    touch(&GLView::handleTouchesBegin, {3}, 30, 40);
    touch(&GLView::handleTouchesMove, {3}, 35, 40);
    touch(&GLView::handleTouchesEnd, {3}, 35, 40);
    // The one-by-one listener does not swallow, so the all-at-once one sees the batches too.
    const std::vector<Touch*> touches = view->getAllTouches();
    EXPECT_TRUE(touches.empty()) << "ended";
    ASSERT_EQ(number("#calls"), 5);
    EXPECT_EQ(dump("{tolua.type(calls[1][1]), tolua.type(calls[1][2]), tolua.type(calls[2][1][1]), #calls[2][1]}"),
              R"({[1]="kt.Touch",[2]="kt.Event",[3]="kt.Touch",[4]=1})");
    EXPECT_EQ(dump("calls[1][1] == calls[3][1] and calls[1][1] == calls[2][1][1] and calls[5][1][1] == calls[1][1]"),
              "true")
        << "one touch, one userdata";
    EXPECT_EQ(dump("{calls[4][1]:objectId() == calls[1][1]:objectId(), #calls[5][1]}"), "{[1]=true,[2]=1}");
}

TEST_F(GlLuaTouchEventsTest, AccelerationListenersGetTheSampleAtFullPrecision)
{
    EventListenerAcceleration* listener = nullptr;
    // The callback must exist before create() can return the listener, so it captures the variable
    // by reference and reads it when the event fires. That works only while this local is in
    // scope, as it is for the dispatch below.
    listener = EventListenerAcceleration::create([this, &listener](Acceleration* acc, Event* e) {
        LuaAccelerationEventData record(acc, e);
        BasicScriptEventData data(listener, &record);
        engine->handleEvent(HandlerType::AccelerationListener, &data);
    });
    ASSERT_NE(listener, nullptr);
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    attach(listener, HandlerType::AccelerationListener);

    Acceleration sample;
    // A detour through float would turn 0.1 into about 0.10000000149, so the values show whether
    // double precision survives.
    sample.x = 0.1;
    sample.y = 0.2;
    sample.z = -0.98;
    sample.timestamp = 3.5;
    EventAcceleration event(sample);
    dispatcher->dispatchEvent(&event);
    // The event comes first, followed by x, y, z and the timestamp as separate arguments.
    EXPECT_EQ(dump("{tolua.type(calls[1][1]), calls[1][2], calls[1][3], calls[1][4], calls[1][5]}"),
              R"({[1]="kt.Event",[2]=0.1,[3]=0.2,[4]=-0.98,[5]=3.5})");
}

} // namespace
