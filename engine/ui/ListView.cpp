/*
 * Keeps an ordered list of items beside the children of a scroll view and lets the inner container
 * line them up in a column or a row. Inserting or removing an item, or changing the gravity, the
 * margin or the size, sets _refreshViewDirty; the next doLayout or forceDoLayout then renumbers
 * the items, rewrites their layout parameters and resizes the inner container. Items leave _items
 * through onChildDetached, so the removal methods only have to remove the child. A touch first
 * updates the selected index and then reaches the listeners.
 */
#include "ui/ListView.h"

#include <new>

#include "2d/ChildChecks.h"
#include "base/Log.h"
#include "ui/LinearLayoutParameter.h"

// Keeps the registration below in programs that create list views by name only (see kite_ui in
// engine/CMakeLists.txt).
extern "C" {
// A const at namespace scope has internal linkage by default; this extern declaration makes the
// symbol visible to the linker.
extern const char kite_ui_keep_ListView;
const char kite_ui_keep_ListView = 0;
}

namespace kite::ui {

// Constructed during static initialization, which is what ties the name to createInstance.
ObjectFactory::TInfo ListView::__Type("ListView", &ListView::createInstance);

ListView::ListView()
{
    setTouchEnabled(true);
}

ListView::~ListView()
{
    _items.clear();
    // Gives back the reference taken in setItemModel; the pointer is null when no model was set.
    if (_model)
        _model->release();
}

ListView* ListView::create()
{
    return ktCreate(new (std::nothrow) ListView(), [](ListView* made) { return made->init(); });
}

Ref* ListView::createInstance()
{
    return create();
}

Widget* ListView::createCloneInstance()
{
    return create();
}

bool ListView::init()
{
    if (!ScrollView::init())
        return false;
    // Needs the base set up first, hence after ScrollView::init.
    setLayoutType(Type::VERTICAL);
    return true;
}

std::string ListView::getDescription() const
{
    return "ListView";
}

// ---- items ----

void ListView::setItemModel(Widget* model)
{
    if (!model)
        return;
    // Stored before the old one goes: the old model may own this list.
    Widget* old = _model;
    // Retained before the old one is released, so setting the same model again cannot free it in
    // between.
    model->retain();
    _model = model;
    if (old)
        old->release();
}

void ListView::pushBackDefaultItem()
{
    if (!_model)
        return;
    Widget* item = _model->clone();
    // The clone is not in _items yet, so its index is -1 and it gets the gap margin even in an
    // empty list; refreshView corrects that for the first item.
    remedyLayoutParameter(item);
    // The add comes last: the item's handlers may free this list during it.
    _refreshViewDirty = true;
    addChild(item);
}

void ListView::insertItem(Widget* item, ssize_t index)
{
    // Goes into _items before remedyLayoutParameter, which looks up the index to decide on the
    // margin: an item inserted at 0 gets none, while the former first item gets its gap at the
    // next refresh.
    _items.insert(index, item);
    remedyLayoutParameter(item);
    _refreshViewDirty = true;
    // The scroll view's own add, last: this list has placed the item already.
    ScrollView::addChild(item, item->getLocalZOrder(), item->getTag());
}

void ListView::insertDefaultItem(ssize_t index)
{
    if (!_model)
        return;
    // An index equal to the size is allowed and appends: with 3 items, 0 to 3 are valid.
    if (index < 0 || index > _items.size()) {
        log("ListView: no default item inserted at %zd, the list has %zd items", index, _items.size());
        return;
    }
    insertItem(_model->clone(), index);
}

void ListView::pushBackCustomItem(Widget* item)
{
    // Checked before the layout parameter is touched, so a refused item is left as it was.
    if (!acceptsChild(this, item, "ListView::pushBackCustomItem"))
        return;
    remedyLayoutParameter(item);
    _refreshViewDirty = true;
    addChild(item);
}

void ListView::insertCustomItem(Widget* item, ssize_t index)
{
    if (!acceptsChild(this, item, "ListView::insertCustomItem"))
        return;
    if (index < 0 || index > _items.size()) {
        log("ListView: no item inserted at %zd, the list has %zd items", index, _items.size());
        return;
    }
    insertItem(item, index);
}

void ListView::removeItem(ssize_t index)
{
    Widget* item = getItem(index);
    if (!item)
        return;
    // Leaves _items alone; onChildDetached takes the item out and marks the view dirty.
    removeChild(item, true);
}

void ListView::removeLastItem()
{
    // On an empty list this passes -1, for which getItem returns null, so nothing happens.
    removeItem(_items.size() - 1);
}

void ListView::removeAllItems()
{
    removeAllChildren();
}

Widget* ListView::getItem(ssize_t index) const
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.at(index);
}

ssize_t ListView::getIndex(Widget* item) const
{
    if (!item)
        return -1;
    return _items.getIndex(item);
}

// ---- children: every widget child is an item ----

void ListView::addChild(Node* child)
{
    // The forms without a tag or name forward the child's current name, and so end in the name
    // overload below.
    addChild(child, child->getLocalZOrder(), child->getName());
}

void ListView::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child->getName());
}

void ListView::addChild(Node* child, int localZOrder, int tag)
{
    if (!acceptsChild(this, child, "ListView::addChild"))
        return;
    // An item before it is a child: its enter handler may take it out again, or free this list.
    if (auto* widget = dynamic_cast<Widget*>(child))
        _items.pushBack(widget);
    ScrollView::addChild(child, localZOrder, tag);
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (!acceptsChild(this, child, "ListView::addChild"))
        return;
    // Children that are no widget are still added to the scroll view, but get no index and no
    // share of the list's length.
    if (auto* widget = dynamic_cast<Widget*>(child))
        _items.pushBack(widget);
    ScrollView::addChild(child, localZOrder, name);
}

void ListView::onChildDetached(Node* child)
{
    ScrollView::onChildDetached(child);
    // Whichever way an item left the inner container, it is no item any more.
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        const ssize_t index = _items.getIndex(widget);
        // A widget that was no item gives -1 and leaves the list as it is.
        if (index != -1) {
            _items.erase(index);
            // The others move up: when item 0 goes, item 1 becomes the first and has to lose its
            // gap margin.
            _refreshViewDirty = true;
        }
    }
}

// ---- arrangement ----

void ListView::setGravity(Gravity gravity)
{
    // An unchanged value must not cost a full refresh.
    if (_gravity == gravity)
        return;
    _gravity = gravity;
    _refreshViewDirty = true;
}

void ListView::setItemsMargin(float margin)
{
    if (_itemsMargin == margin)
        return;
    _itemsMargin = margin;
    _refreshViewDirty = true;
}

void ListView::setDirection(Direction direction)
{
    switch (direction) {
    case Direction::VERTICAL:
        setLayoutType(Type::VERTICAL);
        break;
    case Direction::HORIZONTAL:
        setLayoutType(Type::HORIZONTAL);
        break;
    // These two keep the current layout type but still reach the scroll view; an unknown value is
    // dropped altogether.
    case Direction::NONE:
    case Direction::BOTH:
        break;
    default:
        return;
    }
    ScrollView::setDirection(direction);
}

void ListView::remedyLayoutParameter(Widget* item)
{
    if (!item)
        return;
    // A parameter of another class counts as missing and is replaced, since the linear layouts
    // skip items without a linear one.
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    const bool made = !parameter;
    if (made)
        parameter = LinearLayoutParameter::create();
    const ssize_t index = getIndex(item);
    using Linear = LinearLayoutParameter::LinearGravity;
    switch (_direction) {
    case Direction::VERTICAL:
        switch (_gravity) {
        case Gravity::LEFT:
            parameter->setGravity(Linear::LEFT);
            break;
        case Gravity::RIGHT:
            parameter->setGravity(Linear::RIGHT);
            break;
        case Gravity::CENTER_HORIZONTAL:
            parameter->setGravity(Linear::CENTER_HORIZONTAL);
            break;
        // A gravity meant for the other axis leaves the item's own gravity in place.
        default:
            break;
        }
        // The gap belongs to the item after it, so the first item has none. This overwrites
        // whatever margin the item had, which keeps the sum in updateInnerContainerSize right.
        parameter->setMargin(index == 0 ? Margin::ZERO : Margin(0.f, _itemsMargin, 0.f, 0.f));
        break;
    case Direction::HORIZONTAL:
        switch (_gravity) {
        case Gravity::TOP:
            parameter->setGravity(Linear::TOP);
            break;
        case Gravity::BOTTOM:
            parameter->setGravity(Linear::BOTTOM);
            break;
        case Gravity::CENTER_VERTICAL:
            parameter->setGravity(Linear::CENTER_VERTICAL);
            break;
        default:
            break;
        }
        parameter->setMargin(index == 0 ? Margin::ZERO : Margin(_itemsMargin, 0.f, 0.f, 0.f));
        break;
    case Direction::NONE:
    case Direction::BOTH:
        break;
    }
    // A new parameter is attached once it is filled in; an existing one was changed in place.
    if (made)
        item->setLayoutParameter(parameter);
}

void ListView::refreshView()
{
    for (ssize_t i = 0; i < _items.size(); ++i) {
        Widget* item = _items.at(i);
        // Makes the z order follow the item order, since an inserted item is added to the scroll
        // view after its later neighbors.
        item->setLocalZOrder(static_cast<int>(i));
        remedyLayoutParameter(item);
    }
    // Comes after the loop, so the length is worked out once for all items.
    updateInnerContainerSize();
}

void ListView::updateInnerContainerSize()
{
    const ssize_t count = _items.size();
    // One gap fewer than items. An empty list needs the explicit 0, or a margin of 10 would give a
    // length of -10.
    const float gaps = count > 0 ? static_cast<float>(count - 1) : 0.f;
    switch (_direction) {
    case Direction::VERTICAL: {
        float length = _itemsMargin * gaps;
        for (Widget* item : _items)
            length += item->getContentSize().height;
        // Across the scroll direction the container is as large as the list itself. Three items 40
        // high with a margin of 10 give 2 * 10 + 120 = 140.
        setInnerContainerSize(Size(_contentSize.width, length));
        break;
    }
    case Direction::HORIZONTAL: {
        float length = _itemsMargin * gaps;
        for (Widget* item : _items)
            length += item->getContentSize().width;
        setInnerContainerSize(Size(length, _contentSize.height));
        break;
    }
    case Direction::NONE:
    case Direction::BOTH:
        break;
    }
}

void ListView::doLayout()
{
    // The plain pass: the list's own type stays absolute, so it only clears its flag.
    Layout::doLayout();
    if (_refreshViewDirty) {
        refreshView();
        _refreshViewDirty = false;
    }
}

void ListView::forceDoLayout()
{
    // The refresh has to precede the container's pass, which places the items by the margins and
    // the size set here.
    if (_refreshViewDirty) {
        refreshView();
        _refreshViewDirty = false;
    }
    _innerContainer->forceDoLayout();
}

void ListView::onSizeChanged()
{
    ScrollView::onSizeChanged();
    // The inner container takes its width or height from this size, so it has to be worked out
    // again.
    _refreshViewDirty = true;
}

// ---- selection ----

void ListView::addEventListener(const ListViewCallback& callback)
{
    _listViewEventCallback = callback;
}

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch)
{
    // The scroll view handles every event, moves included; the selection is concerned with the
    // others.
    ScrollView::interceptTouchEvent(event, sender, touch);
    if (event == TouchEventType::MOVED)
        return;
    // Climbs from the touched widget to the ancestor that sits directly in the inner container, so
    // a touch on a button inside an item selects that item. If the climb ends elsewhere, the old
    // index stays.
    for (Widget* widget = sender; widget;) {
        Node* parent = widget->getParent();
        if (parent == _innerContainer) {
            _curSelectedIndex = getIndex(widget);
            break;
        }
        widget = dynamic_cast<Widget*>(parent);
    }
    // The index is set by now, so listeners can read it. A sender that is not highlighted raises
    // no event, though the index may have changed.
    if (sender->isHighlighted())
        selectedItemEvent(event);
}

void ListView::selectedItemEvent(TouchEventType event)
{
    const EventType type =
        event == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START : EventType::ON_SELECTED_ITEM_END;
    // A listener may release the view.
    retain();
    if (_legacyListTarget && _legacyListSelector)
        (_legacyListTarget->*_legacyListSelector)(this, type);
    if (_listViewEventCallback)
        _listViewEventCallback(this, type);
    if (_studioEventCallback)
        _studioEventCallback(this, static_cast<int>(type));
    // May drop the last reference, so no member may be used after it.
    release();
}

// ---- cloning ----

void ListView::copyClonedWidgetChildren(Widget* widget)
{
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model)
        return;
    // Goes through the items, not all children, and adds the clones in the same order; each one
    // gets its margin and gravity from this list.
    for (Widget* item : model->_items)
        pushBackCustomItem(item->clone());
}

void ListView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model)
        return;
    ScrollView::copySpecialProperties(widget);
    // The item model is shared, not cloned: both lists hold a reference to the same widget. A null
    // model leaves this list's own in place.
    setItemModel(model->_model);
    setItemsMargin(model->_itemsMargin);
    setGravity(model->_gravity);
    // Listeners are copied too, so the clone reports to the same targets as its model.
    _legacyListTarget = model->_legacyListTarget;
    _legacyListSelector = model->_legacyListSelector;
    _listViewEventCallback = model->_listViewEventCallback;
}

} // namespace kite::ui
