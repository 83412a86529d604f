/*
 * Checks the geometry a progress timer builds from a sprite, first as vertex lists and finally as
 * drawn pixels. A change of percentage is what rebuilds the list; midpoint and direction are
 * stored and show up at the next such change, so the tests set them first and the percentage last.
 * Radial timers give a fan around the midpoint, and bars give one strip or two. Colours and
 * texture coordinates are taken from the sprite, whose own quad serves as the reference.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "2d/ProgressTimer.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

using namespace kite;

namespace {

class GlProgressTimerTest : public test::HeadlessDirectorFixture
{
protected:
    GlProgressTimerTest() : HeadlessDirectorFixture("progress", 64, 64) {}

    // A white sprite of 40 x 40 points: alpha point a sits at 40 a.
    static Sprite* whiteSprite()
    {
        Sprite* sprite = Sprite::create();
        sprite->setTextureRect(Rect(0, 0, 40, 40));
        return sprite;
    }
};

using Points = std::vector<Vec2>;

void expectVertices(const ProgressTimer* timer, const Points& expected)
{
    // A fatal failure leaves this helper but not the calling test. Checking the count first keeps
    // the loop from reading past the timer's list.
    ASSERT_EQ(timer->getVertexCount(), static_cast<int>(expected.size()));
    ASSERT_NE(timer->getVertexData(), nullptr);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(timer->getVertexData()[i].vertices.x, expected[i].x, 1e-3) << "vertex " << i;
        EXPECT_NEAR(timer->getVertexData()[i].vertices.y, expected[i].y, 1e-3) << "vertex " << i;
    }
}

// Vertex 0 is the centre, vertex 1 the start at the top middle, then come the corners already
// passed and last the point where the sweep meets the edge. So 0 percent has 3 vertices, 25 has 4
// and 100 has 2 + 4 + 1 = 7. At 10 percent the edge point lies at 20 + 20 x tan(36 degrees) =
// 34.53.
TEST_F(GlProgressTimerTest, RadialSweepsClockwiseFromTwelveOClock)
{
    struct Case
    {
        float percentage;
        bool reverse;
        Points vertices;
    } cases[] = {
        {0, false, {{20, 20}, {20, 40}, {20, 40}}},
        // 36 degrees past twelve: still on the top edge, right of the middle.
        {10, false, {{20, 20}, {20, 40}, {34.5309f, 40}}},
        {25, false, {{20, 20}, {20, 40}, {40, 40}, {40, 20}}},
        {25, true, {{20, 20}, {20, 40}, {0, 40}, {0, 20}}},
        {50, false, {{20, 20}, {20, 40}, {40, 40}, {40, 0}, {20, 0}}},
        {75, false, {{20, 20}, {20, 40}, {40, 40}, {40, 0}, {0, 0}, {0, 20}}},
        {100, false, {{20, 20}, {20, 40}, {40, 40}, {40, 0}, {0, 0}, {0, 40}, {20, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percentage << (c.reverse ? " reversed" : ""));
        ProgressTimer* timer = ProgressTimer::create(whiteSprite());
        EXPECT_EQ(timer->getVertexData(), nullptr) << "nothing before the first change";
        timer->setReverseProgress(c.reverse);
        // Come from another value so that 0 is a change too.
        timer->setPercentage(60);
        timer->setPercentage(c.percentage);
        expectVertices(timer, c.vertices);
    }
}

TEST_F(GlProgressTimerTest, PercentageClampsAndRepeatsDoNothing)
{
    Sprite* sprite = whiteSprite();
    ProgressTimer* timer = ProgressTimer::create(sprite);
    timer->setPercentage(150);
    EXPECT_EQ(timer->getPercentage(), 100);
    EXPECT_EQ(timer->getVertexCount(), 7);
    timer->setPercentage(-5);
    EXPECT_EQ(timer->getPercentage(), 0);
    EXPECT_EQ(timer->getVertexCount(), 3);

    timer->setPercentage(30);
    // Behind the timer's back: the vertices keep their colour until the timer rebuilds.
    sprite->setColor(Color3B(0, 0, 255));
    // The same value again is no change, so the list is not rebuilt and red stays 255. Moving to
    // 31 picks up the blue.
    timer->setPercentage(30);
    EXPECT_EQ(timer->getVertexData()[0].colors.r, 255);
    timer->setPercentage(31);
    EXPECT_EQ(timer->getVertexData()[0].colors.r, 0);
    EXPECT_EQ(timer->getVertexData()[0].colors.b, 255);
}

TEST_F(GlProgressTimerTest, MidpointAndDirectionChangesReachEveryVertexAtTheNextChange)
{
    ProgressTimer* timer = ProgressTimer::create(whiteSprite());
    timer->setPercentage(30);
    ASSERT_EQ(timer->getVertexCount(), 4);
    timer->setMidpoint(Vec2(0.5f, 0.6f));
    // The last expected vertex is read from the timer itself, so this call really checks the count
    // and the first three points, which still use the old centre.
    expectVertices(timer, {{20, 20}, {20, 40}, {40, 40}, timer->getVertexData()[3].vertices});
    // Still on the right edge, so the count stays; the centre must move all the same.
    timer->setPercentage(35);
    ASSERT_EQ(timer->getVertexCount(), 4);
    // 0.6 of 40 is 24. Reusing the list because its length is unchanged would leave the centre at
    // 20.
    EXPECT_FLOAT_EQ(timer->getVertexData()[0].vertices.y, 24);
    EXPECT_FLOAT_EQ(timer->getVertexData()[2].vertices.x, 40);

    timer->setMidpoint(Vec2(0.5f, 0.5f));
    timer->setPercentage(25);
    timer->setReverseDirection(true);
    timer->setPercentage(26);
    ASSERT_EQ(timer->getVertexCount(), 4);
    EXPECT_FLOAT_EQ(timer->getVertexData()[2].vertices.x, 0) << "the passed corner is now the top left";

    // A bar switching direction gets a list of the size the new direction needs.
    ProgressTimer* bar = ProgressTimer::create(whiteSprite());
    bar->setType(ProgressTimer::Type::BAR);
    bar->setPercentage(50);
    ASSERT_EQ(bar->getVertexCount(), 4);
    bar->setReverseDirection(true);
    EXPECT_EQ(bar->getVertexCount(), 4) << "nothing changes before the next percentage";
    bar->setPercentage(60);
    // In the reversed direction a bar shows the two parts outside the band, and four vertices for
    // each make 8. Keeping the old list of four would overrun it.
    EXPECT_EQ(bar->getVertexCount(), 8);
    bar->setReverseDirection(false);
    bar->setPercentage(70);
    EXPECT_EQ(bar->getVertexCount(), 4);
}

TEST_F(GlProgressTimerTest, BarsGrowFromTheirMidpoint)
{
    struct Case
    {
        const char* name;
        Vec2 midpoint;
        Vec2 rate;
        bool reverse;
        Points vertices;
    } cases[] = {
        {"left to right", {0, 0}, {1, 0}, false, {{0, 40}, {0, 0}, {20, 40}, {20, 0}}},
        {"bottom to top", {0, 0}, {0, 1}, false, {{0, 20}, {0, 0}, {40, 20}, {40, 0}}},
        {"centred", {0.5f, 0.5f}, {1, 1}, false, {{10, 30}, {10, 10}, {30, 30}, {30, 10}}},
        {"pushed back inside", {0.9f, 0.5f}, {1, 0}, false, {{20, 40}, {20, 0}, {40, 40}, {40, 0}}},
        {"outside shows",
         {0.5f, 0.5f},
         {1, 0},
         true,
         {{0, 40}, {0, 0}, {10, 40}, {10, 0}, {30, 40}, {30, 0}, {40, 40}, {40, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressTimer* timer = ProgressTimer::create(whiteSprite());
        timer->setType(ProgressTimer::Type::BAR);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setReverseProgress(c.reverse);
        timer->setPercentage(50);
        expectVertices(timer, c.vertices);
    }
}

TEST_F(GlProgressTimerTest, RotatedFramesMapTheSquareOntoTheirRect)
{
    std::vector<unsigned char> pixels(64 * 32 * 4, 255);
    Image* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), 64, 32, 8, false));
    Texture2D* texture = director->getTextureCache()->addImage(image, "progress-rotated");
    image->release();
    for (bool rotated : {false, true}) {
        SCOPED_TRACE(rotated ? "rotated" : "upright");
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(8, 4, 16, 8), rotated);
        ProgressTimer* timer = ProgressTimer::create(sprite);
        timer->setPercentage(100);
        ASSERT_EQ(timer->getVertexCount(), 7);
        // Comparing with the sprite's own quad avoids restating how a rotated frame swaps its
        // texture axes. Positions must match too, since rotation affects where the texture is read
        // and not where the corners lie.
        const V3F_C4B_T2F_Quad quad = sprite->getQuad();
        // Corners 0 to 3 sit at vertices 2 to 5: top right, bottom right, bottom left, top left.
        const V3F_C4B_T2F* corners[4] = {&quad.tr, &quad.br, &quad.bl, &quad.tl};
        for (int i = 0; i < 4; ++i) {
            const V2F_C4B_T2F& v = timer->getVertexData()[i + 2];
            EXPECT_FLOAT_EQ(v.texCoords.u, corners[i]->texCoords.u) << "corner " << i;
            EXPECT_FLOAT_EQ(v.texCoords.v, corners[i]->texCoords.v) << "corner " << i;
            EXPECT_FLOAT_EQ(v.vertices.x, corners[i]->vertices.x) << "corner " << i;
            EXPECT_FLOAT_EQ(v.vertices.y, corners[i]->vertices.y) << "corner " << i;
        }
    }
}

TEST_F(GlProgressTimerTest, ColourAndOpacityGoThroughTheSprite)
{
    Sprite* sprite = whiteSprite();
    ProgressTimer* timer = ProgressTimer::create(sprite);
    timer->setPercentage(50);
    timer->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(sprite->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(timer->getColor(), Color3B(10, 20, 30));
    timer->setOpacity(100);
    EXPECT_EQ(sprite->getOpacity(), 100);
    EXPECT_EQ(timer->getOpacity(), 100);
    // The colour channels are compared with the sprite's quad instead of 10, 20, 30, so the check
    // holds whether or not opacity scales them. Alpha is compared with 100 directly.
    const Color4B expected = sprite->getQuad().tl.colors;
    for (int i = 0; i < timer->getVertexCount(); ++i) {
        const Color4B& c = timer->getVertexData()[i].colors;
        EXPECT_EQ(c.r, expected.r);
        EXPECT_EQ(c.g, expected.g);
        EXPECT_EQ(c.b, expected.b);
        EXPECT_EQ(c.a, 100);
    }

    ProgressTimer* empty = ProgressTimer::create(nullptr);
    ASSERT_NE(empty, nullptr);
    // Without a sprite there is nothing to measure or colour: a percentage builds no list, a
    // colour is dropped and reads back as white, and drawing queues no command.
    empty->setPercentage(50);
    EXPECT_EQ(empty->getVertexData(), nullptr);
    empty->setColor(Color3B(1, 2, 3));
    EXPECT_EQ(empty->getColor(), Color3B::WHITE);
    Renderer* renderer = director->getRenderer();
    empty->draw(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(renderer->getRenderQueue(0).size(), 0u);

    // Setting the sprite takes its size and drops the list until the next change.
    timer->setSprite(nullptr);
    EXPECT_EQ(timer->getVertexData(), nullptr);
    EXPECT_EQ(timer->getContentSize().width, 0);
    timer->setSprite(sprite);
    EXPECT_EQ(timer->getContentSize().width, 40);
}

TEST_F(GlProgressTimerTest, DrawsTheShownPartOnly)
{
    using Rgba = std::vector<unsigned char>;
    const Rgba red{255, 0, 0, 255};
    // The timer covers 12..52 on both axes.

    Scene* scene = Scene::create();
    ProgressTimer* radial = ProgressTimer::create(whiteSprite());
    radial->setPosition(32, 32);
    radial->setColor(Color3B(255, 0, 0));
    radial->setPercentage(25);
    scene->addChild(radial);
    director->replaceScene(scene);
    director->mainLoop();
    // The samples sit at 19 and 45, 13 pixels either side of the centre at 32, so they lie well
    // inside their quarters and rounding at the edges cannot affect them.
    EXPECT_EQ(pixelFromBottom(45, 45), red) << "top right quarter";
    EXPECT_EQ(pixelFromBottom(19, 45)[3], 0);
    EXPECT_EQ(pixelFromBottom(45, 19)[3], 0);
    EXPECT_EQ(pixelFromBottom(19, 19)[3], 0);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 4);

    radial->setType(ProgressTimer::Type::BAR);
    radial->setMidpoint(Vec2(0.5f, 0.5f));
    radial->setBarChangeRate(Vec2(1, 0));
    radial->setReverseProgress(true);
    radial->setPercentage(50);
    director->mainLoop();
    // The shown bands cover 12 to 22 and 42 to 52 across, so 15 and 49 are inside them and 32 is
    // in the gap.
    EXPECT_EQ(pixelFromBottom(15, 32), red);
    EXPECT_EQ(pixelFromBottom(49, 32), red);
    EXPECT_EQ(pixelFromBottom(32, 32)[3], 0) << "the middle band is hidden";
    // The bands do not touch, so they go out as two strips of four vertices; joined into one strip
    // they would fill the middle.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 2);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 8);
    // GL holds on to an error until it is queried, so one check at the end covers both frames.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
