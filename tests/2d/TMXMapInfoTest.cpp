/*
 * Parses tile maps from fixture files and from inline XML, then checks the records that come out:
 * layers, tilesets, object groups, properties and the maps that are refused. Three sources of
 * truth are used: values written in the tests, expected.json with the cells of each script-made
 * map, and refused.json with the feature that makes a map unloadable. The inline maps come from
 * mapText and usually go through parseText, while fixture maps go through TMXMapInfo::create. File
 * lookup state is shared by the whole process, so the test class puts it back after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "2d/FastTMXTiledMap.h"
#include "2d/TMXMapInfo.h"
#include "2d/TMXTiledMap.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"

using namespace kite;

namespace {

// KITE_TEST_FIXTURES is a build-time folder without a trailing slash, so fixture("") gives the
// tilemaps folder with one, and tests also use that as a resource path.
std::string fixture(const std::string& name)
{
    return std::string(KITE_TEST_FIXTURES) + "/tilemaps/" + name;
}

// Cells of a layer as values, or nothing when it has no tile array.
std::vector<uint32_t> cellsOf(const TMXLayerInfo* layer)
{
    // A null array must be told apart before the pointers are formed. The result is then empty, so
    // a test that cares about null against zero cells checks _tiles itself.
    if (!layer->_tiles)
        return {};
    // Copying into a vector lets a whole layer be compared with one EXPECT_EQ, which checks the
    // number of cells as well as their values.
    return std::vector<uint32_t>(layer->_tiles, layer->_tiles + layer->cellCount());
}

::testing::AssertionResult sameVec(const Vec2& actual, const Vec2& expected)
{
    // Returning an AssertionResult instead of a bool lets EXPECT_TRUE print both points when they
    // differ.
    if (actual.equals(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                         << expected.y << ")";
}

::testing::AssertionResult sameRect(const Rect& a, const Rect& e)
{
    if (a.equals(e))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.origin.x << ", " << a.origin.y << ", " << a.size.width << ", "
                                         << a.size.height << ")";
}

// Finds a layer by a linear search and returns the first match, so duplicate names hide the later
// layers. The result is null for an unknown name; check it before use when the name comes from
// data rather than from the test itself.
TMXLayerInfo* layerNamed(TMXMapInfo* info, const std::string& name)
{
    for (TMXLayerInfo* layer : info->getLayers()) {
        if (layer->_name == name)
            return layer;
    }
    return nullptr;
}

// Saves the search paths before each test and restores them afterwards, because FileUtils is one
// shared instance and a path added by one test would change which files later tests find.
class TMXMapInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { savedPaths = FileUtils::getInstance()->getSearchPaths(); }
    void TearDown() override
    {
        FileUtils::getInstance()->setSearchPaths(savedPaths);
        // Lookups resolved under a test's extra search path must be forgotten too, or a later test
        // could still get them after the paths are restored.
        FileUtils::getInstance()->purgeCachedEntries();
    }
    // A parse of text that keeps the description alive for the test.
    TMXMapInfo* parseText(const std::string& text, const std::string& resources = "")
    {
        TMXMapInfo* info = TMXMapInfo::createWithXML(text, resources);
        // This check is not fatal: after a failed parse the test carries on with a null pointer,
        // so pass text that is expected to parse.
        EXPECT_NE(info, nullptr);
        return info;
    }
    std::vector<std::string> savedPaths;
};

// Wraps a body in a map of 10 x 10 tiles of 32 pixels. The map is therefore 320 pixels high, the
// number that the object y checks start from. Passing attributes replaces the default orientation,
// so a caller that wants one must name it again.
std::string mapText(const std::string& body, const std::string& attributes = "orientation=\"orthogonal\"")
{
    return "<map version=\"1.0\" " + attributes + " width=\"10\" height=\"10\" tilewidth=\"32\" tileheight=\"32\">" +
           body + "</map>";
}

// Walks one complete map from the header down to object points. Checks that guard an index or a
// dereference are ASSERTs, so a wrong count ends the test before an element is read.
TEST_F(TMXMapInfoTest, ThreeLayerMapWithTsxTileset)
{
    TMXMapInfo* info = TMXMapInfo::create(fixture("level.tmx"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), ORTHOGONAL);
    EXPECT_EQ(info->getMapSize(), Size(10, 10));
    EXPECT_EQ(info->getTileSize(), Size(16, 16));
    EXPECT_EQ(info->getTMXFileName(), fixture("level.tmx"));

    ASSERT_EQ(info->getTilesets().size(), 1);
    TMXTilesetInfo* tileset = info->getTilesets().at(0);
    EXPECT_EQ(tileset->_name, "tiles");
    EXPECT_EQ(tileset->_firstGid, 1u);
    EXPECT_EQ(tileset->_tileSize, Size(16, 16));
    EXPECT_EQ(tileset->_sourceImage, fixture("colors.png")) << "resolved against the map's folder";

    // Tile 2 of the TSX is GID 3.
    const ValueMapIntKey& tiles = info->getTileProperties();
    // Tile properties are keyed by GID, not by the tile's own number: first GID 1 plus tile 2
    // gives 3.
    ASSERT_EQ(tiles.count(3), 1u);
    EXPECT_EQ(tiles.at(3).asValueMap().at("solid").asString(), "1");
    EXPECT_EQ(tiles.at(3).asValueMap().at("kind").asString(), "wall");

    EXPECT_EQ(info->getProperties().at("music").asString(), "cave.ogg") << "the first of two keeps";

    ASSERT_EQ(info->getLayers().size(), 3);
    // Layers are compared by position as well as by name, since their order in the list is the
    // order in the file.
    const char* names[] = {"ground", "decor", "secret"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(info->getLayers().at(i)->_name, names[i]);
    EXPECT_TRUE(layerNamed(info, "ground")->_visible);
    EXPECT_EQ(layerNamed(info, "ground")->_opacity, 255);
    EXPECT_EQ(layerNamed(info, "ground")->getProperties().at("depth").asString(), "0");
    EXPECT_EQ(layerNamed(info, "decor")->_opacity, 127);
    EXPECT_FALSE(layerNamed(info, "secret")->_visible);
    // Sampled cells (all of them are checked against the script in the table test).
    EXPECT_EQ(layerNamed(info, "ground")->_tiles[0], 1u);
    // Cells run row by row, so in a layer 10 wide index 13 is row 1, column 3.
    EXPECT_EQ(layerNamed(info, "ground")->_tiles[13], 5u);
    // A flipped tile keeps its flag bits inside the cell value; here tile 3 stands at row 1,
    // column 1 with the vertical flag set. Code that wants the plain GID has to mask the flags
    // off.
    EXPECT_EQ(layerNamed(info, "decor")->_tiles[11], 3u | TILE_FLIP_VERTICAL);
    EXPECT_EQ(layerNamed(info, "decor")->_tiles[99], 5u);

    // Groups in file order, offsets in pixels, objects with the y axis turned upward.
    ASSERT_EQ(info->getObjectGroups().size(), 3);
    TMXObjectGroup* spawns = info->getObjectGroups().at(0);
    EXPECT_EQ(spawns->getGroupName(), "spawns");
    // The offset is already multiplied by the tile size: (32, 64) is 2 and 4 tiles of 16 pixels.
    EXPECT_TRUE(sameVec(spawns->getPositionOffset(), Vec2(32, 64)));
    EXPECT_EQ(spawns->getProperty("team").asString(), "red");
    // Asking a group for an unknown property yields a value of type NONE rather than an error.
    EXPECT_EQ(spawns->getProperty("absent").getType(), Value::Type::NONE);
    ValueMap hero = spawns->getObject("hero");
    EXPECT_EQ(hero.at("type").asString(), "player");
    EXPECT_FLOAT_EQ(hero.at("x").asFloat(), 42);
    // The map is 10 x 16 = 160 pixels high. Taking off the object's y of 20, the group's 64 and
    // the object's height of 16 leaves 60, the object's bottom edge measured upward from the
    // bottom of the map.
    EXPECT_FLOAT_EQ(hero.at("y").asFloat(), 160 - 20 - 64 - 16);
    EXPECT_EQ(hero.at("width").getType(), Value::Type::FLOAT);
    EXPECT_FLOAT_EQ(hero.at("height").asFloat(), 16);
    EXPECT_EQ(hero.at("hp").asString(), "12") << "the last object property keeps";
    // The entry is read with at(), so an object without a gid still has the key, holding no value.
    EXPECT_EQ(hero.at("gid").getType(), Value::Type::NONE);
    EXPECT_EQ(spawns->getObject("chest").at("gid").asString(), "3");
    // An unknown object name gives an empty map, which is how a caller recognises a miss.
    EXPECT_TRUE(spawns->getObject("nobody").empty());

    TMXObjectGroup* walls = info->getObjectGroups().at(1);
    // The points below are held by reference inside this map, so it needs a name that lives as
    // long as they are read.
    const ValueMap pitObject = walls->getObject("pit");
    const ValueVector& pit = pitObject.at("points").asValueVector();
    ASSERT_EQ(pit.size(), 3u);
    const int pitXY[3][2] = {{0, 0}, {32, 0}, {32, 32}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pit[i].asValueMap().at("x").asInt(), pitXY[i][0]);
        EXPECT_EQ(pit[i].asValueMap().at("y").asInt(), pitXY[i][1]);
    }
    // "0,0 16,8  4": two blanks give an empty point, a lone number one with x only.
    const ValueMap ropeObject = walls->getObject("rope");
    const ValueVector& rope = ropeObject.at("polylinePoints").asValueVector();
    // The size is asserted first because the lines below index up to element 3.
    ASSERT_EQ(rope.size(), 4u);
    EXPECT_EQ(rope[1].asValueMap().at("y").asInt(), 8);
    EXPECT_TRUE(rope[2].asValueMap().empty());
    EXPECT_EQ(rope[3].asValueMap().size(), 1u);
    EXPECT_EQ(rope[3].asValueMap().at("x").asInt(), 4);
    EXPECT_EQ(info->getObjectGroups().at(2)->getProperty("team").asString(), "blue");
}

// Every script-made map, against the cells the script wrote it from; hostile rows included.
TEST_F(TMXMapInfoTest, ScriptMadeMapsDecodeAsWritten)
{
    // The file maps each map name to an object of layer names, and each layer name to an array of
    // cells or to null.
    std::ifstream file(fixture("expected.json"));
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    rapidjson::Document expected;
    expected.Parse(text.str().c_str());
    ASSERT_FALSE(expected.HasParseError());
    // A lower bound on the number of maps keeps an empty or cut-off list from passing without
    // checking anything.
    ASSERT_GT(expected.MemberCount(), 25u);

    for (auto map = expected.MemberBegin(); map != expected.MemberEnd(); ++map) {
        const std::string name = map->name.GetString();
        // The trace adds the map's name, and below it the layer's, to a failure message; without
        // them a failure inside the loops would not say which map broke.
        SCOPED_TRACE(name);
        TMXMapInfo* info = TMXMapInfo::create(fixture(name));
        ASSERT_NE(info, nullptr);
        // The loop below visits just the layers that are expected, so this count is what catches a
        // surplus one. The cast is there because size() is signed.
        EXPECT_EQ(info->getLayers().size(), static_cast<ssize_t>(map->value.MemberCount()));
        for (auto row = map->value.MemberBegin(); row != map->value.MemberEnd(); ++row) {
            SCOPED_TRACE(row->name.GetString());
            TMXLayerInfo* layer = layerNamed(info, row->name.GetString());
            // A failed ASSERT leaves the whole test, so a missing layer also ends the checks of
            // the maps that follow.
            ASSERT_NE(layer, nullptr);
            // Null stands for a layer whose tile array must not exist at all, which cellsOf alone
            // could not tell from a layer with zero cells.
            if (row->value.IsNull()) {
                EXPECT_EQ(layer->_tiles, nullptr) << "no tile array";
                continue;
            }
            // The cells are read as unsigned numbers because the flip flags use the top bits of a
            // cell.
            std::vector<uint32_t> cells;
            for (const auto& cell : row->value.GetArray())
                cells.push_back(static_cast<uint32_t>(cell.GetUint()));
            EXPECT_EQ(cellsOf(layer), cells);
        }
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (name.rfind("grid-", 0) == 0) {
            // The file name carries the expected orientation; a grid map that names none of the
            // three others is taken as orthogonal.
            const int orientation = name.find("isometric") != std::string::npos   ? ISOMETRIC
                                    : name.find("staggered") != std::string::npos ? STAGGERED
                                    : name.find("hexagonal") != std::string::npos ? HEXAGONAL
                                                                                  : ORTHOGONAL;
            EXPECT_EQ(info->getOrientation(), orientation);
            ASSERT_EQ(info->getTilesets().size(), 1);
            // The grid maps share one tileset shape with unequal margin and spacing, so swapping
            // the two while reading would show.
            EXPECT_EQ(info->getTilesets().at(0)->_margin, 2);
            EXPECT_EQ(info->getTilesets().at(0)->_spacing, 1);
        }
    }
}

// What the editor writes and the reader cannot draw (refused.json, from the fixture script): every way in
// gives null, with one log line naming the file and the feature; never a map drawn half or garbled.
TEST_F(TMXMapInfoTest, UnsupportedFeaturesRefuseTheMapWithOneLine)
{
    std::ifstream file(fixture("refused.json"));
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    rapidjson::Document refused;
    refused.Parse(text.str().c_str());
    ASSERT_FALSE(refused.HasParseError());
    // At least four entries are required, so a shortened list cannot make the loop pass with
    // nothing checked.
    ASSERT_GE(refused.MemberCount(), 4u);
    for (auto map = refused.MemberBegin(); map != refused.MemberEnd(); ++map) {
        const std::string name = map->name.GetString();
        // The value is the exact wording of the feature in the log line, so changing the message
        // means changing refused.json as well.
        const std::string feature = map->value.GetString();
        SCOPED_TRACE(name);
        // A new capture for each map keeps the lines of one map out of the count of the next.
        test::LogCapture logs;
        // The three calls are the parser alone and the two map nodes built on it. Each must return
        // null, and each must log on its own.
        EXPECT_EQ(TMXMapInfo::create(fixture(name)), nullptr);
        EXPECT_EQ(TMXTiledMap::create(fixture(name)), nullptr);
        EXPECT_EQ(experimental::TMXTiledMap::create(fixture(name)), nullptr);
        const std::string line = "TMX: " + fixture(name) + ": " + feature + " is not supported; the map is not loaded";
        // The whole log is compared with three copies of one line, so a call that logs twice,
        // stays silent or adds another message fails.
        EXPECT_EQ(logs.lines(), std::vector<std::string>(3, line));
    }
    // The same maps given as text: named as map text.
    for (const char* name : {"grid-orthogonal-csv.tmx", "refused-infinite.tmx", "refused-hexagonal-y.tmx"}) {
        SCOPED_TRACE(name);
        std::ifstream in(fixture(name));
        std::stringstream xml;
        xml << in.rdbuf();
        test::LogCapture logs;
        // The text has no file name of its own, and the folder is passed only for resolving what
        // the map refers to.
        EXPECT_EQ(TMXTiledMap::createWithXML(xml.str(), fixture("")), nullptr);
        // Must be fatal, because the next line reads the first element.
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_EQ(logs.lines()[0].rfind("TMX: map text: ", 0), 0u) << logs.lines()[0];
    }
    // A hexagonal map staggered along x (the editor's default) still loads.
    std::ifstream in(fixture("refused-hexagonal-y.tmx"));
    // The refused map is edited in memory so that the stagger axis is the one thing that differs
    // between the refused and the accepted case.
    std::stringstream xml;
    xml << in.rdbuf();
    std::string alongX = xml.str();
    // 15 is the length of staggeraxis="y" with its quotes. The fixture has to contain exactly that
    // text: if find comes back empty-handed, replace throws.
    alongX.replace(alongX.find("staggeraxis=\"y\""), 15, "staggeraxis=\"x\"");
    TMXMapInfo* hexX = TMXMapInfo::createWithXML(alongX, fixture(""));
    ASSERT_NE(hexX, nullptr);
    // Counting the cells shows that the layer was decoded, not just that the map element was
    // accepted.
    EXPECT_EQ(cellsOf(layerNamed(hexX, "grid")).size(), 16u);
}

// The example maps of Debian's tile editor package, fetched into the build folder at test time: each
// loads with every layer's tiles, or is refused with one line; the refused ones are those of the four
// features, each met at least once.
TEST_F(TMXMapInfoTest, RealEditorExampleMapsLoadWholeOrAreRefusedWithOneLine)
{
    // The folder lies under the directory the test is run from, so the fetched maps stay out of
    // the source tree.
    const std::string folder = (std::filesystem::current_path() / "real-maps").string();
    // The quotes keep a build path with blanks in one shell argument.
    const std::string fetch = std::string(KITE_SOURCE_DIR) + "/tools/fetch_real_maps.sh '" + folder + "'";
    // Any nonzero status counts as not fetched, so a machine without network skips this test
    // instead of failing it.
    if (std::system(fetch.c_str()) != 0)
        GTEST_SKIP() << "Debian's tiled package could not be fetched (offline?): the real example maps are not "
                        "checked";
    // The fixed end of a refusal line. Together with the file name in front it frames the
    // feature's name, which is cut out below.
    const std::string refusal = " is not supported; the map is not loaded";
    std::set<std::string> featuresMet;
    int loaded = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder + "/examples")) {
        if (entry.path().extension() != ".tmx")
            continue;
        const std::string file = entry.path().string();
        SCOPED_TRACE(file);
        test::LogCapture logs;
        TMXMapInfo* info = TMXMapInfo::create(file);
        std::vector<std::string> refusals;
        // Other log lines are allowed here, unlike in the refusal test above, because these maps
        // are not under the tests' control; just those starting with the TMX prefix are counted.
        for (const std::string& line : logs.lines()) {
            if (line.rfind("TMX: ", 0) == 0)
                refusals.push_back(line);
        }
        if (!info) {
            ASSERT_EQ(refusals.size(), 1u) << "refused without a word";
            const std::string& line = refusals[0];
            const std::string head = "TMX: " + file + ": ";
            ASSERT_EQ(line.rfind(head, 0), 0u) << line;
            // The line must be longer than its two fixed parts. Otherwise the length computed
            // below, being unsigned, would wrap around to a huge number.
            ASSERT_GT(line.size(), head.size() + refusal.size());
            // Cuts out the middle: a line ending in "CSV tile data is not supported; the map is
            // not loaded" adds "CSV tile data". A line with another ending would add a garbled
            // name and fail the comparison after the loop.
            featuresMet.insert(line.substr(head.size(), line.size() - head.size() - refusal.size()));
            continue;
        }
        // A map that loads must not have logged a refusal as well.
        EXPECT_TRUE(refusals.empty());
        ++loaded;
        // Some examples hold objects only.
        EXPECT_FALSE(info->getLayers().empty() && info->getObjectGroups().empty());
        for (TMXLayerInfo* layer : info->getLayers())
            EXPECT_NE(layer->_tiles, nullptr) << layer->_name;
    }
    // Comparing whole sets works in both directions: a feature that never turned up fails, and so
    // does a refusal for any other reason.
    EXPECT_EQ(featuresMet, (std::set<std::string>{"CSV tile data", "a gzip-compressed map file",
                                                  "a hexagonal map staggered along y", "an infinite (chunked) map"}));
    // Guards against a reader that refuses nearly everything, which the checks inside the loop
    // would accept.
    EXPECT_GE(loaded, 15);
}

// Feeds in maps with broken parts and checks that the damage stays local: the parse still returns
// a map and the sound records around the damage are intact.
TEST_F(TMXMapInfoTest, HostileMapsKeepTheRestOfTheMap)
{
    // The self-naming TSX is read once, as the tileset it describes.
    TMXMapInfo* self = TMXMapInfo::create(fixture("hostile-self-tsx.tmx"));
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(self->getTilesets().size(), 1);
    EXPECT_EQ(self->getTilesets().at(0)->_name, "self");
    EXPECT_EQ(self->getTilesets().at(0)->_firstGid, 1u);

    TMXMapInfo* sizes = TMXMapInfo::create(fixture("hostile-sizes.tmx"));
    ASSERT_NE(sizes, nullptr);
    EXPECT_EQ(layerNamed(sizes, "opaque")->_opacity, 255) << "clamped, not wrapped";
    // The lower end is clamped like the upper one, so an opacity out of range ends at 0 or 255.
    EXPECT_EQ(layerNamed(sizes, "clear")->_opacity, 0);

    // Elements before their records: ignored, the layer after them reads as usual.
    TMXMapInfo* orphans = TMXMapInfo::create(fixture("hostile-orphans.tmx"));
    ASSERT_NE(orphans, nullptr);
    EXPECT_TRUE(orphans->getObjectGroups().empty());
    EXPECT_TRUE(orphans->getTileProperties().empty());
    // Exactly one property may remain. A property whose parent record is absent must not fall
    // through to the map.
    EXPECT_EQ(orphans->getProperties().size(), 1u);
    EXPECT_EQ(orphans->getProperties().at("kept").asString(), "yes");
    ASSERT_EQ(orphans->getTilesets().size(), 1);
    EXPECT_EQ(orphans->getTilesets().at(0)->_sourceImage, fixture("colors.png"));

    // Per-data encodings: the accumulated set is still reported.
    TMXMapInfo* mixed = TMXMapInfo::create(fixture("hostile-mixed.tmx"));
    ASSERT_NE(mixed, nullptr);
    // The attribute set belongs to the whole map and collects the encodings of all data elements,
    // so it cannot tell how one particular layer was stored.
    EXPECT_EQ(mixed->getLayerAttribs(),
              LAYER_ATTRIB_NONE | LAYER_ATTRIB_BASE64 | LAYER_ATTRIB_ZLIB | LAYER_ATTRIB_GZIP);
    // Once parsing is over, the text buffer is empty and the collecting flag is off, so no
    // characters of the last data element linger.
    EXPECT_TRUE(mixed->getCurrentString().empty());
    EXPECT_FALSE(mixed->isStoringCharacters());
}

TEST_F(TMXMapInfoTest, UnreadableInputGivesNull)
{
    EXPECT_EQ(TMXMapInfo::create(fixture("missing.tmx")), nullptr);
    EXPECT_EQ(TMXMapInfo::createWithXML("", ""), nullptr);
    // Malformed text is not a failure: what reaches the parser is used.
    TMXMapInfo* broken = TMXMapInfo::createWithXML("<map orientation=\"isometric\" width=\"3\"><layer", "");
    // Null is reserved for input that cannot be read at all, so callers get a partly filled
    // description from text that breaks off.
    ASSERT_NE(broken, nullptr);
}

TEST_F(TMXMapInfoTest, AttributesAndDefaults)
{
    // An orientation that is not known falls back to orthogonal.
    TMXMapInfo* odd = parseText(mapText("", "orientation=\"diagonal\""));
    EXPECT_EQ(odd->getOrientation(), ORTHOGONAL);
    TMXMapInfo* iso = parseText(mapText("", "orientation=\"isometric\""));
    EXPECT_EQ(iso->getOrientation(), ISOMETRIC);

    TMXMapInfo* info = parseText(
        mapText("<tileset firstgid=\"-5\" name=\"neg\" tilewidth=\"32\" tileheight=\"32\"/>"
                "<layer name=\"a\" width=\"2\" height=\"1\"/><layer name=\"b\" width=\"2\" height=\"1\" visible=\"0\" "
                "opacity=\"0.5\" x=\"1\" y=\"2\"/><layer name=\"c\" width=\"2\" height=\"1\" visible=\"false\"/>"));
    // A negative first GID becomes 0. Converted straight to unsigned, -5 would turn into
    // 4294967291 and shift every GID of the set.
    EXPECT_EQ(info->getTilesets().at(0)->_firstGid, 0u);
    // Layer "a" carries neither visible nor opacity, so this line and the next show the defaults:
    // shown and fully opaque.
    EXPECT_TRUE(layerNamed(info, "a")->_visible);
    EXPECT_EQ(layerNamed(info, "a")->_opacity, 255);
    EXPECT_EQ(layerNamed(info, "a")->_tiles, nullptr) << "no data, no array";
    EXPECT_FALSE(layerNamed(info, "b")->_visible);
    // 0.5 x 255 is 127.5, and the fraction is dropped.
    EXPECT_EQ(layerNamed(info, "b")->_opacity, 127);
    // A layer's offset stays in tiles as written, while an object group's is turned into pixels.
    EXPECT_TRUE(sameVec(layerNamed(info, "b")->_offset, Vec2(1, 2)));
    // The word "false" hides a layer just as 0 does.
    EXPECT_FALSE(layerNamed(info, "c")->_visible);

    // The example object of a 10x10 map of 32-pixel tiles.
    TMXMapInfo* objects = parseText(mapText("<objectgroup name=\"g\" x=\"1\" y=\"2\"><object name=\"o\" x=\"10\" "
                                            "y=\"20\" height=\"16\"><polygon points=\"0,0 32,0 32,32\"/>"
                                            "<property name=\"x\" value=\"replaced\"/></object></objectgroup>"));
    const ValueMap& object = objects->getObjectGroups().at(0)->getObjects().at(0).asValueMap();
    EXPECT_EQ(object.at("x").asString(), "replaced") << "object properties replace entries";
    // 320 - 20 - 64 - 16 = 220. The group's y of 2 counts as 2 tiles of 32 pixels, and replacing x
    // by a property leaves y alone.
    EXPECT_FLOAT_EQ(object.at("y").asFloat(), 320 - 20 - 64 - 16);
    const ValueVector& points = object.at("points").asValueVector();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].asValueMap().at("x").asInt(), 32 + 32) << "the group offset's integer part is added";
    // 32 + 64 = 96. A point's y is not turned upward the way the object's own y is, so it still
    // grows downward.
    EXPECT_EQ(points[2].asValueMap().at("y").asInt(), 32 + 64);
}

TEST_F(TMXMapInfoTest, XmlTilesFillCellsAndRestartPerLayer)
{
    // Layer "a" has room for two cells but gets three tile elements, and "b" gets one element for
    // two cells. 2147483652 is 2147483648 + 4, so its top bit is set over tile 4.
    TMXMapInfo* info = parseText(mapText(
        "<layer name=\"a\" width=\"2\" height=\"1\"><data compression=\"zlib\"><tile gid=\"1\"/><tile gid=\"2\"/>"
        "<tile gid=\"3\"/></data></layer><layer name=\"b\" width=\"2\" height=\"1\"><data>"
        "<tile gid=\"2147483652\"/></data></layer>"));
    EXPECT_EQ(cellsOf(layerNamed(info, "a")), (std::vector<uint32_t>{1, 2})) << "surplus ignored, compression too";
    // The cell that got no element stays 0, the value for no tile.
    EXPECT_EQ(cellsOf(layerNamed(info, "b")), (std::vector<uint32_t>{4u | TILE_FLIP_HORIZONTAL, 0}))
        << "starts again at 0; flag bits survive";
}

// Covers the three ways a tileset file and its image are found: beside the map file, under a given
// resource folder, and through the search paths.
TEST_F(TMXMapInfoTest, TsxFilesResolveAgainstTheMapOrTheResources)
{
    // A map file: the TSX beside the map, its image against the map's folder.
    TMXMapInfo* chain = TMXMapInfo::create(fixture("tsx-chain.tmx"));
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->getTilesets().size(), 4);
    const char* names[] = {"chain-a", "chain-b", "inline", "negative"};
    // The first GIDs come from the map's tileset elements. The last one is negative in the map and
    // ends at 0.
    const uint32_t firstGids[] = {1, 9, 17, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chain->getTilesets().at(i)->_name, names[i]);
        EXPECT_EQ(chain->getTilesets().at(i)->_firstGid, firstGids[i]) << names[i];
    }
    EXPECT_EQ(chain->getTilesets().at(1)->_sourceImage, fixture("spaced.png"));
    EXPECT_EQ(chain->getTilesets().at(1)->_margin, 2);

    // An external and an inline tileset follow each other on purpose, so that a first GID left
    // over from the external one would show in the second.
    const std::string text = mapText("<tileset firstgid=\"7\" source=\"tiles.tsx\"/>"
                                     "<tileset firstgid=\"30\" name=\"after\"><image source=\"x.png\"/></tileset>");
    // Text with a resource folder: both under it.
    TMXMapInfo* withResources = parseText(text, std::string(KITE_TEST_FIXTURES) + "/tilemaps");
    ASSERT_EQ(withResources->getTilesets().size(), 2);
    // The first GID is a matter of the map that uses the set, so 7 is taken from the referring
    // element.
    EXPECT_EQ(withResources->getTilesets().at(0)->_firstGid, 7u);
    EXPECT_EQ(withResources->getTilesets().at(0)->_sourceImage, fixture("colors.png"));
    EXPECT_EQ(withResources->getTilesets().at(1)->_firstGid, 30u) << "an inline tileset reads its own again";
    EXPECT_EQ(withResources->getTilesets().at(1)->_sourceImage, fixture("x.png"));

    // Text without one: "tiles.tsx" through the search paths, like the image.
    FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/tilemaps", true);
    TMXMapInfo* bare = parseText(text);
    ASSERT_EQ(bare->getTilesets().size(), 2);
    EXPECT_EQ(bare->getTilesets().at(0)->_name, "tiles");
    // With neither a map folder nor a resource folder there is nothing to put in front, so the
    // image name stays as written.
    EXPECT_EQ(bare->getTilesets().at(0)->_sourceImage, "colors.png");
    EXPECT_EQ(bare->getTilesets().at(1)->_sourceImage, "x.png");

    // A missing TSX: the tileset is missing, the parse goes on.
    TMXMapInfo* missing = parseText(mapText("<tileset firstgid=\"1\" source=\"nowhere.tsx\"/>"
                                            "<layer name=\"a\" width=\"1\" height=\"1\"/>"));
    // No half-filled record is left in the list, so the positions of later tilesets move up by
    // one.
    EXPECT_TRUE(missing->getTilesets().empty());
    EXPECT_EQ(missing->getLayers().size(), 1);
}

// Gives each kind of parent the same property twice, which shows both where a property lands and
// which duplicate wins. Map, layer and object group keep the first value, while a tile takes the
// last.
TEST_F(TMXMapInfoTest, PropertiesGoToTheirParents)
{
    TMXMapInfo* info = parseText(mapText(
        "<properties><property name=\"p\" value=\"1\"/><property name=\"p\" value=\"2\"/></properties>"
        "<tileset firstgid=\"5\" name=\"t\"><image source=\"a.png\"/><tile id=\"3\"><properties>"
        "<property name=\"k\" value=\"v\"/><property name=\"k\" value=\"w\"/></properties>"
        "<image source=\"per-tile.png\"/></tile></tileset>"
        "<layer name=\"l\" width=\"1\" height=\"1\"><properties><property name=\"q\" value=\"3\"/>"
        "<property name=\"q\" value=\"4\"/></properties></layer>"
        "<objectgroup name=\"g\"><properties><property name=\"r\" value=\"5\"/><property name=\"r\" value=\"6\"/>"
        "</properties></objectgroup>"));
    EXPECT_EQ(info->getProperties().at("p").asString(), "1");
    // The key is first GID 5 plus tile id 3.
    EXPECT_EQ(info->getTileProperties().at(8).asValueMap().at("k").asString(), "w");
    EXPECT_EQ(info->getTilesets().at(0)->_sourceImage, "per-tile.png") << "a per-tile image replaces the set's";
    EXPECT_EQ(layerNamed(info, "l")->getProperties().at("q").asString(), "3");
    EXPECT_EQ(info->getObjectGroups().at(0)->getProperty("r").asString(), "5");
}

// Works out tile rectangles without a map, on a tileset filled in by hand.
TEST(TMXTilesetInfoTest, RectanglesFollowMarginAndSpacing)
{
    TMXTilesetInfo tileset;
    tileset._firstGid = 10;
    tileset._tileSize = Size(32, 32);
    tileset._margin = 2;
    tileset._spacing = 1;
    // Only two columns of 32-pixel tiles with margin 2 and spacing 1 fit in 100 pixels. GID 13 is
    // tile 3 of the set, so it is row 1, column 1, and each coordinate is 2 + 1 x (32 + 1) = 35.
    tileset._imageSize = Size(100, 100);
    struct
    {
        uint32_t gid;
        Rect rect;
    } cases[] = {
        {10, Rect(2, 2, 32, 32)},
        {11, Rect(35, 2, 32, 32)},
        {13, Rect(35, 35, 32, 32)},
        {13u | TILE_FLIP_DIAGONAL | TILE_FLIP_HORIZONTAL, Rect(35, 35, 32, 32)},
    };
    // The flagged case must give the same rectangle as plain 13: flips affect drawing, not the
    // place in the image.
    for (const auto& c : cases)
        EXPECT_TRUE(sameRect(tileset.getRectForGID(c.gid), c.rect)) << c.gid;

    tileset._imageSize = Size(20, 20);
    EXPECT_TRUE(sameRect(tileset.getRectForGID(11), Rect(0, 0, 0, 0))) << "no column: an empty rectangle";
    tileset._tileSize = Size(0, 0);
    // With tile size and spacing both 0 a column has no width at all, so the number of columns
    // cannot be found by division.
    tileset._spacing = 0;
    EXPECT_TRUE(sameRect(tileset.getRectForGID(11), Rect(0, 0, 0, 0)));
}

} // namespace
