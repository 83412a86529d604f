/*
 * Feeds a ComController subclass through the engine's own routes and compares what it logged:
 * touches go in through the GL view, keys through the event dispatcher, accelerometer samples
 * through the Linux device and the scheduler, and frames through the main loop. ProbeController
 * turns each callback into a string in the fixture's log, so order and number of calls are checked
 * together. The touch and key helpers clear that log first, while the frame and accelerometer
 * tests read it as it has grown. The probe also opens up the listener pointers, which lets tests
 * check registration and priority directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Acceleration.h"
#include "base/AutoreleasePool.h"
#include "base/EventKeyboard.h"
#include "base/EventListener.h"
#include "base/EventListenerTouchOneByOne.h"
#include "base/ObjectFactory.h"
#include "base/Refusal.h"
#include "editor/ComController.h"
#include "platform/Device.h"
#include "platform/linux/AccelerometerLinux.h"
#include "runtime/EventDispatcher.h"
#include "base/Scheduler.h"
#include "support/HeadlessDirectorFixture.h"

using kite::Touch;
using studio::ComController;

namespace {

using Log = std::vector<std::string>;

// Joins the touch IDs with commas, so touches 0 and 1 give "0,1" and an empty list gives an empty
// string.
std::string ids(const std::vector<Touch*>& touches)
{
    std::string out;
    for (Touch* t : touches)
        out += (out.empty() ? "" : ",") + std::to_string(t->getID());
    return out;
}

// A controller that logs the input and frames it gets.
class ProbeController : public ComController
{
public:
    // The log stays the caller's and must outlive the controller. The pool owns the result, so a
    // test that clears the pool has to retain it first.
    static ProbeController* create(Log* log)
    {
        auto* controller = new ProbeController();
        controller->init();
        controller->log = log;
        controller->autorelease();
        return controller;
    }

    void update(float) override { log->push_back("update"); }
    // Returning true claims the touch, which lets the one-by-one test expect the matching "ended"
    // call.
    bool onTouchBegan(Touch* t, kite::Event*) override
    {
        log->push_back("began " + std::to_string(t->getID()));
        return true;
    }
    void onTouchEnded(Touch* t, kite::Event*) override { log->push_back("ended " + std::to_string(t->getID())); }
    void onTouchesBegan(const std::vector<Touch*>& t, kite::Event*) override
    {
        log->push_back("touchesBegan " + ids(t));
    }
    void onTouchesEnded(const std::vector<Touch*>& t, kite::Event*) override
    {
        log->push_back("touchesEnded " + ids(t));
    }
    void onKeyPressed(kite::EventKeyboard::KeyCode k, kite::Event*) override
    {
        log->push_back("keyPressed " + std::to_string(static_cast<int>(k)));
    }
    void onKeyReleased(kite::EventKeyboard::KeyCode k, kite::Event*) override
    {
        log->push_back("keyReleased " + std::to_string(static_cast<int>(k)));
    }
    void onAcceleration(kite::Acceleration* acc, kite::Event*) override
    {
        // std::to_string writes six decimals, so four characters keep two of them: 0.5 becomes
        // "0.500000" and then "0.50". A negative value would lose one decimal to its sign.
        log->push_back("acceleration " + std::to_string(acc->x).substr(0, 4));
    }

    // These hand out the base class's current pointers without retaining them. A switch or
    // priority change can replace the listener, so fetch it again or retain it before such a call.
    kite::EventListener* touchListener() const { return _touchListener; }
    kite::EventListener* keyboardListener() const { return _keyboardListener; }
    kite::EventListener* accelerometerListener() const { return _accelerometerListener; }

    // Not owned. Every handler above writes through it unchecked, so it must be set before the
    // first callback.
    Log* log = nullptr;
};

class GlComControllerTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlComControllerTest() : HeadlessDirectorFixture("com-controller", 64, 64) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // The device is a singleton, so a switch left on or a sample left waiting would reach the
        // next test; it is reset before and after each one.
        kite::AccelerometerLinux::getInstance()->reset();
    }
    void TearDown() override
    {
        kite::AccelerometerLinux::getInstance()->reset();
        HeadlessDirectorFixture::TearDown();
    }

    // One touch through the GL view, as the window reports it.
    Log touch(void (kite::GLView::*phase)(int, intptr_t[], float[], float[]), intptr_t id)
    {
        // Cleared per phase, so the returned copy holds only what this one call caused.
        log.clear();
        intptr_t idArray[] = {id};
        float xs[] = {10}, ys[] = {20};
        (view->*phase)(1, idArray, xs, ys);
        return log;
    }
    // The view numbers a lone touch 0, whatever the window called it.
    Log tap()
    {
        // The begin phase has to be copied out before the end phase clears the log. Both phases
        // pass the same window id, 41, so the view can match the end to its begin.
        Log all = touch(&kite::GLView::handleTouchesBegin, 41);
        Log end = touch(&kite::GLView::handleTouchesEnd, 41);
        all.insert(all.end(), end.begin(), end.end());
        return all;
    }
    Log key(kite::EventKeyboard::KeyCode code, bool pressed)
    {
        log.clear();
        // The event lives on the stack, and the log is returned right after the dispatch, so the
        // handlers must have run by then.
        kite::EventKeyboard event(code, pressed);
        director->getEventDispatcher()->dispatchEvent(&event);
        return log;
    }
    // Ticks the scheduler alone, with a time step the test chooses, instead of running a whole
    // frame.
    void step(float dt) { director->getScheduler()->update(dt); }

    Log log;
};

} // namespace

TEST_F(GlComControllerTest, RegisteredByClassNameWithItsDefaults)
{
    auto* controller = dynamic_cast<ComController*>(kite::ObjectFactory::getInstance()->createObject("ComController"));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getName(), "KTComController");
    EXPECT_FALSE(controller->isTouchEnabled());
    EXPECT_FALSE(controller->isAccelerometerEnabled());
    EXPECT_FALSE(controller->isKeypadEnabled());
    // Later tests build on this default: -1 is also the fixed priority they expect of the keyboard
    // and accelerometer listeners.
    EXPECT_EQ(controller->getTouchPriority(), -1);
    EXPECT_EQ(controller->getTouchMode(), Touch::DispatchMode::ALL_AT_ONCE);
    EXPECT_TRUE(controller->isEnabled());
    controller->setEnabled(false);
    EXPECT_FALSE(controller->isEnabled());
}

TEST_F(GlComControllerTest, AddingItRunsItsUpdateEveryFrame)
{
    kite::Scene* scene = kite::Scene::create();
    kite::Node* owner = kite::Node::create();
    scene->addChild(owner);
    director->runWithScene(scene);
    // Gets the scene running before the probe is attached, so the two loops after addComponent
    // account for exactly two updates.
    director->mainLoop();
    ASSERT_TRUE(owner->addComponent(ProbeController::create(&log)));
    director->mainLoop();
    director->mainLoop();
    EXPECT_EQ(log, (Log{"update", "update"}));
}

TEST_F(GlComControllerTest, TouchesFromTheViewFollowTheMode)
{
    ProbeController* controller = ProbeController::create(&log);
    EXPECT_TRUE(tap().empty()) << "no listener until touch is on";
    controller->setTouchEnabled(true);
    EXPECT_EQ(tap(), (Log{"touchesBegan 0", "touchesEnded 0"}));
    // Changed while touch is on: the listener has to be swapped at once, with no need to switch
    // touch off and on. The same tap then logs "began 0" where it logged "touchesBegan 0".
    controller->setTouchMode(Touch::DispatchMode::ONE_BY_ONE);
    EXPECT_EQ(tap(), (Log{"began 0", "ended 0"}));
    // The cast holds only in ONE_BY_ONE mode, which was set just above.
    EXPECT_TRUE(static_cast<kite::EventListenerTouchOneByOne*>(controller->touchListener())->isSwallowTouches());
    controller->setTouchEnabled(false);
    EXPECT_EQ(controller->touchListener(), nullptr);
    EXPECT_TRUE(tap().empty());
}

TEST_F(GlComControllerTest, TouchPriorityReRegistersOnlyWhileTouchIsOn)
{
    ProbeController* controller = ProbeController::create(&log);
    controller->setTouchPriority(-5);
    EXPECT_EQ(controller->getTouchPriority(), -5);
    EXPECT_EQ(controller->touchListener(), nullptr) << "off: only stored";

    controller->setTouchEnabled(true);
    ASSERT_NE(controller->touchListener(), nullptr);
    EXPECT_EQ(controller->touchListener()->getFixedPriority(), -5);
    kite::EventListener* first = controller->touchListener();
    // Keeps the old listener alive after its replacement. Otherwise it could not be asked whether
    // it is registered, and a new listener might even be allocated at the same address and look
    // unchanged.
    first->retain();
    controller->setTouchPriority(-7);
    EXPECT_NE(controller->touchListener(), first);
    EXPECT_FALSE(first->isRegistered()) << "the old listener left the dispatcher";
    first->release();
    EXPECT_EQ(controller->touchListener()->getFixedPriority(), -7);
    // A listener left behind would log each phase a second time.
    EXPECT_EQ(tap(), (Log{"touchesBegan 0", "touchesEnded 0"})) << "exactly one listener";
}

// Priority 0 is where listeners ordered by their node stand: refused, with touch on or off, and the
// listener in place stays registered at its priority.
TEST_F(GlComControllerTest, TouchPriorityZeroIsRefusedAndChangesNothing)
{
    ProbeController* controller = ProbeController::create(&log);
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "touch on" : "touch off");
        controller->setTouchEnabled(on);
        // Null in the first pass, where touch is off, so the later comparison also proves that a
        // refused priority creates no listener.
        kite::EventListener* before = controller->touchListener();
        // Set up after setTouchEnabled, so a refusal it reports comes from the priority call.
        kite::RefusalWatch watch;
        controller->setTouchPriority(0);
        ASSERT_TRUE(watch.refused());
        EXPECT_EQ(watch.take(), "priority 0 belongs to scene-graph listeners; give a fixed priority other than 0");
        EXPECT_EQ(controller->getTouchPriority(), -1);
        EXPECT_EQ(controller->touchListener(), before);
        if (on) {
            EXPECT_TRUE(before->isRegistered());
            EXPECT_EQ(before->getFixedPriority(), -1);
            EXPECT_EQ(tap(), (Log{"touchesBegan 0", "touchesEnded 0"}));
        }
    }
}

TEST_F(GlComControllerTest, KeysReachItWhileTheKeypadIsOn)
{
    ProbeController* controller = ProbeController::create(&log);
    using Key = kite::EventKeyboard::KeyCode;
    EXPECT_TRUE(key(Key::KEY_BACK, true).empty());
    controller->setKeypadEnabled(true);
    ASSERT_NE(controller->keyboardListener(), nullptr);
    EXPECT_EQ(controller->keyboardListener()->getFixedPriority(), -1);
    // Taken from the enumerator instead of written as a number, so the expected text follows the
    // enum.
    const int back = static_cast<int>(Key::KEY_BACK);
    EXPECT_EQ(key(Key::KEY_BACK, true), (Log{"keyPressed " + std::to_string(back)}));
    EXPECT_EQ(key(Key::KEY_BACK, false), (Log{"keyReleased " + std::to_string(back)}));
    controller->setKeypadEnabled(false);
    EXPECT_TRUE(key(Key::KEY_BACK, true).empty());
}

TEST_F(GlComControllerTest, AccelerometerSamplesArriveWhileItIsOn)
{
    kite::AccelerometerLinux* device = kite::AccelerometerLinux::getInstance();
    ProbeController* controller = ProbeController::create(&log);
    controller->setAccelerometerEnabled(true);
    EXPECT_TRUE(device->isAccelerometerEnabled()) << "switches the device on";
    ASSERT_NE(controller->accelerometerListener(), nullptr);
    EXPECT_EQ(controller->accelerometerListener()->getFixedPriority(), -1);
    device->pushSample(0.25, 0, -1, 1);
    device->pushSample(0.5, 0, -1, 2);
    // Five scheduler updates, one of 0 and four of 0.021 seconds, or 0.084 in all, give the device
    // time to deliver both samples. The log must then hold each of them once, in the order they
    // were pushed.
    step(0);
    for (int i = 0; i < 4; ++i)
        step(0.021f);
    EXPECT_EQ(log, (Log{"acceleration 0.25", "acceleration 0.50"}));

    controller->setAccelerometerEnabled(false);
    EXPECT_FALSE(device->isAccelerometerEnabled());
    EXPECT_EQ(controller->accelerometerListener(), nullptr);
}

TEST_F(GlComControllerTest, DestroyingAControllerTurnsTheAccelerometerOff)
{
    kite::AccelerometerLinux* device = kite::AccelerometerLinux::getInstance();
    // Whoever switched it on: the controller's own switch, or another object.
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "own" : "another object's");
        ProbeController* controller = ProbeController::create(&log);
        controller->retain();
        controller->setTouchEnabled(true);
        controller->setKeypadEnabled(true);
        // In the second pass the controller's own switch is never touched, yet destroying it must
        // still turn the device off.
        if (own)
            controller->setAccelerometerEnabled(true);
        else
            kite::Device::setAccelerometerEnabled(true);
        // Drops the pool's reference, so that the release below is the last one and destroys the
        // controller there.
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        ASSERT_TRUE(device->isAccelerometerEnabled());
        controller->release();
        EXPECT_FALSE(device->isAccelerometerEnabled());
        EXPECT_TRUE(tap().empty()) << "its listeners went with it";
        EXPECT_TRUE(key(kite::EventKeyboard::KeyCode::KEY_BACK, true).empty());
    }
}

TEST_F(GlComControllerTest, OutlivingTheEngineMakesNoNewDirector)
{
    ProbeController* controller = ProbeController::create(&log);
    controller->retain();
    controller->setTouchEnabled(true);
    controller->setAccelerometerEnabled(true);
    // Touch and accelerometer are still on, so the destructor has listeners to clean up with no
    // director left. It must cope without fetching the singleton in a way that creates it anew;
    // peekInstance only looks.
    kite::shutdownEngine();
    ASSERT_EQ(kite::Director::peekInstance(), nullptr);
    controller->release();
    EXPECT_EQ(kite::Director::peekInstance(), nullptr);
}
