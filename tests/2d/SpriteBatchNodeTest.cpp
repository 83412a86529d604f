/*
 * Checks that a sprite batch keeps three things in agreement: its flat list of descendants, the
 * atlas slot each sprite believes it owns, and the quad stored in that slot. Tests add, reorder,
 * remove or hide sprites and then usually call expectConsistent, which sorts, updates the
 * transforms and compares all three. Sorting must come before the comparison, because slots follow
 * drawing order rather than the order of adding. The sprites share one small texture, since a
 * batch draws from a single atlas.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "runtime/Director.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "support/DirectorRenderTestFixture.h"

using namespace kite;

namespace {

class GlSpriteBatchNodeTest : public test::DirectorRenderTestFixture
{
protected:
    void SetUp() override
    {
        DirectorRenderTestFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before the director is used.
        if (HasFatalFailure())
            return;
        // Two by two pixels of four bytes each, all opaque white.
        const unsigned char pixels[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                          255, 255, 255, 255, 255, 255, 255, 255};
        Image* image = new Image();
        ASSERT_TRUE(image->initWithRawData(pixels, 16, 2, 2, 8, false));
        texture = director->getTextureCache()->addImage(image, "batch");
        // Gives up the reference from new; the texture is used from here on, not the image.
        image->release();
        ASSERT_NE(texture, nullptr);
    }

    // A 2x2 sprite at x, so that its quad tells which sprite it is.
    Sprite* sprite(float x)
    {
        Sprite* s = Sprite::createWithTexture(texture);
        s->setPosition(x, 0);
        return s;
    }

    // Sorts like a visit, brings every quad up to date, and checks that descendant i owns atlas slot i and
    // that the slot holds that sprite's quad.
    void expectConsistent(SpriteBatchNode* batch)
    {
        batch->sortAllChildren();
        // Only direct children are called, so each must pass the update on to its own children for
        // the deeper quads to match below.
        for (Node* child : batch->getChildren())
            child->updateTransform();
        const auto& descendants = batch->getDescendants();
        ASSERT_EQ(static_cast<ssize_t>(descendants.size()), batch->getTextureAtlas()->getTotalQuads());
        for (size_t i = 0; i < descendants.size(); ++i) {
            EXPECT_EQ(descendants[i]->getAtlasIndex(), static_cast<ssize_t>(i));
            const V3F_C4B_T2F_Quad own = descendants[i]->getQuad();
            // The comparison is by bytes, so the atlas must hold an exact copy and not merely
            // close values.
            EXPECT_EQ(std::memcmp(&own, &batch->getTextureAtlas()->getQuads()[i], sizeof(own)), 0) << "slot " << i;
        }
    }

    Texture2D* texture = nullptr;
};

TEST_F(GlSpriteBatchNodeTest, CapacityStartsAt29AndGrowsByAThird)
{
    // A requested capacity of 0 is replaced by the default of 29.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    for (int i = 0; i < 29; ++i)
        batch->addChild(sprite(static_cast<float>(i)));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    batch->addChild(sprite(29));
    // The thirtieth sprite does not fit. The new size agrees with (29 + 1) * 4 / 3 = 40, and the
    // forty-first sprite gives (40 + 1) * 4 / 3 = 54 in whole numbers.
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    for (int i = 30; i < 41; ++i)
        batch->addChild(sprite(static_cast<float>(i)));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 54);
    expectConsistent(batch);
    EXPECT_EQ(SpriteBatchNode::createWithTexture(nullptr), nullptr);
}

TEST_F(GlSpriteBatchNodeTest, AtlasFollowsDrawingOrderAfterReorder)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* a = sprite(0);
    Sprite* b = sprite(10);
    Sprite* c = sprite(20);
    batch->addChild(a, 0);
    batch->addChild(b, 0);
    batch->addChild(c, 0);
    Sprite* behind = sprite(1);
    Sprite* front = sprite(2);
    a->addChild(front, 1);
    // A negative order puts a child before its own parent in the atlas, so it is drawn underneath.
    a->addChild(behind, -1);
    expectConsistent(batch);
    // Drawing order: behind, a, front, b, c.
    const std::vector<Sprite*> expected = {behind, a, front, b, c};
    EXPECT_EQ(batch->getDescendants(), expected);

    batch->reorderChild(c, -5);
    // At -2 this child now comes before its sibling at -1, and both still precede their parent.
    // Reordering inside a sprite must reach the batch's list as well.
    a->reorderChild(front, -2);
    expectConsistent(batch);
    const std::vector<Sprite*> reordered = {c, front, behind, a, b};
    EXPECT_EQ(batch->getDescendants(), reordered);
    // Sorting sets the arrival numbers back to 0 once the siblings stand in their final order.
    for (Sprite* s : reordered)
        EXPECT_EQ(s->getOrderOfArrival(), 0);
}

TEST_F(GlSpriteBatchNodeTest, RemovingASubtreeShiftsLaterIndices)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* first = sprite(0);
    Sprite* parent = sprite(10);
    Sprite* last = sprite(20);
    batch->addChild(first);
    batch->addChild(parent);
    parent->addChild(sprite(11));
    parent->addChild(sprite(12));
    batch->addChild(last);
    expectConsistent(batch);
    // The slots are first 0, parent 1, its two children 2 and 3, last 4.
    EXPECT_EQ(last->getAtlasIndex(), 4);

    // Keeps the parent alive after its removal, so that its detached state can be examined.
    parent->retain();
    batch->removeChild(parent, true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
    // Three quads leave from slots 1 to 3, so the last sprite moves down from 4 to 1.
    EXPECT_EQ(last->getAtlasIndex(), 1);
    EXPECT_EQ(parent->getBatchNode(), nullptr);
    EXPECT_EQ(parent->getAtlasIndex(), -1);
    // The children stay attached to their parent but must let go of the batch, otherwise they
    // would go on writing to slots they no longer own.
    for (Node* child : parent->getChildren())
        EXPECT_EQ(static_cast<Sprite*>(child)->getBatchNode(), nullptr);
    expectConsistent(batch);
    parent->release();

    batch->removeChild(nullptr, true);
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(batch->getDescendants().empty());
}

TEST_F(GlSpriteBatchNodeTest, HiddenSpritesCollapseWithTheirChildren)
{
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* parent = sprite(10);
    Sprite* child = sprite(3);
    batch->addChild(parent);
    parent->addChild(child);
    expectConsistent(batch);
    // A corner away from zero beforehand shows that the zeros found later come from hiding the
    // parent.
    EXPECT_NE(batch->getTextureAtlas()->getQuads()[1].tr.vertices.x, 0);

    // Only the parent is hidden. The child's own flag is untouched, yet its quad must collapse
    // too, because the batch draws the whole atlas in one go.
    parent->setVisible(false);
    expectConsistent(batch);
    for (int i = 0; i < 2; ++i) {
        const V3F_C4B_T2F_Quad& q = batch->getTextureAtlas()->getQuads()[i];
        for (const V3F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr})
            EXPECT_TRUE(v->vertices.x == 0 && v->vertices.y == 0 && v->vertices.z == 0) << "quad " << i;
    }
    // The quad in the atlas follows a colour change at once.
    parent->setVisible(true);
    // No transform update follows, so the colour has to be written to the atlas by the setter
    // itself.
    child->setOpacity(0);
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[1].bl.colors.a, 0);
}

} // namespace
