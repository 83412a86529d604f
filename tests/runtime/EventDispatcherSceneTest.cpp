/*
 * Checks who hears an event, in what order, and what happens when listeners change while one is
 * being delivered. The fixture registers listeners for a custom event "e" that append their tag to
 * a shared list, so a delivery order can be compared as a plain list of strings. Scene graph
 * listeners stay silent until their node is in a running scene, so the tests put a scene on the
 * director before expecting them. Two parameterized suites go further: one covers how claiming and
 * swallowing decide which touch listeners hear a touch, the other has a listener reorder the list
 * and dispatch again from inside its own callback.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "runtime/Director.h"
#include "base/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerCustom.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouchAllAtOnce.h"
#include "base/EventListenerTouchOneByOne.h"
#include "base/EventTouch.h"
#include "platform/Touch.h"
#include "support/SceneGraphProbes.h"

using namespace kite;

namespace {

// Holds the dispatcher, the scene and the log of heard tags. The listeners its helpers register
// capture this and write to calls, so they may be dispatched to only while the fixture is alive.
class EventDispatcherSceneTest : public kite::test::SceneGraphTest
{
protected:
    void SetUp() override
    {
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
        dispatcher->setEnabled(true);
    }
    // Makes a fresh scene the running one without a main loop: runWithScene() hands it over and
    // setNextScene() carries out the switch at once. A node added afterwards can hear events right
    // away.
    void runScene()
    {
        scene = Scene::create();
        director->runWithScene(scene);
        director->setNextScene();
    }
    // The parent must already exist, so call runScene() before passing scene. localZ orders the
    // node among its siblings, while globalZ outranks the tree position.
    Node* addNode(Node* parent, int localZ, const std::string& tag, float globalZ = 0)
    {
        Node* node = Node::create();
        node->setGlobalZOrder(globalZ);
        parent->addChild(node, localZ);
        listenOn(node, tag);
        return node;
    }
    // The place of the listener follows the draw order of its node, not the order of registration.
    // The tag is captured by value because the callback outlives this call.
    EventListenerCustom* listenOn(Node* node, const std::string& tag)
    {
        auto* l = EventListenerCustom::create("e", [this, tag](EventCustom*) { calls.push_back(tag); });
        dispatcher->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    // Lower numbers are heard first, and negative ones come before the scene graph listeners.
    // Scene graph listeners report priority 0, so the callers here pass non-zero values.
    EventListenerCustom* listenFixed(int priority, const std::string& tag)
    {
        auto* l = EventListenerCustom::create("e", [this, tag](EventCustom*) { calls.push_back(tag); });
        dispatcher->addEventListenerWithFixedPriority(l, priority);
        return l;
    }
    // Clears the log first, so the result covers one dispatch with whatever is nested in it. A
    // listener that dispatches again must call the dispatcher directly, since calling this would
    // wipe the tags heard so far.
    std::vector<std::string> fire()
    {
        calls.clear();
        dispatcher->dispatchCustomEvent("e");
        return calls;
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    // Null until runScene() or the test itself sets it.
    Scene* scene = nullptr;
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

// Registration is mixed on purpose: 3, back, -1, front, -5. Delivery sorts the fixed ones to -5,
// -1 and 3 and puts the scene graph between -1 and 3. "front" has the same local Z as "back" but
// was added later, so it is drawn on top and heard first.
TEST_F(EventDispatcherSceneTest, NegativeThenSceneGraphFrontToBackThenPositive)
{
    runScene();
    listenFixed(3, "p3");
    addNode(scene, 0, "back");
    listenFixed(-1, "n1");
    addNode(scene, 0, "front");
    listenFixed(-5, "n5");
    EXPECT_EQ(fire(), (Calls{"n5", "n1", "front", "back", "p3"}));
}

// Delivery is the reverse of drawing. The nodes are drawn as behindParent (-1, under its parent),
// parent, child, laterSibling, then raised, whose global Z of 10 lifts it over the rest.
TEST_F(EventDispatcherSceneTest, DrawOrderDecidesSceneGraphOrder)
{
    runScene();
    Node* parent = addNode(scene, 0, "parent");
    addNode(parent, -1, "behindParent");
    addNode(parent, 0, "child");
    addNode(scene, 0, "laterSibling");
    addNode(parent, 0, "raised", 10); // global Z beats tree position
    EXPECT_EQ(fire(), (Calls{"raised", "laterSibling", "child", "parent", "behindParent"}));

    // A z-order change re-sorts at the next dispatch after the frame that reordered the children.
    parent->setLocalZOrder(5);
    scene->sortAllChildren(); // as the next frame would
    // At local Z 5 the parent takes its subtree above laterSibling, so even behindParent is now
    // heard before it. raised stays first because global Z is compared before the tree.
    EXPECT_EQ(fire(), (Calls{"raised", "child", "parent", "behindParent", "laterSibling"}));
}

TEST_F(EventDispatcherSceneTest, SceneGraphListenersWaitForARunningScene)
{
    Scene* pending = Scene::create();
    Node* a = Node::create();
    Node* b = Node::create();
    pending->addChild(a);
    pending->addChild(b);
    listenOn(a, "a");
    listenOn(b, "b");
    // Nodes outside a running scene keep their listeners paused.
    EXPECT_TRUE(fire().empty());

    // The same listeners start to hear once their scene runs, with no new registration. b was
    // added after a, so it lies on top and comes first.
    scene = pending;
    director->runWithScene(scene);
    director->setNextScene();
    EXPECT_EQ(fire(), (Calls{"b", "a"}));
}

TEST_F(EventDispatcherSceneTest, PausedNodeIsSkippedUntilResumed)
{
    runScene();
    Node* node = addNode(scene, 0, "n");
    node->pause();
    EXPECT_TRUE(fire().empty());
    node->resume();
    EXPECT_EQ(fire(), Calls{"n"});
    // Pausing kept the listener registered, so resume() brought it back. This removes it for good,
    // though the node is still in the running scene.
    dispatcher->removeEventListenersForTarget(node);
    EXPECT_TRUE(fire().empty());
}

TEST_F(EventDispatcherSceneTest, ChangesDuringNestedDispatchWaitForTheOutermost)
{
    runScene();
    EventListenerCustom* late = nullptr;
    EventListenerCustom* victim = nullptr;
    int depth = 0;
    // depth is captured by reference and never reset, so the changes and the nested dispatch
    // happen on the first call only. Without that test the callback would dispatch to itself
    // without end.
    auto* outer = EventListenerCustom::create("e", [&](EventCustom*) {
        calls.push_back("outer");
        if (++depth == 1) {
            // At -10 late sorts ahead of outer, and victim at 5 sorts after node, yet neither is
            // heard in the nested walk or the rest of the outer one. The tags come as outer (depth
            // 1), outer (depth 2), node from the nested walk, node from the first. The next
            // dispatch starts with late.
            late = listenFixed(-10, "late");
            dispatcher->removeEventListener(victim);
            dispatcher->dispatchCustomEvent("e"); // nested: same lists, same pending additions
        }
    });
    dispatcher->addEventListenerWithFixedPriority(outer, -2);
    victim = listenFixed(5, "victim");
    addNode(scene, 0, "node");
    EXPECT_EQ(fire(), (Calls{"outer", "outer", "node", "node"}));
    EXPECT_EQ(victim->getReferenceCount(), 1u); // purged by the outermost dispatch: only the pool holds it
    EXPECT_EQ(fire(), (Calls{"late", "outer", "node"}));
    ASSERT_NE(late, nullptr);
}

// The three listeners sit in three passes: -1, scene graph, 1. Stopping in the middle pass must
// end the whole delivery, so p1 hears nothing, while n1 was heard before the stop.
TEST_F(EventDispatcherSceneTest, StoppingEndsDeliveryAcrossPasses)
{
    runScene();
    listenFixed(-1, "n1");
    Node* node = Node::create();
    scene->addChild(node);
    auto* stopper = EventListenerCustom::create("e", [this](EventCustom* e) {
        calls.push_back("stop");
        e->stopPropagation();
    });
    dispatcher->addEventListenerWithSceneGraphPriority(stopper, node);
    listenFixed(1, "p1");
    EXPECT_EQ(fire(), (Calls{"n1", "stop"}));
}

TEST_F(EventDispatcherSceneTest, SetPriorityLeavesSceneGraphListenersAlone)
{
    runScene();
    Node* node = Node::create();
    scene->addChild(node);
    EventListenerCustom* sg = listenOn(node, "sg");
    listenFixed(2, "p2");
    EventListenerCustom* p5 = listenFixed(5, "p5");
    // A scene graph listener takes its place from its node, so the call must leave its priority at
    // 0. The same call on the fixed p5 moves it from last to first, ahead of the scene graph.
    dispatcher->setPriority(sg, -3);
    EXPECT_EQ(sg->getFixedPriority(), 0);
    dispatcher->setPriority(p5, -3);
    EXPECT_EQ(fire(), (Calls{"p5", "sg", "p2"}));
}

TEST_F(EventDispatcherSceneTest, RemoveForTypeAndAllKeepInternalIds)
{
    runScene();
    auto* keys = EventListenerKeyboard::create();
    int pressed = 0;
    keys->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { ++pressed; };
    dispatcher->addEventListenerWithFixedPriority(keys, 1);
    EventKeyboard press(EventKeyboard::KeyCode::KEY_NONE, true);
    dispatcher->dispatchEvent(&press);
    EXPECT_EQ(pressed, 1);
    dispatcher->removeEventListenersForType(EventListener::Type::FOCUS); // no effect
    dispatcher->dispatchEvent(&press);
    EXPECT_EQ(pressed, 2);
    // The same press is sent three times. The count goes from 1 to 2 past the FOCUS removal, and
    // stays at 2 once the keyboard listeners are gone.
    dispatcher->removeEventListenersForType(EventListener::Type::KEYBOARD);
    dispatcher->dispatchEvent(&press);
    EXPECT_EQ(pressed, 2);

    int recreated = 0;
    dispatcher->addCustomEventListener("event_renderer_recreated", [&](EventCustom*) { ++recreated; });
    listenOn(scene, "scene");
    // Removal goes by event id: the listener for "e" disappears, while the one for
    // "event_renderer_recreated" must survive and still be called.
    dispatcher->removeAllEventListeners();
    EXPECT_TRUE(fire().empty());
    dispatcher->dispatchCustomEvent("event_renderer_recreated");
    EXPECT_EQ(recreated, 1);
}

// Touch claim and swallow matrix for one-by-one listeners with an all-at-once listener behind.
struct ClaimCase
{
    // Becomes part of the test name, so it may hold only letters, digits and underscores.
    const char* name;
    bool frontClaims;
    // Counts only for a touch the listener has claimed. NoClaim sets it to true, and the back
    // listener still hears touch 0.
    bool frontSwallows;
    std::vector<std::string> expected; // after a began batch of touches 0 and 1, then an ended batch
};

class TouchClaimTest : public EventDispatcherSceneTest, public ::testing::WithParamInterface<ClaimCase>
{
};

TEST_P(TouchClaimTest, ClaimAndSwallow)
{
    const ClaimCase& c = GetParam();
    runScene();
    Node* backNode = Node::create();
    Node* frontNode = Node::create();
    scene->addChild(backNode);
    scene->addChild(frontNode);
    auto oneByOne = [&](Node* node, const std::string& tag, bool claims, bool swallows) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallows);
        // Returning true claims the touch. onTouchEnded then comes only for claimed touches, which
        // is why no expected list has "front ended 1" or "back ended 1".
        l->onTouchBegan = [this, tag, claims](Touch* t, Event*) {
            calls.push_back(tag + " began " + std::to_string(t->getID()));
            return claims && t->getID() == 0; // only touch 0 is ever claimed
        };
        l->onTouchEnded = [this, tag](Touch* t, Event*) {
            calls.push_back(tag + " ended " + std::to_string(t->getID()));
        };
        dispatcher->addEventListenerWithSceneGraphPriority(l, node);
    };
    oneByOne(frontNode, "front", c.frontClaims, c.frontSwallows);
    oneByOne(backNode, "back", true, false);
    auto* all = EventListenerTouchAllAtOnce::create();
    // Builds the callback for one phase and logs the whole batch as one entry, such as "all began
    // 0 1". phase is copied because the parameter is gone when the callback runs.
    auto record = [this](const std::string& phase) {
        return [this, phase](const std::vector<Touch*>& touches, Event*) {
            std::string s = "all " + phase;
            for (Touch* t : touches)
                s += " " + std::to_string(t->getID());
            calls.push_back(s);
        };
    };
    all->onTouchesBegan = record("began");
    all->onTouchesEnded = record("ended");
    dispatcher->addEventListenerWithFixedPriority(all, 1);

    // Both events hold pointers to these two objects, and a claim is remembered by pointer, so the
    // ended event must carry the same Touch objects that began.
    Touch t0, t1;
    t0.setTouchInfo(0, 1, 1);
    t1.setTouchInfo(1, 2, 2);
    calls.clear();
    EventTouch event;
    event.setTouches({&t0, &t1});
    event.setEventCode(EventTouch::EventCode::BEGAN);
    dispatcher->dispatchEvent(&event);
    // Both touches are handed in again, yet in ClaimAndSwallow the all-at-once listener hears only
    // touch 1 in this phase too: a swallowed touch stays hidden from it after it began.
    EventTouch ended;
    ended.setTouches({&t0, &t1});
    ended.setEventCode(EventTouch::EventCode::ENDED);
    dispatcher->dispatchEvent(&ended);
    EXPECT_EQ(calls, c.expected);
}

// In ClaimAndSwallow the front takes touch 0, so back and the all-at-once listener never see it.
// Touch 1 is refused by both nodes and goes on to "all began 1". Without swallowing, front and
// back both claim touch 0 and both hear it end.
INSTANTIATE_TEST_SUITE_P(Matrix, TouchClaimTest,
                         ::testing::Values(ClaimCase{"NoClaim",
                                                     false,
                                                     true,
                                                     {"front began 0", "back began 0", "front began 1", "back began 1",
                                                      "all began 0 1", "back ended 0", "all ended 0 1"}},
                                           ClaimCase{"ClaimWithoutSwallow",
                                                     true,
                                                     false,
                                                     {"front began 0", "back began 0", "front began 1", "back began 1",
                                                      "all began 0 1", "front ended 0", "back ended 0",
                                                      "all ended 0 1"}},
                                           ClaimCase{"ClaimAndSwallow",
                                                     true,
                                                     true,
                                                     {"front began 0", "front began 1", "back began 1", "all began 1",
                                                      "front ended 0", "all ended 1"}}),
                         [](const ::testing::TestParamInfo<ClaimCase>& info) { return std::string(info.param.name); });

// A handler that changes the order of its own event's listeners and dispatches that event again.
// The outer dispatch goes on in the order it started with, each listener heard once; the nested one
// hears each once, in the old order or the new; the next dispatch hears the new order.
using MakeListener = std::function<EventListener*(const std::string& tag)>;

struct NestedCase
{
    const char* name;
    bool touch; // one-by-one touch listeners, which claim nothing, instead of custom ones
    // Registers the listeners "A", "B" and "C" and returns what "A" does before it dispatches again.
    std::function<std::function<void()>(EventDispatcher*, Scene*, const MakeListener&)> arrange;
    // Order before the change, which the first dispatch must keep to its end although "A" reorders
    // the list partway through.
    Calls before;
    Calls after;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// NestedCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const NestedCase& c, std::ostream* os)
{
    *os << c.name;
}

class NestedDispatchTest : public EventDispatcherSceneTest, public ::testing::WithParamInterface<NestedCase>
{
};

TEST_P(NestedDispatchTest, OuterWalkKeepsItsOrder)
{
    const NestedCase& c = GetParam();
    runScene();
    Calls outer, nested;
    bool inNested = false;
    bool reordered = false;
    // Empty at first because of a circle: hear needs it, make needs hear, and the arrange call
    // that fills it needs make. It is captured by reference and set before the first dispatch.
    std::function<void()> reorder;
    int touchId = 0;
    // Hides the fixture's fire() in this test, since the tags go to outer and nested instead of
    // calls.
    auto fire = [&] {
        if (!c.touch) {
            dispatcher->dispatchCustomEvent("e");
            return;
        }
        Touch touch;
        // A new id for each dispatch keeps the nested touch distinct from the one still being
        // delivered. The Touch lives only for this call, which works because the listeners claim
        // nothing and so no claim on it remains.
        touch.setTouchInfo(touchId++, 1, 1);
        EventTouch event;
        event.setTouches({&touch});
        event.setEventCode(EventTouch::EventCode::BEGAN);
        dispatcher->dispatchEvent(&event);
    };
    auto hear = [&](const std::string& tag) {
        (inNested ? nested : outer).push_back(tag);
        if (tag != "A" || reordered)
            return;
        // Set before dispatching, because the nested walk reaches "A" again and would otherwise
        // reorder and recurse without end.
        reordered = true;
        reorder();
        inNested = true;
        fire();
        inNested = false;
    };
    const MakeListener make = [&](const std::string& tag) -> EventListener* {
        if (!c.touch)
            return EventListenerCustom::create("e", [&hear, tag](EventCustom*) { hear(tag); });
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [&hear, tag](Touch*, Event*) {
            hear(tag);
            // Leaving the touch unclaimed lets it pass on to the next listener, so all three are
            // heard as with the custom event.
            return false;
        };
        return l;
    };
    reorder = c.arrange(dispatcher, scene, make);

    fire();
    EXPECT_EQ(outer, c.before) << "the outer dispatch";
    EXPECT_TRUE(nested == c.before || nested == c.after)
        << "the nested dispatch heard " << ::testing::PrintToString(nested);
    // reordered stays true, so this last dispatch is a plain one and shows the settled order.
    outer.clear();
    fire();
    EXPECT_EQ(outer, c.after) << "the next dispatch";
}

// Fixed priorities 1, 2 and 3; "A" moves "C" to -1, ahead of the others.
std::function<void()> lastToTheFront(EventDispatcher* d, Scene*, const MakeListener& make)
{
    // Priorities 1, 2, 3 become 1, 2, -1, which sorts to C, A, B. When "A" runs, the negative pass
    // is already over, but the outer walk must still reach C. A walk by index over the re-sorted
    // list would go on at index 1 and hear A twice.
    EventListener* a = make("A");
    EventListener* b = make("B");
    EventListener* c = make("C");
    d->addEventListenerWithFixedPriority(a, 1);
    d->addEventListenerWithFixedPriority(b, 2);
    d->addEventListenerWithFixedPriority(c, 3);
    return [d, c] { d->setPriority(c, -1); };
}

INSTANTIATE_TEST_SUITE_P(
    Reorders, NestedDispatchTest,
    ::testing::Values(NestedCase{"FixedLastToTheFront", false, lastToTheFront, {"A", "B", "C"}, {"C", "A", "B"}},
                      // Out of the negative priorities: the outer walk is in its first pass when the count of
                      // negative entries drops.
                      NestedCase{"FixedFirstToTheBack",
                                 false,
                                 [](EventDispatcher* d, Scene*, const MakeListener& make) {
                                     // Priorities -2, -1, 1 become 5, -1, 1, which sorts to B, C,
                                     // A. "A" now lies ahead of the running walk, which must not
                                     // hear it a second time.
                                     EventListener* a = make("A");
                                     d->addEventListenerWithFixedPriority(a, -2);
                                     d->addEventListenerWithFixedPriority(make("B"), -1);
                                     d->addEventListenerWithFixedPriority(make("C"), 1);
                                     return std::function<void()>([d, a] { d->setPriority(a, 5); });
                                 },
                                 {"A", "B", "C"},
                                 {"B", "C", "A"}},
                      // The node drawn first is raised above the others.
                      NestedCase{"SceneGraphBackNodeRaised",
                                 false,
                                 [](EventDispatcher* d, Scene* scene, const MakeListener& make) {
                                     Node* back = Node::create();
                                     Node* middle = Node::create();
                                     Node* front = Node::create();
                                     for (Node* n : {back, middle, front})
                                         scene->addChild(n);
                                     // "C" is registered first but heard last, since its node is
                                     // drawn first. Global Z 10 against 0 then puts that node on
                                     // top, giving C, A, B.
                                     d->addEventListenerWithSceneGraphPriority(make("C"), back);
                                     d->addEventListenerWithSceneGraphPriority(make("B"), middle);
                                     d->addEventListenerWithSceneGraphPriority(make("A"), front);
                                     return std::function<void()>([back] { back->setGlobalZOrder(10); });
                                 },
                                 {"A", "B", "C"},
                                 {"C", "A", "B"}},
                      NestedCase{"TouchLastToTheFront", true, lastToTheFront, {"A", "B", "C"}, {"C", "A", "B"}}),
    [](const ::testing::TestParamInfo<NestedCase>& info) { return std::string(info.param.name); });

TEST_F(EventDispatcherSceneTest, SwallowRemovesNothingWithoutAllAtOnceListeners)
{
    runScene();
    Node* node = Node::create();
    scene->addChild(node);
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    dispatcher->addEventListenerWithSceneGraphPriority(l, node);
    // No ids are set; the claims below are compared by address, in the order the touches were
    // given.
    Touch t0, t1;
    EventTouch event;
    event.setTouches({&t0, &t1});
    dispatcher->dispatchEvent(&event);
    EXPECT_EQ(l->_claimedTouches, (std::vector<Touch*>{&t0, &t1}));
    // Both touches are claimed and swallowed, yet the event still lists both, as there is no
    // all-at-once listener to hide them from.
    EXPECT_EQ(event.getTouches().size(), 2u);
}

} // namespace
