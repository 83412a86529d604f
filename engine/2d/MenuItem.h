#pragma once

#include <functional>
#include <string>

#include "2d/Node.h"

namespace kite {

using ktMenuCallback = std::function<void(Ref*)>;

// A touchable entry of a Menu: highlighted while a finger is on it, activated when the finger
// is lifted on it.
class MenuItem : public Node
{
public:
    // Calls the callback, then tells the script engine (menu-clicked event) so a Lua tap handler
    // runs. Nothing when disabled.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const { return _selected; }

    // The item's box in its parent's space.
    Rect rect() const;

    std::string getDescription() const override;

    // What every kind does first: centred anchor, enabled, not selected.
    bool initWithCallback(const ktMenuCallback& callback);

protected:
    MenuItem() = default;
    ~MenuItem() override = default;

    bool _selected = false;
    bool _enabled = false;
    ktMenuCallback _callback;
};

} // namespace kite
