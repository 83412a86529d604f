/*
 * Sends touches at fixed points to widgets in a running scene and compares the callbacks that come
 * back. button() builds the usual target, whose listeners write to the fixture's log; the
 * intercepting layouts and the legacy target write to the same log, so it also shows the order
 * between objects. A touch goes down, may move, and is then lifted or cancelled. Lifted inside the
 * widget it gives ended and a click, lifted outside it gives canceled and no click.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/Layout.h"
#include "ui/UiTestSupport.h"

using namespace kite;
using namespace kite::ui;

namespace {

using Log = std::vector<std::string>;

const char* kindName(Widget::TouchEventType type)
{
    switch (type) {
    case Widget::TouchEventType::BEGAN:
        return "began";
    case Widget::TouchEventType::MOVED:
        return "moved";
    case Widget::TouchEventType::ENDED:
        return "ended";
    case Widget::TouchEventType::CANCELED:
        return "canceled";
    }
    return "?";
}

// A layout that logs what its children hand over to it.
class InterceptingLayout : public Layout
{
public:
    static InterceptingLayout* create(Log* log)
    {
        return ktCreate(new InterceptingLayout(log), [](InterceptingLayout* made) { return made->init(); });
    }
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override
    {
        // Names the sender, which stays the touched child at both levels, and not this layout, so
        // two nested layouts write two equal entries for one step.
        _log->push_back(std::string("intercept ") + kindName(event) + " " + sender->getName());
        Layout::interceptTouchEvent(event, sender, touch);
    }

protected:
    explicit InterceptingLayout(Log* log) : _log(log) {}
    Log* _log;
};

// The legacy form reports through a member function of a target.
class LegacyTarget : public Ref
{
public:
    explicit LegacyTarget(Log* log) : _log(log) {}
    void onTouch(Ref*, Widget::TouchEventType type) { _log->push_back(std::string("legacy ") + kindName(type)); }

private:
    Log* _log;
};

class GlWidgetTouchTest : public test::UiSceneFixture
{
protected:
    GlWidgetTouchTest() : UiSceneFixture("widget-touch", 480, 320) {}

    // A 100 × 100 touchable widget with its corner at (x, y) that logs its callbacks.
    Widget* button(Node* parent, float x, float y, const std::string& name = "button")
    {
        Widget* widget = Widget::create();
        widget->setName(name);
        // Without this the widget would keep its renderer size and the 100 × 100 would only be
        // remembered, leaving no area to touch.
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(Size(100, 100));
        widget->setAnchorPoint(Vec2::ZERO);
        widget->setPosition(Vec2(x, y));
        widget->setTouchEnabled(true);
        widget->addTouchEventListener(
            [this](Ref*, Widget::TouchEventType type) { log.push_back(std::string("touch ") + kindName(type)); });
        widget->addClickEventListener([this](Ref*) { log.push_back("click"); });
        parent->addChild(widget);
        return widget;
    }

    Log log;
};

TEST_F(GlWidgetTouchTest, LeavingAndComingBackIsStillAClick)
{
    Widget* widget = button(scene, 100, 100);
    // The button covers 100 to 200 on both axes: 150 is inside, 300 outside, 160 inside again. The
    // highlight follows the finger, but both moves are reported, and the click depends on where
    // the touch ends.
    down(150, 150);
    EXPECT_TRUE(widget->isHighlighted());
    move(300, 150);
    EXPECT_FALSE(widget->isHighlighted());
    move(160, 160);
    EXPECT_TRUE(widget->isHighlighted());
    up(160, 160);
    EXPECT_FALSE(widget->isHighlighted());
    EXPECT_EQ(log, (Log{"touch began", "touch moved", "touch moved", "touch ended", "click"}));
    EXPECT_NEAR(widget->getTouchBeganPosition().x, 150.f, 0.5f);
    EXPECT_NEAR(widget->getTouchEndPosition().y, 160.f, 0.5f);
}

TEST_F(GlWidgetTouchTest, EndingOutsideIsCanceledWithoutClick)
{
    // Starts with the one reference from new and is not autoreleased, so the test gives it back
    // itself, after the last touch has been reported.
    auto* target = new LegacyTarget(&log);
    Widget* widget = button(scene, 100, 100);
    // The member-function form is added beside the listener from button(), not in its place; at
    // each step the listener is called first.
    widget->addTouchEventListener(target, static_cast<Widget::LegacyTouchSelector>(&LegacyTarget::onTouch));
    down(150, 150);
    move(300, 300);
    up(300, 300);
    EXPECT_EQ(log,
              (Log{"touch began", "legacy began", "touch moved", "legacy moved", "touch canceled", "legacy canceled"}));
    target->release();
}

TEST_F(GlWidgetTouchTest, CancelledTouchReportsCanceled)
{
    button(scene, 100, 100);
    down(150, 150);
    cancel(150, 150);
    EXPECT_EQ(log, (Log{"touch began", "touch canceled"}));
}

// Which ancestors keep a widget from taking a touch.
struct AncestorCase
{
    const char* name;
    std::function<void(Widget* outerWidget, Node* plainNode)> setUp;
    bool takesTouch;
};

TEST_F(GlWidgetTouchTest, DisabledOrInvisibleAncestors)
{
    const std::vector<AncestorCase> cases = {
        {"all enabled and visible", [](Widget*, Node*) {}, true},
        {"a disabled widget above a plain node", [](Widget* outer, Node*) { outer->setEnabled(false); }, false},
        {"an invisible plain node", [](Widget*, Node* plain) { plain->setVisible(false); }, false},
        {"an invisible widget ancestor", [](Widget* outer, Node*) { outer->setVisible(false); }, false},
        {"the widget itself disabled",
         [](Widget*, Node* plain) { static_cast<Widget*>(plain->getChildren().at(0))->setEnabled(false); }, false},
    };
    for (const AncestorCase& row : cases) {
        SCOPED_TRACE(row.name);
        // outer widget → plain node → button
        Widget* outer = Widget::create();
        outer->setAnchorPoint(Vec2::ZERO);
        Node* plain = Node::create();
        outer->addChild(plain);
        scene->addChild(outer);
        // The button goes in before setUp runs, since the last case reaches it as the first child
        // of the plain node.
        button(plain, 100, 100);
        row.setUp(outer, plain);
        log.clear();
        down(150, 150);
        up(150, 150);
        EXPECT_EQ(!log.empty(), row.takesTouch);
        // The rows put their buttons at the same spot. One left behind, say from the first row,
        // would take the next touch and log it.
        scene->removeChild(outer);
    }
}

TEST_F(GlWidgetTouchTest, WidgetOutsideItsClippingLayoutTakesNoTouchThere)
{
    // The layout covers 50 to 150 on both axes. A button at 150 inside it spans 200 to 300 across
    // the scene, so (250, 100) lies on the button yet outside the layout.
    Layout* clip = Layout::create();
    clip->setContentSize(Size(100, 100));
    clip->setPosition(Vec2(50, 50));
    clip->setClippingEnabled(true);
    scene->addChild(clip);
    // As if scrolled: the button now lies right of the layout, where it is clipped away.
    Widget* widget = button(clip, 150, 0);
    down(250, 100);
    up(250, 100);
    EXPECT_TRUE(log.empty());

    widget->setPosition(Vec2(0, 0));
    down(100, 100);
    up(100, 100);
    EXPECT_EQ(log, (Log{"touch began", "touch ended", "click"}));

    // Without clipping the same spot outside the layout is the button's.
    log.clear();
    widget->setPosition(Vec2(150, 0));
    clip->setClippingEnabled(false);
    down(250, 100);
    up(250, 100);
    EXPECT_EQ(log, (Log{"touch began", "touch ended", "click"}));
}

TEST_F(GlWidgetTouchTest, ParentsSeeEveryStepButTheCancellationBeforeTheCallbacks)
{
    InterceptingLayout* outer = InterceptingLayout::create(&log);
    outer->setName("outer");
    outer->setContentSize(Size(480, 320));
    InterceptingLayout* inner = InterceptingLayout::create(&log);
    inner->setName("inner");
    inner->setContentSize(Size(480, 320));
    outer->addChild(inner);
    scene->addChild(outer);
    button(inner, 100, 100);

    down(150, 150);
    move(160, 160);
    up(160, 160);
    // Both layouts hear a step before the button's own listener does, hence two intercept entries
    // in front of each touch entry. The click is no touch step and has none.
    EXPECT_EQ(log, (Log{"intercept began button", "intercept began button", "touch began", "intercept moved button",
                        "intercept moved button", "touch moved", "intercept ended button", "intercept ended button",
                        "touch ended", "click"}));

    log.clear();
    down(150, 150);
    cancel(150, 150);
    EXPECT_EQ(log, (Log{"intercept began button", "intercept began button", "touch began", "touch canceled"}));

    log.clear();
    static_cast<Widget*>(inner->getChildByName("button"))->setPropagateTouchEvents(false);
    down(150, 150);
    up(150, 150);
    EXPECT_EQ(log, (Log{"touch began", "touch ended", "click"}));
}

TEST_F(GlWidgetTouchTest, RemovingTheWidgetDuringEndedStillClicks)
{
    Widget* widget = button(scene, 100, 100);
    bool clickSawLiveWidget = false;
    widget->addTouchEventListener([](Ref* sender, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::ENDED)
            static_cast<Widget*>(sender)->removeFromParent();
    });
    widget->addClickEventListener([&clickSawLiveWidget](Ref* sender) {
        // Under ASan a freed widget fails here.
        clickSawLiveWidget = static_cast<Widget*>(sender)->getName() == "button";
    });
    // Drains the autorelease pool, so that the scene holds the only reference.
    director->mainLoop();
    down(150, 150);
    up(150, 150);
    EXPECT_TRUE(clickSawLiveWidget);
    EXPECT_EQ(scene->getChildByName("button"), nullptr);
}

TEST_F(GlWidgetTouchTest, ReenablingTouchMakesASwallowingListenerAgain)
{
    // Behind the button, a second touchable widget sees only what the button lets through.
    Widget* behind = button(scene, 100, 100, "behind");
    // Puts this widget under the front button at the same spot, so the front one gets the touch
    // first.
    behind->setLocalZOrder(-1);
    behind->addTouchEventListener([this](Ref*, Widget::TouchEventType type) {
        if (type == Widget::TouchEventType::BEGAN)
            log.push_back("behind began");
    });
    Widget* front = button(scene, 100, 100, "front");
    front->setSwallowTouches(false);
    EXPECT_FALSE(front->isSwallowTouches());
    down(150, 150);
    up(150, 150);
    // Looks for one entry instead of comparing the whole log, because both widgets write other
    // entries, such as their clicks, into it.
    EXPECT_NE(std::find(log.begin(), log.end(), "behind began"), log.end());

    front->setTouchEnabled(false);
    EXPECT_FALSE(front->isSwallowTouches());
    // Set while touch is off, this does not last: enabling touch turns swallowing on again. Code
    // that wants touches to pass through has to say so after setTouchEnabled(true).
    front->setSwallowTouches(false);
    front->setTouchEnabled(true);
    EXPECT_TRUE(front->isSwallowTouches());
    log.clear();
    down(150, 150);
    up(150, 150);
    EXPECT_EQ(std::find(log.begin(), log.end(), "behind began"), log.end());
}

} // namespace
