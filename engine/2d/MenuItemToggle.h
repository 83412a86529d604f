#pragma once

#include "2d/MenuItem.h"
#include "base/Vector.h"

namespace kite {

// Shows one of its sub-items at a time and moves to the next one on each activation.
class MenuItemToggle : public MenuItem
{
public:
    // Shows nothing until sub-items are added and an index is chosen.
    static MenuItemToggle* create();

    bool initWithItem(MenuItem* item);

    // Appends; the shown item does not change. An item that may not become the toggle's child (held
    // elsewhere, the toggle or above it) is refused (base/Refusal.h).
    void addSubItem(MenuItem* item);
    // An index at or past the number of sub-items is ignored.
    void setSelectedIndex(unsigned int index);
    unsigned int getSelectedIndex() const { return _selectedIndex; }
    // Null while the index names no sub-item.
    MenuItem* getSelectedItem();
    const Vector<MenuItem*>& getSubItems() const { return _subItems; }
    Vector<MenuItem*>& getSubItems() { return _subItems; }
    // Replaces the list and shows the item at the index, kept while in range, else the first (none
    // when the list is empty). Refused as a whole, before anything changes, when an item may not
    // become the toggle's child, as addSubItem refuses it.
    void setSubItems(const Vector<MenuItem*>& items);

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    // Child tag of the shown sub-item.
    static const int SHOWN_ITEM_TAG;
    // The index before any was chosen.
    static constexpr unsigned int NO_INDEX = 4294967295u;

protected:
    MenuItemToggle() = default;
    ~MenuItemToggle() override;
    // Makes the sub-item at index the shown one; it may be a child already.
    void show(unsigned int index);

    Vector<MenuItem*> _subItems;
    unsigned int _selectedIndex = 0;
};

} // namespace kite
