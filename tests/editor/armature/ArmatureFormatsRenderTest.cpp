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
        std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 4);
        if (!armature)
            return pixels;
        kite::Scene* scene = kite::Scene::create();
        armature->setPosition(70, 70);
        scene->addChild(armature);
        director->replaceScene(scene);
        director->mainLoop();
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
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        count += pixels[i] == r && pixels[i + 1] == g && pixels[i + 2] == b && pixels[i + 3] == 255;
    return count;
}

TEST_F(GlArmatureFormatsTest, EveryFormDrawsTheSamePixelsAtFrame10)
{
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
        for (size_t i = 0; i < pixels.size(); i += 4)
            differing += !std::equal(pixels.begin() + i, pixels.begin() + i + 4, expected.begin() + i);
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
