#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"
#include "support/SceneGraphProbes.h"

#include <functional>
#include <string>

#include "2d/ActionInstant.h"
#include "2d/Node.h"
#include "2d/ParallaxNode.h"
#include "2d/Scene.h"
#include "base/KtArray.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "math/Mat4.h"

using namespace kite;

namespace {

class ParallaxNodeTest : public ::testing::Test
{
protected:
    void TearDown() override { shutdownEngine(); }
    void visit(Node* root) { root->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0); }
};

void expectAt(Node* node, float x, float y)
{
    EXPECT_FLOAT_EQ(node->getPosition().x, x);
    EXPECT_FLOAT_EQ(node->getPosition().y, y);
}

TEST_F(ParallaxNodeTest, ChildrenMoveByTheirRatioOfTheNodesMovement)
{
    Node* root = Node::create();
    ParallaxNode* parallax = ParallaxNode::create();
    root->addChild(parallax);
    parallax->setPosition(100, 50);
    Node* half = Node::create();
    Node* still = Node::create();
    parallax->addChild(half, 0, Vec2(0.5f, 1), Vec2(10, 0));
    parallax->addChild(still, 1, Vec2(0, 0), Vec2(0, 0));
    expectAt(half, -40, 0);
    expectAt(still, -100, -50);
    EXPECT_EQ(parallax->getChildrenCount(), 2);

    // Moving an ancestor moves the children at the next visit.
    root->setPosition(20, 0);
    visit(root);
    expectAt(half, -50, 0);
    expectAt(still, -120, -50);

    // An unchanged position leaves hand-set positions alone.
    half->setPosition(1, 1);
    visit(root);
    expectAt(half, 1, 1);

    // The plain adders add nothing; removal forgets the ratio too.
    parallax->addChild(Node::create(), 0, 7);
    parallax->addChild(Node::create(), 0, std::string("x"));
    EXPECT_EQ(parallax->getChildrenCount(), 2);
    parallax->removeChild(half, true);
    EXPECT_EQ(parallax->getParallaxArray()->num, 1);
    root->setPosition(0, 0);
    visit(root);
    expectAt(still, -100, -50);
    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parallax->getParallaxArray()->num, 0);
}

// A parallax node that runs on a scene, drawn frame by frame.
class GlParallaxNodeTest : public test::HeadlessDirectorFixture
{
protected:
    GlParallaxNodeTest() : HeadlessDirectorFixture("parallax", 64, 64) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        scene = Scene::create();
        director->runWithScene(scene);
        parallax = ParallaxNode::create();
        scene->addChild(parallax);
        frame();
    }
    // One frame: actions, a visit and a draw, and the autorelease pool emptied.
    void frame() { director->mainLoop(); }
    // Moves the parallax node and draws: stays follows at ratio 0.5 and offset (3, 3).
    void expectMoved(Node* stays, const std::string& what)
    {
        for (const Vec2& to : {Vec2(40, 20), Vec2(-10, 8)}) {
            parallax->setPosition(to);
            frame();
            EXPECT_FLOAT_EQ(stays->getPosition().x, 3 + to.x * 0.5f - to.x) << what;
            EXPECT_FLOAT_EQ(stays->getPosition().y, 3 + to.y * 0.5f - to.y) << what;
        }
    }

    const Vec2 kRatio{0.5f, 0.5f};
    const Vec2 kOffset{3, 3};
    Scene* scene = nullptr;
    ParallaxNode* parallax = nullptr;
};

// A child that leaves by any way is forgotten: the parallax node never places it again, kept
// elsewhere by its owner or freed (a sanitized run tells).
TEST_F(GlParallaxNodeTest, AChildThatLeftByAnyWayIsNoLongerPlaced)
{
    struct Way
    {
        const char* name;
        std::function<void(ParallaxNode*, Node*)> leave;
    };
    const Way ways[] = {
        {"removeChild", [](ParallaxNode* p, Node* child) { p->removeChild(child, true); }},
        {"removeChild without cleanup", [](ParallaxNode* p, Node* child) { p->removeChild(child, false); }},
        {"removeChildByTag",
         [](ParallaxNode* p, Node* child) {
             child->setTag(7);
             p->removeChildByTag(7, true);
         }},
        {"removeFromParent", [](ParallaxNode*, Node* child) { child->removeFromParent(); }},
        {"removeFromParentAndCleanup(false)",
         [](ParallaxNode*, Node* child) { child->removeFromParentAndCleanup(false); }},
        {"a RemoveSelf action",
         [this](ParallaxNode*, Node* child) {
             child->runAction(RemoveSelf::create());
             frame();
         }},
    };
    for (const Way& way : ways) {
        for (const bool kept : {true, false}) {
            const std::string name = std::string(way.name) + (kept ? ", kept" : ", freed");
            Node* stays = Node::create();
            bool gone = false;
            Node* leaves = test::Witness::create(&gone);
            parallax->addChild(stays, 0, kRatio, kOffset);
            parallax->addChild(leaves, 1, Vec2(1, 1), Vec2::ZERO);
            frame();
            if (kept)
                leaves->retain();
            way.leave(parallax, leaves);
            if (kept) {
                EXPECT_EQ(leaves->getParent(), nullptr) << name;
                scene->addChild(leaves);
                leaves->setPosition(5, 6);
                leaves->release();
            }
            frame();
            EXPECT_EQ(gone, !kept) << name;
            EXPECT_EQ(parallax->getParallaxArray()->num, 1) << name;
            expectMoved(stays, name);
            if (kept) {
                EXPECT_TRUE(leaves->getPosition().equals(Vec2(5, 6))) << name << ": the child that left stays put";
                leaves->removeFromParent();
            }
            parallax->removeAllChildren();
            parallax->setPosition(0, 0);
            frame();
        }
    }
}

// The exit handler of a child adds a fresh child during the remove-all, which takes the fresh one
// out too: it is forgotten with the others, and a child taken back on the way keeps its new ratio.
TEST_F(GlParallaxNodeTest, AChildAddedDuringTheRemoveAllIsForgottenWhenItLeaves)
{
    for (const bool cleanup : {true, false}) {
        for (const bool kept : {true, false}) {
            const std::string name =
                std::string(cleanup ? "with cleanup" : "without cleanup") + (kept ? ", kept" : ", freed");
            Node* first = Node::create();
            parallax->addChild(first, 0, Vec2(1, 1), Vec2::ZERO);
            frame();
            bool gone = false;
            Node* fresh = test::Witness::create(&gone);
            fresh->retain();
            first->setOnExitCallback([this, fresh] { parallax->addChild(fresh, 1, kRatio, kOffset); });
            parallax->removeAllChildrenWithCleanup(cleanup);
            EXPECT_EQ(fresh->getParent(), nullptr) << name;
            EXPECT_EQ(parallax->getChildrenCount(), 0) << name;
            EXPECT_EQ(parallax->getParallaxArray()->num, 0) << name;
            if (kept) {
                scene->addChild(fresh);
                fresh->setPosition(5, 6);
            }
            fresh->release();
            frame();
            EXPECT_EQ(gone, !kept) << name;
            Node* later = Node::create();
            parallax->addChild(later, 0, kRatio, kOffset);
            expectMoved(later, name);
            if (kept) {
                EXPECT_TRUE(fresh->getPosition().equals(Vec2(5, 6))) << name << ": the fresh child stays put";
                fresh->removeFromParent();
            }
            parallax->removeAllChildren();
            parallax->setPosition(0, 0);
            frame();
        }
    }

    // Taken back after it left: it stays, placed by the ratio it came back with.
    Node* first = Node::create();
    Node* second = Node::create();
    parallax->addChild(first, 0, Vec2(1, 1), Vec2::ZERO);
    parallax->addChild(second, 1, Vec2(1, 1), Vec2::ZERO);
    frame();
    second->setOnExitCallback([this, first] {
        if (!first->getParent())
            parallax->addChild(first, 0, kRatio, kOffset);
    });
    parallax->removeAllChildren();
    ASSERT_EQ(first->getParent(), parallax);
    EXPECT_EQ(parallax->getParallaxArray()->num, 1);
    expectMoved(first, "taken back");
}

} // namespace
