#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/Scheduler.h"
#include "editor/ObjectExtensionData.h"
#include "editor/timeline/ActionTimelineCache.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"

using namespace studio::timeline;

namespace {

const std::string kFixtures = std::string(KITE_TEST_FIXTURES) + "/timeline/";

// A sprite driven by the position, alpha and "FileData" tracks of move.csb over a black screen:
// red at x 8 going right, turning blue at frame 10, fading out over the 20 frames.
class GlTimelineRenderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlTimelineRenderTest() : HeadlessDirectorFixture("GlTimelineRenderTest", 64, 64) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        if (HasFatalFailure())
            return;
        savedSearchPaths = kite::FileUtils::getInstance()->getSearchPaths();
        kite::FileUtils::getInstance()->addSearchPath(kFixtures, true);
    }
    void TearDown() override
    {
        ActionTimelineCache::destroyInstance();
        kite::FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        HeadlessDirectorFixture::TearDown();
    }

    std::vector<std::string> savedSearchPaths;
};

TEST_F(GlTimelineRenderTest, SpriteFollowsItsTracks)
{
    kite::Scene* scene = kite::Scene::create();
    kite::Sprite* sprite = kite::Sprite::create("red.png");
    ASSERT_NE(sprite, nullptr);
    auto* data = studio::ObjectExtensionData::create();
    data->setActionTag(1);
    sprite->setUserObject(data);
    scene->addChild(sprite);
    director->runWithScene(scene);
    // Only the test moves the timeline, one 1/60 s step at a time.
    director->getScheduler()->setTimeScale(0.0f);

    ActionTimeline* action = ActionTimelineCache::getInstance()->createAction("move.csb");
    ASSERT_NE(action, nullptr);
    sprite->runAction(action);
    action->gotoFrameAndPlay(0, 20, false);

    struct Expect
    {
        int frame;
        int x;                          // the sprite's centre
        std::vector<unsigned char> rgb; // at the centre, over black
    };
    const Expect expects[] = {
        {0, 8, {255, 0, 0}},
        {5, 32, {191, 0, 0}},  // opacity 255 - 255 * 5 / 20
        {10, 56, {0, 0, 127}}, // blue from frame 10, half faded
        {20, 56, {0, 0, 0}},   // the last frame: faded out
    };
    int frame = 0;
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.frame);
        while (frame < e.frame) {
            action->step(1.0f / 60.0f);
            ++frame;
        }
        EXPECT_EQ(action->getCurrentFrame(), e.frame);
        director->mainLoop();
        const std::vector<unsigned char> centre = pixelFromBottom(e.x, 32);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(centre[c], e.rgb[c], 3) << "channel " << c;
        // Where the sprite was at frame 0 and no longer is.
        if (e.x != 8) {
            const std::vector<unsigned char> left = pixelFromBottom(8, 32);
            EXPECT_EQ(left[0] + left[1] + left[2], 0);
        }
    }
    EXPECT_FALSE(action->isPlaying());
}

} // namespace
