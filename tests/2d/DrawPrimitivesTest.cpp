/*
 * Checks the immediate-mode drawing functions by running them inside a real frame. The drawing
 * code of a test is wrapped in a node, whose draw step queues a command; the code itself runs
 * later, when the renderer works through its queue during the main loop. After that the test reads
 * pixels or the renderer's vertex count. The drawing colour and point size are static state shared
 * by all callers, so they are put back after each test.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <GLES2/gl2.h>

#include <functional>
#include <vector>

#include "2d/DrawPrimitives.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "runtime/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

using namespace kite;

namespace {

// Runs its body inside a render command, with its own transform on the director's stack and
// blending off, so that drawn colours land unchanged.
class ImmediateNode : public Node
{
public:
    // Takes over the body; the node is autoreleased, so the scene it is added to is what keeps it
    // alive.
    static ImmediateNode* create(std::function<void()> body)
    {
        auto* node = new ImmediateNode();
        node->init();
        node->body = std::move(body);
        node->autorelease();
        return node;
    }
    // Draws nothing itself. The command is a member because the renderer is given its address and
    // uses it after this method has returned.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        command.init(_globalZOrder, transform, flags);
        // The transform is captured by value, since the reference passed in may be gone by the
        // time the command runs.
        command.func = [this, transform]() {
            Director* director = Director::getInstance();
            // Pushing first lets the pop below bring back the matrix that was there before.
            director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
            director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, transform);
            // Source times one plus destination times zero: the colour replaces what is there,
            // alpha included.
            GL::blendFunc(GL_ONE, GL_ZERO);
            body();
            director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
        };
        renderer->addCommand(&command);
    }

    std::function<void()> body;
    CustomCommand command;
};

using Rgba = std::vector<unsigned char>;
const Rgba kClear{0, 0, 0, 0};
const Rgba kWhite{255, 255, 255, 255};

class GlDrawPrimitivesTest : public test::HeadlessDirectorFixture
{
protected:
    GlDrawPrimitivesTest() : HeadlessDirectorFixture("primitives", 64, 64) {}

    // Each call replaces the scene, so a frame shows its own body alone. The body runs before this
    // returns, which lets callers capture locals by reference.
    void frame(std::function<void()> body)
    {
        Scene* scene = Scene::create();
        scene->addChild(ImmediateNode::create(std::move(body)));
        director->replaceScene(scene);
        director->mainLoop();
    }
    // The upper bounds are exclusive: 0, 0, 20, 20 scans 400 pixels.
    int countColour(const Rgba& colour, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += pixelFromBottom(x, y) == colour;
        return n;
    }
    void TearDown() override
    {
        // Without these resets, a colour or size set by one test would carry over into the next,
        // and the test of the white default would depend on the order of runs.
        DrawPrimitives::setDrawColor4F(1, 1, 1, 1);
        DrawPrimitives::setPointSize(1);
        HeadlessDirectorFixture::TearDown();
    }
};

TEST_F(GlDrawPrimitivesTest, WhiteByDefaultAndSolidRectKeepsTheSharedColour)
{
    frame([] {
        // A height of 10.5 runs through the centres of pixel row 10, so the line lands on that row
        // without a rounding choice.
        DrawPrimitives::drawLine(Vec2(0, 10.5f), Vec2(64, 10.5f));
        DrawPrimitives::drawSolidRect(Vec2(20, 20), Vec2(30, 30), Color4F(0, 0, 1, 1));
        DrawPrimitives::drawLine(Vec2(0, 50.5f), Vec2(64, 50.5f));
    });
    EXPECT_EQ(pixelFromBottom(5, 10), kWhite);
    EXPECT_EQ(pixelFromBottom(25, 25), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(pixelFromBottom(5, 50), kWhite) << "the rect's colour did not become the drawing colour";
    EXPECT_EQ(pixelFromBottom(5, 30), kClear);
}

// Byte 128 becomes 128/255 and is stored as 128 again. Dividing by 256 would turn the red 255 into
// 254.
TEST_F(GlDrawPrimitivesTest, ByteColoursAreDividedBy255)
{
    frame([] {
        DrawPrimitives::setDrawColor4B(255, 0, 0, 128);
        DrawPrimitives::drawSolidCircle(Vec2(32, 32), 10, 0, 16);
    });
    EXPECT_EQ(pixelFromBottom(32, 32), (Rgba{255, 0, 0, 128}));
    EXPECT_EQ(pixelFromBottom(32, 46), kClear);
}

TEST_F(GlDrawPrimitivesTest, PointSizeFollowsTheContentScaleFactor)
{
    frame([] {
        DrawPrimitives::drawPoint(Vec2(10.5f, 10.5f));
        DrawPrimitives::setPointSize(3);
        DrawPrimitives::drawPoint(Vec2(30.5f, 30.5f));
    });
    EXPECT_EQ(countColour(kWhite, 0, 0, 20, 20), 1) << "one pixel before any size is set";
    EXPECT_EQ(countColour(kWhite, 20, 20, 40, 40), 9);

    // The factor is applied when the size is set, not when the point is drawn: size 1 set at
    // factor 2 stays 2 after the factor returns to 1, giving 2 * 2 = 4 pixels.
    director->setContentScaleFactor(2);
    DrawPrimitives::setPointSize(1);
    director->setContentScaleFactor(1);
    frame([] { DrawPrimitives::drawPoint(Vec2(30, 30)); });
    EXPECT_EQ(countColour(kWhite, 20, 20, 40, 40), 4) << "one point at factor 2 is 2 pixels";
}

TEST_F(GlDrawPrimitivesTest, ClosedPolygonsLoopAndOpenOnesStop)
{
    // The closing side runs from (50.5, 50.5) to (10.5, 10.5), straight through the centre of
    // pixel (30, 30), which the other two sides do not touch.
    const Vec2 corners[3] = {Vec2(10.5f, 10.5f), Vec2(50.5f, 10.5f), Vec2(50.5f, 50.5f)};
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        frame([&] { DrawPrimitives::drawPoly(corners, 3, closed); });
        EXPECT_EQ(pixelFromBottom(30, 10), kWhite);
        EXPECT_EQ(pixelFromBottom(50, 30), kWhite);
        EXPECT_EQ(pixelFromBottom(30, 30) == kWhite, closed) << "the closing diagonal";
    }
}

TEST_F(GlDrawPrimitivesTest, CircleStripsAndCurvesDrawTheirPointCounts)
{
    struct Case
    {
        const char* name;
        std::function<void()> draw;
        // A curve of n segments has n + 1 points: 5 for the circle of 4, 11 for the bezier of 10.
        // The spoke adds the centre, and the rect is four lines of 2 vertices.
        int vertices;
    } cases[] = {
        {"circle", [] { DrawPrimitives::drawCircle(Vec2(32, 32), 10, 0, 4, false); }, 5},
        {"circle with spoke", [] { DrawPrimitives::drawCircle(Vec2(32, 32), 10, 0, 4, true); }, 6},
        {"solid circle", [] { DrawPrimitives::drawSolidCircle(Vec2(32, 32), 10, 0, 8); }, 9},
        {"quad bezier", [] { DrawPrimitives::drawQuadBezier(Vec2(0, 0), Vec2(10, 30), Vec2(60, 0), 10); }, 11},
        {"rect", [] { DrawPrimitives::drawRect(Vec2(4, 4), Vec2(20, 20)); }, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame(c.draw);
        EXPECT_EQ(director->getRenderer()->getDrawnVertices(), c.vertices);
    }
}

// The first frame makes sure there is something to free, and the second must set it up again. Its
// rect lies elsewhere, so pixels left from the first cannot pass the check.
TEST_F(GlDrawPrimitivesTest, DrawingWorksAgainAfterFree)
{
    frame([] { DrawPrimitives::drawSolidRect(Vec2(0, 0), Vec2(8, 8), Color4F(0, 1, 0, 1)); });
    EXPECT_EQ(pixelFromBottom(4, 4), (Rgba{0, 255, 0, 255}));
    DrawPrimitives::free();
    frame([] { DrawPrimitives::drawSolidRect(Vec2(20, 20), Vec2(28, 28), Color4F(0, 1, 0, 1)); });
    EXPECT_EQ(pixelFromBottom(24, 24), (Rgba{0, 255, 0, 255}));
}

} // namespace
