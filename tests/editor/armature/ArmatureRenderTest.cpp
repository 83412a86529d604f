/*
 * Builds small armatures from solid-colour sprites, renders them and reads single pixels back,
 * which covers the whole way from bone pose to screen. A test declares its bones and movement with
 * ArmatureBuilder, gives the bones their displays, and only then creates the armature. show() puts
 * it on stage, play() starts the movement, and steps() moves it on by a fixed number of frames
 * before drawing once. Expected places are the armature's (40, 40) plus the bone offsets, counted
 * from the bottom.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/ArmatureBuilder.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/ArmatureDisplayData.h"
#include "editor/armature/Bone.h"
#include "editor/armature/BoneData.h"
#include "editor/armature/SpriteDisplayData.h"
#include "runtime/Director.h"

using namespace studio;
using studio::test::ArmatureBuilder;

namespace {

using Rgba = std::vector<unsigned char>;
const Rgba kClear{0, 0, 0, 0};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const std::string kParts = std::string(KITE_TEST_FIXTURES) + "/armature/parts.plist";

// The bone must already be declared in the armature's data, because its record is used directly.
void showPart(ArmatureData* armature, const std::string& bone, const std::string& part)
{
    SpriteDisplayData* display = SpriteDisplayData::create();
    display->displayName = part;
    armature->getBoneData(bone)->addDisplayData(display);
}

// Armatures of the solid-colour parts (arm red 32 x 16, body green 32 x 32, hand blue 16 x 16), drawn
// offscreen and read back.
class GlArmatureRenderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlArmatureRenderTest() : HeadlessDirectorFixture("armature", 160, 160) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        kite::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kParts);
    }
    void TearDown() override
    {
        // The order matters: the pool drops the test's autoreleased objects while the data manager
        // and the director are still there.
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        ArmatureDataManager::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }

    // The armature at (40, 40), driven by fixed steps only.
    void show(Armature* armature)
    {
        kite::Scene* scene = kite::Scene::create();
        armature->setPosition(40, 40);
        scene->addChild(armature);
        director->replaceScene(scene);
        director->mainLoop();
        // Taken off after the first loop, so that later loops draw without moving the pose.
        // Otherwise a loop's own time step would add to the counted ones and the frame numbers
        // would not be exact.
        armature->unscheduleUpdate();
    }
    void steps(Armature* armature, int count)
    {
        // With a count of 0 nothing advances and the call just draws the pose that play() set.
        for (int i = 0; i < count; ++i)
            armature->update(1.0f / 60.0f);
        director->mainLoop();
    }
};

// A body with an arm hanging 40 to its right; over frames 0 to 10 the arm rises by 40.
TEST_F(GlArmatureRenderTest, TwoBonesDrawWhereThePosePutsThem)
{
    ArmatureData* data = ArmatureBuilder("robot")
                             .bone({"body"})
                             .bone({"arm", "body", 40, 0, 1, 1})
                             .movement({"wave", 11, 0, 10, false, {{"body", {{0}, {10}}}, {"arm", {{0}, {10, 0, 40}}}}})
                             .add();
    showPart(data, "body", "body.png");
    showPart(data, "arm", "arm.png");
    Armature* armature = Armature::create("robot");
    ASSERT_NE(armature, nullptr);
    show(armature);
    armature->getAnimation()->play("wave");
    steps(armature, 0);

    // Sprites sit centred on their bones: the body covers 24 to 56 both ways, the arm 64 to 96
    // across and 32 to 48 up, so (26, 26) and (95, 47) lie just inside.
    EXPECT_EQ(pixelFromBottom(40, 40), kGreen) << "the body at the armature's place";
    EXPECT_EQ(pixelFromBottom(26, 26), kGreen) << "the body's corner";
    EXPECT_EQ(pixelFromBottom(80, 40), kRed) << "the arm at frame 0";
    EXPECT_EQ(pixelFromBottom(95, 47), kRed) << "the arm's far corner";
    EXPECT_EQ(pixelFromBottom(80, 80), kClear);

    steps(armature, 5);
    // Half of the rise is 20, so the arm's centre is at 60 and it covers 52 to 68, clear of its
    // first place at 40.
    EXPECT_EQ(pixelFromBottom(80, 60), kRed) << "half way at frame 5";
    EXPECT_EQ(pixelFromBottom(80, 40), kClear);

    steps(armature, 5);
    EXPECT_EQ(pixelFromBottom(80, 80), kRed) << "the arm at frame 10";
    EXPECT_EQ(pixelFromBottom(80, 40), kClear) << "gone from its first place";
    EXPECT_EQ(pixelFromBottom(40, 40), kGreen) << "the body stays";
}

TEST_F(GlArmatureRenderTest, TheArmatureTurnsItsBonesWithIt)
{
    ArmatureData* data = ArmatureBuilder("robot")
                             .bone({"body"})
                             .bone({"arm", "body", 40, 0, 1, 1})
                             .movement({"still", 11, 0, 10, true, {{"body", {{0}, {10}}}, {"arm", {{0}, {10}}}}})
                             .add();
    showPart(data, "body", "body.png");
    showPart(data, "arm", "arm.png");
    Armature* armature = Armature::create("robot");
    ASSERT_NE(armature, nullptr);
    show(armature);
    armature->getAnimation()->play("still");
    // A quarter turn clockwise: the arm hangs 40 below the body.
    armature->setRotation(90);
    steps(armature, 1);
    EXPECT_EQ(pixelFromBottom(40, 40), kGreen);
    // The arm's centre lands on y 0, the lower edge of the picture. Turned, it reaches from -16 to
    // 16, so y 1 probes the half that can be seen.
    EXPECT_EQ(pixelFromBottom(40, 1), kRed) << "the arm below";
    EXPECT_EQ(pixelFromBottom(80, 40), kClear) << "not to the right";
}

// A hand whose display is an armature of its own (a fist), placed by the hand bone and drawn by the
// outer armature.
TEST_F(GlArmatureRenderTest, AChildArmatureIsDrawnOnItsBone)
{
    // The inner armature's data is added first, so that the name fist can be found when the robot
    // is created.
    ArmatureData* fist =
        ArmatureBuilder("fist").bone({"knuckles"}).movement({"clench", 0, 0, 0, true, {{"knuckles", {{0}}}}}).add();
    showPart(fist, "knuckles", "hand.png");
    ArmatureData* data =
        ArmatureBuilder("robot")
            .bone({"body"})
            .bone({"hand", "body", 0, 50, 1, 1})
            .movement({"reach", 11, 0, 10, false, {{"body", {{0}, {10}}}, {"hand", {{0}, {10, 40, 0}}}}})
            .add();
    showPart(data, "body", "body.png");
    ArmatureDisplayData* child = ArmatureDisplayData::create();
    child->displayName = "fist";
    data->getBoneData("hand")->addDisplayData(child);

    Armature* armature = Armature::create("robot");
    ASSERT_NE(armature, nullptr);
    Bone* hand = armature->getBone("hand");
    ASSERT_NE(hand->getChildArmature(), nullptr) << "the fist shows from the first frame";
    EXPECT_EQ(hand->getChildArmature()->getParentBone(), hand);
    show(armature);
    armature->getAnimation()->play("reach");
    steps(armature, 0);
    // The hand's offset puts the fist at (40, 40 + 50); the last key adds 40 across, which gives
    // (80, 90) below.
    EXPECT_EQ(pixelFromBottom(40, 90), kBlue) << "the fist above the body";
    EXPECT_EQ(pixelFromBottom(40, 40), kGreen);

    steps(armature, 10);
    EXPECT_EQ(pixelFromBottom(80, 90), kBlue) << "the fist follows the hand";
    EXPECT_EQ(pixelFromBottom(40, 90), kClear);
}

} // namespace
