#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "2d/ActionManager.h"
#include "2d/ParticleSystem.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "editor/StudioLoader.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"

using kite::Node;
using kite::StudioLoader;

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;

class GlDrawnNodeTreeTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlDrawnNodeTreeTest() : HeadlessDirectorFixture("drawn-node-tree", kWidth, kHeight) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        savedSearchPaths = kite::FileUtils::getInstance()->getSearchPaths();
        // The tree's files name their pictures, map and particles from the fixtures folder.
        kite::FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/", true);
        kite::FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/nodetree/", true);
    }
    void TearDown() override
    {
        director->getActionManager()->removeAllActions();
        StudioLoader::destroyInstance();
        kite::FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        HeadlessDirectorFixture::TearDown();
    }

    // Loads the tree one way and draws it. The particles start from one seed and advance by the
    // same fixed steps, and the frames themselves take no time, so both forms draw the same frame.
    std::vector<unsigned char> draw(bool fromProject)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        std::srand(7);
        Node* root = fromProject ? StudioLoader::getInstance()->createNodeWithFlatBuffersForSimulator("drawn.csd")
                                 : StudioLoader::createNode("drawn.csb");
        EXPECT_NE(root, nullptr) << (fromProject ? "project" : "csb");
        if (!root)
            return pixels;
        EXPECT_EQ(root->getChildrenCount(), 5);
        kite::Scene* scene = kite::Scene::create();
        scene->addChild(root);
        director->replaceScene(scene);
        for (int i = 0; i < 2; ++i) {
            director->setNextDeltaTimeZero(true);
            director->mainLoop();
        }
        auto* sparks = dynamic_cast<kite::ParticleSystem*>(root->getChildByName("sparks"));
        EXPECT_NE(sparks, nullptr);
        for (int i = 0; sparks && i < 20; ++i)
            sparks->update(0.05f);
        EXPECT_GT(sparks ? sparks->getParticleCount() : 0, 0u);
        director->setNextDeltaTimeZero(true);
        director->mainLoop();
        EXPECT_TRUE(view->readPixelsTopDown(pixels.data()));
        return pixels;
    }

    static int count(const std::vector<unsigned char>& pixels, bool (*match)(const unsigned char*))
    {
        int n = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            n += match(&pixels[i]);
        return n;
    }

    std::vector<std::string> savedSearchPaths;
    kite::AutoreleasePool pool{"GlDrawnNodeTreeTest"};
};

TEST_F(GlDrawnNodeTreeTest, CsbAndItsProjectDrawTheSamePixels)
{
    const std::vector<unsigned char> csb = draw(false);
    const std::vector<unsigned char> project = draw(true);
    // The frame is not an empty one: the map's tiles and the scaled red sprite are on it.
    EXPECT_GE(count(csb, [](const unsigned char* p) { return p[0] == 255 && p[1] == 0 && p[2] == 0; }), 32 * 32);
    EXPECT_GT(count(csb, [](const unsigned char* p) { return p[0] + p[1] + p[2] > 0; }), 150 * 150);
    EXPECT_TRUE(csb == project);
}

} // namespace
