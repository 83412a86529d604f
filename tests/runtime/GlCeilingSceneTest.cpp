/*
 * Renders one scene twice, through the engine's director and sprites and through CeilingQuads on a
 * plain GL surface, and requires the two read-back frames to be identical. Both paths return four
 * bytes per pixel, or an empty vector after recording a failure, and the size assertions stop the
 * test before such a frame is indexed. The engine is shut down before the other path creates its
 * surface.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdio>
#include <set>
#include <vector>

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "bench/CeilingQuads.h"
#include "platform/Image.h"
#include "platform/linux/egl/GLSurface.h"
#include "platform/linux/sdl/GLViewImpl.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"

// The frame-rate ceiling is only an upper bound for the engine's sprite frame if it draws the same frame:
// the same pixels, static and with every sprite moved.

using namespace kite;
using namespace kite::bench;

namespace {

constexpr float kMovedBy = 3;

// The engine's frame of the scene, top row first; empty when no headless view can be had.
std::vector<unsigned char> engineFrame(bool moved)
{
    // The test creates a new GL context on each pass, and state remembered from an earlier one
    // would not describe it.
    GL::invalidateStateCache();
    GLViewImpl* view = GLViewImpl::createHeadless("ceiling-scene", kSceneWidth, kSceneHeight);
    if (!view) {
        ADD_FAILURE() << GLViewImpl::getLastCreateError();
        return {};
    }
    Director* director = startEngine(view);
    const std::vector<unsigned char> pixels = sceneTexturePixels();
    auto* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), kSceneSide, kSceneSide, 8, false);
    Texture2D* texture = director->getTextureCache()->addImage(image, "ceiling-scene");
    image->release();
    Scene* scene = Scene::create();
    std::vector<Sprite*> sprites;
    for (int i = 0; i < kSceneSprites; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(sceneSpritePosition(i));
        scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    director->runWithScene(scene);
    // The sprite pointers are used again below, so from here on they rely on the scene holding its
    // children.
    PoolManager::getInstance()->getCurrentPool()->clear();
    director->mainLoop();
    director->mainLoop();
    // The static scene has been drawn by now, so the moved frame is a redraw, just as ceilingFrame
    // draws twice.
    if (moved) {
        for (Sprite* sprite : sprites)
            sprite->setPosition(sprite->getPosition() + Vec2(kMovedBy, 0));
        director->mainLoop();
    }
    glFinish();
    std::vector<unsigned char> frame(static_cast<size_t>(kSceneWidth) * kSceneHeight * 4);
    // A failed read is recorded but does not stop the function; the frame still comes back at full
    // size.
    EXPECT_TRUE(view->readPixelsTopDown(frame.data()));
    shutdownEngine();
    return frame;
}

std::vector<unsigned char> ceilingFrame(bool moved)
{
    GLSurface surface;
    if (!surface.create(kSceneWidth, kSceneHeight, true)) {
        ADD_FAILURE() << surface.getLastError();
        return {};
    }
    std::vector<unsigned char> frame;
    {
        // The inner scope destroys quads before surface.destroy(), while the context it was set up
        // in still exists.
        CeilingQuads quads;
        EXPECT_TRUE(quads.init());
        quads.draw(false, 0);
        if (moved)
            quads.draw(true, kMovedBy);
        glFinish();
        frame = surface.readFrameTopDown();
    }
    surface.destroy();
    return frame;
}

} // namespace

TEST(GlCeilingSceneTest, CeilingDrawsThePixelsOfTheEnginesSpriteFrame)
{
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "every sprite moved" : "static");
        const std::vector<unsigned char> engine = engineFrame(moved);
        const std::vector<unsigned char> ceiling = ceilingFrame(moved);
        ASSERT_EQ(engine.size(), static_cast<size_t>(kSceneWidth) * kSceneHeight * 4);
        ASSERT_EQ(ceiling.size(), engine.size());

        // Both really drew the sprites: the texture's 32 shades of red over nearly the whole frame.
        std::set<unsigned char> reds;
        size_t covered = 0;
        for (size_t i = 0; i < engine.size(); i += 4) {
            // A green value of 200 marks a pixel as covered by a sprite. More than nine tenths of
            // the pixels must qualify, so two equally blank frames cannot pass. Checking the
            // engine's frame is enough, since the other must equal it.
            if (engine[i + 1] == 200) {
                ++covered;
                reds.insert(engine[i]);
            }
        }
        EXPECT_GT(covered, engine.size() / 4 * 9 / 10);
        EXPECT_GE(reds.size(), 32u);

        size_t differing = 0;
        size_t first = 0;
        for (size_t i = 0; i < engine.size(); i += 4) {
            if (engine[i] != ceiling[i] || engine[i + 1] != ceiling[i + 1] || engine[i + 2] != ceiling[i + 2] ||
                engine[i + 3] != ceiling[i + 3]) {
                // The old count is tested, so first keeps the index of the earliest differing
                // pixel. In a frame 100 wide, index 250 would be reported as (50, 2).
                if (differing++ == 0)
                    first = i / 4;
            }
        }
        EXPECT_EQ(differing, 0u) << "first at (" << first % kSceneWidth << ", " << first / kSceneWidth << "): engine "
                                 << int(engine[first * 4]) << "," << int(engine[first * 4 + 1]) << ","
                                 << int(engine[first * 4 + 2]) << "," << int(engine[first * 4 + 3]) << " ceiling "
                                 << int(ceiling[first * 4]) << "," << int(ceiling[first * 4 + 1]) << ","
                                 << int(ceiling[first * 4 + 2]) << "," << int(ceiling[first * 4 + 3]);
    }
}
