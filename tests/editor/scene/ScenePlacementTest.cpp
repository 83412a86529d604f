/*
 * Compares whole frames of a scene loaded from a file with a frame of the same objects created and
 * positioned in code. handMadeFrame() builds the reference, and frameOf() renders both kinds of
 * content through the same steps, so equal scenes give equal pixels. The reference is checked at a
 * few points first, since two empty frames would be equal too. Both file forms are then loaded in
 * both attach modes, which must make no difference to the picture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "editor/SceneReader.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/scene/SceneFixtures.h"
#include "support/HeadlessDirectorFixture.h"

using namespace kite;
using namespace studio;

namespace {

using Pixel = std::vector<unsigned char>;

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kClear{0, 0, 0, 0};

// placed.json / placed.csb: a sprite at (24, 100), a particle system at (100, 100), the hero
// armature at (64, 40) (its 32-pixel body centred there, an arm across the middle), drawn and
// read back.
class GlScenePlacementTest : public kite::test::HeadlessDirectorFixture
{
protected:
    static constexpr int kSide = 128;

    GlScenePlacementTest() : HeadlessDirectorFixture("GlScenePlacementTest", kSide, kSide) {}

    void TearDown() override
    {
        SceneReader::destroyInstance();
        ArmatureDataManager::destroyInstance();
        paths.reset();
        HeadlessDirectorFixture::TearDown();
    }

    // The frame with content under a scene of its own; the particles get a fixed stretch of
    // emitting first (they neither move nor change, so its length only decides their number).
    std::vector<unsigned char> frameOf(Node* content)
    {
        Scene* scene = Scene::create();
        scene->addChild(content);
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        // The first pass gets the scene running, the scheduler step gives the particles 0.1 s to
        // emit, and the second pass draws them.
        director->mainLoop();
        director->getScheduler()->update(0.1f);
        director->mainLoop();
        std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 4);
        EXPECT_TRUE(view->readPixelsTopDown(pixels.data()));
        return pixels;
    }

    static Pixel at(const std::vector<unsigned char>& frame, int x, int yFromBottom)
    {
        // The buffer starts with the top row: (24, 100) is in row 127 - 100 = 27, at byte (27 *
        // 128 + 24) * 4 = 13920.
        const size_t i = (static_cast<size_t>(kSide - 1 - yFromBottom) * kSide + static_cast<size_t>(x)) * 4;
        return Pixel(frame.begin() + i, frame.begin() + i + 4);
    }

    // The same three things made straight from their files and placed by hand.
    std::vector<unsigned char> handMadeFrame()
    {
        FileUtils* files = FileUtils::getInstance();
        Node* content = Node::create();
        Sprite* sprite = Sprite::create(files->fullPathForFilename("sprite.png"));
        sprite->setPosition(24, 100);
        content->addChild(sprite);
        ParticleSystemQuad* particles = ParticleSystemQuad::create(files->fullPathForFilename("still.plist"));
        particles->setPosition(100, 100);
        content->addChild(particles);
        // The armature is created by name below, so the data that defines "hero" has to be
        // registered first.
        ArmatureDataManager::getInstance()->addArmatureFileInfo(files->fullPathForFilename("hero.ExportJson"));
        Armature* armature = Armature::create("hero");
        armature->setPosition(64, 40);
        content->addChild(armature);
        return frameOf(content);
    }

    // Made with the fixture object, before SetUp. TearDown resets it by hand so that the old
    // search paths are back before the director goes, not after.
    std::unique_ptr<kite::test::SceneSearchPath> paths = std::make_unique<kite::test::SceneSearchPath>();
};

TEST_F(GlScenePlacementTest, SpriteParticlesAndArmatureDrawWhereTheFilePlacesThem)
{
    const std::vector<unsigned char> expected = handMadeFrame();
    // What each one shows at its own place, and the empty view between them.
    EXPECT_EQ(at(expected, 24, 100), kRed) << "the sprite";
    EXPECT_EQ(at(expected, 100, 100), kBlue) << "the particles";
    // The body covers 48 to 80 by 24 to 56, so this point is 12 pixels left of its centre and 12
    // below.
    EXPECT_EQ(at(expected, 52, 28), kGreen) << "the armature's body, below its arm";
    // The first empty point is left of the armature at its height, the second between the sprite
    // and the particles at theirs.
    EXPECT_EQ(at(expected, 24, 40), kClear);
    EXPECT_EQ(at(expected, 64, 100), kClear);

    struct Row
    {
        const char* file;
        SceneReader::AttachComponentType attach;
    };
    const Row rows[] = {{"placed.json", SceneReader::EMPTY_NODE},
                        {"placed.json", SceneReader::RENDER_NODE},
                        {"placed.csb", SceneReader::EMPTY_NODE},
                        {"placed.csb", SceneReader::RENDER_NODE}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.file) +
                     (row.attach == SceneReader::EMPTY_NODE ? " empty nodes" : " render nodes"));
        Node* root = SceneReader::getInstance()->createNodeWithSceneFile(row.file, row.attach);
        ASSERT_NE(root, nullptr);
        const std::vector<unsigned char> frame = frameOf(root);
        // Each pixel has to match in all four channels. Counting gives one failure for a file
        // instead of up to 128 * 128 = 16384.
        int differing = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x)
                differing += at(frame, x, y) != at(expected, x, y);
        }
        EXPECT_EQ(differing, 0) << "pixels unlike the hand-made frame";
        // The same points as in the reference, so a failure also tells which of the three objects
        // is off.
        EXPECT_EQ(at(frame, 24, 100), kRed);
        EXPECT_EQ(at(frame, 100, 100), kBlue);
        EXPECT_EQ(at(frame, 52, 28), kGreen);
    }
}

} // namespace
