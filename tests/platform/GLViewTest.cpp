/*
 * Checks how a view turns a frame size and a design size into scales, a viewport and a visible
 * area, how points become GL pixels, and whether a headless run draws the colour it was given. The
 * arithmetic tests use a view whose overrides do nothing, so setting the frame size and then the
 * design size is all they need. The viewport test also reads GL state back, and the director test
 * goes from a headless view through two loops to its pixels. Context attributes are static on
 * GLView, so the test that changes them puts the old ones back.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include "2d/Scene.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "base/Types.h"
#include "platform/GLView.h"
#include "platform/linux/sdl/GLViewImpl.h"
#include "support/GlTestFixture.h"

using namespace kite;

namespace {

// A view with no surface, for the arithmetic of design resolutions.
class PlainView : public GLView
{
public:
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// One policy and its results for a 960x640 design in a 2048x1536 frame. The sides give the ratios
// 2048 / 960 = 2.1333 and 1536 / 640 = 2.4: SHOW_ALL uses the smaller on both axes, NO_BORDER the
// larger, EXACT_FIT one on each.
struct PolicyCase
{
    ResolutionPolicy policy;
    float scaleX, scaleY;
    // FIXED_HEIGHT widens the design to fill the frame: 2048 / 2.4 = 853.33, rounded up to 854, so
    // its viewport of 854 * 2.4 = 2049.6 overhangs the frame slightly.
    float designW, designH;
    // In frame pixels and centred. SHOW_ALL is 640 * 2.1333 = 1365.33 high, which leaves (1536 -
    // 1365.33) / 2 = 85.33 at either end.
    float vpX, vpY, vpW, vpH;
    // In design units. NO_BORDER shows 2048 / 2.4 = 853.33 of the 960 and starts at 128 / 2.4 =
    // 53.33.
    float visibleW, visibleH, originX, originY;
};

TEST(GLViewTest, DesignResolutionPolicyTable)
{
    const PolicyCase cases[] = {
        {ResolutionPolicy::SHOW_ALL, 2.1333333f, 2.1333333f, 960, 640, 0, 85.33333f, 2048, 1365.3334f, 960, 640, 0, 0},
        {ResolutionPolicy::NO_BORDER, 2.4f, 2.4f, 960, 640, -128, 0, 2304, 1536, 853.3333f, 640, 53.33334f, 0},
        {ResolutionPolicy::FIXED_HEIGHT, 2.4f, 2.4f, 854, 640, -0.80005f, 0, 2049.6f, 1536, 854, 640, 0, 0},
        {ResolutionPolicy::FIXED_WIDTH, 2.1333333f, 2.1333333f, 960, 720, 0, -0.00006f, 2048, 1536.0001f, 960, 720, 0,
         0},
        {ResolutionPolicy::EXACT_FIT, 2.1333333f, 2.4f, 960, 640, 0, 0, 2048, 1536, 960, 640, 0, 0},
    };
    for (const PolicyCase& c : cases) {
        PlainView view;
        view.setFrameSize(2048, 1536);
        view.setDesignResolutionSize(960, 640, c.policy);
        SCOPED_TRACE(static_cast<int>(c.policy));
        EXPECT_NEAR(view.getScaleX(), c.scaleX, 1e-5);
        EXPECT_NEAR(view.getScaleY(), c.scaleY, 1e-5);
        EXPECT_NEAR(view.getDesignResolutionSize().width, c.designW, 1e-3);
        EXPECT_NEAR(view.getDesignResolutionSize().height, c.designH, 1e-3);
        const Rect& vp = view.getViewPortRect();
        EXPECT_NEAR(vp.origin.x, c.vpX, 1e-3);
        EXPECT_NEAR(vp.origin.y, c.vpY, 1e-3);
        EXPECT_NEAR(vp.size.width, c.vpW, 1e-3);
        EXPECT_NEAR(vp.size.height, c.vpH, 1e-3);
        EXPECT_NEAR(view.getVisibleSize().width, c.visibleW, 1e-3);
        EXPECT_NEAR(view.getVisibleSize().height, c.visibleH, 1e-3);
        EXPECT_NEAR(view.getVisibleOrigin().x, c.originX, 1e-3);
        EXPECT_NEAR(view.getVisibleOrigin().y, c.originY, 1e-3);
    }
}

TEST(GLViewTest, ZeroSidesAndFrameSizeAloneChangeNothing)
{
    PlainView view;
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::UNKNOWN);
    view.setFrameSize(2048, 1536);
    view.setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    Rect before = view.getViewPortRect();
    // A zero side rejects the whole call, so the new policy is not taken over either.
    view.setDesignResolutionSize(0, 640, ResolutionPolicy::NO_BORDER);
    EXPECT_EQ(view.getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
    EXPECT_TRUE(view.getViewPortRect().equals(before));

    view.setFrameSize(1024, 768);
    EXPECT_NEAR(view.getScaleX(), 2.1333333f, 1e-5);
    EXPECT_TRUE(view.getViewPortRect().equals(before));
    EXPECT_EQ(view.getDesignResolutionSize().width, 1024); // frame size sets both sizes
}

TEST(GLViewTest, ContextAttributesDefaultAndCopy)
{
    GLContextAttrs saved = GLView::getGLContextAttrs();
    GLContextAttrs wanted = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(wanted);
    GLContextAttrs got = GLView::getGLContextAttrs();
    EXPECT_EQ(got.alphaBits, 8);
    EXPECT_EQ(got.depthBits, 24);
    EXPECT_EQ(got.stencilBits, 8);
    GLView::setGLContextAttrs(saved);
}

class GlViewportTest : public test::GlTestFixture
{
};

TEST_F(GlViewportTest, ViewportAndScissorInPointsTruncate)
{
    // Scale 2 with the viewport origin at (0, 40): a 480x260 design in a 960x600 frame, show all.
    PlainView view;
    view.setFrameSize(960, 600);
    view.setDesignResolutionSize(480, 260, ResolutionPolicy::SHOW_ALL);
    ASSERT_FLOAT_EQ(view.getScaleX(), 2.0f);
    ASSERT_FLOAT_EQ(view.getViewPortRect().origin.y, 40.0f);

    // Scaled, shifted by the viewport origin and cut to whole pixels: 10.7 * 2 = 21.4 gives 21,
    // and 0 * 2 + 40 gives 40.
    view.setViewPortInPoints(10.7f, 0, 100, 50);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 21);
    EXPECT_EQ(vp[1], 40);
    EXPECT_EQ(vp[2], 200);
    EXPECT_EQ(vp[3], 100);

    view.setScissorInPoints(5, 5, 20, 10);
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view.isScissorEnabled());
    // The getter undoes the scale and the 40 pixel shift, so the same points come back.
    Rect scissor = view.getScissorRect();
    EXPECT_FLOAT_EQ(scissor.origin.x, 5);
    EXPECT_FLOAT_EQ(scissor.origin.y, 5);
    EXPECT_FLOAT_EQ(scissor.size.width, 20);
    EXPECT_FLOAT_EQ(scissor.size.height, 10);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view.isScissorEnabled());
}

// The whole runtime: a headless view, the director's frame, and the pixels read back.
TEST(GlDirectorFrameTest, ClearedFrameReadsBackAsTheClearColour)
{
    GLViewImpl* view = GLViewImpl::createHeadless("test", 48, 32);
    ASSERT_NE(view, nullptr) << GLViewImpl::getLastCreateError();
    Director* director = startEngine(view);
    EXPECT_FLOAT_EQ(director->getWinSize().width, 48);
    director->setClearColor(Color4F(1.0f, 0.5f, 0.0f, 1.0f));
    director->runWithScene(Scene::create());
    director->mainLoop();
    director->mainLoop();

    std::vector<unsigned char> pixels(48 * 32 * 4);
    ASSERT_TRUE(view->readPixelsTopDown(pixels.data()));
    // Byte offsets of the first pixel, the start of row 16 (3072 / 4 = 768 = 16 * 48) and the last
    // pixel.
    for (size_t i : {size_t(0), pixels.size() / 2, pixels.size() - 4}) {
        EXPECT_NEAR(pixels[i], 255, 1);
        // 0.5 * 255 is 127.5, which may land on either neighbour, hence the tolerance.
        EXPECT_NEAR(pixels[i + 1], 128, 1);
        EXPECT_NEAR(pixels[i + 2], 0, 1);
        EXPECT_EQ(pixels[i + 3], 255);
    }
    shutdownEngine();
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

TEST(GlDirectorFrameTest, ImpossibleHeadlessSizeFailsCleanly)
{
    EXPECT_EQ(GLViewImpl::createHeadless("test", 0, 10), nullptr);
    EXPECT_FALSE(GLViewImpl::getLastCreateError().empty());
}

} // namespace
