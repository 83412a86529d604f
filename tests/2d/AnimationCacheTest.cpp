#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "runtime/Director.h"
#include "platform/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "renderer/Texture2D.h"
#include "support/DirectorRenderTestFixture.h"

using namespace kite;

namespace {

// Bundle folder of the animation files made by tools/make_sprite_fixtures.py.
const std::string kSprites = std::string(KITE_TEST_FIXTURES) + "/sprites/";

class GlAnimationCacheTest : public test::DirectorRenderTestFixture
{
protected:
    void SetUp() override
    {
        DirectorRenderTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        FileUtilsLinux::setBundlePath(kSprites);
        cache = AnimationCache::getInstance();
        for (const char* name : {"a", "b", "c"}) {
            frames.push_back(SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 1, 1)));
            SpriteFrameCache::getInstance()->addSpriteFrame(frames.back(), name);
        }
    }
    void TearDown() override
    {
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        DirectorRenderTestFixture::TearDown();
        FileUtilsLinux::setBundlePath("");
    }
    // Adds the animations of a fixture file as if they had been read from anims/walk.plist.
    void load(const std::string& fixture)
    {
        ValueMap dictionary = FileUtils::getInstance()->getValueMapFromFile(kSprites + fixture);
        ASSERT_FALSE(dictionary.empty()) << fixture;
        cache->addAnimationsWithDictionary(dictionary, "anims/walk.plist");
    }

    AnimationCache* cache = nullptr;
    std::vector<SpriteFrame*> frames;
};

TEST_F(GlAnimationCacheTest, DurationsFollowTheDelayUnits)
{
    Vector<SpriteFrame*> four;
    for (int i = 0; i < 4; ++i)
        four.pushBack(frames[0]);
    Animation* even = Animation::createWithSpriteFrames(four, 0.1f);
    EXPECT_FLOAT_EQ(even->getTotalDelayUnits(), 4);
    EXPECT_FLOAT_EQ(even->getDuration(), 0.4f);
    EXPECT_EQ(Animation::create()->getLoops(), 1u);

    Vector<AnimationFrame*> weighted;
    for (int units = 1; units <= 3; ++units)
        weighted.pushBack(
            AnimationFrame::create(frames[static_cast<size_t>(units - 1)], static_cast<float>(units), ValueMap()));
    Animation* animation = Animation::create(weighted, 0.5f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 3.0f);

    Animation* copy = animation->clone();
    EXPECT_EQ(copy->getFrames().at(1), animation->getFrames().at(1)) << "clones share the steps";
    AnimationFrame* step = animation->getFrames().at(0)->clone();
    EXPECT_NE(step->getSpriteFrame(), frames[0]) << "a cloned step clones its frame";
    EXPECT_TRUE(step->getSpriteFrame()->getRect().equals(frames[0]->getRect()));

    cache->addAnimation(animation, "x");
    cache->addAnimation(even, "x");
    EXPECT_EQ(cache->getAnimation("x"), even);
    cache->removeAnimation("x");
    EXPECT_EQ(cache->getAnimation("x"), nullptr);
}

TEST_F(GlAnimationCacheTest, ReadsBothFileVersions)
{
    // Version 1: "walk" over a, nope and c; "ghost" over nope only; "nodelay" without a delay.
    load("anims-v1.plist");
    Animation* walk = cache->getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->getFrames().size(), 2);
    EXPECT_EQ(walk->getFrames().at(1)->getSpriteFrame(), frames[2]);
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.25f);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_EQ(cache->getAnimation("ghost"), nullptr) << "a version-1 animation without frames is not added";
    EXPECT_EQ(cache->getAnimation("nodelay"), nullptr);

    // Version 2: "jump" over b (2 units, notification {step: up}) and a (a notification that is not a
    // dictionary), restoring the original frame; "still" with loops 0 over an unknown frame.
    load("anims-v2.plist");
    Animation* jump = cache->getAnimation("jump");
    ASSERT_NE(jump, nullptr);
    ASSERT_EQ(jump->getFrames().size(), 2);
    EXPECT_EQ(jump->getLoops(), 1u);
    EXPECT_TRUE(jump->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(jump->getDuration(), 1.0f);
    EXPECT_EQ(jump->getFrames().at(0)->getUserInfo().at("step").asString(), "up");
    EXPECT_TRUE(jump->getFrames().at(1)->getUserInfo().empty());
    Animation* still = cache->getAnimation("still");
    ASSERT_NE(still, nullptr) << "a version-2 animation is kept without frames";
    EXPECT_EQ(still->getLoops(), 0u);
    EXPECT_TRUE(still->getFrames().empty());

    // An unknown format, or properties missing a required key, add nothing.
    load("anims-unknown-format.plist");
    load("anims-missing-sheets.plist");
    EXPECT_EQ(cache->getAnimation("three"), nullptr);

    Sprite* sprite = Sprite::create();
    frames[1]->setOriginalSizeInPixels(Size(5, 7));
    sprite->setDisplayFrameWithAnimationName("jump", 0);
    EXPECT_EQ(sprite->getContentSize().height, 7) << "frame b shows";
    // Out of range or unknown: the sprite keeps its frame.
    sprite->setDisplayFrameWithAnimationName("jump", 9);
    sprite->setDisplayFrameWithAnimationName("nothing", 0);
    EXPECT_EQ(sprite->getContentSize().height, 7);
}

TEST_F(GlAnimationCacheTest, LoadsTheSheetsItNamesFirst)
{
    // anims/walk.plist (version 1) names the sheet hero.plist beside it, whose texture is the 2 x 2
    // anims/hero.png.
    cache->addAnimationsWithFile("anims/walk.plist");
    Animation* hero = cache->getAnimation("hero");
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(hero->getFrames().at(0)->getSpriteFrame()->getTexture(), nullptr);
    EXPECT_EQ(hero->getFrames().at(0)->getSpriteFrame()->getTexture()->getPixelsWide(), 2);
}

} // namespace
