/*
 * Shows a clipped window onto larger content by keeping the children in one inner container and
 * moving that container. Drags, timed scrolls and throws go through scrollChildren, which tells
 * listeners, cuts the step at an edge limit and then moves; the spring-back steps through
 * bounceScrollChildren, and jumps set the position directly. Listeners run in the middle of a
 * step, so scrollEvent compares _scrollsAsked before and after them, and a step whose listener
 * started a scroll or jump gives way to it. The y axis points up, so the top of the content shows
 * at the container's lowest position.
 */
#include "ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/Touch.h"

// Keeps the registration below in programs that create scroll views by name only (see kite_ui in
// engine/CMakeLists.txt).
extern "C" {
// A const at namespace scope has internal linkage in C++. Declaring it extern first gives the
// definition below a symbol that other objects can refer to.
extern const char kite_ui_keep_ScrollView;
const char kite_ui_keep_ScrollView = 0;
}

namespace kite::ui {

// Unit vectors for the way the content moves, not the way the reader looks; endRecordSlidAction
// picks among them for one-axis throws.
const Vec2 SCROLLDIR_UP(0.f, 1.f);
const Vec2 SCROLLDIR_DOWN(0.f, -1.f);
const Vec2 SCROLLDIR_LEFT(-1.f, 0.f);
const Vec2 SCROLLDIR_RIGHT(1.f, 0.f);

ObjectFactory::TInfo ScrollView::__Type("ScrollView", &ScrollView::createInstance);

namespace {

// Caps the speed of a throw on release. Timed scrolls work out their own speed and are not held to
// it.
constexpr float kAutoScrollMaxSpeed = 1000.f;
// A spring-back takes this long whatever the gap: 50 units are covered at 50 / 0.2 = 250 units per
// second.
constexpr float kBounceTime = 0.2f;
// A touch no longer than this throws nothing.
constexpr float kInertiaMinSlideTime = 0.016f;
constexpr int kInnerContainerZ = 1;
constexpr int kInnerContainerTag = 1;

} // namespace

ScrollView::ScrollView()
{
    setTouchEnabled(true);
}

ScrollView::~ScrollView()
{
    // The inner container may outlive this view (a script holding it).
    if (_innerContainer)
        _innerContainer->_childrenOwner = nullptr;
}

ScrollView* ScrollView::create()
{
    return ktCreate(new (std::nothrow) ScrollView(), [](ScrollView* made) { return made->init(); });
}

Ref* ScrollView::createInstance()
{
    return create();
}

Widget* ScrollView::createCloneInstance()
{
    return create();
}

bool ScrollView::init()
{
    // Must come first: the lines below use _innerContainer, which initRenderer creates.
    if (!Layout::init())
        return false;
    setClippingEnabled(true);
    // Drags are handled by this view, so the container must not take touches of its own.
    _innerContainer->setTouchEnabled(false);
    return true;
}

void ScrollView::initRenderer()
{
    Layout::initRenderer();
    _innerContainer = Layout::create();
    _innerContainer->setColor(Color3B(255, 255, 255));
    _innerContainer->setOpacity(255);
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    // A plain back pointer without ownership; the destructor clears it because the container can
    // live longer than the view.
    _innerContainer->_childrenOwner = this;
    // Added as a renderer and not with addChild, because this class overrides addChild to forward
    // to the container, which would then be asked to hold itself.
    addRenderer(_innerContainer, kInnerContainerZ, kInnerContainerTag, "inner container");
}

void ScrollView::onEnter()
{
    Layout::onEnter();
    // Without the per-frame update neither timed scrolls nor bounces would advance, and the length
    // of a press would stay at zero.
    scheduleUpdate();
}

std::string ScrollView::getDescription() const
{
    return "ScrollView";
}

// ---- size ----

void ScrollView::onSizeChanged()
{
    Layout::onSizeChanged();
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    // The boundaries are in the view's own coordinates. These are the resting limits, which the
    // content's edges must meet again after a bounce.
    _topBoundary = height;
    _rightBoundary = width;
    // With bounce enabled an edge may be pulled a third of the way into the view. For a height of
    // 300 the content's top can come down to 200 and its bottom can rise to 100.
    const float thirdHeight = height / 3.f;
    const float thirdWidth = width / 3.f;
    _bounceTopBoundary = height - thirdHeight;
    _bounceBottomBoundary = thirdHeight;
    _bounceLeftBoundary = thirdWidth;
    _bounceRightBoundary = width - thirdWidth;
    const Size& inner = _innerContainer->getContentSize();
    // The container is never made smaller than the view. The destinations rely on this, as it
    // keeps view size minus container size at zero or below.
    _innerContainer->setContentSize(Size(std::max(inner.width, width), std::max(inner.height, height)));
    // Shows the top of the content: with a view 300 high and a container 900 high, y becomes -600.
    // A resize therefore drops the earlier vertical and horizontal offset.
    _innerContainer->setPosition(Vec2(0.f, height - _innerContainer->getContentSize().height));
}

// Resizes the content, then shifts it so that the part on show stays in place where possible, and
// finally closes gaps at the view's edges. The shift goes through scrollChildren, so listeners can
// receive events from a mere resize.
void ScrollView::setInnerContainerSize(const Size& size)
{
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    // A copy, unlike newSize: a reference would follow the container and show the new size after
    // the next line.
    const Size oldSize = _innerContainer->getContentSize();
    _innerContainer->setContentSize(Size(std::max(size.width, width), std::max(size.height, height)));
    const Size& newSize = _innerContainer->getContentSize();
    switch (_direction) {
    case Direction::VERTICAL:
        // The container grows upwards from its position, so moving it by old minus new height
        // holds its top still. Growing from 400 to 600 raises the top by 200, and the shift of
        // -200 brings it back.
        scrollChildren(0.f, oldSize.height - newSize.height);
        break;
    case Direction::HORIZONTAL:
        // Growth to the right leaves the left part in place, so a shift is needed only when the
        // right edge has come to the view's edge or inside it. Shrinking from 500 to 400 then asks
        // for a shift of +100.
        if (_innerContainer->getRightBoundary() <= width)
            scrollChildren(oldSize.width - newSize.width, 0.f);
        break;
    case Direction::BOTH: {
        const float dx = _innerContainer->getRightBoundary() <= width ? oldSize.width - newSize.width : 0.f;
        scrollChildren(dx, oldSize.height - newSize.height);
        break;
    }
    case Direction::NONE:
        break;
    }
    // The shift above may stop at a bounce limit and leave a gap. The position is where the anchor
    // sits, so the anchor's share of the size is added or taken off: with anchor 0, a view 300
    // wide and content 500 wide, the right edges meet at x = 300 - 500 = -200.
    const Vec2& anchor = _innerContainer->getAnchorPoint();
    if (_innerContainer->getLeftBoundary() > 0.f)
        _innerContainer->setPositionX(anchor.x * newSize.width);
    if (_innerContainer->getRightBoundary() < width)
        _innerContainer->setPositionX(width - (1.f - anchor.x) * newSize.width);
    if (_innerContainer->getPosition().y > 0.f)
        _innerContainer->setPositionY(anchor.y * newSize.height);
    if (_innerContainer->getTopBoundary() < height)
        _innerContainer->setPositionY(height - (1.f - anchor.y) * newSize.height);
}

const Size& ScrollView::getInnerContainerSize() const
{
    return _innerContainer->getContentSize();
}

// ---- children ----

void ScrollView::addChild(Node* child)
{
    // This and the next overload fill in the child's own order and tag and end in the overload
    // that takes both.
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder, int tag)
{
    // Content belongs to the container, so moving that one node scrolls it. The child queries
    // below forward in the same way, so callers see the content and not the container.
    _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name)
{
    _innerContainer->addChild(child, localZOrder, name);
}

void ScrollView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup)
{
    // Empties the container but keeps the container itself, which the rest of the class uses
    // without a null check.
    _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

void ScrollView::removeChild(Node* child, bool cleanup)
{
    // The children are the inner container's; the container itself is this view's own part.
    if (child && child->getParent() == this)
        Layout::removeChild(child, cleanup);
    else
        _innerContainer->removeChild(child, cleanup);
}

Vector<Node*>& ScrollView::getChildren()
{
    return _innerContainer->getChildren();
}

const Vector<Node*>& ScrollView::getChildren() const
{
    return _innerContainer->getChildren();
}

ssize_t ScrollView::getChildrenCount() const
{
    return _innerContainer->getChildrenCount();
}

Node* ScrollView::getChildByTag(int tag) const
{
    return _innerContainer->getChildByTag(tag);
}

Node* ScrollView::getChildByName(const std::string& name) const
{
    return _innerContainer->getChildByName(name);
}

// ---- layout ----

void ScrollView::setLayoutType(Type type)
{
    // The setting lives on the container because that is the parent whose children get arranged.
    // getLayoutType reads it back from there.
    _innerContainer->setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const
{
    return _innerContainer->getLayoutType();
}

void ScrollView::doLayout()
{
    // The inner container lays the children out when it is visited.
    _doLayoutDirty = false;
}

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current)
{
    // In a linear layout the container holds the ordered children and so searches among them. For
    // other types Widget's own search is called directly, passing over Layout's.
    const Type type = getLayoutType();
    if (type == Type::VERTICAL || type == Type::HORIZONTAL)
        return _innerContainer->findNextFocusedWidget(direction, current);
    return Widget::findNextFocusedWidget(direction, current);
}

// ---- settings ----

void ScrollView::setDirection(Direction direction)
{
    // Takes effect from the next step; the content stays where it is.
    _direction = direction;
}

void ScrollView::addEventListener(const ScrollViewCallback& callback)
{
    _eventCallback = callback;
}

// ---- moving the content ----

void ScrollView::moveChildren(float dx, float dy)
{
    // Applies no limit of its own, so callers must have cut the step already.
    _moveChildPoint = _innerContainer->getPosition() + Vec2(dx, dy);
    _innerContainer->setPosition(_moveChildPoint);
}

bool ScrollView::scrollChildren(float dx, float dy)
{
    // A listener that scrolls or jumps has its way: this step then moves nothing.
    if (scrollEvent(EventType::SCROLLING))
        return true;
    // The result is false only when an edge limit was met, which is what ends a timed scroll. A
    // listener taking over and a direction of NONE both give true. SCROLLING has been sent by now,
    // so listeners saw the position before the move.
    switch (_direction) {
    case Direction::VERTICAL:
        return scrollChildrenVertical(dx, dy);
    case Direction::HORIZONTAL:
        return scrollChildrenHorizontal(dx, dy);
    case Direction::BOTH:
        return scrollChildrenBoth(dx, dy);
    case Direction::NONE:
        break;
    }
    return true;
}

// Moves by dy, cut so that neither edge passes its limit, and returns false when a limit was met.
// The edge event goes out before the move, and the move is dropped if a listener of that event
// takes over.
bool ScrollView::scrollChildrenVertical(float dx, float dy)
{
    (void)dx;
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    float realDy = dy;
    bool scrolled = true;
    bool overtaken = false;
    const float bottom = _innerContainer->getBottomBoundary();
    const float top = _innerContainer->getTopBoundary();
    // A positive dy lifts the content, so its bottom edge is the one that meets a limit. With the
    // limit at 100, the bottom at 80 and dy = 50, the step becomes 20. Landing exactly on the
    // limit counts, so further moves against it send the event again.
    if (bottom + dy >= bottomLimit) {
        realDy = bottomLimit - bottom;
        overtaken = scrollEvent(EventType::SCROLL_TO_BOTTOM);
        scrolled = false;
    }
    // Skipped once a listener has taken over, so that its new scroll is not followed by a second
    // edge event from this old step.
    if (!overtaken && top + dy <= topLimit) {
        realDy = topLimit - top;
        overtaken = scrollEvent(EventType::SCROLL_TO_TOP);
        scrolled = false;
    }
    if (!overtaken)
        moveChildren(0.f, realDy);
    return scrolled;
}

// The horizontal twin of scrollChildrenVertical: a negative dx brings the right edge towards its
// limit, a positive one the left.
bool ScrollView::scrollChildrenHorizontal(float dx, float dy)
{
    (void)dy;
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    float realDx = dx;
    bool scrolled = true;
    bool overtaken = false;
    const float right = _innerContainer->getRightBoundary();
    const float left = _innerContainer->getLeftBoundary();
    // For a view 300 wide with bounce on, the limit is 200. A right edge at 320 with dx = -150
    // would land on 170, so the step becomes -120.
    if (right + dx <= rightLimit) {
        realDx = rightLimit - right;
        overtaken = scrollEvent(EventType::SCROLL_TO_RIGHT);
        scrolled = false;
    }
    if (!overtaken && left + dx >= leftLimit) {
        realDx = leftLimit - left;
        overtaken = scrollEvent(EventType::SCROLL_TO_LEFT);
        scrolled = false;
    }
    if (!overtaken)
        moveChildren(realDx, 0.f);
    return scrolled;
}

// Cuts the two axes independently, so content stopped at one edge still slides along it on the
// other axis. Unlike the one-axis versions, it tests an edge only when the step heads for it; a
// sideways drag does not report top or bottom.
bool ScrollView::scrollChildrenBoth(float dx, float dy)
{
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    bool scrolled = true;
    bool overtaken = false;
    float realDx = dx;
    float realDy = dy;
    // The four checks share the outer variables by reference: they shorten the step, note a
    // listener taking over and clear scrolled.
    auto checkLeft = [&] {
        const float left = _innerContainer->getLeftBoundary();
        if (left + dx >= leftLimit) {
            realDx = leftLimit - left;
            overtaken = scrollEvent(EventType::SCROLL_TO_LEFT);
            scrolled = false;
        }
    };
    auto checkRight = [&] {
        const float right = _innerContainer->getRightBoundary();
        if (right + dx <= rightLimit) {
            realDx = rightLimit - right;
            overtaken = scrollEvent(EventType::SCROLL_TO_RIGHT);
            scrolled = false;
        }
    };
    auto checkBottom = [&] {
        const float bottom = _innerContainer->getBottomBoundary();
        if (bottom + dy >= bottomLimit) {
            realDy = bottomLimit - bottom;
            overtaken = scrollEvent(EventType::SCROLL_TO_BOTTOM);
            scrolled = false;
        }
    };
    auto checkTop = [&] {
        const float top = _innerContainer->getTopBoundary();
        if (top + dy <= topLimit) {
            realDy = topLimit - top;
            overtaken = scrollEvent(EventType::SCROLL_TO_TOP);
            scrolled = false;
        }
    };
    // Only the edges the move heads for can be reached; x's before y's.
    if (dx > 0.f)
        checkLeft();
    else if (dx < 0.f)
        checkRight();
    // The vertical checks would send another event for a step that has already given way.
    if (overtaken)
        return scrolled;
    if (dy > 0.f)
        checkBottom();
    else if (dy < 0.f)
        checkTop();
    // The earlier return covers the x checks, so this tests what the y check's listeners did.
    if (!overtaken)
        moveChildren(realDx, realDy);
    return scrolled;
}

// ---- programmatic scrolling ----

void ScrollView::startAutoScrollChildrenWithDestination(const Vec2& destination, float time, bool attenuated)
{
    if (time <= 0.f) {
        // Speed and deceleration divide by the time: land at once instead.
        stopAutoScroll();
        // A jump does not stop a running scroll by itself, hence the stop before it.
        jumpToDestination(destination);
        return;
    }
    _checkDestination = false;
    _autoScrollDestination = destination;
    const Vec2 distance = destination - _innerContainer->getPosition();
    const Vec2 direction = distance.getNormalized();
    const float length = distance.length();
    float originalSpeed = 0.f;
    // This value matters only to slowing scrolls; the even-speed branch passes it on, but
    // autoScrollChildren does not read it there.
    float acceleration = -1000.f;
    if (attenuated) {
        // Chosen so that the speed falls to zero just as the distance is covered. For 200 units in
        // 2 seconds the speed starts at 200 and falls by 100 per second: 200 * 2 - 100 * 2 * 2 / 2
        // = 200.
        acceleration = -(2.f * length) / (time * time);
        originalSpeed = 2.f * length / time;
    } else {
        // An even speed never runs out, so the steps must be compared with the destination to know
        // when to end.
        _checkDestination = true;
        originalSpeed = length / time;
    }
    startAutoScroll(direction, originalSpeed, attenuated, acceleration);
}

// Replaces whatever scroll is running. Raising _scrollsAsked is how scrollEvent learns that a
// listener started a scroll, and the copy in _autoScrollRun tells this run from the next.
void ScrollView::startAutoScroll(const Vec2& direction, float speed, bool attenuated, float acceleration)
{
    // Must precede the assignments: it resets the elapsed time for the new run, but also clears
    // the speed and the running flag.
    stopAutoScroll();
    _autoScrollRun = ++_scrollsAsked;
    _autoScrollDirection = direction;
    _speedAttenuated = attenuated;
    _autoScrollInitialSpeed = speed;
    _autoScrolling = true;
    _autoScrollAcceleration = acceleration;
}

// Leaves _scrollsAsked alone, so a listener that merely stops the scroll does not count as having
// taken over.
void ScrollView::stopAutoScroll()
{
    _autoScrolling = false;
    _autoScrollElapsed = 0.f;
    _autoScrollInitialSpeed = 0.f;
}

void ScrollView::autoScrollChildren(float dt)
{
    // The steps below call listeners, which may start another scroll. The saved number shows at
    // the end whether the state still belongs to this one.
    const unsigned run = _autoScrollRun;
    const float lastTime = _autoScrollElapsed;
    _autoScrollElapsed += dt;
    bool stop = false;
    if (_speedAttenuated) {
        // This is the speed at the end of the step. At zero or below the scroll ends without
        // moving, as the formula would soon run backwards. Otherwise the offset is the average
        // speed times dt: from 200, slowing by 100 per second, a first step of one second covers
        // 150.
        const float nowSpeed = _autoScrollInitialSpeed + _autoScrollAcceleration * _autoScrollElapsed;
        if (nowSpeed <= 0.f) {
            stop = true;
        } else {
            // The exact distance covered between the two times.
            const float offset =
                (_autoScrollInitialSpeed + _autoScrollAcceleration * (2.f * lastTime + dt) * 0.5f) * dt;
            stop = !scrollChildren(offset * _autoScrollDirection.x, offset * _autoScrollDirection.y);
        }
    } else if (_checkDestination) {
        float x = _autoScrollDirection.x * dt * _autoScrollInitialSpeed;
        float y = _autoScrollDirection.y * dt * _autoScrollInitialSpeed;
        // Called before the move because it may shorten x and y to land on the destination.
        const bool notReached = checkCustomScrollDestination(&x, &y);
        const bool moved = scrollChildren(x, y);
        // Ends on arrival, and also when an edge limit stops the content before it gets there.
        stop = !notReached || !moved;
    } else {
        stop = !scrollChildren(_autoScrollDirection.x * dt * _autoScrollInitialSpeed,
                               _autoScrollDirection.y * dt * _autoScrollInitialSpeed);
    }
    // A scroll that a listener of this step started is not this one's to stop.
    if (stop && run == _autoScrollRun) {
        // Stop first, then check for a bounce: the check sends edge events, and a scroll started
        // by their listeners would be ended by a later stop.
        stopAutoScroll();
        checkNeedBounce();
    }
}

// Shortens the step to what is left when it would reach or pass the destination, and returns false
// in that case. With the left edge at -90, a step of -20 and a destination of -100, the step
// becomes -10.
bool ScrollView::checkCustomScrollDestination(float* x, float* y)
{
    const float left = _innerContainer->getLeftBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    bool notReached = true;
    switch (_direction) {
    case Direction::HORIZONTAL: {
        // The sign of the direction decides which side counts as past the destination. With no
        // sideways travel the content already stands there, so the second comparison holds and the
        // scroll ends.
        const bool reached = _autoScrollDirection.x > 0.f ? left + *x >= _autoScrollDestination.x
                                                          : left + *x <= _autoScrollDestination.x;
        if (reached) {
            *x = _autoScrollDestination.x - left;
            notReached = false;
        }
        break;
    }
    case Direction::VERTICAL: {
        const bool reached = _autoScrollDirection.y > 0.f ? bottom + *y >= _autoScrollDestination.y
                                                          : bottom + *y <= _autoScrollDestination.y;
        if (reached) {
            *y = _autoScrollDestination.y - bottom;
            notReached = false;
        }
        break;
    }
    case Direction::BOTH:
        // The step's sign is tested strictly on both sides, so an axis that does not move is left
        // out. Otherwise a purely vertical scroll in BOTH would count as arrived at its first
        // step, x being there from the start. Arrival on one axis is enough to end the scroll.
        if ((*x > 0.f && left + *x >= _autoScrollDestination.x) ||
            (*x < 0.f && left + *x <= _autoScrollDestination.x)) {
            *x = _autoScrollDestination.x - left;
            notReached = false;
        }
        if ((*y > 0.f && bottom + *y >= _autoScrollDestination.y) ||
            (*y < 0.f && bottom + *y <= _autoScrollDestination.y)) {
            *y = _autoScrollDestination.y - bottom;
            notReached = false;
        }
        break;
    case Direction::NONE:
        // Nothing can move, so the destination is as reached as it will ever be: report it, or
        // the scroll would run and send SCROLLING every frame until a press.
        notReached = false;
        break;
    }
    return notReached;
}

// Places the content at once and sends no event. On the axes that the direction allows, a value of
// zero or less is held to the lowest position: with a view 300 high and content 900 high, y = -700
// becomes -600.
void ScrollView::jumpToDestination(const Vec2& destination)
{
    // Counts as a request, so that a step whose listener jumps does not then move the content away
    // from where the jump put it.
    ++_scrollsAsked;
    float x = destination.x;
    float y = destination.y;
    const float lowestX = _contentSize.width - _innerContainer->getContentSize().width;
    const float lowestY = _contentSize.height - _innerContainer->getContentSize().height;
    const bool vertical = _direction == Direction::VERTICAL || _direction == Direction::BOTH;
    const bool horizontal = _direction == Direction::HORIZONTAL || _direction == Direction::BOTH;
    if (vertical && y <= 0.f)
        y = std::max(y, lowestY);
    if (horizontal && x <= 0.f)
        x = std::max(x, lowestX);
    _innerContainer->setPosition(Vec2(x, y));
}

namespace {

// A snapshot of the sizes and position from which the scroll and jump methods work out
// destinations. The arithmetic takes the container's position to be its bottom-left corner.
struct Extent
{
    float width;
    float height;
    float innerWidth;
    float innerHeight;
    // The inner container's position.
    float x;
    float y;
    // The lowest position of the inner container, zero or negative.
    float lowest() const { return height - innerHeight; }
};

// The view and inner container sizes and the inner container's position, as the destinations need.
Extent extentOf(const Size& view, const Layout* inner)
{
    const Size& size = inner->getContentSize();
    const Vec2& at = inner->getPosition();
    return Extent{view.width, view.height, size.width, size.height, at.x, at.y};
}

} // namespace

void ScrollView::scrollToBottom(float time, bool attenuated)
{
    const Extent e = extentOf(_contentSize, _innerContainer);
    // At y = 0 the bottom edges of content and view coincide. The current x is passed on so that
    // only y changes.
    startAutoScrollChildrenWithDestination(Vec2(e.x, 0.f), time, attenuated);
}

void ScrollView::scrollToTop(float time, bool attenuated)
{
    const Extent e = extentOf(_contentSize, _innerContainer);
    // Pushing the container down to its lowest position brings its top level with the view's: 300
    // - 900 = -600.
    startAutoScrollChildrenWithDestination(Vec2(e.x, e.lowest()), time, attenuated);
}

void ScrollView::scrollToLeft(float time, bool attenuated)
{
    const Extent e = extentOf(_contentSize, _innerContainer);
    startAutoScrollChildrenWithDestination(Vec2(0.f, e.y), time, attenuated);
}

void ScrollView::scrollToRight(float time, bool attenuated)
{
    const Extent e = extentOf(_contentSize, _innerContainer);
    // The right edges meet when x is the view's width less the content's, such as 300 - 500 =
    // -200.
    startAutoScrollChildrenWithDestination(Vec2(e.width - e.innerWidth, e.y), time, attenuated);
}

void ScrollView::scrollToTopLeft(float time, bool attenuated)
{
    // A corner needs movement on both axes, so this and the other corner methods do nothing for
    // the remaining directions.
    if (_direction != Direction::BOTH)
        return;
    const Extent e = extentOf(_contentSize, _innerContainer);
    startAutoScrollChildrenWithDestination(Vec2(0.f, e.lowest()), time, attenuated);
}

void ScrollView::scrollToTopRight(float time, bool attenuated)
{
    if (_direction != Direction::BOTH)
        return;
    const Extent e = extentOf(_contentSize, _innerContainer);
    startAutoScrollChildrenWithDestination(Vec2(e.width - e.innerWidth, e.lowest()), time, attenuated);
}

void ScrollView::scrollToBottomLeft(float time, bool attenuated)
{
    if (_direction != Direction::BOTH)
        return;
    startAutoScrollChildrenWithDestination(Vec2::ZERO, time, attenuated);
}

void ScrollView::scrollToBottomRight(float time, bool attenuated)
{
    if (_direction != Direction::BOTH)
        return;
    const Extent e = extentOf(_contentSize, _innerContainer);
    startAutoScrollChildrenWithDestination(Vec2(e.width - e.innerWidth, 0.f), time, attenuated);
}

// Zero percent is the top and 100 the bottom. With a lowest position of -600, 25 percent gives
// -600 + 150 = -450.
void ScrollView::scrollToPercentVertical(float percent, float time, bool attenuated)
{
    const Extent e = extentOf(_contentSize, _innerContainer);
    const float lowest = e.lowest();
    startAutoScrollChildrenWithDestination(Vec2(e.x, lowest + lowest * percent / -100.f), time, attenuated);
}

// Zero percent is the left end and 100 the right. Content 500 wide in a view 300 wide has 200 to
// travel, so 50 percent gives x = -100.
void ScrollView::scrollToPercentHorizontal(float percent, float time, bool attenuated)
{
    const Extent e = extentOf(_contentSize, _innerContainer);
    startAutoScrollChildrenWithDestination(Vec2((e.innerWidth - e.width) * percent / -100.f, e.y), time, attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated)
{
    if (_direction != Direction::BOTH)
        return;
    const Extent e = extentOf(_contentSize, _innerContainer);
    const float lowest = e.lowest();
    // The same scales as the one-axis versions: with 200 units of sideways travel and a lowest
    // position of -600, (50, 25) gives (-100, -450).
    startAutoScrollChildrenWithDestination(
        Vec2(-(percent.x * (e.innerWidth - e.width) / 100.f), lowest - lowest * percent.y / 100.f), time, attenuated);
}

// The jump methods use the same destinations as their scrollTo counterparts, but pass them to
// jumpToDestination, which needs no frames.
void ScrollView::jumpToBottom()
{
    const Extent e = extentOf(_contentSize, _innerContainer);
    jumpToDestination(Vec2(e.x, 0.f));
}

void ScrollView::jumpToTop()
{
    const Extent e = extentOf(_contentSize, _innerContainer);
    jumpToDestination(Vec2(e.x, e.lowest()));
}

void ScrollView::jumpToLeft()
{
    const Extent e = extentOf(_contentSize, _innerContainer);
    jumpToDestination(Vec2(0.f, e.y));
}

void ScrollView::jumpToRight()
{
    const Extent e = extentOf(_contentSize, _innerContainer);
    jumpToDestination(Vec2(e.width - e.innerWidth, e.y));
}

void ScrollView::jumpToTopLeft()
{
    if (_direction != Direction::BOTH)
        return;
    const Extent e = extentOf(_contentSize, _innerContainer);
    jumpToDestination(Vec2(0.f, e.lowest()));
}

void ScrollView::jumpToTopRight()
{
    if (_direction != Direction::BOTH)
        return;
    const Extent e = extentOf(_contentSize, _innerContainer);
    jumpToDestination(Vec2(e.width - e.innerWidth, e.lowest()));
}

void ScrollView::jumpToBottomLeft()
{
    if (_direction != Direction::BOTH)
        return;
    jumpToDestination(Vec2::ZERO);
}

void ScrollView::jumpToBottomRight()
{
    if (_direction != Direction::BOTH)
        return;
    const Extent e = extentOf(_contentSize, _innerContainer);
    jumpToDestination(Vec2(e.width - e.innerWidth, 0.f));
}

// The scale is that of scrollToPercentVertical: 0 shows the top, 100 the bottom.
void ScrollView::jumpToPercentVertical(float percent)
{
    const Extent e = extentOf(_contentSize, _innerContainer);
    const float lowest = e.lowest();
    jumpToDestination(Vec2(e.x, lowest + lowest * percent / -100.f));
}

void ScrollView::jumpToPercentHorizontal(float percent)
{
    const Extent e = extentOf(_contentSize, _innerContainer);
    jumpToDestination(Vec2((e.innerWidth - e.width) * percent / -100.f, e.y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent)
{
    if (_direction != Direction::BOTH)
        return;
    const Extent e = extentOf(_contentSize, _innerContainer);
    const float lowest = e.lowest();
    // The minus signs turn percentages of the travel into container positions, which are zero or
    // negative for percentages from 0 to 100.
    jumpToDestination(Vec2(-(percent.x * (e.innerWidth - e.width) / 100.f), lowest - lowest * percent.y / 100.f));
}

// ---- bounce ----

bool ScrollView::checkBounceBoundary()
{
    // Marks the edges that have been pulled inside the view and tells listeners about them. It
    // returns true as soon as a listener takes over, with later edges left unexamined, so the
    // flags may be read only after a false result. An edge exactly on its boundary needs no
    // bounce.
    const float bottom = _innerContainer->getBottomBoundary();
    const float top = _innerContainer->getTopBoundary();
    const float right = _innerContainer->getRightBoundary();
    const float left = _innerContainer->getLeftBoundary();
    _bottomBounceNeeded = bottom > _bottomBoundary;
    if (_bottomBounceNeeded && scrollEvent(EventType::SCROLL_TO_BOTTOM))
        return true;
    _topBounceNeeded = top < _topBoundary;
    if (_topBounceNeeded && scrollEvent(EventType::SCROLL_TO_TOP))
        return true;
    _rightBounceNeeded = right < _rightBoundary;
    if (_rightBounceNeeded && scrollEvent(EventType::SCROLL_TO_RIGHT))
        return true;
    _leftBounceNeeded = left > _leftBoundary;
    return _leftBounceNeeded && scrollEvent(EventType::SCROLL_TO_LEFT);
}

// Starts a spring-back if the content has left a gap. True means that a bounce began or a listener
// took over, and endRecordSlidAction then makes no throw. With bounce disabled, no edge events are
// sent from here.
bool ScrollView::checkNeedBounce()
{
    if (!_bounceEnabled)
        return false;
    // A listener of the edge events that scrolls or jumps has its way: no spring-back, and no
    // throw on release, undoes it.
    if (checkBounceBoundary())
        return true;
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    const float left = _innerContainer->getLeftBoundary();
    const float right = _innerContainer->getRightBoundary();
    const float top = _innerContainer->getTopBoundary();
    const float bottom = _innerContainer->getBottomBoundary();
    // The offset that closes the gaps. Corners are tested before single edges, since otherwise
    // only one of two gaps would close. A left edge at 30 and a bottom edge at 40 give (-30, -40).
    Vec2 back;
    if (_topBounceNeeded && _leftBounceNeeded)
        back = Vec2(0.f - left, height - top);
    else if (_topBounceNeeded && _rightBounceNeeded)
        back = Vec2(width - right, height - top);
    else if (_bottomBounceNeeded && _leftBounceNeeded)
        back = Vec2(0.f - left, 0.f - bottom);
    else if (_bottomBounceNeeded && _rightBounceNeeded)
        back = Vec2(width - right, 0.f - bottom);
    else if (_topBounceNeeded)
        back = Vec2(0.f, height - top);
    else if (_bottomBounceNeeded)
        back = Vec2(0.f, 0.f - bottom);
    else if (_leftBounceNeeded)
        back = Vec2(0.f - left, 0.f);
    else if (_rightBounceNeeded)
        back = Vec2(width - right, 0.f);
    else
        return false;
    _bounceDirection = back.getNormalized();
    // That example has a length of 50, hence a speed of 250 along the unit direction, so both gaps
    // close together.
    startBounce(back.length() / kBounceTime);
    return true;
}

void ScrollView::startBounce(float speed)
{
    _bounceSpeed = speed;
    _bouncing = true;
}

void ScrollView::stopBounce()
{
    // Also clears the edge flags; checkNeedBounce works them out afresh from the container's edges
    // when it next runs.
    _bouncing = false;
    _bounceSpeed = 0.f;
    _leftBounceNeeded = false;
    _rightBounceNeeded = false;
    _topBounceNeeded = false;
    _bottomBounceNeeded = false;
}

void ScrollView::bounceChildren(float dt)
{
    float speed = _bounceSpeed;
    // With no speed the bounce is over. The step below then has zero length, which
    // bounceScrollChildren passes over.
    if (speed <= 0.f) {
        stopBounce();
        speed = 0.f;
    }
    if (!bounceScrollChildren(_bounceDirection.x * dt * speed, _bounceDirection.y * dt * speed))
        stopBounce();
}

// Moves one step of the spring-back and returns false on the step that ends it. It sends no
// SCROLLING event, only the BOUNCE event for an edge that gets home.
bool ScrollView::bounceScrollChildren(float dx, float dy)
{
    bool scrolled = true;
    bool overtaken = false;
    // Whether a step reaching `reach` on one axis takes the content's edge to its boundary or past
    // it; if so the step is cut to land on the boundary, and the edge says so.
    auto meet = [&](float edge, float boundary, float reach, float& step, EventType event) {
        // The sign of reach tells from which side the boundary is approached. An edge at 260 with
        // a boundary of 300 and a reach of 50 would pass it, so the step becomes 40. Once a
        // listener has taken over, further edges are neither cut nor reported.
        if (overtaken || (reach > 0.f ? edge + reach < boundary : edge + reach > boundary))
            return false;
        step = boundary - edge;
        overtaken = scrollEvent(event);
        scrolled = false;
        return true;
    };
    auto checkX = [&](float reach) {
        // Content moving right is closing a gap on its right side, and content moving left one on
        // its left.
        if (reach > 0.f)
            return meet(_innerContainer->getRightBoundary(), _rightBoundary, reach, dx, EventType::BOUNCE_RIGHT);
        return meet(_innerContainer->getLeftBoundary(), _leftBoundary, reach, dx, EventType::BOUNCE_LEFT);
    };
    auto checkY = [&](float reach) {
        if (reach > 0.f)
            return meet(_innerContainer->getTopBoundary(), _topBoundary, reach, dy, EventType::BOUNCE_TOP);
        return meet(_innerContainer->getBottomBoundary(), _bottomBoundary, reach, dy, EventType::BOUNCE_BOTTOM);
    };
    // A step of nothing, or not a number, moves nothing.
    if ((dx == 0.f && dy == 0.f) || std::isnan(dx) || std::isnan(dy))
        return true;
    const bool horizontal = dx != 0.f;
    const bool vertical = dy != 0.f;
    // Both axes are tested before the move, so that the one move below carries both cut steps.
    const bool reachedX = horizontal && checkX(dx);
    const bool reachedY = vertical && checkY(dy);
    // A diagonal spring-back heads for a corner and covers both of its gaps in the same time, so
    // the step that meets one edge meets the other too, though rounding may leave that one a hair
    // short. The bounce ends with this step: an edge less than one more step away is met as well.
    if (horizontal && vertical && reachedX != reachedY) {
        // Only the reach of the test is doubled; the step is still cut to the gap, so it cannot
        // overshoot. With 8.01 left to go and a step of 8, the reach of 16 finds the boundary and
        // the step becomes 8.01.
        if (reachedY)
            checkX(2.f * dx);
        else
            checkY(2.f * dy);
    }
    // A listener that scrolled or jumped has its way: the spring-back ends without its last step.
    if (!overtaken)
        moveChildren(dx, dy);
    return scrolled;
}

// ---- frame ----

void ScrollView::update(float dt)
{
    // The scroll runs before the bounce, so a scroll that ends past an edge takes its first
    // spring-back step in the same frame.
    if (_autoScrolling)
        autoScrollChildren(dt);
    if (_bouncing)
        bounceChildren(dt);
    // Time is gathered only while a press lasts; endRecordSlidAction divides the drag's distance
    // by it.
    if (_pressed)
        _slideTime += dt;
}

// ---- touch ----

void ScrollView::handlePressLogic(Touch* touch)
{
    (void)touch;
    // A press catches moving content where it is. If that leaves a gap at an edge, the release
    // looks for it again and starts a new bounce.
    if (_autoScrolling)
        stopAutoScroll();
    if (_bouncing)
        stopBounce();
    _slideTime = 0.f;
    _pressed = true;
}

void ScrollView::handleMoveLogic(Touch* touch)
{
    // Both points are converted before subtracting, so the content keeps up with the finger when
    // the view is scaled: at scale 2, 20 units on the screen are 10 here.
    const Vec2 delta = convertToNodeSpace(touch->getLocation()) - convertToNodeSpace(touch->getPreviousLocation());
    switch (_direction) {
    case Direction::VERTICAL:
        scrollChildren(0.f, delta.y);
        break;
    case Direction::HORIZONTAL:
        scrollChildren(delta.x, 0.f);
        break;
    case Direction::BOTH:
        scrollChildren(delta.x, delta.y);
        break;
    case Direction::NONE:
        break;
    }
}

void ScrollView::handleReleaseLogic(Touch* touch)
{
    (void)touch;
    // Ended and cancelled touches both come here, so a cancelled drag can also spring back or be
    // thrown.
    endRecordSlidAction();
    _pressed = false;
}

void ScrollView::endRecordSlidAction()
{
    // The bounce comes first: a throw started with a gap open would compete with the spring-back
    // for the same container.
    if (checkNeedBounce())
        return;
    if (!_inertiaScrollEnabled)
        return;
    // This also keeps the division below away from zero, for instance when press and release fall
    // between two updates.
    if (_slideTime <= kInertiaMinSlideTime)
        return;
    // The throw uses the whole drag from first to last point, so its speed is the average over the
    // press and not the speed at the end.
    const Vec2 began = convertToNodeSpace(_touchBeganPosition);
    const Vec2 ended = convertToNodeSpace(_touchEndPosition);
    Vec2 direction;
    float distance = 0.f;
    switch (_direction) {
    case Direction::VERTICAL: {
        const float d = ended.y - began.y;
        direction = d < 0.f ? SCROLLDIR_DOWN : SCROLLDIR_UP;
        distance = std::fabs(d);
        break;
    }
    case Direction::HORIZONTAL: {
        const float d = ended.x - began.x;
        direction = d < 0.f ? SCROLLDIR_LEFT : SCROLLDIR_RIGHT;
        distance = std::fabs(d);
        break;
    }
    case Direction::BOTH: {
        const Vec2 d = ended - began;
        direction = d.getNormalized();
        distance = d.length();
        break;
    }
    // Direction and distance stay zero, so the scroll started below ends at its first update
    // without moving.
    case Direction::NONE:
        break;
    }
    double speed = static_cast<double>(distance) / static_cast<double>(_slideTime);
    if (speed > kAutoScrollMaxSpeed)
        speed = kAutoScrollMaxSpeed;
    // Slows by 1000 units per second each second. A drag of 150 in 0.1 seconds gives 1500, capped
    // to 1000, which runs out after one second and 500 units.
    startAutoScroll(direction, static_cast<float>(speed), true, -1000.f);
    _slideTime = 0.f;
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event)
{
    const bool taken = Layout::onTouchBegan(touch, event);
    // While a child passes its touch on through interceptTouchEvent, the press is handled there.
    // Without this test one touch would be handled twice.
    if (!_touchIntercepting && _hit)
        handlePressLogic(touch);
    return taken;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event)
{
    Layout::onTouchMoved(touch, event);
    if (!_touchIntercepting)
        handleMoveLogic(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event)
{
    Layout::onTouchEnded(touch, event);
    if (!_touchIntercepting)
        handleReleaseLogic(touch);
    // Cleared after the release test, so that a touch already released through a child is skipped
    // here and the next one starts afresh.
    _touchIntercepting = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event)
{
    Layout::onTouchCancelled(touch, event);
    if (!_touchIntercepting)
        handleReleaseLogic(touch);
    _touchIntercepting = false;
}

// Lets a drag that starts on a child widget scroll the view: the child hands on its touch events
// and this runs the same press, move and release steps as the view's own touches.
void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    const Vec2 location = touch->getLocation();
    switch (event) {
    case TouchEventType::BEGAN:
        _touchIntercepting = true;
        // Kept here, along with the end position below, because endRecordSlidAction measures the
        // throw between the two.
        _touchBeganPosition = location;
        handlePressLogic(touch);
        break;
    case TouchEventType::MOVED: {
        // Measured from where the child was first touched. Up to the offset the touch remains the
        // child's and nothing scrolls; beyond it the child loses its highlight and the content
        // follows, without making up the distance already moved.
        const float offset = (sender->getTouchBeganPosition() - location).length();
        _touchMovePosition = location;
        if (offset > _childFocusCancelOffset) {
            sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        _touchEndPosition = location;
        handleReleaseLogic(touch);
        // If the child does not swallow the touch, the view's own end or cancel handler still
        // needs the flag to skip a second release, and clears it afterwards.
        if (sender->isSwallowTouches())
            _touchIntercepting = false;
        break;
    }
}

// ---- events ----

bool ScrollView::scrollEvent(EventType event)
{
    // startAutoScroll and jumpToDestination raise this counter, so a changed value after the calls
    // means that a listener moved the content itself. Only inequality is tested, so wrapping round
    // does no harm.
    const unsigned asked = _scrollsAsked;
    // A listener may release the view.
    retain();
    // The three kinds of listener are called in turn, and the later ones are still told when an
    // earlier one has taken over.
    if (_legacyTarget && _legacySelector)
        (_legacyTarget->*_legacySelector)(this, event);
    if (_eventCallback)
        _eventCallback(this, event);
    if (_studioEventCallback)
        _studioEventCallback(this, static_cast<int>(event));
    // Read before the release, which may destroy the view along with the counter.
    const bool overtaken = _scrollsAsked != asked;
    release();
    return overtaken;
}

// ---- cloning ----

void ScrollView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ScrollView*>(widget);
    // With a model of another type nothing is copied, not even Layout's properties.
    if (!model)
        return;
    Layout::copySpecialProperties(widget);
    // Sizing may send scroll events, and the model's listeners are copied only further down, so
    // they do not hear about the clone being set up.
    setInnerContainerSize(model->getInnerContainerSize());
    setDirection(model->_direction);
    setBounceEnabled(model->_bounceEnabled);
    setInertiaScrollEnabled(model->_inertiaScrollEnabled);
    _legacyTarget = model->_legacyTarget;
    _legacySelector = model->_legacySelector;
    _eventCallback = model->_eventCallback;
    _studioEventCallback = model->_studioEventCallback;
}

void ScrollView::copyClonedWidgetChildren(Widget* model)
{
    Layout::copyClonedWidgetChildren(model);
}

} // namespace kite::ui
