#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "2d/ActionManager.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/TMXObjectGroup.h"
#include "2d/TMXTiledMap.h"
#include "editor/StudioLoader.h"
#include "editor/nodetree/NodeReaderFixtures.h"
#include "platform/FileUtils.h"
#include "ui/Button.h"
#include "ui/Text.h"

using kite::Node;
using kite::StudioLoader;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 128;

// drawn.csb and drawn.csd hold the same tree of a tile map, a sprite, a button, a text and a
// particle system, written by tools/make_node_tree_fixtures.py.
class GlDrawnNodeTreeTest : public kite::test::NodeReaderDirectorFixture
{
protected:
    GlDrawnNodeTreeTest() : NodeReaderDirectorFixture("drawn-node-tree", kWidth, kHeight) {}
    void SetUp() override
    {
        NodeReaderDirectorFixture::SetUp();
        kite::FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/nodetree/", true);
    }
    void TearDown() override
    {
        kite::Director::getInstance()->getActionManager()->removeAllActions();
        StudioLoader::destroyInstance();
        NodeReaderDirectorFixture::TearDown();
    }

    // Draws the tree alone on black with its particles advanced from their start by the same fixed
    // steps and random sequence, so that two equal trees give equal frames; the frame, top row first.
    std::vector<unsigned char> drawFixed(Node* root)
    {
        kite::Scene* scene = kite::Scene::create();
        root->removeFromParent();
        scene->addChild(root);
        director->replaceScene(scene);
        director->setNextDeltaTimeZero(true);
        director->mainLoop();
        auto* particles = dynamic_cast<kite::ParticleSystem*>(root->getChildByName("particles"));
        EXPECT_NE(particles, nullptr);
        if (particles) {
            std::srand(53);
            for (int step = 0; step < 8; ++step)
                particles->update(0.1f);
            EXPECT_GT(particles->getParticleCount(), 0u);
            EXPECT_NE(particles->getTexture(), nullptr);
        }
        return redraw();
    }
    // The current scene again, nothing moved.
    std::vector<unsigned char> redraw()
    {
        director->setNextDeltaTimeZero(true);
        director->mainLoop();
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        EXPECT_TRUE(view->readPixelsTopDown(pixels.data()));
        return pixels;
    }
    static size_t differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        size_t count = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); i += 4)
            count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        return count;
    }
};

TEST_F(GlDrawnNodeTreeTest, CsbAndProjectDrawTheSamePixels)
{
    Node* fromCsb = StudioLoader::createNode("drawn.csb");
    ASSERT_NE(fromCsb, nullptr);
    fromCsb->retain();
    Node* fromProject = StudioLoader::getInstance()->createNodeWithFlatBuffersForSimulator("drawn.csd");
    ASSERT_NE(fromProject, nullptr);
    fromProject->retain();

    // Both forms built each kind with its own reader.
    for (Node* root : {fromCsb, fromProject}) {
        EXPECT_NE(dynamic_cast<kite::TMXTiledMap*>(root->getChildByName("map")), nullptr);
        EXPECT_NE(dynamic_cast<kite::Sprite*>(root->getChildByName("sprite")), nullptr);
        EXPECT_NE(dynamic_cast<kite::ui::Button*>(root->getChildByName("button")), nullptr);
        EXPECT_NE(dynamic_cast<kite::ui::Text*>(root->getChildByName("text")), nullptr);
        EXPECT_NE(dynamic_cast<kite::ParticleSystemQuad*>(root->getChildByName("particles")), nullptr);
    }

    const std::vector<unsigned char> projectPixels = drawFixed(fromProject);
    const std::vector<unsigned char> csbPixels = drawFixed(fromCsb);
    EXPECT_EQ(differing(csbPixels, projectPixels), 0u);

    // Each node shows in the frame: hiding it changes the pixels, so the comparison covers them all.
    for (const char* name : {"map", "sprite", "button", "text", "particles"}) {
        Node* node = fromCsb->getChildByName(name);
        ASSERT_NE(node, nullptr) << name;
        node->setVisible(false);
        EXPECT_GT(differing(csbPixels, redraw()), 0u) << name;
        node->setVisible(true);
    }
    EXPECT_EQ(differing(csbPixels, redraw()), 0u) << "the same frame again";

    fromCsb->release();
    fromProject->release();
}

} // namespace
