#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/HeadlessDirectorFixture.h"

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrameCache.h"
#include "ui/Scale9Sprite.h"

using namespace kite;
using kite::ui::Scale9Sprite;

namespace {

// Images and sheets made by tools/make_ui_fixtures.py.
const std::string kUi = std::string(KITE_TEST_FIXTURES) + "/ui/";

// The nine cells of nine.png, rows from the top.
const Color3B kCells[3][3] = {
    {Color3B(255, 0, 0), Color3B(0, 255, 0), Color3B(0, 0, 255)},
    {Color3B(255, 255, 0), Color3B(255, 0, 255), Color3B(0, 255, 255)},
    {Color3B(255, 255, 255), Color3B(255, 128, 0), Color3B(128, 0, 255)},
};

std::string describe(const std::vector<unsigned char>& p)
{
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

bool near(const std::vector<unsigned char>& p, const Color3B& c, int tolerance = 3)
{
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
}

class GlScale9SpriteTest : public test::HeadlessDirectorFixture
{
protected:
    GlScale9SpriteTest() : HeadlessDirectorFixture("scale9", 160, 120) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        if (HasFatalFailure())
            return;
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kUi + "nine-sheet.plist");
        scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
        background = pixelFromBottom(0, 0);
    }
    void TearDown() override
    {
        SpriteFrameCache::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }

    // Shows the node with its bottom-left corner at (x, y) and draws a frame.
    void show(Node* node, float x, float y)
    {
        node->setAnchorPoint(Vec2::ZERO);
        node->setPosition(x, y);
        scene->addChild(node);
        director->mainLoop();
    }

    // The nine cells of nine.png drawn 90 x 60 with their bottom-left at (20, 20): corners of 10 x 10,
    // edges stretched along their length only, the centre both ways. Unscaled sides are checked a
    // pixel inside both ends, stretched ones in the middle (filtering blends the pixels at the seams).
    void expectNineGrid(const std::string& name, const std::function<Color3B(const Color3B&)>& shade)
    {
        const int columns[3][2] = {{20, 30}, {30, 100}, {100, 110}};
        const int rows[3][2] = {{70, 80}, {30, 70}, {20, 30}}; // from the top row down, in y upward
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                const int* xs = columns[column];
                const int* ys = rows[row];
                std::vector<int> px, py;
                if (column == 1)
                    px = {(xs[0] + xs[1]) / 2};
                else
                    px = {xs[0] + 1, xs[1] - 2};
                if (row == 1)
                    py = {(ys[0] + ys[1]) / 2};
                else
                    py = {ys[0] + 1, ys[1] - 2};
                const Color3B want = shade(kCells[row][column]);
                for (int x : px) {
                    for (int y : py) {
                        const auto got = pixelFromBottom(x, y);
                        EXPECT_TRUE(near(got, want)) << name << ": cell " << row << "," << column << " at (" << x
                                                     << ", " << y << ") is " << describe(got);
                    }
                }
            }
        }
        // Nothing around the grid.
        for (const auto& at : std::vector<std::pair<int, int>>{{19, 50}, {110, 50}, {60, 19}, {60, 80}}) {
            const auto got = pixelFromBottom(at.first, at.second);
            EXPECT_EQ(describe(got), describe(background)) << name << ": at (" << at.first << ", " << at.second << ")";
        }
    }

    Scene* scene = nullptr;
    std::vector<unsigned char> background;
};

Color3B same(const Color3B& c)
{
    return c;
}

TEST_F(GlScale9SpriteTest, NineCellsStretchOnlyTheMiddleRowAndColumn)
{
    // The trimmed frames come from a 36 x 36 source whose picture sits 2 from the left and 4 from the
    // top: insets (12, 14, 10, 10) cut it along the picture's cells, and 96 x 66 put it at 90 x 60.
    struct Case
    {
        const char* name;
        std::function<Scale9Sprite*()> make;
        Size size;
        Vec2 at;
    };
    const Case cases[] = {
        {"file, thirds by default", [] { return Scale9Sprite::create(kUi + "nine.png"); }, Size(90, 60), Vec2(20, 20)},
        {"file, insets given", [] { return Scale9Sprite::create(kUi + "nine.png", Rect::ZERO, Rect(10, 10, 10, 10)); },
         Size(90, 60), Vec2(20, 20)},
        {"trimmed frame", [] { return Scale9Sprite::createWithSpriteFrameName("nine-trim", Rect(12, 14, 10, 10)); },
         Size(96, 66), Vec2(18, 18)},
        {"trimmed frame stored turned",
         [] { return Scale9Sprite::createWithSpriteFrameName("nine-rot", Rect(12, 14, 10, 10)); }, Size(96, 66),
         Vec2(18, 18)},
        {"copy with its own insets",
         [] {
             Scale9Sprite* model = Scale9Sprite::create(kUi + "nine.png", Rect::ZERO, Rect(5, 5, 20, 20));
             return model->resizableSpriteWithCapInsets(Rect(10, 10, 10, 10));
         },
         Size(90, 60), Vec2(20, 20)},
    };
    for (const Case& c : cases) {
        Scale9Sprite* sprite = c.make();
        ASSERT_NE(sprite, nullptr) << c.name;
        sprite->setContentSize(c.size);
        show(sprite, c.at.x, c.at.y);
        expectNineGrid(c.name, same);
        sprite->removeFromParent();
    }
}

TEST_F(GlScale9SpriteTest, TrimmedFrameSitsWhereThePlainSpriteDrawsIt)
{
    // The fixture's offset is read as the engine's sprites read it: the picture 2 from the left and
    // 2 from the bottom of its 36 x 36 source.
    Sprite* plain = Sprite::createWithSpriteFrameName("nine-trim");
    ASSERT_NE(plain, nullptr);
    show(plain, 18, 18);
    EXPECT_TRUE(near(pixelFromBottom(20, 20), kCells[2][0])) << describe(pixelFromBottom(20, 20));
    EXPECT_TRUE(near(pixelFromBottom(48, 48), kCells[0][2])) << describe(pixelFromBottom(48, 48));
    EXPECT_EQ(describe(pixelFromBottom(19, 20)), describe(background));
    EXPECT_EQ(describe(pixelFromBottom(50, 49)), describe(background));
}

TEST_F(GlScale9SpriteTest, GreyStateDrawsLuminanceUntilTheSlicesAreRebuilt)
{
    Scale9Sprite* sprite = Scale9Sprite::create(kUi + "nine.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setContentSize(Size(90, 60));
    sprite->setState(Scale9Sprite::State::GRAY);
    show(sprite, 20, 20);
    expectNineGrid("grey", [](const Color3B& c) {
        const auto l = static_cast<uint8_t>(std::lround(0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b));
        return Color3B(l, l, l);
    });

    // New insets build new slices, which draw in colour again.
    sprite->setCapInsets(Rect(10, 10, 10, 10));
    director->mainLoop();
    expectNineGrid("after new insets", same);
}

TEST_F(GlScale9SpriteTest, ColourReachesTheSlicesAndSurvivesReslicing)
{
    // The white bottom-left cell takes the node's colour; new slices take it again.
    Scale9Sprite* sprite = Scale9Sprite::create(kUi + "nine.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setContentSize(Size(90, 60));
    sprite->setColor(Color3B(0, 128, 255));
    show(sprite, 20, 20);
    EXPECT_TRUE(near(pixelFromBottom(25, 25), Color3B(0, 128, 255))) << describe(pixelFromBottom(25, 25));
    sprite->setCapInsets(Rect(10, 10, 10, 10));
    director->mainLoop();
    EXPECT_TRUE(near(pixelFromBottom(25, 25), Color3B(0, 128, 255))) << describe(pixelFromBottom(25, 25));
    // Without slicing the whole picture takes it too.
    sprite->setScale9Enabled(false);
    director->mainLoop();
    EXPECT_TRUE(near(pixelFromBottom(55, 36), Color3B(0, 128, 255))) << describe(pixelFromBottom(55, 36));
}

TEST_F(GlScale9SpriteTest, ZeroCentreDrawsTheCornersTouchingAndNoCentre)
{
    // A centre of 0 x 0: left 10, right 20, top 10, bottom 20, and nothing to stretch.
    Scale9Sprite* sprite = Scale9Sprite::create(kUi + "nine.png", Rect::ZERO, Rect(10, 10, 0, 0));
    ASSERT_NE(sprite, nullptr);
    sprite->setContentSize(Size(90, 60));
    show(sprite, 20, 20);
    // The corners close up into the whole picture at the bottom-left of the node.
    EXPECT_TRUE(near(pixelFromBottom(20, 49), kCells[0][0])) << describe(pixelFromBottom(20, 49));
    EXPECT_TRUE(near(pixelFromBottom(48, 48), kCells[0][2])) << describe(pixelFromBottom(48, 48));
    EXPECT_TRUE(near(pixelFromBottom(35, 35), kCells[1][1])) << describe(pixelFromBottom(35, 35));
    EXPECT_TRUE(near(pixelFromBottom(20, 20), kCells[2][0])) << describe(pixelFromBottom(20, 20));
    EXPECT_TRUE(near(pixelFromBottom(49, 20), kCells[2][2])) << describe(pixelFromBottom(49, 20));
    for (const auto& at : std::vector<std::pair<int, int>>{{50, 35}, {80, 60}, {109, 79}, {35, 50}})
        EXPECT_EQ(describe(pixelFromBottom(at.first, at.second)), describe(background))
            << "(" << at.first << ", " << at.second << ")";
}

TEST_F(GlScale9SpriteTest, WithoutSlicingOnlyTheRectOrFrameIsDrawn)
{
    // The sheet is opaque grey around its frames: the whole texture would show around the picture.
    struct Case
    {
        const char* name;
        std::function<Scale9Sprite*()> make;
    };
    const Case cases[] = {
        {"sprite frame",
         [] {
             Scale9Sprite* s = Scale9Sprite::create();
             s->setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName("nine-frame"));
             return s;
         }},
        {"batch node",
         [] {
             Scale9Sprite* s = Scale9Sprite::create();
             SpriteBatchNode* batch = SpriteBatchNode::create(kUi + "nine-sheet.png");
             EXPECT_TRUE(s->initWithBatchNode(batch, Rect(80, 0, 30, 30), Rect::ZERO));
             return s;
         }},
    };
    for (const Case& c : cases) {
        Scale9Sprite* sprite = c.make();
        ASSERT_NE(sprite, nullptr) << c.name;
        sprite->setScale9Enabled(false);
        EXPECT_EQ(sprite->getContentSize(), Size(30, 30)) << c.name;
        show(sprite, 40, 40);
        EXPECT_TRUE(near(pixelFromBottom(40, 40), kCells[2][0])) << c.name << describe(pixelFromBottom(40, 40));
        EXPECT_TRUE(near(pixelFromBottom(69, 69), kCells[0][2])) << c.name << describe(pixelFromBottom(69, 69));
        for (const auto& at : std::vector<std::pair<int, int>>{{39, 55}, {70, 55}, {55, 39}, {55, 70}})
            EXPECT_EQ(describe(pixelFromBottom(at.first, at.second)), describe(background))
                << c.name << " (" << at.first << ", " << at.second << ")";
        sprite->removeFromParent();
    }
}

TEST_F(GlScale9SpriteTest, FlipsMirrorTheNodeWhileTheScaleReadsAsSet)
{
    Scale9Sprite* sprite = Scale9Sprite::create(kUi + "nine.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setScale(2.f);
    sprite->setFlippedX(true);
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(sprite->Node::getScaleX(), -2.f);
    sprite->setScaleY(3.f);
    sprite->setFlippedY(true);
    EXPECT_FLOAT_EQ(sprite->getScaleY(), 3.f);
    EXPECT_FLOAT_EQ(sprite->Node::getScaleY(), -3.f);

    // Mirrored about its centre: the red corner comes to the bottom-right.
    Scale9Sprite* shown = Scale9Sprite::create(kUi + "nine.png");
    shown->setFlippedX(true);
    shown->setFlippedY(true);
    shown->setPosition(65, 50);
    shown->setContentSize(Size(90, 60));
    scene->addChild(shown);
    director->mainLoop();
    EXPECT_TRUE(near(pixelFromBottom(109, 20), kCells[0][0])) << describe(pixelFromBottom(109, 20));
    EXPECT_TRUE(near(pixelFromBottom(20, 79), kCells[2][2])) << describe(pixelFromBottom(20, 79));
}

TEST_F(GlScale9SpriteTest, InsetsMarginsAndEmptyNodes)
{
    Scale9Sprite* empty = Scale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getSprite(), nullptr);
    EXPECT_TRUE(empty->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    // A missing frame name fails; a missing file gives an empty node.
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no such frame"), nullptr);
    Scale9Sprite* missing = Scale9Sprite::create(kUi + "no-such.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getSprite(), nullptr);

    // Zero insets slice into thirds but read back as zero.
    Scale9Sprite* sprite = Scale9Sprite::create(kUi + "nine.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect::ZERO));
    EXPECT_EQ(sprite->getOriginalSize(), Size(30, 30));
    // New insets keep the size and give the margins; one margin rebuilds the insets from all four.
    sprite->setPreferredSize(Size(70, 50));
    sprite->setCapInsets(Rect(5, 6, 10, 12));
    EXPECT_EQ(sprite->getContentSize(), Size(70, 50));
    EXPECT_EQ(sprite->getPreferredSize(), Size(30, 30)); // an image change resets it to the original
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 5.f);
    EXPECT_FLOAT_EQ(sprite->getInsetTop(), 6.f);
    EXPECT_FLOAT_EQ(sprite->getInsetRight(), 15.f);
    EXPECT_FLOAT_EQ(sprite->getInsetBottom(), 12.f);
    sprite->setInsetRight(5.f);
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect(5, 6, 20, 12)));
}

} // namespace
