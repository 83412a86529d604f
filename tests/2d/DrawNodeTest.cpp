/*
 * Checks DrawNode in two ways: by drawing frames into a 64 by 64 headless target and reading
 * pixels back, and by reading counts, capacities and positions straight from the node's vertex
 * buffers. Pixel tests build their shapes first, hand the node to a helper that puts it in a scene
 * and runs one turn of the main loop, and then read that frame. Buffer tests need no frame, since
 * the drawing calls fill the buffers at once. A pixel numbered x covers x to x + 1, so its centre
 * lies half a unit further on.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <vector>

#include "2d/DrawNode.h"
#include "2d/PointArray.h"
#include "2d/Scene.h"
#include "base/Configuration.h"
#include "runtime/Director.h"
#include "renderer/Renderer.h"

using namespace kite;

namespace {

// Reaches the retained buffers.
class DrawNodeProbe : public DrawNode
{
public:
    // Follows the autorelease pattern, so a test neither deletes nor releases the node it gets. A
    // failed init is reported but does not stop the test.
    static DrawNodeProbe* create()
    {
        auto* node = new DrawNodeProbe();
        EXPECT_TRUE(node->init());
        node->autorelease();
        return node;
    }
    // Returned by reference, so a reading shows the buffer as the latest drawing call left it.
    const Buffer& triangles() const { return _triangles; }
    const Buffer& points() const { return _points; }
    const Buffer& lines() const { return _lines; }
};

using Rgba = std::vector<unsigned char>;
const Rgba kClear{0, 0, 0, 0};
const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

class GlDrawNodeTest : public test::HeadlessDirectorFixture
{
protected:
    GlDrawNodeTest() : HeadlessDirectorFixture("drawnode", 64, 64) {}

    // Shows the node alone and draws one frame.
    void show(Node* node)
    {
        // The scene is made on the first call and kept for the rest of the test, so later calls
        // draw it again with whatever has changed.
        if (!scene) {
            scene = Scene::create();
            director->replaceScene(scene);
        }
        // A test may show the same node several times; the parent check keeps it from being added
        // twice. With null the scene is drawn as it stands.
        if (node && !node->getParent())
            scene->addChild(node);
        director->mainLoop();
    }

    // Takes no reference of its own. GoogleTest builds a new fixture object for each test, so this
    // starts null every time.
    Scene* scene = nullptr;
};

// With radius 10 around (32, 32), pixel (39, 39) has its centre 7.5 away on both axes, a distance
// of about 10.6. A disc leaves it clear, while a square of the same half-width would cover it.
TEST_F(GlDrawNodeTest, DotIsADiscNotASquareWithAndWithoutVertexArrayObjects)
{
    Configuration* configuration = Configuration::getInstance();
    for (const char* extensions : {"GL_OES_vertex_array_object", ""}) {
        SCOPED_TRACE(*extensions ? "with VAOs" : "without VAOs");
        // The invented facts go in before the node exists, so both its creation and its drawing
        // run under them.
        configuration->setGPUFacts("test", "test", "OpenGL ES 2.0", extensions, 2048, 8, 0);
        DrawNode* node = DrawNode::create();
        node->drawDot(Vec2(32, 32), 10, Color4F(1, 0, 0, 1));
        show(node);
        EXPECT_EQ(pixelFromBottom(32, 32), kRed);
        EXPECT_EQ(pixelFromBottom(40, 32), kRed) << "inside the radius";
        EXPECT_EQ(pixelFromBottom(32, 24), kRed);
        EXPECT_EQ(pixelFromBottom(39, 39), kClear) << "the square's corner lies outside the disc";
        EXPECT_EQ(pixelFromBottom(23, 23), kClear);
        EXPECT_EQ(pixelFromBottom(44, 32), kClear) << "outside the radius";
        // Otherwise the first pass's disc would stay in the scene and could hide a failure of the
        // second.
        node->removeFromParent();
    }
    // The configuration is a shared instance that outlives the test, so the facts are gathered
    // again for whatever runs next.
    configuration->gatherGPUInfo();
}

// Radius 6 around y = 32 fills 26 to 38. At the right end, pixel (52, 32) has its centre 4.5 past
// x = 48 and is covered, while (53, 37) lies 5.5 away on both axes, about 7.8, and stays clear
// although a square cap would fill it.
TEST_F(GlDrawNodeTest, SegmentHasRoundEndsBeyondItsEndPoints)
{
    DrawNode* node = DrawNode::create();
    node->drawSegment(Vec2(16, 32), Vec2(48, 32), 6, Color4F(0, 1, 0, 1));
    show(node);
    EXPECT_EQ(pixelFromBottom(32, 32), kGreen);
    EXPECT_EQ(pixelFromBottom(32, 36), kGreen) << "the band is the radius thick on each side";
    EXPECT_EQ(pixelFromBottom(32, 39), kClear);
    EXPECT_EQ(pixelFromBottom(52, 32), kGreen) << "the cap reaches the radius beyond the end";
    EXPECT_EQ(pixelFromBottom(11, 32), kGreen);
    EXPECT_EQ(pixelFromBottom(53, 37), kClear) << "the cap's square corner is cut round";
    EXPECT_EQ(pixelFromBottom(10, 27), kClear);
    EXPECT_EQ(pixelFromBottom(56, 32), kClear);
}

// The border width of 3 counts on each side of the outline, not in total. Around the left edge at
// x = 16, the pixel centres 14.5 and 18.5 are red, 1.5 outside and 2.5 inside, while 11.5 is
// already clear and 21.5 already shows the fill.
TEST_F(GlDrawNodeTest, PolygonFillsAndCentresItsBorderOnTheOutline)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    const Vec2 square[4] = {Vec2(16, 16), Vec2(48, 16), Vec2(48, 48), Vec2(16, 48)};
    node->drawPolygon(square, 4, Color4F(0, 0, 1, 1), 3, Color4F(1, 0, 0, 1));
    // The fill takes 2 triangles and the border 2 for each of the 4 sides: 6 + 24 = 30 vertices.
    EXPECT_EQ(node->triangles().count, 30);
    show(node);
    EXPECT_EQ(pixelFromBottom(32, 32), kBlue);
    EXPECT_EQ(pixelFromBottom(16, 32), kRed) << "the border straddles the left edge";
    EXPECT_EQ(pixelFromBottom(14, 32), kRed);
    EXPECT_EQ(pixelFromBottom(18, 32), kRed);
    EXPECT_EQ(pixelFromBottom(21, 32), kBlue);
    EXPECT_EQ(pixelFromBottom(11, 32), kClear);
    EXPECT_EQ(pixelFromBottom(32, 50), kRed);
    // The centre (49.5, 49.5) lies past both sides that meet at (48, 48), so borders that simply
    // stopped at the corner would leave it clear.
    EXPECT_EQ(pixelFromBottom(49, 49), kRed) << "the corners are mitred, not cut";
    EXPECT_EQ(pixelFromBottom(32, 53), kClear);
}

TEST_F(GlDrawNodeTest, VertexCountsOfTheShapes)
{
    const Vec2 square[4] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
    struct Case
    {
        const char* name;
        // A plain function pointer, which lambdas convert to only when they capture nothing; that
        // is why the square is passed as an argument.
        void (*draw)(DrawNode*, const Vec2*);
        // Vertices, not shapes. A filled outline of n corners takes n - 2 triangles, so the solid
        // circle of 8 segments gives 6 * 3 = 18. A border of zero width or zero alpha adds
        // nothing.
        int triangles, points, lines;
    } cases[] = {
        {"polygon without border",
         [](DrawNode* n, const Vec2* s) { n->drawPolygon(s, 4, Color4F::RED, 0, Color4F::RED); }, 6, 0, 0},
        {"polygon with an invisible border",
         [](DrawNode* n, const Vec2* s) { n->drawPolygon(s, 4, Color4F::RED, 2, Color4F(1, 0, 0, 0)); }, 6, 0, 0},
        {"polygon with a border",
         [](DrawNode* n, const Vec2* s) { n->drawPolygon(s, 4, Color4F::RED, 2, Color4F::RED); }, 30, 0, 0},
        {"triangle of two points adds nothing",
         [](DrawNode* n, const Vec2* s) { n->drawPolygon(s, 2, Color4F::RED, 0, Color4F::RED); }, 0, 0, 0},
        {"no polygon from one point with a border",
         [](DrawNode* n, const Vec2* s) { n->drawPolygon(s, 1, Color4F::RED, 2, Color4F::RED); }, 0, 0, 0},
        {"solid rect", [](DrawNode* n, const Vec2*) { n->drawSolidRect(Vec2(0, 0), Vec2(4, 4), Color4F::RED); }, 6, 0,
         0},
        {"solid circle", [](DrawNode* n, const Vec2*) { n->drawSolidCircle(Vec2(0, 0), 4, 0, 8, Color4F::RED); }, 18, 0,
         0},
        {"dot and segment",
         [](DrawNode* n, const Vec2*) {
             // A dot is one quad, 6 of the 24 vertices expected below.
             n->drawDot(Vec2(0, 0), 1, Color4F::RED);
             // The segment adds the other 18, or six triangles, to the same buffer.
             n->drawSegment(Vec2(0, 0), Vec2(1, 1), 1, Color4F::RED);
         },
         24, 0, 0},
        {"points", [](DrawNode* n, const Vec2* s) { n->drawPoints(s, 4, 3, Color4F::RED); }, 0, 4, 0},
        {"circle of 4 segments",
         [](DrawNode* n, const Vec2*) { n->drawCircle(Vec2(0, 0), 4, 0, 4, false, Color4F::RED); }, 0, 0, 10},
        {"circle with the spoke",
         [](DrawNode* n, const Vec2*) { n->drawCircle(Vec2(0, 0), 4, 0, 4, true, Color4F::RED); }, 0, 0, 12},
        {"open and closed polylines",
         [](DrawNode* n, const Vec2* s) {
             // Open, 4 points make 3 lines, or 6 vertices.
             n->drawPoly(s, 4, false, Color4F::RED);
             // Closed, a fourth line returns to the start: 8 more vertices, 14 in all.
             n->drawPoly(s, 4, true, Color4F::RED);
         },
         0, 0, 14},
        {"polyline without points", [](DrawNode* n, const Vec2* s) { n->drawPoly(s, 0, true, Color4F::RED); }, 0, 0, 0},
        {"rects", [](DrawNode* n, const Vec2*) { n->drawRect(Vec2(0, 0), Vec2(3, 3), Color4F::RED); }, 0, 0, 8},
        {"beziers",
         [](DrawNode* n, const Vec2*) {
             // Each curve of 5 segments is stored as 5 separate lines, so the two add 10 vertices
             // apiece.
             n->drawQuadBezier(Vec2(0, 0), Vec2(1, 1), Vec2(2, 0), 5, Color4F::RED);
             n->drawCubicBezier(Vec2(0, 0), Vec2(1, 1), Vec2(2, 1), Vec2(3, 0), 5, Color4F::RED);
         },
         0, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node per case, so the counts start from zero.
        DrawNodeProbe* node = DrawNodeProbe::create();
        c.draw(node, square);
        EXPECT_EQ(node->triangles().count, c.triangles);
        EXPECT_EQ(node->points().count, c.points);
        EXPECT_EQ(node->lines().count, c.lines);
    }
}

// Lines are stored as vertex pairs. Four segments give five points, the fifth on top of the first,
// and v[7] ends the fourth line there. With the spoke, v[8] and v[9] run to the centre, and v[10]
// and v[11] back to the first point, which makes 6 lines.
TEST_F(GlDrawNodeTest, CircleOutlineClosesOnItsFirstPointAndTheSpokeReturnsFromTheCentre)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    node->drawCircle(Vec2(10, 20), 5, 0, 4, true, Color4F::RED);
    const V2F_C4B_T2F* v = node->lines().vertices;
    // Must stop the test on failure, because the checks below index up to v[11].
    ASSERT_EQ(node->lines().count, 12);
    EXPECT_NEAR(v[0].vertices.x, 15, 1e-4);
    EXPECT_NEAR(v[7].vertices.x, 15, 1e-4) << "the fifth point lies on the first";
    EXPECT_NEAR(v[7].vertices.y, 20, 1e-4);
    EXPECT_EQ(v[9].vertices.x, 10) << "a line to the centre";
    EXPECT_EQ(v[10].vertices.x, 10) << "and one back to the first point";
    EXPECT_NEAR(v[11].vertices.x, 15, 1e-4);
}

// Growth adds the larger of the present capacity and the number asked for. Asking for 2000 on top
// of 512 gives 512 + 2000 = 2512; the 171st triangle needs only 3 more than 512, so the capacity
// doubles to 1024.
TEST_F(GlDrawNodeTest, BuffersGrowByAtLeastDoubling)
{
    DrawNodeProbe* node = DrawNodeProbe::create();
    EXPECT_EQ(node->triangles().capacity, 512);
    EXPECT_EQ(node->points().capacity, 64);
    EXPECT_EQ(node->lines().capacity, 256);
    node->ensureCapacity(2000);
    EXPECT_EQ(node->triangles().capacity, 2512);

    DrawNodeProbe* grown = DrawNodeProbe::create();
    for (int i = 0; i < 171; ++i)
        grown->drawTriangle(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Color4F::RED);
    EXPECT_EQ(grown->triangles().capacity, 1024) << "513 vertices";
    EXPECT_EQ(grown->triangles().count, 513);
    // A negative request leaves the capacity as it was.
    node->ensureCapacity(-5);
    EXPECT_EQ(node->triangles().capacity, 2512);
}

// One node goes through its whole life here: a first upload, growth after it, clearing and reuse.
// Each stage runs a frame before its pixels are read.
TEST_F(GlDrawNodeTest, ShapesAddedAfterAnUploadAndAfterGrowthAreDrawn)
{
    DrawNode* node = DrawNode::create();
    node->drawDot(Vec2(4, 4), 3, Color4F(1, 0, 0, 1));
    show(node);
    EXPECT_EQ(pixelFromBottom(4, 4), kRed);
    EXPECT_EQ(pixelFromBottom(60, 60), kClear);

    // 300 dots are 1,800 vertices: the buffer grows past its first room before the next upload.
    for (int i = 0; i < 300; ++i)
        node->drawDot(Vec2(60, 60), 3, Color4F(0, 0, 1, 1));
    show(node);
    // The first dot must survive the growth, which has to keep the vertices already stored.
    EXPECT_EQ(pixelFromBottom(4, 4), kRed);
    EXPECT_EQ(pixelFromBottom(60, 60), kBlue);

    // Clearing drops the shapes but leaves the node in the scene, ready for new ones.
    node->clear();
    show(node);
    EXPECT_EQ(pixelFromBottom(4, 4), kClear);
    EXPECT_EQ(pixelFromBottom(60, 60), kClear);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0) << "an empty node queues nothing";

    node->drawSolidRect(Vec2(30, 30), Vec2(34, 34), Color4F(0, 1, 0, 1));
    show(node);
    EXPECT_EQ(pixelFromBottom(32, 32), kGreen);
}

// The renderer's counters cover the latest frame alone: the last one reports 3 batches, not 1 + 3.
// Its 6 vertices are 2 for the line, 1 for the point and 3 for the triangle.
TEST_F(GlDrawNodeTest, EachNonEmptyBufferIsOneDraw)
{
    DrawNode* node = DrawNode::create();
    show(node);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0);
    node->drawLine(Vec2(0, 10), Vec2(64, 10), Color4F::RED);
    show(node);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 2);
    node->drawPoint(Vec2(40, 40), 4, Color4F::GREEN);
    node->drawTriangle(Vec2(0, 0), Vec2(4, 0), Vec2(0, 4), Color4F::BLUE);
    show(node);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 3);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 6);
}

// The points sit on pixel centres so that odd sizes cover whole pixels: size 5 at 40.5 spans 38 to
// 43 on both axes, a full square of 25, and size 1 covers just one pixel.
TEST_F(GlDrawNodeTest, LinesAreTwoPixelsWideAndPointsTakeTheirOwnSize)
{
    DrawNode* node = DrawNode::create();
    node->drawLine(Vec2(0, 20), Vec2(64, 20), Color4F(1, 0, 0, 1));
    node->drawPoint(Vec2(40.5f, 40.5f), 5, Color4F(0, 1, 0, 1));
    node->drawPoint(Vec2(10.5f, 40.5f), 1, Color4F(0, 0, 1, 1));
    show(node);
    int lineRows = 0;
    // The scan is wider than the line, so a line that is too thick is noticed as well as one that
    // is too thin.
    for (int y = 14; y < 26; ++y)
        lineRows += pixelFromBottom(32, y) == kRed;
    EXPECT_EQ(lineRows, 2);
    int pointPixels = 0, smallPixels = 0;
    for (int y = 34; y < 48; ++y)
        for (int x = 34; x < 48; ++x)
            pointPixels += pixelFromBottom(x, y) == kGreen;
    for (int y = 36; y < 46; ++y)
        for (int x = 6; x < 16; ++x)
            smallPixels += pixelFromBottom(x, y) == kBlue;
    EXPECT_EQ(pointPixels, 25);
    EXPECT_EQ(smallPixels, 1);
}

// Both calls must give exactly equal coordinates, not merely close ones. Twelve segments make 12
// lines, so vertex 23 is the end of the curve.
TEST_F(GlDrawNodeTest, CatmullRomIsACardinalSplineOfTensionOneHalf)
{
    PointArray* points = PointArray::create(4);
    for (const Vec2& p : {Vec2(0, 0), Vec2(10, 20), Vec2(30, 5), Vec2(40, 40)})
        points->addControlPoint(p);
    DrawNodeProbe* catmull = DrawNodeProbe::create();
    DrawNodeProbe* cardinal = DrawNodeProbe::create();
    catmull->drawCatmullRom(points, 12, Color4F::RED);
    cardinal->drawCardinalSpline(points, 0.5f, 12, Color4F::RED);
    ASSERT_EQ(catmull->lines().count, 24);
    ASSERT_EQ(cardinal->lines().count, 24);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(catmull->lines().vertices[i].vertices.x, cardinal->lines().vertices[i].vertices.x);
        EXPECT_EQ(catmull->lines().vertices[i].vertices.y, cardinal->lines().vertices[i].vertices.y);
    }
    EXPECT_EQ(catmull->lines().vertices[0].vertices.x, 0);
    EXPECT_NEAR(catmull->lines().vertices[23].vertices.x, 40, 1e-4) << "the curve ends on the last point";
    EXPECT_NEAR(catmull->lines().vertices[23].vertices.y, 40, 1e-4);

    // An empty point array and a null one both add no lines.
    DrawNodeProbe* empty = DrawNodeProbe::create();
    empty->drawCatmullRom(PointArray::create(0), 12, Color4F::RED);
    empty->drawCardinalSpline(nullptr, 0.5f, 12, Color4F::RED);
    EXPECT_EQ(empty->lines().count, 0);
}

} // namespace
