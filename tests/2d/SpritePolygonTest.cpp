#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "2d/MarchingSquare.h"
#include "2d/Scene.h"
#include "2d/SpritePolygon.h"
#include "2d/SpritePolygonCache.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "support/LogCapture.h"

using namespace kite;
using experimental::SpritePolygon;

namespace {

std::string fixture(const char* name)
{
    return std::string(KITE_TEST_FIXTURES) + "/polygon/" + name;
}

// Pixels of disc-64.png that are solid (printed by tools/make_polygon_fixtures.py).
constexpr float kDiscPixels = 1804;

class GlSpritePolygonTest : public test::HeadlessDirectorFixture
{
protected:
    GlSpritePolygonTest() : HeadlessDirectorFixture("polygon", 64, 64) {}
    void TearDown() override
    {
        SpritePolygonCache::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }
};

void expectPoints(const std::vector<Vec2>& actual, const std::vector<Vec2>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(actual[i].x, expected[i].x) << "point " << i;
        EXPECT_FLOAT_EQ(actual[i].y, expected[i].y) << "point " << i;
    }
}

TEST_F(GlSpritePolygonTest, TracesOutlinesCounterClockwiseWithStraightRunsCollapsed)
{
    struct Case
    {
        const char* file;
        std::vector<Vec2> outline;
    } cases[] = {
        // Solid columns 2-5 of rows 2-6 (rows from the top): y turns upward.
        {"block-10x10.png", {{2, 3}, {6, 3}, {6, 8}, {2, 8}}},
        // Twelve steps on a five-pixel image: a walk longer than the pixel count is normal.
        {"line-5x1.png", {{0, 0}, {5, 0}, {5, 1}, {0, 1}}},
        // No alpha channel: every pixel is solid.
        {"rgb-6x4.png", {{0, 0}, {6, 0}, {6, 4}, {0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MarchingSquare marcher(fixture(c.file), 0);
        ASSERT_TRUE(marcher.trace());
        expectPoints(marcher.getPoints(), c.outline);
        // No tolerance, no simplification.
        marcher.optimize(0);
        expectPoints(marcher.getPoints(), c.outline);
        marcher.optimize(-1);
        expectPoints(marcher.getPoints(), c.outline);
    }

    director->setContentScaleFactor(2);
    MarchingSquare halved(fixture("block-10x10.png"), 0);
    ASSERT_TRUE(halved.trace());
    expectPoints(halved.getPoints(), {{1, 1.5f}, {3, 1.5f}, {3, 4}, {1, 4}});
}

TEST_F(GlSpritePolygonTest, PinchedShapeTracesAsOneOutlineThatNeverTouchesItself)
{
    // The walk passes the corner (4, 4) twice: first it turns into the hole, then it comes back
    // and goes on around the outside; the second pass is nudged aside.
    MarchingSquare marcher(fixture("pinched-8x8.png"), 0);
    ASSERT_TRUE(marcher.trace());
    const float nudged = static_cast<float>(4.0 - 0.00001);
    expectPoints(marcher.getPoints(),
                 {{1, 4}, {4, 4}, {4, 6}, {6, 6}, {6, 4}, {nudged, nudged}, {4, 1}, {7, 1}, {7, 7}, {1, 7}});

    SpritePolygon* sprite = SpritePolygon::create(fixture("pinched-8x8.png"), Rect::ZERO, 0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_NEAR(sprite->getArea(), 23, 1e-3) << "the hole stays out";
}

TEST_F(GlSpritePolygonTest, TracedSpriteHasTriangulatedMeshTextureCoordinatesAndSize)
{
    SpritePolygon* sprite = SpritePolygon::create(fixture("block-10x10.png"), Rect::ZERO, 0);
    ASSERT_NE(sprite, nullptr);
    const TrianglesCommand::Triangles* mesh = sprite->getTriangles();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->vertCount, 4);
    EXPECT_EQ(mesh->indexCount, 6);
    EXPECT_FLOAT_EQ(sprite->getArea(), 20);
    EXPECT_EQ(sprite->getContentSize().width, 10);
    EXPECT_EQ(sprite->getContentSize().height, 10);
    EXPECT_FLOAT_EQ(sprite->getAnchorPoint().x, 0.5f);
    for (int64_t i = 0; i < mesh->vertCount; ++i) {
        const V3F_C4B_T2F& v = mesh->verts[i];
        EXPECT_FLOAT_EQ(v.texCoords.u, v.vertices.x / 10);
        EXPECT_FLOAT_EQ(v.texCoords.v, (10 - v.vertices.y) / 10);
        EXPECT_EQ(v.colors.a, 255);
    }
    // Every index triple winds counter-clockwise.
    for (int64_t i = 0; i < mesh->indexCount; i += 3) {
        const Vec3& a = mesh->verts[mesh->indices[i]].vertices;
        const Vec3& b = mesh->verts[mesh->indices[i + 1]].vertices;
        const Vec3& c = mesh->verts[mesh->indices[i + 2]].vertices;
        EXPECT_GT((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x), 0) << "triangle " << i / 3;
    }
}

TEST_F(GlSpritePolygonTest, SimplificationDropsPointsButKeepsTheShape)
{
    MarchingSquare exact(fixture("disc-64.png"), 0);
    ASSERT_TRUE(exact.trace());
    const std::vector<Vec2> all = exact.getPoints();
    ASSERT_GT(all.size(), 60u);

    SpritePolygon* unsimplified = SpritePolygon::create(fixture("disc-64.png"), Rect::ZERO, 0);
    ASSERT_NE(unsimplified, nullptr);
    EXPECT_NEAR(unsimplified->getArea(), kDiscPixels, 1e-2) << "the staircase encloses exactly the solid pixels";

    size_t previous = all.size();
    for (float level : {0.6144f, 1.5f, 4.f}) {
        SCOPED_TRACE(level);
        MarchingSquare marcher(fixture("disc-64.png"), 0);
        ASSERT_TRUE(marcher.trace());
        marcher.optimize(level);
        const std::vector<Vec2>& kept = marcher.getPoints();
        EXPECT_LT(kept.size(), previous);
        previous = kept.size();
        EXPECT_EQ(kept.front().x, all.front().x);
        EXPECT_EQ(kept.back().y, all.back().y);
        for (const Vec2& p : kept)
            EXPECT_NE(std::find_if(all.begin(), all.end(), [&](const Vec2& q) { return q.x == p.x && q.y == p.y; }),
                      all.end())
                << "reduction only drops points";
        EXPECT_FLOAT_EQ(marcher.getEpsilon(), level);
    }
    EXPECT_LT(previous, all.size() / 4);

    // The default tolerance comes from the area: 64 x 64 x 0.00015.
    SpritePolygonCache::getInstance()->removeAllSpritePolygonCache();
    SpritePolygon* simplified = SpritePolygon::create(fixture("disc-64.png"));
    ASSERT_NE(simplified, nullptr);
    EXPECT_LT(simplified->getTriangles()->vertCount, unsimplified->getTriangles()->vertCount);
    EXPECT_NEAR(simplified->getArea(), kDiscPixels, kDiscPixels * 0.03);
}

TEST_F(GlSpritePolygonTest, ReductionAndDistanceRules)
{
    EXPECT_FLOAT_EQ(MarchingSquare::perpendicularDistance(Vec2(5, 1), Vec2(0, 0), Vec2(0, 9)), 5);
    EXPECT_FLOAT_EQ(MarchingSquare::perpendicularDistance(Vec2(5, 1), Vec2(0, 3), Vec2(9, 3)), 2);
    EXPECT_NEAR(MarchingSquare::perpendicularDistance(Vec2(0, 2), Vec2(0, 0), Vec2(2, 2)), 1.41421f, 1e-4);

    struct Case
    {
        const char* name;
        std::vector<Vec2> in;
        float epsilon;
        std::vector<Vec2> out;
    } cases[] = {
        {"two points stay", {{0, 0}, {1, 1}}, 0.5f, {{0, 0}, {1, 1}}},
        {"collinear run collapses", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0.1f, {{0, 0}, {3, 3}}},
        {"a bump within tolerance goes", {{0, 0}, {1, 0.4f}, {2, 0}}, 0.5f, {{0, 0}, {2, 0}}},
        {"a bump beyond it stays", {{0, 0}, {1, 0.6f}, {2, 0}}, 0.5f, {{0, 0}, {1, 0.6f}, {2, 0}}},
        {"points far from either chord all stay",
         {{0, 0}, {1, 2}, {2, 0}, {3, 2}, {4, 0}},
         0.5f,
         {{0, 0}, {1, 2}, {2, 0}, {3, 2}, {4, 0}}},
        {"points near either half's chord go",
         {{0, 0}, {1, 2.4f}, {2, 5}, {3, 2.6f}, {4, 0}},
         0.5f,
         {{0, 0}, {2, 5}, {4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPoints(MarchingSquare::rdp(c.in, c.epsilon), c.out);
    }
}

TEST_F(GlSpritePolygonTest, UntraceableImagesFallBackToTheWholeQuad)
{
    struct Case
    {
        const char* file;
        const char* message;
        float area;
    } cases[] = {
        {"transparent-8x8.png", "image is all transparent!", 64},
        // Not an image: the white 2 x 2 texture stands in, and its quad is the mesh.
        {"missing.png", "cannot read the pixels", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MarchingSquare marcher(fixture(c.file), 0);
        {
            test::LogCapture log;
            EXPECT_FALSE(marcher.trace());
            EXPECT_TRUE(log.contains(c.message));
        }
        EXPECT_TRUE(marcher.getPoints().empty());

        test::LogCapture log;
        SpritePolygon* sprite = SpritePolygon::create(fixture(c.file));
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(log.contains(c.message));
        const TrianglesCommand::Triangles* mesh = sprite->getTriangles();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->vertCount, 4);
        EXPECT_EQ(mesh->indexCount, 6);
        EXPECT_FLOAT_EQ(sprite->getArea(), c.area);
        ASSERT_NE(sprite->getTexture(), nullptr);
    }
}

TEST_F(GlSpritePolygonTest, GivenMeshesOutlinesAndTheirTextureCoordinates)
{
    const std::string disc = fixture("disc-64.png");

    // Positions and indices: texture coordinates follow, y down in the texture.
    std::vector<Vec2> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {16, 8}};
    std::vector<unsigned short> indices = {0, 1, 2, 0, 2, 3};
    SpritePolygon* positioned = SpritePolygon::create(disc, square, indices);
    ASSERT_NE(positioned, nullptr);
    EXPECT_FLOAT_EQ(positioned->getArea(), 100);
    const TrianglesCommand::Triangles* mesh = positioned->getTriangles();
    EXPECT_FLOAT_EQ(mesh->verts[4].texCoords.u, 0.25f);
    EXPECT_FLOAT_EQ(mesh->verts[4].texCoords.v, 0.875f);
    EXPECT_EQ(positioned->getContentSize().width, 64);

    // A clockwise mesh has a negative area.
    std::vector<unsigned short> clockwise = {0, 2, 1, 0, 3, 2};
    SpritePolygon* reversed = SpritePolygon::create(disc, square, clockwise, Rect(0, 0, 10, 10));
    EXPECT_FLOAT_EQ(reversed->getArea(), -100);
    EXPECT_EQ(reversed->getContentSize().width, 10) << "a rect gives the size";

    // Full vertices keep their texture coordinates; the rect they span is in pixels.
    std::vector<V3F_C4B_T2F> verts(3);
    verts[0].texCoords = Tex2F(0.25f, 0.25f);
    verts[1].texCoords = Tex2F(0.75f, 0.25f);
    verts[2].texCoords = Tex2F(0.5f, 0.75f);
    verts[1].vertices = Vec3(4, 0, 0);
    verts[2].vertices = Vec3(0, 3, 0);
    std::vector<unsigned short> one = {0, 1, 2};
    SpritePolygon* given = SpritePolygon::create(disc, verts, one);
    ASSERT_NE(given, nullptr);
    const Rect rect = given->getTextRectFromTriangles(verts);
    EXPECT_FLOAT_EQ(rect.origin.x, 16);
    EXPECT_FLOAT_EQ(rect.origin.y, 16);
    EXPECT_FLOAT_EQ(rect.size.width, 32);
    EXPECT_FLOAT_EQ(rect.size.height, 32);
    EXPECT_EQ(given->getContentSize().width, 32);
    EXPECT_FLOAT_EQ(given->getTriangles()->verts[2].texCoords.v, 0.75f);
    EXPECT_FLOAT_EQ(given->getArea(), 6);

    // An outline: concave, so a fan from one corner would be wrong.
    std::vector<Vec2> arrow = {{0, 0}, {20, 0}, {20, 20}, {10, 5}, {0, 20}};
    SpritePolygon* outlined = SpritePolygon::create(disc, arrow, Rect(0, 0, 20, 20));
    ASSERT_NE(outlined, nullptr);
    EXPECT_EQ(outlined->getTriangles()->vertCount, 5);
    EXPECT_EQ(outlined->getTriangles()->indexCount, 9);
    EXPECT_FLOAT_EQ(outlined->getArea(), 250);

    // An outline without area gives an empty mesh, and the sprite draws nothing.
    std::vector<Vec2> flat = {{0, 0}, {5, 0}, {10, 0}};
    test::LogCapture log;
    SpritePolygon* empty = SpritePolygon::create(disc, flat, Rect(0, 0, 1, 1));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTriangles()->indexCount, 0);
    EXPECT_EQ(empty->getArea(), 0);
    EXPECT_TRUE(log.contains("encloses no area"));
    Renderer* renderer = director->getRenderer();
    empty->draw(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(renderer->getRenderQueue(0).size(), 0u);
}

TEST_F(GlSpritePolygonTest, CacheSharesMeshesByFileAndRect)
{
    const std::string block = fixture("block-10x10.png");
    SpritePolygon* first = SpritePolygon::create(block, Rect::ZERO, 0);
    // A cached mesh is used as it is: the tolerance asked for does not matter.
    SpritePolygon* second = SpritePolygon::create(block, Rect::ZERO, 50);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getPolygonInfo(), second->getPolygonInfo());
    EXPECT_EQ(second->getContentSize().width, 10);

    SpritePolygonCache* cache = SpritePolygonCache::getInstance();
    EXPECT_TRUE(cache->isSpritePolygonCachExist(block, Rect::ZERO)) << "added under its full path";
    cache->removeSpritePolygonCache(block, nullptr);
    EXPECT_TRUE(cache->isSpritePolygonCachExist(block, Rect::ZERO));

    // Names are keys as given; removal and the existence test resolve them first.
    FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES), true);
    const std::string relative = "polygon/line-5x1.png";
    SpritePolygon* third = SpritePolygon::create(relative, Rect::ZERO, 0);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(cache->getSpritePolygonCache(relative, Rect::ZERO), nullptr);
    EXPECT_FALSE(cache->isSpritePolygonCachExist(relative, Rect::ZERO));
    const Rect whole = Rect::ZERO;
    cache->removeSpritePolygonCache(relative, &whole);
    EXPECT_NE(cache->getSpritePolygonCache(relative, Rect::ZERO), nullptr) << "looked for under the full path";
    std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
    paths.erase(paths.begin());
    FileUtils::getInstance()->setSearchPaths(paths);

    // Adding under an existing rect replaces the mesh in place for every sprite sharing it.
    std::vector<V3F_C4B_T2F> verts(3);
    verts[1].vertices = Vec3(2, 0, 0);
    verts[2].vertices = Vec3(0, 2, 0);
    std::vector<unsigned short> indices = {0, 1, 2};
    TrianglesCommand::Triangles triangles;
    triangles.verts = verts.data();
    triangles.indices = indices.data();
    triangles.vertCount = 3;
    triangles.indexCount = 3;
    EXPECT_EQ(cache->addSpritePolygonCache(block, Rect::ZERO, triangles), first->getPolygonInfo());
    EXPECT_FLOAT_EQ(second->getArea(), 2);

    // Removing the entry leaves the sprites their mesh.
    cache->removeSpritePolygonCache(block, &whole);
    EXPECT_FALSE(cache->isSpritePolygonCachExist(block, Rect::ZERO));
    EXPECT_EQ(cache->getSpritePolygonCache(block, Rect::ZERO), nullptr);
    cache->removeAllSpritePolygonCache();
    EXPECT_FLOAT_EQ(first->getArea(), 2);
    EXPECT_FLOAT_EQ(third->getArea(), 5);
}

TEST_F(GlSpritePolygonTest, DrawsOnlyTheTracedShape)
{
    // With the white texture the mesh itself shows: a disc for the traced image, the whole square
    // for the image that could not be traced.
    struct Case
    {
        const char* file;
        bool cornerCovered;
    } cases[] = {{"disc-64.png", false}, {"transparent-8x8.png", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Scene* scene = Scene::create();
        SpritePolygon* sprite = SpritePolygon::create(fixture(c.file));
        ASSERT_NE(sprite, nullptr);
        sprite->setTexture(static_cast<Texture2D*>(nullptr));
        sprite->setPosition(32, 32);
        if (std::string(c.file) == "transparent-8x8.png")
            sprite->setScale(8);
        scene->addChild(sprite);
        director->replaceScene(scene);
        director->mainLoop();
        EXPECT_EQ(pixelAt(32, 32), (std::vector<unsigned char>{255, 255, 255, 255}));
        EXPECT_EQ(pixelAt(3, 3)[3], c.cornerCovered ? 255 : 0);
        EXPECT_EQ(pixelAt(60, 60)[3], c.cornerCovered ? 255 : 0);
    }

    // With its own texture the disc shows red in the middle.
    Scene* scene = Scene::create();
    SpritePolygon* sprite = SpritePolygon::create(fixture("disc-64.png"));
    sprite->setPosition(32, 32);
    scene->addChild(sprite);
    director->replaceScene(scene);
    director->mainLoop();
    EXPECT_EQ(pixelAt(32, 32), (std::vector<unsigned char>{255, 0, 0, 255}));
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlSpritePolygonTest, DebugDrawingShowsTheMeshOverTheSprite)
{
    // A white square from (16, 16) to (48, 48) cut along its diagonal; the sprite covers the view,
    // so node space is view space (y upward).
    std::vector<Vec2> corners{{16, 16}, {48, 16}, {48, 48}, {16, 48}};
    std::vector<unsigned short> indices{0, 1, 2, 0, 2, 3};
    SpritePolygon* sprite = SpritePolygon::create(fixture("disc-64.png"), corners, indices);
    ASSERT_NE(sprite, nullptr);
    sprite->setTexture(static_cast<Texture2D*>(nullptr));
    sprite->setPosition(32, 32);
    Scene* scene = Scene::create();
    scene->addChild(sprite);
    director->replaceScene(scene);

    const std::vector<unsigned char> white{255, 255, 255, 255}, green{0, 255, 0, 255}, cyan{0, 255, 255, 255};
    // Pixels of the row through the middle that are green, and the pixel just outside the
    // bottom-left corner (under the vertex point only).
    auto greenInMiddleRow = [&] {
        std::vector<int> columns;
        for (int x = 18; x < 46; ++x)
            if (pixelAt(x, 32) == green)
                columns.push_back(x);
        return columns;
    };
    auto cornerPixel = [&] { return pixelAt(13, 50); };

    // Hiding before anything was drawn creates nothing.
    sprite->showDebug(false);
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
    director->mainLoop();
    EXPECT_TRUE(greenInMiddleRow().empty());
    EXPECT_EQ(pixelAt(24, 32), white);
    EXPECT_EQ(cornerPixel()[3], 0);

    sprite->showDebug(true);
    ASSERT_EQ(sprite->getChildrenCount(), 1u);
    Node* debugNode = sprite->getChildren().at(0);
    director->mainLoop();
    std::vector<int> diagonal = greenInMiddleRow();
    ASSERT_FALSE(diagonal.empty());
    EXPECT_LE(diagonal.size(), 2u);
    EXPECT_NEAR(diagonal.front(), 31.5, 1.5) << "the shared edge runs along the diagonal";
    EXPECT_EQ(pixelAt(24, 32), white) << "the sprite still shows beside the edges";
    EXPECT_EQ(cornerPixel(), cyan);
    // The outer edges too, one from each edge slot of the triangles: bottom A-B, right B-C,
    // top C-D and left D-A, each near its line (x or y = 16 or 48 in view space).
    auto greenNear = [&](int x, int y, int dx, int dy) {
        for (int step = -1; step <= 1; ++step)
            if (pixelAt(x + step * dx, y + step * dy) == green)
                return true;
        return false;
    };
    EXPECT_TRUE(greenNear(24, 64 - 16, 0, 1)) << "bottom";
    EXPECT_TRUE(greenNear(48, 64 - 24, 1, 0)) << "right";
    EXPECT_TRUE(greenNear(24, 64 - 48, 0, 1)) << "top";
    EXPECT_TRUE(greenNear(16, 64 - 40, 1, 0)) << "left";

    sprite->showDebug(false);
    director->mainLoop();
    EXPECT_TRUE(greenInMiddleRow().empty());
    EXPECT_EQ(cornerPixel()[3], 0);

    // Showing again reuses the same node.
    sprite->showDebug(true);
    sprite->showDebug(true);
    ASSERT_EQ(sprite->getChildrenCount(), 1u);
    EXPECT_EQ(sprite->getChildren().at(0), debugNode);
    EXPECT_TRUE(debugNode->isVisible());
    director->mainLoop();
    EXPECT_EQ(greenInMiddleRow(), diagonal);
    EXPECT_EQ(cornerPixel(), cyan);

    // Redrawing starts over instead of adding a second copy: the same batches, the same pixels.
    const auto batches = director->getRenderer()->getDrawnBatches();
    const auto vertices = director->getRenderer()->getDrawnVertices();
    sprite->debugDraw();
    director->mainLoop();
    EXPECT_EQ(sprite->getChildrenCount(), 1u);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), batches);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), vertices);
    EXPECT_EQ(greenInMiddleRow(), diagonal);

    // Taking the children away leaves the sprite able to draw its mesh again.
    sprite->removeAllChildren();
    sprite->debugDraw();
    director->mainLoop();
    EXPECT_TRUE(greenInMiddleRow().empty()) << "the removed node stays removed";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GlSpritePolygonTest, DebugDrawingSkipsTrianglesThatNameMissingVertices)
{
    std::vector<Vec2> corners{{16, 16}, {48, 16}, {48, 48}};
    std::vector<unsigned short> indices{0, 1, 2, 0, 2, 7};
    SpritePolygon* sprite = SpritePolygon::create(fixture("disc-64.png"), corners, indices);
    ASSERT_NE(sprite, nullptr);
    sprite->debugDraw();
    ASSERT_EQ(sprite->getChildrenCount(), 1u);
    // Drawn on its own, without the sprite: three points and the three edges of the good triangle.
    Node* debugNode = sprite->getChildren().at(0);
    debugNode->removeFromParent();
    Scene* scene = Scene::create();
    scene->addChild(debugNode);
    director->replaceScene(scene);
    director->mainLoop();
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 2);
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 3 + 6);
}

} // namespace
