#include "2d/MenuItemToggle.h"

#include <new>

#include "2d/ChildChecks.h"

namespace kite {

const int MenuItemToggle::SHOWN_ITEM_TAG = static_cast<int>(0xc0c05001u);

MenuItemToggle* MenuItemToggle::create()
{
    return ktCreate(new (std::nothrow) MenuItemToggle(),
                    [](MenuItemToggle* toggle) { return toggle->initWithItem(nullptr); });
}

MenuItemToggle::~MenuItemToggle()
{
    // Sub-items that are not shown are not in the tree; stop what they still run.
    for (MenuItem* item : _subItems)
        item->cleanup();
}

bool MenuItemToggle::initWithItem(MenuItem* item)
{
    // An item held elsewhere fails the toggle: it would list an item it cannot show.
    if (item && !acceptsChild(this, item, "MenuItemToggle::initWithItem"))
        return false;
    initWithCallback(ktMenuCallback());
    if (item)
        _subItems.pushBack(item);
    _selectedIndex = NO_INDEX;
    setSelectedIndex(0);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemToggle::addSubItem(MenuItem* item)
{
    // An item held elsewhere could never be shown, and the toggle's disabling and destruction
    // would reach into its other parent.
    if (!acceptsChild(this, item, "MenuItemToggle::addSubItem"))
        return;
    _subItems.pushBack(item);
}

void MenuItemToggle::setSubItems(const Vector<MenuItem*>& items)
{
    // The shown item is the toggle's child already and may stay; any other is taken as addSubItem
    // takes it.
    const Node* shown = getChildByTag(SHOWN_ITEM_TAG);
    for (MenuItem* item : items) {
        if (item != shown && !acceptsChild(this, item, "MenuItemToggle::setSubItems"))
            return;
    }
    _subItems = items;
    if (_subItems.empty()) {
        _selectedIndex = NO_INDEX;
        removeChildByTag(SHOWN_ITEM_TAG, false);
        return;
    }
    show(_selectedIndex < static_cast<size_t>(_subItems.size()) ? _selectedIndex : 0);
}

void MenuItemToggle::setSelectedIndex(unsigned int index)
{
    if (index == _selectedIndex || _subItems.empty() || index >= static_cast<size_t>(_subItems.size()))
        return;
    // Refused before the shown item goes: it stays shown.
    if (!keepsOrAcceptsChild(this, _subItems.at(index), "MenuItemToggle::setSelectedIndex"))
        return;
    show(index);
}

void MenuItemToggle::show(unsigned int index)
{
    _selectedIndex = index;
    MenuItem* item = _subItems.at(index);
    // Without cleanup: the item that goes keeps its actions and timers.
    if (getChildByTag(SHOWN_ITEM_TAG) != item) {
        removeChildByTag(SHOWN_ITEM_TAG, false);
        addChild(item, 0, SHOWN_ITEM_TAG);
    }
    const Size& size = item->getContentSize();
    setContentSize(size);
    item->setPosition(size.width / 2, size.height / 2);
}

MenuItem* MenuItemToggle::getSelectedItem()
{
    if (_selectedIndex >= static_cast<size_t>(_subItems.size()))
        return nullptr;
    return _subItems.at(_selectedIndex);
}

void MenuItemToggle::activate()
{
    if (_enabled && !_subItems.empty()) {
        const auto count = static_cast<unsigned int>(_subItems.size());
        // From no index (the largest value) this wraps to the first.
        setSelectedIndex((_selectedIndex + 1) % count);
    }
    MenuItem::activate();
}

void MenuItemToggle::selected()
{
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem())
        item->selected();
}

void MenuItemToggle::unselected()
{
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem())
        item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled)
{
    if (_enabled == enabled)
        return;
    MenuItem::setEnabled(enabled);
    for (MenuItem* item : _subItems)
        item->setEnabled(enabled);
}

} // namespace kite
