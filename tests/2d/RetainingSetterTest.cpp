#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"
#include "support/SceneGraphProbes.h"

#include <functional>
#include <string>
#include <utility>

#include "2d/ClippingNode.h"
#include "2d/Node.h"
#include "2d/NodeGrid.h"
#include "2d/ProgressTimer.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"

using namespace kite;

namespace {

class GlRetainingSetterTest : public test::HeadlessDirectorFixture
{
protected:
    GlRetainingSetterTest() : HeadlessDirectorFixture("setters", 32, 32) {}
    static void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// A setter whose object is held only by the value it lets go of (it sits inside that value, or is
// its only holder's user object) frees its object in the call: the new value is stored first and
// nothing of the object is touched after the release, so the call ends quietly (a sanitized run
// tells). Held by its owner too, the object just takes the new value.
TEST_F(GlRetainingSetterTest, ASetterMayFreeItsOwnObjectByLettingGo)
{
    struct Row
    {
        const char* name;
        // The object and its old value, each holding the other.
        std::function<std::pair<Node*, Node*>()> make;
        // Gives the object a new value and returns it.
        std::function<Ref*(Node*)> set;
        std::function<Ref*(Node*)> get;
    };
    const Row rows[] = {
        {"ClippingNode::setStencil",
         [] {
             Node* stencil = Node::create();
             ClippingNode* clip = ClippingNode::create(stencil);
             stencil->addChild(clip);
             return std::pair<Node*, Node*>(clip, stencil);
         },
         [](Node* clip) -> Ref* {
             Node* other = Node::create();
             static_cast<ClippingNode*>(clip)->setStencil(other);
             return other;
         },
         [](Node* clip) -> Ref* { return static_cast<ClippingNode*>(clip)->getStencil(); }},
        {"ProgressTimer::setSprite",
         [] {
             Sprite* sprite = Sprite::create();
             ProgressTimer* timer = ProgressTimer::create(sprite);
             sprite->addChild(timer);
             return std::pair<Node*, Node*>(timer, sprite);
         },
         [](Node* timer) -> Ref* {
             Sprite* other = Sprite::create();
             static_cast<ProgressTimer*>(timer)->setSprite(other);
             return other;
         },
         [](Node* timer) -> Ref* { return static_cast<ProgressTimer*>(timer)->getSprite(); }},
        {"NodeGrid::setTarget",
         [] {
             Node* target = Node::create();
             NodeGrid* grid = NodeGrid::create();
             grid->setTarget(target);
             target->addChild(grid);
             return std::pair<Node*, Node*>(grid, target);
         },
         [](Node* grid) -> Ref* {
             Node* other = Node::create();
             static_cast<NodeGrid*>(grid)->setTarget(other);
             return other;
         },
         [](Node* grid) -> Ref* { return static_cast<NodeGrid*>(grid)->getTarget(); }},
        {"Node::setUserObject",
         [] {
             Node* parent = Node::create();
             Node* node = Node::create();
             parent->addChild(node);
             node->setUserObject(parent);
             return std::make_pair(node, parent);
         },
         [](Node* node) -> Ref* {
             node->setUserObject(nullptr);
             return nullptr;
         },
         [](Node* node) { return node->getUserObject(); }},
    };
    for (const Row& row : rows) {
        for (const bool kept : {false, true}) {
            const std::string name = std::string(row.name) + (kept ? ", kept by its owner" : "");
            auto [object, old] = row.make();
            // Their deaths show through children that only they hold.
            bool objectGone = false;
            bool oldGone = false;
            object->addChild(test::Witness::create(&objectGone));
            old->addChild(test::Witness::create(&oldGone));
            if (kept)
                object->retain();
            clearPool();
            ASSERT_EQ(object->getReferenceCount(), kept ? 2u : 1u) << name;
            ASSERT_EQ(old->getReferenceCount(), 1u) << name;

            Ref* value = row.set(object);
            EXPECT_TRUE(oldGone) << name << ": the old value went";
            EXPECT_EQ(objectGone, !kept) << name << ": the object";
            if (kept) {
                EXPECT_EQ(row.get(object), value) << name;
                object->release();
            }
            clearPool();
        }
    }
}

} // namespace
