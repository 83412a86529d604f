/*
 * Feeds hand-built SDL events to SDLInput::handleEvent and checks the touch, key and text calls
 * that come out. The fixture registers touch and keyboard listeners with the Director's
 * dispatcher, and both write to one log, while text goes to a separate probe attached as the IME
 * delegate. SDLInput keeps static state, such as whether text input is on, so a reset brackets
 * each test. The event helpers also require handleEvent to return true, even for events that must
 * have no effect.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouchAllAtOnce.h"
#include "platform/IMEDelegate.h"
#include "platform/Touch.h"
#include "platform/GLView.h"
#include "platform/linux/sdl/SDLInput.h"
#include "support/SceneGraphProbes.h"

using namespace kite;

namespace {

class InputView : public GLView
{
public:
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// Keeps one entry per delegate call in order of arrival, so a test can check both the content and
// the sequence.
class TextProbe : public IMEDelegate
{
public:
    std::vector<std::string> log;

protected:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t len) override { log.push_back("text " + std::string(text, len)); }
    void deleteBackward() override { log.push_back("delete"); }
};

class SDLInputTest : public kite::test::SceneGraphTest
{
protected:
    // The reset comes first because a text test leaves text input switched on, and the next one
    // expects to start with it off. Window and design size are equal, so logged positions compare
    // directly with event coordinates.
    void SetUp() override
    {
        SDLInput::reset();
        view.setFrameSize(200, 100);
        view.setDesignResolutionSize(200, 100, ResolutionPolicy::EXACT_FIT);
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->setEnabled(true);
        auto* touches = EventListenerTouchAllAtOnce::create();
        // Builds the handler for one phase. The inner lambda copies only the phase pointer, so
        // callers must pass a string that outlives the listener, as a literal does. A call with
        // several touches logs one line for each.
        auto record = [this](const char* phase) {
            return [this, phase](const std::vector<Touch*>& ts, Event*) {
                for (Touch* t : ts) {
                    Vec2 p = t->getLocationInView();
                    log.push_back(std::string(phase) + " " + std::to_string(static_cast<int>(p.x)) + "," +
                                  std::to_string(static_cast<int>(p.y)));
                }
            };
        };
        touches->onTouchesBegan = record("began");
        touches->onTouchesMoved = record("moved");
        touches->onTouchesEnded = record("ended");
        dispatcher->addEventListenerWithFixedPriority(touches, 1);
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](EventKeyboard::KeyCode c, Event*) {
            log.push_back("press " + std::to_string(static_cast<int>(c)));
        };
        keys->onKeyReleased = [this](EventKeyboard::KeyCode c, Event*) {
            log.push_back("release " + std::to_string(static_cast<int>(c)));
        };
        dispatcher->addEventListenerWithFixedPriority(keys, 1);
    }
    void TearDown() override
    {
        SDLInput::reset();
        kite::test::SceneGraphTest::TearDown();
    }
    // Types other than motion are filled in as button events. The memset leaves motion.state at 0,
    // so a drag is recognised only if SDLInput remembers the button from the earlier press.
    void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = which;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = which;
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        EXPECT_TRUE(SDLInput::handleEvent(&view, e));
    }
    // x and y are fractions of the window, as SDL reports fingers: in the 200 x 100 view, 0.25 and
    // 0.1 arrive as 50,10.
    void finger(Uint32 type, SDL_FingerID id, float x, float y)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        EXPECT_TRUE(SDLInput::handleEvent(&view, e));
    }
    void key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        EXPECT_TRUE(SDLInput::handleEvent(&view, e));
    }
    // The copy stops one byte before the end of the zeroed buffer, which keeps the text
    // terminated; longer strings are cut.
    void text(const char* s)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, s, sizeof e.text.text - 1);
        EXPECT_TRUE(SDLInput::handleEvent(&view, e));
    }

    InputView view;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// The right button's press and release in mid-drag must neither add a touch nor end the one the
// left button opened.
TEST_F(SDLInputTest, MouseDragIsOneTouch)
{
    mouse(SDL_MOUSEMOTION, 5, 5); // no button held: nothing
    mouse(SDL_MOUSEBUTTONDOWN, 10, 20);
    mouse(SDL_MOUSEBUTTONDOWN, 11, 20, SDL_BUTTON_RIGHT); // a second button adds no touch
    mouse(SDL_MOUSEMOTION, 30, 40);
    mouse(SDL_MOUSEBUTTONUP, 31, 40, SDL_BUTTON_RIGHT);
    mouse(SDL_MOUSEBUTTONUP, 50, 60);
    mouse(SDL_MOUSEMOTION, 70, 70);
    EXPECT_EQ(log, (Log{"began 10,20", "moved 30,40", "ended 50,60"}));
    EXPECT_TRUE(view.getAllTouches().empty());
}

// SDL can send a mouse event along with a touch, marked SDL_TOUCH_MOUSEID. The count of 2 shows
// that the echoed press opened no third touch. Fingers are matched by id: 3 ends at its own 100,50
// although 4 moved last.
TEST_F(SDLInputTest, FingersAreSeparateTouchesAndTheirMouseEchoIsIgnored)
{
    finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    mouse(SDL_MOUSEBUTTONDOWN, 100, 50, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    finger(SDL_FINGERDOWN, 4, 0.25f, 0.1f);
    EXPECT_EQ(view.getAllTouches().size(), 2u);
    finger(SDL_FINGERMOTION, 4, 0.5f, 0.2f);
    finger(SDL_FINGERUP, 3, 0.5f, 0.5f);
    finger(SDL_FINGERUP, 4, 0.5f, 0.2f);
    mouse(SDL_MOUSEBUTTONUP, 100, 50, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    EXPECT_EQ(log, (Log{"began 100,50", "began 50,10", "moved 100,20", "ended 100,50", "ended 100,20"}));
    EXPECT_TRUE(view.getAllTouches().empty());
}

// The table checks the mapping alone; the key events then run the whole path through the
// dispatcher. The log holds enum values, 7 for KEY_BACK and 159 for KEY_DPAD_LEFT, so renumbering
// the enum breaks the last check.
TEST_F(SDLInputTest, KeysBecomeEngineKeyEvents)
{
    const struct
    {
        SDL_Keycode sym;
        EventKeyboard::KeyCode code;
    } cases[] = {
        {SDLK_ESCAPE, EventKeyboard::KeyCode::KEY_BACK},      {SDLK_AC_BACK, EventKeyboard::KeyCode::KEY_BACK},
        {SDLK_MENU, EventKeyboard::KeyCode::KEY_MENU},        {SDLK_LEFT, EventKeyboard::KeyCode::KEY_DPAD_LEFT},
        {SDLK_RIGHT, EventKeyboard::KeyCode::KEY_DPAD_RIGHT}, {SDLK_UP, EventKeyboard::KeyCode::KEY_DPAD_UP},
        {SDLK_DOWN, EventKeyboard::KeyCode::KEY_DPAD_DOWN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SDLInput::keyCodeFor(c.sym), c.code) << c.sym;

    key(SDL_KEYDOWN, SDLK_ESCAPE);
    key(SDL_KEYUP, SDLK_ESCAPE);
    key(SDL_KEYDOWN, SDLK_LEFT);
    key(SDL_KEYDOWN, SDLK_F13); // no engine code: no event
    EXPECT_EQ(log, (Log{"press 7", "release 7", "press 159"}));
}

// Being attached is not enough: text and backspace are dropped until text input is switched on.
// The two-byte UTF-8 letter must arrive whole in one call, and backspace deletes on the press, not
// again on the release.
TEST_F(SDLInputTest, TextReachesTheAttachedDelegateWhileTextInputIsOn)
{
    TextProbe field;
    ASSERT_TRUE(field.attachWithIME());
    text("ignored");
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    EXPECT_TRUE(field.log.empty());

    SDLInput::setTextInputActive(true);
    text("h\xc3\xa9");
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    key(SDL_KEYUP, SDLK_BACKSPACE);
    EXPECT_EQ(field.log, (Log{"text h\xc3\xa9", "delete"}));

    SDL_Event editing;
    std::memset(&editing, 0, sizeof editing);
    editing.type = SDL_TEXTEDITING;
    EXPECT_TRUE(SDLInput::handleEvent(&view, editing));
    EXPECT_EQ(field.log.size(), 2u);
    field.detachWithIME();
}

// Return and keypad Enter both become a newline, and V with either Ctrl key pastes the whole
// clipboard. Only presses count, so the seven key events sent after switching on give four
// entries.
TEST_F(SDLInputTest, ReturnAndPasteAreTextWhileTextInputIsOn)
{
    // The clipboard lives in SDL's video subsystem (the offscreen driver in tests).
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    ASSERT_EQ(SDL_SetClipboardText("two words"), 0) << SDL_GetError();
    TextProbe field;
    ASSERT_TRUE(field.attachWithIME());
    key(SDL_KEYDOWN, SDLK_RETURN);
    key(SDL_KEYDOWN, SDLK_v, KMOD_LCTRL);
    EXPECT_TRUE(field.log.empty()) << "text input is off";

    SDLInput::setTextInputActive(true);
    key(SDL_KEYDOWN, SDLK_RETURN);
    key(SDL_KEYUP, SDLK_RETURN);
    key(SDL_KEYDOWN, SDLK_KP_ENTER);
    key(SDL_KEYDOWN, SDLK_v, KMOD_LCTRL);
    key(SDL_KEYUP, SDLK_v, KMOD_LCTRL);
    key(SDL_KEYDOWN, SDLK_v, KMOD_RCTRL);
    key(SDL_KEYDOWN, SDLK_v); // a plain v arrives as text, not as a key
    EXPECT_EQ(field.log, (Log{"text \n", "text \n", "text two words", "text two words"}));

    ASSERT_EQ(SDL_SetClipboardText(""), 0);
    key(SDL_KEYDOWN, SDLK_v, KMOD_LCTRL);
    EXPECT_EQ(field.log.size(), 4u) << "an empty clipboard pastes nothing";
    field.detachWithIME();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
