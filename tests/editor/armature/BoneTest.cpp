/*
 * Checks how the bones of an armature get their parents, poses, colours and displays, and what is
 * left pointing where once something is removed. Most tests describe an armature with
 * ArmatureBuilder, which registers its records with the shared ArmatureDataManager, then create
 * the armature by name and compare its bones after a play or an update. The lifetime tests hold
 * chosen objects with retain and drain the autorelease pool, so that a release or removal really
 * destroys what it should. Teardown empties the pool and the manager, so records do not pass from
 * one test to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/Types.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/ArmatureBuilder.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/ArmatureTestSupport.h"
#include "editor/armature/BaseData.h"
#include "editor/armature/Bone.h"
#include "editor/armature/BoneData.h"
#include "editor/armature/DisplayManager.h"
#include "editor/armature/FrameData.h"
#include "editor/armature/Skin.h"
#include "editor/armature/SpriteDisplayData.h"
#include "support/LogCapture.h"
#include "support/PrintCase.h"
#include "support/SceneGraphProbes.h"

using namespace studio;
using studio::test::ArmatureBuilder;

namespace {

// One frame at 60 frames per second. The expected positions in the swing test count on one update
// moving the movement on by exactly one frame.
constexpr float kStep = 1.0f / 60.0f;
constexpr float kHalfPi = 1.5707964f;

class BoneTest : public kite::test::SceneGraphTest
{
protected:
    void TearDown() override
    {
        // The pool goes first so that armatures left in it are destroyed while the manager holding
        // their records still exists.
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        ArmatureDataManager::destroyInstance();
        SceneGraphTest::TearDown();
    }
};

// One data version with the pose expected from the same setup and key frame. The name becomes the
// suffix of the test's name.
struct VersionCase
{
    const char* name;
    float version;
    float expectedScale;
    int expectedZ;
};
KITE_PRINT_CASE_BY_NAME(VersionCase)

class BoneVersion : public BoneTest, public ::testing::WithParamInterface<VersionCase>
{
};

// Setup scale 2 and z 3; the key frame has scale 1.5 and z −1.
TEST_P(BoneVersion, KeyFramesAreRelativeFromCombinedDataOn)
{
    const VersionCase& c = GetParam();
    studio::test::KeyFrame key(0, 0, 0, 1.5f);
    key.zOrder = -1;
    // Both keys have scale 1.5, so the scale read right after play does not depend on how far the
    // tween has come.
    ArmatureBuilder("arm", c.version)
        .bone({"b", "", 0, 0, 2.0f, 3})
        .movement({"idle", 10, 0, 0, true, {{"b", {key, {9, 0, 0, 1.5f}}}}})
        .add();
    Armature* armature = Armature::create("arm");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("idle");
    Bone* bone = armature->getBone("b");
    EXPECT_FLOAT_EQ(bone->getWorldInfo()->scaleX, c.expectedScale);
    EXPECT_FLOAT_EQ(bone->getWorldInfo()->scaleY, c.expectedScale);
    EXPECT_EQ(bone->getLocalZOrder(), c.expectedZ);
}

// In versions 0.1 and 0.2 the key frame's values stand as they are: scale 1.5, z −1. In 0.3 they
// are added to the setup, a key scale counting as its distance from 1: 2 + 1.5 − 1 = 2.5, and z is
// 3 − 1 = 2.
INSTANTIATE_TEST_SUITE_P(Versions, BoneVersion,
                         ::testing::Values(VersionCase{"Version01", 0.1f, 1.5f, -1},
                                           VersionCase{"Version02", 0.2f, 1.5f, -1},
                                           VersionCase{"Version03", 0.3f, 2.5f, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoneTest, AChildFollowsItsParentInFramesWhereOnlyTheParentMoved)
{
    // The parent moves from x = 0 to 100 over ten frames, so 10 per update. The child sits 10
    // further along: after updates 1, 2 and 3 the parent is at 10, 20 and 30 and the child at 20,
    // 30 and 40.
    ArmatureBuilder("arm")
        .bone({"upper"})
        .bone({"lower", "upper", 10, 0})
        .movement({"swing", 11, 0, 10, true, {{"upper", {{0, 0}, {10, 100}}}}})
        .add();
    Armature* armature = Armature::create("arm");
    ASSERT_NE(armature, nullptr);
    Bone* lower = armature->getBone("lower");
    // The child has no track: it keeps its state instead of hiding.
    lower->setIgnoreMovementBoneData(true);
    armature->getAnimation()->play("swing");
    for (int i = 1; i <= 3; ++i) {
        armature->update(kStep);
        // With its own tween idle, the child can only have moved because the parent's change was
        // passed down to it.
        EXPECT_FALSE(lower->getTween()->isPlaying());
        EXPECT_NEAR(armature->getBone("upper")->getWorldInfo()->x, 10.0f * i, 1e-3f);
        EXPECT_NEAR(lower->getWorldInfo()->x, 10.0f * i + 10.0f, 1e-3f) << "update " << i;
    }
}

TEST_F(BoneTest, TheParentTurnsAndScalesTheChildsPosition)
{
    // The root's key scale of 1 leaves its setup scale of 2 in place, and the tip's keys of 0
    // leave it at its setup offset of (10, 0). Both keys of each track are equal, so the pose is
    // the same at every frame between them.
    ArmatureBuilder("arm")
        .bone({"root", "", 5, 5, 2.0f})
        .bone({"tip", "root", 10, 0})
        .movement(
            {"idle", 10, 0, 0, true, {{"root", {{0, 0, 0, 1, kHalfPi}, {9, 0, 0, 1, kHalfPi}}}, {"tip", {{0}, {9}}}}})
        .add();
    Armature* armature = Armature::create("arm");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("idle");
    // The root turned a quarter and scaled twice carries (10, 0) to (0, −20) from its own (5, 5).
    const BaseData* tip = armature->getBone("tip")->getWorldInfo();
    EXPECT_NEAR(tip->x, 5.0f, 1e-4f);
    EXPECT_NEAR(tip->y, -15.0f, 1e-4f);
    // The tip has no scale or turn of its own, so what it shows here is the root's. A plain
    // rotation appears as two skews of equal size and opposite sign.
    EXPECT_FLOAT_EQ(tip->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(tip->skewX, kHalfPi);
    EXPECT_FLOAT_EQ(tip->skewY, -kHalfPi);
    // Elements 12 and 13 hold the matrix's translation, which must agree with the x and y of the
    // world info.
    const kite::Mat4& m = armature->getBone("tip")->getNodeToArmatureTransform();
    EXPECT_NEAR(m.m[12], 5.0f, 1e-4f);
    EXPECT_NEAR(m.m[13], -15.0f, 1e-4f);
}

TEST_F(BoneTest, ANodeRotationIsAddedAsAPlainRotation)
{
    ArmatureBuilder("arm").bone({"b"}).movement({"idle", 10, 0, 0, true, {{"b", {{0}, {9}}}}}).add();
    Armature* armature = Armature::create("arm");
    ASSERT_NE(armature, nullptr);
    Bone* bone = armature->getBone("b");
    // No movement is played, so the skews come from the node's rotation alone: 90 degrees turns
    // into π/2 for skewX and −π/2 for skewY. The bone is marked dirty by hand so that the update
    // works out its pose again.
    bone->setRotation(90);
    bone->setTransformDirty(true);
    armature->update(0);
    EXPECT_NEAR(bone->getWorldInfo()->skewX, kHalfPi, 1e-6f);
    EXPECT_NEAR(bone->getWorldInfo()->skewY, -kHalfPi, 1e-6f);
}

TEST_F(BoneTest, RemovingAChildBoneRecursivelyDetachesTheWholeChain)
{
    ArmatureBuilder("arm").bone({"a"}).bone({"b", "a"}).bone({"c", "b"}).add();
    Armature* armature = Armature::create("arm");
    ASSERT_NE(armature, nullptr);
    Bone* a = armature->getBone("a");
    Bone* b = armature->getBone("b");
    Bone* c = armature->getBone("c");
    ASSERT_EQ(c->getParentBone(), b);
    for (Bone* bone : {a, b, c}) {
        // Each bone first shows a plain node, so that a null render node further down can only
        // mean that the removal hid it.
        bone->addDisplay(kite::Node::create(), 0);
        bone->changeDisplayWithIndex(0, false);
        ASSERT_NE(bone->getDisplayRenderNode(), nullptr);
    }
    // Only b is named, but the recursive flag carries the removal on to c. This takes the bones
    // out of the bone hierarchy, not out of the armature, and a itself keeps its display.
    a->removeChildBone(b, true);
    EXPECT_EQ(b->getDisplayRenderNode(), nullptr) << "hidden";
    EXPECT_EQ(c->getDisplayRenderNode(), nullptr) << "hidden";
    EXPECT_NE(a->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(b->getParentBone(), nullptr);
    EXPECT_EQ(c->getParentBone(), nullptr);
    EXPECT_TRUE(a->getChildren().empty());
    EXPECT_TRUE(b->getChildren().empty());
    // Still the armature's nodes.
    EXPECT_EQ(c->getParent(), armature);
}

TEST_F(BoneTest, TheDisplayTakesTheArmatureColourTimesTheKeyFrameColour)
{
    ArmatureBuilder("arm").bone({"b"}).add();
    Armature* armature = Armature::create("arm");
    ASSERT_NE(armature, nullptr);
    Bone* bone = armature->getBone("b");
    kite::Node* display = kite::Node::create();
    bone->addDisplay(display, 0);
    bone->changeDisplayWithIndex(0, false);
    // The channels are multiplied and divided by 255. Red is 255 × 128 / 255 = 128, green 128 ×
    // 255 / 255 = 128, blue 0, and opacity 255 × 128 / 255 = 128.
    bone->getTweenData()->setColor(kite::Color4B(128, 255, 255, 128));
    armature->setColor(kite::Color3B(255, 128, 0));
    armature->setOpacity(255);
    EXPECT_EQ(display->getColor(), kite::Color3B(128, 128, 0));
    EXPECT_EQ(display->getOpacity(), 128);
    // The bone's own colour does not count.
    bone->setColor(kite::Color3B(0, 0, 255));
    // Setting the same armature colour again makes the display take its colour anew after the
    // bone's own colour has changed; the result has to be the same as before.
    armature->setColor(kite::Color3B(255, 128, 0));
    EXPECT_EQ(display->getColor(), kite::Color3B(128, 128, 0));
}

TEST_F(BoneTest, RemoveBoneWithoutRecursionKeepsTheChildrenWithTheArmature)
{
    ArmatureBuilder("arm").bone({"a"}).bone({"b", "a"}).bone({"c", "b"}).add();
    Armature* armature = Armature::create("arm");
    ASSERT_NE(armature, nullptr);
    Bone* b = armature->getBone("b");
    Bone* c = armature->getBone("c");
    // Without recursion only b goes. Its child c stays a node of the armature but has lost its
    // parent bone, so the test gives it a place again by making it a top bone.
    armature->removeBone(b, false);
    EXPECT_EQ(armature->getBone("b"), nullptr);
    EXPECT_EQ(c->getParent(), armature);
    // An empty parent name means no parent bone, which puts c among the top bones.
    armature->changeBoneParent(c, "");
    EXPECT_TRUE(armature->getTopBones().contains(c));
    // A top bone keeps updating.
    c->setPosition(4, 0);
    // The bone is marked dirty after its position is set, so that the update carries the new
    // position into the world info. The setup offset is 0, which leaves x at 4.
    c->setTransformDirty(true);
    armature->update(kStep);
    EXPECT_FLOAT_EQ(c->getWorldInfo()->x, 4.0f);
}

// The armature is the only owner of its bones here (the pool is drained), so a removed bone dies at
// once: nothing the armature keeps may still point at it.
TEST_F(BoneTest, ARemovedBoneLeavesNoPointerBehind)
{
    ArmatureBuilder("arm")
        .bone({"a"})
        .bone({"b", "a"})
        .bone({"c", "b"})
        .movement({"move", 10, 0, 10, true, {{"a", {{0}, {9, 10}}}, {"b", {{0}, {9, 20}}}, {"c", {{0}, {9, 30}}}}})
        .add();
    Armature* armature = Armature::create("arm");
    ASSERT_NE(armature, nullptr);
    // Retained before the pool is drained, or the armature would be destroyed along with the
    // pool's reference.
    armature->retain();
    armature->getAnimation()->play("move");
    // One tween for each of the three bones that has a track in the movement.
    ASSERT_EQ(armature->getAnimation()->getTweenList().size(), 3);
    kite::PoolManager::getInstance()->getCurrentPool()->clear();

    // Fetched before the removal, because c is the child whose parent pointer is checked once b is
    // gone.
    Bone* c = armature->getBone("c");
    armature->removeBone(armature->getBone("b"), false);
    EXPECT_EQ(armature->getAnimation()->getTweenList().size(), 2) << "the removed bone's tween left the play";
    EXPECT_EQ(c->getParentBone(), nullptr) << "the child of the removed bone does not point at it";

    // These calls go through the playing tweens, restart the movement and link c to a new parent.
    // Each of them would run into the removed bone if a tween or a parent pointer to it had been
    // kept.
    for (int i = 0; i < 5; ++i)
        armature->update(kStep);
    armature->getAnimation()->gotoAndPlay(3);
    armature->changeBoneParent(c, "a");
    EXPECT_EQ(c->getParentBone(), armature->getBone("a"));
    armature->update(kStep);
    armature->release();
}

// A set of bones in the order they are defined, the parent each should end up with, and a piece of
// the message expected in the log. An empty logText means that nothing may be logged about this
// armature.
struct ParentCase
{
    const char* name;
    std::vector<studio::test::BoneSetup> bones;
    // bone → expected parent ("" for a top bone; "?" either way as long as the other one is its parent)
    std::vector<std::pair<std::string, std::string>> parents;
    const char* logText;
};
KITE_PRINT_CASE_BY_NAME(ParentCase)

class BoneParents : public BoneTest, public ::testing::WithParamInterface<ParentCase>
{
};

TEST_P(BoneParents, EveryBoneGetsAParentOrBecomesATopBone)
{
    const ParentCase& c = GetParam();
    ArmatureBuilder builder("arm");
    for (const auto& bone : c.bones)
        builder.bone(bone);
    builder.add();
    // Capturing starts before the armature is created, since creation is what links the bones and
    // reports bad parents.
    kite::test::LogCapture log;
    Armature* armature = Armature::create("arm");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getBoneDic().size(), c.bones.size());
    for (const auto& [name, parent] : c.parents) {
        Bone* bone = armature->getBone(name);
        ASSERT_NE(bone, nullptr) << name;
        Bone* parentBone = bone->getParentBone();
        // A bone without a parent is compared as an empty name. The next check ties the two facts
        // together: a bone is in the top list exactly when it is expected to have no parent.
        EXPECT_EQ(parentBone ? parentBone->getName() : std::string(), parent) << name;
        EXPECT_EQ(armature->getTopBones().contains(bone), parent.empty()) << name;
    }
    if (*c.logText)
        EXPECT_TRUE(log.contains(c.logText)) << c.logText;
    else
        EXPECT_FALSE(log.contains("Armature arm:"));
    // Updating goes through the finished hierarchy once more, which has to work for the repaired
    // cases too.
    armature->update(kStep);
}

// A parent may be defined after its child. A missing parent, or a bone that names itself, makes
// the bone a top bone and is logged. The three-bone loop lists no expected parents, because which
// bone is freed is not fixed here; AParentLoopLeavesExactlyOneTopBone checks the shape that
// remains.
INSTANTIATE_TEST_SUITE_P(
    Chains, BoneParents,
    ::testing::Values(
        ParentCase{"ParentDefinedLater",
                   {{"hand", "forearm"}, {"forearm", "upper"}, {"upper"}},
                   {{"hand", "forearm"}, {"forearm", "upper"}, {"upper", ""}},
                   ""},
        ParentCase{"MissingParent", {{"orphan", "nobody"}, {"root"}}, {{"orphan", ""}, {"root", ""}}, "\"nobody\""},
        ParentCase{"SelfParent", {{"self", "self"}}, {{"self", ""}}, "form a loop"},
        ParentCase{"ParentLoop", {{"a", "b"}, {"b", "c"}, {"c", "a"}}, {}, "form a loop"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoneTest, AParentLoopLeavesExactlyOneTopBone)
{
    ArmatureBuilder("arm").bone({"a", "b"}).bone({"b", "c"}).bone({"c", "a"}).add();
    kite::test::LogCapture log;
    Armature* armature = Armature::create("arm");
    ASSERT_NE(armature, nullptr);
    ASSERT_EQ(armature->getTopBones().size(), 1);
    // The others hang below it in the data's order.
    Bone* top = armature->getTopBones().at(0);
    // Counts the steps from every bone up to the top. Cutting a loop of three at one point leaves
    // a chain, whose bones are 0, 1 and 2 steps away, 3 in all. The inner loop ends only if no
    // bone can reach itself through its parents.
    int chained = 0;
    for (auto& entry : armature->getBoneDic())
        for (Bone* b = entry.second; b->getParentBone(); b = b->getParentBone())
            ++chained;
    EXPECT_EQ(chained, 1 + 2);
    EXPECT_EQ(top->getParentBone(), nullptr);
    armature->update(kStep);
}

TEST_F(BoneTest, AnArmatureWithoutRegisteredDataIsNotMade)
{
    ArmatureBuilder("bones_only").bone({"b"}).add();
    // The armature record stays registered, so the first create fails on the animation data alone.
    // The name "nothing" has no record of either kind, and there the missing armature data is
    // reported.
    ArmatureDataManager::getInstance()->removeAnimationData("bones_only");
    kite::test::LogCapture log;
    EXPECT_EQ(Armature::create("bones_only"), nullptr);
    EXPECT_EQ(Armature::create("nothing"), nullptr);
    EXPECT_TRUE(log.contains("no animation data named \"bones_only\""));
    EXPECT_TRUE(log.contains("no armature data named \"nothing\""));
}

TEST_F(BoneTest, AnArmatureWithoutNameRegistersNewArmatureRecords)
{
    Armature* first = Armature::create();
    Armature* second = Armature::create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getName(), "new_armature");
    // Both armatures were registered under the same name, and the later records replace the
    // earlier ones, so the manager returns those of the second.
    EXPECT_EQ(ArmatureDataManager::getInstance()->getArmatureData("new_armature"), second->getArmatureData());
    EXPECT_EQ(ArmatureDataManager::getInstance()->getAnimationData("new_armature"),
              second->getAnimation()->getAnimationData());
}

// Records that say when they go.
class WatchedArmatureData : public ArmatureData
{
public:
    explicit WatchedArmatureData(bool* gone) : _gone(gone) {}
    ~WatchedArmatureData() override { *_gone = true; }

private:
    // Points at a flag owned by the test, which has to outlive the record because the destructor
    // writes to it.
    bool* _gone;
};

TEST_F(BoneTest, AnArmatureKeepsItsRecordsWhenTheManagerDropsThem)
{
    // The builder supplies the animation data that create also needs. The watched record then
    // takes the place of the builder's armature data under the same name.
    ArmatureBuilder("watched").add();
    bool gone = false;
    auto* data = new WatchedArmatureData(&gone);
    data->name = "watched";
    BoneData* boneData = BoneData::create();
    boneData->name = "b";
    data->addBoneData(boneData);
    ArmatureDataManager::getInstance()->addArmatureData("watched", data);
    // Gives up the reference that came with new, leaving the manager as the record's owner until
    // an armature takes it up.
    data->release();

    Armature* armature = Armature::create("watched");
    ASSERT_NE(armature, nullptr);
    armature->retain();
    // With the manager's reference dropped and the pool drained, only the armature keeps the
    // record alive. Destruction at this point would show in the flag.
    ArmatureDataManager::getInstance()->removeArmatureData("watched");
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(gone) << "the armature still reads its record";
    EXPECT_EQ(armature->getArmatureData()->name, "watched");
    armature->release();
    EXPECT_TRUE(gone) << "and lets it go with itself";

    // A second armature without a name replaces the manager's "new_armature" records; the first
    // one goes on using its own.
    Armature* first = Armature::create();
    ASSERT_NE(first, nullptr);
    first->retain();
    // The second armature is not kept: creating it is enough to replace the registered records,
    // and the drained pool then lets it go.
    ASSERT_NE(Armature::create(), nullptr);
    kite::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(first->getArmatureData()->name, "new_armature");
    // Adding a bone makes the first armature work with its own record after the manager has
    // dropped it.
    first->addBone(Bone::create("added"), "");
    EXPECT_EQ(first->getBone("added")->getArmature(), first);
    first->release();
}

// Displays the game made and still holds outlive the bone they were given to.
TEST_F(BoneTest, DisplaysHeldElsewhereForgetTheirBoneWhenItGoes)
{
    ArmatureBuilder("outer").bone({"b"}).add();
    Armature* outer = Armature::create("outer");
    ASSERT_NE(outer, nullptr);
    outer->retain();
    // The inner armature and the skin are retained by the test, as a game would hold them, so they
    // survive the bone that displays them.
    Armature* inner = Armature::create();
    ASSERT_NE(inner, nullptr);
    inner->retain();
    inner->addBone(Bone::create("x"), "");
    Skin* skin = Skin::create();
    ASSERT_NE(skin, nullptr);
    skin->retain();

    Bone* b = outer->getBone("b");
    // The inner armature is shown at index 0 while the skin is merely listed at index 1. Both must
    // point at the bone now, and both must forget it later.
    b->addDisplay(inner, 0);
    b->addDisplay(skin, 1);
    b->changeDisplayWithIndex(0, false);
    ASSERT_EQ(inner->getParentBone(), b);
    ASSERT_EQ(skin->getBone(), b);
    // Drops the pool's references, so that the release of the outer armature below is the one that
    // destroys it and its bone.
    kite::PoolManager::getInstance()->getCurrentPool()->clear();

    outer->release();
    EXPECT_EQ(inner->getParentBone(), nullptr);
    EXPECT_EQ(skin->getBone(), nullptr);
    // The inner armature goes on by itself.
    inner->getBone("x")->setTransformDirty(true);
    inner->update(kStep);
    // With neither a bone nor a parent node, nothing is left to add to the skin's own transform,
    // so the world and local matrices must match in all 16 elements.
    const kite::Mat4 world = skin->getNodeToWorldTransform();
    const kite::Mat4& local = skin->getNodeToParentTransform();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(world.m[i], local.m[i]) << i;
    skin->release();
    inner->release();
}

// The bone a skin or a child armature points at.
Bone* boneOf(kite::Node* display)
{
    // Anything that is not an Armature is cast to Skin without a check, so only these two kinds of
    // display may be passed in.
    if (auto* armature = dynamic_cast<Armature*>(display))
        return armature->getParentBone();
    return static_cast<Skin*>(display)->getBone();
}

// The values serve as indices into the expected array in the test below: 0 is null, 1 the bone and
// 2 the other bone. The two orders have to be changed together.
enum class StillWith
{
    NoBone,
    TheBone,
    TheOtherBone
};

// One way of letting a display go. The test runs letGo on freshly made objects and then asks which
// bone the display points at.
struct LetGoCase
{
    const char* name;
    // bone's own manager shows display 0; script is a manager made for bone; other is another bone
    // of the same armature.
    std::function<void(Bone* bone, DisplayManager* script, Bone* other, kite::Node* node)> letGo;
    StillWith stillWith;
};

// A display the bone lets go, however it goes, points at no bone; one the bone still shows or lists
// elsewhere, or another bone took, keeps its bone. Once the armature is freed, none points anywhere.
TEST_F(BoneTest, ADisplayTheBoneLetGoPointsAtNoBone)
{
    const std::vector<LetGoCase> cases = {
        {"removed at an index not shown",
         [](Bone* bone, DisplayManager*, Bone*, kite::Node* node) {
             // Index 0 stays on show throughout, so the node is let go from the list without ever
             // having been displayed.
             bone->addDisplay(node, 1);
             bone->removeDisplay(1);
         },
         StillWith::NoBone},
        {"removed while shown",
         [](Bone* bone, DisplayManager*, Bone*, kite::Node* node) {
             bone->addDisplay(node, 1);
             bone->changeDisplayWithIndex(1, true);
             bone->removeDisplay(1);
         },
         StillWith::NoBone},
        {"replaced by a node at its index",
         [](Bone* bone, DisplayManager*, Bone*, kite::Node* node) {
             bone->addDisplay(node, 1);
             bone->addDisplay(kite::Node::create(), 1);
         },
         StillWith::NoBone},
        {"replaced by display data at its index",
         [](Bone* bone, DisplayManager*, Bone*, kite::Node* node) {
             bone->addDisplay(node, 1);
             // Display data, unlike a node, is not itself a display that holds a bone, yet it
             // still has to push the old node out of the index.
             bone->addDisplay(SpriteDisplayData::create(), 1);
         },
         StillWith::NoBone},
        {"the list reloaded",
         [](Bone* bone, DisplayManager*, Bone*, kite::Node* node) {
             bone->addDisplay(node, 1);
             // Loading with no bone data drops the added displays, and the node with them.
             bone->getDisplayManager()->initDisplayList(nullptr);
         },
         StillWith::NoBone},
        {"removed by a manager made for the bone",
         [](Bone*, DisplayManager* script, Bone*, kite::Node* node) {
             // The script manager keeps a list separate from the bone's own, so the bone's own
             // manager does not know this node.
             script->addDisplay(node, 0);
             script->removeDisplay(0);
         },
         StillWith::NoBone},
        {"a manager made for the bone pointed at another bone",
         [](Bone*, DisplayManager* script, Bone* other, kite::Node* node) {
             script->addDisplay(node, 0);
             // Pointing the manager at another bone must release what it listed for the first, and
             // must not carry the node over to the new one.
             script->init(other);
         },
         StillWith::NoBone},
        {"removed at one index, still listed at another",
         [](Bone* bone, DisplayManager*, Bone*, kite::Node* node) {
             bone->addDisplay(node, 1);
             bone->addDisplay(node, 2);
             // Index 2 still lists the node, so removing it at index 1 must leave its bone pointer
             // alone.
             bone->removeDisplay(1);
         },
         StillWith::TheBone},
        {"removed by a manager made for the bone, still shown by the bone",
         [](Bone* bone, DisplayManager* script, Bone*, kite::Node* node) {
             // The node is in two managers of the same bone. When the script manager drops it, the
             // bone's own manager still shows it, so the pointer has to stay.
             script->addDisplay(node, 0);
             bone->addDisplay(node, 1);
             bone->changeDisplayWithIndex(1, true);
             script->removeDisplay(0);
         },
         StillWith::TheBone},
        {"removed by a manager made for the bone, since given to another bone",
         [](Bone*, DisplayManager* script, Bone* other, kite::Node* node) {
             script->addDisplay(node, 0);
             // The other bone has taken the node over by now. The script manager's later removal
             // must not clear a pointer that no longer names its own bone.
             other->addDisplay(node, 0);
             script->removeDisplay(0);
         },
         StillWith::TheOtherBone},
    };
    for (const LetGoCase& c : cases) {
        // Each case runs once with a skin and once with a child armature, because the two keep
        // their bone through different members, as boneOf shows.
        for (const bool childArmature : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (childArmature ? ", a child armature" : ", a skin"));
            Armature* outer = Armature::create();
            ASSERT_NE(outer, nullptr);
            outer->retain();
            Bone* bone = Bone::create("b");
            Bone* other = Bone::create("o");
            outer->addBone(bone, "");
            outer->addBone(other, "");
            // Gives the bone a display of its own on show at index 0, so the cases can use index 1
            // onwards and decide for themselves whether the node is shown.
            bone->addDisplay(Skin::create(), 0);
            bone->changeDisplayWithIndex(0, true);
            DisplayManager* script = DisplayManager::create(bone);
            script->retain();
            kite::Node* node = childArmature ? static_cast<kite::Node*>(Armature::create()) : Skin::create();
            ASSERT_NE(node, nullptr);
            // The test's own reference lets the node be examined after the armature, the bones and
            // the script manager are gone.
            node->retain();
            // Drained before the case runs, so that a display that is replaced or removed is not
            // kept alive by the pool.
            kite::PoolManager::getInstance()->getCurrentPool()->clear();

            c.letGo(bone, script, other, node);
            Bone* const expected[] = {nullptr, bone, other};
            EXPECT_EQ(boneOf(node), expected[static_cast<int>(c.stillWith)]);
            // The script manager goes first, while the bone it was made for still exists.
            // Releasing the armature then takes both bones with it.
            script->release();
            outer->release();
            kite::PoolManager::getInstance()->getCurrentPool()->clear();
            EXPECT_EQ(boneOf(node), nullptr) << "every bone gone";
            node->release();
        }
    }
}

TEST_F(BoneTest, ABoneOfNoArmatureHasItsOwnPoseAsWorldTransform)
{
    Bone* bone = Bone::create("alone");
    ASSERT_NE(bone, nullptr);
    // Without an armature the pose comes from the tween data alone: the point (1, 2) moved by (7,
    // −3) ends at (8, −1).
    bone->getTweenData()->x = 7;
    bone->getTweenData()->y = -3;
    bone->update(kStep);
    EXPECT_POINT(bone->convertToWorldSpace(kite::Vec2(1, 2)), 8.0f, -1.0f);

    // Removed from its armature, the same.
    ArmatureBuilder("arm").bone({"b", "", 10, 20}).add();
    Armature* armature = Armature::create("arm");
    ASSERT_NE(armature, nullptr);
    // The armature's position must not count once the bone is removed: the origin maps to the
    // setup offset (10, 20), not to (110, 120).
    armature->setPosition(100, 100);
    Bone* removed = armature->getBone("b");
    armature->removeBone(removed, true);
    EXPECT_EQ(removed->getArmature(), nullptr);
    EXPECT_POINT(removed->convertToWorldSpace(kite::Vec2::ZERO), 10.0f, 20.0f);
}

TEST_F(BoneTest, TheAnchorKeepsTheArmatureOriginInPlace)
{
    ArmatureBuilder("arm").bone({"b"}).add();
    Armature* armature = Armature::create("arm");
    ASSERT_NE(armature, nullptr);
    armature->setContentSize(kite::Size(40, 20));
    armature->setAnchorPoint(kite::Vec2(0.5f, 0.5f));
    // The anchor is a fraction of the content size: 0.5 × 40 = 20 and 0.5 × 20 = 10.
    EXPECT_FLOAT_EQ(armature->getAnchorPointInPoints().x, 20.0f);
    EXPECT_FLOAT_EQ(armature->getAnchorPointInPoints().y, 10.0f);
    armature->setPosition(5, 5);
    // Asking for the transform and then updating settles all pending changes, so the flag starts
    // out clear and the checks below see only what the anchor calls do.
    armature->getNodeToParentTransform();
    armature->update(0);
    EXPECT_FALSE(armature->getArmatureTransformDirty());
    // The same anchor again dirties nothing.
    armature->setAnchorPoint(kite::Vec2(0.5f, 0.5f));
    armature->getNodeToParentTransform();
    EXPECT_FALSE(armature->getArmatureTransformDirty());
    // This time the anchor really moves, from (20, 10) to (0, 0) in points, and the flag has to be
    // set once the transform has been asked for.
    armature->setAnchorPoint(kite::Vec2(0, 0));
    armature->getNodeToParentTransform();
    EXPECT_TRUE(armature->getArmatureTransformDirty());
}

} // namespace
