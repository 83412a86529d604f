#pragma once

#include "base/Event.h"

namespace kite {

class EventKeyboard : public Event
{
public:
    // Codes pass through unchanged from whoever builds the event.
    enum class KeyCode
    {
        KEY_NONE = 0,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed) : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

} // namespace kite
