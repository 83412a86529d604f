#pragma once

#include <functional>
#include <string>

#include "base/Vector.h"
#include "ui/ScrollView.h"

namespace kite::ui {

// A scroll view whose children are an ordered list of item widgets, stacked in its direction with
// a fixed margin between them and aligned across it by a gravity. The inner container is kept
// exactly as long as the stacked items; touches on an item report its selection.
class ListView : public ScrollView
{
public:
    enum class Gravity
    {
        LEFT,
        RIGHT,
        CENTER_HORIZONTAL,
        TOP,
        BOTTOM,
        CENTER_VERTICAL
    };
    enum class EventType
    {
        ON_SELECTED_ITEM_START,
        ON_SELECTED_ITEM_END
    };
    using ListViewCallback = std::function<void(Ref*, EventType)>;
    // The older target-and-member-function listener; only cloning sets it.
    using LegacyListViewSelector = void (Ref::*)(Ref*, EventType);

    ListView();
    static ListView* create();
    // For the object factory.
    static Ref* createInstance();

    // ---- items ----
    // The template the default-item operations clone; null is ignored.
    void setItemModel(Widget* model);
    void pushBackDefaultItem();
    // An index outside 0 to the item count is refused with a log line.
    void insertDefaultItem(ssize_t index);
    void pushBackCustomItem(Widget* item);
    void insertCustomItem(Widget* item, ssize_t index);
    void removeItem(ssize_t index);
    void removeLastItem();
    void removeAllItems();
    Widget* getItem(ssize_t index) const;
    Vector<Widget*>& getItems() { return _items; }
    ssize_t getIndex(Widget* item) const;

    // ---- arrangement ----
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    void setDirection(Direction direction) override;
    void requestRefreshView() { _refreshViewDirty = true; }
    void refreshView();
    void doLayout() override;
    void forceDoLayout() override;

    // ---- selection ----
    using ScrollView::addEventListener;
    void addEventListener(const ListViewCallback& callback);
    ssize_t getCurSelectedIndex() const { return _curSelectedIndex; }
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    // ---- node ----
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    std::string getDescription() const override;
    bool init() override;

    static ObjectFactory::TInfo __Type;

protected:
    ~ListView() override;

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;
    // Told of the inner container's children too.
    void onChildDetached(Node* child) override;

    void insertItem(Widget* item, ssize_t index);
    void remedyLayoutParameter(Widget* item);
    void updateInnerContainerSize();
    void selectedItemEvent(TouchEventType event);

    Widget* _model = nullptr;
    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    float _itemsMargin = 0.f;
    ssize_t _curSelectedIndex = 0;
    bool _refreshViewDirty = true;
    Ref* _legacyListTarget = nullptr;
    LegacyListViewSelector _legacyListSelector = nullptr;
    ListViewCallback _listViewEventCallback;
};

} // namespace kite::ui
