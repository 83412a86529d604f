#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "2d/FastTMXLayer.h"
#include "2d/FastTMXTiledMap.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "2d/TMXLayer.h"
#include "2d/TMXMapInfo.h"
#include "2d/TMXObjectGroup.h"
#include "2d/TMXTiledMap.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "support/HeadlessDirectorFixture.h"
#include "TileMapTestSupport.h"

using namespace kite;
using namespace kite::test;

namespace {

using Rgb = std::vector<unsigned char>;
using FastLayer = experimental::TMXLayer;
using FastMap = experimental::TMXTiledMap;

const Rgb kBlack{0, 0, 0};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};

bool sameVec(const Vec2& a, const Vec2& b)
{
    return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f;
}

class GlFastTMXLayerTest : public HeadlessDirectorFixture
{
protected:
    GlFastTMXLayerTest() : HeadlessDirectorFixture("fasttmx", 128, 64) {}

    // Draws the node alone and returns the frame, top row first.
    std::vector<unsigned char> frameOf(Node* node, const Vec2& position = Vec2::ZERO)
    {
        node->setPosition(position);
        Scene* scene = Scene::create();
        node->retain();
        if (Node* parent = node->getParent())
            parent->removeChild(node, false);
        scene->addChild(node);
        node->release();
        director->replaceScene(scene);
        director->mainLoop();
        return frame();
    }
    std::vector<unsigned char> frame()
    {
        std::vector<unsigned char> pixels(128 * 64 * 4);
        EXPECT_TRUE(view->readPixelsTopDown(pixels.data()));
        return pixels;
    }
    void redraw() { director->mainLoop(); }
    Rgb rgbAt(int x, int y)
    {
        std::vector<unsigned char> rgba = pixelAt(x, y);
        return Rgb(rgba.begin(), rgba.begin() + 3);
    }
    Renderer* renderer() { return director->getRenderer(); }
    FastMap* fastMap(const std::string& xml)
    {
        FastMap* map = FastMap::createWithXML(xml, tilemapResources());
        EXPECT_NE(map, nullptr);
        return map;
    }
};

// Differing pixels between two frames, as a count.
int differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    int count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])
            ++count;
    }
    return count;
}

TEST_F(GlFastTMXLayerTest, PlacesCellsLikeTheClassicLayer)
{
    struct
    {
        const char* orientation;
        int tileWidth, tileHeight;
        Vec2 cell;
        Vec2 position;
    } cases[] = {
        {"orthogonal", 32, 32, Vec2(0, 0), Vec2(0, 288)},
        {"orthogonal", 32, 32, Vec2(9, 9), Vec2(288, 0)},
        {"isometric", 64, 32, Vec2(0, 0), Vec2(288, 288)},
        {"isometric", 64, 32, Vec2(2, 3), Vec2(256, 208)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        FastMap* map = fastMap(tileMapXml(c.orientation, 10, 10, c.tileWidth, c.tileHeight,
                                          {{"l", 10, 10, std::vector<uint32_t>(100, 1)}}));
        FastLayer* layer = map->getLayer("l");
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(sameVec(layer->getPositionAt(c.cell), c.position))
            << layer->getPositionAt(c.cell).x << ", " << layer->getPositionAt(c.cell).y;
        EXPECT_EQ(layer->getDescription(), "<FastTMXLayer | tag = 0, size = " + std::to_string(c.tileWidth) + "," +
                                               std::to_string(c.tileHeight) + ">");
    }
}

// The same maps drawn by both layers give the same frame.
TEST_F(GlFastTMXLayerTest, DrawsTheSamePixelsAsTheClassicLayer)
{
    for (const char* file : {"grid-orthogonal-zlib.tmx", "grid-isometric-gzip.tmx", "flips.tmx", "level.tmx"}) {
        SCOPED_TRACE(file);
        for (const Vec2& at : {Vec2::ZERO, Vec2(-20, 10)}) {
            TMXTiledMap* classic = TMXTiledMap::create(tilemapFixture(file));
            ASSERT_NE(classic, nullptr);
            const std::vector<unsigned char> expected = frameOf(classic, at);
            FastMap* fast = FastMap::create(tilemapFixture(file));
            ASSERT_NE(fast, nullptr);
            const std::vector<unsigned char> actual = frameOf(fast, at);
            EXPECT_EQ(differences(expected, actual), 0);
            EXPECT_GT(differences(expected, std::vector<unsigned char>(expected.size(), 0)), 100) << "drew something";
        }
    }
}

// Textures load premultiplied: a half-transparent white tile over black shows half white in both layers, not
// a quarter (straight-alpha blending of premultiplied texels darkens every soft tile edge).
TEST_F(GlFastTMXLayerTest, BlendsAsTheTextureNeedsLikeTheClassicLayer)
{
    const std::string xml = tileMapXml("orthogonal", 2, 1, 16, 16, {{"l", 2, 1, {1, 1}}},
                                       " <tileset firstgid=\"1\" name=\"half\" tilewidth=\"16\" tileheight=\"16\">\n"
                                       "  <image source=\"half-alpha.png\" width=\"16\" height=\"16\"/>\n"
                                       " </tileset>\n");
    TMXTiledMap* classic = TMXTiledMap::createWithXML(xml, tilemapResources());
    ASSERT_NE(classic, nullptr);
    ASSERT_TRUE(classic->getLayer("l")->getTexture()->hasPremultipliedAlpha());
    frameOf(classic);
    const Rgb expected = rgbAt(8, 56);
    EXPECT_NEAR(expected[0], 128, 2);
    FastMap* fast = fastMap(xml);
    frameOf(fast);
    const Rgb actual = rgbAt(8, 56);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(actual[channel], expected[channel], 1) << channel;
}

TEST_F(GlFastTMXLayerTest, OneCommandPerVertexZGroup)
{
    for (bool automatic : {false, true}) {
        SCOPED_TRACE(automatic);
        const std::string props = automatic ? "<property name=\"kt_vertexz\" value=\"automatic\"/>" : "";
        // 10 rows of 4-pixel cells: all of them on screen.
        FastMap* map =
            fastMap(tileMapXml("orthogonal", 10, 10, 4, 4, {{"l", 10, 10, std::vector<uint32_t>(100, 1), props}}));
        frameOf(map);
        EXPECT_EQ(renderer()->getDrawnBatches(), automatic ? 10 : 1);
        EXPECT_EQ(renderer()->getDrawnVertices(), 600);
    }
}

// Only cells on screen are drawn, plus the cells whose larger tiles reach into the window.
TEST_F(GlFastTMXLayerTest, CullsToTheWindowAndTheOverhangOfBigTiles)
{
    // 40 x 20 cells of 16 pixels; the window shows 8 x 4 of them.
    FastMap* map = fastMap(tileMapXml("orthogonal", 40, 20, 16, 16, {{"l", 40, 20, std::vector<uint32_t>(800, 2)}}));
    frameOf(map);
    EXPECT_EQ(renderer()->getDrawnVertices(), 8 * 4 * 6);
    EXPECT_EQ(rgbAt(8, 56), kGreen);

    // 32-pixel tiles on 16-pixel cells, the layer one cell left of and below the window: the first
    // column and the last row lie outside it, but their tiles reach in.
    const std::string big = " <tileset firstgid=\"1\" name=\"big\" tilewidth=\"32\" tileheight=\"32\">\n"
                            "  <image source=\"colors.png\"/>\n </tileset>\n";
    const std::vector<TestLayer> layers = {{"l", 40, 20, std::vector<uint32_t>(800, 1)}};
    TMXTiledMap* classic =
        TMXTiledMap::createWithXML(tileMapXml("orthogonal", 40, 20, 16, 16, layers, big), tilemapResources());
    ASSERT_NE(classic, nullptr);
    const std::vector<unsigned char> expected = frameOf(classic, Vec2(-16, -16));
    FastMap* fast = fastMap(tileMapXml("orthogonal", 40, 20, 16, 16, layers, big));
    const std::vector<unsigned char> actual = frameOf(fast, Vec2(-16, -16));
    // On top in the frame's bottom-left corner: the top-left quarter of cell (1, 19)'s tile, a cell
    // below the window (without it cell (1, 18) would show cyan there).
    EXPECT_EQ(rgbAt(8, 56), kRed);
    EXPECT_EQ(differences(expected, actual), 0);
    // 9 x 5 cells on screen plus one column and one row of overhang, cut at the layer's edges.
    EXPECT_EQ(renderer()->getDrawnVertices(), 10 * 6 * 6);
}

TEST_F(GlFastTMXLayerTest, SpritesTakeCellsOverAndEditsRedraw)
{
    FastMap* map = fastMap(tileMapXml("orthogonal", 8, 4, 16, 16, {{"l", 8, 4, std::vector<uint32_t>(32, 1)}}));
    FastLayer* layer = map->getLayer("l");
    ASSERT_NE(layer, nullptr);
    frameOf(map);
    EXPECT_EQ(rgbAt(8, 8), kRed);

    // A sprite for cell (0, 0): the GID stays readable, the quad is gone.
    layer->setTileGID(3, Vec2(0, 0), TILE_FLIP_HORIZONTAL);
    Sprite* sprite = layer->getTileAt(Vec2(0, 0));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(0, 0)), sprite);
    TMXTileFlags flags = TILE_FLIP_DIAGONAL;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0), &flags), 3u);
    EXPECT_EQ(static_cast<uint32_t>(flags), 0u) << "the sprite keeps the GID without flags";
    EXPECT_EQ(layer->getTiles()[0], 0u);
    redraw();
    EXPECT_EQ(rgbAt(8, 8), kBlue) << "drawn by the sprite";
    sprite->setVisible(false);
    redraw();
    EXPECT_EQ(rgbAt(8, 8), kBlack) << "no longer drawn as a quad";

    // A new GID marks the quads dirty: the next frame shows it.
    layer->setTileGID(2, Vec2(1, 0));
    redraw();
    EXPECT_EQ(rgbAt(24, 8), kGreen);
    layer->removeTileAt(Vec2(2, 0));
    redraw();
    EXPECT_EQ(rgbAt(40, 8), kBlack);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 0u);

    // Removing the sprite's cell removes the sprite.
    layer->removeTileAt(Vec2(0, 0));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
    EXPECT_EQ(layer->getChildrenCount(), 0);

    // Outside the layer: null, 0 and no change.
    for (Vec2 outside : {Vec2(-1, 0), Vec2(8, 0), Vec2(0, 4), Vec2(1e9f, -1e9f)}) {
        EXPECT_EQ(layer->getTileAt(outside), nullptr);
        EXPECT_EQ(layer->getTileGIDAt(outside), 0u);
        layer->setTileGID(5, outside);
        layer->removeTileAt(outside);
    }
    EXPECT_EQ(layer->getChildrenCount(), 0);
}

// 40,000 cells: the visible ones lie past the reach of 16-bit indices.
TEST_F(GlFastTMXLayerTest, BigLayerDrawsItsLastRow)
{
    const int side = 200;
    std::vector<uint32_t> cells(static_cast<size_t>(side * side), 1);
    for (int x = 0; x < side; ++x)
        cells[static_cast<size_t>(x + (side - 1) * side)] = 2;
    FastMap* map = fastMap(tileMapXml("orthogonal", side, side, 16, 16, {{"big", side, side, cells}}));
    frameOf(map);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(rgbAt(x * 16 + 8, 64 - 8), kGreen) << x;
        EXPECT_EQ(rgbAt(x * 16 + 8, 64 - 24), kRed) << x;
    }
    // The first rows, from the top of the layer.
    frameOf(map, Vec2(0, 64 - side * 16));
    EXPECT_EQ(rgbAt(8, 8), kRed);
}

TEST_F(GlFastTMXLayerTest, MapNumbersVisibleLayersAndFindsFastLayers)
{
    FastMap* hidden = FastMap::create(tilemapFixture("hidden.tmx"));
    ASSERT_NE(hidden, nullptr);
    ASSERT_EQ(hidden->getChildrenCount(), 2);
    EXPECT_EQ(hidden->getLayer("A")->getTag(), 0);
    EXPECT_EQ(hidden->getLayer("C")->getTag(), 1);
    EXPECT_EQ(hidden->getLayer("C")->getLocalZOrder(), 1);
    EXPECT_EQ(hidden->getLayer("B"), nullptr);
    EXPECT_EQ(hidden->getDescription(), "<FastTMXTiledMap | Tag = -1, Layers = 2");

    FastMap* sizes = FastMap::create(tilemapFixture("sizes.tmx"));
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(sizes->getContentSize(), Size(640, 320));
    FastMap* two = FastMap::create(tilemapFixture("two-tilesets.tmx"));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getLayer("high")->getTileSet()->_firstGid, 101u);
    FastMap* level = FastMap::create(tilemapFixture("level.tmx"));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getObjectGroup("spawns")->getProperty("team").asString(), "red");
    EXPECT_EQ(level->getPropertiesForGID(3).asValueMap().at("solid").asString(), "1");
    EXPECT_EQ(level->getLayer("decor")->getOpacity(), 127);
    EXPECT_EQ(FastMap::create(tilemapFixture("missing.tmx")), nullptr);

    // Layers without tiles or texture are there, empty.
    FastMap* bad = FastMap::create(tilemapFixture("hostile-bad-base64.tmx"));
    ASSERT_NE(bad, nullptr);
    ASSERT_NE(bad->getLayer("bad"), nullptr);
    EXPECT_EQ(bad->getLayer("bad")->getTileAt(Vec2(0, 0)), nullptr);
    bad->getLayer("good")->setVisible(false);
    frameOf(bad);
    EXPECT_EQ(renderer()->getDrawnBatches(), 0);
    FastMap* narrow = FastMap::create(tilemapFixture("hostile-narrow.tmx"));
    ASSERT_NE(narrow, nullptr);
    frameOf(narrow);
}

} // namespace
