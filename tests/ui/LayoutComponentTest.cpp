/*
 * Checks how a layout component places and sizes its owner node when the parent's size changes.
 * The usual path is to record margins or percents against a 300 x 200 parent, choose an edge or a
 * flag, resize the parent, and then call the refresh that turns the recorded values back into
 * position and size. Further tests cover flags that switch each other off and the refresh passing
 * down to a child's component. Each case builds its own tree, but the layout system's active state
 * is set through a static call and outlives a tree, so the test that changes it also restores it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "2d/Node.h"
#include "ui/Helper.h"
#include "ui/LayoutComponent.h"

using namespace kite;
using kite::ui::Helper;
using kite::ui::LayoutComponent;
using HEdge = LayoutComponent::HorizontalEdge;
using VEdge = LayoutComponent::VerticalEdge;

namespace {

// An owner of 100 x 50 anchored at its centre at (60, 40) in a 300 x 200 parent, placed through its
// component so the margins are recorded.
struct Tree
{
    Tree()
    {
        parent = Node::create();
        // The retain keeps the parent alive until the destructor's release. The tree holds no
        // reference of its own to the owner or the component, so both pointers are for use only
        // while the tree lives.
        parent->retain();
        parent->setContentSize(Size(300, 200));
        owner = Node::create();
        owner->setAnchorPoint(Vec2(0.5f, 0.5f));
        owner->setContentSize(Size(100, 50));
        parent->addChild(owner);
        layout = LayoutComponent::bindLayoutComponent(owner);
        layout->setPosition(Vec2(60, 40));
    }
    ~Tree() { parent->release(); }

    Node* parent = nullptr;
    Node* owner = nullptr;
    LayoutComponent* layout = nullptr;
};

TEST(LayoutComponentTest, MarginsFollowPositionAnchorAndSize)
{
    Tree t;
    EXPECT_EQ(LayoutComponent::bindLayoutComponent(t.owner), t.layout) << "one component per node";
    // The box spans 60 - 50 = 10 to 110 across and 40 - 25 = 15 to 65 up, which leaves 300 - 110 =
    // 190 on the right and 200 - 65 = 135 at the top. The percent is 60 / 300.
    EXPECT_FLOAT_EQ(t.layout->getLeftMargin(), 10.f);
    EXPECT_FLOAT_EQ(t.layout->getRightMargin(), 190.f);
    EXPECT_FLOAT_EQ(t.layout->getBottomMargin(), 15.f);
    EXPECT_FLOAT_EQ(t.layout->getTopMargin(), 135.f);
    EXPECT_FLOAT_EQ(t.layout->getPositionPercentX(), 0.2f);

    // Moving the anchor keeps the box where it is.
    t.layout->setAnchorPosition(Vec2::ZERO);
    // With the anchor at the corner, the position becomes the box's corner: 60 - 50 and 40 - 25.
    EXPECT_FLOAT_EQ(t.owner->getPositionX(), 10.f);
    EXPECT_FLOAT_EQ(t.owner->getPositionY(), 15.f);
    EXPECT_FLOAT_EQ(t.layout->getLeftMargin(), 10.f);

    // A parent of size 0 gives percents of 0, and a percent-sized axis of 0.
    t.parent->setContentSize(Size::ZERO);
    t.layout->setPercentWidthEnabled(true);
    // The width of 80 gives way to 0 percent of a parent 0 wide, while the height is not
    // percent-sized and is taken as given.
    t.layout->setSize(Size(80, 30));
    EXPECT_FLOAT_EQ(t.layout->getPercentWidth(), 0.f);
    EXPECT_FLOAT_EQ(t.owner->getContentSize().width, 0.f);
    EXPECT_FLOAT_EQ(t.owner->getContentSize().height, 30.f);
}

TEST(LayoutComponentTest, RefreshByEdgeTable)
{
    struct Case
    {
        const char* name;
        std::function<void(LayoutComponent*)> set;
        Size parentAfter;
        float x, width;  // expected on the horizontal axis
        float y, height; // and the vertical one
    };
    const Case cases[] = {
        {"right edge follows a wider parent",
         [](LayoutComponent* l) {
             // The refresh gives 400 - 20 = 380 for the right side, less half the width of 100:
             // 330.
             l->setHorizontalEdge(HEdge::RIGHT);
             l->setRightMargin(20);
         },
         Size(400, 200), 330, 100, 40, 50},
        {"centre stretched between margins",
         [](LayoutComponent* l) {
             // With the anchor at 0, x equals the left margin. The width is what the margins
             // leave: 100 - 10 - 30 = 60.
             l->getOwner()->setAnchorPoint(Vec2::ZERO);
             l->setHorizontalEdge(HEdge::CENTER);
             l->setStretchWidthEnabled(true);
             l->setLeftMargin(10);
             l->setRightMargin(30);
         },
         Size(100, 200), 10, 60, 40, 50},
        {"centre stretched, margins wider than the parent",
         [](LayoutComponent* l) {
             l->getOwner()->setAnchorPoint(Vec2::ZERO);
             l->setHorizontalEdge(HEdge::CENTER);
             l->setStretchWidthEnabled(true);
             // The margins need 40 of a parent 30 wide, so the width stops at 0 instead of
             // becoming -10.
             l->setLeftMargin(10);
             l->setRightMargin(30);
         },
         Size(30, 200), 10, 0, 40, 50},
        {"no edge, stretched: percent width, x from the left margin",
         [](LayoutComponent* l) {
             l->setPercentWidth(0.5f); // 150 wide now; left margin 10 stays as recorded
             l->setLeftMargin(10);
             // Without an edge the stretch uses the percent: 0.5 * 400 = 200 wide. The centre then
             // lies at 10 + 200 / 2 = 110.
             l->setStretchWidthEnabled(true);
         },
         Size(400, 200), 110, 200, 40, 50},
        {"no edge, percent position and size",
         [](LayoutComponent* l) {
             // The percent recorded from x 60 in a width of 300 is 0.2, so x becomes 120 at 600.
             // The height is 0.1 * 400 = 40.
             l->setPositionPercentXEnabled(true);
             l->setPercentHeightEnabled(true);
             l->setPercentHeight(0.1f);
         },
         Size(600, 400), 120, 100, 40, 40},
        {"top edge follows a taller parent",
         [](LayoutComponent* l) {
             l->setVerticalEdge(VEdge::TOP);
             // The top side ends at 300 - 35 = 265, and the centre lies 25 lower, at 240.
             l->setTopMargin(35);
         },
         Size(300, 300), 60, 100, 240, 50},
        {"percent only keeps an edge-pinned axis",
         [](LayoutComponent* l) {
             l->setHorizontalEdge(HEdge::LEFT);
             l->setLeftMargin(70);
             // The left edge alone would put x at 70 + 50 = 120; in this mode it stays at 60.
             l->setPercentOnlyEnabled(true);
         },
         Size(400, 200), 60, 100, 40, 50},
        {"inactive changes nothing",
         [](LayoutComponent* l) {
             l->setHorizontalEdge(HEdge::RIGHT);
             l->setRightMargin(20);
             l->setActiveEnabled(false);
         },
         Size(400, 200), 60, 100, 40, 50},
    };
    for (const Case& c : cases) {
        // A new tree per case keeps flags from leaking into the next one. The setup must run
        // before the parent is resized, because percents and margins are recorded against the 300
        // x 200 size.
        Tree t;
        c.set(t.layout);
        t.parent->setContentSize(c.parentAfter);
        t.layout->refreshLayout();
        EXPECT_FLOAT_EQ(t.owner->getPositionX(), c.x) << c.name;
        EXPECT_FLOAT_EQ(t.owner->getContentSize().width, c.width) << c.name;
        EXPECT_FLOAT_EQ(t.owner->getPositionY(), c.y) << c.name;
        EXPECT_FLOAT_EQ(t.owner->getContentSize().height, c.height) << c.name;
    }
}

TEST(LayoutComponentTest, FlagsExcludeEachOther)
{
    Tree t;
    LayoutComponent* l = t.layout;
    l->setHorizontalEdge(HEdge::LEFT);
    // An edge and a percent position both decide x, so the later call wins, in either order.
    // Percent width and stretch width exclude each other in the same way.
    l->setPositionPercentXEnabled(true);
    EXPECT_EQ(l->getHorizontalEdge(), HEdge::NONE);
    l->setHorizontalEdge(HEdge::LEFT);
    EXPECT_FALSE(l->isPositionPercentXEnabled());
    l->setPercentWidthEnabled(true);
    l->setStretchWidthEnabled(true);
    EXPECT_FALSE(l->isPercentWidthEnabled());
    l->setUsingPercentContentSize(true);
    EXPECT_FALSE(l->isStretchWidthEnabled());
    EXPECT_TRUE(l->getUsingPercentContentSize());
}

TEST(LayoutComponentTest, RefreshCascadesToDescendantsUnlessSwitchedOff)
{
    for (bool active : {true, false}) {
        Tree t;
        // A child pinned to the owner's right edge, 10 from it.
        Node* child = Node::create();
        child->setContentSize(Size(20, 20));
        t.owner->addChild(child);
        LayoutComponent* childLayout = LayoutComponent::bindLayoutComponent(child);
        // Recorded against the owner's width of 100, this leaves a right margin of 100 - 70 - 20 =
        // 10. At 150 wide the refreshed child moves to 150 - 10 - 20 = 120.
        childLayout->setPosition(Vec2(70, 0));
        childLayout->setHorizontalEdge(HEdge::RIGHT);
        ASSERT_FLOAT_EQ(childLayout->getRightMargin(), 10.f);

        t.layout->setHorizontalEdge(HEdge::LEFT);
        t.layout->setPercentWidthEnabled(true);
        t.layout->setPercentWidth(0.5f); // the owner becomes 150 wide
        Helper::changeLayoutSystemActiveState(active);
        t.layout->refreshLayout();
        // Restored before the checks, since a state left off would carry over into later tests.
        Helper::changeLayoutSystemActiveState(true);
        EXPECT_FLOAT_EQ(t.owner->getContentSize().width, 150.f);
        EXPECT_FLOAT_EQ(child->getPositionX(), active ? 120.f : 70.f) << (active ? "active" : "switched off");
    }
}

} // namespace
