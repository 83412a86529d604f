/*
 * Checks a streak node that records points as its head moves, ages them in update() and turns them
 * into a ribbon with two vertices per point. Tests without a scene drive it by hand, setting a
 * position and then calling update() with a chosen time step, and compare the point, vertex,
 * texture coordinate and colour arrays with worked values. The drawing test lets the director's
 * loop do the updating and looks at batch counts and pixels.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <vector>

#include "2d/MotionStreak.h"
#include "2d/Scene.h"
#include "math/Vertex.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

using namespace kite;

namespace {

class GlMotionStreakTest : public test::HeadlessDirectorFixture
{
protected:
    GlMotionStreakTest() : HeadlessDirectorFixture("streak", 64, 64) {}

    // Makes a 4 by 4 texture of opaque white with four bytes a pixel, so that the streak's own
    // tint shows unchanged. The image comes from new, so the reference held here has to be
    // released once the cache has built the texture.
    Texture2D* whiteTexture()
    {
        std::vector<unsigned char> pixels(4 * 4 * 4, 255);
        Image* image = new Image();
        image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), 4, 4, 8, false);
        Texture2D* texture = director->getTextureCache()->addImage(image, "streak-white");
        image->release();
        return texture;
    }
    // Moves the head and runs one update.
    static void moveTo(MotionStreak* streak, float x, float y, float delta)
    {
        // The position goes first because update() records the head where it stands at that
        // moment.
        streak->setPosition(x, y);
        streak->update(delta);
    }
};

TEST_F(GlMotionStreakTest, CapacityMinimumSegmentAndTheFixedNode)
{
    struct Case
    {
        float fade, minSeg, stroke;
        // The expected values fit fade x 60 + 2: 0.5 gives 32, 2 gives 122 and 0.05 gives 5.
        unsigned int maxPoints;
        // Kept squared, so a minimum of 3 is stored as 9. The -1 asks for a default, which comes
        // to 2 (squared 4) for a stroke of 10.
        float minSegSquared;
    } cases[] = {
        {0.5f, -1, 10, 32, 4},
        {2, 3, 10, 122, 9},
        {0.05f, 0, 1, 5, 0},
        // No time to fade: room for the first two points only.
        {-1, 1, 1, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fade " << c.fade);
        MotionStreak* streak = MotionStreak::create(c.fade, c.minSeg, c.stroke, Color3B::WHITE, whiteTexture());
        ASSERT_NE(streak, nullptr);
        EXPECT_EQ(streak->getMaxPoints(), c.maxPoints);
        EXPECT_FLOAT_EQ(streak->getMinSegmentSquared(), c.minSegSquared);
        EXPECT_TRUE(streak->isFastMode());
        EXPECT_EQ(streak->getBlendFunc().src, static_cast<uint32_t>(GL_SRC_ALPHA));
        EXPECT_EQ(streak->getBlendFunc().dst, static_cast<uint32_t>(GL_ONE_MINUS_SRC_ALPHA));
    }

    MotionStreak* streak = MotionStreak::create(1, -1, 10, Color3B::WHITE, whiteTexture());
    EXPECT_FALSE(streak->isStartingPositionInitialized());
    streak->setPositionZ(3);
    streak->setPosition(Vec2(10, 20));
    EXPECT_TRUE(streak->isStartingPositionInitialized());
    EXPECT_EQ(streak->getPosition().x, 10);
    EXPECT_EQ(streak->getPositionY(), 20);
    // Changing x alone has to keep the y of 20 and, further down, the z of 3.
    streak->setPositionX(11);
    float x = 0, y = 0;
    streak->getPosition(&x, &y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(streak->getPosition3D().z, 3);
    // Elements 12 and 13 are the x and y translation. They stay 0 although getPosition() reports
    // the head, so the recorded points can serve as vertices without being shifted a second time.
    const Mat4& toParent = streak->getNodeToParentTransform();
    EXPECT_EQ(toParent.m[12], 0) << "the node itself never moves";
    EXPECT_EQ(toParent.m[13], 0);

    // A set opacity is ignored and reads back as 0, because alpha comes from the age of each
    // point.
    streak->setOpacity(200);
    EXPECT_EQ(streak->getOpacity(), 0);
    EXPECT_FALSE(streak->isOpacityModifyRGB());
}

TEST_F(GlMotionStreakTest, PointsAgeFadeAndDie)
{
    // With a fade of 1 second a point's state drops by exactly the time step, and a minimum
    // segment of 5 is compared as 25.
    MotionStreak* streak = MotionStreak::create(1, 5, 4, Color3B(255, 0, 0), whiteTexture());
    streak->update(0.5f);
    EXPECT_EQ(streak->getPointCount(), 0u) << "nothing before the first position";

    moveTo(streak, 0, 0, 0.25f);
    ASSERT_EQ(streak->getPointCount(), 1u);
    EXPECT_EQ(streak->getPointStates()[0], 1.0f);
    moveTo(streak, 10, 0, 0.25f);
    ASSERT_EQ(streak->getPointCount(), 2u);
    EXPECT_FLOAT_EQ(streak->getPointStates()[0], 0.75f);
    // 0.75 x 255 = 191.25, cut to 191. A point owns two vertices of four bytes, so bytes 3 and 7
    // are the first point's alphas and byte 11 belongs to the second point.
    EXPECT_EQ(streak->getColorPointer()[3], 191) << "alpha is the remaining life";
    EXPECT_EQ(streak->getColorPointer()[7], 191);
    EXPECT_EQ(streak->getColorPointer()[11], 255);

    // Too close to the last point (4 < 25), then too close to the second-to-last (25 < 2 x 25).
    moveTo(streak, 12, 0, 0.25f);
    EXPECT_EQ(streak->getPointCount(), 2u);
    // The squared distance to (10, 0) is exactly 25, which passes the first check, so it is the
    // second one that refuses this point. The zero time step leaves the ages alone.
    moveTo(streak, 5, 0, 0);
    EXPECT_EQ(streak->getPointCount(), 2u);
    // Ageing goes on without movement: 0.75 - 0.25 - 0.3 leaves 0.2 for the first point and 0.45
    // for the second.
    streak->update(0.3f);
    EXPECT_EQ(streak->getPointCount(), 2u);
    EXPECT_FLOAT_EQ(streak->getPointStates()[0], 0.2f);

    // The first point dies after one second; the other moves down in its place.
    moveTo(streak, 10, 0, 0.25f);
    ASSERT_EQ(streak->getPointCount(), 1u);
    EXPECT_EQ(streak->getPointVertexes()[0].x, 10);
    // The survivor's state moved down with its vertex: 0.45 - 0.25 = 0.2.
    EXPECT_FLOAT_EQ(streak->getPointStates()[0], 0.2f);
    EXPECT_EQ(streak->getColorPointer()[0], 255);
    // The state may sit a hair under 0.2 and truncate to 50, so the byte is matched with the same
    // calculation first and with 51 only loosely.
    EXPECT_EQ(streak->getColorPointer()[3], static_cast<int>(streak->getPointStates()[0] * 255));
    EXPECT_NEAR(streak->getColorPointer()[3], 51, 1);
    // Once all are dead the head is the only point again, fresh.
    moveTo(streak, 10, 0, 0.25f);
    ASSERT_EQ(streak->getPointCount(), 1u);
    EXPECT_EQ(streak->getPointStates()[0], 1.0f);
    streak->reset();
    EXPECT_EQ(streak->getPointCount(), 0u);
}

TEST_F(GlMotionStreakTest, FullArraysTakeNoPointsUntilOldOnesDie)
{
    MotionStreak* streak = MotionStreak::create(0.05f, 0, 1, Color3B::WHITE, whiteTexture());
    ASSERT_EQ(streak->getMaxPoints(), 5u);
    // Eight steps of 0.001 are far too short for a point to die within 0.05. The points at 0 to 40
    // fill the five places and those at 50 to 70 are refused.
    for (int i = 0; i < 8; ++i)
        moveTo(streak, 10.f * i, 0, 0.001f);
    EXPECT_EQ(streak->getPointCount(), 5u);
    EXPECT_EQ(streak->getPointVertexes()[4].x, 40);
    // A step as long as the whole fade kills the five old points before the new one is stored,
    // which makes room for it.
    moveTo(streak, 100, 0, 0.05f);
    EXPECT_EQ(streak->getPointCount(), 1u);
    EXPECT_EQ(streak->getPointVertexes()[0].x, 100);
}

TEST_F(GlMotionStreakTest, StripTextureCoordinatesAndTint)
{
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "rebuilt");
        // A fade of 10 seconds outlasts the few steps of 0.1, so no point dies and the indexes
        // below stay fixed.
        MotionStreak* streak = MotionStreak::create(10, 1, 4, Color3B(200, 100, 50), whiteTexture());
        streak->setFastMode(fast);
        const Vec2 path[] = {{0, 0}, {10, 0}, {20, 5}, {30, 5}};
        for (const Vec2& p : path)
            moveTo(streak, p.x, p.y, 0.1f);
        ASSERT_EQ(streak->getPointCount(), 4u);

        std::vector<Vec2> points(path, path + 4);
        std::vector<Vec2> expected(8);
        // The reference outline is built from the finished path in one go, with a stroke of 4 and
        // two vertices for each of the four points.
        ktVertexLineToPolygon(points.data(), 4, expected.data(), 0, 4);
        for (int i = 0; i < 8; ++i) {
            // The fast strip placed each older point before the next one existed.
            if (fast && i >= 2 && i < 6)
                continue;
            EXPECT_NEAR(streak->getVertices()[i].x, expected[i].x, 1e-4) << "vertex " << i;
            EXPECT_NEAR(streak->getVertices()[i].y, expected[i].y, 1e-4) << "vertex " << i;
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(streak->getTexCoords()[2 * i].u, 0);
            EXPECT_FLOAT_EQ(streak->getTexCoords()[2 * i + 1].u, 1);
            // v divides by the number of points, so four points get 0, 0.25, 0.5 and 0.75, and the
            // newest stays short of 1.
            EXPECT_FLOAT_EQ(streak->getTexCoords()[2 * i].v, 0.25f * i);
            // Each side of the ribbon lies half the stroke from its point.
            const Vec2 side = streak->getVertices()[2 * i] - path[i];
            EXPECT_NEAR(side.length(), 2, 1e-4);
        }

        // The first point has aged by 0.3 of 10 seconds, so this is not simply 255, and a tint
        // that overwrote alpha would be noticed.
        const unsigned char alpha = streak->getColorPointer()[3];
        streak->tintWithColor(Color3B(1, 2, 3));
        EXPECT_EQ(streak->getColor(), Color3B(1, 2, 3));
        for (int v = 0; v < 8; ++v) {
            EXPECT_EQ(streak->getColorPointer()[v * 4], 1);
            EXPECT_EQ(streak->getColorPointer()[v * 4 + 2], 3);
        }
        EXPECT_EQ(streak->getColorPointer()[3], alpha) << "fading is kept";
        // New points take the node's colour.
        moveTo(streak, 50, 5, 0.1f);
        // Vertex 8 is the first of the fifth point, and byte 1 of its colour is green.
        EXPECT_EQ(streak->getColorPointer()[4 * 8 + 1], 2);
    }
}

TEST_F(GlMotionStreakTest, DrawsARibbonOnceItHasTwoPoints)
{
    Scene* scene = Scene::create();
    MotionStreak* streak = MotionStreak::create(10, -1, 8, Color3B(255, 0, 0), whiteTexture());
    scene->addChild(streak);
    director->replaceScene(scene);
    director->mainLoop();
    streak->setPosition(8, 32);
    director->mainLoop();
    ASSERT_EQ(streak->getPointCount(), 1u);
    // A single point has no length, so nothing is submitted and the pixel keeps its clear alpha of
    // 0.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0);
    EXPECT_EQ(pixelFromBottom(32, 32)[3], 0);

    streak->setPosition(56, 32);
    director->mainLoop();
    ASSERT_EQ(streak->getPointCount(), 2u);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    // Two points with two vertices each make one strip of four.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 4);
    const std::vector<unsigned char> middle = pixelFromBottom(32, 32);
    EXPECT_GT(middle[0], 240);
    EXPECT_LT(middle[1], 15);
    // Around y = 32 the ribbon reaches from 28 to 36, so rows 42 and 22 are clear of it.
    EXPECT_EQ(pixelFromBottom(32, 42)[3], 0) << "the ribbon is 8 wide";
    EXPECT_EQ(pixelFromBottom(32, 22)[3], 0);

    // A texture that could not be loaded: the ribbon is skipped, nothing breaks.
    Scene* other = Scene::create();
    MotionStreak* bare = MotionStreak::create(10, -1, 8, Color3B(255, 0, 0), "no-such-streak.png");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getTexture(), nullptr);
    other->addChild(bare);
    director->replaceScene(other);
    director->mainLoop();
    // The same two positions as above, so the missing texture is the one reason for no batch.
    // Points are still recorded without it.
    bare->setPosition(8, 32);
    director->mainLoop();
    bare->setPosition(56, 32);
    director->mainLoop();
    EXPECT_EQ(bare->getPointCount(), 2u);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0);
    EXPECT_EQ(pixelFromBottom(32, 32)[3], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
