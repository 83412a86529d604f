/*
 * Drives a BatchNode that holds armatures and plain sprites, and checks how its drawing is split
 * into groups. The fixture registers one shared "box" armature record whose single bone shows
 * body.png, so the tests can make identical armatures and place them side by side. Two tests visit
 * the batch by hand and read the command types left in the renderer's queues, while another runs
 * the same layout through the director and samples pixels. The other checks concern which batch
 * node an armature reports after a refused add or a removal.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"
#include "support/LogCapture.h"

#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "base/AutoreleasePool.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureBuilder.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/BatchNode.h"
#include "editor/armature/BoneData.h"
#include "editor/armature/SpriteDisplayData.h"
#include "math/Mat4.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "renderer/RenderQueue.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"

using namespace studio;
using studio::test::ArmatureBuilder;

namespace {

using Rgba = std::vector<unsigned char>;
// Pixels are compared as red, green, blue and alpha bytes. Green is what a box is expected to
// draw, white is the foot.png sprite, and clear is a spot nothing covers.
const Rgba kClear{0, 0, 0, 0};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kWhite{255, 255, 255, 255};
const std::string kParts = std::string(KITE_TEST_FIXTURES) + "/armature/parts.plist";

using Type = kite::RenderCommand::Type;

class GlBatchNodeTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlBatchNodeTest() : HeadlessDirectorFixture("armature-batch", 200, 64) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        kite::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kParts);
        ArmatureData* data =
            ArmatureBuilder("box").bone({"body"}).movement({"idle", 0, 0, 0, true, {{"body", {{0}}}}}).add();
        // The display goes into the shared bone record, not into an armature, so it has to be
        // there before a test calls box(): the armatures made afterwards pick it up from the
        // record.
        SpriteDisplayData* display = SpriteDisplayData::create();
        display->displayName = "body.png";
        data->getBoneData("body")->addDisplayData(display);
    }
    void TearDown() override
    {
        // Armatures still waiting in the pool are let go first, while the data manager and the
        // director they were made with still exist.
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        ArmatureDataManager::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }

    static Armature* box(float x)
    {
        // Only x varies; y stays at 32, the row on which BothRunsDraw samples its pixels.
        Armature* armature = Armature::create("box");
        armature->setPosition(x, 32);
        return armature;
    }
    // The types of the commands a queue holds at global order 0, in order.
    std::vector<Type> types(int queue) const
    {
        std::vector<Type> result;
        for (kite::RenderCommand* command :
             director->getRenderer()->getRenderQueue(queue).getSubQueue(kite::RenderQueue::GLOBALZ_ZERO))
            result.push_back(command->getType());
        return result;
    }
};

// Armature, armature, sprite, armature: one group for each run of armatures, each with its own queue,
// and the group stack left as found.
TEST_F(GlBatchNodeTest, EachRunOfArmaturesDrawsInAGroupOfItsOwn)
{
    BatchNode* batch = BatchNode::create();
    batch->addChild(box(20));
    batch->addChild(box(60));
    kite::Sprite* sprite = kite::Sprite::createWithSpriteFrameName("foot.png");
    sprite->setPosition(100, 32);
    batch->addChild(sprite);
    batch->addChild(box(150));

    kite::Renderer* renderer = director->getRenderer();
    // An empty queue makes the positions read below, 0 to 3, depend on this visit alone.
    renderer->clean();
    batch->visit(renderer, kite::Mat4::IDENTITY, 0);
    // This command is a probe for the group stack. If the batch left a group open, the command
    // would land in that group's queue and the top queue would end after the second group.
    kite::CustomCommand after;
    after.init(0);
    renderer->addCommand(&after);

    const std::vector<Type> top = types(0);
    ASSERT_EQ(top,
              (std::vector<Type>{Type::GROUP_COMMAND, Type::QUAD_COMMAND, Type::GROUP_COMMAND, Type::CUSTOM_COMMAND}));
    const auto& queued = renderer->getRenderQueue(0).getSubQueue(kite::RenderQueue::GLOBALZ_ZERO);
    // The casts hold because the assertion above has established that entries 0 and 2 are group
    // commands.
    const int first = static_cast<kite::GroupCommand*>(queued[0])->getRenderQueueID();
    const int second = static_cast<kite::GroupCommand*>(queued[2])->getRenderQueueID();
    EXPECT_NE(first, second) << "a later run must not take over the earlier run's queue";
    // Each box adds one quad command, so the run of two gives two and the single armature after
    // the sprite gives one.
    EXPECT_EQ(types(first), (std::vector<Type>{Type::QUAD_COMMAND, Type::QUAD_COMMAND}));
    EXPECT_EQ(types(second), (std::vector<Type>{Type::QUAD_COMMAND}));
    // The queue holds the address of a local command, so it is emptied before that command goes
    // out of scope.
    renderer->clean();
}

// An armature that has a parent is refused before the batch takes it: it stays where it was, and
// the batch neither lists nor batches it.
TEST_F(GlBatchNodeTest, AnArmatureWithAParentStaysUnbatched)
{
    kite::Node* holder = kite::Node::create();
    Armature* armature = box(60);
    holder->addChild(armature);
    BatchNode* batch = BatchNode::create();
    kite::test::LogCapture log;
    // Both overloads are tried, the one with a number as tag and the one with a name, since each
    // has to refuse the armature.
    batch->addChild(armature, 0, 1);
    batch->addChild(armature, 0, "armature");
    EXPECT_EQ(armature->getParent(), holder);
    EXPECT_EQ(armature->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getChildrenCount(), 0);
    EXPECT_EQ(holder->getChildrenCount(), 1);
    EXPECT_TRUE(log.contains("BatchNode::addChild: the node already has a parent; remove it from that parent first"));
}

TEST_F(GlBatchNodeTest, BothRunsDraw)
{
    BatchNode* batch = BatchNode::create();
    batch->addChild(box(20));
    batch->addChild(box(60));
    kite::Sprite* sprite = kite::Sprite::createWithSpriteFrameName("foot.png");
    sprite->setPosition(100, 32);
    batch->addChild(sprite);
    batch->addChild(box(150));
    kite::Scene* scene = kite::Scene::create();
    scene->addChild(batch);
    // The same layout as in the grouping test, but executed by the director rather than only
    // queued, so a group whose contents are lost shows up as a missing colour.
    director->replaceScene(scene);
    director->mainLoop();
    director->mainLoop();
    EXPECT_EQ(pixelFromBottom(20, 32), kGreen) << "the first run";
    EXPECT_EQ(pixelFromBottom(60, 32), kGreen);
    EXPECT_EQ(pixelFromBottom(100, 32), kWhite) << "the sprite between";
    EXPECT_EQ(pixelFromBottom(150, 32), kGreen) << "the second run";
    // x = 120 lies between the sprite at 100 and the last box at 150, so it must stay empty.
    EXPECT_EQ(pixelFromBottom(120, 32), kClear);
}

TEST_F(GlBatchNodeTest, ASpriteFirstOpensNoGroupAndRemovalClearsTheBatchNode)
{
    BatchNode* batch = BatchNode::create();
    kite::Sprite* sprite = kite::Sprite::createWithSpriteFrameName("foot.png");
    batch->addChild(sprite);
    Armature* armature = box(60);
    batch->addChild(armature);
    EXPECT_EQ(armature->getBatchNode(), batch);

    kite::Renderer* renderer = director->getRenderer();
    renderer->clean();
    batch->visit(renderer, kite::Mat4::IDENTITY, 0);
    // The sprite's quad goes straight into the top queue; a group opens only once the armature is
    // reached.
    EXPECT_EQ(types(0), (std::vector<Type>{Type::QUAD_COMMAND, Type::GROUP_COMMAND}));
    renderer->clean();

    // The extra reference keeps the armature readable after the batch has given up its own.
    armature->retain();
    batch->removeChild(armature, true);
    EXPECT_EQ(armature->getBatchNode(), nullptr);
    armature->release();
}

} // namespace
