/*
 * Holds nodes that turn GL capabilities on and off to the rule that they do so through the GL
 * state cache. A table pairs the enter and leave hooks of a node with the cached switch for one
 * capability, and one loop runs the same steps for each row. glIsEnabled reads the real state, so
 * a request the cache dropped because of stale knowledge shows up as a capability that did not
 * change.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <GLES2/gl2.h>

#include <functional>

#include "2d/ClippingNode.h"
#include "2d/ClippingRectangleNode.h"
#include "2d/DrawNode.h"
#include "2d/Grid3D.h"
#include "renderer/GLStateCache.h"

using namespace kite;

namespace {

class GlNodeStateCacheTest : public test::HeadlessDirectorFixture
{
protected:
    GlNodeStateCacheTest() : HeadlessDirectorFixture("state-cache", 64, 64) {}
};

// A node that switches a GL capability on for what it draws and back afterwards, and the cached
// request that switches the capability off.
struct SwitchingNodeCase
{
    const char* name;
    GLenum capability;
    std::function<void(bool)> switchThroughCache;
    std::function<void()> enter;
    std::function<void()> leave;
};

TEST_F(GlNodeStateCacheTest, StateANodeSwitchesIsKnownToTheCache)
{
    DrawNode* stencil = DrawNode::create();
    stencil->drawSolidRect(Vec2(0, 0), Vec2(32, 32), Color4F(1, 1, 1, 1));
    ClippingNode* clipper = ClippingNode::create(stencil);
    ClippingRectangleNode* rectangle = ClippingRectangleNode::create(Rect(8, 8, 16, 16));
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    // Asks for the depth test around the blit, so that beforeBlit has a capability to switch on.
    grid->setNeedDepthTestForBlit(true);

    const SwitchingNodeCase cases[] = {
        {"clipping node, stencil test", GL_STENCIL_TEST, [](bool on) { GL::enableStencilTest(on); },
         [&] { clipper->onBeforeVisit(); }, [&] { clipper->onAfterVisit(); }},
        {"clipping rectangle, scissor test", GL_SCISSOR_TEST, [](bool on) { GL::enableScissorTest(on); },
         [&] { rectangle->onBeforeVisitScissor(); }, [&] { rectangle->onAfterVisitScissor(); }},
        {"grid blit, depth test", GL_DEPTH_TEST, [](bool on) { GL::enableDepthTest(on); }, [&] { grid->beforeBlit(); },
         [&] { grid->afterBlit(); }},
    };
    for (const SwitchingNodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.switchThroughCache(false); // the cache knows it is off
        c.enter();
        ASSERT_TRUE(glIsEnabled(c.capability));
        // Skipped if the node had switched it past the cache.
        c.switchThroughCache(false);
        EXPECT_FALSE(glIsEnabled(c.capability));
        // Puts back the state enter() left, so that leave() starts from a capability that is on.
        c.switchThroughCache(true);
        c.leave();
        EXPECT_FALSE(glIsEnabled(c.capability)) << "off again as before the node";
        // Had leave() switched past the cache, the cache would still hold on, this request would
        // be dropped and the capability would stay off.
        c.switchThroughCache(true);
        EXPECT_TRUE(glIsEnabled(c.capability)) << "after the node, too";
        c.switchThroughCache(false);
    }
    EXPECT_EQ(ClippingNode::s_layer, -1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
