/*
 * Draws labels of several kinds in a small headless view, reads the frame back and compares
 * pixels, ink bounds and the number of drawn batches with what the fixtures must give. A test
 * places nodes in the running scene, calls frame() and then probes single pixels with colourAt()
 * or the whole picture with ink(). Both see the last frame drawn, so a change to a label shows up
 * after another frame(). Nodes stay in the scene until removed, which is why tests that measure
 * ink or count batches clear away earlier labels first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "2d/Label.h"
#include "2d/LabelAtlas.h"
#include "2d/LabelTestSupport.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

using namespace kite;

namespace {

// Labels drawn into a 256 x 64 headless view and read back: one unit per pixel, origin bottom left.
class GlLabelDrawTest : public test::LabelFixture
{
protected:
    void SetUp() override
    {
        test::LabelFixture::SetUp();
        // A fatal assertion in the base SetUp leaves that function but not this one. Without the
        // check the lines below would run without a working director.
        if (HasFatalFailure())
            return;
        scene = Scene::create();
        director->runWithScene(scene);
    }
    void TearDown() override
    {
        // Tests may raise the content scale; it goes back to 1 while there is still a director to
        // take it.
        if (Director::peekInstance())
            director->setContentScaleFactor(1);
        test::LabelFixture::TearDown();
    }
    template <class T> T* place(T* node, float x, float y)
    {
        // With the anchor in the bottom left corner, x and y are the corner of the content box, so
        // pixel positions can be worked out by adding the offsets within the label.
        node->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        node->setPosition(x, y);
        scene->addChild(node);
        return node;
    }
    // Bounds of the pixels brighter than the threshold in any channel.
    Rect ink(int threshold = 60, std::vector<unsigned char>* pixels = nullptr)
    {
        // Four bytes per pixel, rows from the top down.
        std::vector<unsigned char> frame(256 * 64 * 4);
        EXPECT_TRUE(view->readPixelsTopDown(frame.data()));
        // The minima start past the view and the maxima before it, so the first bright pixel
        // replaces all four, and a maxX still at -1 means that there was none.
        int minX = 256, maxX = -1, minY = 64, maxY = -1;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 256; ++x) {
                const unsigned char* p = &frame[static_cast<size_t>((y * 256 + x) * 4)];
                if (std::max({p[0], p[1], p[2]}) > threshold) {
                    // Turns the row over to match scene coordinates: the top row, y = 0, becomes
                    // 63 and the bottom one becomes 0.
                    const int fromBottom = 63 - y;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, fromBottom);
                    maxY = std::max(maxY, fromBottom);
                }
            }
        // Copied before the test for an empty picture, so a caller gets the pixels even when
        // nothing was bright enough.
        if (pixels)
            *pixels = frame;
        if (maxX < 0)
            return Rect();
        // Both ends are lit pixels, hence the + 1: columns 20 to 29 make a width of 10.
        return Rect(static_cast<float>(minX), static_cast<float>(minY), static_cast<float>(maxX - minX + 1),
                    static_cast<float>(maxY - minY + 1));
    }
    ::testing::AssertionResult colourAt(int x, int y, int r, int g, int b, int tolerance = 8)
    {
        const std::vector<unsigned char> p = pixelFromBottom(x, y);
        // The tolerance is inclusive and applies to red, green and blue one by one. Alpha is not
        // compared.
        if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance)
            return ::testing::AssertionSuccess();
        // Cast to int, because a stream prints an unsigned char as a character.
        return ::testing::AssertionFailure() << "at (" << x << ", " << y << "): " << int(p[0]) << "," << int(p[1])
                                             << "," << int(p[2]) << " instead of " << r << "," << g << "," << b;
    }
    Scene* scene = nullptr;
    const std::string sans = test::fontFile("DejaVu Sans");
};

TEST_F(GlLabelDrawTest, BitmapLettersAreTheirBoxes)
{
    Label* label = place(Label::createWithBMFont(test::fontFixture("boxes.fnt"), "AB A"), 20, 20);
    frame();
    // A's box: 10 x 16 from y = 2 to 18 of the 20-high line.
    EXPECT_TRUE(colourAt(25, 30, 255, 255, 255));
    EXPECT_TRUE(colourAt(35, 30, 255, 255, 255));
    // The label stands at y = 20 and the box begins 2 above that, at 22, so row 21 is still inside
    // the line but under the letter.
    EXPECT_TRUE(colourAt(25, 21, 0, 0, 0)) << "below the box";
    EXPECT_TRUE(colourAt(42, 30, 0, 0, 0)) << "the space";
    EXPECT_TRUE(colourAt(50, 30, 255, 255, 255));
    EXPECT_TRUE(colourAt(60, 30, 0, 0, 0)) << "past the text";
    // The glyphs are white, so multiplying them by the label's colour gives that colour exactly.
    label->setColor(Color3B(255, 0, 0));
    frame();
    EXPECT_TRUE(colourAt(25, 30, 255, 0, 0));
    label->setOpacity(0);
    frame();
    EXPECT_TRUE(colourAt(25, 30, 0, 0, 0));
}

TEST_F(GlLabelDrawTest, TrueTypeInkStaysInsideTheContentBox)
{
    struct
    {
        const char* what;
        _ttfConfig config;
        float tolerance;
    } cases[] = {
        {"plain", _ttfConfig(sans.c_str(), 32), 1},
        // Distance-field cells sit half their margin right of the pen, and the box does not count
        // the last glyph's bearing: about two pixels at this scale.
        {"distance field", _ttfConfig(sans.c_str(), 32, GlyphCollection::DYNAMIC, nullptr, true), 2},
        {"outline", _ttfConfig(sans.c_str(), 32, GlyphCollection::DYNAMIC, nullptr, false, 2), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Label* label = place(Label::createWithTTF(c.config, "Hg"), 30, 10);
        ASSERT_NE(label, nullptr);
        frame();
        // The box is in the scene's coordinates, which are pixels here, so it can be compared with
        // the ink directly.
        const Rect box = label->getBoundingBox();
        const Rect drawn = ink();
        ASSERT_GT(drawn.size.width, 0) << "nothing drawn";
        EXPECT_GE(drawn.getMinX(), box.getMinX() - c.tolerance);
        EXPECT_LE(drawn.getMaxX(), box.getMaxX() + c.tolerance);
        EXPECT_GE(drawn.getMinY(), box.getMinY() - c.tolerance);
        EXPECT_LE(drawn.getMaxY(), box.getMaxY() + c.tolerance);
        // The checks above would also pass for a tiny blot inside the box. This one asks that the
        // ink fills more than 70 percent of the width.
        EXPECT_GT(drawn.size.width, box.size.width * 0.7f) << "the text spans its box";
        // ink() measures the whole view, so this label must be gone before the next one is drawn.
        label->removeFromParent();
    }
}

// Labels of one page, program and blend draw together, as sprites do. Each scene is drawn that way and
// again with every label given a program state of its own (same program), which draws each label by
// itself as before: the pixels must be the same.
TEST_F(GlLabelDrawTest, LabelsSharingAPageDrawTogetherWithTheSamePixels)
{
    struct Case
    {
        const char* name;
        std::function<void(Scene*)> build;
        int drawsTogether;
    };
    // A local copy, so that the lambda below can capture the path by value without capturing the
    // test object.
    const std::string font = sans;
    const auto ttf = [font](const char* text, float size) { return Label::createWithTTF(text, font, size); };
    const auto at = [](Scene* scene, Label* label, float x, float y) {
        label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        label->setPosition(x, y);
        scene->addChild(label);
        return label;
    };
    // The builders refer to the lambdas above and are run in the loop below, while those are still
    // in scope.
    const Case cases[] = {
        {"TrueType labels, coloured, faded, turned and scaled",
         [&](Scene* scene) {
             at(scene, ttf("Kite 0123", 16), 3, 40);
             at(scene, ttf("gypsy jQ", 16), 90, 36)->setColor(Color3B(255, 120, 0));
             at(scene, ttf("half", 16), 180, 40)->setOpacity(128);
             Label* turned = at(scene, ttf("turned", 16), 40, 4);
             turned->setRotation(12.5f);
             turned->setScale(1.3f, 0.8f);
             // Overlapping the one before: the order of the quads shows.
             at(scene, ttf("over", 16), 60, 8)->setColor(Color3B(0, 200, 255));
         },
         1},
        {"a letter moved on its own",
         [&](Scene* scene) {
             // This scene has a single label, so its batch count is 1 in both rounds; the pixels
             // are what it compares. Letters 2 and 4 are the first t and the second e.
             Label* label = at(scene, ttf("letters", 20), 20, 20);
             label->getLetter(2)->setPositionY(label->getLetter(2)->getPositionY() + 6);
             label->getLetter(4)->setRotation(30);
         },
         1},
        {"bitmap-font labels",
         [&](Scene* scene) {
             at(scene, Label::createWithBMFont(test::fontFixture("boxes.fnt"), "AB A"), 10, 10);
             at(scene, Label::createWithBMFont(test::fontFixture("boxes.fnt"), "BA"), 120, 30)
                 ->setColor(Color3B(40, 255, 90));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        c.build(scene);
        frame();
        // The first scene has five labels and must come out as one batch here, then as five in the
        // second round.
        EXPECT_EQ(director->getRenderer()->getDrawnBatches(), c.drawsTogether);
        std::vector<unsigned char> together;
        ink(60, &together);

        int64_t labels = 0;
        for (Node* child : scene->getChildren()) {
            // Children that are not labels are passed over, so the count matches the batches
            // expected below.
            if (auto* label = dynamic_cast<Label*>(child)) {
                // The new state is made from the label's own program, so the shading stays as it
                // was and just the shared state, which lets labels join, is lost.
                label->setGLProgramState(GLProgramState::create(label->getGLProgram()));
                ++labels;
            }
        }
        frame();
        EXPECT_EQ(director->getRenderer()->getDrawnBatches(), labels);
        std::vector<unsigned char> alone;
        ink(60, &alone);
        // Fatal, because the loop below reads both buffers with one index.
        ASSERT_EQ(together.size(), alone.size());
        size_t differing = 0;
        // Counts differing bytes, alpha included and with no tolerance: joining labels must not
        // shift a single value.
        for (size_t i = 0; i < together.size(); ++i)
            differing += together[i] != alone[i];
        EXPECT_EQ(differing, 0u);
        // Two blank frames would be equal too, so there has to be some ink.
        EXPECT_GT(ink(60).size.width, 0) << "nothing drawn";
    }

    // A text colour other than white keeps a label to itself: the colour is a uniform of its program.
    scene->removeAllChildren();
    at(scene, ttf("red", 14), 10, 10)->setTextColor(Color4B(255, 0, 0, 255));
    at(scene, ttf("white", 14), 80, 10);
    at(scene, ttf("white", 14), 160, 10);
    frame();
    // Three labels in two batches: the red one alone, then the two white ones together.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 2);
}

TEST_F(GlLabelDrawTest, AnOutlineRingsTheFillInTheEffectColour)
{
    Label* label = place(Label::createWithTTF(_ttfConfig(sans.c_str(), 40), "O"), 100, 5);
    label->enableOutline(Color4B(0, 0, 255, 255), 3);
    frame();
    std::vector<unsigned char> pixels;
    // Called for the copy of the pixels; the bounds are not used.
    ink(60, &pixels);
    int minBlue = 256, maxBlue = -1, minWhite = 256, maxWhite = -1;
    for (int x = 0; x < 256; ++x) {
        // Along the middle row of the O.
        const unsigned char* p = &pixels[static_cast<size_t>(((63 - 30) * 256 + x) * 4)];
        // Blue needs a strong blue and a weak red, white needs all three strong. Blended pixels
        // between ring and fill pass neither test and so move neither range.
        if (p[2] > 180 && p[0] < 80) {
            minBlue = std::min(minBlue, x);
            maxBlue = std::max(maxBlue, x);
        }
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
            minWhite = std::min(minWhite, x);
            maxWhite = std::max(maxWhite, x);
        }
    }
    // Fatal, since with no match the ranges keep their starting values and the comparisons below
    // would mean nothing.
    ASSERT_GE(maxBlue, 0) << "no outline colour";
    ASSERT_GE(maxWhite, 0) << "no fill";
    // The ring must begin left of the first white pixel and end right of the last one.
    EXPECT_LT(minBlue, minWhite);
    EXPECT_GT(maxBlue, maxWhite);
}

TEST_F(GlLabelDrawTest, TheShadowIsDrawnFirstAtTheScaledOffset)
{
    // Set before the label is made, so that the font is loaded and laid out at this scale.
    director->setContentScaleFactor(2);
    Label* label = place(Label::createWithBMFont(test::fontFixture("boxes.fnt"), "A"), 40, 30);
    label->enableShadow(Color4B::RED);
    frame();
    // At scale 2 the box is 5 x 8 points from (40, 31); the shadow lies (4, -4) points away.
    EXPECT_TRUE(colourAt(42, 38, 255, 255, 255)) << "text alone";
    // The text covers x 40 to 45 and y 31 to 39, the shadow x 44 to 49 and y 27 to 35. So (48, 28)
    // lies in the shadow alone, (44, 33) in both, and (52, 28) is right of both.
    EXPECT_TRUE(colourAt(48, 28, 255, 0, 0)) << "shadow alone";
    EXPECT_TRUE(colourAt(44, 33, 255, 255, 255)) << "the text covers the shadow";
    EXPECT_TRUE(colourAt(52, 28, 0, 0, 0));

    // A TrueType label's shadow goes through the text colour uniform.
    director->setContentScaleFactor(1);
    // The bounds taken below should hold the TrueType label and its shadow, nothing else.
    label->removeFromParent();
    Label* ttf = place(Label::createWithTTF(_ttfConfig(sans.c_str(), 40), "I"), 150, 10);
    ttf->enableShadow(Color4B(0, 255, 0, 255), Size(6, 0));
    frame();
    const Rect drawn = ink();
    std::vector<unsigned char> pixels;
    ink(60, &pixels);
    bool green = false;
    // Looks along row 25 from the bottom and stops at the first pixel that is clearly green. The
    // white text fails the test through its strong red.
    for (int x = 150; x < 200 && !green; ++x) {
        const unsigned char* p = &pixels[static_cast<size_t>(((63 - 25) * 256 + x) * 4)];
        green = p[1] > 200 && p[0] < 60;
    }
    EXPECT_TRUE(green) << "a green shadow beside the stem";
    EXPECT_GT(drawn.size.width, 6);
}

TEST_F(GlLabelDrawTest, EmptyTextQueuesNothing)
{
    place(Label::createWithBMFont(test::fontFixture("boxes.fnt"), ""), 0, 0);
    place(Label::createWithTTF("", sans, 20), 0, 0);
    place(Label::createWithSystemFont("", "DejaVu Sans", 20), 0, 0);
    frame();
    // All three labels are in the scene, yet an empty one must not cost a batch.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0);
    EXPECT_EQ(ink().size.width, 0);
    place(Label::createWithBMFont(test::fontFixture("boxes.fnt"), "A"), 0, 0);
    frame();
    // The empty labels are still there, so a count of exactly one shows both that they add nothing
    // and that the counter works.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
}

TEST_F(GlLabelDrawTest, SystemFontTextAndItsShadowDraw)
{
    Label* label = place(Label::createWithSystemFont("Hi", "DejaVu Sans", 24), 10, 10);
    frame();
    const Rect plain = ink();
    ASSERT_GT(plain.size.width, 0);
    const Rect box = label->getBoundingBox();
    EXPECT_GE(plain.getMinX(), box.getMinX() - 1);
    EXPECT_LE(plain.getMaxX(), box.getMaxX() + 1);
    // White like the text, so that the shadow counts as ink and pushes the right edge out by its
    // full offset of 20.
    label->enableShadow(Color4B(255, 255, 255, 255), Size(20, 0));
    frame();
    const Rect shadowed = ink();
    EXPECT_NEAR(shadowed.getMaxX(), plain.getMaxX() + 20, 1.0f);
}

TEST_F(GlLabelDrawTest, CharMapLabelsShowTheirCells)
{
    Label* label = place(Label::createWithCharMap(test::fontFixture("digits.plist")), 0, 10);
    // The label is made without text; the cells appear once a string is set.
    label->setString("9502");
    frame();
    // The colours of cells 9, 5, 0 and 2, in the order of the string.
    const unsigned char expected[4][3] = {{128, 128, 0}, {0, 255, 255}, {255, 0, 0}, {0, 0, 255}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(colourAt(16 * i + 8, 26, expected[i][0], expected[i][1], expected[i][2])) << i;
}

// The colour of each cell in the digits image, indexed by cell number, which is the character code
// less 48.
const unsigned char kCellColours[10][3] = {{255, 0, 0},   {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255},
                                           {0, 255, 255}, {128, 0, 0}, {0, 128, 0}, {0, 0, 128},   {128, 128, 0}};

TEST_F(GlLabelDrawTest, LabelAtlasCellsInOrderWithByteWrap)
{
    LabelAtlas* digits = LabelAtlas::create("0123456789", test::fontFixture("digits.plist"));
    ASSERT_NE(digits, nullptr);
    place(digits, 0, 0);
    // Ten cells of 16 x 32.
    EXPECT_EQ(digits->getContentSize().width, 160);
    EXPECT_EQ(digits->getContentSize().height, 32);
    // Below the first code the byte wraps round: 2 - 250 is cell 8.
    LabelAtlas* wrapped = LabelAtlas::create(std::string("\x02\x01", 2), test::fontFixture("digits.png"), 16, 32, 250);
    ASSERT_NE(wrapped, nullptr);
    place(wrapped, 170, 0);
    frame();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(colourAt(16 * i + 8, 16, kCellColours[i][0], kCellColours[i][1], kCellColours[i][2])) << i;
    // The label starts at x = 170, so the middles of its two cells are at 178 and 194.
    EXPECT_TRUE(colourAt(178, 16, 0, 0, 128)) << "cell 8";
    EXPECT_TRUE(colourAt(194, 16, 0, 128, 0)) << "cell 7";

    // Five bytes draw five quads; three later draw three, and the atlas keeps five in use.
    digits->removeFromParent();
    LabelAtlas* five = place(LabelAtlas::create("01234", test::fontFixture("digits.plist")), 0, 0);
    EXPECT_EQ(five->getContentSize().width, 80);
    EXPECT_EQ(five->getQuadsToDraw(), 5);
    five->setString("012");
    EXPECT_EQ(five->getQuadsToDraw(), 3);
    // The atlas does not shrink with the string, so the number of quads to draw has to be kept
    // apart from the number in use.
    EXPECT_EQ(five->getTextureAtlas()->getTotalQuads(), 5);
    EXPECT_EQ(five->getContentSize().width, 48);
    frame();
    EXPECT_TRUE(colourAt(40, 16, 0, 0, 255));
    // x = 56 is the middle of the fourth cell, which was yellow before the string got shorter.
    EXPECT_TRUE(colourAt(56, 16, 0, 0, 0)) << "the fourth quad is not drawn";
    // One cell per byte, UTF-8 or not.
    five->setString("\xC3\xA9");
    // The string is one accented letter, but two bytes in UTF-8, hence two quads.
    EXPECT_EQ(five->getQuadsToDraw(), 2);
    EXPECT_EQ(five->getDescription(), "<LabelAtlas | Tag = -1, Label = '\xC3\xA9'>");
}

// A white char-map label faded to half with opacity-modify-RGB on shows at half its brightness, not
// a quarter, whichever way the half opacity reaches it: every corner of its quads is
// (128, 128, 128, 128), and its red cell draws half red over the black.
TEST_F(GlLabelDrawTest, HalfFadedLabelAtlasIsHalfAsBright)
{
    struct Case
    {
        const char* name;
        // Gets the label and its parent, so that a case can fade either of them.
        std::function<void(LabelAtlas*, Node*)> fade;
    };
    const Case cases[] = {
        {"its own opacity", [](LabelAtlas* label, Node*) { label->setOpacity(128); }},
        {"its parent's, cascading",
         [](LabelAtlas*, Node* parent) {
             parent->setCascadeOpacityEnabled(true);
             parent->setOpacity(128);
         }},
        {"faded before the flag is set",
         [](LabelAtlas* label, Node*) {
             // Here the flag comes on after the fade, so setting it must itself bring the quads up
             // to date.
             label->setOpacityModifyRGB(false);
             label->setOpacity(128);
             label->setOpacityModifyRGB(true);
         }},
    };
    const Color4B half(128, 128, 128, 128);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh parent for each case, so that no opacity or cascade setting carries over.
        Node* parent = place(Node::create(), 0, 0);
        LabelAtlas* label = LabelAtlas::create("00", test::fontFixture("digits.plist"));
        ASSERT_NE(label, nullptr);
        label->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        parent->addChild(label);
        label->setOpacityModifyRGB(true);
        c.fade(label, parent);
        // The quads as the fade left them, then as a new string writes them.
        for (const char* text : {"00", "000"}) {
            // The label already reads "00", so the first round leaves the quads untouched. In the
            // second, "000" makes setString write them anew.
            if (label->getString() != text)
                label->setString(text);
            // Fetched again in each round, since a longer string may need a larger quad buffer.
            const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
            const int count = static_cast<int>(std::strlen(text));
            for (int i = 0; i < count; ++i)
                for (const Color4B& corner :
                     {quads[i].bl.colors, quads[i].br.colors, quads[i].tl.colors, quads[i].tr.colors})
                    EXPECT_FALSE(corner != half) << text << ", quad " << i << ": " << int(corner.r) << ","
                                                 << int(corner.g) << "," << int(corner.b) << "," << int(corner.a);
            // The red of cell 0 is 255, and half of it is 128. Applying the opacity twice would
            // give about 64, far outside the tolerance of 3.
            frame();
            for (int i = 0; i < count; ++i)
                EXPECT_TRUE(colourAt(16 * i + 8, 16, 128, 0, 0, 3)) << text;
        }
        parent->removeFromParent();
    }
}

TEST_F(GlLabelDrawTest, LabelAtlasColoursAndFailures)
{
    LabelAtlas* label = LabelAtlas::create("0", test::fontFixture("digits.plist"));
    ASSERT_NE(label, nullptr);
    label->setOpacityModifyRGB(true);
    // Sets the displayed opacity directly, as a cascading parent would, without a call to
    // setOpacity.
    label->updateDisplayedOpacity(128);
    // This reference points into the atlas's quads, so it is read before setString, which may move
    // them.
    const Color4B& c = label->getTextureAtlas()->getQuads()[0].tl.colors;
    EXPECT_EQ(c.r, 128);
    EXPECT_EQ(c.a, 128);
    // setString writes the node's colour, which carries the opacity already.
    label->setString("00");
    // Quad 1 did not exist before the string grew, so its colour comes from setString alone. 128
    // shows that the opacity went in once and not twice.
    const Color4B& raw = label->getTextureAtlas()->getQuads()[1].tl.colors;
    EXPECT_EQ(raw.r, 128);
    EXPECT_EQ(raw.a, 128);

    // Without a char map there is nothing to write to.
    LabelAtlas* bare = LabelAtlas::create();
    bare->setString("5");
    // The string is dropped as well, so the label does not claim text that it cannot show.
    EXPECT_EQ(bare->getString(), "");
    // A missing list, a list that is refused and a missing image all give null instead of a label
    // without cells.
    EXPECT_EQ(LabelAtlas::create("0", "missing.plist"), nullptr);
    EXPECT_EQ(LabelAtlas::create("0", test::fontFixture("digits-negative.plist")), nullptr);
    EXPECT_EQ(LabelAtlas::create("0", "missing.png", 16, 32, 48), nullptr);
}

} // namespace
