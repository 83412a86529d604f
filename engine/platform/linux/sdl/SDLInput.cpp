/*
 * Translates SDL events into touches, key events and IME edits for the view given to
 * handleEvent(). Mouse and finger events go straight to the view's touch handlers, keys pass
 * through keyCodeFor() to the PlatformHost, and text goes to the IMEDispatcher. The mouse and
 * text-input state is kept in plain globals, shared by all views and not locked, so calls belong
 * on one thread.
 */
#include "platform/linux/sdl/SDLInput.h"

#include <SDL.h>
#include <cstring>

#include "platform/PlatformHost.h"
#include "platform/IMEDispatcher.h"
#include "platform/GLView.h"

namespace kite {

namespace {
bool g_mouseDown = false;
// The button that began the touch; it has a meaning only while g_mouseDown is true.
Uint8 g_mouseButton = 0;
bool g_textInputActive = false;

// Passes one touch as arrays of length one. They point at this call's own parameters, so a handler
// must copy what it wants to keep.
void touch(GLView* view, void (GLView::*handler)(int, intptr_t[], float[], float[]), intptr_t id, float x, float y)
{
    (view->*handler)(1, &id, &x, &y);
}

void dispatchKey(EventKeyboard::KeyCode code, bool pressed)
{
    if (code == EventKeyboard::KeyCode::KEY_NONE)
        return;
    // The event lives on the stack, so a listener must not keep its address.
    EventKeyboard event(code, pressed);
    if (PlatformHost* host = PlatformHost::get())
        host->dispatchEvent(&event);
}
// The keys that edit text rather than type it: SDL sends no text for them.
void editKey(SDL_Keycode key, Uint16 mod)
{
    IMEDispatcher* ime = IMEDispatcher::sharedDispatcher();
    switch (key) {
    case SDLK_BACKSPACE:
        ime->dispatchDeleteBackward();
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        ime->dispatchInsertText("\n", 1);
        break;
    case SDLK_v:
        // A paste is one insertion, so a length limit takes or refuses it whole.
        if ((mod & KMOD_CTRL) && SDL_HasClipboardText()) {
            char* text = SDL_GetClipboardText();
            if (text && text[0])
                ime->dispatchInsertText(text, std::strlen(text));
            // The clipboard text is SDL's allocation handed to the caller, so it is freed even
            // when it is empty and nothing was inserted.
            SDL_free(text);
        }
        break;
    default:
        break;
    }
}
} // namespace

EventKeyboard::KeyCode SDLInput::keyCodeFor(int sdlKey)
{
    switch (sdlKey) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return EventKeyboard::KeyCode::KEY_BACK;
    case SDLK_MENU:
    case SDLK_APPLICATION:
        return EventKeyboard::KeyCode::KEY_MENU;
    case SDLK_LEFT:
        return EventKeyboard::KeyCode::KEY_DPAD_LEFT;
    case SDLK_RIGHT:
        return EventKeyboard::KeyCode::KEY_DPAD_RIGHT;
    case SDLK_UP:
        return EventKeyboard::KeyCode::KEY_DPAD_UP;
    case SDLK_DOWN:
        return EventKeyboard::KeyCode::KEY_DPAD_DOWN;
    default:
        return EventKeyboard::KeyCode::KEY_NONE;
    }
}

void SDLInput::setTextInputActive(bool active)
{
    g_textInputActive = active;
}

bool SDLInput::isTextInputActive()
{
    return g_textInputActive;
}

// Only the state is forgotten: no touch end is sent for a held button, and its later release is
// ignored.
void SDLInput::reset()
{
    g_mouseDown = false;
    g_mouseButton = 0;
    g_textInputActive = false;
}

bool SDLInput::handleEvent(GLView* view, const SDL_Event& event)
{
    if (!view)
        return false;
    const float frameW = view->getFrameSize().width;
    const float frameH = view->getFrameSize().height;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
        // Touch screens already arrive as fingers.
        if (event.button.which == SDL_TOUCH_MOUSEID || g_mouseDown)
            return true;
        // The first button down owns the touch until it is released: with left held, a right press
        // and release are both swallowed, and only left's release ends the touch.
        g_mouseDown = true;
        g_mouseButton = event.button.button;
        touch(view, &GLView::handleTouchesBegin, MOUSE_TOUCH_ID, event.button.x, event.button.y);
        return true;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && g_mouseDown)
            touch(view, &GLView::handleTouchesMove, MOUSE_TOUCH_ID, event.motion.x, event.motion.y);
        return true;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which == SDL_TOUCH_MOUSEID || !g_mouseDown || event.button.button != g_mouseButton)
            return true;
        g_mouseDown = false;
        touch(view, &GLView::handleTouchesEnd, MOUSE_TOUCH_ID, event.button.x, event.button.y);
        return true;
    case SDL_FINGERDOWN:
        // SDL gives finger positions as fractions of the window, so they are scaled to the frame:
        // 0.5 on a 960-wide frame becomes 480.
        touch(view, &GLView::handleTouchesBegin, static_cast<intptr_t>(event.tfinger.fingerId),
              event.tfinger.x * frameW, event.tfinger.y * frameH);
        return true;
    case SDL_FINGERMOTION:
        touch(view, &GLView::handleTouchesMove, static_cast<intptr_t>(event.tfinger.fingerId), event.tfinger.x * frameW,
              event.tfinger.y * frameH);
        return true;
    case SDL_FINGERUP:
        touch(view, &GLView::handleTouchesEnd, static_cast<intptr_t>(event.tfinger.fingerId), event.tfinger.x * frameW,
              event.tfinger.y * frameH);
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool pressed = event.type == SDL_KEYDOWN;
        // Repeats of a held key are not filtered out, so Backspace goes on deleting. Editing does
        // not replace the key event: dispatchKey() still runs and drops keys without a code.
        if (pressed && g_textInputActive)
            editKey(event.key.keysym.sym, event.key.keysym.mod);
        dispatchKey(keyCodeFor(event.key.keysym.sym), pressed);
        return true;
    }
    case SDL_TEXTINPUT:
        // Text that arrives while input is off is dropped but still reported as handled.
        if (g_textInputActive)
            IMEDispatcher::sharedDispatcher()->dispatchInsertText(event.text.text, std::strlen(event.text.text));
        return true;
    case SDL_TEXTEDITING:
        // Composition in progress: only the committed text (SDL_TEXTINPUT) reaches the delegate.
        return true;
    default:
        return false;
    }
}

} // namespace kite
