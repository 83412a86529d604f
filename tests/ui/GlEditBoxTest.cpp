/*
 * Checks the edit box with its Linux field, from SDL events down to drawn pixels. The fixture
 * installs a recording script engine whose hook copies each edit event's name, source and handler
 * into three lists; box() puts a box at (20, 20), and tap(), type(), key() and paste() act as the
 * user. Editing opens when a tap is released and closes on Return, on a tap elsewhere or when the
 * box leaves the scene, and the tests compare the events heard on that path with the text, the
 * input state and the two labels.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ui/UiTestSupport.h"

#include "2d/DrawNode.h"
#include "2d/Label.h"
#include "base/ScriptEngineManager.h"
#include "platform/IMEDispatcher.h"
#include "platform/linux/sdl/SDLInput.h"
#include "support/TestScriptEngine.h"
#include "ui/EditBox.h"
#include "ui/EditBoxImplLinux.h"

using namespace kite;
using kite::ui::EditBox;
using kite::ui::EditBoxImplLinux;

namespace {

// Images made by tools/make_ui_fixtures.py: solid-100x40.png is opaque blue.
const std::string kBlue = std::string(KITE_TEST_FIXTURES) + "/ui/solid-100x40.png";
// One character of three bytes, which is why repeat() takes a string and not a char.
const char* const kBullet = "\xE2\x97\x8F";

// The Linux field, recording how far it was asked to move the view.
class MoveRecordingImpl : public EditBoxImplLinux
{
public:
    using EditBoxImplLinux::EditBoxImplLinux;
    // Does not call the base version, so the request is noted and the view stays where it is.
    void doAnimationWhenKeyboardMove(float duration, float distance) override
    {
        (void)duration;
        moves.push_back(distance);
    }
    std::vector<float> moves;
};

// A box whose platform side the test can reach.
class ProbeEditBox : public EditBox
{
public:
    static ProbeEditBox* create(const Size& size, const std::string& background)
    {
        auto* box = new ProbeEditBox();
        if (!box->initWithSizeAndBackgroundSprite(size, background)) {
            // The box is not in the autorelease pool yet, so a failed init has to delete it by
            // hand.
            delete box;
            return nullptr;
        }
        box->autorelease();
        return box;
    }
    // The cast is unchecked and holds as long as the box was built with the Linux field or a class
    // derived from it.
    static EditBoxImplLinux* impl(ProbeEditBox* box) { return static_cast<EditBoxImplLinux*>(box->_editBoxImpl); }
    static MoveRecordingImpl* recordMoves(ProbeEditBox* box)
    {
        // The new field is built and sized before the old one is deleted. Settings made on the old
        // one are not carried over, so swap first and set texts or fonts afterwards.
        auto* recording = new MoveRecordingImpl(box);
        recording->initWithSize(box->getContentSize());
        delete box->_editBoxImpl;
        box->_editBoxImpl = recording;
        return recording;
    }
};

// Zero or fewer times gives an empty string.
std::string repeat(const char* piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

class GlEditBoxTest : public test::UiSceneFixture
{
protected:
    GlEditBoxTest() : UiSceneFixture("edit-box", 240, 120) {}

    void SetUp() override
    {
        // The input state is static and outlives a test, so it is cleared on both sides: before
        // the scene exists and after it is gone.
        SDLInput::reset();
        UiSceneFixture::SetUp();
        engine = new test::RecordingScriptEngine();
        // The three lists grow together, so entries with the same index belong to one event. Node
        // and schedule events are turned away here; the engine keeps its own records of them.
        engine->onEvent = [this](ScriptEvent* event) {
            if (event->type != kCommonEvent)
                return;
            auto* data = static_cast<CommonScriptEventData*>(event->data);
            events.push_back(data->name);
            sources.push_back(data->source);
            handlers.push_back(data->handler);
        };
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    void TearDown() override
    {
        // The scene goes first, since a box that is still being edited closes its input as it
        // leaves; resetting earlier would pull the state from under it.
        UiSceneFixture::TearDown();
        SDLInput::reset();
    }

    // A box of the given size at (20, 20), in the scene, with a script handler.
    ProbeEditBox* box(const Size& size = Size(100, 30))
    {
        ProbeEditBox* made = ProbeEditBox::create(size, kBlue);
        // With the anchor at zero the position is the bottom left corner, so the default box spans
        // x 20 to 120 and y 20 to 50, and a tap at (50, 30) hits it.
        made->setAnchorPoint(Vec2::ZERO);
        made->setPosition(Vec2(20, 20));
        made->setPlaceHolder("name");
        made->registerScriptEditBoxHandler(7);
        scene->addChild(made);
        return made;
    }
    void tap(float x, float y)
    {
        down(x, y);
        up(x, y);
    }
    void type(const char* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // The event starts zeroed and the copy stops one byte short, so the text stays terminated;
        // longer text would be cut.
        std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
        SDLInput::handleEvent(view, event);
    }
    void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        SDLInput::handleEvent(view, event);
        // The same event is sent again as the release, with the same key and modifiers.
        event.type = SDL_KEYUP;
        SDLInput::handleEvent(view, event);
    }
    // What Ctrl+V delivers: the clipboard's whole text in one insertion.
    void paste(const char* text) { IMEDispatcher::sharedDispatcher()->dispatchInsertText(text, std::strlen(text)); }
    void frame() { director->mainLoop(); }

    test::RecordingScriptEngine* engine = nullptr;
    std::vector<std::string> events;
    std::vector<Ref*> sources;
    std::vector<int> handlers;
};

TEST_F(GlEditBoxTest, FieldRulesOnLinux)
{
    struct Case
    {
        const char* name;
        Size size;
        std::function<void(EditBox*)> act;
        std::string text;
        std::string shown;
        int fontSize;
        float labelWidth; // 0: the label takes its text's width
    };
    const std::string chinese = "\xE4\xB8\xAD";
    const std::string smile = "\xF0\x9F\x98\x80"; // two UTF-16 units
    const Case cases[] = {
        {"password shows a bullet per byte", Size(100, 30),
         [&](EditBox* b) {
             // "ab" is two bytes and the Chinese character three, hence five bullets, though
             // getText() still returns the real text.
             b->setInputFlag(EditBox::InputFlag::PASSWORD);
             b->setText(("ab" + chinese).c_str());
         },
         "ab" + chinese, repeat(kBullet, 5), 20, 0},
        {"one character more fits the limit", Size(100, 30),
         [this](EditBox* b) {
             // The limit is inclusive: four characters and one more make exactly 5.
             b->setMaxLength(5);
             b->setText("abcd");
             tap(50, 30);
             type("e");
         },
         "abcde", "abcde", 20, 0},
        {"a paste of two is refused whole", Size(100, 30),
         [this](EditBox* b) {
             // 4 + 2 = 6 is over the limit, and although one of the two would fit, neither is
             // taken.
             b->setMaxLength(5);
             b->setText("abcd");
             tap(50, 30);
             paste("ef");
         },
         "abcd", "abcd", 20, 0},
        {"the limit counts UTF-16 units", Size(100, 30),
         [&](EditBox* b) {
             // The smile takes two units, and 3 + 2 = 5 is over 4, so it is refused; the Chinese
             // character takes one, and 3 + 1 = 4 still fits.
             b->setMaxLength(4);
             b->setText("abc");
             tap(50, 30);
             type(smile.c_str());
             type(chinese.c_str());
         },
         "abc" + chinese, "abc" + chinese, 20, 0},
        {"the same text again still refreshes the label", Size(100, 30),
         [](EditBox* b) {
             b->setText("abc");
             // The flag changes how the text is shown but not the text, so setting "abc" again
             // must not be skipped as unchanged.
             b->setInputFlag(EditBox::InputFlag::PASSWORD);
             b->setText("abc");
         },
         "abc", repeat(kBullet, 3), 20, 0},
        {"the font is two thirds of the height", Size(100, 45), [](EditBox*) {}, "", "", 30, 0},
        {"a long text stays 10 inside the box", Size(100, 30),
         [](EditBox* b) { b->setText("a line far too long for this box"); }, "a line far too long for this box",
         "a line far too long for this box", 20, 90},
        {"replacement characters are dropped", Size(100, 30),
         [this](EditBox*) {
             tap(50, 30);
             // The literal is split because a hex escape takes in all hex digits that follow, and
             // the b would become part of it.
             paste("a\xEF\xBF\xBC"
                   "b");
         },
         "ab", "ab", 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the box of the last case, which would otherwise lie under the same taps, and
        // ends an editing that the case left open.
        scene->removeAllChildren();
        ProbeEditBox* b = box(c.size);
        c.act(b);
        EditBoxImplLinux* impl = ProbeEditBox::impl(b);
        EXPECT_STREQ(b->getText(), c.text.c_str());
        EXPECT_EQ(impl->getLabel()->getString(), c.shown);
        // Two thirds of the height: 30 gives 20 and 45 gives 30. The placeholder follows the same
        // rule.
        EXPECT_EQ(impl->getLabel()->getSystemFontSize(), c.fontSize);
        EXPECT_EQ(impl->getPlaceholderLabel()->getSystemFontSize(), c.fontSize);
        // A text that is too long gets the box's width less 10, so 100 leaves 90; a short one
        // reports 0.
        EXPECT_EQ(impl->getLabel()->getDimensions().width, c.labelWidth);
        // The label and the placeholder take turns: exactly one is visible, by whether there is
        // text.
        EXPECT_EQ(impl->getLabel()->isVisible(), !c.text.empty());
        EXPECT_EQ(impl->getPlaceholderLabel()->isVisible(), c.text.empty());
    }
}

TEST_F(GlEditBoxTest, EditingEventsInOrder)
{
    ProbeEditBox* b = box();
    ui::Widget* other = runningParent(Size(60, 60));
    other->setPosition(Vec2(160, 40));
    other->setTouchEnabled(true);
    std::vector<ui::Widget::TouchEventType> otherTouches;
    other->addTouchEventListener([&](Ref*, ui::Widget::TouchEventType type) { otherTouches.push_back(type); });

    down(50, 30);
    EXPECT_FALSE(SDLInput::isTextInputActive()) << "a press alone opens nothing";
    up(50, 30);
    EXPECT_TRUE(SDLInput::isTextInputActive());
    EXPECT_TRUE(ProbeEditBox::impl(b)->isEditing());
    // The box at (20, 20), 100 x 30, in a 240 x 120 window: 70 from the window's top.
    EXPECT_TRUE(view->getIMETextInputRect().equals(Rect(20, 70, 100, 30)));

    // Two letters and one backspace are three changes, which gives the three "changed" entries
    // below.
    type("h");
    type("i");
    key(SDLK_BACKSPACE);
    EXPECT_STREQ(b->getText(), "h");
    key(SDLK_RETURN);
    EXPECT_FALSE(SDLInput::isTextInputActive());
    EXPECT_FALSE(ProbeEditBox::impl(b)->isEditing());
    type("x");
    EXPECT_STREQ(b->getText(), "h") << "nothing after Return";
    EXPECT_EQ(events, (std::vector<std::string>{"began", "changed", "changed", "changed", "ended", "return"}));
    for (size_t i = 0; i < events.size(); ++i) {
        // The source is the box itself and the handler the 7 that box() registered, for each event
        // from "began" to "return".
        EXPECT_EQ(sources[i], b);
        EXPECT_EQ(handlers[i], 7);
    }

    // A tap elsewhere ends the editing and still reaches what it hits.
    events.clear();
    tap(50, 30);
    // This point is off the box, which ends at x = 120 and y = 50, and on the other widget. One
    // tap therefore has to do both things.
    tap(190, 70);
    EXPECT_EQ(events, (std::vector<std::string>{"began", "ended", "return"}));
    EXPECT_FALSE(SDLInput::isTextInputActive());
    EXPECT_EQ(otherTouches.size(), 2u) << "began and ended on the other widget";

    // Leaving the scene ends it too; a second handler releases the first.
    events.clear();
    tap(50, 30);
    // Replaced while the editing is open: the old handler must be released at once, and the
    // closing events still have to arrive.
    b->registerScriptEditBoxHandler(8);
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{7});
    b->removeFromParent();
    EXPECT_EQ(events, (std::vector<std::string>{"began", "ended", "return"}));
    EXPECT_FALSE(SDLInput::isTextInputActive());
}

TEST_F(GlEditBoxTest, CtrlVPastesOnceAndATooLongPasteIsRefused)
{
    // SDL keeps the clipboard in its video part, so without that the paste cannot be tried and the
    // test is skipped.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    ProbeEditBox* b = box();
    b->setMaxLength(6);
    b->setText("abc");
    tap(50, 30);
    // Drops the "began" of the tap, so that the list holds what the pastes cause and nothing else.
    events.clear();
    // 3 + 4 = 7 is over the limit of 6, while "def" below fills it exactly.
    ASSERT_EQ(SDL_SetClipboardText("defg"), 0) << SDL_GetError();
    key(SDLK_v, KMOD_LCTRL);
    EXPECT_STREQ(b->getText(), "abc");
    EXPECT_TRUE(events.empty()) << "a refused paste changes nothing";
    ASSERT_EQ(SDL_SetClipboardText("def"), 0);
    key(SDLK_v, KMOD_LCTRL);
    EXPECT_STREQ(b->getText(), "abcdef");
    // One event for three letters shows that the text came in as a whole, and once, not also as a
    // typed v.
    EXPECT_EQ(events, std::vector<std::string>{"changed"}) << "one replacement";
    // Ends the editing while SDL video is still up.
    key(SDLK_RETURN);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(GlEditBoxTest, DestroyedWhileEditing)
{
    // Dropped without ever leaving a scene: no events from a box being destroyed, and nothing of
    // it left listening for keys or touches.
    {
        EditBox* b = EditBox::create(Size(100, 30), kBlue);
        ASSERT_NE(b, nullptr);
        b->registerScriptEditBoxHandler(9);
        // Called directly, because a box that is in no scene cannot be reached by a touch.
        b->touchDownAction(b, ui::Widget::TouchEventType::ENDED);
        ASSERT_TRUE(SDLInput::isTextInputActive());
        type("a");
    }
    frame(); // drains the pool: the box is gone
    EXPECT_FALSE(SDLInput::isTextInputActive());
    // No "ended" and no "return": the destructor closes the input silently, since a script must
    // not be handed a box that is going away.
    EXPECT_EQ(events, (std::vector<std::string>{"began", "changed"}));
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{9});
    type("b");
    key(SDLK_BACKSPACE);
    key(SDLK_RETURN);
    // Letters, keys and a tap on the old spot all find no listener, so the count stays at the two
    // events from before.
    tap(50, 30);
    EXPECT_EQ(events.size(), 2u);

    // A script that drops the box when the editing ends.
    events.clear();
    ProbeEditBox* b = box();
    // Replaces the hook from SetUp, so sources and handlers are not noted from here on. It holds
    // the local b by reference, so the editing has to be over before the test returns.
    engine->onEvent = [&](ScriptEvent* event) {
        if (event->type != kCommonEvent)
            return;
        auto* data = static_cast<CommonScriptEventData*>(event->data);
        events.push_back(data->name);
        // Removing the box in the middle of its own closing starts a second closing from inside
        // the first; each event must still come once.
        if (events.back() == "ended")
            b->removeFromParent();
    };
    tap(50, 30);
    key(SDLK_RETURN);
    // Drains the pool, so a box that the removal released is freed here and not at some later
    // point.
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"began", "ended", "return"}));
    EXPECT_FALSE(SDLInput::isTextInputActive());
}

TEST_F(GlEditBoxTest, TextAndCaretAreDrawn)
{
    ProbeEditBox* b = box();
    b->setText("WW");
    b->setFontColor(Color3B::WHITE);
    // The limits leave room for smoothed glyph edges and still keep white and the blue background
    // apart.
    auto white = [](const std::vector<unsigned char>& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    auto blue = [](const std::vector<unsigned char>& p) { return p[0] < 40 && p[1] < 40 && p[2] > 200; };
    // White pixels of the text, and the caret's column, in the box's middle rows.
    const float textWidth = ProbeEditBox::impl(b)->getLabel()->getContentSize().width;
    // An empty or tiny label would make the pixel counts below meaningless.
    ASSERT_GT(textWidth, 10);
    // The box starts at 20, the text 5 further in, and the caret stands just behind the text: a
    // text 30 wide gives column 57.
    const int caretX = static_cast<int>(20 + 5 + textWidth + 2);
    auto textPixels = [&] {
        int count = 0;
        for (int y = 25; y < 45; ++y)
            for (int x = 25; x < static_cast<int>(25 + textWidth); ++x)
                count += white(pixelFromBottom(x, y));
        return count;
    };
    // Rows 28 to 41 are 14 in all, so a full count means an unbroken caret and zero means none.
    auto caretRows = [&] {
        int count = 0;
        for (int y = 28; y < 42; ++y)
            count += white(pixelFromBottom(caretX, y));
        return count;
    };

    frame();
    EXPECT_GT(textPixels(), 20) << "the text is shown before editing";
    EXPECT_EQ(caretRows(), 0);
    // Blue in the caret's column before editing shows that white found there later is the caret
    // and not a glyph.
    EXPECT_TRUE(blue(pixelFromBottom(caretX, 35)));

    tap(50, 30);
    frame();
    EXPECT_GT(textPixels(), 20) << "and while editing";
    EXPECT_EQ(caretRows(), 14) << "the caret stands after the text";

    key(SDLK_RETURN);
    frame();
    EXPECT_EQ(caretRows(), 0);
    EXPECT_TRUE(blue(pixelFromBottom(caretX, 35)));
    // x = 115 is 5 from the right edge at 120, far from the text, so the background picture is
    // stretched over the whole width.
    EXPECT_TRUE(blue(pixelFromBottom(115, 35))) << "the background fills the box";
}

TEST_F(GlEditBoxTest, SettingsReachTheFieldOnceComplete)
{
    struct Case
    {
        const char* name;
        std::function<void(EditBox*)> act;
        std::string font;
        float size;
        std::string placeholderFont;
        float placeholderSize;
    };
    // A font reaches the label when both its name and its size are known, in either order. Until
    // then the label keeps its defaults, sans-serif at 20 for a box 30 high, and the two labels do
    // not affect each other.
    const Case cases[] = {
        {"a name alone waits for a size", [](EditBox* b) { b->setFontName("DejaVu Serif"); }, "sans-serif", 20,
         "sans-serif", 20},
        {"a later size applies the stored name",
         [](EditBox* b) {
             b->setFontName("DejaVu Serif");
             // The size completes the pair, so the name stored one line earlier takes effect now;
             // the placeholder keeps its default.
             b->setFontSize(25);
         },
         "DejaVu Serif", 25, "sans-serif", 20},
        {"a placeholder size alone waits for a name", [](EditBox* b) { b->setPlaceholderFontSize(18); }, "sans-serif",
         20, "sans-serif", 20},
        {"a later placeholder name applies the stored size",
         [](EditBox* b) {
             // The same rule from the other side: here the size waits and the name completes the
             // pair.
             b->setPlaceholderFontSize(18);
             b->setPlaceholderFontName("DejaVu Serif");
         },
         "sans-serif", 20, "DejaVu Serif", 18},
        {"both at once", [](EditBox* b) { b->setFont("DejaVu Sans Mono", 12); }, "DejaVu Sans Mono", 12, "sans-serif",
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        ProbeEditBox* b = box();
        c.act(b);
        EditBoxImplLinux* impl = ProbeEditBox::impl(b);
        EXPECT_EQ(impl->getLabel()->getSystemFontName(), c.font);
        EXPECT_EQ(impl->getLabel()->getSystemFontSize(), c.size);
        EXPECT_EQ(impl->getPlaceholderLabel()->getSystemFontName(), c.placeholderFont);
        EXPECT_EQ(impl->getPlaceholderLabel()->getSystemFontSize(), c.placeholderSize);
    }

    // A press that is cancelled off the box opens nothing.
    scene->removeAllChildren();
    ProbeEditBox* b = box();
    down(50, 30);
    // (200, 100) is off the box, so the release that follows is not a tap on it.
    move(200, 100);
    up(200, 100);
    EXPECT_FALSE(ProbeEditBox::impl(b)->isEditing());
    EXPECT_FALSE(SDLInput::isTextInputActive());
    EXPECT_STREQ(b->getText(), "") << "no text set: the field's empty text";
}

TEST_F(GlEditBoxTest, KeyboardCoveringTheFieldAsksToMoveTheView)
{
    // The box's bottom is at 20; a field counts as covered 4 points early.
    ProbeEditBox* b = box();
    // Swapped in before the first notification, so that no request to move goes to the old field.
    MoveRecordingImpl* impl = ProbeEditBox::recordMoves(b);
    IMEDispatcher* ime = IMEDispatcher::sharedDispatcher();
    IMEKeyboardNotificationInfo low;
    // The keyboard's top is at 10. With the 4 points of margin it reaches 14, still below the
    // box's bottom at 20.
    low.end = Rect(0, 0, 240, 10);
    low.duration = 0.25f;
    ime->dispatchKeyboardWillShow(low);
    EXPECT_TRUE(impl->moves.empty()) << "a keyboard 10 below the field covers nothing";

    IMEKeyboardNotificationInfo high;
    // Now the top is at 40, which is 20 above the box's bottom; with the margin of 4 the view has
    // to move by 24.
    high.end = Rect(0, 0, 240, 40);
    ime->dispatchKeyboardWillShow(high);
    ime->dispatchKeyboardDidShow(high);
    ime->dispatchKeyboardWillHide(high);
    ime->dispatchKeyboardDidHide(high);
    // Four notifications but two moves, up by 24 and back by the same amount, so the view ends
    // where it started.
    EXPECT_EQ(impl->moves, (std::vector<float>{24, -24}));
}

} // namespace
