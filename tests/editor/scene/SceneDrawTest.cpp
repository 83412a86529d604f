/*
 * Draws one scene, saved as JSON and as a binary container, into an offscreen view and checks by
 * pixel counts where its sprite, particles and armature land. draw() loads the file, puts its root
 * under a new scene, steps the director and returns the pixels read back. at() turns bottom-up
 * scene coordinates into a place in that buffer, and drawnIn() and box() go through it, so the
 * checks can use the file's own coordinates.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "audio/linux/AudioSession.h"
#include "editor/SceneReader.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/scene/SceneFixtures.h"
#include "support/HeadlessDirectorFixture.h"

using namespace kite;
using namespace studio;

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 150;

// A scene file drawn offscreen and read back: each object's picture lies where the file puts it.
class GlSceneDrawTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlSceneDrawTest() : HeadlessDirectorFixture("GlSceneDrawTest", kWidth, kHeight) {}

    void SetUp() override
    {
        KiteAudio::AudioSession::getInstance()->reset();
        HeadlessDirectorFixture::SetUp();
        paths = std::make_unique<kite::test::SceneSearchPath>();
        // draw() moves time itself by adding to micros, so a slow machine cannot change how far
        // the particles and the armature get.
        useTestClock();
    }
    void TearDown() override
    {
        // The reader, the armature data and the sprite frames are shared instances, dropped while
        // the director still stands so that the next test loads its own.
        SceneReader::destroyInstance();
        ArmatureDataManager::destroyInstance();
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        paths.reset();
        HeadlessDirectorFixture::TearDown();
        KiteAudio::AudioSession::getInstance()->reset();
    }

    // The frame after the scene ran 0.3 s, bottom row first.
    std::vector<unsigned char> draw(const std::string& file)
    {
        Node* root = SceneReader::getInstance()->createNodeWithSceneFile(kite::test::sceneFixture(file));
        EXPECT_NE(root, nullptr) << file;
        Scene* scene = Scene::create();
        if (root)
            scene->addChild(root);
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        // Frames at 0, 0.1, 0.2 and 0.3 s: the clock moves after each one, so the last picture
        // drawn is the one at 0.3 s.
        for (int i = 0; i < 4; ++i) {
            director->mainLoop();
            micros += 100000;
        }
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        EXPECT_TRUE(view->readPixelsTopDown(pixels.data()));
        return pixels;
    }
    static const unsigned char* at(const std::vector<unsigned char>& pixels, int x, int y)
    {
        // The buffer starts with the top row, so y is turned over: (20, 30) lies in row 119, at
        // byte (119 * 200 + 20) * 4 = 95280.
        return &pixels[(static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4];
    }
    // Pixels in the box [x0, x1) x [y0, y1) that differ from the background (the corner (0, 0)).
    static int drawnIn(const std::vector<unsigned char>& pixels, int x0, int y0, int x1, int y1)
    {
        // Nothing in a scene may cover this corner, since every pixel is compared with it; alpha
        // takes no part in the comparison.
        const unsigned char* background = at(pixels, 0, 0);
        int drawn = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = at(pixels, x, y);
                if (p[0] != background[0] || p[1] != background[1] || p[2] != background[2])
                    ++drawn;
            }
        }
        return drawn;
    }
    static std::vector<unsigned char> box(const std::vector<unsigned char>& pixels, int x0, int y0, int x1, int y1)
    {
        std::vector<unsigned char> out;
        for (int y = y0; y < y1; ++y)
            out.insert(out.end(), at(pixels, x0, y), at(pixels, x1, y));
        return out;
    }

    std::unique_ptr<kite::test::SceneSearchPath> paths;
};

TEST_F(GlSceneDrawTest, SpriteParticlesAndArmatureDrawWhereTheFilePlacesThem)
{
    std::vector<unsigned char> forms[2];
    for (bool binary : {false, true}) {
        SCOPED_TRACE(kite::test::formName(binary));
        const std::vector<unsigned char> pixels = draw(binary ? "drawn.csb" : "drawn.json");
        forms[binary] = pixels;

        // The 8-pixel red sprite centred on (20, 30).
        EXPECT_EQ(std::vector<unsigned char>(at(pixels, 20, 30), at(pixels, 20, 30) + 3),
                  (std::vector<unsigned char>{255, 0, 0}));
        // The box reaches 4 pixels each way from the centre, so 8 * 8 = 64 means the sprite fills
        // it. The empty strips on both sides show that it does not spread further.
        EXPECT_EQ(drawnIn(pixels, 16, 26, 24, 34), 64);
        EXPECT_EQ(drawnIn(pixels, 0, 0, 14, kHeight), 0);
        EXPECT_EQ(drawnIn(pixels, 26, 0, 44, kHeight), 0);

        // Particles rise from (60, 30); none at the list's own source position, (30, 40) further on.
        EXPECT_GT(drawnIn(pixels, 48, 20, 72, 60), 0);
        // 60 + 30 and 30 + 40 give (90, 70), the middle of this box.
        EXPECT_EQ(drawnIn(pixels, 80, 55, 100, 85), 0);

        // The armature stands around (140, 100), and only there.
        EXPECT_GT(drawnIn(pixels, 100, 62, kWidth, kHeight), 0);
        EXPECT_EQ(drawnIn(pixels, 100, 0, kWidth, 50), 0);
    }
    // The armature is drawn alike from both forms.
    EXPECT_EQ(box(forms[0], 100, 62, kWidth, kHeight), box(forms[1], 100, 62, kWidth, kHeight));
}

} // namespace
