#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Director.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/RenderTestFixture.h"
#include "support/TempFolder.h"

using namespace kite;

namespace {

std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
           "</dict>\n</plist>\n";
}

class GlAnimationCacheTest : public test::RenderTestFixture
{
protected:
    void SetUp() override
    {
        RenderTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        FileUtilsLinux::setBundlePath(temp.path());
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
        RenderTestFixture::TearDown();
        FileUtilsLinux::setBundlePath("");
    }
    void load(const std::string& content)
    {
        ValueMap dictionary =
            FileUtils::getInstance()->getValueMapFromData(content.data(), static_cast<int>(content.size()));
        cache->addAnimationsWithDictionary(dictionary, "anims/walk.plist");
    }

    test::TempFolder temp;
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
    load(plist("<key>animations</key><dict>"
               "<key>walk</key><dict><key>frames</key><array><string>a</string><string>nope</string>"
               "<string>c</string></array><key>delay</key><real>0.25</real></dict>"
               "<key>ghost</key><dict><key>frames</key><array><string>nope</string></array>"
               "<key>delay</key><real>1</real></dict>"
               "<key>nodelay</key><dict><key>frames</key><array><string>a</string></array></dict>"
               "</dict>"));
    Animation* walk = cache->getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->getFrames().size(), 2);
    EXPECT_EQ(walk->getFrames().at(1)->getSpriteFrame(), frames[2]);
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.25f);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_EQ(cache->getAnimation("ghost"), nullptr) << "a version-1 animation without frames is not added";
    EXPECT_EQ(cache->getAnimation("nodelay"), nullptr);

    load(plist("<key>properties</key><dict><key>format</key><integer>2</integer><key>spritesheets</key><array/>"
               "</dict><key>animations</key><dict>"
               "<key>jump</key><dict><key>delayPerUnit</key><real>0.5</real><key>restoreOriginalFrame</key><true/>"
               "<key>frames</key><array>"
               "<dict><key>spriteframe</key><string>b</string><key>delayUnits</key><real>2</real>"
               "<key>notification</key><dict><key>step</key><string>up</string></dict></dict>"
               "<dict><key>spriteframe</key><string>a</string><key>notification</key><string>x</string></dict>"
               "</array></dict>"
               "<key>still</key><dict><key>loops</key><integer>0</integer><key>frames</key><array>"
               "<dict><key>spriteframe</key><string>nope</string></dict></array></dict>"
               "</dict>"));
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
    load(plist("<key>properties</key><dict><key>format</key><integer>3</integer><key>spritesheets</key><array/>"
               "</dict><key>animations</key><dict><key>three</key><dict><key>frames</key><array><dict>"
               "<key>spriteframe</key><string>a</string></dict></array></dict></dict>"));
    load(plist("<key>properties</key><dict><key>format</key><integer>2</integer></dict><key>animations</key>"
               "<dict><key>three</key><dict><key>frames</key><array><dict><key>spriteframe</key><string>a</string>"
               "</dict></array></dict></dict>"));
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
    const unsigned char pixels[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    temp.write("anims/hero.plist", plist("<key>frames</key><dict><key>hero-1</key><dict><key>width</key><real>2"
                                         "</real><key>height</key><real>2</real></dict></dict>"));
    Image* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels, 16, 2, 2, 8, false));
    ASSERT_TRUE(image->saveToFile(temp.path() + "anims/hero.png", false));
    image->release();
    temp.write("anims/walk.plist",
               plist("<key>properties</key><dict><key>format</key><integer>1</integer><key>spritesheets</key>"
                     "<array><string>hero.plist</string></array></dict><key>animations</key><dict><key>hero</key>"
                     "<dict><key>frames</key><array><string>hero-1</string></array><key>delay</key><real>0.1</real>"
                     "</dict></dict>"));
    cache->addAnimationsWithFile("anims/walk.plist");
    Animation* hero = cache->getAnimation("hero");
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(hero->getFrames().at(0)->getSpriteFrame()->getTexture(), nullptr);
    EXPECT_EQ(hero->getFrames().at(0)->getSpriteFrame()->getTexture()->getPixelsWide(), 2);
}

} // namespace
