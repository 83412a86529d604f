/*
 * Draws one fixture armature from seven data files and compares the pictures byte for byte, then
 * checks which sprite sheets a load records. drawAtFrame10 starts from a new manager, loads data
 * and sheet, steps the animation by hand and returns RGBA pixels; the picture from hero.xml is the
 * reference for the others. The manager and the sprite frame cache are singletons that outlive a
 * single load, so the tests reset what they depend on before loading the next file.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/DataReaderHelper.h"
#include "editor/armature/RelativeData.h"
#include "runtime/Director.h"

using namespace studio;

namespace {

const std::string kFolder = std::string(KITE_TEST_FIXTURES) + "/armature/";
constexpr int kSide = 160;

// The fixture armature of every form, drawn offscreen at frame 10 of "walk" and read back.
class GlArmatureFormatsTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlArmatureFormatsTest() : HeadlessDirectorFixture("armature-formats", kSide, kSide) {}

    // The autorelease pool is emptied first, so objects the test left in it are released before
    // the manager is destroyed and before the base fixture tears down.
    void TearDown() override
    {
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        ArmatureDataManager::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }

    std::vector<unsigned char> drawAtFrame10(const std::string& file)
    {
        ArmatureDataManager::destroyInstance();
        DataReaderHelper::getInstance()->addDataFromFile(kFolder + file);
        kite::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kFolder + "parts.plist");
        Armature* armature = Armature::create("hero");
        EXPECT_NE(armature, nullptr);
        // The buffer holds 160 x 160 x 4 = 102400 bytes, all zero at first. Its size never depends
        // on the file, so two pictures can be compared index by index even when one armature
        // failed to load.
        std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 4);
        if (!armature)
            return pixels;
        kite::Scene* scene = kite::Scene::create();
        armature->setPosition(70, 70);
        scene->addChild(armature);
        director->replaceScene(scene);
        director->mainLoop();
        // With its scheduled update off, the armature moves by the ten manual steps of 1/60 s
        // alone. The mainLoop below then draws that pose without advancing it by a time of its
        // own.
        armature->unscheduleUpdate();
        armature->getAnimation()->play("walk");
        for (int i = 0; i < 10; ++i)
            armature->update(1.0f / 60.0f);
        director->mainLoop();
        EXPECT_TRUE(view->readPixelsTopDown(pixels.data()));
        return pixels;
    }
};

int countColour(const std::vector<unsigned char>& pixels, unsigned char r, unsigned char g, unsigned char b)
{
    int count = 0;
    // The match is exact and needs full alpha, so blended edge pixels are not counted.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        count += pixels[i] == r && pixels[i + 1] == g && pixels[i + 2] == b && pixels[i + 3] == 255;
    return count;
}

TEST_F(GlArmatureFormatsTest, EveryFormDrawsTheSamePixelsAtFrame10)
{
    // An uncovered body would fill 32 x 32 = 1024 pixels; the limit of 500 leaves room for parts
    // drawn over it.
    const std::vector<unsigned char> expected = drawAtFrame10("hero.xml");
    // The body (green, 32 x 32) and the turned arm (red) are there, so the comparison is not of two
    // empty pictures.
    EXPECT_GT(countColour(expected, 0, 255, 0), 500);
    EXPECT_GT(countColour(expected, 255, 0, 0), 100);
    for (const char* file : {"hero.ExportJson", "hero_bom.ExportJson", "hero_scaled.ExportJson", "hero.csb",
                             "hero_z.csb", "hero_scaled.csb"}) {
        SCOPED_TRACE(file);
        const std::vector<unsigned char> pixels = drawAtFrame10(file);
        int differing = 0;
        // Four bytes are compared at a time, so a pixel that differs in several channels counts
        // once.
        for (size_t i = 0; i < pixels.size(); i += 4)
            differing += !std::equal(pixels.begin() + i, pixels.begin() + i + 4, expected.begin() + i);
        EXPECT_EQ(differing, 0);
    }
}

// Sheets named inside a file load when the manager loads it on its own: the JSON form only those whose
// plist and image exist, the binary form every one without looking.
TEST_F(GlArmatureFormatsTest, SheetsNamedInTheFile)
{
    struct Case
    {
        const char* file;
        std::vector<std::string> plists;
    };
    const std::vector<Case> cases = {
        {"sheets.ExportJson", {kFolder + "parts.plist"}},
        {"sheets.csb", {kFolder + "parts.plist", kFolder + "missing.plist"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ArmatureDataManager::destroyInstance();
        // Without this, frames left by the previous case could satisfy the arm.png check below.
        kite::SpriteFrameCache::getInstance()->removeSpriteFrames();
        const std::string path = kFolder + c.file;
        ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
        const RelativeData* relative = ArmatureDataManager::getInstance()->getRelativeData(path);
        ASSERT_NE(relative, nullptr);
        EXPECT_EQ(relative->plistPaths, c.plists);
        EXPECT_NE(kite::SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png"), nullptr);

        // Given a sheet of its own, the manager loads none of the file's.
        ArmatureDataManager::destroyInstance();
        ArmatureDataManager::getInstance()->addArmatureFileInfo(kFolder + "red.png", kFolder + "extra.plist", path);
        EXPECT_EQ(ArmatureDataManager::getInstance()->getRelativeData(path)->plistPaths,
                  std::vector<std::string>{kFolder + "extra.plist"});
    }
}

} // namespace
