#pragma once

#include <functional>
#include <string>

#include "base/ObjectFactory.h"
#include "ui/Layout.h"

namespace kite::ui {

// Unit directions of a scroll, set before main.
extern const Vec2 SCROLLDIR_UP;
extern const Vec2 SCROLLDIR_DOWN;
extern const Vec2 SCROLLDIR_LEFT;
extern const Vec2 SCROLLDIR_RIGHT;

// A clipping layout that shows a window onto a larger inner container: dragged by a finger, thrown
// with decelerating inertia on release, sprung back when pulled past an edge, and moved by code
// either animated (scrollTo*) or at once (jumpTo*). Children added to it live in the inner
// container. It takes drags over from child widgets once they move more than a few points.
class ScrollView : public Layout
{
public:
    enum class Direction
    {
        NONE,
        VERTICAL,
        HORIZONTAL,
        BOTH
    };
    enum class EventType
    {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        BOUNCE_LEFT,
        BOUNCE_RIGHT
    };
    using ScrollViewCallback = std::function<void(Ref*, EventType)>;
    // The older target-and-member-function listener; only cloning sets it.
    using LegacyScrollSelector = void (Ref::*)(Ref*, EventType);

    ScrollView();
    static ScrollView* create();
    // For the object factory.
    static Ref* createInstance();

    // ---- settings ----
    virtual void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    virtual void addEventListener(const ScrollViewCallback& callback);

    // ---- inner container ----
    Layout* getInnerContainer() const { return _innerContainer; }
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;

    // ---- animated scrolls: arrive after `time` seconds; a time of 0 or less jumps at once ----
    void scrollToBottom(float time, bool attenuated);
    void scrollToTop(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    void scrollToTopLeft(float time, bool attenuated);
    void scrollToTopRight(float time, bool attenuated);
    void scrollToBottomLeft(float time, bool attenuated);
    void scrollToBottomRight(float time, bool attenuated);
    // Percent 0 is the top (or left) end, 100 the bottom (or right) end.
    void scrollToPercentVertical(float percent, float time, bool attenuated);
    void scrollToPercentHorizontal(float percent, float time, bool attenuated);
    void scrollToPercentBothDirection(const Vec2& percent, float time, bool attenuated);

    // ---- jumps ----
    void jumpToBottom();
    void jumpToTop();
    void jumpToLeft();
    void jumpToRight();
    void jumpToTopLeft();
    void jumpToTopRight();
    void jumpToBottomLeft();
    void jumpToBottomRight();
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    void jumpToPercentBothDirection(const Vec2& percent);

    // ---- touch ----
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    // ---- layout and focus, forwarded to the inner container ----
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    void doLayout() override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    // ---- node: children live in the inner container ----
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    ssize_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void update(float dt) override;
    std::string getDescription() const override;
    bool init() override;

    static ObjectFactory::TInfo __Type;

protected:
    ~ScrollView() override;

    virtual bool scrollChildren(float dx, float dy);
    virtual void endRecordSlidAction();
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);

    void onSizeChanged() override;
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    bool scrollChildrenVertical(float dx, float dy);
    bool scrollChildrenHorizontal(float dx, float dy);
    bool scrollChildrenBoth(float dx, float dy);
    bool bounceScrollChildren(float dx, float dy);
    void moveChildren(float dx, float dy);
    void startAutoScrollChildrenWithDestination(const Vec2& destination, float time, bool attenuated);
    void startAutoScroll(const Vec2& direction, float speed, bool attenuated, float acceleration);
    void autoScrollChildren(float dt);
    void stopAutoScroll();
    bool checkCustomScrollDestination(float* x, float* y);
    void jumpToDestination(const Vec2& destination);
    // Sets which edges are out of place, telling each; true when a listener scrolled or jumped.
    bool checkBounceBoundary();
    bool checkNeedBounce();
    void bounceChildren(float dt);
    void stopBounce();
    void startBounce(float speed);
    // Tells the listeners; true when one of them asked for a scroll or a jump meanwhile.
    bool scrollEvent(EventType event);

    Layout* _innerContainer = nullptr;
    Direction _direction = Direction::VERTICAL;
    Vec2 _autoScrollDirection;
    float _topBoundary = 0.f;
    float _bottomBoundary = 0.f;
    float _leftBoundary = 0.f;
    float _rightBoundary = 0.f;
    float _bounceTopBoundary = 0.f;
    float _bounceBottomBoundary = 0.f;
    float _bounceLeftBoundary = 0.f;
    float _bounceRightBoundary = 0.f;
    bool _autoScrolling = false;
    float _autoScrollElapsed = 0.f;
    float _autoScrollInitialSpeed = 0.f;
    float _autoScrollAcceleration = -1000.f;
    bool _speedAttenuated = false;
    bool _checkDestination = false;
    Vec2 _autoScrollDestination;
    bool _pressed = false;
    float _slideTime = 0.f;
    Vec2 _moveChildPoint;
    float _childFocusCancelOffset = 5.f;
    bool _leftBounceNeeded = false;
    bool _topBounceNeeded = false;
    bool _rightBounceNeeded = false;
    bool _bottomBounceNeeded = false;
    bool _bounceEnabled = false;
    bool _bouncing = false;
    Vec2 _bounceDirection;
    float _bounceSpeed = 0.f;
    bool _inertiaScrollEnabled = true;
    Ref* _legacyTarget = nullptr;
    LegacyScrollSelector _legacySelector = nullptr;
    ScrollViewCallback _eventCallback;
    // Counts the scrolls and jumps asked for, so that a step whose listener asked for one leaves it
    // alone; the running auto-scroll is the one started at count _autoScrollRun.
    unsigned _scrollsAsked = 0;
    unsigned _autoScrollRun = 0;
};

} // namespace kite::ui
