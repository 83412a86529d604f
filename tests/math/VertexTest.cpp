#include <gtest/gtest.h>

#include <cmath>

#include "math/Vec2.h"
#include "math/Vertex.h"

using namespace kite;

namespace {
constexpr float kSentinel = -12345.0f;
} // namespace

TEST(VertexTest, LineIntersectFraction)
{
    struct Case
    {
        float ax, ay, bx, by, cx, cy, dx, dy;
        bool meets;
        float t;
    };
    const Case cases[] = {
        {0, 0, 2, 0, 1, -1, 1, 1, true, 0.5f},
        {0, 0, 0, 4, -1, 1, 1, 1, true, 0.25f},
        {0, 0, 2, 2, 0, 2, 2, 0, true, 0.5f},
        // Lines, not segments: the crossing may lie beyond B or before A.
        {0, 0, 1, 0, 3, -1, 3, 1, true, 3.0f},
        {0, 0, 1, 0, -2, 5, -2, 6, true, -2.0f},
        // Parallel, and degenerate lines.
        {0, 0, 1, 1, 0, 1, 1, 2, false, kSentinel},
        {0, 0, 4, 0, 0, 3, 9, 3, false, kSentinel},
        {1, 1, 1, 1, 0, 2, 2, 0, false, kSentinel},
        {0, 0, 2, 2, 1, 0, 1, 0, false, kSentinel},
    };
    for (const Case& c : cases) {
        float t = kSentinel;
        EXPECT_EQ(ktVertexLineIntersect(c.ax, c.ay, c.bx, c.by, c.cx, c.cy, c.dx, c.dy, &t), c.meets)
            << c.ax << "," << c.ay << " " << c.bx << "," << c.by;
        EXPECT_NEAR(t, c.t, 1e-5f);
    }
}

namespace {

void expectVertices(const Vec2* actual, const Vec2* expected, int count)
{
    for (int i = 0; i < count; ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4f) << "vertex " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4f) << "vertex " << i;
    }
}

} // namespace

TEST(VertexTest, StraightLineBecomesUntwistedStrip)
{
    Vec2 points[] = {{0, 0}, {10, 0}, {20, 0}};
    Vec2 vertices[6];
    ktVertexLineToPolygon(points, 2.0f, vertices, 0, 3);
    // The middle pair comes out reversed and is swapped back, so each side stays on one side.
    const Vec2 expected[] = {{0, -1}, {0, 1}, {10, -1}, {10, 1}, {20, -1}, {20, 1}};
    expectVertices(vertices, expected, 6);
}

TEST(VertexTest, RightAngleCorner)
{
    Vec2 points[] = {{0, 0}, {10, 0}, {10, 10}};
    Vec2 vertices[6];
    ktVertexLineToPolygon(points, 2.0f, vertices, 0, 3);
    const float h = std::sqrt(0.5f);
    const Vec2 expected[] = {{0, -1}, {0, 1}, {10 + h, -h}, {10 - h, h}, {11, 10}, {9, 10}};
    expectVertices(vertices, expected, 6);
}

TEST(VertexTest, FoldBackKeepsItsWidth)
{
    // The two unit directions at the middle point are equal; rounding puts their dot product just
    // above 1, where the angle must still come out as zero.
    Vec2 points[] = {{0, 0}, {1, 4}, {0, 0}};
    Vec2 vertices[6];
    ktVertexLineToPolygon(points, 2.0f, vertices, 0, 3);
    for (const Vec2& v : vertices) {
        EXPECT_TRUE(std::isfinite(v.x));
        EXPECT_TRUE(std::isfinite(v.y));
    }
    EXPECT_NEAR(vertices[2].distance(vertices[3]), 2.0f, 1e-5f);
    EXPECT_NEAR(vertices[2].distance(points[1]), 1.0f, 1e-5f);
}

TEST(VertexTest, OffsetAndCountLimitWhatIsWritten)
{
    Vec2 points[] = {{0, 0}, {10, 0}, {20, 0}};
    Vec2 vertices[6];
    for (Vec2& v : vertices)
        v = Vec2(kSentinel, kSentinel);

    // A single point makes no line.
    ktVertexLineToPolygon(points, 2.0f, vertices, 0, 1);
    for (const Vec2& v : vertices)
        EXPECT_EQ(v.x, kSentinel);

    // Growing the strip one point at a time, as a motion streak does: the second call writes only
    // the new pair and untwists only the segment that reaches it.
    ktVertexLineToPolygon(points, 2.0f, vertices, 0, 2);
    const Vec2 firstTwo[] = {{0, -1}, {0, 1}, {10, -1}, {10, 1}};
    expectVertices(vertices, firstTwo, 4);
    EXPECT_EQ(vertices[4].x, kSentinel);

    vertices[0] = Vec2(kSentinel, kSentinel);
    ktVertexLineToPolygon(points, 2.0f, vertices, 2, 1);
    EXPECT_EQ(vertices[0].x, kSentinel);
    const Vec2 grown[] = {{10, -1}, {10, 1}, {20, -1}, {20, 1}};
    expectVertices(vertices + 2, grown, 4);
}
