/*
 * Drives text fields with touches and synthetic SDL events and checks the stored string, the shown
 * string and the events the widget reports. A tap inside the field attaches it to the keyboard,
 * type() and key() then pass SDL events to SDLInput, and the string changes at once. The listener
 * hears of it during the next main loop pass, which is why the tests read events through frame().
 * The remaining tests cover the touch area, cloning, sizes and what is logged for a bad font.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <cstring>
#include <string>
#include <vector>

#include "ui/UiTestSupport.h"

#include "platform/linux/sdl/SDLInput.h"
#include "2d/Label.h"
#include "2d/LabelTestSupport.h"
#include "support/TempFolder.h"
#include "support/LogCapture.h"
#include "ui/TextField.h"
#include "ui/UIKTTextField.h"

using namespace kite;
using kite::ui::TextField;
using kite::ui::UIKTTextField;
using EventType = kite::ui::TextField::EventType;

namespace {

class GlTextFieldTest : public test::UiSceneFixture
{
protected:
    GlTextFieldTest() : UiSceneFixture("text-field", 240, 120) {}

    void SetUp() override
    {
        // SDLInput keeps its state in statics, so it is reset on both sides of a test; a field
        // left attached by one test would otherwise affect the next.
        SDLInput::reset();
        UiSceneFixture::SetUp();
    }
    void TearDown() override
    {
        UiSceneFixture::TearDown();
        SDLInput::reset();
    }

    // A field of 100 x 30 at (20, 20), in the scene, recording its events.
    TextField* field()
    {
        TextField* made = TextField::create("name", "DejaVu Sans", 16);
        // Has to be off for the 100 x 30 below to hold; with ignore-size on, the widget takes the
        // size of its text.
        made->ignoreContentAdaptWithSize(false);
        made->setContentSize(Size(100, 30));
        made->setAnchorPoint(Vec2::ZERO);
        made->setPosition(Vec2(20, 20));
        made->addEventListener([this](Ref*, EventType type) { events.push_back(type); });
        scene->addChild(made);
        return made;
    }
    // The cast is unchecked and relies on a TextField's virtual renderer being a UIKTTextField.
    static UIKTTextField* inner(TextField* f) { return static_cast<UIKTTextField*>(f->getVirtualRenderer()); }
    void tap(float x, float y)
    {
        down(x, y);
        up(x, y);
    }
    // Committed text and keys as the window's event queue gives them.
    void type(const char* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // The event starts zeroed and the last byte is never written, so the text stays terminated
        // even when a longer one is cut to the buffer.
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        SDLInput::handleEvent(view, event);
    }
    void key(SDL_Keycode sym)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = sym;
        SDLInput::handleEvent(view, event);
        // The same event is sent again as the release, so sym is the same for both.
        event.type = SDL_KEYUP;
        SDLInput::handleEvent(view, event);
    }
    // The events of one frame.
    std::vector<EventType> frame()
    {
        // Whatever was recorded before the call is dropped, so the result holds this frame's
        // events alone. A test that wants to see that nothing came early must look at the events
        // member before calling this.
        events.clear();
        director->mainLoop();
        return events;
    }

    std::vector<EventType> events;
};

TEST_F(GlTextFieldTest, MaxLengthKeepsTheFirstCharactersAndStillReportsText)
{
    TextField* f = field();
    f->setMaxLengthEnabled(true);
    f->setMaxLength(3);
    // The field covers x 20..120 and y 20..50, so (50, 30) attaches it. No frame runs until after
    // the typing, so the attach and the insertion are reported together.
    tap(50, 30);
    type("abcd");
    EXPECT_EQ(f->getString(), "abc");
    EXPECT_EQ(frame(), (std::vector<EventType>{EventType::ATTACH_WITH_IME, EventType::INSERT_TEXT}));

    type("e");
    EXPECT_EQ(f->getString(), "abc") << "a full field takes nothing";
    EXPECT_EQ(frame(), std::vector<EventType>{EventType::INSERT_TEXT}) << "but the offer is still reported";

    // Characters, not bytes: two three-byte characters fit a limit of 3 after one letter.
    key(SDLK_BACKSPACE);
    key(SDLK_BACKSPACE);
    EXPECT_EQ(f->getString(), "a");
    EXPECT_EQ(frame(), std::vector<EventType>{EventType::DELETE_BACKWARD}) << "one event per frame";
    // Three characters of three bytes each are offered; with the "a" already there, two fit and
    // the third is dropped whole, not cut inside its bytes.
    type("\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97");
    EXPECT_EQ(f->getString(), "a\xE4\xB8\xAD\xE6\x96\x87");

    // The limit is lifted first so that "hello" goes in whole; under the old limit of 3 it would
    // already be cut before the new one applies.
    f->setMaxLengthEnabled(false);
    f->setString("hello");
    f->setMaxLengthEnabled(true);
    f->setMaxLength(2);
    EXPECT_EQ(f->getString(), "he") << "a new limit cuts the text";
}

TEST_F(GlTextFieldTest, MaskShowsOneSymbolPerCharacter)
{
    TextField* f = field();
    f->setMaxLengthEnabled(true);
    f->setMaxLength(2);
    f->setPasswordEnabled(true);
    tap(50, 30);
    type("\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(f->getString(), "\xE4\xB8\xAD\xE6\x96\x87");
    // The qualified call skips any override in UIKTTextField and reads the string the label shows,
    // here the mask.
    EXPECT_EQ(inner(f)->Label::getString(), "**");
    EXPECT_EQ(f->getStringLength(), 2) << "the shown text's length";

    // Only one printable ASCII character replaces the mask; the widget keeps what it was given.
    struct Case
    {
        const char* style;
        const char* shown;
    };
    // The order matters, because a refused style leaves the mask of the case before it. After "#"
    // the empty, space, two-byte and 0x7F styles all still show "##"; "!" is taken, and "ab" is
    // refused for its length and leaves "!!".
    for (const Case& c : {Case{"#", "##"}, Case{"", "##"}, Case{" ", "##"}, Case{"\xC3\xA9", "##"}, Case{"\x7F", "##"},
                          Case{"!", "!!"}, Case{"ab", "!!"}}) {
        SCOPED_TRACE(c.style);
        f->setPasswordStyleText(c.style);
        EXPECT_STREQ(f->getPasswordStyleText(), c.style);
        EXPECT_EQ(inner(f)->Label::getString(), c.shown);
        EXPECT_EQ(f->getString(), "\xE4\xB8\xAD\xE6\x96\x87") << "the text itself is kept";
    }

    // One of the two characters goes, so one "!" from the last accepted style remains.
    key(SDLK_BACKSPACE);
    EXPECT_EQ(inner(f)->Label::getString(), "!");
    key(SDLK_BACKSPACE);
    EXPECT_EQ(inner(f)->Label::getString(), "name") << "the placeholder with no text";
}

TEST_F(GlTextFieldTest, KeyboardEventsArriveAtTheNextUpdate)
{
    TextField* f = field();
    // Uses up the first frame, so that the frames below report nothing but what the taps and keys
    // cause.
    frame();
    tap(50, 30);
    EXPECT_TRUE(events.empty()) << "nothing before the frame";
    EXPECT_TRUE(SDLInput::isTextInputActive());
    EXPECT_EQ(frame(), std::vector<EventType>{EventType::ATTACH_WITH_IME});

    type("a");
    type("b");
    EXPECT_EQ(frame(), std::vector<EventType>{EventType::INSERT_TEXT}) << "two insertions, one event";
    EXPECT_EQ(f->getString(), "ab");

    // Outside the field's box, so it detaches. Text input stops at once, while the event waits for
    // the frame.
    tap(200, 100);
    EXPECT_FALSE(SDLInput::isTextInputActive());
    EXPECT_EQ(frame(), std::vector<EventType>{EventType::DETACH_WITH_IME});
    type("c");
    EXPECT_EQ(f->getString(), "ab") << "a detached field takes no text";

    // Return ends the typing as a tap elsewhere does.
    tap(50, 30);
    frame();
    key(SDLK_RETURN);
    EXPECT_FALSE(SDLInput::isTextInputActive());
    EXPECT_EQ(f->getString(), "ab") << "no newline in the text";
    EXPECT_EQ(frame(), std::vector<EventType>{EventType::DETACH_WITH_IME});

    // Out and back in within one frame: the detach is reported first.
    tap(50, 30);
    frame();
    // Both taps fall between two frames, so the field ends up attached and still has two changes
    // to report.
    tap(200, 100);
    tap(50, 30);
    EXPECT_EQ(frame(), (std::vector<EventType>{EventType::DETACH_WITH_IME, EventType::ATTACH_WITH_IME}));
}

TEST_F(GlTextFieldTest, TouchAreaIsCentredOnTheAnchor)
{
    TextField* f = field();
    f->setAnchorPoint(Vec2(0.5f, 0.5f));
    f->setPosition(Vec2(120, 60));
    f->setContentSize(Size(10, 10));
    f->setTouchSize(Size(100, 40));
    f->setTouchAreaEnabled(true);
    EXPECT_EQ(f->getTouchSize(), Size(100, 40));
    struct Case
    {
        Vec2 node;
        bool hit;
    };
    // The area of 100 x 40 spans node x -50..50 and y -20..20, edges included: (50, 20) hits,
    // while half a point beyond on either axis misses.
    for (const Case& c : {Case{Vec2(-50, -20), true}, Case{Vec2(50, 20), true}, Case{Vec2(0, 0), true},
                          Case{Vec2(-50.5f, 0), false}, Case{Vec2(0, 20.5f), false}, Case{Vec2(49, -19), true}}) {
        SCOPED_TRACE(std::to_string(c.node.x) + "," + std::to_string(c.node.y));
        EXPECT_EQ(f->hitTest(f->convertToWorldSpace(c.node)), c.hit);
    }
    f->setTouchAreaEnabled(false);
    // Node x 40 lies within the touch area but beyond the 10-point box, so it tells the two apart.
    EXPECT_FALSE(f->hitTest(f->convertToWorldSpace(Vec2(40, 0)))) << "the widget's own box again";
}

TEST_F(GlTextFieldTest, FixedSizeGivesTheFieldItsAreaAndCloneKeepsThePlaceholder)
{
    TextField* f = field();
    frame();
    EXPECT_EQ(inner(f)->getDimensions(), Size(100, 30));
    // The middle of the 100 x 30 widget.
    EXPECT_TRUE(inner(f)->getPosition().equals(Vec2(50, 15)));

    TextField* fresh = TextField::create();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getPlaceHolder(), "input words here");
    EXPECT_EQ(inner(fresh)->getSystemFontSize(), 20);

    f->setString("typed");
    f->setMaxLengthEnabled(true);
    // Cuts "typed" to "type", and that shortened string is what the clone carries.
    f->setMaxLength(4);
    auto* copy = dynamic_cast<TextField*>(f->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPlaceHolder(), "name");
    EXPECT_EQ(copy->getString(), "type");
    EXPECT_EQ(copy->getMaxLength(), 4);
    EXPECT_EQ(copy->getFontName(), "DejaVu Sans");
    EXPECT_EQ(copy->getFontSize(), 16);
}

// A font cut in half or missing, given to a label or a text field: one line naming the file and why.
TEST_F(GlTextFieldTest, CutOrMissingFontsSayWhyInOneLine)
{
    test::TempFolder folder;
    const std::string cut = test::cutFont(folder);
    ASSERT_FALSE(cut.empty());
    const std::string missing = folder.path() + "missing.ttf";
    // ASSERT_EQ returns from the lambda alone, which is enough to keep lines()[0] from being read
    // on an empty log.
    auto oneLine = [](const test::LogCapture& logs, const std::string& file, const char* reason) {
        ASSERT_EQ(logs.lines().size(), 1u) << (logs.lines().empty() ? std::string() : logs.lines()[0]);
        EXPECT_NE(logs.lines()[0].find(file + ": " + reason), std::string::npos) << logs.lines()[0];
    };
    for (const std::string& file : {cut, missing}) {
        SCOPED_TRACE(file);
        const char* reason = file == cut ? "not a font FreeType can read" : "not found";
        {
            test::LogCapture logs;
            EXPECT_EQ(Label::createWithTTF("label", file, 16), nullptr);
            oneLine(logs, file, reason);
        }
        {
            // A capture of its own, so the label's line above is not counted here.
            test::LogCapture logs;
            TextField* f = field();
            f->setFontName(file);
            f->setString("typed");
            // Several frames, so that a message repeated per frame would break the count of one.
            for (int i = 0; i < 3; ++i)
                director->mainLoop();
            oneLine(logs, file, reason);
            // The folder loop runs again with the other font; this field must not still be in the
            // scene during those frames.
            f->removeFromParent();
        }
    }
}

} // namespace
