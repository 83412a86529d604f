#pragma once

#include <cstdarg>
#include <string>

#include "2d/Layer.h"
#include "base/Value.h"
#include "base/Vector.h"

namespace kite {

class MenuItem;

// A full-screen layer of menu items that turns single touches into item presses. Its origin sits
// at the screen centre, so item positions are offsets from the centre.
class Menu : public Layer
{
public:
    enum class State
    {
        WAITING = 0,
        TRACKING_TOUCH = 1
    };

    static Menu* create();
    // Items up to a null.
    static Menu* create(MenuItem* item, ...);
    static Menu* createWithItems(MenuItem* firstItem, va_list args);
    static Menu* createWithArray(const Vector<MenuItem*>& items);

    bool init() override;
    bool initWithArray(const Vector<MenuItem*>& items);

    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    void alignItemsVertically();
    void alignItemsVerticallyWithPadding(float padding);
    void alignItemsHorizontally();
    void alignItemsHorizontallyWithPadding(float padding);
    // Items per row, top row first; rows spread across the window width.
    void alignItemsInColumnsWithArray(const ValueVector& rows);
    // Items per column, left column first.
    void alignItemsInRowsWithArray(const ValueVector& columns);

    std::string getDescription() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onExit() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

protected:
    Menu() = default;
    ~Menu() override = default;

    // The topmost visible, enabled item under the touch, edges included.
    MenuItem* getItemForTouch(Touch* touch);

    bool _enabled = false;
    State _state = State::WAITING;
    // Not retained: a child, cleared when it is removed.
    MenuItem* _selectedItem = nullptr;
};

} // namespace kite
