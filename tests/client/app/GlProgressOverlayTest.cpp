#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <cstdlib>
#include <vector>

#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "app/ProgressOverlay.h"

using namespace kite;

namespace {

class GlProgressOverlay : public test::HeadlessDirectorFixture
{
protected:
    GlProgressOverlay() : HeadlessDirectorFixture("progress", 320, 200) {}
};

bool near(const std::vector<unsigned char>& pixel, int r, int g, int b, int tolerance = 6)
{
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
           std::abs(pixel[2] - b) <= tolerance;
}

// The overlay dims the whole scene, draws its box in the middle with the texts on it, and goes
// without a trace.
TEST_F(GlProgressOverlay, DrawsOverTheSceneAndGoesAway)
{
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(200, 0, 0, 255), 320, 200));
    director->runWithScene(scene);
    director->mainLoop();
    ASSERT_TRUE(near(pixelAt(5, 5), 200, 0, 0));

    ProgressOverlay* overlay = ProgressOverlay::create();
    ASSERT_NE(overlay, nullptr);
    // Kept as its owner keeps it: dismissing drops the director's hold.
    overlay->retain();
    overlay->show("平台登录中", "请耐心等候...", "37d-Checkmark.png");
    EXPECT_TRUE(overlay->isShown());
    director->mainLoop();

    // Half-black over red outside the box.
    EXPECT_TRUE(near(pixelAt(5, 5), 100, 0, 0)) << int(pixelAt(5, 5)[0]);
    // The box (grey at 230/255 over the dimmed red), away from its texts.
    const int left = static_cast<int>((320 - ProgressOverlay::kBoxWidth) / 2);
    const int top = static_cast<int>((200 - ProgressOverlay::kBoxHeight) / 2);
    const auto boxPixel = pixelAt(left + 4, top + 4);
    EXPECT_TRUE(near(boxPixel, (40 * 230 + 100 * 25) / 255, 36, 36, 8))
        << int(boxPixel[0]) << "," << int(boxPixel[1]) << "," << int(boxPixel[2]);
    // The texts: light pixels inside the box.
    std::vector<unsigned char> pixels(320 * 200 * 4);
    ASSERT_TRUE(view->readPixelsTopDown(pixels.data()));
    int light = 0;
    for (int y = top; y < top + static_cast<int>(ProgressOverlay::kBoxHeight); ++y)
        for (int x = left; x < left + static_cast<int>(ProgressOverlay::kBoxWidth); ++x)
            light += pixels[(static_cast<size_t>(y) * 320 + x) * 4 + 1] > 150 ? 1 : 0;
    EXPECT_GT(light, 40);

    overlay->dismiss();
    EXPECT_FALSE(overlay->isShown());
    director->mainLoop();
    EXPECT_TRUE(near(pixelAt(5, 5), 200, 0, 0));
    EXPECT_TRUE(near(pixelAt(160, 100), 200, 0, 0));
    overlay->release();
}

} // namespace
