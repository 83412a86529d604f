/*
 * Checks the exact positions that VBox, HBox and RelativeBox give their child widgets. Helper
 * functions build fixed-size widgets and the layout parameters that carry gravity, alignment and
 * margins; a box reads these when its layout runs, either at once through forceDoLayout or during
 * a main loop pass once it is marked dirty. Table-driven tests build a new box for each row and
 * remove it afterwards. Expected values are positions of a child's anchor point with y pointing
 * up, so the same edge gives different numbers for different anchors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Sprite.h"
#include "ui/HBox.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/RelativeBox.h"
#include "ui/RelativeLayoutParameter.h"
#include "ui/UiTestSupport.h"
#include "ui/VBox.h"

using namespace kite;
using namespace kite::ui;

namespace {

using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

class GlLayoutManagerTest : public test::UiSceneFixture
{
protected:
    GlLayoutManagerTest() : UiSceneFixture("layout-managers", 480, 320) {}
};

// Content adaption is switched off so that the widget keeps the size given here. The anchor shifts
// every expected position: a 100 x 50 widget touching the top of a 300 high box sits at y 275 when
// anchored at its middle, but at 250 when anchored at its bottom-left corner.
Widget* sized(float width, float height, const Vec2& anchor = Vec2(0.5f, 0.5f))
{
    Widget* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(width, height));
    widget->setAnchorPoint(anchor);
    return widget;
}

LinearLayoutParameter* linear(Gravity gravity, const Margin& margin = Margin())
{
    auto* parameter = LinearLayoutParameter::create();
    parameter->setGravity(gravity);
    parameter->setMargin(margin);
    return parameter;
}

void expectAt(Node* node, float x, float y)
{
    EXPECT_FLOAT_EQ(node->getPosition().x, x);
    EXPECT_FLOAT_EQ(node->getPosition().y, y);
}

// Both children of a row share size, anchor and gravity and differ only in their margins, so the
// second position shows how far the first child moved the line on.
struct LinearCase
{
    const char* name;
    bool vertical;
    Size box;
    Size child;
    Vec2 anchor;
    Gravity gravity;
    Margin firstMargin;
    Margin secondMargin;
    Vec2 first;
    Vec2 second;
};

TEST_F(GlLayoutManagerTest, LinearPositions)
{
    // In the second row the first child ends at y 250; margins of 10 and 5 put the next top at 235
    // and its centre at 210. With right gravity the centre is 200 - 50 = 150, and the left margin
    // of 7 still adds to it, giving 157. In the horizontal bottom row the first child spans x 5 to
    // 45, and 10 + 3 more gives 58, while the top margin of 4 lowers the second child from 0 to
    // -4.
    const std::vector<LinearCase> cases = {
        {"vertical, no margins", true, Size(100, 300), Size(100, 50), Vec2(0.5f, 0.5f), Gravity::NONE, Margin(),
         Margin(), Vec2(50, 275), Vec2(50, 225)},
        {"vertical, bottom margin above and top margin below add up", true, Size(100, 300), Size(100, 50),
         Vec2(0.5f, 0.5f), Gravity::NONE, Margin(0, 0, 0, 10), Margin(0, 5, 0, 0), Vec2(50, 275), Vec2(50, 210)},
        {"vertical, right gravity and a left margin that still shifts right", true, Size(200, 300), Size(100, 50),
         Vec2(0.5f, 0.5f), Gravity::RIGHT, Margin(7, 0, 0, 0), Margin(), Vec2(157, 275), Vec2(150, 225)},
        {"vertical, centred", true, Size(200, 300), Size(100, 50), Vec2(0, 0), Gravity::CENTER_HORIZONTAL, Margin(),
         Margin(), Vec2(50, 250), Vec2(50, 200)},
        {"horizontal, centred vertically", false, Size(300, 100), Size(40, 20), Vec2(0, 0), Gravity::CENTER_VERTICAL,
         Margin(), Margin(), Vec2(0, 40), Vec2(40, 40)},
        {"horizontal, bottom, margins add to the gaps and the top margin shifts down", false, Size(300, 100),
         Size(40, 20), Vec2(0, 0), Gravity::BOTTOM, Margin(5, 0, 10, 0), Margin(3, 4, 0, 0), Vec2(5, 0), Vec2(58, -4)},
        {"horizontal, top by default", false, Size(300, 100), Size(40, 20), Vec2(0.5f, 0.5f), Gravity::NONE, Margin(),
         Margin(), Vec2(20, 90), Vec2(60, 90)},
    };
    for (const LinearCase& row : cases) {
        SCOPED_TRACE(row.name);
        // VBox and HBox pointers have no common type for the conditional operator, so one branch
        // is cast to Layout and the other converts to it.
        Layout* box = row.vertical ? static_cast<Layout*>(VBox::create(row.box)) : HBox::create(row.box);
        Widget* a = sized(row.child.width, row.child.height, row.anchor);
        Widget* b = sized(row.child.width, row.child.height, row.anchor);
        a->setLayoutParameter(linear(row.gravity, row.firstMargin));
        b->setLayoutParameter(linear(row.gravity, row.secondMargin));
        box->addChild(a);
        box->addChild(b);
        // A plain node between them is skipped and does not move the line on.
        box->addChild(Sprite::create(), 0);
        scene->addChild(box);
        // Lays out immediately, so the positions can be read without running a frame.
        box->forceDoLayout();
        expectAt(a, row.first.x, row.first.y);
        expectAt(b, row.second.x, row.second.y);
        scene->removeChild(box);
    }
}

TEST_F(GlLayoutManagerTest, LayoutRunsLazilyOnTheNextVisit)
{
    VBox* box = VBox::create(Size(100, 300));
    Widget* a = sized(100, 50);
    box->addChild(a);
    scene->addChild(box);
    director->mainLoop();
    expectAt(a, 50, 275);

    // A margin change alone does not move the child until the layout is marked dirty.
    static_cast<LinearLayoutParameter*>(a->getLayoutParameter())->setMargin(Margin(0, 20, 0, 0));
    director->mainLoop();
    expectAt(a, 50, 275);
    // Only marks the box; the children move in the main loop pass that follows.
    box->requestDoLayout();
    director->mainLoop();
    // The top edge is now 300 - 20 = 280, and half the height of 50 below it is 255.
    expectAt(a, 50, 255);
}

// The name lives in the layout parameter, not in the widget: siblings refer to it through the "to"
// argument, and the widgets in these tests have no name of their own set.
RelativeLayoutParameter* relative(Align align, const std::string& name, const std::string& to = "",
                                  const Margin& margin = Margin())
{
    auto* parameter = RelativeLayoutParameter::create();
    parameter->setAlign(align);
    parameter->setRelativeName(name);
    parameter->setRelativeToWidgetName(to);
    parameter->setMargin(margin);
    return parameter;
}

TEST_F(GlLayoutManagerTest, RelativeChainsResolveInLaterPassesAndCyclesStayUnplaced)
{
    RelativeBox* box = RelativeBox::create(Size(200, 100));
    Widget* b = sized(10, 10);
    b->setLayoutParameter(relative(Align::RIGHT_OF_CENTER, "B", "A"));
    Widget* a = sized(20, 20);
    a->setLayoutParameter(relative(Align::PARENT_CENTER, "A"));
    // C refers to B, which is placed only in the second pass: C needs the third.
    Widget* c = sized(10, 10, Vec2::ZERO);
    c->setLayoutParameter(relative(Align::BELOW_LEFT, "C", "B", Margin(2, 3, 0, 0)));
    // X and Y wait for each other, so neither can ever be placed. Their unusual starting positions
    // make it visible that the layout left them alone.
    Widget* loopX = sized(10, 10);
    loopX->setPosition(Vec2(-7, -7));
    loopX->setLayoutParameter(relative(Align::ABOVE_LEFT, "X", "Y"));
    Widget* loopY = sized(10, 10);
    loopY->setPosition(Vec2(-9, -9));
    loopY->setLayoutParameter(relative(Align::ABOVE_LEFT, "Y", "X"));
    Widget* noReference = sized(10, 10, Vec2::ZERO);
    noReference->setLayoutParameter(relative(Align::ABOVE_LEFT, "N", "nobody", Margin(4, 0, 0, 6)));
    // C and B come before the widgets they depend on, so a single pass in child order cannot
    // settle the chain: A is placed first, then B, then C.
    for (Widget* child : {c, b, a, loopX, loopY, noReference})
        box->addChild(child);
    scene->addChild(box);
    box->forceDoLayout();

    expectAt(a, 100, 50);
    // A is 20 wide around x 100, so its right edge is 110, and B's centre lies 5 beyond that.
    expectAt(b, 115, 50);
    // Below B's left edge (110), under its bottom (45), shifted by the margin.
    expectAt(c, 112, 32);
    expectAt(loopX, -7, -7);
    expectAt(loopY, -9, -9);
    EXPECT_FALSE(static_cast<RelativeLayoutParameter*>(loopX->getLayoutParameter())->isPlaced());
    // No widget is called "nobody", so the box's bottom-left corner serves as the reference and
    // the left and bottom margins give (4, 6). Unlike the cycle, an unknown name does not leave
    // the child unplaced.
    expectAt(noReference, 4, 6);
}

struct AlignCase
{
    Align align;
    Vec2 expected;
};

// A margin counts only on a side the alignment touches. In the 300 x 200 box, top left gives x 0 +
// 1 + 5 = 6 and y 200 - 2 - 5 = 193, while a centred axis ignores margins and stays at 150 or 100.
// NONE behaves like top left.
TEST_F(GlLayoutManagerTest, RelativeAlignsAgainstParentAndReference)
{
    // Reference R: 40 × 20 anchored at its corner at (100, 100): L 100, R 140, B 100, T 120.
    // The placed widget: 10 × 10 anchored at (0.5, 0.5), margins 1, 2, 3, 4 (left, top, right, bottom).
    const std::vector<AlignCase> cases = {
        {Align::NONE, Vec2(6, 193)},
        {Align::PARENT_TOP_LEFT, Vec2(6, 193)},
        {Align::PARENT_TOP_CENTER, Vec2(150, 193)},
        {Align::PARENT_TOP_RIGHT, Vec2(292, 193)},
        {Align::PARENT_LEFT_CENTER, Vec2(6, 100)},
        {Align::PARENT_CENTER, Vec2(150, 100)},
        {Align::PARENT_RIGHT_CENTER, Vec2(292, 100)},
        {Align::PARENT_BOTTOM_LEFT, Vec2(6, 9)},
        {Align::PARENT_BOTTOM_CENTER, Vec2(150, 9)},
        {Align::PARENT_BOTTOM_RIGHT, Vec2(292, 9)},
        {Align::ABOVE_LEFT, Vec2(106, 129)},
        {Align::ABOVE_CENTER, Vec2(120, 129)},
        {Align::ABOVE_RIGHT, Vec2(132, 129)},
        {Align::LEFT_OF_TOP, Vec2(92, 113)},
        {Align::LEFT_OF_CENTER, Vec2(92, 110)},
        {Align::LEFT_OF_BOTTOM, Vec2(92, 109)},
        {Align::RIGHT_OF_TOP, Vec2(146, 113)},
        {Align::RIGHT_OF_CENTER, Vec2(146, 110)},
        {Align::RIGHT_OF_BOTTOM, Vec2(146, 109)},
        {Align::BELOW_LEFT, Vec2(106, 93)},
        {Align::BELOW_CENTER, Vec2(120, 93)},
        {Align::BELOW_RIGHT, Vec2(132, 93)},
    };
    // Against R, the margin facing it makes the gap: above uses the bottom margin, 120 + 4 + 5 =
    // 129, and left of uses the right one, 100 - 3 - 5 = 92. The other axis lines up with R's edge
    // and is moved inward by its own margin, so ABOVE_RIGHT has x 140 - 3 - 5 = 132.
    for (const AlignCase& row : cases) {
        // The trace shows the enum's number, as the rows carry no name.
        SCOPED_TRACE(static_cast<int>(row.align));
        RelativeBox* box = RelativeBox::create(Size(300, 200));
        Widget* reference = sized(40, 20, Vec2::ZERO);
        reference->setLayoutParameter(relative(Align::PARENT_BOTTOM_LEFT, "R", "", Margin(100, 0, 0, 100)));
        Widget* placed = sized(10, 10);
        placed->setLayoutParameter(relative(row.align, "P", "R", Margin(1, 2, 3, 4)));
        // Added ahead of its reference, so the sibling alignments also depend on a later pass.
        box->addChild(placed);
        box->addChild(reference);
        scene->addChild(box);
        box->forceDoLayout();
        expectAt(reference, 100, 100);
        expectAt(placed, row.expected.x, row.expected.y);
        scene->removeChild(box);
    }
}

} // namespace
