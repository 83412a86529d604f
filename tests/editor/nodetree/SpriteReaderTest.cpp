/*
 * Tests the sprite reader in three stages: XML element to options table, table to sprite, and
 * sprite to pixels. Conversion cases start from XML, while the picture, blend and colour cases
 * build their tables directly and so control single fields. The tests touch state shared by the
 * whole process, namely the sprite frame cache and the converter's texture list and simulator
 * flag. The fixtures clear or restore it, which keeps a case from depending on the one before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "base/ObjectFactory.h"
#include "editor/FlatBuffersSerialize.h"
#include "editor/NodeOptions_generated.h"
#include "editor/SpriteReader.h"
#include "editor/nodetree/NodeReaderFixtures.h"
#include "platform/FileUtils.h"
#include "support/PrintCase.h"

using kite::BlendFunc;
using kite::Sprite;
using kite::Vec2;
using kite::test::BuiltOptions;
using kite::test::XmlOptions;
using studio::FlatBuffersSerialize;
using studio::SpriteReader;
namespace nt = kite::nodetree;

namespace {

class GlSpriteReaderTest : public kite::test::NodeReaderDirectorFixture
{
protected:
    GlSpriteReaderTest() : NodeReaderDirectorFixture("sprite-reader", 96, 48) {}
    void TearDown() override
    {
        // Frames and texture names live in singletons that outlast the fixture. Without this, the
        // sheet loaded by a picture case would still be cached in later tests.
        kite::SpriteFrameCache::getInstance()->removeSpriteFrames();
        FlatBuffersSerialize::getInstance()->textureList.clear();
        NodeReaderDirectorFixture::TearDown();
    }

    // An options table naming one picture, with the common table's colour given and every other
    // field absent.
    const flatbuffers::Table* table(BuiltOptions& built, const std::string& path, const std::string& plist, int type,
                                    const nt::BlendFunc* blend, const nt::Color& color, uint8_t alpha = 255)
    {
        // A FlatBufferBuilder cannot start a table or string while another table is open. Hence
        // the order: the file entry is complete before the common table is begun, and that one is
        // finished before the sprite's own table is created.
        auto& b = built.builder;
        const auto file = nt::CreateResourceDataDirect(b, path.c_str(), plist.c_str(), type);
        nt::WidgetOptionsBuilder common(b);
        // Structs are copied into the table, so the colour needs to live no longer than this call.
        common.add_color(&color);
        common.add_alpha(alpha);
        const auto nodeOptions = common.Finish();
        // A null blend leaves the field out, which the reader sees as no blend function given.
        return built.finish(nt::CreateSpriteOptions(b, nodeOptions, file, blend));
    }

    SpriteReader* reader = SpriteReader::getInstance();
    const nt::Color white{255, 255, 255, 255};
};

// ---- conversion ---------------------------------------------------------------------------------

struct ConversionCase
{
    const char* name;
    const char* children;
    // Normal and Default give 0. The other cases give 1, also the one whose element has no Type at
    // all.
    int type;
    // Src and Dst fall back separately: Src="770" on its own gives (770, 771), taking 771 from the
    // default pair (1, 771).
    int src;
    int dst;
    // The sheet that joins the converter's list, or null.
    const char* sheet;
};

KITE_PRINT_CASE_BY_NAME(ConversionCase)

const ConversionCase kConversionCases[] = {
    // The editor's default blend function is written even when the element names none.
    {"NormalFileDefaultBlend", R"(<FileData Type="Normal" Path="a.png" />)", 0, 1, 771, nullptr},
    {"DefaultFile", R"(<FileData Type="Default" Path="a.png" />)", 0, 1, 771, nullptr},
    {"SheetFrame", R"(<FileData Type="MarkedSubImage" Path="f.png" Plist="s.plist" />)", 1, 1, 771, "s.plist"},
    {"OtherTypeIsAFrame", R"(<FileData Type="PlistSubImage" Path="f.png" Plist="t.plist" />)", 1, 1, 771, "t.plist"},
    {"BlendGiven", R"(<FileData Path="a.png" /><BlendFunc Src="770" Dst="1" />)", 1, 770, 1, ""},
    {"BlendHalfGiven", R"(<FileData Type="Normal" Path="a.png" /><BlendFunc Src="770" />)", 0, 770, 771, nullptr},
};

// The base fixture already is a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class GlSpriteReaderConversionTest : public GlSpriteReaderTest, public ::testing::WithParamInterface<ConversionCase>
{
protected:
    // A simulator load earlier in the process leaves the converter in simulator mode, where a sheet
    // frame reads as a local file: these cases are the exported form's.
    void SetUp() override
    {
        GlSpriteReaderTest::SetUp();
        // The old mode is kept and put back in TearDown, so tests that run later find the
        // converter as it was.
        _savedSimulator = FlatBuffersSerialize::getInstance()->isSimulator;
        FlatBuffersSerialize::getInstance()->isSimulator = false;
    }
    void TearDown() override
    {
        FlatBuffersSerialize::getInstance()->isSimulator = _savedSimulator;
        GlSpriteReaderTest::TearDown();
    }

private:
    bool _savedSimulator = false;
};

TEST_P(GlSpriteReaderConversionTest, Converts)
{
    const ConversionCase& c = GetParam();
    auto* serialize = FlatBuffersSerialize::getInstance();
    // Conversion appends to this list, so it has to be empty beforehand for the size check below
    // to count this element's sheet alone.
    serialize->textureList.clear();
    const std::string xml = std::string(R"(<AbstractNodeData Name="s">)") + c.children + "</AbstractNodeData>";
    XmlOptions converted(xml.c_str(), reader);
    const auto* options = converted.as<nt::SpriteOptions>();
    ASSERT_NE(options->nodeOptions(), nullptr);
    EXPECT_EQ(options->nodeOptions()->name()->str(), "s");
    ASSERT_NE(options->fileNameData(), nullptr);
    EXPECT_EQ(options->fileNameData()->resourceType(), c.type);
    ASSERT_NE(options->blendFunc(), nullptr);
    EXPECT_EQ(options->blendFunc()->src(), c.src);
    EXPECT_EQ(options->blendFunc()->dst(), c.dst);
    // A frame's sheet becomes one of the textures the file loads first.
    EXPECT_EQ(serialize->textureList.size(), c.sheet ? 1u : 0u);
    // Read without a null check: the sheet's name is written even for a plain file, as an empty
    // string.
    EXPECT_EQ(options->fileNameData()->plistFile()->str(), c.sheet ? c.sheet : "");
}

INSTANTIATE_TEST_SUITE_P(GlCases, GlSpriteReaderConversionTest, ::testing::ValuesIn(kConversionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- options table → sprite ---------------------------------------------------------------------

TEST_F(GlSpriteReaderTest, MissingPictureLeavesAnEmptySpriteWithALabel)
{
    XmlOptions converted(R"(<AbstractNodeData Name="lost" Tag="9">
                              <Position X="12" Y="7" />
                              <FileData Type="Normal" Path="nowhere/lost.png" />
                            </AbstractNodeData>)",
                         reader);
    auto* sprite = dynamic_cast<Sprite*>(reader->createNodeWithFlatBuffers(converted.table()));
    ASSERT_NE(sprite, nullptr);
    // A fresh sprite's texture is the yardstick for "no picture", so the check holds whether that
    // is null or some default texture.
    EXPECT_EQ(sprite->getTexture(), Sprite::create()->getTexture());
    EXPECT_EQ(sprite->getName(), "lost");
    EXPECT_EQ(sprite->getTag(), 9);
    EXPECT_FLOAT_EQ(sprite->getPosition().x, 12.0f);
    EXPECT_FLOAT_EQ(sprite->getPosition().y, 7.0f);
    EXPECT_EQ(labelTexts(sprite), std::vector<std::string>{"nowhere/lost.png missed"});
}

struct PictureCase
{
    const char* name;
    const char* path;
    const char* plist;
    // 0 loads the path as a file and 1 looks it up as a frame. With 2 the picture is not set,
    // although the same path works as type 0.
    int type;
    // Whether a picture or frame is set; otherwise the one label's text.
    bool found;
    // Must be set in each row with found false, because it is made into a std::string; rows with
    // found true return before it is read.
    const char* label;
};

KITE_PRINT_CASE_BY_NAME(PictureCase)

const PictureCase kPictureCases[] = {
    {"File", "tilemaps/colors.png", "", 0, true, nullptr},
    {"CachedFrame", "bag_item.png", "layout/ui/bag.plist", 1, true, nullptr},
    // The sheet and its texture exist but the frame was never loaded: the label has no name.
    {"UncachedFrameOfAWholeSheet", "nothing.png", "layout/sheet.plist", 1, false, " missed"},
    {"SheetMissing", "nothing.png", "layout/none.plist", 1, false, "layout/none.plist missed"},
    {"SheetTextureMissing", "nothing.png", "layout/sheet_lost.plist", 1, false, "lost.png missed"},
    {"UnknownType", "tilemaps/colors.png", "", 2, false, " missed"},
};

class GlSpriteReaderPictureTest : public GlSpriteReaderTest, public ::testing::WithParamInterface<PictureCase>
{
};

TEST_P(GlSpriteReaderPictureTest, SetsThePictureOrLabelsTheGap)
{
    const PictureCase& c = GetParam();
    // Sheets name their textures beside them; the cached one is loaded as a file's textures are.
    kite::FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/layout/");
    // Has to run before the reader does: CachedFrame is found through the frame cache, and
    // UncachedFrameOfAWholeSheet shows that an existing sheet on disk is not enough.
    kite::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("layout/ui/bag.plist");
    BuiltOptions built;
    auto* sprite =
        dynamic_cast<Sprite*>(reader->createNodeWithFlatBuffers(table(built, c.path, c.plist, c.type, nullptr, white)));
    ASSERT_NE(sprite, nullptr);
    const std::vector<std::string> labels = labelTexts(sprite);
    if (c.found) {
        EXPECT_TRUE(labels.empty());
        // An absent label is not proof enough, so the texture must also differ from a blank
        // sprite's and the size must be above zero.
        EXPECT_NE(sprite->getTexture(), Sprite::create()->getTexture());
        EXPECT_GT(sprite->getContentSize().width, 0.0f);
        return;
    }
    EXPECT_EQ(labels, std::vector<std::string>{c.label});
}

INSTANTIATE_TEST_SUITE_P(GlCases, GlSpriteReaderPictureTest, ::testing::ValuesIn(kPictureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A missing picture, so that no new texture chooses a blend function of its own.
TEST_F(GlSpriteReaderTest, BlendFunctionIsSetWhenTheTableHasOne)
{
    const nt::BlendFunc editorDefault(1, 771);
    BuiltOptions given;
    Sprite* sprite = Sprite::create();
    // Starting from a blend function other than the table's makes both results visible: here (1,
    // 771) has to replace it, and in the second half it has to survive.
    sprite->setBlendFunc(BlendFunc::ADDITIVE);
    // Calls the property step directly, since createNodeWithFlatBuffers would give no chance to
    // set a blend function first.
    reader->setPropsWithFlatBuffers(sprite, table(given, "nowhere.png", "", 0, &editorDefault, white));
    EXPECT_EQ(sprite->getBlendFunc().src, 1u);
    EXPECT_EQ(sprite->getBlendFunc().dst, 771u);

    // Without one the sprite keeps its own.
    BuiltOptions absent;
    Sprite* other = Sprite::create();
    other->setBlendFunc(BlendFunc::ADDITIVE);
    reader->setPropsWithFlatBuffers(other, table(absent, "nowhere.png", "", 0, nullptr, white));
    EXPECT_EQ(other->getBlendFunc().src, BlendFunc::ADDITIVE.src);
    EXPECT_EQ(other->getBlendFunc().dst, BlendFunc::ADDITIVE.dst);
}

struct ColourCase
{
    const char* name;
    // The order is alpha, red, green, blue: Color(255, 10, 20, 30) is opaque and tints to (10, 20,
    // 30).
    nt::Color color;
    // The separate alpha field of the common table. With a colour alpha of 128 the opacity is 128
    // whether this is 255 or 200; with a colour alpha of 255 a value of 200 here gives 200.
    uint8_t alpha;
    int opacity;
    kite::Color3B rgb;
};

KITE_PRINT_CASE_BY_NAME(ColourCase)

const ColourCase kColourCases[] = {
    // A sprite's opacity follows the colour's alpha byte.
    {"ColourAlpha", nt::Color(128, 255, 255, 255), 255, 128, kite::Color3B(255, 255, 255)},
    {"ColourAlphaOverAlphaField", nt::Color(128, 255, 255, 255), 200, 128, kite::Color3B(255, 255, 255)},
    {"AlphaFieldOnly", nt::Color(255, 255, 255, 255), 200, 200, kite::Color3B(255, 255, 255)},
    {"Tint", nt::Color(255, 10, 20, 30), 255, 255, kite::Color3B(10, 20, 30)},
};

class GlSpriteReaderColourTest : public GlSpriteReaderTest, public ::testing::WithParamInterface<ColourCase>
{
};

TEST_P(GlSpriteReaderColourTest, Applies)
{
    const ColourCase& c = GetParam();
    BuiltOptions built;
    auto* sprite = dynamic_cast<Sprite*>(
        reader->createNodeWithFlatBuffers(table(built, "tilemaps/colors.png", "", 0, nullptr, c.color, c.alpha)));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getOpacity(), c.opacity);
    EXPECT_EQ(sprite->getColor(), c.rgb);
}

INSTANTIATE_TEST_SUITE_P(GlCases, GlSpriteReaderColourTest, ::testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlSpriteReaderTest, TableWithoutCommonOptionsStillSetsThePicture)
{
    BuiltOptions built;
    auto& b = built.builder;
    const auto file = nt::CreateResourceDataDirect(b, "tilemaps/colors.png", "", 0);
    nt::SpriteOptionsBuilder options(b);
    // The picture is the only field set, so the common options and the blend function are both
    // absent and the reader has to do without them.
    options.add_fileNameData(file);
    auto* sprite = dynamic_cast<Sprite*>(reader->createNodeWithFlatBuffers(built.finish(options.Finish())));
    ASSERT_NE(sprite, nullptr);
    // With no size in the table the sprite takes the width of colors.png itself.
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 64.0f);
    // Likewise nothing sets the opacity, so it remains at full.
    EXPECT_EQ(sprite->getOpacity(), 255);
}

// The picture, its colour's alpha and the flip from the editor's element, drawn. colors.png is
// 64 x 32: red, green, blue, yellow along its top row.
TEST_F(GlSpriteReaderTest, ConvertedElementDraws)
{
    // With its anchor at (0, 0) the sprite's lower left corner sits at (4, 8), so it covers x from
    // 4 to 68 and y from 8 to 40.
    XmlOptions converted(R"(<AbstractNodeData Name="pic" FlipX="True">
                              <Size X="64" Y="32" />
                              <Position X="4" Y="8" />
                              <AnchorPoint ScaleX="0" ScaleY="0" />
                              <CColor A="128" R="255" G="255" B="255" />
                              <FileData Type="Normal" Path="tilemaps/colors.png" />
                            </AbstractNodeData>)",
                         reader);
    const std::vector<unsigned char> pixels = draw(reader->createNodeWithFlatBuffers(converted.table()));
    // Alpha 128 over black turns 255 into about 128; the margin of 8 accepts 120 to 136 and so
    // absorbs rounding in blending.
    const auto near = [](int value, int expected) { return value >= expected - 8 && value <= expected + 8; };
    // Flipped: red is drawn at the right end of the top row, yellow at the left, at half strength.
    const std::vector<unsigned char> right = at(pixels, 4 + 56, 8 + 24);
    EXPECT_TRUE(near(right[0], 128) && right[1] == 0 && right[2] == 0)
        << int(right[0]) << " " << int(right[1]) << " " << int(right[2]);
    // Column 8 maps to 55, inside the yellow quarter (48 to 63), so red and green both come out at
    // half strength.
    const std::vector<unsigned char> left = at(pixels, 4 + 8, 8 + 24);
    EXPECT_TRUE(near(left[0], 128) && near(left[1], 128) && left[2] == 0)
        << int(left[0]) << " " << int(left[1]) << " " << int(left[2]);
    // Outside the sprite the frame stays black.
    EXPECT_EQ(at(pixels, 80, 44)[0], 0);
}

TEST(SpriteReaderRegistryTest, IsFoundByName)
{
    // Compares with the singleton, so the registered creator must return that same reader.
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("SpriteReader"), SpriteReader::getInstance());
}

} // namespace
