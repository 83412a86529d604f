#pragma once

#include "base/Event.h"

namespace kite {

class EventKeyboard : public Event
{
public:
    // Codes pass through unchanged from whoever builds the event; these are the ones the engine
    // itself produces and scripts rely on.
    enum class KeyCode
    {
        KEY_NONE = 0,
        KEY_BACK = 7,
        KEY_MENU = 18,
        KEY_DPAD_LEFT = 159,
        KEY_DPAD_RIGHT = 160,
        KEY_DPAD_UP = 161,
        KEY_DPAD_DOWN = 162
    };

    EventKeyboard(KeyCode keyCode, bool isPressed) : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

} // namespace kite
