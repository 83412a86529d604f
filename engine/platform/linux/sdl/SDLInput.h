#pragma once

#include <cstdint>

#include "base/EventKeyboard.h"

union SDL_Event;

namespace kite {

class GLView;

// Turns SDL input into engine input for a view: mouse buttons and motion into one touch, touch
// screen fingers into touches, keys into key events, text input into IME text and deletions.
class SDLInput
{
public:
    // The platform identity of the mouse's touch; finger identities are SDL's.
    static const intptr_t MOUSE_TOUCH_ID = -1;

    // True when the event was input and has been handled.
    static bool handleEvent(GLView* view, const SDL_Event& event);
    // Key code for an SDL key; KEY_NONE for keys without an engine code.
    static EventKeyboard::KeyCode keyCodeFor(int sdlKey);

    // Typed text, Backspace, Return (a newline) and Ctrl+V (the clipboard's text as one insertion)
    // go to the IME only while text input is on.
    static void setTextInputActive(bool active);
    static bool isTextInputActive();
    // Forgets a held mouse button (a view going away).
    static void reset();
};

} // namespace kite
