/*
 * Turns one touch at a time into a press on a menu item, and arranges the items around the menu's
 * origin. The callbacks registered in initWithArray share _state and _selectedItem: a touch that
 * begins on an item starts tracking, moves pass the highlight from item to item, and lifting
 * activates the item still selected. The removal methods and onExit drop the selected item, so
 * later callbacks do not use one that has gone. The layout methods measure the children first and
 * then set positions once, so they have to be called again after children are added or resized.
 */
#include "2d/Menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#include "2d/ChildChecks.h"
#include "2d/MenuItem.h"
#include "base/EventListenerTouchOneByOne.h"
#include "platform/Touch.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"

namespace kite {

namespace {

constexpr float kDefaultPadding = 5.f;

// A size truncated to a whole number the way the grid layouts measure; NaN and negatives count
// as 0 and nothing overflows.
long long wholeSize(float value)
{
    // The comparison is negated because NaN fails it too. A plain value <= 0.f test would let NaN
    // through to the cast, whose result would then be undefined.
    if (!(value > 0.f))
        return 0;
    // As a float the int maximum rounds up to 2147483648, so this catches the first value an int
    // cannot hold. Below it the cast drops the fraction: 20.7 becomes 20.
    if (value >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<long long>(value);
}

// Items per row or column; fewer than one counts as one.
std::vector<long long> readCounts(const ValueVector& values)
{
    std::vector<long long> counts;
    counts.reserve(values.size());
    // With at least one item per count, a row or column closes after a finite number of children,
    // and the divisor counts[row] + 1 is at least 2. Held as long long, that sum cannot overflow
    // even for the largest int.
    for (const Value& value : values)
        counts.push_back(std::max(1, value.asInt()));
    return counts;
}

} // namespace

Menu* Menu::create()
{
    return createWithArray(Vector<MenuItem*>());
}

Menu* Menu::create(MenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    Menu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

Menu* Menu::createWithItems(MenuItem* firstItem, va_list args)
{
    Vector<MenuItem*> items;
    // The scan ends at a null pointer and nothing else, so the caller's list must finish with one.
    // A null first item gives an empty menu.
    for (MenuItem* item = firstItem; item; item = va_arg(args, MenuItem*))
        items.pushBack(item);
    return createWithArray(items);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items)
{
    return ktCreate(new (std::nothrow) Menu(), [&](Menu* menu) { return menu->initWithArray(items); });
}

bool Menu::init()
{
    return initWithArray(Vector<MenuItem*>());
}

bool Menu::initWithArray(const Vector<MenuItem*>& items)
{
    // An item held elsewhere fails the menu before it holds any of them.
    for (MenuItem* item : items)
        if (!acceptsChild(this, item, "Menu::initWithArray"))
            return false;
    if (!Layer::init())
        return false;
    _enabled = true;

    // With the anchor ignored, the position places the menu's own origin. In an 800 by 480 window
    // it lands at (400, 240), and an item at (0, 0) appears in the middle of the screen.
    const Size size = Director::getInstance()->getWinSize();
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(size);
    setPosition(size.width / 2, size.height / 2);

    // Rising z values keep the array order among the items, which is also the order the layouts
    // fill.
    int z = 0;
    for (MenuItem* item : items)
        addChild(item, z++);

    _selectedItem = nullptr;
    _state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

std::string Menu::getDescription() const
{
    char buffer[48];
    std::snprintf(buffer, sizeof(buffer), "<Menu | Tag = %d>", _tag);
    return buffer;
}

void Menu::removeChild(Node* child, bool cleanup)
{
    // Cleared before the base call, which may destroy the child; onTouchMoved and onTouchEnded
    // then find null and skip it.
    if (child == _selectedItem)
        _selectedItem = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup)
{
    // The selected item is not retained; it must not outlive its removal here either.
    _selectedItem = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onExit()
{
    // Leaving in the middle of a touch must reset the state as well as the highlight. If
    // TRACKING_TOUCH were left set, onTouchBegan would refuse new touches when the menu came back.
    if (_state == State::TRACKING_TOUCH) {
        if (_selectedItem) {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = State::WAITING;
    }
    Layer::onExit();
}

// ---- touches -------------------------------------------------------------------------

MenuItem* Menu::getItemForTouch(Touch* touch)
{
    const Vec2 location = touch->getLocation();
    // Walks the children backwards so that, of overlapping items, the later one wins. Children
    // that are not menu items are passed over.
    for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        // Testing in the item's own space lets the box start at (0, 0) and takes the item's
        // position, scale and rotation into account.
        const Vec2 local = item->convertToNodeSpace(location);
        const Size& size = item->getContentSize();
        if (Rect(0, 0, size.width, size.height).containsPoint(local))
            return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*)
{
    // A second finger is refused while the first is tracked, since there is one _selectedItem for
    // both.
    if (_state != State::WAITING || !_visible || !_enabled)
        return false;
    // _visible covers this node alone, so a menu under a hidden parent has to be found by climbing
    // the ancestors.
    for (Node* ancestor = _parent; ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible())
            return false;
    }
    MenuItem* item = getItemForTouch(touch);
    if (!item)
        return false;
    _selectedItem = item;
    _state = State::TRACKING_TOUCH;
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*)
{
    // The result may be null when the finger slides off. The old item is then unselected and
    // lifting activates nothing, but sliding back onto an item selects it again. An unchanged item
    // returns early, so its highlight is not restarted.
    MenuItem* item = getItemForTouch(touch);
    if (item == _selectedItem)
        return;
    if (_selectedItem)
        _selectedItem->unselected();
    _selectedItem = item;
    if (_selectedItem)
        _selectedItem->selected();
}

void Menu::onTouchEnded(Touch*, Event*)
{
    // An item's callback may take the menu out of the scene.
    retain();
    // The highlight is taken off before the callback runs. The state stays TRACKING_TOUCH until
    // activate returns, so onTouchBegan refuses a touch during the callback, and an onExit caused
    // by it still resets the selection.
    if (_selectedItem) {
        _selectedItem->unselected();
        _selectedItem->activate();
    }
    _state = State::WAITING;
    release();
}

void Menu::onTouchCancelled(Touch*, Event*)
{
    retain();
    // A cancelled touch removes the highlight without activating the item.
    if (_selectedItem)
        _selectedItem->unselected();
    _state = State::WAITING;
    release();
}

// ---- layouts -------------------------------------------------------------------------

void Menu::alignItemsVertically()
{
    alignItemsVerticallyWithPadding(kDefaultPadding);
}

void Menu::alignItemsVerticallyWithPadding(float padding)
{
    // Starting at minus one padding leaves gaps between items only. Heights 20 and 30 with padding
    // 5 give 55, so y starts at 27.5 and the centres fall at 17.5 and -12.5. This relies on the
    // centred anchor that initWithCallback sets.
    float height = -padding;
    for (Node* child : _children)
        height += child->getContentSize().height * child->getScaleY() + padding;
    float y = height / 2.f;
    for (Node* child : _children) {
        const float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(0.f, y - h / 2.f);
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally()
{
    alignItemsHorizontallyWithPadding(kDefaultPadding);
}

void Menu::alignItemsHorizontallyWithPadding(float padding)
{
    // The same scheme from left to right: widths 40 and 60 with padding 10 give 110, so x starts
    // at -55 and the centres fall at -35 and 25.
    float width = -padding;
    for (Node* child : _children)
        width += child->getContentSize().width * child->getScaleX() + padding;
    float x = -width / 2.f;
    for (Node* child : _children) {
        const float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(x + w / 2.f, 0.f);
        x += w + padding;
    }
}

void Menu::alignItemsInColumnsWithArray(const ValueVector& rows)
{
    const std::vector<long long> counts = readCounts(rows);

    // Measure: whole rows, 5 points apart. A last row the children do not fill counts as a row.
    long long height = -5;
    {
        size_t row = 0;
        long long rowHeight = 0;
        long long occupied = 0;
        for (Node* child : _children) {
            if (row >= counts.size())
                break;
            rowHeight = std::max(rowHeight, wholeSize(child->getContentSize().height));
            // A row closes when its count is reached, adding its tallest item and a gap. Counts 2
            // and 1 with three items 20 high give -5 + 25 + 25 = 45. Scale is not taken into
            // account here.
            if (++occupied >= counts[row]) {
                height += rowHeight + 5;
                occupied = 0;
                rowHeight = 0;
                ++row;
            }
        }
        if (occupied > 0)
            height += rowHeight + 5;
    }

    // Place: each row spread evenly across the window width. Children past the last count keep
    // their positions.
    const float winWidth = Director::getInstance()->getWinSize().width;
    size_t row = 0;
    long long rowHeight = 0;
    long long occupied = 0;
    float w = 0.f;
    float x = 0.f;
    // Whole-number halving: a total of 45 starts the top edge at 22, so the first row of 20-high
    // items is centred at 12 and the next at -13.
    float y = static_cast<float>(height / 2);
    for (Node* child : _children) {
        if (row >= counts.size())
            break;
        if (occupied == 0) {
            // n items split the width into n + 1 equal steps. In a 480 wide window a row of 2
            // steps by 160, which puts the items at -80 and 80 from the centre. An unfilled last
            // row keeps the steps of its full count, so its free places stay empty on the right.
            w = winWidth / static_cast<float>(counts[row] + 1);
            x = w;
        }
        const float h = child->getContentSize().height;
        rowHeight = std::max(rowHeight, wholeSize(h));
        child->setPosition(x - winWidth / 2.f, y - h / 2.f);
        x += w;
        if (++occupied >= counts[row]) {
            y -= static_cast<float>(rowHeight + 5);
            occupied = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

void Menu::alignItemsInRowsWithArray(const ValueVector& columns)
{
    const std::vector<long long> counts = readCounts(columns);

    // Measure: 10 between columns, 5 between items. A last column the children do not fill
    // counts as a column.
    std::vector<long long> columnWidths;
    std::vector<long long> columnHeights;
    long long width = -10;
    {
        size_t column = 0;
        long long columnWidth = 0;
        long long columnHeight = -5;
        long long occupied = 0;
        // Records one width and one height per column and resets the running values for the next.
        // Two items 40 wide and 20 high in one column record width 40 and height -5 + 25 + 25 =
        // 45.
        auto closeColumn = [&]() {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += columnWidth + 10;
            occupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        };
        for (Node* child : _children) {
            if (column >= counts.size())
                break;
            const Size& size = child->getContentSize();
            columnWidth = std::max(columnWidth, wholeSize(size.width));
            columnHeight += wholeSize(size.height + 5.f);
            if (++occupied >= counts[column])
                closeColumn();
        }
        if (occupied > 0)
            closeColumn();
    }

    // Place: 5 between columns, 10 between items.
    const float winHeight = Director::getInstance()->getWinSize().height;
    // This walk must open and close columns exactly as the measuring walk did. That is what keeps
    // columnHeights[column] and columnWidths[column] within range, including for an unfilled last
    // column.
    size_t column = 0;
    long long columnWidth = 0;
    long long occupied = 0;
    float x = static_cast<float>(-width / 2);
    float y = 0.f;
    for (Node* child : _children) {
        if (column >= counts.size())
            break;
        if (occupied == 0)
            y = static_cast<float>(columnHeights[column]);
        const Size& size = child->getContentSize();
        columnWidth = std::max(columnWidth, wholeSize(size.width));
        child->setPosition(x + static_cast<float>(columnWidths[column] / 2), y - winHeight / 2.f);
        y -= size.height + 10.f;
        if (++occupied >= counts[column]) {
            x += static_cast<float>(columnWidth + 5);
            occupied = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

} // namespace kite
