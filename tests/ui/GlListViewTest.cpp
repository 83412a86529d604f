/*
 * Builds real lists in a 320 × 320 scene and checks item layout, touch selection, index bounds and
 * cloning. The fixture's list() makes a list at scene (100, 100), hooks a listener that appends
 * its events to a shared vector and adds it to the scene, while item() makes plain layouts to fill
 * it. Sizes, boundaries and touches depend on a finished layout, so the tests that use them call
 * forceDoLayout() first. Tests that loop over cases take each list off the scene at the end of a
 * round, because the next one is placed at the same spot.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/ListView.h"
#include "ui/UiTestSupport.h"

using namespace kite;
using namespace kite::ui;

namespace {

using ListEvent = ListView::EventType;

class GlListViewTest : public test::UiSceneFixture
{
protected:
    GlListViewTest() : UiSceneFixture("list-view", 320, 320) {}

    ListView* list(const Size& size, ScrollView::Direction direction = ScrollView::Direction::VERTICAL)
    {
        ListView* made = ListView::create();
        made->setDirection(direction);
        made->setContentSize(size);
        made->setPosition(Vec2(100, 100));
        made->addEventListener([this](Ref*, ListEvent event) { events.push_back(event); });
        scene->addChild(made);
        return made;
    }
    static Layout* item(const Size& size, const std::string& name = "")
    {
        Layout* made = Layout::create();
        made->setContentSize(size);
        made->setName(name);
        return made;
    }

    // Events in order of arrival from whatever lists list() made in this test. It is not emptied
    // between cases, so a test that compares it has to clear it first.
    std::vector<ListEvent> events;
};

TEST_F(GlListViewTest, InnerContainerIsAsLongAsTheItemsAndTheirMargins)
{
    struct Case
    {
        const char* name;
        ScrollView::Direction direction;
        std::vector<float> lengths;
        float margin;
        float innerLength;
    };
    // The length is the items plus one margin between neighbours: 40 + 50 + 60 + 2 × 10 = 170. Two
    // items of 30 need 30 + 30 + 10 = 70, which is below the view's 100, so the view size wins, as
    // it does with no items.
    const Case cases[] = {
        {"vertical", ScrollView::Direction::VERTICAL, {40, 50, 60}, 10, 170},
        {"horizontal", ScrollView::Direction::HORIZONTAL, {40, 50, 60}, 10, 170},
        {"empty keeps the view size", ScrollView::Direction::VERTICAL, {}, 10, 100},
        {"short raised to the view size", ScrollView::Direction::VERTICAL, {30, 30}, 10, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool vertical = c.direction == ScrollView::Direction::VERTICAL;
        ListView* view = list(Size(100, 100), c.direction);
        view->setItemsMargin(c.margin);
        for (float length : c.lengths)
            view->pushBackCustomItem(item(vertical ? Size(100, length) : Size(length, 100)));
        view->forceDoLayout();

        const Size inner = view->getInnerContainerSize();
        EXPECT_FLOAT_EQ(vertical ? inner.height : inner.width, c.innerLength);
        // Each item after the first keeps the margin from the one before it.
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            auto* parameter = dynamic_cast<LinearLayoutParameter*>(view->getItem(i)->getLayoutParameter());
            ASSERT_NE(parameter, nullptr);
            const Margin& margin = parameter->getMargin();
            EXPECT_FLOAT_EQ(vertical ? margin.top : margin.left, i == 0 ? 0.f : c.margin) << "item " << i;
        }
        if (c.lengths.size() == 3) {
            Widget* last = view->getItem(2);
            if (vertical) {
                // Vertical items run from the top of the container down. The first spans 170 to
                // 130, the margin takes 10, the second spans 120 to 70, and after another 10 the
                // last spans 60 to 0.
                EXPECT_FLOAT_EQ(view->getItem(0)->getTopBoundary(), 170.f);
                EXPECT_FLOAT_EQ(view->getItem(1)->getTopBoundary(), 120.f);
                EXPECT_FLOAT_EQ(last->getBottomBoundary(), 0.f);
            } else {
                // Horizontal items run from the left: 0 to 40, then 50 to 100, then 110 to 170.
                EXPECT_FLOAT_EQ(view->getItem(1)->getLeftBoundary(), 50.f);
                EXPECT_FLOAT_EQ(last->getRightBoundary(), 170.f);
            }
        }
        view->removeFromParent();
    }
}

// Items are 100 × 50 layouts, each holding a touchable 60 × 30 widget at its middle.
TEST_F(GlListViewTest, TouchOnAWidgetInAnItemSelectsTheItemAndEndsUnlessDragged)
{
    struct Case
    {
        const char* name;
        float moveBy;
        std::vector<ListEvent> expected;
    };
    // A move of 4 still counts as a tap, while 8 turns the touch into a drag. The selection has
    // already started on touch down, so a drag shows as a missing end event.
    const Case cases[] = {
        {"tap", 0, {ListEvent::ON_SELECTED_ITEM_START, ListEvent::ON_SELECTED_ITEM_END}},
        {"small wobble", 4, {ListEvent::ON_SELECTED_ITEM_START, ListEvent::ON_SELECTED_ITEM_END}},
        {"drag", 8, {ListEvent::ON_SELECTED_ITEM_START}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListView* view = list(Size(100, 150));
        view->setInnerContainerSize(Size(100, 300));
        for (int i = 0; i < 4; ++i) {
            Layout* row = item(Size(100, 50));
            Widget* inside = Widget::create();
            inside->ignoreContentAdaptWithSize(false);
            inside->setContentSize(Size(60, 30));
            // Centred in its row, the widget covers x 20 to 80 and y 10 to 40. In the second row
            // that is scene x 120 to 180 and y 160 to 190, so a touch at (150, 175) lands on it,
            // and even the 8-point drag to y 183 stays inside. The missing end event therefore
            // comes from the distance moved, not from leaving the widget.
            inside->setPosition(Vec2(50, 25));
            inside->setTouchEnabled(true);
            row->addChild(inside);
            view->pushBackCustomItem(row);
        }
        view->forceDoLayout();
        events.clear();

        // The second item spans 50 to 100 below the view's top: scene y 150 to 200.
        down(150, 175);
        EXPECT_EQ(view->getCurSelectedIndex(), 1);
        if (c.moveBy > 0)
            move(150, 175 + c.moveBy);
        up(150, 175 + c.moveBy);
        EXPECT_EQ(events, c.expected);
        // The index outlives the release, after a drag as well as after a tap.
        EXPECT_EQ(view->getCurSelectedIndex(), 1);
        view->removeFromParent();
    }
}

TEST_F(GlListViewTest, InsertOutsideTheListIsRefusedWithOneLogLine)
{
    ListView* view = list(Size(100, 100));
    // The default-item calls add items made from this model. They carry its name, which is how the
    // one inserted at the front is recognised below.
    view->setItemModel(item(Size(100, 20), "model"));
    for (int i = 0; i < 3; ++i)
        view->pushBackDefaultItem();
    Layout* extra = item(Size(100, 20), "extra");

    test::LogCapture capture;
    // With three items the accepted indexes are 0 to 3. Each of 4, -1 and 5 is refused with one
    // log line, and neither the item list nor the inner container changes.
    view->insertCustomItem(extra, 4);
    view->insertCustomItem(extra, -1);
    view->insertDefaultItem(5);
    EXPECT_EQ(view->getItems().size(), 3);
    EXPECT_EQ(view->getChildrenCount(), 3);
    EXPECT_EQ(capture.lines().size(), 3u);

    view->insertCustomItem(extra, 3);
    EXPECT_EQ(view->getIndex(extra), 3) << "the count itself appends";
    // Inserting at the front shifts the later items up by one, so extra goes from index 3 to 4.
    view->insertDefaultItem(0);
    EXPECT_EQ(view->getIndex(extra), 4);
    EXPECT_EQ(view->getItem(0)->getName(), "model");
    EXPECT_EQ(view->getChildrenCount(), 5) << "each item joins the inner container once";
    EXPECT_EQ(capture.lines().size(), 3u);
}

TEST_F(GlListViewTest, CloneHasItsOwnCopiesOfTheItemsAndTheirArrangement)
{
    ListView* view = list(Size(100, 100), ScrollView::Direction::HORIZONTAL);
    view->setItemsMargin(10);
    view->setBounceEnabled(true);
    for (float width : {40.f, 50.f, 60.f})
        view->pushBackCustomItem(item(Size(width, 100)));
    view->forceDoLayout();

    auto* copy = dynamic_cast<ListView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    scene->addChild(copy);
    copy->forceDoLayout();
    EXPECT_EQ(copy->getDirection(), ScrollView::Direction::HORIZONTAL);
    // The layout type was never set directly; it follows from the direction and has to do so in
    // the copy too.
    EXPECT_EQ(copy->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_TRUE(copy->isBounceEnabled());
    ASSERT_EQ(copy->getItems().size(), 3);
    EXPECT_NE(copy->getItem(0), view->getItem(0));
    EXPECT_EQ(copy->getChildrenCount(), 3);
    // 40 + 50 + 60 + 2 × 10 = 170, so the copy must have taken over the items margin as well as
    // the items.
    EXPECT_FLOAT_EQ(copy->getInnerContainerSize().width, 170.f);
    EXPECT_FLOAT_EQ(copy->getItem(2)->getRightBoundary(), 170.f);
}

} // namespace
