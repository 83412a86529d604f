/*
 * Checks how ProtectedNode keeps a second list of children beside the ordinary one, which the
 * usual child calls neither find nor remove. Trees are built by hand and then visited, recoloured,
 * or entered and left, and the results are compared as exact sequences of strings. Draw order
 * comes from probe nodes that append to one shared log, and lifecycle order from events sent to a
 * recording script engine. The sequences are exact, so a change in traversal order fails here even
 * if each child is still reached.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Camera.h"
#include "2d/ProtectedNode.h"
#include "2d/Scene.h"
#include "runtime/Director.h"
#include "base/ScriptEngineManager.h"
#include "support/SceneGraphProbes.h"
#include "support/TestScriptEngine.h"

using namespace kite;
using kite::test::ProbeNode;

namespace {

// A protected node that logs its own draws.
class ProbeProtectedNode : public ProtectedNode
{
public:
    // The node only borrows the log, so the vector has to outlive it.
    static ProbeProtectedNode* create(std::vector<std::string>* log)
    {
        auto* node = new ProbeProtectedNode();
        node->log = log;
        node->autorelease();
        return node;
    }
    // The "node" entry marks where the node's own draw falls between its children.
    void draw(Renderer*, const Mat4&, uint32_t) override { log->push_back("node"); }
    std::vector<std::string>* log = nullptr;
};

class ProtectedNodeTest : public kite::test::SceneGraphTest
{
protected:
    // Visits directly with an identity transform and no parent flags, so no scene or frame is
    // needed and the log is full when the call returns.
    void visit(Node* node) { node->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0); }
    std::vector<std::string> log;
};

TEST_F(ProtectedNodeTest, HiddenFromTheOrdinaryChildrenOperations)
{
    auto* node = ProtectedNode::create();
    auto* own = Node::create();
    // The arguments after the child are Z order 0 and tag 5.
    node->addProtectedChild(own, 0, 5);
    node->addChild(Node::create(), 0, 6);
    EXPECT_EQ(node->getChildrenCount(), 1);
    EXPECT_EQ(node->getChildByTag(5), nullptr);
    EXPECT_EQ(node->getProtectedChildByTag(5), own);
    EXPECT_EQ(own->getParent(), node);
    node->removeAllChildren();
    EXPECT_EQ(node->getProtectedChildByTag(5), own);
    EXPECT_EQ(own->getParent(), node);

    node->removeChild(own); // not an ordinary child: nothing
    EXPECT_EQ(own->getParent(), node);
    node->removeProtectedChild(Node::create()); // not a protected child: nothing
    node->removeProtectedChildByTag(5);
    EXPECT_EQ(node->getProtectedChildByTag(5), nullptr);
    EXPECT_EQ(own->getParent(), nullptr);

    // The one-argument add keeps the child's own Z order and tag.
    auto* tagged = Node::create();
    tagged->setTag(9);
    tagged->setLocalZOrder(-4);
    node->addProtectedChild(tagged);
    EXPECT_EQ(node->getProtectedChildByTag(9), tagged);
    EXPECT_EQ(tagged->getLocalZOrder(), -4);
    node->removeAllProtectedChildren();
    EXPECT_EQ(node->getProtectedChildByTag(9), nullptr);
}

TEST_F(ProtectedNodeTest, DrawsBothListsInterleavedByZ)
{
    auto* node = ProbeProtectedNode::create(&log);
    node->addChild(ProbeNode::create("ordinary(0)", &log), 0);
    node->addProtectedChild(ProbeNode::create("protected(0)", &log), 0);
    node->addChild(ProbeNode::create("ordinary(-1)", &log), -1);
    node->addProtectedChild(ProbeNode::create("protected(-1)", &log), -1);
    auto* lowest = ProbeNode::create("protected(-2)", &log);
    node->addProtectedChild(lowest, -2);
    visit(node);
    // Each list is sorted by itself and the two are not merged: ordinary(-1) comes before
    // protected(-2) despite its higher Z. Negative children go ordinary first, then the node, then
    // the rest protected first.
    EXPECT_EQ(log, (std::vector<std::string>{"ordinary(-1)", "protected(-2)", "protected(-1)", "node", "protected(0)",
                                             "ordinary(0)"}));

    // Reordering a protected child sorts the protected list again.
    log.clear();
    // Going from -2 to 1 moves the child behind the node's own draw and behind protected(0), yet
    // still ahead of ordinary(0), since the protected list runs first there.
    node->reorderProtectedChild(lowest, 1);
    visit(node);
    EXPECT_EQ(log, (std::vector<std::string>{"ordinary(-1)", "protected(-1)", "node", "protected(0)", "protected(-2)",
                                             "ordinary(0)"}));
}

TEST_F(ProtectedNodeTest, OutsideTheCameraMaskNoChildIsVisited)
{
    auto* node = ProbeProtectedNode::create(&log);
    auto* ordinary = ProbeNode::create("ordinary", &log);
    auto* own = ProbeNode::create("protected", &log);
    node->addChild(ordinary);
    node->addProtectedChild(own);
    // Only the children get mask 2 here, matching the camera below, so an empty log shows that the
    // node's own mask stops the whole branch.
    ordinary->setCameraMask(2, false);
    own->setCameraMask(2, false);
    Camera* other = Camera::createOrthographic(10, 10, -1, 1);
    other->setCameraFlag(2);
    // The visiting camera is static state, so it is set just around the visit and put back to null
    // to leave later visits unfiltered.
    Camera::_visitingCamera = other;
    visit(node);
    Camera::_visitingCamera = nullptr;
    EXPECT_TRUE(log.empty());

    node->setCameraMask(2, true); // reaches both lists
    EXPECT_EQ(own->getCameraMask(), 2);
    EXPECT_EQ(ordinary->getCameraMask(), 2);
    Camera::_visitingCamera = other;
    visit(node);
    Camera::_visitingCamera = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"node", "protected", "ordinary"}));
}

TEST_F(ProtectedNodeTest, ProtectedChildrenAlwaysFollowTheCascades)
{
    auto* node = ProtectedNode::create();
    auto* ordinary = Node::create();
    auto* own = Node::create();
    node->addChild(ordinary);
    node->addProtectedChild(own);
    // Cascading has not been switched on yet: the protected child takes opacity and colour anyway,
    // while the ordinary one stays at 255 and white.
    node->setOpacity(100);
    node->setColor(Color3B(255, 0, 128));
    EXPECT_EQ(own->getDisplayedOpacity(), 100);
    EXPECT_EQ(own->getDisplayedColor(), Color3B(255, 0, 128));
    EXPECT_EQ(ordinary->getDisplayedOpacity(), 255);
    EXPECT_EQ(ordinary->getDisplayedColor(), Color3B::WHITE);

    // Switching the cascade on passes the present opacity of 100 down at once, with no new
    // setOpacity call.
    node->setCascadeOpacityEnabled(true);
    EXPECT_EQ(ordinary->getDisplayedOpacity(), 100);
    node->setCascadeOpacityEnabled(false); // both lists back to their own
    EXPECT_EQ(ordinary->getDisplayedOpacity(), 255);
    EXPECT_EQ(own->getDisplayedOpacity(), 255);
    // Switched on first so that the next call is a real change from on to off, which resets the
    // protected child's colour.
    node->setCascadeColorEnabled(true);
    node->setCascadeColorEnabled(false);
    EXPECT_EQ(own->getDisplayedColor(), Color3B::WHITE);
}

TEST_F(ProtectedNodeTest, LifecycleReachesProtectedChildrenAfterTheOrdinaryOnes)
{
    auto* engine = new kite::test::RecordingScriptEngine(kScriptTypeLua);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    std::vector<std::string> events;
    engine->onEvent = [&](ScriptEvent* event) {
        // The casts below fit node events only, so other types have to leave first.
        if (event->type != kNodeEvent)
            return;
        auto* data = static_cast<BasicScriptEventData*>(event->data);
        events.push_back(static_cast<Node*>(data->object)->getName() + ":" +
                         std::to_string(*static_cast<int*>(data->value)));
    };
    Scene* scene = Scene::create();
    // The scene is entered by hand, so adding a node to it later fires the entry events inside
    // addChild.
    scene->onEnter();
    scene->onEnterTransitionDidFinish();

    auto* node = ProtectedNode::create();
    node->setName("node");
    auto* ordinary = Node::create();
    ordinary->setName("ordinary");
    auto* own = Node::create();
    own->setName("protected");
    node->addChild(ordinary);
    node->addProtectedChild(own);
    events.clear();
    scene->addChild(node);
    // Each event code passes through the ordinary child, the node and the protected child before
    // the next code starts.
    EXPECT_EQ(events,
              (std::vector<std::string>{"ordinary:0", "node:0", "protected:0", "ordinary:2", "node:2", "protected:2"}));
    EXPECT_TRUE(own->isRunning());

    events.clear();
    node->removeFromParent();
    // Codes 3 and 1 keep the ordinary, node, protected order, but code 4 starts with the node
    // itself.
    EXPECT_EQ(events, (std::vector<std::string>{"ordinary:3", "node:3", "protected:3", "ordinary:1", "node:1",
                                                "protected:1", "node:4", "ordinary:4", "protected:4"}));
    EXPECT_FALSE(own->isRunning());

    // A protected child added to a running node enters at once and leaves with cleanup.
    scene->addChild(node);
    auto* late = kite::test::ProgressAction::create(1.0f);
    auto* lateChild = Node::create();
    // The action lasts a second and no time passes here, so a count of 0 after the removal comes
    // from the cleanup.
    lateChild->runAction(late);
    node->addProtectedChild(lateChild);
    EXPECT_TRUE(lateChild->isRunning());
    node->removeProtectedChild(lateChild, true);
    EXPECT_FALSE(lateChild->isRunning());
    EXPECT_EQ(lateChild->getNumberOfRunningActions(), 0);
}

TEST_F(ProtectedNodeTest, SurvivingProtectedChildLosesItsParent)
{
    auto* node = ProtectedNode::create();
    auto* own = Node::create();
    // This reference lets the child outlive its parent, so its parent pointer can still be read.
    own->retain();
    node->addProtectedChild(own);
    // The pool held the only reference to the node, so clearing it destroys the node; its
    // destructor has to reset the child's parent, or the pointer would dangle.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(own->getParent(), nullptr);
    own->release();
}

} // namespace
