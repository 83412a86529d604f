/*
 * Checks how a Layout hands out layout parameters, clones itself, draws its background and clips
 * its children by stencil or scissor. The drawing tests build a small tree under the fixture's
 * scene, run director->mainLoop() and then read single pixels back as colour names; the others
 * query the nodes without drawing a frame. Pixels hold the result of the last frame, so a change
 * to the tree needs another mainLoop() before it is probed. The clipping tests use blocks larger
 * than the clip, so that a clip which fails shows as colour where black is expected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/LayerColor.h"
#include "2d/LayerGradient.h"
#include "renderer/GLStateCache.h"
#include "support/LogCapture.h"
#include "ui/HBox.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/RelativeLayoutParameter.h"
#include "ui/UiTestSupport.h"
#include "ui/VBox.h"

using namespace kite;
using namespace kite::ui;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 320;

class GlLayoutTest : public test::UiSceneFixture
{
protected:
    GlLayoutTest() : UiSceneFixture("layout", kWidth, kHeight) {}

    // Builds a layout that already clips when it joins its parent. The position is in the parent's
    // space, so nested calls add up: one at (60, 60) inside one at (20, 20) starts at (80, 80) in
    // the window.
    Layout* clippingLayout(Node* parent, Layout::ClippingType type, const Vec2& at, const Size& size)
    {
        Layout* layout = Layout::create();
        layout->setContentSize(size);
        layout->setPosition(at);
        layout->setClippingType(type);
        layout->setClippingEnabled(true);
        parent->addChild(layout);
        return layout;
    }
    // A colour block with its corner at (x, y) in its parent's space.
    LayerColor* block(Node* parent, const Color4B& color, float x, float y, float width, float height)
    {
        LayerColor* layer = LayerColor::create(color, width, height);
        layer->setPosition(Vec2(x, y));
        parent->addChild(layer);
        return layer;
    }
    // Names the pixel at (x, y), counted from the bottom left. A channel counts as full above 200
    // and as empty below 50, which leaves room for small rendering differences; a half-lit red
    // such as (128, 0, 0) fits no case and gives "other", so a blend cannot pass for a pure
    // colour.
    std::string colourAt(int x, int y)
    {
        const std::vector<unsigned char> p = pixelFromBottom(x, y);
        if (p[0] > 200 && p[1] < 50 && p[2] < 50)
            return "red";
        if (p[0] < 50 && p[1] > 200 && p[2] < 50)
            return "green";
        if (p[0] < 50 && p[1] < 50 && p[2] > 200)
            return "blue";
        if (p[0] < 50 && p[1] < 50 && p[2] < 50)
            return "black";
        return "other";
    }

    const Color4B red{255, 0, 0, 255};
    const Color4B green{0, 255, 0, 255};
    const Color4B blue{0, 0, 255, 255};
};

TEST_F(GlLayoutTest, NewLayoutDefaults)
{
    Layout* layout = Layout::create();
    EXPECT_EQ(layout->getContentSize(), Size::ZERO);
    EXPECT_FLOAT_EQ(layout->getAnchorPoint().x, 0.f);
    EXPECT_FLOAT_EQ(layout->getAnchorPoint().y, 0.f);
    EXPECT_FALSE(layout->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(layout->getLayoutType(), Layout::Type::ABSOLUTE);
    EXPECT_FALSE(layout->isClippingEnabled());
    EXPECT_EQ(layout->getClippingType(), Layout::ClippingType::STENCIL);
    EXPECT_EQ(layout->getBackGroundColorType(), Layout::BackGroundColorType::NONE);
    // Background nodes are looked up by tag -1 in the tests below, so null here means that a new
    // layout has made none.
    EXPECT_EQ(layout->getProtectedChildByTag(-1), nullptr);
    EXPECT_EQ(layout->getDescription(), "Layout");
}

TEST_F(GlLayoutTest, ChildrenGetTheParametersTheLayoutTypeNeeds)
{
    VBox* box = VBox::create();
    Widget* child = Widget::create();
    // The child sets no parameter of its own, so the one read next was supplied by the box.
    box->addChild(child);
    auto* linear = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
    ASSERT_NE(linear, nullptr);
    // The type changes after the child was added, so children already present must be given the
    // new kind of parameter too.
    box->setLayoutType(Layout::Type::RELATIVE);
    EXPECT_NE(dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()), nullptr);
    // The linear one stays in the table and is current again once set.
    child->setLayoutParameter(linear);
    // Compares pointers: the very same object has to come back, not an equal copy.
    EXPECT_EQ(child->getLayoutParameter(), linear);
}

TEST_F(GlLayoutTest, CloneOfABoxIsALayoutOfTheSameType)
{
    HBox* box = HBox::create(Size(50, 60));
    box->setClippingEnabled(true);
    box->setClippingType(Layout::ClippingType::SCISSOR);
    box->setLoopFocus(true);
    box->addChild(Widget::create());
    Widget* copy = box->clone();
    ASSERT_NE(copy, nullptr);
    // The copy of an HBox is a plain Layout whose type is HORIZONTAL, so code that casts a clone
    // back to HBox gets null.
    EXPECT_EQ(dynamic_cast<HBox*>(copy), nullptr);
    auto* layout = dynamic_cast<Layout*>(copy);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getLayoutType(), Layout::Type::HORIZONTAL);
    EXPECT_EQ(layout->getContentSize(), Size(50, 60));
    EXPECT_TRUE(layout->isClippingEnabled());
    EXPECT_EQ(layout->getClippingType(), Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(layout->isLoopFocus());
    EXPECT_EQ(layout->getChildrenCount(), 1);
}

TEST_F(GlLayoutTest, GradientBackgroundTakesTheValuesSetBeforeAndGoesWithNone)
{
    Layout* layout = Layout::create();
    layout->setContentSize(Size(40, 30));
    // Colours, opacity and direction are set while no gradient node exists; the layout has to
    // remember them and apply them when the type is set to GRADIENT.
    layout->setBackGroundColor(Color3B(10, 20, 30), Color3B(40, 50, 60));
    layout->setBackGroundColorOpacity(128);
    layout->setBackGroundColorVector(Vec2(1, 0));
    layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    auto* gradient = dynamic_cast<LayerGradient*>(layout->getProtectedChildByTag(-1));
    ASSERT_NE(gradient, nullptr);
    // One below the background image's order of -1, so the colour lies under the image.
    EXPECT_EQ(gradient->getLocalZOrder(), -2);
    EXPECT_EQ(gradient->getStartColor(), Color3B(10, 20, 30));
    EXPECT_EQ(gradient->getEndColor(), Color3B(40, 50, 60));
    EXPECT_EQ(gradient->getOpacity(), 128);
    EXPECT_FLOAT_EQ(gradient->getVector().x, 1.f);
    EXPECT_EQ(gradient->getContentSize(), Size(40, 30));
    layout->setContentSize(Size(80, 90));
    EXPECT_EQ(gradient->getContentSize(), Size(80, 90));
    layout->setBackGroundColorType(Layout::BackGroundColorType::NONE);
    EXPECT_EQ(layout->getProtectedChildByTag(-1), nullptr);
}

TEST_F(GlLayoutTest, SolidBackgroundDrawsBehindTheChildren)
{
    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 100));
    layout->setPosition(Vec2(10, 10));
    layout->setBackGroundColor(Color3B(0, 0, 255));
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    // In the window the layout covers 10 to 110 on both axes and the block 60 to 110. So (30, 30)
    // meets only the background, (80, 80) meets both, and red there shows that the child is on
    // top.
    block(layout, red, 50, 50, 50, 50);
    scene->addChild(layout);
    director->mainLoop();
    EXPECT_EQ(colourAt(30, 30), "blue");
    EXPECT_EQ(colourAt(80, 80), "red");
    EXPECT_EQ(colourAt(150, 150), "black");
}

const std::string kUi = std::string(KITE_TEST_FIXTURES) + "/ui/";

TEST_F(GlLayoutTest, BackgroundImageIsCentredAndStretchedWhenNineSliced)
{
    Layout* layout = Layout::create();
    layout->setContentSize(Size(200, 100));
    layout->setPosition(Vec2(20, 20));
    layout->setBackGroundImage(kUi + "solid-100x40.png");
    EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size(100, 40));
    scene->addChild(layout);
    director->mainLoop();
    // Unsliced: its own 100 × 40, centred at (120, 70).
    EXPECT_EQ(colourAt(120, 70), "blue");
    EXPECT_EQ(colourAt(80, 70), "blue");
    // The image spans x 70 to 170 and y 50 to 90. This point and the next lie outside it but still
    // inside the layout, which rules out stretching.
    EXPECT_EQ(colourAt(60, 70), "black");
    EXPECT_EQ(colourAt(120, 100), "black");

    // Nine-sliced, the image takes the layout's size from the next size change on.
    layout->setBackGroundImageScale9Enabled(true);
    // The size equals the current one; the call is there to pass it on to the image, so the setter
    // must not skip equal values.
    layout->setContentSize(Size(200, 100));
    director->mainLoop();
    EXPECT_EQ(colourAt(30, 30), "blue");
    EXPECT_EQ(colourAt(210, 110), "blue");
    EXPECT_EQ(colourAt(230, 70), "black");

    // The layout now spans x 20 to 120 and y 20 to 70. The point (170, 60) was covered at the old
    // size, so black there shows that the image shrank as well.
    layout->setContentSize(Size(100, 50));
    director->mainLoop();
    EXPECT_EQ(colourAt(110, 60), "blue");
    EXPECT_EQ(colourAt(170, 60), "black");

    layout->removeBackGroundImage();
    EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size::ZERO);
    director->mainLoop();
    EXPECT_EQ(colourAt(50, 50), "black");
}

TEST_F(GlLayoutTest, NineSlicingBeforeAnyImageMakesAnEmptyImageNode)
{
    Layout* layout = Layout::create();
    layout->setContentSize(Size(50, 50));
    layout->setBackGroundImageScale9Enabled(true);
    Node* image = layout->getProtectedChildByTag(-1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getLocalZOrder(), -1);
    EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size::ZERO);
    // The node keeps a zero size although the layout is 50 × 50, as there is no texture to show
    // yet.
    EXPECT_EQ(image->getContentSize(), Size::ZERO);
}

struct ClipRectCase
{
    // Position of the inner layout in the outer one's space, while the expected rectangle is in
    // window coordinates.
    Vec2 innerAt;
    Rect expected;
};

TEST_F(GlLayoutTest, NestedClippingRectsIntersect)
{
    // The outer box covers x 10 to 210 and y 20 to 220. In the first row the inner one starts at
    // (160, 170) and would reach (260, 270), so 50 × 50 is left. In the second it starts at (-40,
    // -30) and ends at (60, 70), so the result starts at the outer corner. The third fits whole.
    const std::vector<ClipRectCase> cases = {
        {Vec2(150, 150), Rect(160, 170, 50, 50)},
        {Vec2(-50, -50), Rect(10, 20, 50, 50)},
        {Vec2(20, 30), Rect(30, 50, 100, 100)},
    };
    for (const ClipRectCase& row : cases) {
        SCOPED_TRACE(row.innerAt.x);
        Layout* outer = clippingLayout(scene, Layout::ClippingType::SCISSOR, Vec2(10, 20), Size(200, 200));
        Layout* inner = clippingLayout(outer, Layout::ClippingType::SCISSOR, row.innerAt, Size(100, 100));
        // No frame has been drawn, so the rectangle must be worked out on request, with the outer
        // clip included.
        const Rect& rect = inner->getClippingRect();
        EXPECT_FLOAT_EQ(rect.origin.x, row.expected.origin.x);
        EXPECT_FLOAT_EQ(rect.origin.y, row.expected.origin.y);
        EXPECT_FLOAT_EQ(rect.size.width, row.expected.size.width);
        EXPECT_FLOAT_EQ(rect.size.height, row.expected.size.height);
        scene->removeChild(outer);
    }
}

TEST_F(GlLayoutTest, SwitchingToScissorDropsTheStencilAndKeepsClipping)
{
    Layout* layout = clippingLayout(scene, Layout::ClippingType::STENCIL, Vec2(50, 50), Size(100, 100));
    // Covers 0 to 300 in the window, while the layout covers 50 to 150. Without clipping, both
    // points expected to be black would be red.
    block(layout, red, -50, -50, 300, 300);
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    EXPECT_TRUE(layout->isClippingEnabled());
    director->mainLoop();
    EXPECT_EQ(colourAt(100, 100), "red");
    EXPECT_EQ(colourAt(30, 30), "black");
    EXPECT_EQ(colourAt(200, 200), "black");
}

TEST_F(GlLayoutTest, NestedStencilLayoutsDrawOnlyTheOverlapAndLeaveTheStencilAsFound)
{
    Layout* outer = clippingLayout(scene, Layout::ClippingType::STENCIL, Vec2(20, 20), Size(100, 100));
    Layout* inner = clippingLayout(outer, Layout::ClippingType::STENCIL, Vec2(60, 60), Size(100, 100));
    // The outer square covers 20 to 120 and the inner one 80 to 180, so they share 80 to 120. The
    // block spans the whole window, which leaves the two clips alone to decide where red shows.
    block(inner, red, -100, -100, 400, 400);
    // Drawn after both, outside either rectangle: no clipping may be left in force.
    block(scene, green, 200, 0, 120, 320);
    // Read before the frame, so that the comparison does not assume particular default values.
    const GL::StencilState before = GL::getStencilState();
    director->mainLoop();

    EXPECT_EQ(colourAt(100, 100), "red") << "inside both";
    EXPECT_EQ(colourAt(140, 140), "black") << "inside the inner rectangle only";
    EXPECT_EQ(colourAt(50, 50), "black") << "inside the outer rectangle only";
    EXPECT_EQ(colourAt(250, 100), "green");
    const GL::StencilState after = GL::getStencilState();
    EXPECT_EQ(after.enabled, before.enabled);
    EXPECT_EQ(after.func, before.func);
    EXPECT_EQ(after.writeMask, before.writeMask);
}

TEST_F(GlLayoutTest, StencilNestingDeeperThanTheBitsKeepsTheOuterClipsAndSaysSoOnce)
{
    // The depth depends on the GL context, so the nesting is sized from it at run time.
    const int bits = GL::getStencilBits();
    ASSERT_GT(bits, 0);
    test::LogCapture capture;
    // bits + 2 levels, each the same 100 × 100 square moved by 1: the deepest ones find no bit left.
    Node* parent = scene;
    // With 8 bits this makes 10 levels, the outermost from 100 to 200 and the deepest from 109 to
    // 209. The probe at (150, 150) is inside them all, so it stays red whether or not the deepest
    // levels clip.
    for (int level = 0; level < bits + 2; ++level)
        parent = clippingLayout(parent, Layout::ClippingType::STENCIL, level == 0 ? Vec2(100, 100) : Vec2(1, 1),
                                Size(100, 100));
    block(parent, red, -300, -300, 900, 900);
    block(scene, green, 0, 250, 320, 70);
    director->mainLoop();
    // The second frame goes over the limit again, so a count of one shows that the message repeats
    // neither per frame nor per level.
    director->mainLoop();

    EXPECT_EQ(colourAt(150, 150), "red");
    EXPECT_EQ(colourAt(50, 50), "black") << "the outer levels still clip";
    EXPECT_EQ(colourAt(150, 300), "green") << "a node after them is unclipped";
    int lines = 0;
    for (const std::string& line : capture.lines())
        lines += line.find("stencil") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(GL::getStencilState().enabled);
}

TEST_F(GlLayoutTest, NestedScissorLayoutGivesItsParentsBoxBack)
{
    Layout* outer = clippingLayout(scene, Layout::ClippingType::SCISSOR, Vec2(10, 20), Size(200, 200));
    Layout* inner = clippingLayout(outer, Layout::ClippingType::SCISSOR, Vec2(150, 150), Size(100, 100));
    // The inner box covers x 160 to 260 and y 170 to 270, the outer one x 10 to 210 and y 20 to
    // 220. Red may show only from (160, 170) to (210, 220).
    block(inner, red, 0, 0, 100, 100);
    // After the inner layout, still inside the outer one: clipped to the outer box.
    block(outer, green, 0, 0, 140, 400);
    // After both: unclipped.
    block(scene, blue, 260, 0, 60, 320);
    director->mainLoop();

    EXPECT_EQ(colourAt(180, 190), "red");
    EXPECT_EQ(colourAt(230, 190), "black") << "the inner layout's own rectangle, beyond the outer box";
    EXPECT_EQ(colourAt(100, 100), "green");
    EXPECT_EQ(colourAt(100, 250), "black") << "the outer box still clips after the inner layout";
    EXPECT_EQ(colourAt(280, 300), "blue");
    // A scissor test left on would also limit the next frame's glClear and leave old pixels
    // outside the box.
    EXPECT_FALSE(view->isScissorEnabled());
}

} // namespace
