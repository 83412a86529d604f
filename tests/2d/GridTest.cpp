/*
 * Checks the grids that bend a captured picture: how Grid3D and TiledGrid3D lay out indices,
 * vertices and texture coordinates, how large a grid they accept, and how NodeGrid draws through
 * them. The layout tests read the raw arrays and then move vertices, which tells the current
 * positions from the original ones. The last test runs whole frames through the director and reads
 * pixels back. All of them need the headless director of their fixture, because steps and texture
 * sizes follow from its window size.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <GLES2/gl2.h>

#include <vector>

#include "2d/Grid3D.h"
#include "2d/LayerColor.h"
#include "2d/NodeGrid.h"
#include "2d/Scene.h"
#include "2d/TiledGrid3D.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "support/LogCapture.h"

using namespace kite;

namespace {

class GlGridTest : public test::HeadlessDirectorFixture
{
protected:
    // In a 64 by 64 window a 2 by 2 grid has steps of 64 / 2 = 32, and the capture texture needs
    // no padding, so texture coordinates reach exactly 1 at the far edge.
    GlGridTest() : HeadlessDirectorFixture("grid", 64, 64) {}
};

class GlGridRetinaTest : public test::HeadlessDirectorFixture
{
protected:
    GlGridRetinaTest() : HeadlessDirectorFixture("grid-retina", 320, 480) {}
};

// These expectations do not stop the test, so one call can report all three components. A failure
// is located in this helper, and the text in what tells which call it came from.
void expectVec3(const Vec3& v, float x, float y, float z, const char* what)
{
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
}

TEST_F(GlGridTest, Grid3DSharesVerticesBetweenCells)
{
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 64);
    EXPECT_FLOAT_EQ(grid->getStep().x, 32);
    EXPECT_FLOAT_EQ(grid->getStep().y, 32);

    // The corners of cell (0, 0) are a = (0, 0) = 0, b = (1, 0) = 3, c = (1, 1) = 4 and d = (0, 1)
    // = 1. The two triangles are a, b, d and b, c, d.
    const unsigned short cell00[6] = {0, 3, 1, 3, 4, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(grid->getIndices()[i], cell00[i]) << "index " << i;
    // Cell (1, 1) is the fourth: a = (1, 1) = 4, b = (2, 1) = 7, c = (2, 2) = 8, d = (1, 2) = 5.
    const unsigned short cell11[6] = {4, 7, 5, 7, 8, 5};
    // A cell takes six indices, so the fourth one starts at 3 * 6 = 18.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(grid->getIndices()[18 + i], cell11[i]) << "index " << 18 + i;

    // Nine points; point (x, y) is vertex x * 3 + y.
    for (int x = 0; x <= 2; ++x) {
        for (int y = 0; y <= 2; ++y) {
            SCOPED_TRACE(testing::Message() << "point " << x << "," << y);
            const int index = x * 3 + y;
            expectVec3(grid->getOriginalVertex(Vec2(static_cast<float>(x), static_cast<float>(y))), 32.f * x, 32.f * y,
                       0, "original");
            // Vertices take three floats and texture coordinates two. Point (1, 2) is vertex 5, so
            // its y is at 5 * 3 + 1 = 16 and its v at 5 * 2 + 1 = 11.
            EXPECT_FLOAT_EQ(grid->getVertices()[index * 3 + 1], 32.f * y);
            EXPECT_FLOAT_EQ(grid->getTexCoordinates()[index * 2], 0.5f * x);
            EXPECT_FLOAT_EQ(grid->getTexCoordinates()[index * 2 + 1], 0.5f * y);
        }
    }

    // Flipped: row 0 samples the top of the picture.
    grid->setTextureFlipped(true);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[1], 1);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[2 * 2 + 1], 0);

    // Effects move the current vertices; reuse makes them the next effect's starting point.
    grid->setVertex(Vec2(1, 1), Vec3(40, 30, 5));
    expectVec3(grid->getOriginalVertex(Vec2(1, 1)), 32, 32, 0, "before reuse");
    // The reuse count is still 0, so this call must copy nothing. With a count of 1 the next call
    // copies the current vertices over the original ones and counts down to 0.
    grid->reuse();
    expectVec3(grid->getOriginalVertex(Vec2(1, 1)), 32, 32, 0, "reuse grid 0 keeps it");
    grid->setReuseGrid(1);
    grid->reuse();
    expectVec3(grid->getOriginalVertex(Vec2(1, 1)), 40, 30, 5, "after reuse");
    EXPECT_EQ(grid->getReuseGrid(), 0);
}

TEST_F(GlGridTest, TiledGridKeepsFourCornersPerTile)
{
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    // Tile 1 is tile (0, 1).
    const unsigned short tile1[6] = {4, 5, 6, 5, 6, 7};
    // Tile 1 owns vertices 4 to 7. Corners are stored as bl, br, tl, tr, so the triangles are bl,
    // br, tl and br, tl, tr.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(grid->getIndices()[6 + i], tile1[i]);
    const Quad3 quad = grid->getOriginalTile(Vec2(0, 1));
    expectVec3(quad.bl, 0, 32, 0, "bl");
    expectVec3(quad.br, 32, 32, 0, "br");
    expectVec3(quad.tl, 0, 64, 0, "tl");
    expectVec3(quad.tr, 32, 64, 0, "tr");
    // Sixteen vertices: tile (1, 1) is the last.
    EXPECT_FLOAT_EQ(grid->getVertices()[15 * 3], 64);
    EXPECT_FLOAT_EQ(grid->getVertices()[15 * 3 + 1], 64);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[15 * 2], 1);

    Quad3 moved = quad;
    moved.tr = Vec3(1, 2, 3);
    grid->setTile(Vec2(0, 1), moved);
    // Tile 1 starts at float 4 * 3 = 12 and tr, its fourth corner, lies 9 floats further: x is at
    // 21 and z at 23.
    EXPECT_FLOAT_EQ(grid->getVertices()[4 * 3 + 9], 1);
    EXPECT_FLOAT_EQ(grid->getVertices()[4 * 3 + 11], 3);
    expectVec3(grid->getOriginalTile(Vec2(0, 1)).tr, 32, 64, 0, "original stays");
    grid->setReuseGrid(2);
    grid->reuse();
    expectVec3(grid->getOriginalTile(Vec2(0, 1)).tr, 1, 2, 3, "reused");
    EXPECT_EQ(grid->getReuseGrid(), 1);
}

// 16-bit indices reach 65535, so 65536 vertices just fit. Grid3D needs 257 * 257 = 66049 for 256
// by 256 cells but 256 * 256 = 65536 for 255 by 255. Tiles need four vertices each: 128 * 129 * 4
// = 66048 is too many, 128 * 128 * 4 = 65536 fits.
TEST_F(GlGridTest, GridsBeyondSixteenBitIndicesAreRefused)
{
    test::LogCapture log;
    EXPECT_EQ(Grid3D::create(Size(256, 256)), nullptr);
    EXPECT_EQ(TiledGrid3D::create(Size(128, 129)), nullptr);
    EXPECT_TRUE(log.contains("16-bit"));
    EXPECT_NE(Grid3D::create(Size(255, 255)), nullptr);
    EXPECT_NE(TiledGrid3D::create(Size(128, 128)), nullptr);
}

TEST_F(GlGridRetinaTest, CaptureTextureCoversTheWindowInPixels)
{
    // Set before the grid is created, since the texture gets its size there. The window then
    // covers 640 by 960 pixels, and the next power of two for both is 1024. Steps stay in points:
    // 320 / 10 and 480 / 12.
    director->setContentScaleFactor(2);
    Grid3D* grid = Grid3D::create(Size(10, 12));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 1024);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 1024);
    EXPECT_FLOAT_EQ(grid->getStep().x, 32);
    EXPECT_FLOAT_EQ(grid->getStep().y, 40);
    // A column holds 12 + 1 = 13 points, so point (10, 12) is vertex 142, the last one.
    const int topRight = 10 * 13 + 12;
    EXPECT_FLOAT_EQ(grid->getVertices()[topRight * 3], 320);
    EXPECT_FLOAT_EQ(grid->getVertices()[topRight * 3 + 1], 480);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[topRight * 2], 0.3125f);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[topRight * 2 + 1], 0.46875f);
}

TEST_F(GlGridTest, NodeGridKeepsWhatIsSetAgainAndDeactivationRestoresTheProjection)
{
    NodeGrid* node = NodeGrid::create();
    Node* target = Node::create();
    Grid3D* grid = Grid3D::create(Size(2, 2));
    node->setTarget(target);
    node->setGrid(grid);
    // Counted after the first set, so that setting the same objects again must leave both counts
    // unchanged.
    const unsigned int targetRefs = target->getReferenceCount();
    const unsigned int gridRefs = grid->getReferenceCount();
    node->setTarget(target);
    node->setGrid(grid);
    EXPECT_EQ(target->getReferenceCount(), targetRefs);
    EXPECT_EQ(grid->getReferenceCount(), gridRefs);
    EXPECT_EQ(node->getGrid(), grid);

    director->setProjection(Director::Projection::_2D);
    // A copy, not a reference, because the matrix on the stack is about to be replaced.
    const Mat4 projection = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    grid->setActive(true);
    grid->set2DProjection();
    // Upsets the viewport too, so reading 64 by 64 below shows that deactivation put it back.
    glViewport(0, 0, 10, 10);
    grid->setActive(false);
    const Mat4& restored = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(restored.m[i], projection.m[i]) << "element " << i;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 64);
}

TEST_F(GlGridTest, ActiveGridsDrawTheCapturedPictureThroughTheirMesh)
{
    using Rgba = std::vector<unsigned char>;
    const Rgba red{255, 0, 0, 255};

    // A red square over the bottom-left quarter, drawn through a grid node.
    Scene* scene = Scene::create();
    NodeGrid* node = NodeGrid::create();
    node->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 32, 32));
    scene->addChild(node);
    director->replaceScene(scene);

    director->mainLoop();
    EXPECT_EQ(pixelFromBottom(16, 16), red) << "without a grid the content draws as it is";
    EXPECT_EQ(pixelFromBottom(48, 48)[3], 0);

    // Inactive grid: still drawn as it is.
    Grid3D* grid = Grid3D::create(Size(2, 2));
    node->setGrid(grid);
    director->mainLoop();
    EXPECT_EQ(pixelFromBottom(16, 16), red);

    // Every vertex moved 16 to the right: so is the picture.
    grid->setActive(true);
    for (int x = 0; x <= 2; ++x)
        for (int y = 0; y <= 2; ++y) {
            const Vec2 pos(static_cast<float>(x), static_cast<float>(y));
            // Offsets start from the original vertex, so the square at x 0 to 32 lands on 16 to
            // 48: x = 8 is empty and x = 40 is red.
            grid->setVertex(pos, grid->getOriginalVertex(pos) + Vec3(16, 0, 0));
        }
    director->mainLoop();
    EXPECT_EQ(pixelFromBottom(8, 16)[3], 0);
    EXPECT_EQ(pixelFromBottom(40, 16), red);
    EXPECT_EQ(pixelFromBottom(40, 48)[3], 0);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1) << "the layer only: a mesh blit is not counted";

    // Tiles move whole: the bottom-left tile goes to the top right.
    TiledGrid3D* tiles = TiledGrid3D::create(Size(2, 2));
    tiles->setActive(true);
    node->setGrid(tiles);
    // Tile (1, 1) stays where it is and covers the same place, but its part of the picture is
    // transparent, so the red still shows.
    tiles->setTile(Vec2(0, 0), tiles->getOriginalTile(Vec2(1, 1)));
    director->mainLoop();
    EXPECT_EQ(pixelFromBottom(48, 48), red);
    EXPECT_EQ(pixelFromBottom(16, 16)[3], 0);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 2);
    // Four vertices for the layer, then four tiles of six indices each.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 4 + 24);

    // Back to normal drawing once the grid is off.
    tiles->setActive(false);
    director->mainLoop();
    EXPECT_EQ(pixelFromBottom(16, 16), red);
    EXPECT_EQ(pixelFromBottom(48, 48)[3], 0);
    // GL keeps an error until it is read, so this also catches one left by an earlier frame.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
