/*
 * Builds armatures in code, runs them under a headless director and checks what their bones
 * display. BoneSetup lists become records in ArmatureDataManager, Armature::create turns those
 * records into bones, and each bone's display manager holds a skin, particle system or child
 * armature for the names listed. Image frames come from the sheet loaded in SetUp, so the sheet
 * and the records must be in place before an armature is created. Some tests read node state,
 * quads or reference counts, while others draw frames and compare pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/ArmatureDisplayData.h"
#include "editor/armature/ArmatureTestSupport.h"
#include "editor/armature/Bone.h"
#include "editor/armature/DisplayFactory.h"
#include "editor/armature/DisplayManager.h"
#include "editor/armature/ParticleDisplayData.h"
#include "editor/armature/Skin.h"
#include "editor/armature/SpriteDisplayData.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "support/HeadlessDirectorFixture.h"

using namespace studio;
using kite::Vec2;

namespace {

const std::string kArmatureFixtures = std::string(KITE_TEST_FIXTURES) + "/armature/";

// One bone of an armature made in code: its setup pose and its displays by name. A name ending in
// .plist is a particle display, one starting with @ a child armature, anything else a sprite.
struct BoneSetup
{
    // Tests fill this by position, so the order of the fields matters: {"b", "", 10, 20, 0,
    // {"trim.png"}} is bone b without a parent at (10, 20). The fields after displays may be left
    // out and then keep their defaults.
    std::string name;
    std::string parent;
    float x = 0;
    float y = 0;
    int zOrder = 0;
    std::vector<std::string> displays;
    float skewX = 0;
    float skewY = 0;
    float scale = 1;
};

class GlArmatureDisplayTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlArmatureDisplayTest() : HeadlessDirectorFixture("GlArmatureDisplayTest", 128, 128) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        if (HasFatalFailure())
            return;
        savedSearchPaths = kite::FileUtils::getInstance()->getSearchPaths();
        kite::FileUtils::getInstance()->addSearchPath(kArmatureFixtures, true);
        kite::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("parts.plist");
    }
    void TearDown() override
    {
        // Tests register different armatures under the name hero; dropping the manager keeps the
        // records of one test out of the next.
        ArmatureDataManager::destroyInstance();
        kite::SpriteFrameCache::destroyInstance();
        kite::FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        HeadlessDirectorFixture::TearDown();
    }

    static DisplayData* displayFor(const std::string& name)
    {
        DisplayData* display = nullptr;
        // The size is tested first because size() - 6 would wrap around for a shorter name and
        // compare would throw. The test is strict, so a name that is nothing but .plist becomes a
        // sprite.
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".plist") == 0)
            display = ParticleDisplayData::create();
        else if (!name.empty() && name[0] == '@')
            display = ArmatureDisplayData::create();
        else
            display = SpriteDisplayData::create();
        // For an empty string name[0] is the terminating zero, so an empty name ends up as a
        // sprite with an empty display name. The marker is cut off: @inner is stored as inner.
        display->displayName = name[0] == '@' ? name.substr(1) : name;
        return display;
    }

    static BoneData* boneData(const BoneSetup& setup)
    {
        BoneData* bone = BoneData::create();
        bone->name = setup.name;
        bone->parent = setup.parent;
        bone->x = setup.x;
        bone->y = setup.y;
        bone->zOrder = setup.zOrder;
        bone->skewX = setup.skewX;
        bone->skewY = setup.skewY;
        bone->scaleX = bone->scaleY = setup.scale;
        // The order of the names becomes the order of the displays, so the first name is display
        // index 0.
        for (const std::string& name : setup.displays)
            bone->addDisplayData(displayFor(name));
        return bone;
    }

    // Registers a skeleton and an animation without movements under the name.
    static void registerArmature(const std::string& name, const std::vector<BoneSetup>& bones, float version = 0.3f)
    {
        ArmatureData* armature = ArmatureData::create();
        armature->name = name;
        armature->dataVersion = version;
        for (const BoneSetup& setup : bones)
            armature->addBoneData(boneData(setup));
        AnimationData* animation = AnimationData::create();
        animation->name = name;
        // Armature::create and displays written as @name build from the records found under this
        // name, so registration has to come before either.
        ArmatureDataManager::getInstance()->addArmatureData(name, armature);
        ArmatureDataManager::getInstance()->addAnimationData(name, animation);
    }

    static void registerTexture(const std::string& name, float pivotX, float pivotY,
                                const std::vector<Vec2>& contour = {})
    {
        TextureData* texture = TextureData::create();
        texture->name = name;
        texture->pivotX = pivotX;
        texture->pivotY = pivotY;
        if (!contour.empty()) {
            ContourData* data = ContourData::create();
            for (const Vec2& vertex : contour)
                data->addVertex(vertex);
            texture->addContourData(data);
        }
        ArmatureDataManager::getInstance()->addTextureData(name, texture);
    }

    // The node in a running scene of its own. The first frame enters the scene; the armature's own
    // update runs from the second.
    kite::Scene* show(kite::Node* node)
    {
        kite::Scene* scene = kite::Scene::create();
        // The scene's hold keeps the node alive when the frames below drain the autorelease pool
        // it was created into.
        scene->addChild(node);
        director->runWithScene(scene);
        director->mainLoop();
        director->mainLoop();
        return scene;
    }

    std::vector<std::string> savedSearchPaths;
};

bool isColour(const std::vector<unsigned char>& pixel, int r, int g, int b)
{
    // The 8 steps allowed either way absorb rounding in blending: an expected 128 accepts 120 to
    // 136. Alpha is not compared.
    auto near = [](int value, int expected) { return value >= expected - 8 && value <= expected + 8; };
    return near(pixel[0], r) && near(pixel[1], g) && near(pixel[2], b);
}

std::string describe(const std::vector<unsigned char>& pixel)
{
    // to_string writes the bytes as numbers; streamed directly they would come out as characters.
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ", " +
           std::to_string(pixel[3]) + ")";
}

} // namespace

// A display named arm.jpg is the sheet's arm.png, with the texture record of arm.
TEST_F(GlArmatureDisplayTest, ImageNamesAreLookedUpAsPngFramesAndTheirTextureRecords)
{
    // The pivot lies off centre, so the anchor check below can tell a pivot taken from this record
    // from a default in the middle.
    registerTexture("arm", 0.0f, 0.25f, {Vec2(0, 0), Vec2(4, 0), Vec2(4, 4)});
    registerArmature("hero", {{"b", "", 0, 0, 0, {"arm.jpg", "missing.png", ""}}});
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    DisplayManager* manager = armature->getBone("b")->getDisplayManager();
    ASSERT_EQ(manager->getDecorativeDisplayList().size(), 3);

    DecorativeDisplay* arm = manager->getDecorativeDisplayByIndex(0);
    auto* skin = dynamic_cast<Skin*>(arm->getDisplay());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getDisplayName(), "arm.png");
    // The skin shares the sheet's texture, and its rect picks out the 32x16 part that belongs to
    // the arm.
    EXPECT_EQ(skin->getTexture(), kite::SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png")->getTexture());
    EXPECT_EQ(skin->getTextureRect().size.width, 32.0f);
    EXPECT_EQ(skin->getTextureRect().size.height, 16.0f);
    EXPECT_POINT(skin->getAnchorPoint(), 0.0f, 0.25f);
    // The detector exists because the texture record carries a contour. One contour gives one
    // body, and the detector is tied to the bone that owns the display.
    ASSERT_NE(arm->getColliderDetector(), nullptr);
    EXPECT_EQ(arm->getColliderDetector()->getColliderBodyList().size(), 1);
    EXPECT_EQ(arm->getColliderDetector()->getBone(), armature->getBone("b"));

    // A frame the sheet lacks leaves the entry without a node; an empty name is a skin without texture.
    EXPECT_EQ(manager->getDecorativeDisplayByIndex(1)->getDisplay(), nullptr);
    auto* blank = dynamic_cast<Skin*>(manager->getDecorativeDisplayByIndex(2)->getDisplay());
    ASSERT_NE(blank, nullptr);
    EXPECT_TRUE(blank->getDisplayName().empty());
    EXPECT_EQ(Skin::createWithSpriteFrameName("missing.png"), nullptr);
}

TEST_F(GlArmatureDisplayTest, IndexNameAndForceRules)
{
    // Entries 0 and 3 share the name arm.png, which the lookup by name further down depends on.
    registerArmature("hero", {{"b", "", 0, 0, 0, {"arm.png", "body.png", "hand.png", "arm.png"}}});
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    Bone* bone = armature->getBone("b");
    DisplayManager* manager = bone->getDisplayManager();
    EXPECT_EQ(manager->getCurrentDisplayIndex(), -1);
    EXPECT_EQ(manager->getDisplayRenderNodeType(), DisplayType::None);

    // Hiding before anything is shown is forgotten.
    manager->setVisible(false);
    EXPECT_TRUE(manager->isVisible());

    manager->changeDisplayWithIndex(2, true);
    EXPECT_EQ(manager->getCurrentDisplayIndex(), 2);
    EXPECT_TRUE(manager->isForceChangeDisplay());
    EXPECT_EQ(manager->getDisplayRenderNode(), manager->getDecorativeDisplayByIndex(2)->getDisplay());
    EXPECT_EQ(manager->getDisplayRenderNodeType(), DisplayType::Sprite);
    EXPECT_TRUE(manager->getDisplayRenderNode()->isVisible());

    // The same index still takes the flag; an index past the list changes nothing else.
    manager->changeDisplayWithIndex(2, false);
    EXPECT_FALSE(manager->isForceChangeDisplay());
    manager->changeDisplayWithIndex(4, true);
    // The list has indexes 0 to 3, so 4 is the first one past its end and the display at 2 stays.
    EXPECT_EQ(manager->getCurrentDisplayIndex(), 2);
    EXPECT_EQ(manager->getDisplayRenderNode(), manager->getDecorativeDisplayByIndex(2)->getDisplay());

    // Of two entries with one name the lower index wins; an unknown name changes nothing.
    manager->changeDisplayWithName("arm.png", false);
    EXPECT_EQ(manager->getCurrentDisplayIndex(), 0);
    manager->changeDisplayWithName("leg.png", true);
    EXPECT_EQ(manager->getCurrentDisplayIndex(), 0);

    // Hiding belongs to the manager and not to one node: the display switched to next comes up
    // hidden as well, until setVisible(true).
    manager->setVisible(false);
    EXPECT_FALSE(manager->getDisplayRenderNode()->isVisible());
    manager->changeDisplayWithIndex(1, false);
    EXPECT_FALSE(manager->getDisplayRenderNode()->isVisible());
    manager->setVisible(true);

    manager->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(manager->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(manager->getCurrentDecorativeDisplay(), nullptr);
    EXPECT_EQ(manager->getDisplayRenderNodeType(), DisplayType::None);
    EXPECT_EQ(manager->getBoundingBox().size.width, 0.0f);
}

TEST_F(GlArmatureDisplayTest, AddingAtTheShownIndexReplacesTheShownNodeAtOnce)
{
    registerArmature("hero", {{"b", "", 0, 0, 0, {"arm.png", "body.png"}}});
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    Bone* bone = armature->getBone("b");
    DisplayManager* manager = bone->getDisplayManager();
    auto* bodyData = static_cast<SpriteDisplayData*>(manager->getDecorativeDisplayByIndex(1)->getDisplayData());
    bodyData->skinData.x = 5.0f;
    manager->changeDisplayWithIndex(1, false);
    kite::Node* body = manager->getDisplayRenderNode();
    // Our own hold keeps the old skin readable after it is replaced. The count taken next includes
    // the manager's hold and the entry's, so the replacement must lower it by exactly two.
    body->retain();
    const unsigned int held = body->getReferenceCount();

    SpriteDisplayData* hand = SpriteDisplayData::create();
    hand->displayName = "hand.png";
    manager->addDisplay(hand, 1);
    auto* shown = dynamic_cast<Skin*>(manager->getDisplayRenderNode());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getDisplayName(), "hand.png");
    EXPECT_EQ(manager->getCurrentDisplayIndex(), 1);
    // The entry got a copy of the data, and the manager and the entry let the old skin go.
    EXPECT_NE(manager->getDecorativeDisplayByIndex(1)->getDisplayData(), hand);
    EXPECT_EQ(body->getReferenceCount(), held - 2);
    body->release();

    // Past the list: appended, the shown display stays.
    manager->addDisplay(hand, 7);
    // The list had two entries, so a request for index 7 lands at index 2 and leaves no gap.
    EXPECT_EQ(manager->getDecorativeDisplayList().size(), 3);
    EXPECT_EQ(manager->getDisplayRenderNode(), shown);

    // A skin given by the game stands where the sprite data it replaces put its skin.
    Skin* red = Skin::create("red.png");
    ASSERT_NE(red, nullptr);
    manager->changeDisplayWithIndex(0, false);
    // The offset is written to the entry before red takes its place. The 9 must then turn up both
    // in the skin itself and in the new data of the entry.
    static_cast<SpriteDisplayData*>(manager->getDecorativeDisplayByIndex(0)->getDisplayData())->skinData.y = 9.0f;
    manager->addDisplay(red, 0);
    EXPECT_EQ(manager->getDisplayRenderNode(), red);
    EXPECT_EQ(red->getBone(), bone);
    EXPECT_FLOAT_EQ(red->getSkinData().y, 9.0f);
    auto* redData = dynamic_cast<SpriteDisplayData*>(manager->getDecorativeDisplayByIndex(0)->getDisplayData());
    ASSERT_NE(redData, nullptr);
    EXPECT_FLOAT_EQ(redData->skinData.y, 9.0f);

    // Any other node is a display of no kind; removing the shown entry hides it.
    kite::Node* plain = kite::Node::create();
    manager->addDisplay(plain, 3);
    EXPECT_EQ(manager->getDecorativeDisplayByIndex(3)->getDisplayData()->displayType, DisplayType::None);
    manager->changeDisplayWithIndex(3, false);
    EXPECT_EQ(manager->getDisplayRenderNode(), plain);
    // There are four entries now and the last is shown. Taking out index 1 moves the shown one
    // from 3 to 2, and the current index follows it. Taking out 2 then removes the shown entry
    // itself and resets the index to -1. Index 9 is past the end, so two entries remain.
    manager->removeDisplay(1);
    EXPECT_EQ(manager->getCurrentDisplayIndex(), 2);
    EXPECT_EQ(manager->getCurrentDecorativeDisplay(), manager->getDecorativeDisplayByIndex(2));
    manager->removeDisplay(2);
    EXPECT_EQ(manager->getCurrentDisplayIndex(), -1);
    EXPECT_EQ(manager->getDisplayRenderNode(), nullptr);
    manager->removeDisplay(9);
    EXPECT_EQ(manager->getDecorativeDisplayList().size(), 2);
}

// New bone data while a display is shown: the shown display goes first, nothing points at the old list.
TEST_F(GlArmatureDisplayTest, NewBoneDataDropsTheShownDisplay)
{
    // The contour gives the hand display a detector, which the test needs in order to see it
    // switched off.
    registerTexture("hand", 0.5f, 0.5f, {Vec2(1, 1), Vec2(2, 2), Vec2(1, 2)});
    registerArmature("hero", {{"b", "", 0, 0, 0, {"hand.png"}}});
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    // Kept through the frame that drains the autorelease pool below.
    armature->retain();
    Bone* bone = armature->getBone("b");
    bone->changeDisplayWithIndex(0, false);
    kite::Node* old = bone->getDisplayRenderNode();
    ASSERT_NE(old, nullptr);
    ColliderDetector* detector = bone->getColliderDetector();
    ASSERT_NE(detector, nullptr);
    EXPECT_TRUE(detector->getActive());
    // These holds keep the old node and detector past the replacement, so their state and counts
    // can still be read.
    old->retain();
    detector->retain();

    bone->setBoneData(boneData({"b", "", 0, 0, 0, {"arm.png", "body.png"}}));
    DisplayManager* manager = bone->getDisplayManager();
    EXPECT_EQ(manager->getCurrentDecorativeDisplay(), nullptr);
    EXPECT_EQ(manager->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(manager->getCurrentDisplayIndex(), -1);
    // The old detector must be switched off and not merely dropped, because anyone still holding
    // it would otherwise see it as active.
    EXPECT_FALSE(detector->getActive());
    // Once the pool has let go of the old entry, only our holds are left.
    director->mainLoop();
    // A count of 1 shows that neither the manager nor a leftover entry still holds the old
    // objects.
    EXPECT_EQ(old->getReferenceCount(), 1u);
    EXPECT_EQ(detector->getReferenceCount(), 1u);

    manager->changeDisplayWithIndex(0, false);
    ASSERT_NE(dynamic_cast<Skin*>(manager->getDisplayRenderNode()), nullptr);
    EXPECT_EQ(static_cast<Skin*>(manager->getDisplayRenderNode())->getDisplayName(), "arm.png");
    old->release();
    detector->release();
    armature->release();
}

TEST_F(GlArmatureDisplayTest, ParticleDisplayFollowsPositionAndScaleNotRotation)
{
    // Skews of 0.5 and -0.5 radians together make a plain turn, and the scale is 2. Position and
    // scale must reach the particle system, while the turn must not.
    registerArmature("hero", {{"b", "", 30, 40, 0, {"spark.plist"}, 0.5f, -0.5f, 2.0f}});
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    Bone* bone = armature->getBone("b");
    DecorativeDisplay* entry = bone->getDisplayManager()->getDecorativeDisplayByIndex(0);
    auto* particles = dynamic_cast<kite::ParticleSystemQuad*>(entry->getDisplay());
    ASSERT_NE(particles, nullptr);
    // Placed in the armature's space, never one of its children.
    EXPECT_EQ(particles->getParent(), armature);
    EXPECT_EQ(armature->getChildren().getIndex(particles), -1);

    bone->changeDisplayWithIndex(0, false);
    EXPECT_EQ(bone->getDisplayRenderNodeType(), static_cast<int>(DisplayType::Particle));
    armature->update(1.0f / 60);
    EXPECT_FLOAT_EQ(particles->getPositionX(), 30.0f);
    EXPECT_FLOAT_EQ(particles->getPositionY(), 40.0f);
    EXPECT_NEAR(particles->getScaleX(), 2.0f, 1e-5f);
    EXPECT_NEAR(particles->getScaleY(), 2.0f, 1e-5f);
    EXPECT_EQ(particles->getRotationSkewX(), 0.0f);
    EXPECT_EQ(particles->getRotationSkewY(), 0.0f);
}

TEST_F(GlArmatureDisplayTest, ParticleDisplayHeldOnForgetsItsArmature)
{
    registerArmature("hero", {{"b", "", 30, 40, 0, {"spark.plist"}}});
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    auto* particles = dynamic_cast<kite::ParticleSystemQuad*>(
        armature->getBone("b")->getDisplayManager()->getDecorativeDisplayByIndex(0)->getDisplay());
    ASSERT_NE(particles, nullptr);
    ASSERT_EQ(particles->getParent(), armature);
    particles->retain();
    // The armature was only autoreleased: it goes, the particle system stays.
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    // The armature does not list the particle system among its children, so the link has to be
    // cleared separately when the armature goes; left as it was, it would point at freed memory.
    EXPECT_EQ(particles->getParent(), nullptr);
    particles->release();
}

TEST_F(GlArmatureDisplayTest, SkinQuadFollowsBoneAndSkinOffsets)
{
    // With the pivot at (0, 0) the quad's bottom left corner is the skin's anchor, so the expected
    // corners need no extra term for it.
    registerTexture("trim", 0.0f, 0.0f);
    registerArmature("hero", {{"b", "", 10, 20, 0, {"trim.png"}}});
    ArmatureDataManager::getInstance()->getArmatureData("hero")->getBoneData("b")->displays.at(0)->copy(
        SpriteDisplayData::create()); // keeps name and kind
    // The offset goes into the registered record, before Armature::create builds the bone from it.
    auto* spriteData = static_cast<SpriteDisplayData*>(
        ArmatureDataManager::getInstance()->getArmatureData("hero")->getBoneData("b")->displays.at(0));
    spriteData->displayName = "trim.png";
    spriteData->skinData.x = 5.0f;

    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    Bone* bone = armature->getBone("b");
    bone->changeDisplayWithIndex(0, false);
    // No time passes, but the update still places the bone, and the skin's quad depends on that
    // placement.
    armature->update(0);
    auto* skin = dynamic_cast<Skin*>(bone->getDisplayRenderNode());
    ASSERT_NE(skin, nullptr);
    const Vec2 offset = skin->getOffsetPosition();
    EXPECT_NE(offset.x, 0.0f); // a trimmed frame
    skin->updateTransform();
    // This is a reference, so the corners read after the skin is hidden are the rewritten ones.
    const kite::V3F_C4B_T2F_Quad& quad = skin->getSkinQuad();
    // Bone x 10 plus skin offset 5 gives 15, and y stays at the bone's 20; the offset of the
    // trimmed frame is added to both. The frame is 16x16, so the top right corner lies 16 further
    // along each axis.
    EXPECT_POINT(Vec2(quad.bl.vertices.x, quad.bl.vertices.y), 15.0f + offset.x, 20.0f + offset.y);
    EXPECT_POINT(Vec2(quad.tr.vertices.x, quad.tr.vertices.y), 15.0f + offset.x + 16, 20.0f + offset.y + 16);
    EXPECT_POINT(Vec2(quad.br.vertices.x, quad.br.vertices.y), 15.0f + offset.x + 16, 20.0f + offset.y);

    // An invisible skin still submits its quad, collapsed at the origin.
    skin->setVisible(false);
    skin->updateTransform();
    for (const kite::V3F_C4B_T2F* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
        EXPECT_EQ(corner->vertices.x, 0.0f);
        EXPECT_EQ(corner->vertices.y, 0.0f);
        EXPECT_EQ(corner->vertices.z, 0.0f);
    }

    // A skin pose that is a plain rotation turns both rotation skews the same way.
    BaseData turned;
    turned.skewX = 0.5f;
    turned.skewY = -0.5f;
    skin->setSkinData(turned);
    // 0.5 radians is 0.5 * 180 / pi = 28.64789 degrees. A skewY of -0.5 gives the same positive
    // value, so its sign is turned over on the way to the node while that of skewX is kept.
    EXPECT_NEAR(skin->getRotationSkewX(), 28.64789f, 1e-4f);
    EXPECT_NEAR(skin->getRotationSkewY(), 28.64789f, 1e-4f);
}

TEST_F(GlArmatureDisplayTest, ColliderFollowsTheShownSkin)
{
    registerTexture("hand", 0.5f, 0.5f, {Vec2(10, 0), Vec2(0, 10), Vec2(-10, 0)});
    registerArmature("hero", {{"b", "", 100, 50, 0, {"hand.png", "arm.png"}}});
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    Bone* bone = armature->getBone("b");
    bone->changeDisplayWithIndex(0, false);
    armature->update(0);
    ColliderDetector* detector = bone->getColliderDetector();
    ASSERT_NE(detector, nullptr);
    const std::vector<Vec2>& placed = detector->getColliderBodyList().at(0)->getCalculatedVertexList();
    // The bone stands at (100, 50), so the contour's (10, 0) is placed at (110, 50) and its (0,
    // 10) at (100, 60).
    EXPECT_POINT(placed[0], 110.0f, 50.0f);
    EXPECT_POINT(placed[1], 100.0f, 60.0f);

    // Hidden, the detector stops following.
    bone->changeDisplayWithIndex(1, false);
    // No texture record is registered for arm.png, so its entry has no detector. The first
    // detector stays with entry 0, which keeps the placed reference usable below.
    EXPECT_EQ(bone->getColliderDetector(), nullptr);
    EXPECT_FALSE(detector->getActive());
    armature->setPosition(7, 7);
    armature->update(0);
    EXPECT_POINT(placed[0], 110.0f, 50.0f);
}

TEST_F(GlArmatureDisplayTest, HitTestsFindTheBoneOnTop)
{
    // At 32x32, low covers 24 to 56 on both axes and high covers 34 to 66. The point (52, 52) lies
    // in both and goes to the higher z order; (30, 30) lies only in low and (60, 60) only in high.
    registerArmature("hero", {{"low", "", 40, 40, 1, {"body.png"}}, {"high", "", 50, 50, 2, {"body.png"}}});
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    for (const char* name : {"low", "high"}) {
        Bone* bone = armature->getBone(name);
        bone->changeDisplayWithIndex(0, false);
        // The hit test asks the display's child of tag 0.
        kite::Sprite* area = kite::Sprite::createWithSpriteFrameName("body.png");
        // Anchored at its corner, the child starts at the display's own origin and covers the same
        // 32x32 area.
        area->setAnchorPoint(Vec2::ZERO);
        bone->getDisplayRenderNode()->addChild(area, 0, 0);
    }
    show(armature);

    // Skins are anchored at their middle: body.png is 32x32 around each bone.
    EXPECT_EQ(armature->getBoneAtPoint(52, 52), armature->getBone("high"));
    EXPECT_EQ(armature->getBoneAtPoint(30, 30), armature->getBone("low"));
    EXPECT_EQ(armature->getBoneAtPoint(90, 90), nullptr);
    EXPECT_TRUE(armature->getBone("high")->getDisplayManager()->containPoint(60, 60));
    EXPECT_FALSE(armature->getBone("high")->getDisplayManager()->containPoint(30, 30));

    // Hidden bones and skins without a child of tag 0 are not hit.
    armature->getBone("high")->getDisplayManager()->setVisible(false);
    // The point is the one that found high before; with high hidden, the search goes on to the
    // bone beneath.
    EXPECT_EQ(armature->getBoneAtPoint(52, 52), armature->getBone("low"));
    armature->getBone("low")->getDisplayRenderNode()->removeAllChildren();
    EXPECT_EQ(armature->getBoneAtPoint(30, 30), nullptr);
}

// Each solid part where its bone puts it, and a child armature drawn as a display.
TEST_F(GlArmatureDisplayTest, PartsAndChildArmaturesAreDrawnWhereTheirBonesAre)
{
    // The holder's display @inner is made from this record, so it must be registered before the
    // hero armature is created.
    registerArmature("inner", {{"hand", "", 0, 0, 0, {"hand.png"}}});
    registerArmature("hero", {{"body", "", 32, 32, 0, {"body.png"}},
                              {"arm", "body", 48, 58, 1, {"arm.png"}},
                              {"holder", "", 100, 30, 2, {"@inner"}}});
    Armature* armature = Armature::create("hero");
    ASSERT_NE(armature, nullptr);
    for (const char* name : {"body", "arm", "holder"})
        armature->getBone(name)->changeDisplayWithIndex(0, false);
    Bone* holder = armature->getBone("holder");
    ASSERT_EQ(holder->getDisplayRenderNodeType(), static_cast<int>(DisplayType::Armature));
    Armature* inner = holder->getChildArmature();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner, holder->getDisplayRenderNode());
    EXPECT_EQ(inner->getParentBone(), holder);
    // A child armature starts with nothing shown, like any other, so its hand has to be switched
    // on separately from the holder's display.
    inner->getBone("hand")->changeDisplayWithIndex(0, false);
    armature->setPosition(0, 0);
    show(armature);
    director->mainLoop();

    // The probes near an edge sit two pixels inside it: the body spans 16 to 48 on both axes, the
    // arm 64 to 96 across and 82 to 98 up. The point (60, 60) is past the body and short of the
    // arm.
    const struct
    {
        const char* what;
        int x, y;
        int r, g, b;
    } expected[] = {
        {"body (green, 32x32 around 32,32)", 32, 32, 0, 255, 0},
        {"body's corner", 18, 18, 0, 255, 0},
        // The arm's bone hangs on the body: 32 + 48, 32 + 58.
        {"arm (red, 32x16 around 80,90)", 80, 90, 255, 0, 0},
        {"arm's left end", 66, 84, 255, 0, 0},
        {"hand of the child armature (blue, 16x16 around 100,30)", 100, 30, 0, 0, 255},
        {"nothing", 5, 120, 0, 0, 0},
        {"between body and arm", 60, 60, 0, 0, 0},
    };
    for (const auto& e : expected) {
        const std::vector<unsigned char> pixel = pixelFromBottom(e.x, e.y);
        EXPECT_TRUE(isColour(pixel, e.r, e.g, e.b)) << e.what << ": " << describe(pixel);
    }

    // Switching the holder to nothing takes the child armature off the bone.
    holder->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(holder->getChildArmature(), nullptr);
    // A new frame has to be drawn first, or the pixel would still show the child armature.
    director->mainLoop();
    EXPECT_TRUE(isColour(pixelFromBottom(100, 30), 0, 0, 0)) << describe(pixelFromBottom(100, 30));
}

// Half-transparent red over black comes out half red whether or not the texture's colour is premultiplied,
// because the skin's blend follows the texture.
TEST_F(GlArmatureDisplayTest, SkinBlendFollowsPremultipliedAlpha)
{
    // The empty name gives a skin without a texture, and each case then sets one of its own.
    registerArmature("hero", {{"b", "", 64, 64, 0, {""}}});
    // With premultiplied colour the texel's 128 is added as it stands; with straight colour 255 *
    // 128 / 255 gives 128 as well. Additive blending scales the premultiplied 128 by alpha once
    // more, so 128 * 128 / 255 is about 64. In the second case the skin departs from the blend its
    // bone was given, and in the third it keeps it.
    const struct
    {
        const char* name;
        bool premultiplied;
        kite::BlendFunc boneBlend;
        kite::BlendFunc expectedBlend;
        int expectedRed;
    } cases[] = {
        {"premultiplied", true, kite::BlendFunc::ALPHA_PREMULTIPLIED, kite::BlendFunc::ALPHA_PREMULTIPLIED, 128},
        {"straight", false, kite::BlendFunc::ALPHA_PREMULTIPLIED, kite::BlendFunc::ALPHA_NON_PREMULTIPLIED, 128},
        {"bone's own blend", true, kite::BlendFunc::ADDITIVE, kite::BlendFunc::ADDITIVE, 64},
    };
    for (const auto& c : cases) {
        Armature* armature = Armature::create("hero");
        ASSERT_NE(armature, nullptr);
        Bone* bone = armature->getBone("b");
        bone->setBlendFunc(c.boneBlend);
        bone->changeDisplayWithIndex(0, false);
        auto* skin = dynamic_cast<Skin*>(bone->getDisplayRenderNode());
        ASSERT_NE(skin, nullptr);
        const unsigned char red = c.premultiplied ? 128 : 255;
        std::vector<unsigned char> texels;
        for (int i = 0; i < 16; ++i)
            texels.insert(texels.end(), {red, 0, 0, 128});
        auto* image = new kite::Image();
        ASSERT_TRUE(image->initWithRawData(texels.data(), static_cast<long>(texels.size()), 4, 4, 8, c.premultiplied));
        auto* texture = new kite::Texture2D();
        ASSERT_TRUE(texture->initWithImage(image, kite::PixelFormat::RGBA8888));
        image->release();
        // Checks the premise of the case: if the texture did not carry the image's flag over, the
        // blend and the pixel below would say nothing about it.
        ASSERT_EQ(texture->hasPremultipliedAlpha(), c.premultiplied);
        skin->setTexture(texture);
        // The skin began without a texture, so its rect is set by hand. The scale of 4 below turns
        // these 4x4 texels into 16x16 pixels, which puts the point read at (64, 64) well inside.
        skin->setTextureRect(kite::Rect(0, 0, 4, 4));
        // An object made with new is ours to release; from setTexture on, the skin's hold keeps
        // the texture alive.
        texture->release();
        BaseData large;
        large.scaleX = large.scaleY = 4.0f;
        skin->setSkinData(large);
        show(armature);

        EXPECT_EQ(skin->getBlendFunc().src, c.expectedBlend.src) << c.name;
        EXPECT_EQ(skin->getBlendFunc().dst, c.expectedBlend.dst) << c.name;
        const std::vector<unsigned char> pixel = pixelFromBottom(64, 64);
        EXPECT_NEAR(pixel[0], c.expectedRed, 8) << c.name << ": " << describe(pixel);
    }
}
