/*
 * Checks that the atlas reader gives a TextAtlas its text and character map from JSON, the binary
 * container, an options table and converted XML. The parameterized test reads a record into a new
 * atlas and compares the string and its drawn size, which stay empty when the map is incomplete.
 * The other tests look at the converted table itself, at the label a missing image leaves, and at
 * what a table without a map leaves alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Label.h"
#include "base/ObjectFactory.h"
#include "editor/FlatBuffersSerialize.h"
#include "editor/TextAtlasReader.h"
#include "editor/WidgetOptions_generated.h"
#include "editor/layout/LayoutFixtures.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/PrintCase.h"
#include "ui/TextAtlas.h"

using kite::Size;
using kite::ui::TextAtlas;
using studio::TextAtlasReader;

namespace {

// SetUp points the shared layout folder at the fixtures once the base fixture is up, and TearDown
// empties it again before the base goes, because the setting is static and would carry over to the
// next test.
class GlTextAtlasReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlTextAtlasReaderTest() : HeadlessDirectorFixture("text-atlas-reader", 320, 240) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        studio::WidgetReader::setLayoutFolder(kite::test::layoutFixturePath(""));
        kite::FileUtils::getInstance()->addSearchPath(kite::test::layoutFixturePath(""));
    }
    void TearDown() override
    {
        studio::WidgetReader::setLayoutFolder("");
        HeadlessDirectorFixture::TearDown();
    }
    // Gives the strings of the direct Label children in child order and passes over other nodes.
    // Tests use it to find the note a reader adds for a file it can't load; an empty list means no
    // such note.
    static std::vector<std::string> labels(kite::Node* node)
    {
        std::vector<std::string> texts;
        for (kite::Node* child : node->getChildren())
            if (auto* label = dynamic_cast<kite::Label*>(child))
                texts.push_back(label->getString());
        return texts;
    }

    TextAtlasReader* reader = TextAtlasReader::getInstance();
};

// A row names the record and the form to read it from, then the string and drawn size expected.
struct AtlasCase
{
    const char* name;
    bool container;
    const char* source;
    // The text shown and the size its cells give; empty and 0 by 0 without a char map.
    const char* text;
    // Characters times cell width, by cell height: "12345678" in 24 by 32 cells gives 192 by 32,
    // and "12" in cells 20 wide gives 40 by 32.
    Size rendered;
};

KITE_PRINT_CASE_BY_NAME(AtlasCase)

const AtlasCase kAtlasCases[] = {
    {"JsonDefaults", false, "defaults", "12345678", Size(8 * 24, 32)},
    // An old binary atlas without cell sizes uses the cells JSON does.
    {"JsonNoCells", false, "no_cells", "123", Size(3 * 24, 32)},
    {"ContainerNoCells", true, "no_cells", "123", Size(3 * 24, 32)},
    {"JsonFraction", false, "fraction", "12", Size(2 * 20, 32)},
    {"ContainerFraction", true, "fraction", "12", Size(2 * 20, 32)},
    {"JsonSpriteType", false, "sprite_type", "", Size::ZERO},
    {"ContainerSpriteType", true, "sprite_type", "", Size::ZERO},
    {"JsonNoPath", false, "no_path", "", Size::ZERO},
    {"ContainerNoPath", true, "no_path", "", Size::ZERO},
    {"JsonNoStart", false, "no_start", "", Size::ZERO},
    {"ContainerNoStart", true, "no_start", "", Size::ZERO},
};

class GlTextAtlasReaderFormsTest : public GlTextAtlasReaderTest, public ::testing::WithParamInterface<AtlasCase>
{
};

// The atlas starts without a map, so a record with a missing path or start character, or with a
// sprite resource type, must leave it at "" and 0 by 0 in both forms. "no_cells" still draws:
// "123" comes out 72 by 32.
TEST_P(GlTextAtlasReaderFormsTest, SetsTheCharMapOnlyWhenComplete)
{
    const AtlasCase& c = GetParam();
    TextAtlas* atlas = TextAtlas::create();
    if (c.container) {
        kite::test::ContainerCases cases("atlas.csb");
        reader->setPropsFromBinary(atlas, &cases.loader, cases[c.source]);
    } else {
        kite::test::JsonCases cases("atlas.json");
        reader->setPropsFromJsonDictionary(atlas, cases[c.source]);
    }
    EXPECT_EQ(atlas->getString(), c.text);
    // This is the size of the drawn text, not the widget's content size, so the common size keys
    // don't blur the result.
    EXPECT_EQ(atlas->getVirtualRendererSize(), c.rendered);
}

INSTANTIATE_TEST_SUITE_P(GlForms, GlTextAtlasReaderFormsTest, ::testing::ValuesIn(kAtlasCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlTextAtlasReaderTest, XmlCharMapIsALocalFileAndTheWidgetTakesItsTextSize)
{
    auto* serializer = studio::FlatBuffersSerialize::getInstance();
    // The serializer is a shared instance whose list may already hold entries, so the count is
    // taken before the conversion and compared after it. An equal count shows that the character
    // map was not added as a sprite sheet.
    const size_t sheets = serializer->textureList.size();
    kite::test::ConvertedXml converted("atlas.xml", reader);
    EXPECT_EQ(serializer->textureList.size(), sheets);
    const auto* options = reinterpret_cast<const kite::nodetree::TextAtlasOptions*>(converted.table());
    ASSERT_NE(options->charMapFileData(), nullptr);
    EXPECT_EQ(options->charMapFileData()->resourceType(), 0);

    auto* atlas = dynamic_cast<TextAtlas*>(reader->createNodeWithFlatBuffers(converted.table()));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getString(), "42");
    EXPECT_EQ(atlas->getName(), "score");
    EXPECT_TRUE(atlas->isIgnoreContentAdaptWithSize());
    // Two characters, "42", in cells 24 wide: 48 by 32.
    EXPECT_EQ(atlas->getContentSize(), Size(2 * 24, 32));
    EXPECT_TRUE(labels(atlas).empty());
}

// Looks only at the stored table and creates no widget. Absent flatbuffer strings read as null,
// hence the assertion before the string is used.
TEST_F(GlTextAtlasReaderTest, XmlWithoutTextOrCellsStoresTheDigitsAndNoCells)
{
    kite::test::ConvertedXml converted("atlas_bare.xml", reader);
    const auto* options = reinterpret_cast<const kite::nodetree::TextAtlasOptions*>(converted.table());
    ASSERT_NE(options->stringValue(), nullptr);
    EXPECT_EQ(options->stringValue()->str(), "0123456789");
    EXPECT_EQ(options->itemWidth(), 0);
    EXPECT_EQ(options->itemHeight(), 0);
}

// First the table names an image that can't be found: the atlas is still created, stays empty and
// carries the note as a child label.
TEST_F(GlTextAtlasReaderTest, OptionsTableCharMapMissingOrAbsent)
{
    kite::test::OptionsTable<kite::nodetree::TextAtlasOptions> missing("atlas_missing.bin");
    kite::Node* node = reader->createNodeWithFlatBuffers(missing.table());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(labels(node), std::vector<std::string>{"nothere.png missed"});
    EXPECT_EQ(static_cast<TextAtlas*>(node)->getString(), "");

    // Without a char-map table the widget keeps its own, and no label is added.
    kite::test::OptionsTable<kite::nodetree::TextAtlasOptions> absent("atlas_no_resource.bin");
    TextAtlas* atlas = TextAtlas::create();
    // Gives the atlas a map and text beforehand; on a new one, "kept" and "never set" would look
    // the same.
    atlas->setProperty("7", kite::test::layoutFixturePath("digits.png"), 24, 32, "0");
    reader->setPropsWithFlatBuffers(atlas, absent.table());
    EXPECT_EQ(atlas->getString(), "7");
    EXPECT_TRUE(labels(atlas).empty());
}

// The registered object must be the shared reader instance itself, as the comparison is by
// pointer.
TEST_F(GlTextAtlasReaderTest, IsRegisteredByName)
{
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("TextAtlasReader"), reader);
}

} // namespace
