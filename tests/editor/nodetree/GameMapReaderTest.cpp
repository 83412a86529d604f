/*
 * Checks how a map element of the editor's XML becomes a node, and what stands in for the map when
 * it can't be used. Small TMX texts are put together from strings and written to a temporary
 * folder beside their tile picture. An XML element naming such a file is converted into an options
 * table, from which the reader creates the node; one test builds the table by hand instead. The
 * outcomes are told apart by node type and label texts: a tile map without labels, a plain node
 * with one label, or no node.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "2d/TMXObjectGroup.h"
#include "2d/TMXTiledMap.h"
#include "base/ObjectFactory.h"
#include "editor/GameMapReader.h"
#include "editor/NodeOptions_generated.h"
#include "editor/nodetree/NodeReaderFixtures.h"
#include "support/PrintCase.h"
#include "support/TempFolder.h"

using kite::Node;
using kite::TMXTiledMap;
using kite::test::BuiltOptions;
using kite::test::XmlOptions;
using studio::GameMapReader;
namespace nt = kite::nodetree;

namespace {

// Maps of two 16 x 16 tiles side by side over colors.png (tile 1 red, tile 2 green).
std::string tileset(int firstGid)
{
    // The 64 x 32 picture holds four columns and two rows of 16 x 16 tiles, so a set covers eight
    // ids: 1 to 8 when firstGid is 1, 6 to 13 when it is 6.
    return "<tileset firstgid=\"" + std::to_string(firstGid) +
           R"(" name="colors" tilewidth="16" tileheight="16"><image source="colors.png" width="64" height="32"/></tileset>)";
}

// The gids go in as unsigned 32-bit numbers, so one with its top bit set is written out whole. A
// gid of 0 is an empty cell in TMX, and a layer without a visible attribute is shown.
std::string layer(const char* name, uint32_t left, uint32_t right, bool visible = true)
{
    return std::string(R"(<layer name=")") + name + R"(" width="2" height="1")" + (visible ? "" : R"( visible="0")") +
           R"(><data><tile gid=")" + std::to_string(left) + R"("/><tile gid=")" + std::to_string(right) +
           R"("/></data></layer>)";
}

// The size is fixed at 2 x 1 to match what layer() writes. The body is inserted as it stands, with
// the tileset ahead of the layers that use it.
std::string map(const std::string& body)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           R"(<map version="1.0" orientation="orthogonal" width="2" height="1" tilewidth="16" tileheight="16">)" +
           body + "</map>";
}

class GlGameMapReaderTest : public kite::test::NodeReaderDirectorFixture
{
protected:
    GlGameMapReaderTest() : NodeReaderDirectorFixture("game-map-reader", 64, 32) {}
    void SetUp() override
    {
        NodeReaderDirectorFixture::SetUp();
        // The tileset names its picture without a folder, and TMX resolves that relative to the
        // map file, so the picture must be in place before a test loads a map.
        std::filesystem::copy_file(std::string(KITE_TEST_FIXTURES) + "/tilemaps/colors.png",
                                   folder.path() + "colors.png");
    }

    // The element of a map node scaled by 2, converted and built.
    Node* build(const std::string& path)
    {
        const std::string xml = R"(<AbstractNodeData Name="level" Tag="3"><Scale ScaleX="2" ScaleY="2" />)"
                                R"(<FileData Type="MarkedSubImage" Path=")" +
                                path + R"(" /></AbstractNodeData>)";
        // The table lies inside the buffer that converted owns, so the node has to be created
        // before this function returns.
        XmlOptions converted(xml.c_str(), reader);
        const auto* options = converted.as<nt::GameMapOptions>();
        // The element's "MarkedSubImage" type is converted to resource type 0, the one whose path
        // is loaded as a map.
        EXPECT_EQ(options->fileNameData()->resourceType(), 0);
        EXPECT_EQ(options->fileNameData()->path()->str(), path);
        return reader->createNodeWithFlatBuffers(converted.table());
    }

    kite::test::TempFolder folder;
    GameMapReader* reader = GameMapReader::getInstance();
};

// One map text and its expected outcome; the reader gets it as a file, not as a string.
struct MapCase
{
    const char* name;
    std::string tmx;
    // Null when the map loads; otherwise the layer named in the placeholder's label.
    const char* faultyLayer;
};

KITE_PRINT_CASE_BY_NAME(MapCase)

constexpr uint32_t kFlippedFive = 0x80000000u | 5; // tile 5 with the horizontal flip bit

// A visible layer must hold at least one tile covered by a tileset, while a hidden layer of zeros
// passes. With no layer at all the label appears with an empty layer name, which is why that case
// holds "" and not null.
const MapCase kMapCases[] = {
    {"TilesLoad", map(tileset(1) + layer("ground", 1, 2)), nullptr},
    {"AllZeroLayer", map(tileset(1) + layer("ground", 1, 2) + layer("empty", 0, 0)), "empty"},
    {"AllZeroLayerHidden", map(tileset(1) + layer("ground", 1, 2) + layer("empty", 0, 0, false)), nullptr},
    // The flip bits are not part of the id: 5 is covered by a set from 1, not by one from 6.
    {"FlippedTileCovered", map(tileset(1) + layer("flipped", kFlippedFive, 0)), nullptr},
    {"FlippedTileBelowTheSet", map(tileset(6) + layer("flipped", kFlippedFive, 0)), "flipped"},
    {"NoTileset", map(layer("bare", 1, 2)), "bare"},
    {"NoLayers", map(tileset(1)), ""},
};

class GlGameMapReaderCheckTest : public GlGameMapReaderTest, public ::testing::WithParamInterface<MapCase>
{
};

TEST_P(GlGameMapReaderCheckTest, LoadsOrNamesTheFaultyLayer)
{
    const MapCase& c = GetParam();
    // The path that write() gives back is what the XML element names, so the case's text takes the
    // same route as a map from the editor.
    Node* node = build(folder.write("map.tmx", c.tmx));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "level");
    EXPECT_EQ(node->getTag(), 3);
    // This tests the pointer and not the text: "" is a valid pointer, so the case without layers
    // goes on to the placeholder checks below.
    if (!c.faultyLayer) {
        EXPECT_NE(dynamic_cast<TMXTiledMap*>(node), nullptr);
        EXPECT_TRUE(labelTexts(node).empty());
        EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
        return;
    }
    EXPECT_EQ(dynamic_cast<TMXTiledMap*>(node), nullptr);
    // The whole list is compared, so a second label would fail the test as surely as a wrong text.
    EXPECT_EQ(labelTexts(node),
              std::vector<std::string>{std::string("Some error of gid are in TMX Layer '") + c.faultyLayer + "'"});
    // The placeholder is drawn at its natural size whatever the node's scale.
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(GlCases, GlGameMapReaderCheckTest, ::testing::ValuesIn(kMapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlGameMapReaderTest, MissingFileIsAPlainNodeWithALabel)
{
    // The path is inside the temporary folder, where nothing has written a file of that name.
    Node* node = build(folder.path() + "none.tmx");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(dynamic_cast<TMXTiledMap*>(node), nullptr);
    EXPECT_EQ(node->getName(), "level");
    EXPECT_EQ(labelTexts(node), std::vector<std::string>{folder.path() + "none.tmx missed"});
}

// The tile-map classes refuse CSV tile data: such a map is left out of the tree.
TEST_F(GlGameMapReaderTest, MapTheTileMapClassesRefuseGivesNoNode)
{
    const std::string csv = R"(<layer name="ground" width="2" height="1"><data encoding="csv">1,2</data></layer>)";
    EXPECT_EQ(build(folder.write("map.tmx", map(tileset(1) + csv))), nullptr);
}

TEST_F(GlGameMapReaderTest, OtherResourceTypeIsAPlainNodeWithAnUnnamedLabel)
{
    BuiltOptions built;
    const std::string path = folder.write("map.tmx", map(tileset(1) + layer("ground", 1, 2)));
    // FlatBuffers needs a nested object finished before the table that refers to it is started, so
    // the file data is created first. Its last argument is resource type 1; the map at the path
    // does exist, so only the type keeps it from loading.
    const auto file = nt::CreateResourceDataDirect(built.builder, path.c_str(), "", 1);
    // The 0 offset leaves the common node options out of the table.
    Node* node = reader->createNodeWithFlatBuffers(built.finish(nt::CreateGameMapOptions(built.builder, 0, file)));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(dynamic_cast<TMXTiledMap*>(node), nullptr);
    // The label's file name is empty although the table holds a path: for this type the path isn't
    // used in the text.
    EXPECT_EQ(labelTexts(node), std::vector<std::string>{" missed"});
}

TEST_F(GlGameMapReaderTest, ConvertedElementDraws)
{
    const std::string path = folder.write("map.tmx", map(tileset(1) + layer("ground", 1, 2)));
    const std::string xml = R"(<AbstractNodeData Name="level"><Position X="16" Y="8" />)"
                            R"(<FileData Path=")" +
                            path + R"(" /></AbstractNodeData>)";
    // This element has no Type attribute and no scale, and the map still loads at its natural
    // size.
    XmlOptions converted(xml.c_str(), reader);
    const std::vector<unsigned char> pixels = draw(reader->createNodeWithFlatBuffers(converted.table()));
    // With the map at (16, 8), the red tile covers x 16 to 31 and y 8 to 23, so (24, 16) is well
    // inside it. The green tile starts at x 32 and is sampled at (40, 16).
    EXPECT_EQ(at(pixels, 16 + 8, 8 + 8), (std::vector<unsigned char>{255, 0, 0, 255}));
    EXPECT_EQ(at(pixels, 16 + 24, 8 + 8), (std::vector<unsigned char>{0, 255, 0, 255}));
    // Left of the map, the clear colour.
    const std::vector<unsigned char> outside = at(pixels, 4, 4);
    // Alpha is left out of the sum, so only the colour has to be black.
    EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);
}

TEST(GameMapReaderRegistryTest, IsFoundByName)
{
    // The factory hands back the shared reader itself and not a new object, so the pointers are
    // equal.
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("GameMapReader"), GameMapReader::getInstance());
}

} // namespace
