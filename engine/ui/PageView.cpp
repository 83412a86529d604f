/*
 * Keeps a row of pages in _pages beside the ordinary child list, and moves the row by shifting the
 * position of each page. Adding or removing a page marks the layout dirty, and doLayout then
 * places and sizes the row around the current page. A drag goes through handleMoveLogic to
 * scrollPages; a release goes through handleReleaseLogic to scrollToPage, whose snap is advanced
 * by update and ends in pageTurningEvent. Touches that begin on a child widget arrive by
 * interceptTouchEvent instead, and _touchIntercepting stops the view's own handlers from applying
 * them twice.
 */
#include "ui/PageView.h"

#include <cmath>
#include <new>

#include "2d/ChildChecks.h"
#include "platform/Touch.h"

// Keeps the registration below in programs that create page views by name only (see kite_ui in
// engine/CMakeLists.txt).
extern "C" {
// The extern declaration gives the const external linkage, so that other object files can refer to
// it.
extern const char kite_ui_keep_PageView;
const char kite_ui_keep_PageView = 0;
}

namespace kite::ui {

ObjectFactory::TInfo PageView::__Type("PageView", &PageView::createInstance);

namespace {

constexpr float kSnapTime = 0.2f;

} // namespace

PageView::PageView()
{
    setTouchEnabled(true);
}

PageView::~PageView()
{
    _pages.clear();
}

PageView* PageView::create()
{
    return ktCreate(new (std::nothrow) PageView(), [](PageView* made) { return made->init(); });
}

Ref* PageView::createInstance()
{
    return create();
}

Widget* PageView::createCloneInstance()
{
    return create();
}

bool PageView::init()
{
    if (!Layout::init())
        return false;
    // The other pages stand beside the view's area and would show without clipping.
    setClippingEnabled(true);
    return true;
}

void PageView::onEnter()
{
    Layout::onEnter();
    // Snaps advance only in update, so without this a released row would stay where it was
    // dropped.
    scheduleUpdate();
}

std::string PageView::getDescription() const
{
    return "PageView";
}

// ---- pages ----

void PageView::addPage(Layout* page)
{
    if (!acceptsChild(this, page, "PageView::addPage"))
        return;
    // A page before it is a child, and the add last: the page's enter handler may take it out
    // again, or free this view.
    _pages.pushBack(page);
    _doLayoutDirty = true;
    addChild(page);
}

void PageView::insertPage(Layout* page, int index)
{
    if (index < 0 || !acceptsChild(this, page, "PageView::insertPage"))
        return;
    // An index past the end appends, so inserting at 9 among 3 pages makes page 3.
    if (index >= _pages.size()) {
        addPage(page);
        return;
    }
    // addChild is given no index, so the order of the row lives in _pages alone.
    _pages.insert(index, page);
    _doLayoutDirty = true;
    addChild(page);
}

void PageView::removePage(Layout* page)
{
    if (!page)
        return;
    // The page leaves the pages as it leaves the children (onChildDetached).
    removeChild(page, true);
}

void PageView::removePageAtIndex(ssize_t index)
{
    if (index < 0 || index >= _pages.size())
        return;
    removePage(_pages.at(index));
}

void PageView::removeAllPages()
{
    // A page's handlers may free this view, or change its pages.
    const Hold hold(this);
    const Emptying emptying(this, _children);
    // Each removal erases from _pages through onChildDetached, so the loop needs its own copy.
    const Vector<Layout*> pages(_pages);
    for (Layout* page : pages)
        removeChild(page, true);
}

void PageView::onChildDetached(Node* child)
{
    Layout::onChildDetached(child);
    // Whichever way a page left, it is no page any more.
    auto* page = dynamic_cast<Layout*>(child);
    // A child that is no page, even another Layout, gives -1 and leaves the row alone.
    const ssize_t index = page ? _pages.getIndex(page) : -1;
    if (index == -1)
        return;
    _pages.erase(index);
    // The boundary pages are not retained: never leave one pointing at a page that is gone.
    updateBoundaryPages();
    _doLayoutDirty = true;
}

void PageView::addWidgetToPage(Widget* widget, ssize_t pageIndex, bool forceCreate)
{
    if (!widget || pageIndex < 0)
        return;
    if (pageIndex < _pages.size()) {
        _pages.at(pageIndex)->addChild(widget);
        return;
    }
    // Asked before the page is made: a refused widget must leave no empty page behind.
    if (!forceCreate || !acceptsChild(this, widget, "PageView::addWidgetToPage"))
        return;
    // The new page goes at the end whatever the index: with 2 pages, index 7 creates page 2.
    Layout* page = Layout::create();
    page->setContentSize(_contentSize);
    page->addChild(widget);
    addPage(page);
}

Layout* PageView::getPage(ssize_t index) const
{
    if (index < 0 || index >= _pages.size())
        return nullptr;
    return _pages.at(index);
}

void PageView::setCustomScrollThreshold(float threshold)
{
    // Setting a value also switches it on; otherwise the next release would overwrite it with half
    // the width.
    _customScrollThreshold = threshold;
    _usingCustomScrollThreshold = true;
}

void PageView::addEventListener(const PageViewCallback& callback)
{
    _eventCallback = callback;
}

// ---- layout ----

void PageView::setLayoutType(Type type)
{
    (void)type;
}

Layout::Type PageView::getLayoutType() const
{
    return Type::ABSOLUTE;
}

void PageView::doLayout()
{
    if (!_doLayoutDirty)
        return;
    updateAllPagesPosition();
    updateAllPagesSize();
    updateBoundaryPages();
    _doLayoutDirty = false;
}

void PageView::updateAllPagesPosition()
{
    const ssize_t count = _pages.size();
    if (count == 0) {
        _currentPageIndex = 0;
        return;
    }
    // After removals the current index may lie past the end, so it falls back to the last page.
    if (_currentPageIndex >= count)
        _currentPageIndex = count - 1;
    // The current page sits at x 0 and the rest at whole widths from it: with width 400 and page 1
    // current, pages 0, 1 and 2 go to -400, 0 and 400.
    const float width = _contentSize.width;
    for (ssize_t i = 0; i < count; ++i)
        _pages.at(i)->setPosition(Vec2(width * static_cast<float>(i - _currentPageIndex), 0.f));
}

void PageView::updateAllPagesSize()
{
    for (Layout* page : _pages)
        page->setContentSize(_contentSize);
}

void PageView::updateBoundaryPages()
{
    if (_pages.empty()) {
        _leftBoundaryChild = nullptr;
        _rightBoundaryChild = nullptr;
        return;
    }
    _leftBoundaryChild = _pages.at(0);
    _rightBoundaryChild = _pages.at(_pages.size() - 1);
}

void PageView::onSizeChanged()
{
    Layout::onSizeChanged();
    // The row's right end may not be dragged left of this edge, so it follows the view's width.
    _rightBoundary = _contentSize.width;
    _doLayoutDirty = true;
}

// ---- moving ----

void PageView::movePages(float offset)
{
    for (Layout* page : _pages)
        page->setPosition(Vec2(page->getPosition().x + offset, page->getPosition().y));
}

// Moves the row, but stops it where its first or last page meets the view's edge. The last drag
// direction, not the sign of the offset, picks the end to check. Returns false when there are no
// pages or the row was stopped, true when the full offset was applied.
bool PageView::scrollPages(float touchOffset)
{
    if (_pages.empty() || !_leftBoundaryChild || !_rightBoundaryChild)
        return false;
    switch (_touchMoveDirection) {
    case TouchDirection::RIGHT: {
        const float left = _leftBoundaryChild->getLeftBoundary();
        // With the first page at -30 and an offset of 50 the row would pass 0, so it moves only
        // 30.
        if (left + touchOffset >= _leftBoundary) {
            movePages(_leftBoundary - left);
            return false;
        }
        break;
    }
    case TouchDirection::LEFT: {
        const float right = _rightBoundaryChild->getRightBoundary();
        if (right + touchOffset <= _rightBoundary) {
            movePages(_rightBoundary - right);
            return false;
        }
        break;
    }
    }
    movePages(touchOffset);
    return true;
}

void PageView::scrollToPage(ssize_t index)
{
    if (index < 0 || index >= _pages.size())
        return;
    // The index changes when the snap starts, not when it ends.
    _currentPageIndex = index;
    const float x = _pages.at(index)->getPosition().x;
    // The distance is signed and the speed is derived from it, so a snap takes 0.2 s however far
    // it goes. A page at x -160 gives distance 160, speed 800 and direction RIGHT. A page already
    // at 0 has nothing to cover, yet still finishes and reports TURNING on the next update.
    _autoScrollDistance = -x;
    _autoScrollSpeed = std::fabs(x) / kSnapTime;
    _autoScrollDirection = x < 0.f ? TouchDirection::RIGHT : TouchDirection::LEFT;
    _autoScrolling = true;
}

void PageView::update(float dt)
{
    if (_autoScrolling)
        autoScroll(dt);
}

void PageView::autoScroll(float dt)
{
    // The signed distance runs towards 0 from either side, and the last step moves just what is
    // left, so the page never overshoots. At speed 800 and dt 0.016 a step is 12.8: a distance of
    // 160 takes 12 full steps and a last one of 6.4.
    const float step = _autoScrollSpeed * dt;
    float move = 0.f;
    if (_autoScrollDirection == TouchDirection::RIGHT) {
        if (_autoScrollDistance - step <= 0.f) {
            move = _autoScrollDistance;
            _autoScrollDistance = 0.f;
            _autoScrolling = false;
        } else {
            _autoScrollDistance -= step;
            move = step;
        }
    } else {
        if (_autoScrollDistance + step >= 0.f) {
            move = _autoScrollDistance;
            _autoScrollDistance = 0.f;
            _autoScrolling = false;
        } else {
            _autoScrollDistance += step;
            move = -step;
        }
    }
    // The move comes before the event, so a listener sees the row at rest. Nothing may use members
    // after the event, because the listener may have released the view.
    scrollPages(move);
    if (!_autoScrolling)
        pageTurningEvent();
}

// ---- touch ----

void PageView::onTouchMoved(Touch* touch, Event* event)
{
    Layout::onTouchMoved(touch, event);
    // While a child is passing its touches on, interceptTouchEvent already moves the row.
    if (!_touchIntercepting)
        handleMoveLogic(touch);
}

void PageView::onTouchEnded(Touch* touch, Event* event)
{
    Layout::onTouchEnded(touch, event);
    if (!_touchIntercepting)
        handleReleaseLogic(touch);
    _touchIntercepting = false;
}

void PageView::onTouchCancelled(Touch* touch, Event* event)
{
    Layout::onTouchCancelled(touch, event);
    if (!_touchIntercepting)
        handleReleaseLogic(touch);
    _touchIntercepting = false;
}

void PageView::handleMoveLogic(Touch* touch)
{
    // Only horizontal movement counts, and an offset of 0 keeps the earlier direction.
    const float offset = touch->getLocation().x - touch->getPreviousLocation().x;
    if (offset < 0.f)
        _touchMoveDirection = TouchDirection::LEFT;
    else if (offset > 0.f)
        _touchMoveDirection = TouchDirection::RIGHT;
    scrollPages(offset);
}

void PageView::handleReleaseLogic(Touch* touch)
{
    (void)touch;
    if (_pages.empty() || _currentPageIndex < 0 || _currentPageIndex >= _pages.size())
        return;
    // The current page rests at x 0, so its x is how far the row has been dragged.
    const float x = _pages.at(_currentPageIndex)->getPosition().x;
    const ssize_t count = _pages.size();
    float threshold = _customScrollThreshold;
    if (!_usingCustomScrollThreshold) {
        // Half the width is the default: at width 400 the threshold is 200, so a page at -210
        // turns to the next one and a page at -150 snaps back. Storing it makes
        // getCustomScrollThreshold return the value in use.
        threshold = _contentSize.width / 2.f;
        _customScrollThreshold = threshold;
    }
    if (x <= -threshold) {
        // Past the last page there is nothing to turn to, so the row goes straight back, with no
        // snap and no event.
        if (_currentPageIndex >= count - 1)
            scrollPages(-x);
        else
            scrollToPage(_currentPageIndex + 1);
    } else if (x >= threshold) {
        // The first page is handled the same way at the other end.
        if (_currentPageIndex <= 0)
            scrollPages(-x);
        else
            scrollToPage(_currentPageIndex - 1);
    } else {
        scrollToPage(_currentPageIndex);
    }
}

void PageView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    const Vec2 location = touch->getLocation();
    switch (event) {
    case TouchEventType::BEGAN:
        _touchBeganPosition = location;
        _touchIntercepting = true;
        break;
    case TouchEventType::MOVED:
        _touchMovePosition = location;
        // Until the finger is more than 5 units sideways from where it went down, the touch stays
        // a press on the child. Beyond that the child loses its highlight and the row follows,
        // without making up for the movement before.
        if (std::fabs(sender->getTouchBeganPosition().x - location.x) > _childFocusCancelOffset) {
            sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        _touchEndPosition = location;
        handleReleaseLogic(touch);
        // If the child does not swallow the touch, the view's own end handler still has to find
        // the flag set, or it would handle the release a second time; that handler then clears it.
        if (sender->isSwallowTouches())
            _touchIntercepting = false;
        break;
    }
}

// ---- events ----

void PageView::pageTurningEvent()
{
    // A listener may release the view.
    retain();
    if (_legacyTarget && _legacySelector)
        (_legacyTarget->*_legacySelector)(this, EventType::TURNING);
    if (_eventCallback)
        _eventCallback(this, EventType::TURNING);
    if (_studioEventCallback)
        _studioEventCallback(this, static_cast<int>(EventType::TURNING));
    // Has to stay last, as it may free the view.
    release();
}

// ---- cloning ----

void PageView::copyClonedWidgetChildren(Widget* widget)
{
    // Clones only the pages, in row order; other children of the model are not carried over.
    auto* model = dynamic_cast<PageView*>(widget);
    if (!model)
        return;
    const Vector<Layout*> pages = model->_pages;
    for (Layout* page : pages)
        addPage(dynamic_cast<Layout*>(page->clone()));
}

void PageView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<PageView*>(widget);
    if (!model)
        return;
    // The listeners are shared with the model, target pointer included. The current page index is
    // not copied, so a clone starts at its first page.
    Layout::copySpecialProperties(widget);
    _eventCallback = model->_eventCallback;
    _studioEventCallback = model->_studioEventCallback;
    _legacyTarget = model->_legacyTarget;
    _legacySelector = model->_legacySelector;
    _usingCustomScrollThreshold = model->_usingCustomScrollThreshold;
    _customScrollThreshold = model->_customScrollThreshold;
}

} // namespace kite::ui
