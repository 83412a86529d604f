/*
 * Checks how a text field reacts to typing, deletion and direct text changes while a delegate may
 * refuse a request. Typed text goes through the shared IME dispatcher, so it reaches the field
 * only after a successful attach, and the delegate's log shows which questions came in which
 * order. The main test walks a table of cases; two more cover the colours with the placeholder and
 * the drawing veto. Keyboard state is shared between cases, so it is reset before a case and the
 * field is detached after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/LabelTestSupport.h"
#include "2d/TextFieldDelegate.h"
#include "2d/TextFieldTTF.h"
#include "platform/IMEDispatcher.h"
#include "platform/linux/sdl/SDLInput.h"
#include "renderer/Renderer.h"

using namespace kite;

namespace {

// Records what the field asks and vetoes what a case names.
class RecordingDelegate : public TextFieldDelegate
{
public:
    // Requests in the order they arrive, refused ones included; the visit question is left out.
    std::vector<std::string> log;
    // Compared with the whole logged text, so "insert ab" refuses that one insertion and nothing
    // else.
    std::vector<std::string> vetoes;

    bool onTextFieldAttachWithIME(TextFieldTTF*) override { return note("attach"); }
    bool onTextFieldDetachWithIME(TextFieldTTF*) override { return note("detach"); }
    bool onTextFieldInsertText(TextFieldTTF*, const char* text, size_t len) override
    {
        // The length bounds the copy, so the text need not end in a zero byte.
        return note("insert " + std::string(text, len));
    }
    // The suffix is the length in bytes, which tells a whole three-byte character ("/3") from a
    // single byte cut off its end.
    bool onTextFieldDeleteBackward(TextFieldTTF*, const char* text, size_t len) override
    {
        return note("delete " + std::string(text, len) + "/" + std::to_string(len));
    }
    // Asked while drawing, not editing, so it is answered without a log entry; true hides the
    // field.
    bool onVisit(TextFieldTTF*, Renderer*, const Mat4&, uint32_t) override { return vetoed("visit"); }

private:
    bool vetoed(const std::string& what) const
    {
        for (const auto& veto : vetoes)
            if (veto == what)
                return true;
        return false;
    }
    // Logs first and answers second, so a vetoed request still shows in the log. True means
    // refused.
    bool note(const std::string& what)
    {
        log.push_back(what);
        return vetoed(what);
    }
};

// One action on the field. The text matters for TYPE and SET; the other kinds leave it empty.
struct Step
{
    enum Kind
    {
        TYPE,
        BACKSPACE,
        SET,
        SECURE,
        PLAIN
    } kind;
    std::string text;
};

struct FieldCase
{
    const char* name;
    std::vector<std::string> vetoes;
    std::vector<Step> steps;
    std::string content;
    // What the label draws: the content, bullets in secure mode, or the placeholder when there is
    // no content.
    std::string shown;
    // Counts characters, not bytes: "ab" and the euro sign make 3, though they take 2 + 3 = 5
    // bytes and so show 5 bullets.
    int charCount;
    // State after the steps, not the result of the first attach: a return may have detached the
    // field since.
    bool attached;
    std::vector<std::string> log;
};

// The table compares the red channel alone; 127 against 255 is enough to tell the placeholder from
// typed text.
const Color4B kPlaceholderColour(127, 127, 127, 255);
const std::string kBullet = "\xE2\x80\xA2";
const std::string kEuro = "\xE2\x82\xAC";

class GlTextFieldTTFTest : public test::LabelFixture
{
protected:
    // The autorelease pool takes over the reference from new, so a caller must not release the
    // field.
    TextFieldTTF* makeField()
    {
        auto* field = new TextFieldTTF();
        field->initWithPlaceHolder("Name", "DejaVu Sans", 18);
        field->autorelease();
        return field;
    }
};

TEST_F(GlTextFieldTTFTest, EditingTable)
{
    using S = Step;
    // The logs start with "attach" because the loop attaches before the first step, also where
    // that attach is vetoed.
    const FieldCase cases[] = {
        // Two letters, a newline and two more: the first two go in, "\n" is offered, return detaches.
        {"text then return",
         {},
         {{S::TYPE, "ab\ncd"}},
         "ab",
         "ab",
         2,
         false,
         {"attach", "insert ab", "insert \n", "detach"}},
        {"return alone", {}, {{S::TYPE, "\n"}}, "", "Name", 0, false, {"attach", "insert \n", "detach"}},
        // A veto of the text before the newline keeps the newline from being handled too.
        {"veto before newline", {"insert ab"}, {{S::TYPE, "ab\ncd"}}, "", "Name", 0, true, {"attach", "insert ab"}},
        {"veto the newline",
         {"insert \n"},
         {{S::TYPE, "ab\n"}},
         "ab",
         "ab",
         2,
         true,
         {"attach", "insert ab", "insert \n"}},
        {"veto the detach",
         {"detach"},
         {{S::TYPE, "x\n"}},
         "x",
         "x",
         1,
         true,
         {"attach", "insert x", "insert \n", "detach"}},
        // Secure mode shows one bullet a byte; the text stays what was typed.
        {"secure bullets",
         {},
         {{S::SECURE, ""}, {S::TYPE, "ab"}, {S::TYPE, kEuro}},
         "ab" + kEuro,
         kBullet + kBullet + kBullet + kBullet + kBullet,
         3,
         true,
         {"attach", "insert ab", "insert " + kEuro}},
        {"secure off and on",
         {},
         {{S::SECURE, ""}, {S::TYPE, "ab"}, {S::PLAIN, ""}},
         "ab",
         "ab",
         2,
         true,
         {"attach", "insert ab"}},
        {"secure back on",
         {},
         {{S::TYPE, "ab"}, {S::SECURE, ""}},
         "ab",
         kBullet + kBullet,
         2,
         true,
         {"attach", "insert ab"}},
        // Deleting the last character brings the placeholder back.
        {"delete the only character",
         {},
         {{S::TYPE, "a"}, {S::BACKSPACE, ""}},
         "",
         "Name",
         0,
         true,
         {"attach", "insert a", "delete a/1"}},
        // A three-byte character goes at once.
        {"delete a three-byte character",
         {},
         {{S::TYPE, "a" + kEuro}, {S::BACKSPACE, ""}},
         "a",
         "a",
         1,
         true,
         {"attach", "insert a" + kEuro, "delete " + kEuro + "/3"}},
        {"veto the delete",
         {"delete b/1"},
         {{S::TYPE, "ab"}, {S::BACKSPACE, ""}},
         "ab",
         "ab",
         2,
         true,
         {"attach", "insert ab", "delete b/1"}},
        {"delete on empty", {}, {{S::BACKSPACE, ""}}, "", "Name", 0, true, {"attach"}},
        {"set empty", {}, {{S::TYPE, "ab"}, {S::SET, ""}}, "", "Name", 0, true, {"attach", "insert ab"}},
        {"set text",
         {},
         {{S::SET, "h" + kEuro + "llo"}},
         "h" + kEuro + "llo",
         "h" + kEuro + "llo",
         5,
         true,
         {"attach"}},
        // A refused attach leaves nothing attached: typing goes nowhere.
        {"veto the attach", {"attach"}, {{S::TYPE, "ab"}}, "", "Name", 0, false, {"attach"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops keyboard state an earlier case may have left, or the check after the attach could
        // pass or fail for the wrong reason.
        SDLInput::reset();
        TextFieldTTF* field = makeField();
        RecordingDelegate delegate;
        delegate.vetoes = c.vetoes;
        field->setDelegate(&delegate);
        const bool attached = field->attachWithIME();
        EXPECT_EQ(SDLInput::isTextInputActive(), attached) << "the keyboard follows the attach";
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case S::TYPE:
                // Sent to the dispatcher and not to the field, so an unattached field gets
                // nothing, as "veto the attach" expects.
                IMEDispatcher::sharedDispatcher()->dispatchInsertText(step.text.c_str(), step.text.size());
                break;
            case S::BACKSPACE:
                IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
                break;
            case S::SET:
                // Bypasses the IME: the delegate is not asked and the log gains no entry.
                field->setString(step.text);
                break;
            case S::SECURE:
                field->setSecureTextEntry(true);
                break;
            case S::PLAIN:
                field->setSecureTextEntry(false);
                break;
            }
        }
        EXPECT_EQ(field->getString(), c.content);
        EXPECT_EQ(field->getContentText(), c.content);
        // The qualified call skips the field's own getString, which returns the content, and reads
        // the text on display.
        EXPECT_EQ(field->Label::getString(), c.shown);
        EXPECT_EQ(field->getCharCount(), c.charCount);
        EXPECT_EQ(field->getTextColor().r, c.content.empty() ? kPlaceholderColour.r : 255);
        EXPECT_EQ(SDLInput::isTextInputActive(), c.attached);
        // Compares the whole list, so a missing, extra or reordered question fails. It must come
        // before the detach below, which adds an entry of its own.
        EXPECT_EQ(delegate.log, c.log);
        // Leave the keyboard free for the next case whatever it vetoed.
        delegate.vetoes.clear();
        field->detachWithIME();
        // The delegate dies at the end of this pass while the pool may still hold the field, so
        // the pointer must not stay behind.
        field->setDelegate(nullptr);
    }
}

TEST_F(GlTextFieldTTFTest, ColoursAndThePlaceholder)
{
    TextFieldTTF* field = makeField();
    EXPECT_EQ(field->getPlaceHolder(), "Name");
    EXPECT_EQ(field->Label::getString(), "Name");
    EXPECT_EQ(field->getColorSpaceHolder().r, 127);
    // While the placeholder shows a text colour is only kept.
    field->setTextColor(Color4B::RED);
    // Still the placeholder's grey; red is stored and comes into use with the first text, two
    // lines down.
    EXPECT_EQ(field->getTextColor().r, 127);
    field->setString("typed");
    EXPECT_EQ(field->getTextColor().r, 255);
    EXPECT_EQ(field->getTextColor().g, 0);
    // A placeholder colour shows only while there is no text.
    field->setColorSpaceHolder(Color3B::BLUE);
    EXPECT_EQ(field->getTextColor().g, 0);
    // A Color3B carries no alpha, so the placeholder colour becomes opaque.
    EXPECT_EQ(field->getColorSpaceHolder().a, 255);
    field->setString("");
    // Clearing the text brings in the blue set while "typed" was showing; red would give 0 here.
    EXPECT_EQ(field->getTextColor().b, 255);
    field->setColorSpaceHolder(Color4B(1, 2, 3, 4));
    EXPECT_EQ(field->getTextColor().a, 4);
    field->setPlaceHolder("Other");
    EXPECT_EQ(field->Label::getString(), "Other");
    field->setString("x");
    field->setPlaceHolder("Third");
    // The new placeholder is stored but must not replace text that is there.
    EXPECT_EQ(field->Label::getString(), "x");
    // Without a delegate nothing is vetoed.
    EXPECT_TRUE(field->attachWithIME());
    EXPECT_TRUE(field->detachWithIME());
}

TEST_F(GlTextFieldTTFTest, TheDelegateMayHideTheField)
{
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    TextFieldTTF* field = makeField();
    field->setString("Shown");
    field->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    field->setPosition(10, 10);
    scene->addChild(field);
    RecordingDelegate delegate;
    field->setDelegate(&delegate);
    frame();
    // Read after a frame with the field visible, to prove that the zero below comes from the veto.
    const int64_t drawn = director->getRenderer()->getDrawnBatches();
    EXPECT_GT(drawn, 0);
    delegate.vetoes = {"visit"};
    frame();
    // The count covers the latest frame, not a running total, or it could not fall back to 0.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0);
    field->setDelegate(nullptr);
}

} // namespace
