/*
 * Builds tile maps from generated XML and fixture files, draws them in a headless 128 x 64 view
 * and checks cell values, atlas quads, tile sprites and pixels against one another. A layer keeps
 * a GID for each cell, a quad for each drawable cell and an ascending array that ties quads to
 * cells; getTileAt turns a cell's quad into a child sprite, which also changes how the layer is
 * drawn. Several tests rest on that switch, comparing a frame before getTileAt with one after it.
 * Others keep a plain model array in step with their edits and expect the layer to agree with it
 * after a frame.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "2d/ActionInstant.h"
#include "2d/FastTMXLayer.h"
#include "2d/FastTMXTiledMap.h"
#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/TMXLayer.h"
#include "2d/TMXMapInfo.h"
#include "2d/TMXObjectGroup.h"
#include "2d/TMXTiledMap.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "support/GlCallRecorder.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/PrintCase.h"
#include "TileMapTestSupport.h"

using namespace kite;
using namespace kite::test;

namespace {

using Rgb = std::vector<unsigned char>;
// Indexed by GID - 1: GID 1 is red, GID 3 blue, GID 7 white.
const Rgb kTileColours[] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},    {255, 255, 0},
                            {0, 255, 255}, {255, 128, 0}, {255, 255, 255}};
// What a cell without a tile shows, as nothing is drawn over the cleared frame.
const Rgb kBlack{0, 0, 0};
// The quadrant tile (GID 8) as stored: top row red, green; bottom row blue, white.
const Rgb kQuadrants[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};

// Equal to within a thousandth on each axis, since positions are computed in floats.
bool sameVec(const Vec2& a, const Vec2& b)
{
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
}

// Parses maps, builds single layers and reads pixels for the tests below. The frame holds 8 x 4
// cells of 16 pixels.
class GlTMXLayerTest : public HeadlessDirectorFixture
{
protected:
    GlTMXLayerTest() : HeadlessDirectorFixture("tmxlayer", 128, 64) {}

    TMXMapInfo* mapInfo(const std::string& xml)
    {
        TMXMapInfo* info = TMXMapInfo::createWithXML(xml, tilemapResources());
        // A non-fatal check, because a fatal one cannot be used in a function that returns a
        // value; the null goes on to the caller.
        EXPECT_NE(info, nullptr);
        return info;
    }
    // The first layer of a map, built as a map builds it.
    TMXLayer* layerOf(TMXMapInfo* info, size_t index = 0)
    {
        TMXLayerInfo* layerInfo = info->getLayers().at(static_cast<ssize_t>(index));
        TMXLayer* layer = TMXLayer::create(tilesetForLayer(layerInfo, info), layerInfo, info);
        EXPECT_NE(layer, nullptr);
        // A null layer is passed back as it is, and the tests assert on it before use.
        if (layer)
            layer->setupTiles();
        return layer;
    }
    // One mainLoop is enough to swap the new scene in and draw it, so pixels can be read as soon
    // as this returns.
    void show(Node* node)
    {
        Scene* scene = Scene::create();
        scene->addChild(node);
        director->replaceScene(scene);
        director->mainLoop();
    }
    Rgb rgbAt(int x, int y)
    {
        std::vector<unsigned char> rgba = pixelAt(x, y);
        return Rgb(rgba.begin(), rgba.begin() + 3);
    }
};

// A cell of a map and where its tile must lie, in the layer's space with y upwards.
struct PlaceCase
{
    const char* name;
    const char* orientation;
    int width, height, tileWidth, tileHeight;
    Vec2 cell;
    Vec2 position;
    int automaticZ; // vertex Z of the cell with automatic vertex Z
};
KITE_PRINT_CASE_BY_NAME(PlaceCase)

TEST_F(GlTMXLayerTest, PositionsAndVertexZPerOrientation)
{
    // Cell rows count from the top, positions from the bottom. Orthogonal (5, 3): x = 5 * 32 =
    // 160, y = (10 - 3 - 1) * 32 = 192, depth -(10 - 3) = -7. Isometric (2, 3): x = 32 * (10 + 2 -
    // 3 - 1) = 256, y = 16 * (20 - 2 - 3 - 2) = 208, depth -(20 - 5) = -15. An odd hexagonal
    // column drops by half a tile, 288 - 16 = 272, and an odd staggered row moves right by half a
    // tile, 32.
    const PlaceCase cases[] = {
        {"orthogonal first", "orthogonal", 10, 10, 32, 32, Vec2(0, 0), Vec2(0, 288), -10},
        {"orthogonal last row", "orthogonal", 10, 10, 32, 32, Vec2(3, 9), Vec2(96, 0), -1},
        {"orthogonal z", "orthogonal", 10, 10, 32, 32, Vec2(5, 3), Vec2(160, 192), -7},
        {"isometric", "isometric", 10, 10, 64, 32, Vec2(0, 0), Vec2(288, 288), -20},
        {"isometric z", "isometric", 10, 10, 64, 32, Vec2(2, 3), Vec2(256, 208), -15},
        {"hexagonal odd column", "hexagonal", 10, 10, 32, 32, Vec2(1, 0), Vec2(24, 272), 0},
        {"staggered odd row", "staggered", 10, 10, 64, 32, Vec2(0, 1), Vec2(32, 128), -9},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No cell is empty, so a cell's quad index equals its cell number x + y * width.
        std::vector<uint32_t> cells(static_cast<size_t>(c.width * c.height), 1);
        // Each case runs with the fixed depth -3, shared by the whole layer, and with a depth
        // worked out per cell.
        for (bool automatic : {false, true}) {
            const std::string props = automatic ? "<property name=\"kt_vertexz\" value=\"automatic\"/>"
                                                : "<property name=\"kt_vertexz\" value=\"-3\"/>";
            TMXMapInfo* info = mapInfo(tileMapXml(c.orientation, c.width, c.height, c.tileWidth, c.tileHeight,
                                                  {{"l", c.width, c.height, cells, props}}));
            TMXLayer* layer = layerOf(info);
            ASSERT_NE(layer, nullptr);
            EXPECT_TRUE(sameVec(layer->getPositionAt(c.cell), c.position))
                << layer->getPositionAt(c.cell).x << ", " << layer->getPositionAt(c.cell).y;
            // The spare sprite's quad for that cell carries the depth.
            const size_t z = static_cast<size_t>(c.cell.x + c.cell.y * c.width);
            // For the cell (3, 9) of a 10-wide map this is quad 93.
            const V3F_C4B_T2F_Quad& quad = layer->getTextureAtlas()->getQuads()[z];
            EXPECT_EQ(quad.bl.vertices.z, automatic ? c.automaticZ : -3);
        }
    }
    // A layer offset of one cell each way.
    TMXMapInfo* info =
        mapInfo(tileMapXml("orthogonal", 2, 2, 32, 32, {{"l", 2, 2, {1, 1, 1, 1}, "", " x=\"1\" y=\"1\""}}));
    TMXLayer* layer = layerOf(info);
    // Map offsets count downwards and node positions upwards, so one cell down is y = -32.
    EXPECT_TRUE(sameVec(layer->getPosition(), Vec2(32, -32)));
    EXPECT_EQ(layer->getContentSize(), Size(64, 64));
    // The size in the text is that of one tile; the content is two tiles each way.
    EXPECT_EQ(layer->getDescription(), "<TMXLayer | tag = -1, size = 32,32>");
}

// Each flip combination of the quadrant tile, read back from the frame.
TEST_F(GlTMXLayerTest, FlipCombinationsDrawAsTheEditorShowsThem)
{
    TMXTiledMap* map = TMXTiledMap::create(tilemapFixture("flips.tmx"));
    ASSERT_NE(map, nullptr);
    show(map);
    // In the order of the map's eight cells from left to right, one tile for each combination.
    const uint32_t flags[] = {0,
                              TILE_FLIP_HORIZONTAL,
                              TILE_FLIP_VERTICAL,
                              TILE_FLIP_HORIZONTAL | TILE_FLIP_VERTICAL,
                              TILE_FLIP_DIAGONAL,
                              TILE_FLIP_DIAGONAL | TILE_FLIP_HORIZONTAL,
                              TILE_FLIP_DIAGONAL | TILE_FLIP_VERTICAL,
                              TILE_FLIP_DIAGONAL | TILE_FLIP_HORIZONTAL | TILE_FLIP_VERTICAL};
    // The map is one row at the bottom of the 64-pixel-high frame.
    const int top = 64 - 16;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                // The editor's order: the diagonal flip first, then horizontal, then vertical.
                int r = row;
                int c = column;
                // The loop goes from a place on the screen back to the stored quadrant, so it
                // undoes the flips in reverse: vertical, horizontal, diagonal last. With diagonal
                // and horizontal set, the top right place (0, 1) becomes (0, 0) and stays so after
                // the swap: the stored red corner shows at the top right, a quarter turn
                // clockwise.
                if (flags[i] & TILE_FLIP_VERTICAL)
                    r = 1 - r;
                if (flags[i] & TILE_FLIP_HORIZONTAL)
                    c = 1 - c;
                if (flags[i] & TILE_FLIP_DIAGONAL)
                    std::swap(r, c);
                // Tiles are 16 pixels wide and quadrants 8, so an offset of 4 samples the middle
                // of a quadrant.
                EXPECT_EQ(rgbAt(i * 16 + 4 + column * 8, top + 4 + row * 8), kQuadrants[r][c])
                    << "row " << row << " column " << column;
            }
        }
    }
}

// Cells of a model against the layer after random edits: quads for exactly the non-empty cells, the
// atlas index array ascending, and sprites that own their cell's quad.
TEST_F(GlTMXLayerTest, RandomEditsKeepCellsQuadsAndSpritesTogether)
{
    const int width = 6;
    const int height = 5;
    // One value per cell, GID and flip bits together, kept in step with each edit below. At the
    // start every third cell is filled.
    std::vector<uint32_t> model(static_cast<size_t>(width * height), 0);
    for (size_t i = 0; i < model.size(); i += 3)
        model[i] = static_cast<uint32_t>(1 + i % 7);
    TMXMapInfo* info = mapInfo(tileMapXml("orthogonal", width, height, 16, 16, {{"l", width, height, model}}));
    TMXLayer* layer = layerOf(info);
    ASSERT_NE(layer, nullptr);
    Scene* scene = Scene::create();
    scene->addChild(layer);
    director->replaceScene(scene);

    // The fixed seed gives the same edits in each run, so a failing step can be found again by its
    // number.
    std::mt19937 random(25);
    const uint32_t flagChoices[] = {0, TILE_FLIP_HORIZONTAL, TILE_FLIP_VERTICAL, TILE_FLIP_DIAGONAL,
                                    TILE_FLIP_DIAGONAL | TILE_FLIP_HORIZONTAL};
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        const int x = static_cast<int>(random() % width);
        const int y = static_cast<int>(random() % height);
        const Vec2 cell(static_cast<float>(x), static_cast<float>(y));
        const size_t z = static_cast<size_t>(x + y * width);
        // Two of the five outcomes set a tile; the others remove a cell, take its sprite, or
        // remove a sprite already handed out.
        switch (random() % 5) {
        case 0:
        case 1: {
            const uint32_t gid = random() % 9;
            const uint32_t flag = flagChoices[random() % 5];
            layer->setTileGID(gid, cell, static_cast<TMXTileFlags>(flag));
            // GID 0 empties the cell whatever the flags, so the model drops them too.
            model[z] = gid == 0 ? 0 : (gid | flag);
            break;
        }
        case 2:
            layer->removeTileAt(cell);
            model[z] = 0;
            break;
        case 3: {
            Sprite* sprite = layer->getTileAt(cell);
            EXPECT_EQ(sprite != nullptr, model[z] != 0);
            if (sprite) {
                // A tile sprite's tag is its cell number; the branch that removes a child relies
                // on this.
                EXPECT_EQ(sprite->getTag(), static_cast<int>(z));
                EXPECT_EQ(layer->getTileAt(cell), sprite) << "the same sprite again";
            }
            break;
        }
        default:
            if (!layer->getChildren().empty()) {
                Node* child = layer->getChildren().at(static_cast<ssize_t>(random() % layer->getChildren().size()));
                // The tag is read before the removal, which may destroy the child. Removing a tile
                // sprite empties its cell.
                model[static_cast<size_t>(child->getTag())] = 0;
                layer->removeChild(child, true);
            }
            break;
        }

        // The full comparison runs after each single edit, so the step in the trace is the one
        // that broke something.
        TMXTileFlags flags;
        for (int cy = 0; cy < height; ++cy) {
            for (int cx = 0; cx < width; ++cx) {
                const uint32_t value = model[static_cast<size_t>(cx + cy * width)];
                const Vec2 c(static_cast<float>(cx), static_cast<float>(cy));
                ASSERT_EQ(layer->getTileGIDAt(c, &flags), value & TILE_GID_MASK) << cx << "," << cy;
                ASSERT_EQ(static_cast<uint32_t>(flags), value & TILE_FLAGS_ALL) << cx << "," << cy;
            }
        }
        const std::vector<int>& indices = layer->getAtlasIndexArray();
        // Ascending and without repeats; together with the equal count and the check that each
        // listed cell is filled, this proves that the array lists exactly the non-empty cells.
        ASSERT_TRUE(std::is_sorted(indices.begin(), indices.end()));
        ASSERT_EQ(std::adjacent_find(indices.begin(), indices.end()), indices.end());
        const auto nonEmpty = std::count_if(model.begin(), model.end(), [](uint32_t v) { return v != 0; });
        ASSERT_EQ(static_cast<ssize_t>(indices.size()), nonEmpty);
        ASSERT_EQ(layer->getTextureAtlas()->getTotalQuads(), nonEmpty);
        for (int cell : indices)
            ASSERT_NE(model[static_cast<size_t>(cell)], 0u);
        for (Node* child : layer->getChildren()) {
            auto* sprite = static_cast<Sprite*>(child);
            ASSERT_GE(sprite->getAtlasIndex(), 0);
            ASSERT_LT(sprite->getAtlasIndex(), static_cast<ssize_t>(indices.size()));
            // Quads and index array share their positions, so an insertion or removal before a
            // sprite's quad has to move the sprite's atlas index as well.
            ASSERT_EQ(indices[static_cast<size_t>(sprite->getAtlasIndex())], sprite->getTag());
        }
    }

    // After a frame every quad sits on its cell, sprites' quads included.
    director->mainLoop();
    const std::vector<int>& indices = layer->getAtlasIndexArray();
    const V3F_C4B_T2F_Quad* quads = layer->getTextureAtlas()->getQuads();
    for (size_t i = 0; i < indices.size(); ++i) {
        const Vec2 cell(static_cast<float>(indices[i] % width), static_cast<float>(indices[i] / width));
        const Vec2 corner = layer->getPositionAt(cell);
        const V3F_C4B_T2F_Quad& q = quads[i];
        // The least of the four corners, so the check does not depend on which corner a flipped
        // tile puts at the lower left.
        const float minX = std::min({q.bl.vertices.x, q.br.vertices.x, q.tl.vertices.x, q.tr.vertices.x});
        const float minY = std::min({q.bl.vertices.y, q.br.vertices.y, q.tl.vertices.y, q.tr.vertices.y});
        EXPECT_NEAR(minX, corner.x, 1e-3) << "quad " << i;
        EXPECT_NEAR(minY, corner.y, 1e-3) << "quad " << i;
    }
    for (Node* child : layer->getChildren()) {
        auto* sprite = static_cast<Sprite*>(child);
        const V3F_C4B_T2F_Quad own = sprite->getQuad();
        // Compared byte for byte: position, colour and texture coordinates of the sprite's quad
        // must be exactly those in the atlas.
        EXPECT_EQ(std::memcmp(&quads[sprite->getAtlasIndex()], &own, sizeof(V3F_C4B_T2F_Quad)), 0)
            << "sprite " << sprite->getTag() << " owns its quad";
    }
}

// Walks one small layer through the edits that must change nothing or one quad, counting the atlas
// quads after each.
TEST_F(GlTMXLayerTest, EditingEdgesAndNoOps)
{
    // Tileset at first GID 3: GIDs 1 and 2 are below it.
    const std::string tileset = " <tileset firstgid=\"3\" name=\"colors\" tilewidth=\"16\" tileheight=\"16\">\n"
                                "  <image source=\"colors.png\"/>\n </tileset>\n";
    // The cells by number: 0 has GID 3, 2 has GID 1, 3 has GID 4, 4 has GID 5, and 1 and 5 are
    // empty. That leaves cells 0, 3 and 4 to draw.
    TMXMapInfo* info = mapInfo(tileMapXml("orthogonal", 3, 2, 16, 16, {{"l", 3, 2, {3, 0, 1, 4, 5, 0}}}, tileset));
    TMXLayer* layer = layerOf(info);
    ASSERT_NE(layer, nullptr);
    TextureAtlas* atlas = layer->getTextureAtlas();
    EXPECT_EQ(atlas->getTotalQuads(), 3) << "the cell below the first GID draws nothing";
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 1u) << "but keeps its value";
    EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), nullptr) << "empty cell";

    // The same GID and flags: nothing changes.
    const V3F_C4B_T2F_Quad before = atlas->getQuads()[0];
    layer->setTileGID(3, Vec2(0, 0));
    EXPECT_EQ(std::memcmp(&before, &atlas->getQuads()[0], sizeof(before)), 0);
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    // GID 0 removes.
    layer->setTileGID(0, Vec2(0, 0));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    // A cell below the first GID gets a quad when set to a drawable GID.
    layer->setTileGID(6, Vec2(2, 0));
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    // Cell 0 has gone and cell 2 has come in before 3 and 4, in ascending order though it was
    // added last.
    EXPECT_EQ(layer->getAtlasIndexArray(), (std::vector<int>{2, 3, 4}));

    // Children cannot be added.
    Sprite* stranger = Sprite::create();
    // The new child is ignored, and removing a sprite that is no child, or null, leaves the atlas
    // alone.
    layer->addChild(stranger, 0, 7);
    EXPECT_EQ(layer->getChildrenCount(), 0);
    layer->removeChild(stranger, true);
    layer->removeChild(nullptr, true);
    EXPECT_EQ(atlas->getTotalQuads(), 3);

    // Outside the layer: null and 0, no change.
    TMXTileFlags flags = TILE_FLIP_DIAGONAL;
    // One before and one past each edge, a value far beyond an int once scaled by the width, and
    // -0.5, which must not be cut to row 0.
    for (Vec2 outside : {Vec2(-1, 0), Vec2(3, 0), Vec2(0, 2), Vec2(0, -0.5f), Vec2(1e9f, 1e9f)}) {
        EXPECT_EQ(layer->getTileAt(outside), nullptr);
        EXPECT_EQ(layer->getTileGIDAt(outside, &flags), 0u);
        EXPECT_EQ(static_cast<uint32_t>(flags), 0u);
        layer->setTileGID(5, outside);
        layer->removeTileAt(outside);
    }
    EXPECT_EQ(atlas->getTotalQuads(), 3);

    // After releaseMap every edit is a no-op.
    Sprite* kept = layer->getTileAt(Vec2(0, 1));
    ASSERT_NE(kept, nullptr);
    layer->releaseMap();
    EXPECT_EQ(layer->getTiles(), nullptr);
    EXPECT_TRUE(layer->getAtlasIndexArray().empty());
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 1)), 0u);
    EXPECT_EQ(layer->getTileAt(Vec2(1, 1)), nullptr);
    layer->setTileGID(4, Vec2(1, 0));
    layer->removeTileAt(Vec2(0, 1));
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    layer->removeChild(kept, true);
    EXPECT_EQ(atlas->getTotalQuads(), 2) << "the sprite still leaves the batch with its quad";
}

// Each cell's centre of a 4 x 4 map in every data encoding.
TEST_F(GlTMXLayerTest, EachCellCentreShowsItsTile)
{
    // The same map in four encodings, so the expected colours do not depend on the encoding.
    for (const char* encoding : {"xml", "base64", "zlib", "gzip"}) {
        SCOPED_TRACE(encoding);
        TMXTiledMap* map = TMXTiledMap::create(tilemapFixture(std::string("grid-orthogonal-") + encoding + ".tmx"));
        ASSERT_NE(map, nullptr);
        show(map);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const int i = x + y * 4;
                // The fixture's cells: 1 + i % 7, cell 6 GID 3 mirrored, cell 15 empty.
                const Rgb expected = i == 15 ? kBlack : i == 6 ? kTileColours[2] : kTileColours[i % 7];
                // The map fills the left 64 x 64 pixels of the frame. Cell 6 shows blue for GID 3,
                // where the formula alone would give white; being a single colour, its mirroring
                // does not show.
                EXPECT_EQ(rgbAt(x * 16 + 8, y * 16 + 8), expected) << x << "," << y;
            }
        }
    }
}

// 40,000 quads: more than 16-bit indices reach in one draw.
TEST_F(GlTMXLayerTest, BigLayerDrawsItsLastRow)
{
    // 200 * 200 quads have 160,000 vertices, while a 16-bit index reaches 65,536, the vertices of
    // 16,384 quads. The last row therefore lies beyond the first batch.
    const int side = 200;
    std::vector<uint32_t> cells(static_cast<size_t>(side * side), 1);
    // The last row gets GIDs 2 to 4 in turn, to stand out from the red rest.
    for (int x = 0; x < side; ++x)
        cells[static_cast<size_t>(x + (side - 1) * side)] = static_cast<uint32_t>(2 + x % 3);
    TMXTiledMap* map = TMXTiledMap::createWithXML(
        tileMapXml("orthogonal", side, side, 16, 16, {{"big", side, side, cells}}), tilemapResources());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getLayer("big")->getTextureAtlas()->getTotalQuads(), side * side);
    show(map);
    // The last row lies along the bottom of the frame, the row above it is red.
    for (int x = 0; x < 8; ++x) {
        // y = 56 is the middle of the bottom row of tiles, y = 40 that of the row above.
        EXPECT_EQ(rgbAt(x * 16 + 8, 64 - 8), kTileColours[1 + x % 3]) << x;
        EXPECT_EQ(rgbAt(x * 16 + 8, 64 - 24), kTileColours[0]) << x;
    }
}

// How the map is placed over the 128 x 64 window, and whether any of it can be seen there.
struct CullCase
{
    const char* name;
    int cell;      // map grid in pixels; the tiles are 16 x 16, so a smaller grid has tiles reach past cells
    Vec2 position; // of the map
    float rotation;
    float scaleX, scaleY;
    // Tells a frame that is rightly black from two frames that agree because nothing was drawn.
    bool anyShown;
};
KITE_PRINT_CASE_BY_NAME(CullCase)

class GlTMXLayerCullTest : public GlTMXLayerTest, public ::testing::WithParamInterface<CullCase>
{
};

// An orthogonal layer draws only the tiles that reach into the window. Each frame is drawn culled and
// again with a tile sprite taken (a layer with sprites draws every quad, as before): the pixels must be
// the same, and the culled frame must have drawn fewer quads.
TEST_P(GlTMXLayerCullTest, CulledFramesMatchWholeOnes)
{
    const CullCase& c = GetParam();
    constexpr int kWidth = 60;
    constexpr int kHeight = 40;
    // A fixed seed, so each run and each case has the same cells.
    std::mt19937 random(7);
    std::vector<uint32_t> cells(static_cast<size_t>(kWidth * kHeight));
    const uint32_t flips[] = {0, TILE_FLIP_HORIZONTAL, TILE_FLIP_VERTICAL, TILE_FLIP_DIAGONAL,
                              TILE_FLIP_DIAGONAL | TILE_FLIP_HORIZONTAL};
    // About one cell in nine is empty; the others take GIDs 1 to 8 with one of five flip
    // combinations.
    for (uint32_t& cell : cells)
        cell = random() % 9 == 0 ? 0 : (1 + random() % 8) | flips[random() % 5];
    TMXTiledMap* map = TMXTiledMap::createWithXML(
        tileMapXml("orthogonal", kWidth, kHeight, c.cell, c.cell, {{"ground", kWidth, kHeight, cells}}),
        tilemapResources());
    ASSERT_NE(map, nullptr);
    map->setPosition(c.position);
    map->setRotation(c.rotation);
    map->setScaleX(c.scaleX);
    map->setScaleY(c.scaleY);
    TMXLayer* layer = map->getLayer("ground");
    ASSERT_NE(layer, nullptr);
    // Taken before drawing: the number of quads a frame without culling has to draw.
    const ssize_t quads = layer->getTextureAtlas()->getTotalQuads();

    const auto frame = [this] {
        std::vector<unsigned char> pixels(128 * 64 * 4);
        EXPECT_TRUE(view->readPixelsTopDown(pixels.data()));
        return pixels;
    };
    show(map);
    // Read straight after the culled frame, since the next frame has a count of its own.
    const int64_t culledVertices = director->getRenderer()->getDrawnVertices();
    const std::vector<unsigned char> culled = frame();
    // A quad is two triangles, so six vertices; the bound is half of what a whole frame draws.
    EXPECT_LT(culledVertices, quads * 6 / 2) << "most of the map is outside the window";

    // A cell of the right edge, outside the window in every case.
    ASSERT_NE(layer->getTileAt(Vec2(kWidth - 1, kHeight / 2)), nullptr);
    // The sprite just handed out makes the layer draw each of its quads. Its row in the middle
    // keeps it off the window even where the right edge shows: at (-900, -600) its lower left
    // corner is at (44, -296).
    director->mainLoop();
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), quads * 6);
    const std::vector<unsigned char> whole = frame();
    // Counts the differing bytes, so that a failure tells how far apart the frames are.
    size_t differing = 0;
    for (size_t i = 0; i < culled.size(); ++i)
        differing += culled[i] != whole[i];
    EXPECT_EQ(differing, 0u);
    // Without this, two empty frames would count as a match. Alpha is left out, as the cleared
    // background may have any.
    bool shown = false;
    for (size_t i = 0; i < whole.size(); i += 4)
        shown = shown || whole[i] || whole[i + 1] || whole[i + 2];
    EXPECT_EQ(shown, c.anyShown);
}

// The cases reach the map's middle and two of its corners, tiles that overlap their cells, a turn
// with scaling, a mirrored axis, and a map wholly beside the window.
INSTANTIATE_TEST_SUITE_P(GlMaps, GlTMXLayerCullTest,
                         ::testing::Values(CullCase{"middle", 16, Vec2(-300.5f, -200.25f), 0, 1, 1, true},
                                           CullCase{"bottom left corner", 16, Vec2(20, 10), 0, 1, 1, true},
                                           CullCase{"top right corner", 16, Vec2(-900, -600), 0, 1, 1, true},
                                           CullCase{"tiles larger than cells", 8, Vec2(-100, -50), 0, 1, 1, true},
                                           CullCase{"turned and scaled", 16, Vec2(-40, -160), 30, 0.7f, 0.7f, true},
                                           CullCase{"mirrored", 16, Vec2(400, -100), 0, -1, 1, true},
                                           CullCase{"outside the window", 16, Vec2(200, 0), 0, 1, 1, false}),
                         [](const ::testing::TestParamInfo<CullCase>& info) {
                             // Test names may hold letters, digits and underscores, so the spaces
                             // of the case names are replaced.
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// A texture, a blend function and a layer opacity, with the verdict on whether blending may be
// left out.
struct OpaqueCase
{
    const char* name;
    unsigned char texelAlpha; // of every texel but one, which has half alpha when `oneTranslucent`
    bool oneTranslucent;
    BlendFunc blend;
    // Extra XML attributes for the layer element, such as its opacity; empty for none.
    const char* attributes; // of the layer
    bool blendingOff;
};
KITE_PRINT_CASE_BY_NAME(OpaqueCase)

class GlTMXLayerOpaqueTest : public GlTMXLayerTest, public ::testing::WithParamInterface<OpaqueCase>
{
};

// A layer of opaque tiles draws its culled frame without blending where that changes no pixel. Over a
// coloured backdrop each frame is compared with the same frame drawn through the tile sprite path, which
// always blends; anything that lets the backdrop through must keep blending.
TEST_P(GlTMXLayerOpaqueTest, SkipsBlendingOnlyWherePixelsStayTheSame)
{
    const OpaqueCase& c = GetParam();
    constexpr int kWidth = 20;
    constexpr int kHeight = 10;
    std::vector<uint32_t> cells(static_cast<size_t>(kWidth * kHeight));
    // GIDs 1 to 8 in turn and no empty cell, so the backdrop can show through translucency and
    // nothing else.
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = 1 + static_cast<uint32_t>(i % 8);
    TMXTiledMap* map = TMXTiledMap::createWithXML(
        tileMapXml("orthogonal", kWidth, kHeight, 16, 16, {{"ground", kWidth, kHeight, cells, "", c.attributes}}),
        tilemapResources());
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("ground");
    ASSERT_NE(layer, nullptr);

    // The tileset's 8 tiles in colours of their own, in place of the fixture's image.
    std::vector<unsigned char> texels(64 * 32 * 4);
    // The image is four tiles wide and two high. Texel (20, 18) belongs to tile 18 / 16 * 4 + 20 /
    // 16 = 5.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int tile = y / 16 * 4 + x / 16;
            unsigned char* t = &texels[static_cast<size_t>(y * 64 + x) * 4];
            // The colours vary within a tile as well, so a shifted tile would show. Values past
            // 255 wrap: tile 7 at x = 63 gives 336, stored as 80.
            t[0] = static_cast<unsigned char>(30 * tile + 2 * x);
            t[1] = static_cast<unsigned char>(200 - 20 * tile + y);
            t[2] = static_cast<unsigned char>(90 + 3 * x);
            t[3] = c.texelAlpha;
        }
    }
    // Texel (8, 8) in the middle of the first tile. A single one must be enough to keep blending
    // on for the layer.
    if (c.oneTranslucent)
        texels[static_cast<size_t>(8 * 64 + 8) * 4 + 3] = 128;
    Texture2D* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(texels.data(), static_cast<ssize_t>(texels.size()),
                                      Texture2D::PixelFormat::RGBA8888, 64, 32, Size(64, 32)));
    texture->setAliasTexParameters();
    layer->setTexture(texture);
    // Gives up the test's own reference; the layer goes on drawing with the texture.
    texture->release();
    layer->setBlendFunc(c.blend);
    // The map is 320 x 160, so moved this little it still covers the whole window. The fractions
    // put tile edges between pixels.
    map->setPosition(Vec2(-5.5f, -3.25f));

    Scene* scene = Scene::create();
    // Added before the map and so drawn beneath it; wherever a tile lets it through, a frame drawn
    // without blending would differ.
    scene->addChild(LayerColor::create(Color4B(40, 90, 160, 255)));
    scene->addChild(map);
    director->replaceScene(scene);
    // Draws one frame and returns its pixels, reporting through blendOff whether GL blending was
    // off for the layer's draw.
    const auto frame = [this](bool* blendOff) {
        // The recorder sees calls that reach GL. With the cached blend state forgotten, the frame
        // has to set it again instead of skipping the call as already done.
        GL::forgetState(GL::STATE_BLEND);
        GlCallRecorder calls;
        director->mainLoop();
        // The blend state set last before the layer's draw, the frame's last.
        bool off = false;
        for (const GlCall& call : calls.calls()) {
            if ((std::string(call.name) == "glDisable" || std::string(call.name) == "glEnable") &&
                call.args[0] == GL_BLEND)
                off = std::string(call.name) == "glDisable";
        }
        *blendOff = off;
        std::vector<unsigned char> pixels(128 * 64 * 4);
        EXPECT_TRUE(view->readPixelsTopDown(pixels.data()));
        return pixels;
    };
    bool culledBlendOff = false;
    const std::vector<unsigned char> culled = frame(&culledBlendOff);
    EXPECT_EQ(culledBlendOff, c.blendingOff);

    // From here on the layer has a tile sprite, so the next frame takes the path that blends.
    ASSERT_NE(layer->getTileAt(Vec2(kWidth - 1, 0)), nullptr);
    bool wholeBlendOff = true;
    const std::vector<unsigned char> whole = frame(&wholeBlendOff);
    EXPECT_FALSE(wholeBlendOff) << "the tile sprite path blends";
    size_t differing = 0;
    for (size_t i = 0; i < culled.size(); ++i)
        differing += culled[i] != whole[i];
    EXPECT_EQ(differing, 0u);
}

// Opaque texels are not enough: the additive case adds to the backdrop even at full alpha, and an
// opacity of 0.5 makes the layer translucent whatever its texture.
INSTANTIATE_TEST_SUITE_P(
    GlMaps, GlTMXLayerOpaqueTest,
    ::testing::Values(OpaqueCase{"opaque premultiplied", 255, false, BlendFunc::ALPHA_PREMULTIPLIED, "", true},
                      OpaqueCase{"opaque straight alpha", 255, false, BlendFunc::ALPHA_NON_PREMULTIPLIED, "", true},
                      OpaqueCase{"one translucent texel", 255, true, BlendFunc::ALPHA_PREMULTIPLIED, "", false},
                      OpaqueCase{"translucent texels", 200, false, BlendFunc::ALPHA_NON_PREMULTIPLIED, "", false},
                      OpaqueCase{"additive", 255, false, BlendFunc::ADDITIVE, "", false},
                      OpaqueCase{"half opaque layer", 255, false, BlendFunc::ALPHA_PREMULTIPLIED, " opacity=\"0.5\"",
                                 false}),
    [](const ::testing::TestParamInfo<OpaqueCase>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Goes through several fixture maps for the layers they build, the tileset each layer takes and
// the lookups by name and GID.
TEST_F(GlTMXLayerTest, MapsNumberVisibleLayersAndPickTilesets)
{
    TMXTiledMap* hidden = TMXTiledMap::create(tilemapFixture("hidden.tmx"));
    ASSERT_NE(hidden, nullptr);
    ASSERT_EQ(hidden->getChildrenCount(), 2);
    // The hidden layer B gets no child and uses up no number, so C follows A directly with tag and
    // local Z 1.
    EXPECT_EQ(hidden->getLayer("A")->getTag(), 0);
    EXPECT_EQ(hidden->getLayer("A")->getLocalZOrder(), 0);
    EXPECT_EQ(hidden->getLayer("C")->getTag(), 1);
    EXPECT_EQ(hidden->getLayer("C")->getLocalZOrder(), 1);
    EXPECT_EQ(hidden->getLayer("B"), nullptr);
    EXPECT_EQ(hidden->getDescription(), "<TMXTiledMap | Tag = -1, Layers = 2");

    TMXTiledMap* sizes = TMXTiledMap::create(tilemapFixture("sizes.tmx"));
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(sizes->getContentSize(), Size(640, 320));

    TMXTiledMap* two = TMXTiledMap::create(tilemapFixture("two-tilesets.tmx"));
    ASSERT_NE(two, nullptr);
    // A layer draws with a single tileset, so its GIDs decide which one: 150 is at or above the
    // second's first GID of 101.
    EXPECT_EQ(two->getLayer("low")->getTileSet()->_firstGid, 1u);
    EXPECT_EQ(two->getLayer("high")->getTileSet()->_firstGid, 101u) << "GID 150 takes the second";
    EXPECT_EQ(two->getLayer("high")->getTextureAtlas()->getTotalQuads(), 1) << "the rest is below its first GID";

    TMXTiledMap* level = TMXTiledMap::create(tilemapFixture("level.tmx"));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getObjectGroups().size(), 3);
    EXPECT_EQ(level->getObjectGroup("spawns")->getProperty("team").asString(), "red") << "the first of the name";
    EXPECT_EQ(level->getObjectGroup("none"), nullptr);
    EXPECT_EQ(level->getProperty("music").asString(), "cave.ogg");
    // A missing property is an empty Value, not an error, so callers test its type. The same goes
    // for a GID without properties.
    EXPECT_EQ(level->getProperty("none").getType(), Value::Type::NONE);
    EXPECT_EQ(level->getPropertiesForGID(3).asValueMap().at("kind").asString(), "wall");
    EXPECT_EQ(level->getPropertiesForGID(4).getType(), Value::Type::NONE);
    EXPECT_EQ(level->getLayer("decor")->getProperty("none").getType(), Value::Type::NONE);
    EXPECT_EQ(level->getLayer("ground")->getProperty("depth").asString(), "0");

    // A file that is not there and an empty text both give null and no half-built map.
    EXPECT_EQ(TMXTiledMap::create(tilemapFixture("missing.tmx")), nullptr);
    EXPECT_EQ(TMXTiledMap::createWithXML("", ""), nullptr);
}

// Layers without tile array, tileset or texture are built empty and keep their number.
TEST_F(GlTMXLayerTest, LayersWithoutTilesAreBuiltEmpty)
{
    struct
    {
        const char* file;
        const char* layer;
        // The tag the layer must still have: the last case expects 4, so the unusable layers
        // before it keep their numbers too.
        int tag;
    } cases[] = {
        {"hostile-bad-base64.tmx", "bad", 0}, {"hostile-huge.tmx", "huge", 0},    {"hostile-narrow.tmx", "narrow", 0},
        {"hostile-sizes.tmx", "negative", 0}, {"hostile-sizes.tmx", "xmltoo", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.layer);
        TMXTiledMap* map = TMXTiledMap::create(tilemapFixture(c.file));
        ASSERT_NE(map, nullptr);
        TMXLayer* layer = map->getLayer(c.layer);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getTag(), c.tag);
        for (Node* child : map->getChildren())
            EXPECT_NE(child, nullptr);
        // On a layer without tiles an edit, a lookup and a frame must simply pass; their results
        // are not looked at.
        layer->setTileGID(1, Vec2(0, 0));
        layer->getTileAt(Vec2(0, 0));
        show(map);
    }
    // A missing image: no texture, no quads, edits refused.
    TMXTiledMap* noImage = TMXTiledMap::createWithXML(
        tileMapXml("orthogonal", 2, 1, 16, 16, {{"l", 2, 1, {1, 2}}},
                   " <tileset firstgid=\"1\" name=\"gone\" tilewidth=\"16\" tileheight=\"16\">"
                   "<image source=\"gone.png\"/></tileset>\n"),
        tilemapResources());
    ASSERT_NE(noImage, nullptr);
    TMXLayer* layer = noImage->getLayer("l");
    ASSERT_NE(layer, nullptr);
    // The layer exists and keeps its GIDs, as the last check shows with cell (0, 0) still at 1,
    // but has nothing to draw them with.
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 0);
    layer->setTileGID(2, Vec2(1, 0));
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_EQ(layer->getTileAt(Vec2(0, 0)), nullptr);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 1u);
    show(noImage);
}

// How a case empties the layer of its tile sprites.
enum class EmptiedBy
{
    // removeAllChildren called by the test between two frames.
    FromOutside,
    // The same with cleanup turned off, which must empty the cells just as well.
    FromOutsideKeepingActions,
    // removeAllChildren called from an action that one of the removed sprites is running, so the
    // removal happens inside mainLoop.
    FromATilesOwnCall,
    // From outside, while a tile's exit handler hands out another tile.
    FromOutsideWhileAHandlerHandsOutATile,
};

struct RemoveAllCase
{
    const char* name;
    // Picks the layer kind: true for the one in the experimental namespace, false for the classic
    // one.
    bool fast;
    EmptiedBy how;
};
KITE_PRINT_CASE_BY_NAME(RemoveAllCase)

// The calls the test makes, on either layer.
struct AnyLayer
{
    // The layer itself, seen as a plain node for the calls that both kinds inherit.
    Node* node;
    std::function<Sprite*(const Vec2&)> tileAt;
    std::function<uint32_t(const Vec2&)> gidAt;
    std::function<void(uint32_t, const Vec2&)> setGid;
};

// The two layer classes are wrapped by the same template, so one test body serves both. The
// functions hold a plain pointer, so the layer has to outlive them; here the running scene keeps
// it.
template <class Layer> AnyLayer anyLayer(Layer* layer)
{
    return AnyLayer{layer, [layer](const Vec2& cell) { return layer->getTileAt(cell); },
                    [layer](const Vec2& cell) { return layer->getTileGIDAt(cell); },
                    [layer](uint32_t gid, const Vec2& cell) { layer->setTileGID(gid, cell); }};
}

// A remove-all takes each tile sprite as removing it alone does (its cell empties) and leaves every
// other cell drawn; afterwards, and after getTileAt and setTileGID, each cell shows its GID.
TEST_F(GlTMXLayerTest, RemoveAllTakesOnlyTheTileSpritesCells)
{
    const RemoveAllCase cases[] = {
        {"classic, from outside", false, EmptiedBy::FromOutside},
        {"classic, from outside without cleanup", false, EmptiedBy::FromOutsideKeepingActions},
        {"classic, from a tile's own call", false, EmptiedBy::FromATilesOwnCall},
        {"classic, a handler hands out a tile", false, EmptiedBy::FromOutsideWhileAHandlerHandsOutATile},
        {"fast, from outside", true, EmptiedBy::FromOutside},
        {"fast, from outside without cleanup", true, EmptiedBy::FromOutsideKeepingActions},
        {"fast, from a tile's own call", true, EmptiedBy::FromATilesOwnCall},
        {"fast, a handler hands out a tile", true, EmptiedBy::FromOutsideWhileAHandlerHandsOutATile},
    };
    // 8 x 4 cells of 16 pixels fill the frame; every fifth cell is empty.
    const int width = 8;
    const int height = 4;
    std::vector<uint32_t> start(static_cast<size_t>(width * height));
    // Cells 4, 9, 14 and so on are empty, the others cycle through the single-colour GIDs 1 to 7.
    // The cell (4, 0) is thus one without a tile.
    for (size_t i = 0; i < start.size(); ++i)
        start[i] = i % 5 == 4 ? 0 : static_cast<uint32_t>(1 + i % 7);
    const std::string xml = tileMapXml("orthogonal", width, height, 16, 16, {{"l", width, height, start}});
    // The cell number: (3, 1) is 3 + 1 * 8 = 11.
    const auto zOf = [width](const Vec2& cell) { return static_cast<size_t>(cell.x + cell.y * width); };

    for (const RemoveAllCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* map = nullptr;
        // Value-initialised, so node is null until one of the branches fills it and the assertion
        // after them means something.
        AnyLayer layer{};
        if (c.fast) {
            auto* fast = experimental::TMXTiledMap::createWithXML(xml, tilemapResources());
            ASSERT_NE(fast, nullptr);
            map = fast;
            layer = anyLayer(fast->getLayer("l"));
        } else {
            auto* classic = TMXTiledMap::createWithXML(xml, tilemapResources());
            ASSERT_NE(classic, nullptr);
            map = classic;
            layer = anyLayer(classic->getLayer("l"));
        }
        ASSERT_NE(layer.node, nullptr);
        show(map);
        // What each cell should hold from now on, started afresh for each case.
        std::vector<uint32_t> model = start;
        // Draws a frame and holds it against the model twice: the GID the layer reports and the
        // colour at the middle of each cell. The frame is read back once for all 32 cells.
        const auto expectDrawnAsModel = [&](const char* when) {
            SCOPED_TRACE(when);
            director->mainLoop();
            std::vector<unsigned char> pixels(128 * 64 * 4);
            ASSERT_TRUE(view->readPixelsTopDown(pixels.data()));
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const uint32_t gid = model[static_cast<size_t>(x + y * width)];
                    EXPECT_EQ(layer.gidAt(Vec2(static_cast<float>(x), static_cast<float>(y))), gid) << x << "," << y;
                    // The byte of the cell's middle pixel: for cell (1, 0) it is (8 * 128 + 24) *
                    // 4 = 4192.
                    const size_t at = (static_cast<size_t>(y * 16 + 8) * 128 + static_cast<size_t>(x * 16 + 8)) * 4;
                    const Rgb drawn(pixels.begin() + static_cast<ssize_t>(at),
                                    pixels.begin() + static_cast<ssize_t>(at) + 3);
                    EXPECT_EQ(drawn, gid == 0 ? kBlack : kTileColours[gid - 1]) << x << "," << y;
                }
            }
        };

        // Three tile sprites, one of them the first cell; an empty cell has none.
        const Vec2 handedOut[] = {Vec2(0, 0), Vec2(3, 1), Vec2(6, 3)};
        std::vector<Sprite*> tiles;
        // Handing out a sprite must not change the picture, which the frame after this loop
        // checks.
        for (const Vec2& cell : handedOut) {
            tiles.push_back(layer.tileAt(cell));
            ASSERT_NE(tiles.back(), nullptr);
        }
        EXPECT_EQ(layer.tileAt(Vec2(4, 0)), nullptr);
        expectDrawnAsModel("with the sprites");

        Node* node = layer.node;
        switch (c.how) {
        case EmptiedBy::FromOutside:
            node->removeAllChildren();
            break;
        case EmptiedBy::FromOutsideKeepingActions:
            node->removeAllChildrenWithCleanup(false);
            break;
        case EmptiedBy::FromATilesOwnCall:
            // The action runs within the next mainLoop, so the sprites are still there when this
            // switch ends and go during the frame that is checked below.
            tiles[1]->runAction(CallFunc::create([node]() { node->removeAllChildren(); }));
            break;
        // The handler runs inside removeAllChildren and makes a new child while the children are
        // being taken away.
        case EmptiedBy::FromOutsideWhileAHandlerHandsOutATile:
            // The new tile leaves with the others.
            tiles[0]->setOnExitCallback([layer]() { EXPECT_NE(layer.tileAt(Vec2(2, 0)), nullptr); });
            node->removeAllChildren();
            // The cell (2, 0) empties as well, since its sprite is among those removed, though it
            // was not there when the call began.
            model[zOf(Vec2(2, 0))] = 0;
            break;
        }
        // Removing a tile sprite empties its cell, so the model does the same before the frame is
        // compared.
        for (const Vec2& cell : handedOut)
            model[zOf(cell)] = 0;
        expectDrawnAsModel("after the remove-all");
        // Checked after the frame, when the removal by a tile's own action has taken place too.
        EXPECT_EQ(node->getChildrenCount(), 0);

        // An emptied cell hands out nothing; a cell that never had a sprite hands one out and still shows.
        EXPECT_EQ(layer.tileAt(Vec2(3, 1)), nullptr);
        // A cell that was filled but had no sprite before the remove-all, so its GID 2 must have
        // survived.
        Sprite* later = layer.tileAt(Vec2(1, 0));
        ASSERT_NE(later, nullptr);
        EXPECT_EQ(layer.tileAt(Vec2(1, 0)), later);
        expectDrawnAsModel("after getTileAt");

        // New GIDs on an emptied cell, a plain cell and the new sprite's cell.
        const std::pair<Vec2, uint32_t> edits[] = {{Vec2(0, 0), 7}, {Vec2(2, 2), 6}, {Vec2(1, 0), 4}, {Vec2(6, 3), 3}};
        // The four edits reach two emptied cells, one that has had no sprite, and the cell of the
        // sprite just handed out, which changes from GID 2 to 4. The model follows each edit.
        for (const auto& edit : edits) {
            layer.setGid(edit.second, edit.first);
            model[zOf(edit.first)] = edit.second;
        }
        expectDrawnAsModel("after setTileGID");
    }
}

} // namespace
