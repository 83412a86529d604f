/*
 * Checks how rich text breaks its elements into lines, where it places the resulting nodes and
 * when it rebuilds them. Tests push text runs, images or custom nodes into a probe subclass and
 * run a frame, because the layout happens there and not in the push; then they read the nodes back
 * from the protected container. There are two size modes: with a set size the width decides the
 * wrapping, and otherwise everything goes on one line, which then sets the widget's size. Custom
 * nodes of known size keep the position checks independent of font metrics.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui/UiTestSupport.h"

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "support/LogCapture.h"
#include "ui/RichText.h"

using namespace kite;
using kite::ui::RichElementCustomNode;
using kite::ui::RichElementImage;
using kite::ui::RichElementText;
using kite::ui::RichText;

namespace {

// Runs and textWidth() share this font and the size 20. If either differed, the measured widths
// would no longer predict where a run is cut.
const std::string kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kUi = std::string(KITE_TEST_FIXTURES) + "/ui/";

// Reaches the container of the laid-out nodes, the rich text's one protected child.
class ProbeRichText : public RichText
{
public:
    static ProbeRichText* create()
    {
        return ktCreate(new ProbeRichText(), [](ProbeRichText* made) { return made->init(); });
    }
    Node* container() { return _protectedChildren.at(0); }
    // The laid-out nodes, top line first, left to right.
    std::vector<Node*> laidOut()
    {
        std::vector<Node*> nodes(container()->getChildren().begin(), container()->getChildren().end());
        // y points up, so the larger y is the higher line. Nodes of one line share the same y,
        // since they stand on a common bottom edge, and are then ordered by x.
        std::stable_sort(nodes.begin(), nodes.end(), [](Node* a, Node* b) {
            if (a->getPositionY() != b->getPositionY())
                return a->getPositionY() > b->getPositionY();
            return a->getPositionX() < b->getPositionX();
        });
        return nodes;
    }
    std::vector<std::string> strings()
    {
        std::vector<std::string> out;
        for (Node* node : laidOut()) {
            auto* label = dynamic_cast<Label*>(node);
            // Anything that is not a label, such as an image or a custom node, shows up as a
            // placeholder, so its place in the order can still be checked.
            out.push_back(label ? label->getString() : "<node>");
        }
        return out;
    }
};

Node* box(float width, float height)
{
    Node* node = Node::create();
    node->setContentSize(Size(width, height));
    return node;
}

float textWidth(const std::string& text, float size = 20.f)
{
    return Label::createWithTTF(text, kFont, size)->getContentSize().width;
}

class GlRichTextTest : public test::UiSceneFixture
{
protected:
    GlRichTextTest() : UiSceneFixture("rich-text", 240, 160) {}

    ProbeRichText* fixed(float width, float height)
    {
        ProbeRichText* text = ProbeRichText::create();
        // Turns off the mode in which the content decides the size, so that the size set next acts
        // as the wrapping width.
        text->ignoreContentAdaptWithSize(false);
        text->setContentSize(Size(width, height));
        scene->addChild(text);
        return text;
    }
    RichElementText* run(const std::string& text)
    {
        return RichElementText::create(0, Color3B::WHITE, 255, text, kFont, 20.f);
    }
};

TEST_F(GlRichTextTest, CutsARunInProportionToWhatFits)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    // Each run is laid out in a widget two thirds as wide as the run: 10 × 2/3 → 6 characters.
    const Case cases[] = {
        {"ASCII", "abcdefghij", {"abcdef", "ghij"}},
        {"two-byte characters",
         "\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xAB\xC3\xA0\xC3\xA2\xC3\xAE\xC3\xAF\xC3\xB4\xC3\xBB",
         {"\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xAB\xC3\xA0\xC3\xA2", "\xC3\xAE\xC3\xAF\xC3\xB4\xC3\xBB"}},
        {"three-byte characters",
         "\xE2\x82\xAC\xE2\x86\x92\xE2\x88\x91\xE2\x82\xAC\xE2\x86\x92\xE2\x88\x91"
         "\xE2\x82\xAC\xE2\x86\x92\xE2\x88\x91\xE2\x82\xAC",
         {"\xE2\x82\xAC\xE2\x86\x92\xE2\x88\x91\xE2\x82\xAC\xE2\x86\x92\xE2\x88\x91",
          "\xE2\x82\xAC\xE2\x86\x92\xE2\x88\x91\xE2\x82\xAC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0.666 is just under two thirds, so 10 × 0.666 = 6.66 leaves room for six whole
        // characters.
        ProbeRichText* text = fixed(textWidth(c.text) * 0.666f, 100);
        text->pushBackElement(run(c.text));
        director->mainLoop();
        EXPECT_EQ(text->strings(), c.lines);
        text->removeFromParent();
    }
}

TEST_F(GlRichTextTest, LinesStandOnTheirBottomEdgesWithVerticalSpace)
{
    ProbeRichText* text = fixed(100, 100);
    text->setVerticalSpace(5);
    Node* first = box(60, 20);
    Node* second = box(60, 30);
    Node* third = box(30, 10);
    text->pushBackElement(RichElementCustomNode::create(0, Color3B::WHITE, 255, first));
    text->pushBackElement(RichElementCustomNode::create(1, Color3B::WHITE, 255, second));
    text->pushBackElement(RichElementCustomNode::create(2, Color3B::WHITE, 255, third));
    director->mainLoop();
    // Lines are placed from the top of the 100-point height, each taking the vertical space plus
    // its tallest node. The first ends at 100 - 5 - 20 = 75 and the second at 75 - 5 - 30 = 40.
    // The second box starts a new line because 60 + 60 exceeds 100, while 60 + 30 still fits.
    EXPECT_TRUE(first->getPosition().equals(Vec2(0, 75)));
    EXPECT_TRUE(second->getPosition().equals(Vec2(0, 40)));
    EXPECT_TRUE(third->getPosition().equals(Vec2(60, 40))) << "the third fits beside the second";
    EXPECT_EQ(text->container()->getContentSize(), Size(100, 100));
}

TEST_F(GlRichTextTest, WideNodesStandAloneAndPushTheNextRunDown)
{
    // An image wider than the line as first element: an empty first line, still spaced.
    ProbeRichText* text = fixed(150, 100);
    text->setVerticalSpace(5);
    text->pushBackElement(RichElementImage::create(0, Color3B::WHITE, 255, kUi + "bar-200x20.png"));
    text->pushBackElement(run("ab"));
    director->mainLoop();
    const auto nodes = text->laidOut();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_TRUE(nodes[0]->getPosition().equals(Vec2(0, 100 - 5 - 20 - 5))) << "line 2, after an empty line";
    // The image already overfills its line, so no room is left beside it and the run moves down
    // uncut.
    EXPECT_EQ(text->strings()[1], "ab") << "the run after it starts a new line whole";
    EXPECT_FLOAT_EQ(nodes[1]->getPositionX(), 0.f);
    EXPECT_LT(nodes[1]->getPositionY(), nodes[0]->getPositionY());
}

TEST_F(GlRichTextTest, NarrowerThanOneCharacterStillPlacesOnePerLine)
{
    // No character fits in a width of 1, yet each line must take at least one for the run to be
    // used up. The second run also begins on its own line and does not join the "c".
    ProbeRichText* text = fixed(1, 100);
    text->pushBackElement(run("abc"));
    text->pushBackElement(run("d"));
    director->mainLoop();
    EXPECT_EQ(text->strings(), (std::vector<std::string>{"a", "b", "c", "d"}));
    const auto nodes = text->laidOut();
    for (size_t i = 1; i < nodes.size(); ++i)
        EXPECT_LT(nodes[i]->getPositionY(), nodes[i - 1]->getPositionY()) << "one line each";
}

TEST_F(GlRichTextTest, AnImageThatCannotLoadIsSkippedWithALogLine)
{
    test::LogCapture log;
    ProbeRichText* text = fixed(200, 100);
    text->pushBackElement(run("a"));
    text->pushBackElement(RichElementImage::create(0, Color3B::WHITE, 255, kUi + "no-such-picture.png"));
    text->pushBackElement(run("b"));
    director->mainLoop();
    // The failed image leaves no node and no gap in the order: a placeholder would appear between
    // the two runs otherwise.
    EXPECT_EQ(text->strings(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(log.contains("no-such-picture.png"));
}

TEST_F(GlRichTextTest, RebuildsOncePerChangeOfElementsOrSizeMode)
{
    ProbeRichText* text = fixed(200, 100);
    RichElementText* first = run("one");
    text->pushBackElement(first);
    // A rebuild makes new nodes: marks left on the laid-out nodes tell whether one ran.
    auto rebuilt = [&] {
        director->mainLoop();
        bool fresh = false;
        for (Node* node : text->laidOut()) {
            fresh = fresh || node->getTag() != 42;
            node->setTag(42);
        }
        return fresh;
    };
    EXPECT_TRUE(rebuilt());
    EXPECT_FALSE(rebuilt()) << "a draw alone rebuilds nothing";

    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool rebuilds;
    };
    // The cases share one widget and depend on their order. The elements go from "one" to "one,
    // two", then "zero, one, two", back to "one, two" and finally to "two", which is what is
    // checked after the loop.
    const Case cases[] = {
        {"push back", [&] { text->pushBackElement(run("two")); }, true},
        {"insert at the front", [&] { text->insertElement(run("zero"), 0); }, true},
        {"remove by index", [&] { text->removeElement(0); }, true},
        {"remove by object", [&] { text->removeElement(first); }, true},
        {"vertical space", [&] { text->setVerticalSpace(8); }, false},
        {"size alone", [&] { text->setContentSize(Size(180, 90)); }, false},
        {"size mode", [&] { text->ignoreContentAdaptWithSize(true); }, true},
        {"same size mode", [&] { text->ignoreContentAdaptWithSize(true); }, false},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(rebuilt(), c.rebuilds) << c.name;
        // A second frame without a change must find the marks in place, which shows that the
        // request to rebuild was cleared.
        EXPECT_FALSE(rebuilt()) << c.name << ": only once";
    }
    EXPECT_EQ(text->strings(), (std::vector<std::string>{"two"}));
    EXPECT_EQ(text->getContentSize(), text->laidOut().front()->getContentSize()) << "one line sets the size";

    // Out of range: refused, logged.
    test::LogCapture log;
    // One element is left at this point, so 5 and -1 are both out of range. Each call logs one
    // line and asks for no rebuild.
    text->insertElement(run("x"), 5);
    text->removeElement(-1);
    EXPECT_FALSE(rebuilt());
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(GlRichTextTest, IgnoreSizeLaysOutOneLineAndTakesItsSize)
{
    ProbeRichText* text = ProbeRichText::create();
    scene->addChild(text);
    // No size mode is set here: a new rich text takes its size from its content, and without
    // elements that is zero.
    director->mainLoop();
    EXPECT_EQ(text->getContentSize(), Size::ZERO) << "empty";

    Node* node = box(30, 40);
    text->pushBackElement(run("abcdefghij"));
    text->pushBackElement(RichElementCustomNode::create(0, Color3B(255, 0, 0), 128, node));
    director->mainLoop();
    const float width = textWidth("abcdefghij");
    EXPECT_EQ(text->strings(), (std::vector<std::string>{"abcdefghij", "<node>"}));
    // The node starts where the text ends and stands on the same bottom edge, at y 0.
    EXPECT_TRUE(node->getPosition().equals(Vec2(width, 0)));
    // The element's colour and opacity are applied to the caller's own node when it is laid out.
    EXPECT_EQ(node->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(node->getOpacity(), 128);
    // The widths add up, while the height is that of the tallest node, the 40-point box.
    EXPECT_FLOAT_EQ(text->getContentSize().width, width + 30);
    EXPECT_FLOAT_EQ(text->getContentSize().height, 40);
    EXPECT_EQ(text->getDescription(), "RichText");
}

} // namespace
