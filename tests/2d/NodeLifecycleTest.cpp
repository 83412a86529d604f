/*
 * Checks what a node does as it enters, leaves and is cleaned up, and what goes along with it:
 * script events, actions, timers, listeners, components, and cascaded opacity and colour. Tests
 * start from a scene that is already running, or from a node outside any scene, change the tree
 * and then advance time with step(). Results are read from logs filled by a recording script
 * engine, callbacks and logging components, so the order of entries matters as much as their
 * presence. An engine has to be installed before the nodes that should report to it are created.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Component.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "runtime/Director.h"
#include "base/EventCustom.h"
#include "runtime/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/Scheduler.h"
#include "base/ScriptEngineManager.h"
#include "support/PrintCase.h"
#include "support/SceneGraphProbes.h"
#include "support/TestScriptEngine.h"

using namespace kite;
using kite::test::ProbeNode;
using kite::test::ProgressAction;
using kite::test::RecordingScriptEngine;

namespace {

class NodeLifecycleTest : public kite::test::SceneGraphTest
{
protected:
    // A scene that has entered and finished its transition, as the director leaves it.
    Scene* runningScene()
    {
        Scene* scene = Scene::create();
        // Both calls are needed: a node added to this scene later then gets its enter and its
        // transition-finished event at once, seen as codes 0 and 2 in the logs.
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
        return scene;
    }

    // Installs a recording engine; node events are logged as "<label>:<code>".
    RecordingScriptEngine* installEngine(ScriptType type)
    {
        auto* engine = new RecordingScriptEngine(type);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        // The callback captures the fixture, so the engine must not deliver events after the
        // fixture is gone.
        engine->onEvent = [this](ScriptEvent* event) {
            // The casts below hold only for the data of a node event, so other kinds have to be
            // turned away first.
            if (event->type != kNodeEvent)
                return;
            auto* data = static_cast<BasicScriptEventData*>(event->data);
            auto* node = static_cast<Node*>(data->object);
            events.push_back(node->getName() + ":" + std::to_string(*static_cast<int*>(data->value)));
        };
        return engine;
    }

    static Node* named(const char* name)
    {
        Node* node = Node::create();
        node->setName(name);
        return node;
    }

    // Node events and hook calls in order of arrival. The codes are 0 enter, 1 exit, 2 enter
    // transition finished, 3 exit transition started and 4 cleanup.
    std::vector<std::string> events;
};

TEST_F(NodeLifecycleTest, LuaHearsOfEachNodeAfterItsSubtree)
{
    installEngine(kScriptTypeLua);
    Scene* scene = runningScene();
    // Starting the scene has already logged events of its own, which would spoil the exact
    // comparison below.
    events.clear();

    Node* parent = named("parent");
    parent->addChild(named("child"));
    scene->addChild(parent);
    // A phase finishes for the whole subtree before the next begins: both enter events come first,
    // then both transition-finished events.
    EXPECT_EQ(events, (std::vector<std::string>{"child:0", "parent:0", "child:2", "parent:2"}));
    EXPECT_TRUE(parent->isRunning());

    events.clear();
    parent->removeFromParent();
    // Leaving runs in three passes. The exit codes 3 and 1 come child first as on entry, but
    // cleanup, code 4, reaches the parent before the child.
    EXPECT_EQ(events, (std::vector<std::string>{"child:3", "parent:3", "child:1", "parent:1", "parent:4", "child:4"}));
    EXPECT_FALSE(parent->isRunning());
    // Removing the parent takes the subtree off as a whole, so the child is still attached to it
    // and merely stops running.
    EXPECT_FALSE(parent->getChildren().at(0)->isRunning());
}

TEST_F(NodeLifecycleTest, HooksRunFirst)
{
    installEngine(kScriptTypeLua);
    Scene* scene = runningScene();
    events.clear();
    Node* node = named("n");
    node->setOnEnterCallback([this] { events.push_back("hook:enter"); });
    node->setonEnterTransitionDidFinishCallback([this] { events.push_back("hook:done"); });
    node->setonExitTransitionDidStartCallback([this] { events.push_back("hook:start"); });
    node->setOnExitCallback([this] { events.push_back("hook:exit"); });
    scene->addChild(node);
    // With cleanup off, no code 4 follows the exit, and the actions and timers of a node would be
    // kept.
    node->removeFromParentAndCleanup(false);
    EXPECT_EQ(events, (std::vector<std::string>{"hook:enter", "n:0", "hook:done", "n:2", "hook:start", "n:3",
                                                "hook:exit", "n:1"}));
}

TEST_F(NodeLifecycleTest, ConsumedJavaScriptEventStopsTheOperation)
{
    RecordingScriptEngine* engine = installEngine(kScriptTypeJavascript);
    Node* parent = named("parent");
    Node* child = named("child");
    parent->addChild(child);

    // A nonzero result makes onEnter() return before it enters the children or marks the node as
    // running, which is why the child logs nothing.
    engine->sendResult = 1; // the script handled it
    parent->onEnter();
    EXPECT_EQ(events, std::vector<std::string>{"parent:0"});
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(child->isRunning());

    events.clear();
    engine->sendResult = 0;
    // The cancelled call left the node not running, so it can be entered again directly.
    parent->onEnter();
    // Before the node's own work, so the parent's event comes first.
    EXPECT_EQ(events, (std::vector<std::string>{"parent:0", "child:0"}));
    EXPECT_TRUE(child->isRunning());
}

TEST_F(NodeLifecycleTest, CleanupEventOnlyWithAnEngine)
{
    Node* withoutEngine = named("early"); // made before any engine: script type none
    withoutEngine->addChild(named("early-child"));
    // Installing the engine now does not change the two nodes above: a node settles its script
    // type when it is created, so their cleanup stays silent.
    RecordingScriptEngine* engine = installEngine(kScriptTypeLua);
    withoutEngine->cleanup();
    EXPECT_TRUE(engine->eventKinds.empty());

    Node* node = named("late");
    node->addChild(named("late-child"));
    node->cleanup();
    // Neither node was ever entered, so cleanup is the single event each one sends.
    EXPECT_EQ(events, (std::vector<std::string>{"late:4", "late-child:4"}));
}

TEST_F(NodeLifecycleTest, ActionsWaitUntilTheNodeRuns)
{
    auto* node = ProbeNode::create();
    auto* action = ProgressAction::create(1.0f);
    EXPECT_EQ(node->runAction(action), action);
    step(0.f);
    step(0.5f);
    // The value -1 means the action has not been updated, so neither step reached it, although it
    // already counts as a running action below.
    EXPECT_FLOAT_EQ(action->progress, -1.f); // paused while the node is not running
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    Scene* scene = runningScene();
    scene->addChild(node);
    // A step of zero comes first so that the action starts its clock here and the next 0.25 counts
    // in full.
    step(0.f);
    step(0.25f);
    EXPECT_FLOAT_EQ(action->progress, 0.25f);

    // Off the scene without cleanup: kept, paused, and resumed where it stopped.
    node->retain();
    // The extra reference taken above keeps the node alive once the scene drops its own.
    node->removeFromParentAndCleanup(false);
    step(0.5f);
    EXPECT_FLOAT_EQ(action->progress, 0.25f);
    scene->addChild(node);
    // Progress goes from 0.25 to 0.5. The 0.5 seconds spent off the scene are not caught up.
    step(0.25f);
    EXPECT_FLOAT_EQ(action->progress, 0.5f);

    // With cleanup the actions are gone.
    node->removeFromParent();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    node->release();
}

TEST_F(NodeLifecycleTest, ActionsByTag)
{
    Scene* scene = runningScene();
    auto* node = ProbeNode::create();
    scene->addChild(node);
    // Tag 2 is used twice to tell the two calls apart: stopActionByTag() takes away one of the
    // pair and leaves two of three actions, while stopAllActionsByTag() clears what remains of the
    // tag.
    for (int tag : {1, 2, 2}) {
        auto* action = ProgressAction::create(1.0f);
        action->setTag(tag);
        node->runAction(action);
    }
    EXPECT_NE(node->getActionByTag(2), nullptr);
    node->stopActionByTag(2);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2);
    node->stopAllActionsByTag(2);
    EXPECT_EQ(node->getActionByTag(2), nullptr);
    node->stopAction(node->getActionByTag(1));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    node->runAction(ProgressAction::create(1.0f));
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(node->runAction(nullptr), nullptr); // ignored
}

// Gives the timer tests a selector of their own, so that time arriving through schedule() is
// counted in ticks, apart from the per-frame update counted in updated.
class TickingNode : public ProbeNode
{
public:
    static TickingNode* create()
    {
        auto* node = new TickingNode();
        // The pool holds the first reference, so a test that takes the node off its scene and goes
        // on using it should retain it.
        node->autorelease();
        return node;
    }
    void tick(float dt) { ticks += dt; }
    float ticks = 0.f;
};

TEST_F(NodeLifecycleTest, TimersAndUpdatesPausedOffScene)
{
    auto* node = TickingNode::create();
    node->scheduleUpdate();
    // The cast turns a member of TickingNode into the selector type of the base class, which is
    // valid because the target really is a TickingNode. An interval of 0 fires on each step.
    node->schedule(static_cast<SEL_SCHEDULE>(&TickingNode::tick), 0.f);
    step(0.5f);
    // The node is not running yet, so both the update and the timer are held back and the 0.5 is
    // lost, not saved up.
    EXPECT_FLOAT_EQ(node->updated, 0.f);
    EXPECT_FLOAT_EQ(node->ticks, 0.f);

    Scene* scene = runningScene();
    scene->addChild(node);
    step(0.f); // a timer's first step only starts its clock
    step(0.5f);
    EXPECT_FLOAT_EQ(node->updated, 0.5f);
    EXPECT_FLOAT_EQ(node->ticks, 0.5f);

    node->retain();
    node->removeFromParentAndCleanup(false);
    step(0.5f);
    EXPECT_FLOAT_EQ(node->updated, 0.5f);
    scene->addChild(node);
    step(0.25f);
    // 0.5 before the removal plus 0.25 after the return. The step in between does not count.
    EXPECT_FLOAT_EQ(node->updated, 0.75f);

    node->unschedule(nullptr); // a null selector does nothing
    node->unschedule(static_cast<SEL_SCHEDULE>(&TickingNode::tick));
    step(0.25f);
    // Removing the selector stops the timer at 0.5 + 0.25 = 0.75, while the per-frame update is a
    // separate registration and goes on to 1.0.
    EXPECT_FLOAT_EQ(node->ticks, 0.75f);
    EXPECT_FLOAT_EQ(node->updated, 1.0f);

    node->removeFromParent(); // cleanup unschedules everything
    // Adding the node back resumes what is still scheduled, and after the cleanup that is nothing,
    // so updated stays at 1.0.
    scene->addChild(node);
    step(0.25f);
    EXPECT_FLOAT_EQ(node->updated, 1.0f);
    node->release();
}

TEST_F(NodeLifecycleTest, ScheduleOnceFiresOnce)
{
    Scene* scene = runningScene();
    auto* node = TickingNode::create();
    scene->addChild(node);
    node->scheduleOnce(static_cast<SEL_SCHEDULE>(&TickingNode::tick), 0.5f);
    // Six steps make 1.5 seconds, three times the delay. A timer that repeated would go on adding
    // to ticks in the step after the snapshot below.
    for (int i = 0; i < 6; ++i)
        step(0.25f);
    EXPECT_GT(node->ticks, 0.f);
    const float once = node->ticks;
    step(0.25f);
    EXPECT_FLOAT_EQ(node->ticks, once);
}

TEST_F(NodeLifecycleTest, LuaUpdateHandler)
{
    RecordingScriptEngine* engine = installEngine(kScriptTypeLua);
    Scene* scene = runningScene();
    auto* node = ProbeNode::create();
    scene->addChild(node);
    // Handlers are plain numbers, and the engine has to be told when one is no longer in use. The
    // removedHandlers list is checked after each way of giving one up: replacing it, unscheduling
    // and destroying the node.
    node->scheduleUpdateWithPriorityLua(11, 0);
    node->scheduleUpdateWithPriorityLua(12, 0); // releases 11 first
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{11});
    step(0.125f);
    ASSERT_EQ(engine->scheduleEvents.size(), 1u);
    EXPECT_EQ(engine->scheduleEvents[0].handler, 12);
    EXPECT_FLOAT_EQ(engine->scheduleEvents[0].elapsed, 0.125f);
    EXPECT_EQ(engine->scheduleEvents[0].node, nullptr);

    node->cleanup(); // keeps the handler
    // The list is unchanged after cleanup: 12 is still held by the node and is released when 13
    // takes its place.
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{11});
    node->scheduleUpdateWithPriorityLua(13, 0);
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{11, 12}));
    node->unscheduleUpdate();
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{11, 12, 13}));

    node->scheduleUpdateWithPriorityLua(14, 0);
    node->removeFromParent();
    // The scene has let go of the node, so clearing the pool drops the last reference. The node
    // must not be touched after this.
    PoolManager::getInstance()->getCurrentPool()->clear(); // the destructor drops it
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{11, 12, 13, 14}));
}

TEST_F(NodeLifecycleTest, PauseAndResumeReachTheNodesListeners)
{
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director->getEventDispatcher();
    // Dispatching does nothing while the dispatcher is disabled, which would make the check for 0
    // below pass for the wrong reason.
    dispatcher->setEnabled(true);
    auto* node = Node::create();
    node->retain();
    int heard = 0;
    // The callback holds a reference to the local counter, so the listener must not be called
    // after this test ends.
    EventListenerCustom* listener = EventListenerCustom::create("probe", [&](EventCustom*) { ++heard; });
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);

    node->pause();
    dispatcher->dispatchCustomEvent("probe");
    EXPECT_EQ(heard, 0);
    // The event sent during the pause is not queued, so the count after the next one is 1 and not
    // 2.
    node->resume();
    dispatcher->dispatchCustomEvent("probe");
    EXPECT_EQ(heard, 1);

    node->release(); // the dying node takes its listeners along
    // Release gives back the test's reference and clearing the pool gives back the one from
    // creation, so the node is destroyed here. A listener left behind would raise the count to 2.
    PoolManager::getInstance()->getCurrentPool()->clear();
    dispatcher->dispatchCustomEvent("probe");
    EXPECT_EQ(heard, 1);
}

// One opacity pair under a cascading parent. The displayed value is child x parent / 255 with the
// fraction cut off, so 0.996 in the last case becomes 0 where rounding would give 1.
struct CascadeCase
{
    const char* name;
    uint8_t parentOpacity;
    uint8_t childOpacity;
    uint8_t expected;
};
KITE_PRINT_CASE_BY_NAME(CascadeCase)

TEST_F(NodeLifecycleTest, OpacityCascadeTruncates)
{
    const CascadeCase cases[] = {
        {"full child takes the parent's", 128, 255, 128},
        {"100 x 128 / 255 = 50.19", 128, 100, 50},
        {"transparent parent", 0, 200, 0},
        {"opaque parent", 255, 77, 77},
        {"1 x 254 / 255 rounds down to 0", 254, 1, 0},
    };
    for (const CascadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* parent = Node::create();
        auto* child = Node::create();
        parent->setCascadeOpacityEnabled(true);
        child->setOpacity(c.childOpacity);
        parent->addChild(child);
        // Set after the child is attached, so the change has to travel down to it. The child's own
        // opacity is a separate value and must stay as it was set.
        parent->setOpacity(c.parentOpacity);
        EXPECT_EQ(child->getDisplayedOpacity(), c.expected);
        EXPECT_EQ(child->getOpacity(), c.childOpacity);
    }
}

TEST_F(NodeLifecycleTest, ColourCascadeAndSwitchingItOff)
{
    auto* grandparent = Node::create();
    auto* parent = Node::create();
    auto* child = Node::create();
    grandparent->addChild(parent);
    parent->addChild(child);
    // Cascading is switched on per node for its children, so both levels need it for the
    // grandparent's colour to reach the child.
    grandparent->setCascadeColorEnabled(true);
    parent->setCascadeColorEnabled(true);
    child->setColor(Color3B(200, 200, 200));
    grandparent->setColor(Color3B(128, 255, 0));
    parent->setColor(Color3B(255, 128, 255));
    // Worked out per channel: 255 x 128 / 255 = 128, 128 x 255 / 255 = 128 and 255 x 0 / 255 = 0.
    // The child is then multiplied by this result, not by the parent's own colour.
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(128, 128, 0));
    // 200 x 128 / 255 = 100.39 and 200 x 128 / 255 again, and 0
    EXPECT_EQ(child->getDisplayedColor(), Color3B(100, 100, 0));

    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(200, 200, 200));
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(128, 128, 0)); // keeps its own tint

    // A child added under a cascading parent picks the displayed colour up.
    auto* late = Node::create();
    grandparent->addChild(late);
    EXPECT_EQ(late->getDisplayedColor(), Color3B(128, 255, 0));
}

TEST_F(NodeLifecycleTest, OpacityCascadeOffResetsTheParentsOwnDisplayedOpacity)
{
    auto* grandparent = Node::create();
    auto* parent = Node::create();
    auto* child = Node::create();
    grandparent->addChild(parent);
    parent->addChild(child);
    grandparent->setCascadeOpacityEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(200);
    grandparent->setOpacity(128);
    // 200 x 128 / 255 = 100.39, cut to 100. The child is fully opaque itself, so it shows the same
    // value.
    EXPECT_EQ(parent->getDisplayedOpacity(), 100);
    EXPECT_EQ(child->getDisplayedOpacity(), 100);

    // Colour works differently: there the parent keeps its tinted value, whereas here it returns
    // to its own 200 even though the grandparent still cascades 128. The child falls back to its
    // own 255.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(parent->getDisplayedOpacity(), 200);
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
}

// A component that logs its calls.
class LoggingComponent : public Component
{
public:
    // The log is borrowed, not owned, so it has to outlive the component and any exit call that
    // may still come.
    static LoggingComponent* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* c = new LoggingComponent();
        c->setName(name);
        c->log = log;
        c->autorelease();
        return c;
    }
    void onEnter() override
    {
        // The base class runs first in these overrides, so an entry is written after the
        // component's normal work is done.
        Component::onEnter();
        log->push_back(getName() + ":enter");
    }
    void onExit() override
    {
        Component::onExit();
        log->push_back(getName() + ":exit");
    }
    void update(float dt) override
    {
        Component::update(dt);
        log->push_back(getName() + ":update");
    }
    std::vector<std::string>* log = nullptr;
};

TEST_F(NodeLifecycleTest, ComponentsAttachDetachAndUpdateWithTheNode)
{
    std::vector<std::string> log;
    auto* node = ProbeNode::create();
    EXPECT_FALSE(node->removeComponent("none")); // no container yet
    EXPECT_EQ(node->getComponent("none"), nullptr);

    auto* first = LoggingComponent::create("c", &log);
    auto* clash = LoggingComponent::create("c", &log);
    EXPECT_TRUE(node->addComponent(first));
    // Names are unique within a node. The second "c" is refused and stays without an owner, and
    // the first is left in place.
    EXPECT_FALSE(node->addComponent(clash));
    EXPECT_EQ(first->getOwner(), node);
    EXPECT_EQ(clash->getOwner(), nullptr);
    EXPECT_EQ(node->getComponent("c"), first);
    EXPECT_EQ(log, std::vector<std::string>{"c:enter"}); // at once, running or not

    // Without a scheduled update the components are never updated.
    Scene* scene = runningScene();
    scene->addChild(node);
    step(0.1f);
    // The log still holds just the enter entry, although the node is now running and a step has
    // passed.
    EXPECT_EQ(log.size(), 1u);
    node->scheduleUpdate();
    step(0.1f);
    EXPECT_EQ(log.back(), "c:update");

    EXPECT_FALSE(node->removeComponent("other"));
    EXPECT_TRUE(node->removeComponent(clash)); // not attached: true all the same
    EXPECT_TRUE(node->addComponent(LoggingComponent::create("d", &log)));
    log.clear();
    node->removeAllComponents();
    // Both "c" and "d" log their exit. The order in which they leave is not fixed by this test.
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(first->getOwner(), nullptr);
    // The owner's update is stopped with them.
    node->updated = 0;
    step(0.1f);
    EXPECT_FLOAT_EQ(node->updated, 0.f);
    EXPECT_EQ(node->getComponent("c"), nullptr);
}

TEST_F(NodeLifecycleTest, ComponentEventsGoOnlyToJavaScript)
{
    RecordingScriptEngine* lua = installEngine(kScriptTypeLua);
    auto* node = Node::create();
    auto* component = Component::create();
    component->setName("lua");
    node->addComponent(component);
    node->removeComponent("lua");
    // Attaching and removing the component under Lua recorded no event of any kind.
    EXPECT_TRUE(lua->eventKinds.empty());

    RecordingScriptEngine* js = installEngine(kScriptTypeJavascript);
    // Created after the JavaScript engine is installed, so that the component belongs to it. The
    // node itself dates from the Lua engine.
    auto* jsComponent = Component::create();
    jsComponent->setName("js");
    node->addComponent(jsComponent);
    // Called directly, since the node is in no scene and has no scheduled update that would reach
    // its components.
    jsComponent->update(0.f);
    js->calledFromScript = true; // a call that came from script is not echoed back
    node->removeComponent(jsComponent);
    EXPECT_FALSE(js->calledFromScript);
    // Three things happened, attaching, updating and removing, but two events were recorded. The
    // removal used up the calledFromScript flag, which is why it reads false again.
    EXPECT_EQ(js->eventKinds, (std::vector<int>{kComponentEvent, kComponentEvent}));
}

} // namespace
