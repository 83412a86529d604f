/*
 * Pins down how a widget arrives at its size, position, scale and press state, and what clones and
 * layout parameters keep. The sizing, flipping and cloning rules run as rows of one table inside a
 * single test; the other tests stand alone. Percents are mostly checked against a 400 × 200
 * parent, with the expected numbers worked out by hand. Several values change when a child enters
 * the running scene or its parent is resized, so the order of addChild and the setters is part of
 * what is tested.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "2d/Sprite.h"
#include "ui/LayoutComponent.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/RelativeLayoutParameter.h"
#include "ui/UiTestSupport.h"

using namespace kite;
using namespace kite::ui;

namespace {

class GlWidgetTest : public test::UiSceneFixture
{
protected:
    GlWidgetTest() : UiSceneFixture("widget", 480, 320) {}
};

// Compares with float tolerance. A failure is reported at the helper's line, so in the table the
// trace is what tells the row.
void expectPoint(const Vec2& actual, const Vec2& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
}

void expectSize(const Size& actual, float width, float height)
{
    EXPECT_FLOAT_EQ(actual.width, width);
    EXPECT_FLOAT_EQ(actual.height, height);
}

TEST_F(GlWidgetTest, NewWidgetDefaults)
{
    Widget* widget = Widget::create();
    EXPECT_TRUE(widget->isEnabled());
    EXPECT_TRUE(widget->isBright());
    EXPECT_FALSE(widget->isTouchEnabled());
    EXPECT_TRUE(widget->isFocusEnabled());
    EXPECT_FALSE(widget->isFocused());
    // This default is why tests that need a size of their own first switch the flag off: with it
    // on, setContentSize fills the custom size only, and a plain widget stays at 0 × 0.
    EXPECT_TRUE(widget->isIgnoreContentAdaptWithSize());
    expectPoint(widget->getAnchorPoint(), Vec2(0.5f, 0.5f));
    expectSize(widget->getContentSize(), 0, 0);
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);
    EXPECT_EQ(widget->getDescription(), "Widget");
}

// The sizing, flipping and cloning rules, one row each; every row builds its own widgets under the
// running scene.
struct EdgeCase
{
    const char* name;
    // Gets the fixture and its scene as arguments, so a row needs no captures. Rows that need
    // parentOf cast the pointer down to GlWidgetEdges, which holds because the table runs in a
    // test of that class.
    std::function<void(GlWidgetTest*, Scene*)> run;
};

class GlWidgetEdges : public GlWidgetTest
{
public:
    Widget* parentOf(const Size& size) { return runningParent(size); }
};

TEST_F(GlWidgetEdges, Table)
{
    const std::vector<EdgeCase> cases = {
        {"ignore-size keeps the renderer size and remembers the custom size",
         [](GlWidgetTest*, Scene*) {
             auto* widget = test::RendererSizedWidget::create(Size(30, 20));
             // The call is not lost while the flag is on: 100 × 50 goes to the custom size and the
             // content size stays at the renderer's 30 × 20. Switching the flag then swaps between
             // the two.
             widget->setContentSize(Size(100, 50));
             expectSize(widget->getContentSize(), 30, 20);
             expectSize(widget->getCustomSize(), 100, 50);
             widget->ignoreContentAdaptWithSize(false);
             expectSize(widget->getContentSize(), 100, 50);
             widget->ignoreContentAdaptWithSize(true);
             expectSize(widget->getContentSize(), 30, 20);
         }},
        {"unify-size leaves the ignore flag and re-applies the custom size",
         [](GlWidgetTest*, Scene*) {
             auto* widget = test::RendererSizedWidget::create(Size(30, 20));
             widget->ignoreContentAdaptWithSize(false);
             widget->setContentSize(Size(100, 50));
             widget->setUnifySizeEnabled(true);
             // With unified size on, the request to ignore the size is turned down: the flag stays
             // false and the renderer's 30 × 20 is not taken.
             widget->ignoreContentAdaptWithSize(true);
             EXPECT_FALSE(widget->isIgnoreContentAdaptWithSize());
             expectSize(widget->getContentSize(), 100, 50);
         }},
        {"percent size follows the parent on enter and on resize",
         [](GlWidgetTest* test, Scene*) {
             Widget* parent = static_cast<GlWidgetEdges*>(test)->parentOf(Size(400, 200));
             Widget* child = Widget::create();
             child->ignoreContentAdaptWithSize(false);
             child->setSizeType(Widget::SizeType::PERCENT);
             // Half of 400 and a quarter of 200 give 200 × 50 on entering. After the resize the
             // same percents of 600 × 300 give 300 × 75, with no further call on the child.
             child->setSizePercent(Vec2(0.5f, 0.25f));
             parent->addChild(child);
             expectSize(child->getContentSize(), 200, 50);
             parent->setContentSize(Size(600, 300));
             expectSize(child->getContentSize(), 300, 75);
             expectSize(child->getCustomSize(), 300, 75);
         }},
        {"percent size with ignore-size keeps the renderer size, only the custom size follows",
         [](GlWidgetTest* test, Scene*) {
             Widget* parent = static_cast<GlWidgetEdges*>(test)->parentOf(Size(400, 200));
             auto* child = test::RendererSizedWidget::create(Size(30, 20));
             child->setSizeType(Widget::SizeType::PERCENT);
             child->setSizePercent(Vec2(0.5f, 0.25f));
             parent->addChild(child);
             expectSize(child->getContentSize(), 30, 20);
             expectSize(child->getCustomSize(), 200, 50);
         }},
        {"a running widget's size and position keep their percents of the widget parent",
         [](GlWidgetTest* test, Scene*) {
             Widget* parent = static_cast<GlWidgetEdges*>(test)->parentOf(Size(400, 200));
             Widget* child = Widget::create();
             child->ignoreContentAdaptWithSize(false);
             // Added first, because the setters below derive percents from the parent of a running
             // widget: 100 / 400 and 100 / 200 for the size, 100 / 400 and 50 / 200 for the
             // position. It works the other way too: 0.5 of 400 × 200 puts the widget at (200,
             // 100).
             parent->addChild(child);
             child->setContentSize(Size(100, 100));
             child->setPosition(Vec2(100, 50));
             expectPoint(child->getSizePercent(), Vec2(0.25f, 0.5f));
             expectPoint(child->getPositionPercent(), Vec2(0.25f, 0.25f));
             child->setPositionPercent(Vec2(0.5f, 0.5f));
             expectPoint(child->getPosition(), Vec2(200, 100));
         }},
        {"a zero-sized parent gives percents of 0, no division",
         [](GlWidgetTest* test, Scene*) {
             Widget* parent = static_cast<GlWidgetEdges*>(test)->parentOf(Size(0, 100));
             Widget* child = Widget::create();
             child->ignoreContentAdaptWithSize(false);
             child->setContentSize(Size(10, 10));
             child->setPosition(Vec2(5, 5));
             parent->addChild(child);
             // The axes of a size are handled apart: the width over 0 becomes 0, while 10 / 100
             // still gives 0.1. For the position one zero side is enough to make both percents 0,
             // although 5 / 100 could be worked out.
             expectPoint(child->getSizePercent(), Vec2(0.f, 0.1f));
             expectPoint(child->getPositionPercent(), Vec2::ZERO);
         }},
        {"percent position under a plain node: placed on enter, only stored while running",
         [](GlWidgetTest*, Scene* scene) {
             Node* plain = Node::create();
             plain->setContentSize(Size(200, 100));
             Widget* child = Widget::create();
             child->setPositionType(Widget::PositionType::PERCENT);
             child->setPositionPercent(Vec2(0.5f, 0.5f));
             plain->addChild(child);
             scene->addChild(plain);
             // Entering places the child at half of 200 × 100, that is (100, 50). The later
             // quarter would be (50, 25), but under a parent that is no widget it is kept as a
             // percent and moves nothing.
             expectPoint(child->getPosition(), Vec2(100, 50));
             child->setPositionPercent(Vec2(0.25f, 0.25f));
             expectPoint(child->getPosition(), Vec2(100, 50));
             expectPoint(child->getPositionPercent(), Vec2(0.25f, 0.25f));
         }},
        {"flipping negates the node scale but not the logical one",
         [](GlWidgetTest*, Scene*) {
             Widget* widget = Widget::create();
             widget->setScale(2.f);
             widget->setFlippedX(true);
             EXPECT_FLOAT_EQ(widget->getScaleX(), 2.f);
             // The qualified call skips the widget's own getter and reads the scale the node
             // holds. A later setScaleX puts the sign on again: 3 with the flip on becomes -3, and
             // taking the flip off gives 3 back.
             EXPECT_FLOAT_EQ(widget->Node::getScaleX(), -2.f);
             widget->setScaleX(3.f);
             EXPECT_FLOAT_EQ(widget->Node::getScaleX(), -3.f);
             widget->setFlippedY(true);
             EXPECT_FLOAT_EQ(widget->getScaleY(), 2.f);
             EXPECT_FLOAT_EQ(widget->Node::getScaleY(), -2.f);
             widget->setFlippedX(false);
             EXPECT_FLOAT_EQ(widget->Node::getScaleX(), 3.f);
         }},
        {"a clone copies widget children only, shares callbacks and clones parameters",
         [](GlWidgetTest*, Scene*) {
             Widget* model = Widget::create();
             model->setName("model");
             model->setActionTag(7);
             model->setScale(2.f);
             model->setFlippedY(true);
             int clicks = 0;
             model->addClickEventListener([&clicks](Ref*) { ++clicks; });
             auto* linear = LinearLayoutParameter::create();
             linear->setMargin(Margin(1, 2, 3, 4));
             linear->setGravity(LinearLayoutParameter::LinearGravity::RIGHT);
             model->setLayoutParameter(linear);
             auto* relative = RelativeLayoutParameter::create();
             relative->setRelativeName("r");
             // A parameter of another type does not replace the linear one; it is stored beside it
             // and becomes current, so the copy's getLayoutParameter gives a relative one.
             model->setLayoutParameter(relative);
             Widget* child = Widget::create();
             child->setName("child");
             model->addChild(child);
             // A sprite is no widget, so it is left out and the copy ends up with one child, not
             // two.
             model->addChild(Sprite::create());

             Widget* copy = model->clone();
             ASSERT_NE(copy, nullptr);
             EXPECT_EQ(copy->getName(), "model");
             EXPECT_EQ(copy->getActionTag(), 7);
             EXPECT_FLOAT_EQ(copy->getScaleY(), 2.f);
             EXPECT_TRUE(copy->isFlippedY());
             ASSERT_EQ(copy->getChildrenCount(), 1);
             EXPECT_EQ(copy->getChildren().at(0)->getName(), "child");
             EXPECT_NE(copy->getChildren().at(0), child);
             auto* copiedRelative = dynamic_cast<RelativeLayoutParameter*>(copy->getLayoutParameter());
             ASSERT_NE(copiedRelative, nullptr);
             EXPECT_NE(copiedRelative, relative);
             EXPECT_EQ(copiedRelative->getRelativeName(), "r");
             // The linear one came along too; making its type current again shows it.
             auto* pickLinear = LinearLayoutParameter::create();
             copy->setLayoutParameter(pickLinear);
             EXPECT_EQ(copy->getLayoutParameter(), pickLinear);
         }},
    };
    for (const EdgeCase& edge : cases) {
        SCOPED_TRACE(edge.name);
        edge.run(this, scene);
    }
}

TEST_F(GlWidgetTest, WithTheLayoutComponentFlagPercentsGoThroughTheComponent)
{
    Widget* parent = runningParent(Size(400, 200));
    Widget* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    // With the anchor at the corner the position is the plain percent of the parent: 0.25 of 400
    // and 0.5 of 200 make (100, 100).
    child->setAnchorPoint(Vec2::ZERO);
    parent->addChild(child);
    child->setLayoutComponentEnabled(true);
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.25f, 0.5f));

    LayoutComponent* component = child->getOrCreateLayoutComponent();
    EXPECT_EQ(child->getComponent("__ui_layout"), component);
    EXPECT_TRUE(component->getUsingPercentContentSize());
    EXPECT_TRUE(component->isPositionPercentXEnabled());
    expectSize(child->getContentSize(), 200, 50);
    expectPoint(child->getPosition(), Vec2(100, 100));
    expectPoint(child->getSizePercent(), Vec2(0.5f, 0.25f));
    // Written on the component and read from the widget: the percent is not kept in two places
    // that could drift apart, and the vertical 0.5 stays.
    component->setPositionPercentX(0.75f);
    expectPoint(child->getPositionPercent(), Vec2(0.75f, 0.5f));
}

TEST_F(GlWidgetTest, LayoutParameterTableKeepsOnePerTypeAndCurrentType)
{
    Widget* widget = Widget::create();
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);

    auto* first = LinearLayoutParameter::create();
    auto* second = LinearLayoutParameter::create();
    auto* relative = RelativeLayoutParameter::create();
    // The count of 3 below is one reference from create, still waiting in the autorelease pool,
    // one from this retain and one from the widget. The retain lets the test go on asking first
    // for its count after the widget has dropped it.
    first->retain();
    widget->setLayoutParameter(first);
    EXPECT_EQ(first->getReferenceCount(), 3u);
    // Setting the same parameter again must neither add a reference nor drop the one held.
    widget->setLayoutParameter(first);
    EXPECT_EQ(first->getReferenceCount(), 3u);
    widget->setLayoutParameter(second);
    EXPECT_EQ(first->getReferenceCount(), 2u) << "the replaced parameter is released";
    EXPECT_EQ(widget->getLayoutParameter(), second);
    widget->setLayoutParameter(relative);
    EXPECT_EQ(widget->getLayoutParameter(), relative);
    first->release();
}

TEST_F(GlWidgetTest, ClonedParametersCopyTheirFieldsButNotThePlacedFlag)
{
    auto* relative = RelativeLayoutParameter::create();
    relative->setAlign(RelativeLayoutParameter::RelativeAlign::BELOW_RIGHT);
    relative->setRelativeName("a");
    relative->setRelativeToWidgetName("b");
    relative->setMargin(Margin(1, 2, 3, 4));
    // Set on the source so that finding it unset on the copy means something.
    relative->setPlaced(true);
    auto* copy = dynamic_cast<RelativeLayoutParameter*>(relative->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAlign(), RelativeLayoutParameter::RelativeAlign::BELOW_RIGHT);
    EXPECT_EQ(copy->getRelativeName(), "a");
    EXPECT_EQ(copy->getRelativeToWidgetName(), "b");
    EXPECT_EQ(copy->getMargin(), Margin(1, 2, 3, 4));
    EXPECT_FALSE(copy->isPlaced());

    auto* linear = LinearLayoutParameter::create();
    linear->setGravity(LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
    auto* linearCopy = dynamic_cast<LinearLayoutParameter*>(linear->clone());
    ASSERT_NE(linearCopy, nullptr);
    EXPECT_EQ(linearCopy->getGravity(), LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
}

// Hooks of the bright and highlight states, in the order they ran.
class PressStateWidget : public Widget
{
public:
    static PressStateWidget* create()
    {
        return ktCreate(new PressStateWidget(), [](PressStateWidget* made) { return made->init(); });
    }
    std::vector<std::string> hooks;

protected:
    void onPressStateChangedToNormal() override { hooks.push_back("normal"); }
    void onPressStateChangedToPressed() override { hooks.push_back("pressed"); }
    void onPressStateChangedToDisabled() override { hooks.push_back("disabled"); }
};

TEST_F(GlWidgetTest, BrightAndHighlightRunThePressHooks)
{
    PressStateWidget* widget = PressStateWidget::create();
    widget->hooks.clear();
    widget->setBright(true);
    widget->setHighlighted(true);
    widget->setHighlighted(true);
    widget->setHighlighted(false);
    widget->setBright(false);
    widget->setHighlighted(true);
    // setBright(true) runs the normal hook although the widget is bright already. The second
    // setHighlighted(true) changes nothing and runs none. Once the widget is no longer bright,
    // highlighting it runs the disabled hook again instead of the pressed one, hence five entries
    // for six calls.
    EXPECT_EQ(widget->hooks, (std::vector<std::string>{"normal", "pressed", "normal", "disabled", "disabled"}));
}

} // namespace
