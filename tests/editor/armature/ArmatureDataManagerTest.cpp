/*
 * Checks how the data manager stores armature, animation, texture and sprite sheet records, and
 * above all who holds a reference to them at which moment. Records are added by name together with
 * a config file; the manager keeps the record in a map and the name in that file's relative data,
 * and the two are examined separately. Reference counts are read before and after replacing,
 * removing or destroying, with an extra retain by the test to keep the object readable. The sheet
 * tests also need a headless director and fixture files, because they load real frames through the
 * shared sprite frame cache.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/SpriteFrameCacheHelper.h"
#include "platform/linux/FileUtilsLinux.h"
#include "support/HeadlessDirectorFixture.h"

using namespace studio;

namespace {

// KITE_TEST_FIXTURES is a macro that has to be defined by the build as the fixture folder's path.
const std::string kArmatureFixtures = std::string(KITE_TEST_FIXTURES) + "/armature/";

class ArmatureDataManagerTest : public ::testing::Test
{
protected:
    // Drops the singleton after each test, so the next one starts with empty maps.
    void TearDown() override { ArmatureDataManager::destroyInstance(); }

    // Destroyed with the fixture object, after TearDown has run. Created records therefore still
    // have the pool's hold during the whole test, and the expected counts include it.
    kite::AutoreleasePool pool{"ArmatureDataManagerTest"};
};

} // namespace

TEST_F(ArmatureDataManagerTest, OneArmatureNameInTwoConfigFiles)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(ArmatureDataManager::getInstance(), manager);

    ArmatureData* first = ArmatureData::create();
    ArmatureData* second = ArmatureData::create();
    // The test's own hold; with the pool's and the map's the count reaches 3 before the second add
    // replaces the record.
    first->retain();
    manager->addArmatureData("hero", first, "one.json");
    manager->addArmatureData("hero", second, "two.json");
    EXPECT_EQ(manager->getArmatureData("hero"), second);
    EXPECT_EQ(manager->getArmatureDatas().size(), 1u);
    // The map let the first go: our hold and the pool's are what is left.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    first->release();

    // Each file remembers the name it added, so unloading either can take it away.
    for (const char* config : {"one.json", "two.json"}) {
        const RelativeData* relative = manager->getRelativeData(config);
        ASSERT_NE(relative, nullptr) << config;
        EXPECT_EQ(relative->armatureNames, std::vector<std::string>{"hero"}) << config;
        EXPECT_TRUE(relative->animationNames.empty()) << config;
    }
    EXPECT_EQ(manager->getRelativeData("three.json"), nullptr);
    manager->addRelativeData("three.json");
    // Naming a file is enough to create its record, without adding any data for it.
    ASSERT_NE(manager->getRelativeData("three.json"), nullptr);
    // An existing record is kept as it is.
    manager->addRelativeData("one.json");
    EXPECT_EQ(manager->getRelativeData("one.json")->armatureNames.size(), 1u);

    manager->removeArmatureData("hero");
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    // Removing a name that is already gone must do nothing.
    manager->removeArmatureData("hero");
    // Removal by name clears the map only; the file's list of names stays as it was.
    EXPECT_EQ(manager->getRelativeData("two.json")->armatureNames.size(), 1u);
}

TEST_F(ArmatureDataManagerTest, AnimationAndTextureRecordsByName)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    AnimationData* animation = AnimationData::create();
    TextureData* texture = TextureData::create();
    manager->addAnimationData("hero", animation, "hero.json");
    manager->addTextureData("arm", texture, "hero.json");
    // A second texture from the same file, so the check below covers the order of the names and
    // the later removal has something to leave behind.
    manager->addTextureData("hand", TextureData::create(), "hero.json");
    EXPECT_EQ(manager->getAnimationData("hero"), animation);
    EXPECT_EQ(manager->getTextureData("arm"), texture);
    // The kinds have separate maps: "arm" exists as a texture and "hero" as an animation, and
    // neither may turn up under another kind.
    EXPECT_EQ(manager->getAnimationData("arm"), nullptr);
    EXPECT_EQ(manager->getArmatureData("hero"), nullptr);
    const RelativeData* relative = manager->getRelativeData("hero.json");
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->animationNames, std::vector<std::string>{"hero"});
    EXPECT_EQ(relative->textureNames, (std::vector<std::string>{"arm", "hand"}));

    // A null record is refused instead of crashing the map.
    manager->addTextureData("none", nullptr, "hero.json");
    EXPECT_EQ(manager->getTextureDatas().size(), 2u);

    manager->removeTextureData("arm");
    manager->removeAnimationData("hero");
    EXPECT_EQ(manager->getTextureData("arm"), nullptr);
    EXPECT_EQ(manager->getAnimationData("hero"), nullptr);
    EXPECT_EQ(manager->getTextureDatas().size(), 1u);
}

TEST_F(ArmatureDataManagerTest, DestroyInstanceReleasesEverythingAndTheNextIsFresh)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    ArmatureData* armature = ArmatureData::create();
    TextureData* texture = TextureData::create();
    armature->retain();
    texture->retain();
    manager->addArmatureData("hero", armature, "hero.json");
    manager->addTextureData("arm", texture, "hero.json");
    // One hold each from the pool, the test and the manager.
    EXPECT_EQ(armature->getReferenceCount(), 3u);

    ArmatureDataManager::destroyInstance();
    // Only the manager's hold has gone, 3 - 1 = 2. Without the retains above, the pool alone would
    // keep the objects alive.
    EXPECT_EQ(armature->getReferenceCount(), 2u);
    EXPECT_EQ(texture->getReferenceCount(), 2u);
    armature->release();
    texture->release();

    ArmatureDataManager* fresh = ArmatureDataManager::getInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->getArmatureDatas().empty());
    EXPECT_TRUE(fresh->getAnimationDatas().empty());
    EXPECT_TRUE(fresh->getTextureDatas().empty());
    // The file records must go with the maps, or a new manager would list names it does not hold.
    EXPECT_EQ(fresh->getRelativeData("hero.json"), nullptr);
    EXPECT_FALSE(fresh->isAutoLoadSpriteFile());
    // Destroying twice is harmless.
    ArmatureDataManager::destroyInstance();
    ArmatureDataManager::destroyInstance();
}

namespace {

// Runs with a 64 by 64 headless director and looks up bundle files in the armature fixture folder.
class GlArmatureSheetTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlArmatureSheetTest() : HeadlessDirectorFixture("GlArmatureSheetTest", 64, 64) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        kite::FileUtilsLinux::setBundlePath(kArmatureFixtures);
    }
    void TearDown() override
    {
        // The manager and the frame cache go before the base fixture, so the frames they hold are
        // released while its set-up is still in place.
        ArmatureDataManager::destroyInstance();
        kite::SpriteFrameCache::destroyInstance();
        HeadlessDirectorFixture::TearDown();
        // The path is set through a static call and would outlast the fixture, so it is reset for
        // the tests that follow.
        kite::FileUtilsLinux::setBundlePath("");
    }
};

} // namespace

TEST_F(GlArmatureSheetTest, ASheetAddedTwiceIsRetainedOnce)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    manager->addSpriteFrameFromFile("parts.plist", "parts.png", "hero.json");
    kite::SpriteFrame* arm = kite::SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png");
    ASSERT_NE(arm, nullptr);
    // Keeps the frame readable after the cache and the helper have both let go of it.
    arm->retain();
    // Already includes the holds of the cache, the helper and the test, so the checks need only
    // differences from this value.
    const unsigned int once = arm->getReferenceCount();

    manager->addSpriteFrameFromFile("parts.plist", "parts.png", "hero.json");
    EXPECT_EQ(kite::SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png"), arm);
    EXPECT_EQ(arm->getReferenceCount(), once);
    const RelativeData* relative = manager->getRelativeData("hero.json");
    ASSERT_NE(relative, nullptr);
    // The file's list records every add, so the sheet appears twice even though its frames were
    // retained only once.
    EXPECT_EQ(relative->plistPaths, (std::vector<std::string>{"parts.plist", "parts.plist"}));

    // Removing the sheet takes its frames out of the cache (one release) and lets go of the helper's
    // one hold (another).
    SpriteFrameCacheHelper::getInstance()->removeSpriteFrameFromFile("parts.plist");
    EXPECT_EQ(kite::SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png"), nullptr);
    EXPECT_EQ(arm->getReferenceCount(), once - 2);
    // Nothing is held any more: a second removal releases nothing.
    SpriteFrameCacheHelper::getInstance()->releaseSpriteFrames("parts.plist");
    EXPECT_EQ(arm->getReferenceCount(), once - 2);
    arm->release();
}

TEST_F(GlArmatureSheetTest, DestroyInstanceLetsGoOfTheSheetsFrames)
{
    ArmatureDataManager::getInstance()->addSpriteFrameFromFile("extra.plist", "parts.png", "hero.json");
    kite::SpriteFrame* extra = kite::SpriteFrameCache::getInstance()->getSpriteFrameByName("extra.png");
    ASSERT_NE(extra, nullptr);
    extra->retain();
    // Takes the cache's hold away beforehand, so the drop of one measured below can come only from
    // destroying the manager.
    kite::SpriteFrameCache::getInstance()->removeSpriteFrameByName("extra.png");
    const unsigned int held = extra->getReferenceCount();
    // Reaches the frames as well: the hold taken when the sheet was added ends with the manager.
    ArmatureDataManager::destroyInstance();
    EXPECT_EQ(extra->getReferenceCount(), held - 1);
    extra->release();

    // A sheet without frames records an empty list and holds nothing.
    SpriteFrameCacheHelper::getInstance()->retainSpriteFrames("spark.plist");
    // Releasing the empty list must work without any frame to let go of.
    SpriteFrameCacheHelper::getInstance()->releaseSpriteFrames("spark.plist");
}
