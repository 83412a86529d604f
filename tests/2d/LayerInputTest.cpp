/*
 * Checks how a Layer turns its touch, keyboard and accelerometer switches into listeners, and what
 * reaches the layer and a script engine through them. Events are handed to the director's
 * dispatcher, ProbeLayer writes a line for each callback into the fixture's shared log, and the
 * tests compare whole logs, so missing, extra and reordered callbacks all show. ScriptLog does the
 * same for what a recording engine is sent. A test calls runScene first, because addLayer needs
 * the scene and listeners stay silent outside the running one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "2d/Layer.h"
#include "2d/Scene.h"
#include "base/Acceleration.h"
#include "runtime/Director.h"
#include "base/EventAcceleration.h"
#include "runtime/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouchAllAtOnce.h"
#include "base/EventListenerTouchOneByOne.h"
#include "base/EventTouch.h"
#include "base/ScriptEngineManager.h"
#include "platform/Touch.h"
#include "platform/linux/AccelerometerLinux.h"
#include "support/SceneGraphProbes.h"
#include "support/TestScriptEngine.h"

using namespace kite;

namespace {

using Log = std::vector<std::string>;

// Joins the ids in batch order: touches 0 and 1 give "0,1", and an empty batch gives an empty
// string.
std::string ids(const std::vector<Touch*>& touches)
{
    std::string out;
    for (Touch* t : touches)
        out += (out.empty() ? "" : ",") + std::to_string(t->getID());
    return out;
}

// A layer that logs every input callback it gets, then does what a plain layer does.
class ProbeLayer : public Layer
{
public:
    // The log pointer is set only after init, so no callback may run before create is done. The
    // layer is autoreleased: unless a parent or the caller retains it, it goes with the pool.
    static ProbeLayer* create(const std::string& name, Log* log)
    {
        auto* layer = new ProbeLayer();
        layer->init();
        layer->name = name;
        layer->log = log;
        layer->autorelease();
        return layer;
    }

    // The base class is called even when claims decides the answer, so a script engine still gets
    // its event. Without claims, the result is what a plain layer returns.
    bool onTouchBegan(Touch* t, Event* e) override
    {
        note("began", std::to_string(t->getID()));
        const bool claimed = Layer::onTouchBegan(t, e);
        return claims ? claims(t) : claimed;
    }
    void onTouchMoved(Touch* t, Event* e) override
    {
        note("moved", std::to_string(t->getID()));
        Layer::onTouchMoved(t, e);
    }
    void onTouchEnded(Touch* t, Event* e) override
    {
        note("ended", std::to_string(t->getID()));
        Layer::onTouchEnded(t, e);
    }
    void onTouchCancelled(Touch* t, Event* e) override
    {
        note("cancelled", std::to_string(t->getID()));
        Layer::onTouchCancelled(t, e);
    }
    void onTouchesBegan(const std::vector<Touch*>& t, Event* e) override
    {
        note("touchesBegan", ids(t));
        Layer::onTouchesBegan(t, e);
    }
    void onTouchesMoved(const std::vector<Touch*>& t, Event* e) override
    {
        note("touchesMoved", ids(t));
        Layer::onTouchesMoved(t, e);
    }
    void onTouchesEnded(const std::vector<Touch*>& t, Event* e) override
    {
        note("touchesEnded", ids(t));
        Layer::onTouchesEnded(t, e);
    }
    void onTouchesCancelled(const std::vector<Touch*>& t, Event* e) override
    {
        note("touchesCancelled", ids(t));
        Layer::onTouchesCancelled(t, e);
    }
    void onKeyPressed(EventKeyboard::KeyCode k, Event* e) override
    {
        note("keyPressed", std::to_string(static_cast<int>(k)));
        Layer::onKeyPressed(k, e);
    }
    void onKeyReleased(EventKeyboard::KeyCode k, Event* e) override
    {
        note("keyReleased", std::to_string(static_cast<int>(k)));
        Layer::onKeyReleased(k, e);
    }
    void onAcceleration(Acceleration* acc, Event* e) override
    {
        note("acceleration", std::to_string(acc->x));
        Layer::onAcceleration(acc, e);
    }

    // These expose the listener pointers Layer keeps to itself, so tests can see whether a
    // listener was kept, replaced or dropped. They are null while the matching switch is off.
    EventListener* touchListener() const { return _touchListener; }
    EventListenerKeyboard* keyboardListener() const { return _keyboardListener; }
    EventListenerAcceleration* accelerationListener() const { return _accelerationListener; }

    std::string name;
    // Not owned. It points to the fixture's log, which all probe layers of a test share, so the
    // order of lines also shows which layer was asked first.
    Log* log = nullptr;
    // When set, overrides the answer of onTouchBegan; when empty, the plain layer's answer counts.
    std::function<bool(Touch*)> claims;

private:
    // Builds lines such as "front began 0"; the expected logs spell out this format exactly.
    void note(const char* what, const std::string& detail) { log->push_back(name + " " + what + " " + detail); }
};

class LayerInputTest : public kite::test::SceneGraphTest
{
protected:
    void SetUp() override
    {
        // The accelerometer is a singleton, so its state would otherwise carry over from one test
        // to the next. TearDown resets it again for the tests that follow.
        AccelerometerLinux::getInstance()->reset();
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
        for (int i = 0; i < 3; ++i) {
            // Each touch starts with one reference that belongs to the fixture and is released in
            // TearDown. The id equals the index, so touches[2] shows up as 2 in the logs.
            touches.push_back(new Touch());
            touches.back()->setTouchInfo(i, 10.f * i, 5.f);
        }
    }
    void TearDown() override
    {
        for (Touch* t : touches)
            t->release();
        AccelerometerLinux::getInstance()->reset();
        kite::test::SceneGraphTest::TearDown();
    }
    // runWithScene only queues the scene; setNextScene makes it the running one at once, without
    // drawing a frame.
    void runScene()
    {
        scene = Scene::create();
        director->runWithScene(scene);
        director->setNextScene();
    }
    // Needs runScene first, as scene is null until then. A layer added later lies in front of the
    // earlier ones.
    ProbeLayer* addLayer(const std::string& name)
    {
        ProbeLayer* layer = ProbeLayer::create(name, &log);
        scene->addChild(layer);
        return layer;
    }
    // Dispatches one touch batch and returns what the layers logged for it.
    Log touch(EventTouch::EventCode code, const std::vector<Touch*>& batch)
    {
        // Clearing first means the result holds this batch alone. Callbacks run inside
        // dispatchEvent, so the event can live on the stack and the log is complete when it
        // returns.
        log.clear();
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(batch);
        dispatcher->dispatchEvent(&event);
        return log;
    }
    Log key(EventKeyboard::KeyCode code, bool pressed)
    {
        log.clear();
        EventKeyboard event(code, pressed);
        dispatcher->dispatchEvent(&event);
        return log;
    }
    // Sends the sample straight to the dispatcher, past the accelerometer device, so the device's
    // interval plays no part. Only x is set, which is the component ProbeLayer logs.
    Log accelerate(double x)
    {
        log.clear();
        Acceleration acc;
        acc.x = x;
        EventAcceleration event(acc);
        dispatcher->dispatchEvent(&event);
        return log;
    }
    // Everything the layers hear of one full gesture of the first two touches.
    Log gesture()
    {
        const std::vector<Touch*> two{touches[0], touches[1]};
        Log all;
        // touch clears the log on each call, so the lines of every phase are collected here before
        // the next one is sent. CANCELLED is not part of a gesture; tests send it separately.
        for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::MOVED, EventTouch::EventCode::ENDED}) {
            const Log part = touch(code, two);
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }

    // A member, because it uses the fixture's protected helpers and is shared by the test with a
    // JavaScript engine and the one without any.
    void checkNonLuaLayer(test::RecordingScriptEngine* engine);

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    std::vector<Touch*> touches;
    Log log;
};

using EventCode = EventTouch::EventCode;

// Walks one layer through enabling, switching modes and disabling, comparing both the listener
// pointer and the callbacks. Doubled lines would reveal a listener left over from an earlier step.
TEST_F(LayerInputTest, TouchListenerFollowsTheModeAndIsInstalledOnce)
{
    runScene();
    ProbeLayer* layer = addLayer("l");
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_EQ(layer->getTouchMode(), Touch::DispatchMode::ALL_AT_ONCE);
    EXPECT_TRUE(layer->isSwallowsTouches());
    EXPECT_TRUE(gesture().empty()) << "no listener until touch is enabled";

    layer->setTouchEnabled(true);
    layer->setTouchEnabled(true);                          // a second enable installs nothing more
    // Draining the pool here is what makes the reference count after the mode switch meaningful:
    // no pending autorelease can add to it.
    PoolManager::getInstance()->getCurrentPool()->clear(); // only the dispatcher holds the listener
    ASSERT_NE(layer->touchListener(), nullptr);
    EXPECT_EQ(layer->touchListener()->getType(), EventListener::Type::TOUCH_ALL_AT_ONCE);
    // The parentheses around Log are needed, since the macro would otherwise split its arguments
    // at the commas inside the braces.
    EXPECT_EQ(gesture(), (Log{"l touchesBegan 0,1", "l touchesMoved 0,1", "l touchesEnded 0,1"}));
    EXPECT_EQ(touch(EventCode::CANCELLED, {touches[2]}), (Log{"l touchesCancelled 2"}));

    // Switching the mode while enabled swaps the listener for one of the other kind.
    EventListener* allAtOnce = layer->touchListener();
    // Keeps the old listener alive past the switch so it can still be inspected. The single
    // reference counted below is this one.
    allAtOnce->retain();
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    EXPECT_FALSE(allAtOnce->isRegistered());
    EXPECT_EQ(allAtOnce->getReferenceCount(), 1u) << "the dispatcher let go of the old listener";
    allAtOnce->release();
    ASSERT_NE(layer->touchListener(), nullptr);
    EXPECT_EQ(layer->touchListener()->getType(), EventListener::Type::TOUCH_ONE_BY_ONE);
    EXPECT_TRUE(static_cast<EventListenerTouchOneByOne*>(layer->touchListener())->isSwallowTouches());
    // One by one, a phase calls the layer once per touch, so two touches in three phases give six
    // lines, grouped by phase.
    EXPECT_EQ(gesture(), (Log{"l began 0", "l began 1", "l moved 0", "l moved 1", "l ended 0", "l ended 1"}));

    // The same mode again keeps the listener.
    EventListener* oneByOne = layer->touchListener();
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    EXPECT_EQ(layer->touchListener(), oneByOne);

    layer->setTouchMode(Touch::DispatchMode::ALL_AT_ONCE);
    EXPECT_EQ(touch(EventCode::BEGAN, {touches[0]}), (Log{"l touchesBegan 0"}));

    // Disabled: nothing arrives; enabled again: exactly one listener.
    layer->setTouchEnabled(false);
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_EQ(layer->touchListener(), nullptr);
    EXPECT_TRUE(gesture().empty());
    layer->setTouchEnabled(true);
    EXPECT_EQ(touch(EventCode::BEGAN, {touches[0]}), (Log{"l touchesBegan 0"}));

    // A mode chosen while disabled takes effect at the next enable.
    layer->setTouchEnabled(false);
    // With touch off there is no listener to swap, so the mode is only remembered.
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    EXPECT_EQ(layer->touchListener(), nullptr);
    EXPECT_TRUE(gesture().empty());
    layer->setTouchEnabled(true);
    EXPECT_EQ(touch(EventCode::BEGAN, {touches[0]}), (Log{"l began 0"}));
}

// The one-by-one listener handles its touches before the all-at-once listener gets the batch. What
// it claims and swallows is taken out of that batch, so the layer behind sees what is left.
TEST_F(LayerInputTest, SwallowingHidesClaimedTouchesFromLayersBehind)
{
    runScene();
    ProbeLayer* back = addLayer("back");
    ProbeLayer* front = addLayer("front"); // added later: drawn on top, asked first
    back->setTouchEnabled(true);           // all at once
    front->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    front->setTouchEnabled(true);
    // Touch 1 is turned down, so the front layer hears of its start but not of its move or end.
    front->claims = [](Touch* t) { return t->getID() == 0; };

    // The front layer swallows the touch it claims; the layer behind gets only the other.
    EXPECT_EQ(gesture(), (Log{"front began 0", "front began 1", "back touchesBegan 1", "front moved 0",
                              "back touchesMoved 1", "front ended 0", "back touchesEnded 1"}));

    // Not swallowing: the listener is rebuilt and claimed touches pass on to the layer behind.
    EventListener* swallowing = front->touchListener();
    front->setSwallowsTouches(false);
    EXPECT_FALSE(front->isSwallowsTouches());
    // The old pointer is only compared, never followed, because its listener may be gone after the
    // rebuild.
    ASSERT_NE(front->touchListener(), swallowing);
    EXPECT_FALSE(static_cast<EventListenerTouchOneByOne*>(front->touchListener())->isSwallowTouches());
    EXPECT_EQ(gesture(), (Log{"front began 0", "front began 1", "back touchesBegan 0,1", "front moved 0",
                              "back touchesMoved 0,1", "front ended 0", "back touchesEnded 0,1"}));

    // Two one-by-one layers without a script engine: the front one claims and swallows everything.
    back->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    // Without claims the plain layer answers, and with no script engine it claims every touch.
    front->claims = nullptr;
    front->setSwallowsTouches(true);
    EXPECT_EQ(touch(EventCode::BEGAN, {touches[2]}), (Log{"front began 2"}));
    front->setSwallowsTouches(false);
    EXPECT_EQ(touch(EventCode::BEGAN, {touches[2]}), (Log{"front began 2", "back began 2"}));
    // Swallowing set while touch is off only takes effect when it is switched on.
    front->setTouchEnabled(false);
    front->setSwallowsTouches(true);
    EXPECT_EQ(front->touchListener(), nullptr);
    EXPECT_EQ(touch(EventCode::BEGAN, {touches[2]}), (Log{"back began 2"}));
}

// Covers the two remaining kinds of input: the key switches, which share one state, and the
// accelerometer switch, which also controls the device.
TEST_F(LayerInputTest, KeyboardAndAccelerometerListeners)
{
    runScene();
    ProbeLayer* layer = addLayer("l");
    EXPECT_TRUE(key(EventKeyboard::KeyCode::KEY_BACK, true).empty());
    EXPECT_TRUE(accelerate(0.5).empty());

    layer->setKeypadEnabled(true);
    // Keypad and keyboard are two names for one switch: with both turned on a key press gives a
    // single line, and turning the keypad off also turns the keyboard off.
    layer->setKeyboardEnabled(true);
    EXPECT_TRUE(layer->isKeyboardEnabled());
    EXPECT_TRUE(layer->isKeypadEnabled());
    // The number is the key code's enum value, which note prints as an integer.
    EXPECT_EQ(key(EventKeyboard::KeyCode::KEY_BACK, true), (Log{"l keyPressed 7"}));
    EXPECT_EQ(key(EventKeyboard::KeyCode::KEY_MENU, false), (Log{"l keyReleased 18"}));
    layer->setKeypadEnabled(false);
    EXPECT_FALSE(layer->isKeyboardEnabled());
    EXPECT_EQ(layer->keyboardListener(), nullptr);
    EXPECT_TRUE(key(EventKeyboard::KeyCode::KEY_BACK, false).empty());

    // The accelerometer switch reaches the device, and samples flow from it to the layer.
    auto* device = AccelerometerLinux::getInstance();
    layer->setAccelerometerEnabled(true);
    // The second call must not add another listener, or the sample below would be logged twice.
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(layer->isAccelerometerEnabled());
    EXPECT_TRUE(device->isAccelerometerEnabled());
    // std::to_string prints six decimals, so 0.25 is logged as 0.250000.
    EXPECT_EQ(accelerate(0.25), (Log{"l acceleration 0.250000"}));
    layer->setAccelerometerInterval(0.5);
    EXPECT_FLOAT_EQ(device->getAccelerometerInterval(), 0.5f);
    // step does not clear the log as accelerate does, and the line from the sample above is still
    // in it.
    log.clear();
    // This sample takes the full path through the device. With an interval of 0.5 it is held back
    // at 0 + 0.4 = 0.4 and delivered once the time reaches 0.51.
    device->pushSample(0.75, 0, -1, 1);
    step(0);
    step(0.4f);
    EXPECT_TRUE(log.empty()) << "the interval set through the layer applies";
    step(0.11f);
    EXPECT_EQ(log, (Log{"l acceleration 0.750000"}));

    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(device->isAccelerometerEnabled());
    EXPECT_EQ(layer->accelerationListener(), nullptr);
    EXPECT_TRUE(accelerate(1).empty());

    // The interval is left alone while the accelerometer is off or the layer is not running.
    layer->setAccelerometerInterval(0.1);
    EXPECT_FLOAT_EQ(device->getAccelerometerInterval(), 0.5f);
    // Never added to the scene, so its accelerometer switch is on but the layer is not running. It
    // shares the log, which is why an empty result covers both layers.
    ProbeLayer* offstage = ProbeLayer::create("off", &log);
    offstage->setAccelerometerEnabled(true);
    offstage->setAccelerometerInterval(0.1);
    EXPECT_FLOAT_EQ(device->getAccelerometerInterval(), 0.5f);
    EXPECT_TRUE(accelerate(1).empty()) << "a layer outside the running scene hears nothing";
}

// Separates two ways of going quiet: a layer taken out without cleanup keeps its listeners
// registered but paused, while a destroyed layer has them unregistered.
TEST_F(LayerInputTest, ListenersPauseOffstageAndGoAwayWithTheLayer)
{
    runScene();
    ProbeLayer* layer = addLayer("l");
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    layer->setTouchEnabled(true);
    layer->setKeyboardEnabled(true);
    layer->setAccelerometerEnabled(true);
    std::vector<EventListener*> listeners{layer->touchListener(), layer->keyboardListener(),
                                          layer->accelerationListener()};
    // These references let the listeners be inspected after the layer that created them is
    // destroyed.
    for (EventListener* l : listeners)
        l->retain();

    auto everything = [&] {
        Log all = touch(EventCode::BEGAN, {touches[0]});
        // Elements in braces are evaluated from left to right, so the key is sent before the
        // sample. Each helper clears the shared log but returns a copy, so no part is lost.
        for (const Log& part : {key(EventKeyboard::KeyCode::KEY_BACK, true), accelerate(1)})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    EXPECT_EQ(everything(), (Log{"l began 0", "l keyPressed 7", "l acceleration 1.000000"}));

    // Leaving the scene pauses the listeners; they stay registered and wake on return.
    layer->retain();
    layer->removeFromParentAndCleanup(false);
    EXPECT_TRUE(everything().empty());
    for (EventListener* l : listeners) {
        EXPECT_TRUE(l->isRegistered());
        EXPECT_TRUE(l->isPaused());
    }
    scene->addChild(layer);
    layer->release();
    EXPECT_EQ(everything(), (Log{"l began 0", "l keyPressed 7", "l acceleration 1.000000"}));

    // Once the layer is gone, so are its listeners.
    scene->removeChild(layer, true);
    // The pool may still hold the reference from create, so the layer is only destroyed once it is
    // drained.
    PoolManager::getInstance()->getCurrentPool()->clear();
    for (EventListener* l : listeners) {
        EXPECT_FALSE(l->isRegistered());
        // The one reference left is the test's own, so neither the dispatcher nor the layer still
        // holds the listener.
        EXPECT_EQ(l->getReferenceCount(), 1u);
        l->release();
    }
    EXPECT_TRUE(everything().empty());
}

// What a recording engine saw of one layer's touch, touches, keypad and accelerometer events.
struct ScriptLog
{
    std::vector<std::string> lines;

    // Replaces the engine's handler, so an engine feeds one log at a time. The handler keeps this
    // and the layer pointer, so both must stay in place while any of the four handled kinds of
    // event can still arrive.
    void attach(test::RecordingScriptEngine* engine, Layer* layer)
    {
        engine->onEvent = [this, layer](ScriptEvent* event) {
            switch (event->type) {
            case kTouchEvent: {
                auto* d = static_cast<TouchScriptEventData*>(event->data);
                // Events of other layers are dropped here. The Lua test depends on it, as the
                // layer behind asks the same engine about its touches.
                if (d->object == layer && d->event)
                    lines.push_back("touch " + std::to_string(d->code) + " " + std::to_string(d->touch->getID()));
                break;
            }
            case kTouchesEvent: {
                auto* d = static_cast<TouchesScriptEventData*>(event->data);
                if (d->object == layer && d->event)
                    lines.push_back("touches " + std::to_string(d->code) + " " + ids(d->touches));
                break;
            }
            case kKeypadEvent: {
                auto* d = static_cast<KeypadScriptEventData*>(event->data);
                if (d->object == layer)
                    lines.push_back("keypad " + std::to_string(d->code));
                break;
            }
            case kAccelerometerEvent: {
                // Samples come in the general event data, with the Acceleration behind value. The
                // z component is logged here, whereas ProbeLayer logs x.
                auto* d = static_cast<BasicScriptEventData*>(event->data);
                if (d->object == layer)
                    lines.push_back("accelerometer " + std::to_string(static_cast<Acceleration*>(d->value)->z));
                break;
            }
            default:
                break;
            }
        };
    }
};

// With a Lua engine the script's answer becomes the layer's answer: sendResult stands in for the
// handler's return value, 0 to turn a touch down and 1 to claim it.
TEST_F(LayerInputTest, LuaHandlersDecideWhichTouchesTheLayerClaims)
{
    auto* engine = new test::RecordingScriptEngine(kScriptTypeLua);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    runScene();
    ProbeLayer* behind = addLayer("behind");
    ProbeLayer* layer = addLayer("l");
    behind->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    behind->setTouchEnabled(true);
    ScriptLog seen;
    seen.attach(engine, layer);
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    layer->setTouchEnabled(true);

    // The script turns the touch down: the layer never sees its later phases and lets it through.
    engine->sendResult = 0;
    // The layer behind puts its touches to the same engine and is turned down too, so neither of
    // them hears a move or an end.
    EXPECT_EQ(gesture(), (Log{"l began 0", "behind began 0", "l began 1", "behind began 1"}));
    EXPECT_EQ(seen.lines, (Log{"touch 0 0", "touch 0 1"}));
    // The script takes it: every phase reaches the script and the layer swallows the touch.
    seen.lines.clear();
    engine->sendResult = 1;
    EXPECT_EQ(gesture(), (Log{"l began 0", "l began 1", "l moved 0", "l moved 1", "l ended 0", "l ended 1"}));
    // The first number is the phase: 0 began, 1 moved, 2 ended, and 3 cancelled as in the check
    // below. The second is the touch id.
    EXPECT_EQ(seen.lines, (Log{"touch 0 0", "touch 0 1", "touch 1 0", "touch 1 1", "touch 2 0", "touch 2 1"}));
    seen.lines.clear();
    touch(EventCode::BEGAN, {touches[2]});
    touch(EventCode::CANCELLED, {touches[2]});
    EXPECT_EQ(seen.lines, (Log{"touch 0 2", "touch 3 2"}));

    // All at once: one touches event per phase with the whole batch.
    behind->setTouchEnabled(false);
    layer->setTouchMode(Touch::DispatchMode::ALL_AT_ONCE);
    seen.lines.clear();
    gesture();
    touch(EventCode::CANCELLED, {touches[1]});
    EXPECT_EQ(seen.lines, (Log{"touches 0 0,1", "touches 1 0,1", "touches 2 0,1", "touches 3 1"}));

    // Keys: only a release goes to the script. Samples carry the layer and the acceleration.
    layer->setKeyboardEnabled(true);
    layer->setAccelerometerEnabled(true);
    seen.lines.clear();
    key(EventKeyboard::KeyCode::KEY_BACK, true);
    key(EventKeyboard::KeyCode::KEY_BACK, false);
    log.clear();
    // Built by hand because accelerate sets only x, while the script log shows z.
    Acceleration acc;
    acc.z = -0.5;
    EventAcceleration event(acc);
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(seen.lines, (Log{"keypad 7", "accelerometer -0.500000"}));
}

// A JavaScript engine gets keys and samples, never touches, and the layer claims every touch;
// with no engine at all the layer claims every touch and nothing is sent.
void LayerInputTest::checkNonLuaLayer(test::RecordingScriptEngine* engine)
{
    if (engine) {
        // Set before any touch is sent, so the full gesture logs below prove that the answer did
        // not come from the engine.
        engine->sendResult = 0; // would turn touches down if it were asked
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    runScene();
    ProbeLayer* layer = addLayer("l");
    ScriptLog seen;
    if (engine)
        seen.attach(engine, layer);
    layer->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    layer->setTouchEnabled(true);
    layer->setKeyboardEnabled(true);
    layer->setAccelerometerEnabled(true);
    // All six lines arrive, which means both touches were claimed; a touch turned down would show
    // only its began line.
    EXPECT_EQ(gesture(), (Log{"l began 0", "l began 1", "l moved 0", "l moved 1", "l ended 0", "l ended 1"}));
    layer->setTouchMode(Touch::DispatchMode::ALL_AT_ONCE);
    EXPECT_EQ(gesture(), (Log{"l touchesBegan 0,1", "l touchesMoved 0,1", "l touchesEnded 0,1"}));
    key(EventKeyboard::KeyCode::KEY_MENU, true);
    key(EventKeyboard::KeyCode::KEY_MENU, false);
    // z keeps its default here, which the script log prints as 0.000000.
    accelerate(0);
    if (engine) {
        // The press leaves no keypad line, only the release does. Comparing the whole log also
        // shows that no touch line was recorded for this layer.
        EXPECT_EQ(seen.lines, (Log{"keypad 18", "accelerometer 0.000000"}));
    }
}

TEST_F(LayerInputTest, JavascriptEngineGetsKeysAndSamplesOnly)
{
    auto* engine = new test::RecordingScriptEngine(kScriptTypeJavascript);
    checkNonLuaLayer(engine);
    // eventKinds is not filtered by layer as ScriptLog is, so this rules out touch events sent on
    // behalf of any object.
    for (int kind : engine->eventKinds) {
        EXPECT_NE(kind, kTouchEvent);
        EXPECT_NE(kind, kTouchesEvent);
    }
}

TEST_F(LayerInputTest, WithoutAnEngineTheLayerClaimsEveryTouch)
{
    // For null the helper sets no engine at all, so this test depends on starting without one.
    checkNonLuaLayer(nullptr);
}

} // namespace
