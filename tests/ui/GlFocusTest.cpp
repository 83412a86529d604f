#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Sprite.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerFocus.h"
#include "runtime/EventDispatcher.h"
#include "ui/HBox.h"
#include "ui/UiTestSupport.h"
#include "ui/VBox.h"

using namespace kite;
using namespace kite::ui;

namespace {

using Log = std::vector<std::string>;

std::string nameOf(Widget* widget)
{
    return widget ? widget->getName() : "null";
}

// An HBox of three 40 × 40 widgets A, B and C in a running scene; every focus-change callback and
// every EventFocus is logged.
class GlFocusTest : public test::UiSceneFixture
{
protected:
    GlFocusTest() : UiSceneFixture("focus", 320, 240) {}

    void SetUp() override
    {
        UiSceneFixture::SetUp();
        box = HBox::create(Size(200, 40));
        for (const char* name : {"A", "B", "C"})
            box->addChild(item(name));
        a = static_cast<Widget*>(box->getChildByName("A"));
        b = static_cast<Widget*>(box->getChildByName("B"));
        c = static_cast<Widget*>(box->getChildByName("C"));
        scene->addChild(box);
        director->mainLoop();
        auto* listener = EventListenerFocus::create();
        listener->onFocusChanged = [this](Widget* lost, Widget* gained) {
            log.push_back("event " + nameOf(lost) + ">" + nameOf(gained));
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        Widget::enableDpadNavigation(true);
    }
    void TearDown() override
    {
        Widget::enableDpadNavigation(false);
        UiSceneFixture::TearDown();
    }

    Widget* item(const std::string& name)
    {
        Widget* widget = Widget::create();
        widget->setName(name);
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(Size(40, 40));
        widget->setFocusChangeCallback([this, widget](Widget* lost, Widget* gained) {
            log.push_back("callback " + widget->getName());
            widget->onFocusChange(lost, gained);
        });
        return widget;
    }
    void press(EventKeyboard::KeyCode key)
    {
        EventKeyboard event(key, true);
        director->getEventDispatcher()->dispatchEvent(&event);
    }
    void focusOn(Widget* widget)
    {
        widget->setFocused(true);
        log.clear();
    }

    HBox* box = nullptr;
    Widget* a = nullptr;
    Widget* b = nullptr;
    Widget* c = nullptr;
    Log log;
};

TEST_F(GlFocusTest, RightMovesToTheNextWidgetGainerFirstWithOneEvent)
{
    focusOn(a);
    press(EventKeyboard::KeyCode::KEY_DPAD_RIGHT);
    EXPECT_EQ(log, (Log{"callback B", "callback A", "event A>B"}));
    EXPECT_TRUE(b->isFocused());
    EXPECT_FALSE(a->isFocused());
    EXPECT_EQ(a->getCurrentFocusedWidget(), b);

    log.clear();
    press(EventKeyboard::KeyCode::KEY_DPAD_LEFT);
    EXPECT_EQ(log, (Log{"callback A", "callback B", "event B>A"}));
    // Keys other than the four directions do nothing.
    log.clear();
    press(EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_TRUE(log.empty());
}

TEST_F(GlFocusTest, TheLastWidgetStaysUnlessTheBoxLoops)
{
    focusOn(c);
    press(EventKeyboard::KeyCode::KEY_DPAD_RIGHT);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(c->isFocused());

    box->setLoopFocus(true);
    press(EventKeyboard::KeyCode::KEY_DPAD_RIGHT);
    EXPECT_EQ(log, (Log{"callback A", "callback C", "event C>A"}));
    EXPECT_TRUE(a->isFocused());
}

TEST_F(GlFocusTest, UpInATopLevelHBoxKeepsTheWidget)
{
    focusOn(b);
    press(EventKeyboard::KeyCode::KEY_DPAD_UP);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(b->getCurrentFocusedWidget(), b);
}

TEST_F(GlFocusTest, FocusDisabledWidgetsAreSkippedWithoutEvents)
{
    b->setFocusEnabled(false);
    focusOn(a);
    press(EventKeyboard::KeyCode::KEY_DPAD_RIGHT);
    EXPECT_EQ(log, (Log{"callback C", "callback A", "event A>C"}));
}

TEST_F(GlFocusTest, SearchThatFindsNoEnabledWidgetEndsOnTheCurrentOne)
{
    // Every widget child disabled, with and without looping, and with a plain node last so that
    // the search's wrap-around leads back to a widget it skipped already.
    box->addChild(Sprite::create());
    for (Widget* widget : {a, b, c})
        widget->setFocusEnabled(false);
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        box->setLoopFocus(loop);
        for (Widget* start : {a, b, c}) {
            focusOn(start);
            press(EventKeyboard::KeyCode::KEY_DPAD_RIGHT);
            press(EventKeyboard::KeyCode::KEY_DPAD_LEFT);
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(start->getCurrentFocusedWidget(), start);
        }
    }
}

TEST_F(GlFocusTest, NextFocusCallbackOverridesTheLayout)
{
    Widget* elsewhere = item("elsewhere");
    scene->addChild(elsewhere);
    a->setNextFocusCallback([elsewhere](Widget::FocusDirection) { return elsewhere; });
    focusOn(a);
    press(EventKeyboard::KeyCode::KEY_DPAD_DOWN);
    EXPECT_EQ(log, (Log{"callback elsewhere", "callback A", "event A>elsewhere"}));
    EXPECT_TRUE(elsewhere->isFocused());
}

TEST_F(GlFocusTest, RequestFocusAndUnfocusing)
{
    focusOn(a);
    a->requestFocus();
    EXPECT_TRUE(log.empty());
    c->requestFocus();
    EXPECT_EQ(log, (Log{"callback C", "callback A", "event A>C"}));
    c->setFocused(false);
    EXPECT_EQ(c->getCurrentFocusedWidget(), c);
}

TEST_F(GlFocusTest, DestroyedWidgetsAreForgotten)
{
    // The key press starts from a widget the search returned, which is not the focused one when
    // its own callback declines the focus; destroying it must not leave the controller pointing at it.
    Widget* decliner = Widget::create();
    decliner->setName("D");
    decliner->retain();
    decliner->setFocusChangeCallback([this](Widget*, Widget*) { log.push_back("declined"); });
    a->setNextFocusCallback([decliner](Widget::FocusDirection) { return decliner; });
    a->setFocusChangeCallback([this](Widget*, Widget*) { log.push_back("kept"); });
    focusOn(a);
    press(EventKeyboard::KeyCode::KEY_DPAD_DOWN);
    EXPECT_EQ(log, (Log{"declined", "kept", "event A>D"}));
    EXPECT_EQ(a->getCurrentFocusedWidget(), a);
    decliner->release();
    // Drains the autorelease pool: the decliner is gone now.
    director->mainLoop();
    log.clear();
    // Under ASan a dangling start would fail here.
    press(EventKeyboard::KeyCode::KEY_DPAD_RIGHT);
    EXPECT_TRUE(log.empty());

    // The focused widget going away takes the controller with it.
    focusOn(b);
    box->removeChild(b);
    EXPECT_EQ(a->getCurrentFocusedWidget(), nullptr);
    press(EventKeyboard::KeyCode::KEY_DPAD_RIGHT);
    EXPECT_TRUE(log.empty());
}

TEST_F(GlFocusTest, FocusPassesIntoANestedBox)
{
    // A VBox holding the HBox and, below it, a widget D: DOWN from B leaves the HBox for D, UP from
    // D passes into the HBox to its nearest child.
    box->retain();
    scene->removeChild(box);
    VBox* column = VBox::create(Size(200, 100));
    column->addChild(box);
    box->release();
    Widget* d = item("D");
    column->addChild(d);
    scene->addChild(column);
    director->mainLoop();

    focusOn(b);
    press(EventKeyboard::KeyCode::KEY_DPAD_DOWN);
    EXPECT_TRUE(d->isFocused());
    EXPECT_EQ(log.back(), "event B>D");
    log.clear();
    press(EventKeyboard::KeyCode::KEY_DPAD_UP);
    EXPECT_EQ(log.back(), "event D>A");
    EXPECT_TRUE(a->isFocused());
}

} // namespace
