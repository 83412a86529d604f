/*
 * Checks the layer nodes against a headless window of 64 by 32, whose size the expected content
 * size and the sampled pixels rely on. Corner colours and vertices are read straight from a
 * layer's arrays, while the drawing test puts a gradient in a scene, runs one pass of the
 * director's loop and reads pixels back. The multiplex test works through the child list and the
 * slot list, which have to stay in step.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <GLES2/gl2.h>

#include <vector>

#include "2d/Layer.h"
#include "2d/LayerColor.h"
#include "2d/LayerGradient.h"
#include "2d/LayerMultiplex.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "runtime/Director.h"
#include "base/ScriptEngineManager.h"
#include "platform/linux/DirectorCaller.h"
#include "platform/linux/sdl/GLViewImpl.h"
#include "renderer/GLStateCache.h"

using namespace kite;

namespace {

class GlLayerTest : public test::HeadlessDirectorFixture
{
protected:
    GlLayerTest() : HeadlessDirectorFixture("layer", 64, 32) {}
};

// The tolerance of 0.001 is well under one byte step (1 / 255 = 0.0039), so a channel off by one
// step still fails.
void expectColour(const Color4F& c, float r, float g, float b, float a, int corner)
{
    EXPECT_NEAR(c.r, r, 1e-3) << "corner " << corner;
    EXPECT_NEAR(c.g, g, 1e-3) << "corner " << corner;
    EXPECT_NEAR(c.b, b, 1e-3) << "corner " << corner;
    EXPECT_NEAR(c.a, a, 1e-3) << "corner " << corner;
}

TEST_F(GlLayerTest, LayersCoverTheWindowAndColourTheirCorners)
{
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getContentSize().width, 64);
    EXPECT_EQ(layer->getContentSize().height, 32);
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());

    LayerColor* colour = LayerColor::create(Color4B(255, 0, 0, 128), 100, 50);
    for (int i = 0; i < 4; ++i)
        expectColour(colour->getCornerColors()[i], 1, 0, 0, 128 / 255.0f, i);
    EXPECT_EQ(colour->getBlendFunc().src, static_cast<uint32_t>(GL_SRC_ALPHA));
    // Narrowing from 100 to 30 has to move both right-hand corners, 1 and 3, and leave the height
    // of 50 and the left edge alone.
    colour->changeWidth(30);
    EXPECT_EQ(colour->getCornerVertices()[1].x, 30);
    EXPECT_EQ(colour->getCornerVertices()[3].x, 30);
    EXPECT_EQ(colour->getCornerVertices()[3].y, 50);
    EXPECT_EQ(colour->getCornerVertices()[2].x, 0);
}

TEST_F(GlLayerTest, GradientCornerColours)
{
    const Color4B red(255, 0, 0, 255), blue(0, 0, 255, 255);
    // Corners in order (0, 0), (w, 0), (0, h), (w, h); t is the share of the start colour.
    struct
    {
        // Direction from start to end colour, with y pointing up: (0, -1) starts at the upper
        // corners, 2 and 3.
        Vec2 v;
        // Compressed, the pure colours land on the corners. Uncompressed, (0, -1) reaches only (1
        // - 1 / sqrt 2) / 2 = 0.14645 and its complement there.
        bool compressed;
        float t[4];
    } cases[] = {
        {Vec2(1, 0), true, {1, 0, 1, 0}},  {Vec2(1, 1), true, {1, 0.5f, 0.5f, 0}},
        {Vec2(0, -1), true, {0, 0, 1, 1}}, {Vec2(0, -1), false, {0.14645f, 0.14645f, 0.85355f, 0.85355f}},
        {Vec2(0, 0), true, {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.x << "," << c.v.y << (c.compressed ? "" : " uncompressed"));
        LayerGradient* gradient = LayerGradient::create(red, blue, c.v);
        gradient->setCompressedInterpolation(c.compressed);
        // Red carries t and blue the rest, so t = 0.5 expects (0.5, 0, 0.5).
        for (int i = 0; i < 4; ++i)
            expectColour(gradient->getCornerColors()[i], c.t[i], 0, 1 - c.t[i], 1, i);
    }
    LayerGradient* faded = LayerGradient::create(red, blue, Vec2(1, 0));
    faded->setOpacity(128);
    expectColour(faded->getCornerColors()[0], 1, 0, 0, 128 / 255.0f, 0);
    expectColour(faded->getCornerColors()[1], 0, 0, 1, 128 / 255.0f, 1);
}

TEST_F(GlLayerTest, DrawnGradientRunsFromStartToEnd)
{
    Scene* scene = Scene::create();
    scene->addChild(LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), Vec2(1, 0)));
    director->replaceScene(scene);
    director->mainLoop();
    const std::vector<unsigned char> left = pixelAt(0, 16);
    const std::vector<unsigned char> right = pixelAt(63, 16);
    EXPECT_GT(left[0], 245);
    EXPECT_LT(left[2], 10);
    EXPECT_LT(right[0], 10);
    EXPECT_GT(right[2], 245);
    // The centre of pixel 32 lies 32.5 / 64 = 0.508 along, giving red near 125 and blue near 130.
    const std::vector<unsigned char> middle = pixelAt(32, 16);
    EXPECT_NEAR(middle[0], 125, 8);
    EXPECT_NEAR(middle[2], 130, 8);
}

} // namespace

namespace {

TEST_F(GlLayerTest, MultiplexShowsOneLayerAtATime)
{
    Vector<Layer*> layers;
    for (int i = 0; i < 3; ++i)
        layers.pushBack(Layer::create());
    LayerMultiplex* multiplex = LayerMultiplex::createWithArray(layers);
    ASSERT_NE(multiplex, nullptr);
    ASSERT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(multiplex->getChildren().at(0), layers.at(0));

    multiplex->switchTo(1);
    ASSERT_EQ(multiplex->getChildrenCount(), 1);
    EXPECT_EQ(multiplex->getChildren().at(0), layers.at(1));
    EXPECT_EQ(multiplex->getLayers()[0], layers.at(0)) << "the previous layer stays in the list";
    // An index past the three slots leaves the current layer showing.
    multiplex->switchTo(7);
    EXPECT_EQ(multiplex->getChildren().at(0), layers.at(1));

    // Empties the slot of the layer being left, 1, without shifting the others.
    multiplex->switchToAndReleaseMe(2);
    EXPECT_EQ(multiplex->getChildren().at(0), layers.at(2));
    EXPECT_EQ(multiplex->getLayers()[1], nullptr);
    multiplex->switchTo(1);
    EXPECT_EQ(multiplex->getChildren().at(0), layers.at(2)) << "an emptied slot is not shown";
    EXPECT_EQ(LayerMultiplex::createWithArray(Vector<Layer*>()), nullptr);
}

} // namespace
