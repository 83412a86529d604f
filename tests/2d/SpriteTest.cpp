/*
 * Checks sprites on two levels: the quad a sprite computes (corner positions, texture coordinates,
 * colours), and what reaches the screen when frames are drawn into a small view and read back.
 * Most tests build on one four-coloured texture, so the colour found at a place tells which part
 * of the texture landed there. The drawing tests mostly follow one order: build a scene, hand it
 * to the director, run the main loop once, then read pixels. Later steps change the same live
 * scene and run the loop again, so a step depends on the state left by the one before.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/HeadlessDirectorFixture.h"

#include <GLES2/gl2.h>

#include <cstring>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrame.h"
#include "base/AutoreleasePool.h"
#include "runtime/Director.h"
#include "base/ScriptEngineManager.h"
#include "math/Mat4.h"
#include "platform/Image.h"
#include "platform/linux/DirectorCaller.h"
#include "platform/linux/sdl/GLViewImpl.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "support/DirectorRenderTestFixture.h"

using namespace kite;

namespace {

// A texture of the given size whose four quadrants are red (top left), green (top right), blue (bottom
// left) and white (bottom right), rows stored top first.
Texture2D* quadrantTexture(const std::string& key, int width, int height)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The halves split at width / 2 and height / 2: for 16 x 16, columns 0 to 7 are left
            // and 8 to 15 right. White is the overlap where r, g and b are all set, which is why
            // bottom right appears in both the red and the green condition.
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            const unsigned char r = (!bottom && !right) || (bottom && right) ? 255 : 0;
            const unsigned char g = (!bottom && right) || (bottom && right) ? 255 : 0;
            const unsigned char b = bottom ? 255 : 0;
            pixels.insert(pixels.end(), {r, g, b, 255});
        }
    }
    Image* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), width, height, 8, false);
    // The texture is registered under the key and callers never release it; only the image made
    // with new above is released here.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, key);
    image->release();
    return texture;
}

// The label is printed on failure, since one helper serves all four corners and the failing line
// alone would not tell which one was wrong.
void expectTex(const Tex2F& t, float u, float v, const char* corner)
{
    EXPECT_FLOAT_EQ(t.u, u) << corner;
    EXPECT_FLOAT_EQ(t.v, v) << corner;
}

void expectAt(const Vec3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

using GlSpriteTest = test::DirectorRenderTestFixture;

// One expected outcome per combination of rotation and flips. Each pair holds u at index 0 and v
// at index 1, and is named after the corner of the quad on screen, not the corner of the texture
// it samples.
struct CoordCase
{
    const char* name;
    bool rotated;
    bool flipX;
    bool flipY;
    // u, v of bottom-left, bottom-right, top-left, top-right
    float bl[2], br[2], tl[2], tr[2];
};

TEST_F(GlSpriteTest, TextureCoordinatesOfRotatedAndFlippedFrames)
{
    // The sides differ so that u and v have different divisors: dividing x by the height or y by
    // the width gives a wrong number instead of passing by chance.
    Texture2D* texture = quadrantTexture("coords", 64, 32);
    ASSERT_NE(texture, nullptr);
    // Rect (8, 4, 16, 8): left 0.125, right 0.375, top 0.125, bottom 0.375; rotated: the width runs down,
    // right = (8 + 8) / 64 = 0.25, bottom = (4 + 16) / 32 = 0.625.
    const std::vector<CoordCase> cases = {
        {"upright", false, false, false, {0.125f, 0.375f}, {0.375f, 0.375f}, {0.125f, 0.125f}, {0.375f, 0.125f}},
        {"upright flipped x",
         false,
         true,
         false,
         {0.375f, 0.375f},
         {0.125f, 0.375f},
         {0.375f, 0.125f},
         {0.125f, 0.125f}},
        {"upright flipped y",
         false,
         false,
         true,
         {0.125f, 0.125f},
         {0.375f, 0.125f},
         {0.125f, 0.375f},
         {0.375f, 0.375f}},
        {"rotated", true, false, false, {0.125f, 0.125f}, {0.125f, 0.625f}, {0.25f, 0.125f}, {0.25f, 0.625f}},
        {"rotated flipped x swaps top and bottom",
         true,
         true,
         false,
         {0.125f, 0.625f},
         {0.125f, 0.125f},
         {0.25f, 0.625f},
         {0.25f, 0.125f}},
        {"rotated flipped y swaps left and right",
         true,
         false,
         true,
         {0.25f, 0.125f},
         {0.25f, 0.625f},
         {0.125f, 0.125f},
         {0.125f, 0.625f}},
    };
    for (const CoordCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(8, 4, 16, 8), c.rotated);
        ASSERT_NE(sprite, nullptr);
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        // The quad is read only after both setters, so each setter has to leave the coordinates up
        // to date. Rotated and flipped in x, for example, bottom-left trades places with
        // bottom-right and goes from (0.125, 0.125) to (0.125, 0.625).
        const V3F_C4B_T2F_Quad q = sprite->getQuad();
        expectTex(q.bl.texCoords, c.bl[0], c.bl[1], "bl");
        expectTex(q.br.texCoords, c.br[0], c.br[1], "br");
        expectTex(q.tl.texCoords, c.tl[0], c.tl[1], "tl");
        expectTex(q.tr.texCoords, c.tr[0], c.tr[1], "tr");
    }
    // A plain rect afterwards clears the rotated flag.
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 8, 8), true);
    sprite->setTextureRect(Rect(0, 0, 4, 4));
    EXPECT_FALSE(sprite->isTextureRectRotated());

    // Points become pixels through the content scale factor.
    director->setContentScaleFactor(2);
    // 32 x 16 points at factor 2 are 64 x 32 pixels, the whole texture, so the bottom-right corner
    // reaches (1, 1). At factor 1 it would be (0.5, 0.5).
    Sprite* scaled = Sprite::createWithTexture(texture, Rect(0, 0, 32, 16));
    expectTex(scaled->getQuad().br.texCoords, 1, 1, "br at scale 2");
    // Nothing between the two calls can return early, as expectTex uses EXPECT, so the factor is
    // put back even when the check above fails.
    director->setContentScaleFactor(1);
}

TEST_F(GlSpriteTest, TrimmedFramesSitInTheirUntrimmedBox)
{
    Texture2D* texture = quadrantTexture("trim", 32, 32);
    // The 10 x 10 piece is centred in the 20 x 20 box and then shifted by the offset: left is (20
    // - 10) / 2 + 3 = 8 and bottom is (20 - 10) / 2 - 2 = 3. The content size stays that of the
    // full box.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 10, 10), false, Vec2(3, -2), Size(20, 20));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize().width, 20);
    expectAt(sprite->getQuad().bl.vertices, 8, 3, 0);
    expectAt(sprite->getQuad().tr.vertices, 18, 13, 0);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    sprite->setFlippedX(true);
    // Flipping mirrors the offset as well as the picture: (20 - 10) / 2 - 3 = 2. The vertical
    // place is untouched.
    expectAt(sprite->getQuad().bl.vertices, 2, 3, 0);
    // Setting the same flip again changes nothing.
    const V3F_C4B_T2F_Quad before = sprite->getQuad();
    sprite->setFlippedX(true);
    const V3F_C4B_T2F_Quad after = sprite->getQuad();
    // A byte comparison covers positions, colours and texture coordinates of all four corners at
    // once.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);

    // The sprite is still flipped here, yet the frame it reports must carry the original offset
    // (3, -2), not the mirrored one.
    SpriteFrame* shown = sprite->getSpriteFrame();
    EXPECT_TRUE(shown->getOffsetInPixels().equals(Vec2(3, -2)));
    EXPECT_EQ(shown->getOriginalSizeInPixels().width, 20);
    // Failed creation is reported as a null pointer for a null frame, an unknown frame name and a
    // file that can't be found.
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no such frame"), nullptr);
    EXPECT_EQ(Sprite::create("no-such-file.png"), nullptr);
}

TEST_F(GlSpriteTest, WhiteTextureColourAndOpacity)
{
    Sprite* first = Sprite::create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getContentSize().width, 0);
    Texture2D* white = director->getTextureCache()->getTextureForKey("/kt_2x2_white_image");
    ASSERT_NE(white, nullptr);
    // Compares pointers: sprites made without a texture must share the one cached texture rather
    // than each getting an equal copy.
    EXPECT_EQ(first->getTexture(), white);
    EXPECT_EQ(Sprite::create()->getTexture(), white);
    EXPECT_EQ(first->getBlendFunc().src, static_cast<uint32_t>(GL_SRC_ALPHA)) << "white is not premultiplied";

    // With premultiply on, each channel becomes channel * opacity / 255, rounded down: 201 * 100 /
    // 255 = 78.8 gives 78, 101 gives 39 and 3 gives 1. With it off, the colour passes through and
    // only alpha changes.
    struct
    {
        bool premultiply;
        Color3B colour;
        uint8_t opacity;
        Color4B expected;
    } cases[] = {
        {true, Color3B(255, 255, 255), 128, Color4B(128, 128, 128, 128)},
        {true, Color3B(200, 100, 0), 255, Color4B(200, 100, 0, 255)},
        {true, Color3B(201, 101, 3), 100, Color4B(78, 39, 1, 100)},
        {false, Color3B(255, 255, 255), 128, Color4B(255, 255, 255, 128)},
    };
    for (const auto& c : cases) {
        Sprite* sprite = Sprite::create();
        sprite->setOpacityModifyRGB(c.premultiply);
        sprite->setColor(c.colour);
        sprite->setOpacity(c.opacity);
        const V3F_C4B_T2F_Quad q = sprite->getQuad();
        // Each corner carries its own copy of the colour, so all four are compared.
        for (const Color4B& got : {q.bl.colors, q.br.colors, q.tl.colors, q.tr.colors}) {
            EXPECT_EQ(got.r, c.expected.r);
            EXPECT_EQ(got.g, c.expected.g);
            EXPECT_EQ(got.b, c.expected.b);
            EXPECT_EQ(got.a, c.expected.a);
        }
    }
}

// A director drawing into a headless view of its own.
class GlSpriteDrawTest : public test::HeadlessDirectorFixture
{
protected:
    // The 64 x 64 size is what the tests rely on when they turn a height y counted from the bottom
    // into row 63 - y. Changing it means changing those numbers too.
    GlSpriteDrawTest() : HeadlessDirectorFixture("sprite", 64, 64) {}
};

using Rgba = std::vector<unsigned char>;
// Byte order matches the pixels written by quadrantTexture, so a read-back pixel can be compared
// whole.
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};

TEST_F(GlSpriteDrawTest, SpriteCornersShowTheTextureCorners)
{
    for (bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batched" : "self-rendering");
        Texture2D* texture = quadrantTexture("corners", 16, 16);
        ASSERT_NE(texture, nullptr);
        // Nearest filtering keeps enlarged texels pure. Smoothing could mix neighbouring quadrants
        // and break the exact colour comparisons.
        texture->setAliasTexParameters();
        Scene* scene = Scene::create();
        Sprite* sprite = Sprite::createWithTexture(texture);
        // 32 x 32 on screen, from (8, 8) to (40, 40) counted from the bottom left.
        sprite->setScale(2);
        sprite->setPosition(24, 24);
        if (batched) {
            // Built from the same texture as the sprite. The expected pixels are the same in both
            // passes, so batching must not change the picture.
            SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
            batch->addChild(sprite);
            scene->addChild(batch);
        } else {
            scene->addChild(sprite);
        }
        director->replaceScene(scene);
        // The new scene has to be drawn by a frame before any pixel is read.
        director->mainLoop();
        // Top rows of the screen are y = 63 - screen y.
        EXPECT_EQ(pixelAt(9, 63 - 38), kRed);
        // The samples sit one pixel inside the edges: the sprite covers columns 8 to 39, so 9 and
        // 38 are used.
        EXPECT_EQ(pixelAt(38, 63 - 38), kGreen);
        EXPECT_EQ(pixelAt(9, 63 - 9), kBlue);
        EXPECT_EQ(pixelAt(38, 63 - 9), kWhite);
        // Only alpha is checked here: 4 lies below the sprite's first pixel, 8, and 44 beyond its
        // last, 39.
        EXPECT_EQ(pixelAt(4, 63 - 4)[3], 0) << "outside the sprite stays clear";
        EXPECT_EQ(pixelAt(44, 63 - 44)[3], 0);
    }
}

// A batched sprite raised above its sibling draws above it, and lowered again draws below, whether
// the sprite's own order or its parent's reorder moves it, at either depth of the batch.
TEST_F(GlSpriteDrawTest, RaisedBatchedSpriteDrawsAboveItsSibling)
{
    Texture2D* texture = quadrantTexture("raise", 16, 16);
    ASSERT_NE(texture, nullptr);
    texture->setAliasTexParameters();
    struct Case
    {
        const char* name;
        bool underSprite;
        bool throughParent;
    };
    const Case cases[] = {
        {"child of the batch, its own order", false, false},
        {"child of the batch, the batch's reorder", false, true},
        {"child of a batched sprite, its own order", true, false},
        {"child of a batched sprite, the sprite's reorder", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = Scene::create();
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
        scene->addChild(batch);
        Node* parent = batch;
        if (c.underSprite) {
            // The blue quadrant in the bottom-left corner, out of the way: its space is the screen's.
            Sprite* holder = Sprite::createWithTexture(texture, Rect(0, 8, 8, 8));
            // The holder stays at the origin, so with this anchor its children's coordinates equal
            // screen coordinates. A centred anchor would shift them by half its size, 4 pixels.
            holder->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
            batch->addChild(holder);
            parent = holder;
        }
        // The red and the green quadrant, 32 x 32 on screen, one over the other in the middle.
        Sprite* red = Sprite::createWithTexture(texture, Rect(0, 0, 8, 8));
        Sprite* green = Sprite::createWithTexture(texture, Rect(8, 0, 8, 8));
        for (Sprite* s : {red, green}) {
            s->setScale(4);
            s->setPosition(32, 32);
        }
        // Both sprites cover (16, 16) to (48, 48), so the pixel in the middle shows whichever is
        // drawn last. Green's order stays 0 throughout; only red moves around it.
        parent->addChild(red, -1);
        parent->addChild(green, 0);
        director->replaceScene(scene);
        director->mainLoop();
        EXPECT_EQ(pixelAt(32, 31), kGreen) << "green starts above";

        // Picks one of the two ways to change the order, so every case runs the same sequence of
        // moves and expects the same pixels.
        const auto moveTo = [&](Sprite* s, int z) {
            if (c.throughParent)
                parent->reorderChild(s, z);
            else
                s->setLocalZOrder(z);
        };
        moveTo(red, 2);
        // The scene is not replaced between moves, so the running batch itself has to pick up the
        // new order.
        director->mainLoop();
        EXPECT_EQ(pixelAt(32, 31), kRed) << "red raised from -1 to 2";
        moveTo(red, -3);
        director->mainLoop();
        EXPECT_EQ(pixelAt(32, 31), kGreen) << "red lowered again";
    }
}

TEST_F(GlSpriteDrawTest, OffScreenSpritesQueueNothingAndKeepTheirResultUntilMoved)
{
    Renderer* renderer = director->getRenderer();
    Sprite* sprite = Sprite::create();
    // A sprite made without a texture has zero size, so it gets an area here before its bounds are
    // tested.
    sprite->setTextureRect(Rect(0, 0, 8, 8));
    Mat4 far;
    Mat4::createTranslation(5000, 5000, 0, &far);
    // Draws directly, without a scene, so the test chooses both the transform and the flag. The
    // flag makes the sprite work out anew whether it is on screen.
    sprite->draw(renderer, far, Node::TRANSFORM_CHANGED_FLAG);
    EXPECT_FALSE(sprite->isInsideBounds());
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);

    // Without the flag the earlier answer stands, even for an on-screen transform.
    sprite->draw(renderer, Mat4::IDENTITY, 0);
    EXPECT_FALSE(sprite->isInsideBounds());
    sprite->draw(renderer, Mat4::IDENTITY, Node::TRANSFORM_CHANGED_FLAG);
    EXPECT_TRUE(sprite->isInsideBounds());
    renderer->render();
    // The single batch comes from the last draw, the only one that found the sprite inside the
    // bounds.
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
}

// Frames that change nothing draw without uploading the quads again; a change to one sprite among
// unchanged ones (its colour, whether it shows, its place) must still reach the screen in that frame.
TEST_F(GlSpriteDrawTest, OneSpriteChangedAmongUnchangedOnesShowsInTheNextFrame)
{
    Scene* scene = Scene::create();
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 4; ++i) {
        Sprite* sprite = Sprite::create();
        sprite->setTextureRect(Rect(0, 0, 8, 8));
        // Centres land at x = 8, 24, 40 and 56. Each sprite is 8 wide, which leaves gaps of 8
        // pixels between neighbours.
        sprite->setPosition(8.f + 16.f * static_cast<float>(i), 8.f);
        sprite->setColor(Color3B::RED);
        scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    // Neither first nor last, so it has unchanged sprites on both sides in drawing order.
    Sprite* changed = sprites[2];
    director->replaceScene(scene);

    const Rgba kClear{0, 0, 0, 0};
    struct Frame
    {
        const char* what;
        // Runs just before the frame is drawn; the two colours are what must be seen after that
        // frame.
        std::function<void()> change;
        Rgba oldPlace; // where the changed sprite started, (40, 8)
        Rgba newPlace; // (40, 40)
    };
    // The rows build on each other and can't be reordered freely: "moved" expects blue because an
    // earlier row recoloured the sprite and another made it visible again.
    const Frame frames[] = {
        {"first frame", [] {}, kRed, kClear},
        {"nothing changed", [] {}, kRed, kClear},
        {"recoloured", [&] { changed->setColor(Color3B::BLUE); }, kBlue, kClear},
        {"unchanged after a change", [] {}, kBlue, kClear},
        {"hidden", [&] { changed->setVisible(false); }, kClear, kClear},
        {"shown again", [&] { changed->setVisible(true); }, kBlue, kClear},
        {"moved", [&] { changed->setPosition(40, 40); }, kClear, kBlue},
        {"moved back and recoloured",
         [&] {
             changed->setPosition(40, 8);
             changed->setColor(Color3B::GREEN);
         },
         kGreen, kClear},
    };
    for (const Frame& frame : frames) {
        frame.change();
        director->mainLoop();
        EXPECT_EQ(pixelFromBottom(40, 8), frame.oldPlace) << frame.what;
        EXPECT_EQ(pixelFromBottom(40, 40), frame.newPlace) << frame.what;
        // The other three must stay red in every frame, which catches a change written over the
        // wrong sprite's quad.
        for (int i : {0, 1, 3})
            EXPECT_EQ(pixelFromBottom(8 + 16 * i, 8), kRed) << frame.what << ", sprite " << i;
    }
}

// Only the parent moves between frames: the child's own matrix stays cached, its drawn place must follow.
TEST_F(GlSpriteDrawTest, MovingTheParentMovesTheDrawnChild)
{
    Texture2D* texture = quadrantTexture("follow", 16, 16);
    ASSERT_NE(texture, nullptr);
    texture->setAliasTexParameters();
    Scene* scene = Scene::create();
    Node* parent = Node::create();
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setPosition(16, 16); // 16 x 16 on screen, from (8, 8) to (24, 24)
    parent->addChild(sprite);
    scene->addChild(parent);
    director->replaceScene(scene);
    director->mainLoop();
    // Rows are counted from the top: y = 63 - screen y.
    EXPECT_EQ(pixelAt(10, 63 - 22), kRed);
    EXPECT_EQ(pixelAt(34, 63 - 30)[3], 0);

    // The child's centre moves to (24 + 16, 8 + 16) = (40, 24), so it covers (32, 16) to (48, 32)
    // without any call on the child itself.
    parent->setPosition(24, 8);
    director->mainLoop();
    EXPECT_EQ(pixelAt(34, 63 - 30), kRed) << "top left now at (32, 32)";
    EXPECT_EQ(pixelAt(46, 63 - 18), kWhite);
    EXPECT_EQ(pixelAt(10, 63 - 22)[3], 0) << "the old place is clear";

    // A turned child under a moved parent: a quarter turn clockwise brings the bottom-left corner to the top left.
    sprite->setRotation(90);
    // The centre is now (16, 40) and the sprite covers (8, 32) to (24, 48). Turned clockwise, the
    // old top left, red, shows at the top right, and the old top right, green, at the bottom
    // right.
    parent->setPosition(0, 24);
    director->mainLoop();
    EXPECT_EQ(pixelAt(10, 63 - 46), kBlue);
    EXPECT_EQ(pixelAt(22, 63 - 46), kRed);
    EXPECT_EQ(pixelAt(22, 63 - 34), kGreen);
    EXPECT_EQ(pixelAt(34, 63 - 30)[3], 0);
}

} // namespace
