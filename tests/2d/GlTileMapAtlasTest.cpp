/*
 * Checks how a tile map read from a TGA file becomes textured quads, and how single tiles are read
 * and changed afterwards. The red channel of a map pixel picks the tile and zero means an empty
 * cell without a quad; a cell's text key leads to its quad. Results are checked in the quad data
 * and again in rendered pixels, so a frame must run between a change and a pixel read. Further
 * tests cover cells outside the map, a released map and unusable files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Scene.h"
#include "2d/TileMapAtlas.h"
#include "renderer/TextureAtlas.h"
#include "support/HeadlessDirectorFixture.h"
#include "TileMapTestSupport.h"

using namespace kite;
using namespace kite::test;

namespace {

using Rgb = std::vector<unsigned char>;

// Reaches the cell-to-quad keys.
class ProbedTileMapAtlas : public TileMapAtlas
{
public:
    // Keys are the cell as text, "x,y", and values are indices into the quad array.
    const ValueMap& keys() const { return _posToAtlasIndex; }
};

::testing::AssertionResult at(const Vec3& v, float x, float y)
{
    // Exact comparison works because the corners are whole multiples of 16, which a float holds
    // without rounding.
    if (v.x == x && v.y == y && v.z == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

class GlTileMapAtlasTest : public HeadlessDirectorFixture
{
protected:
    GlTileMapAtlasTest() : HeadlessDirectorFixture("tilemapatlas", 128, 64) {}

    ProbedTileMapAtlas* make(const std::string& map)
    {
        auto* atlas = new ProbedTileMapAtlas();
        // A failed init leaves the caller owning the object from new, so it is released here and
        // null stands for the failure.
        if (!atlas->initWithTileFile(tilemapFixture("colors.png"), tilemapFixture(map), 16, 16)) {
            atlas->release();
            return nullptr;
        }
        atlas->autorelease();
        return atlas;
    }
    // Puts the node in a fresh scene and runs one frame, so that pixels can be read right after
    // the call.
    void show(Node* node)
    {
        Scene* scene = Scene::create();
        scene->addChild(node);
        director->replaceScene(scene);
        director->mainLoop();
    }
    // RGB at node (x, y), y up from the frame's bottom.
    Rgb rgbFromBottom(int x, int y)
    {
        std::vector<unsigned char> rgba = pixelFromBottom(x, y);
        return Rgb(rgba.begin(), rgba.begin() + 3);
    }
};

TEST_F(GlTileMapAtlasTest, CellsNumberedColumnByColumnAndDrawn)
{
    ProbedTileMapAtlas* atlas = make("atlas-4x3.tga");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getContentSize(), Size(64, 48));
    EXPECT_EQ(atlas->getItemsPerRow(), 4);
    TextureAtlas* quads = atlas->getTextureAtlas();
    // The map has 4 x 3 = 12 cells, but just the two non-empty ones get a quad.
    ASSERT_EQ(quads->getTotalQuads(), 2);
    // (0, 2) comes first: the map is walked column by column.
    EXPECT_EQ(atlas->keys().size(), 2u);
    EXPECT_EQ(atlas->keys().at("0,2").asInt(), 0);
    EXPECT_EQ(atlas->keys().at("1,0").asInt(), 1);
    const V3F_C4B_T2F_Quad& second = quads->getQuads()[1];
    EXPECT_TRUE(at(second.bl.vertices, 16, 0));
    EXPECT_TRUE(at(second.tr.vertices, 32, 16));
    // Red 5 with 4 items a row: column 1, row 1 of the 64 x 32 texture.
    EXPECT_FLOAT_EQ(second.tl.texCoords.u, 0.25f);
    // Tile 5 starts at pixel (16, 16): u = 16 / 64 = 0.25 and v = 16 / 32 = 0.5, with the far
    // corner one tile further.
    EXPECT_FLOAT_EQ(second.tl.texCoords.v, 0.5f);
    EXPECT_FLOAT_EQ(second.br.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(second.br.texCoords.v, 1.0f);
    EXPECT_TRUE(at(quads->getQuads()[0].bl.vertices, 0, 32));

    show(atlas);
    // (24, 8) is the middle of cell (1, 0): 16 + 8 across and 8 up. (8, 40) is likewise the middle
    // of cell (0, 2).
    EXPECT_EQ(rgbFromBottom(24, 8), (Rgb{255, 128, 0})) << "tile 5";
    EXPECT_EQ(rgbFromBottom(8, 40), (Rgb{0, 0, 255})) << "tile 2";
    EXPECT_EQ(rgbFromBottom(8, 8), (Rgb{0, 0, 0})) << "empty cell";

    // Green and blue are the game's: here x and y times 10.
    EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)), Color3B(5, 10, 0));
    EXPECT_EQ(atlas->getTileAt(Vec2(0, 2)), Color3B(2, 0, 20));

    // An empty cell cannot be filled; a full one changes and redraws.
    atlas->setTile(Color3B(3, 0, 0), Vec2(0, 0));
    EXPECT_EQ(atlas->getTileAt(Vec2(0, 0)), Color3B(0, 0, 0));
    atlas->setTile(Color3B(3, 7, 7), Vec2(1, 0));
    EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)), Color3B(3, 7, 7));
    // The change rewrites the existing quad; the refused fill of (0, 0) added none.
    EXPECT_EQ(quads->getTotalQuads(), 2);
    director->mainLoop();
    EXPECT_EQ(rgbFromBottom(24, 8), (Rgb{255, 255, 0})) << "tile 3";
    EXPECT_EQ(rgbFromBottom(8, 8), (Rgb{0, 0, 0}));
}

TEST_F(GlTileMapAtlasTest, OutsideTheMapAndAfterReleaseNothingHappens)
{
    ProbedTileMapAtlas* atlas = make("atlas-4x3.tga");
    ASSERT_NE(atlas, nullptr);
    // One column too far, one row too far, a negative cell, and a value so large that index
    // arithmetic on it could overflow.
    for (Vec2 outside : {Vec2(4, 0), Vec2(0, 3), Vec2(-1, 0), Vec2(1e9f, 1e9f)}) {
        EXPECT_EQ(atlas->getTileAt(outside), Color3B(0, 0, 0));
        atlas->setTile(Color3B(1, 1, 1), outside);
    }
    // Drops the map data but not the quads, so tiles can no longer be read or changed while
    // drawing goes on.
    atlas->releaseMap();
    EXPECT_EQ(atlas->getTGAInfo(), nullptr);
    EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)), Color3B(0, 0, 0));
    atlas->setTile(Color3B(1, 1, 1), Vec2(1, 0));
    show(atlas);
    EXPECT_EQ(rgbFromBottom(24, 8), (Rgb{255, 128, 0})) << "the quads stay";
}

TEST_F(GlTileMapAtlasTest, UnusableMapsOrTexturesGiveNull)
{
    EXPECT_EQ(make("atlas-32bit.tga"), nullptr) << "only 24-bit maps";
    EXPECT_EQ(make("missing.tga"), nullptr);
    EXPECT_EQ(make("colors.png"), nullptr) << "not a TGA";
    EXPECT_EQ(TileMapAtlas::create(tilemapFixture("narrow.png"), tilemapFixture("atlas-4x3.tga"), 16, 16), nullptr)
        << "no whole item across the texture";
    EXPECT_EQ(TileMapAtlas::create(tilemapFixture("missing.png"), tilemapFixture("atlas-4x3.tga"), 16, 16), nullptr);
    // The same call with two good files succeeds, so the nulls above come from the files and not
    // from the sizes.
    TileMapAtlas* made = TileMapAtlas::create(tilemapFixture("colors.png"), tilemapFixture("atlas-4x3.tga"), 16, 16);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getTextureAtlas()->getTotalQuads(), 2);
}

} // namespace
