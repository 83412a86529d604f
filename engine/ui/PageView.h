/*
 * Extends Layout with an ordered page list, a drag and snap state, and a listener for finished
 * turns. Pages should be changed through the page methods, which keep the list, the children and
 * the layout flag in step. The scroll fields describe one snap at a time: scrollToPage fills them
 * and update uses them up.
 */
#pragma once

#include <functional>
#include <string>

#include "base/ObjectFactory.h"
#include "base/Vector.h"
#include "ui/Layout.h"

namespace kite::ui {

// A row of equally sized pages shown one at a time. A drag moves the row; on release it snaps to
// the next page, the previous one or back, in 0.2 s, and reports TURNING when the snap ends.
class PageView : public Layout
{
public:
    enum class EventType
    {
        TURNING
    };
    enum class TouchDirection
    {
        LEFT,
        RIGHT
    };
    using PageViewCallback = std::function<void(Ref*, EventType)>;
    // The older target-and-member-function listener; only cloning sets it.
    using LegacyPageViewSelector = void (Ref::*)(Ref*, EventType);

    PageView();
    static PageView* create();
    // For the object factory.
    static Ref* createInstance();

    // ---- pages ----
    void addPage(Layout* page);
    // Ignores a negative index; one past the end appends.
    void insertPage(Layout* page, int index);
    void removePage(Layout* page);
    void removePageAtIndex(ssize_t index);
    void removeAllPages();
    // An index past the end does nothing unless forceCreate is set, which adds one new page at the
    // end.
    void addWidgetToPage(Widget* widget, ssize_t pageIndex, bool forceCreate);
    // This is the live list: editing it directly changes neither the children nor the dirty flag.
    Vector<Layout*>& getPages() { return _pages; }
    Layout* getPage(ssize_t index) const;
    // Names the target page as soon as a snap begins.
    ssize_t getCurPageIndex() const { return _currentPageIndex; }
    void scrollToPage(ssize_t index);

    // ---- release threshold ----
    void setCustomScrollThreshold(float threshold);
    float getCustomScrollThreshold() const { return _customScrollThreshold; }
    // With false, the next release replaces the stored threshold with half the view's width.
    void setUsingCustomScrollThreshold(bool flag) { _usingCustomScrollThreshold = flag; }
    bool isUsingCustomScrollThreshold() const { return _usingCustomScrollThreshold; }

    void addEventListener(const PageViewCallback& callback);

    // ---- touch ----
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    // ---- layout: the pages place themselves ----
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    void doLayout() override;

    // ---- node ----
    void onEnter() override;
    void update(float dt) override;
    std::string getDescription() const override;
    bool init() override;

    static ObjectFactory::TInfo __Type;

protected:
    ~PageView() override;

    // Returns whether the whole offset was applied, false meaning that the row stopped at an end.
    virtual bool scrollPages(float touchOffset);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    void onChildDetached(Node* child) override;

    void updateAllPagesPosition();
    void updateAllPagesSize();
    void updateBoundaryPages();
    void movePages(float offset);
    void autoScroll(float dt);
    void pageTurningEvent();

    bool _autoScrolling = false;
    // What is left of the snap: positive when moving right, negative when moving left.
    float _autoScrollDistance = 0.f;
    float _autoScrollSpeed = 0.f;
    TouchDirection _autoScrollDirection = TouchDirection::LEFT;
    ssize_t _currentPageIndex = 0;
    Vector<Layout*> _pages;
    TouchDirection _touchMoveDirection = TouchDirection::LEFT;
    // First and last page, not owned; refreshed whenever a page leaves or the layout runs.
    Widget* _leftBoundaryChild = nullptr;
    Widget* _rightBoundaryChild = nullptr;
    // The edges, in the view's own coordinates, that the ends of the row are held against.
    float _leftBoundary = 0.f;
    float _rightBoundary = 0.f;
    float _customScrollThreshold = 0.f;
    bool _usingCustomScrollThreshold = false;
    // Sideways distance a touch on a child may travel before it becomes a drag of the row.
    float _childFocusCancelOffset = 5.f;
    Ref* _legacyTarget = nullptr;
    LegacyPageViewSelector _legacySelector = nullptr;
    PageViewCallback _eventCallback;
};

} // namespace kite::ui
