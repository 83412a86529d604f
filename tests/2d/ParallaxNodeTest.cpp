#include <gtest/gtest.h>

#include "2d/Node.h"
#include "2d/ParallaxNode.h"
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

} // namespace
