/*
 * Checks which font and text a TextBMFont gets from JSON, the binary container, an options table
 * and converted XML. Whether the font was really applied is judged by the height of the drawn
 * text, through a helper that the parameterized and the options-table tests share. The
 * options-table test also compares the labels left for fonts that can't be used, row by row. The
 * last tests cover what the XML conversion stores and the reader's registration.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Label.h"
#include "base/ObjectFactory.h"
#include "editor/TextBMFontReader.h"
#include "editor/WidgetOptions_generated.h"
#include "editor/layout/LayoutFixtures.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/PrintCase.h"
#include "ui/TextBMFont.h"

using kite::Size;
using kite::ui::TextBMFont;
using studio::TextBMFontReader;

namespace {

// Ends in a slash because it is used as a folder prefix. The macro is wrapped in std::string so
// that "+" joins strings and doesn't add to a pointer.
const std::string kFonts = std::string(KITE_TEST_FIXTURES) + "/fonts/";

// The fonts folder serves as the layout folder, and both it and the layout fixtures are searched
// for files. The layout folder is static, so TearDown resets it while the base fixture is still
// up.
class GlTextBMFontReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlTextBMFontReaderTest() : HeadlessDirectorFixture("bmfont-reader", 320, 240) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        studio::WidgetReader::setLayoutFolder(kFonts);
        kite::FileUtils::getInstance()->addSearchPath(kFonts);
        kite::FileUtils::getInstance()->addSearchPath(kite::test::layoutFixturePath(""));
    }
    void TearDown() override
    {
        studio::WidgetReader::setLayoutFolder("");
        HeadlessDirectorFixture::TearDown();
    }
    // Strings of the Label children only, in child order. These are the notes about unusable
    // fonts; the text field's own string isn't among them unless a child label holds it.
    static std::vector<std::string> labels(kite::Node* node)
    {
        std::vector<std::string> texts;
        for (kite::Node* child : node->getChildren())
            if (auto* label = dynamic_cast<kite::Label*>(child))
                texts.push_back(label->getString());
        return texts;
    }

    // The box font's lines are 20 points high; a label without a font file draws its text otherwise.
    static bool drawsWithBoxFont(TextBMFont* label)
    {
        // The plain label shows the same string without a font file. If it were also 20 high, the
        // height would say nothing about the font, so the expectation below fails the test in that
        // case.
        TextBMFont* plain = TextBMFont::create();
        plain->setString(label->getString());
        EXPECT_NE(plain->getVirtualRendererSize().height, 20);
        // Only the height is compared, since the width changes with the text.
        return label->getVirtualRendererSize().height == 20;
    }

    TextBMFontReader* reader = TextBMFontReader::getInstance();
};

// A row holds the record to read, the string expected and, in "font", whether the box font must be
// the one drawing it.
struct FontCase
{
    const char* name;
    bool container;
    const char* source;
    const char* text;
    bool font;
};

KITE_PRINT_CASE_BY_NAME(FontCase)

const FontCase kFontCases[] = {
    {"JsonFont", false, "font", "AB", true},
    {"ContainerFont", true, "font", "AB", true},
    {"JsonBare", false, "bare", "Text Label", false},
    {"JsonSpriteType", false, "sprite_type", "AB", false},
    {"ContainerSpriteType", true, "sprite_type", "AB", false},
    {"JsonNoPath", false, "no_path", "AB", false},
    {"ContainerNoPath", true, "no_path", "AB", false},
};

class GlTextBMFontReaderFormsTest : public GlTextBMFontReaderTest, public ::testing::WithParamInterface<FontCase>
{
};

// Only a local file with a path sets the font. A sprite resource type or a missing path still lets
// the text through: "AB" is shown, but not 20 points high.
TEST_P(GlTextBMFontReaderFormsTest, SetsALocalFontFileOnly)
{
    const FontCase& c = GetParam();
    TextBMFont* label = TextBMFont::create();
    if (c.container) {
        kite::test::ContainerCases cases("bmfont.csb");
        reader->setPropsFromBinary(label, &cases.loader, cases[c.source]);
    } else {
        kite::test::JsonCases cases("bmfont.json");
        reader->setPropsFromJsonDictionary(label, cases[c.source]);
    }
    EXPECT_EQ(label->getString(), c.text);
    EXPECT_EQ(drawsWithBoxFont(label), c.font);
}

INSTANTIATE_TEST_SUITE_P(GlForms, GlTextBMFontReaderFormsTest, ::testing::ValuesIn(kFontCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlTextBMFontReaderTest, OptionsTableFontsAndTheirLabels)
{
    struct Row
    {
        const char* file;
        // Labels expected on the created node; an empty list means the reader must add none.
        std::vector<std::string> labels;
        bool font;
    };
    const Row rows[] = {
        {"bmfont_found.bin", {}, true},
        {"bmfont_missing.bin", {"nothere.fnt missed"}, false},
        // Another resource type: the path and one blank.
        {"bmfont_frame.bin", {"boxes.fnt "}, false},
        {"bmfont_broken.bin", {"sheet.plist has problem"}, false},
        // Without a font table the widget keeps its font and no label is added.
        {"bmfont_no_file.bin", {}, false},
    };
    for (const Row& row : rows) {
        // Names the options file in any failure below, as the rows share the same checks.
        SCOPED_TRACE(row.file);
        kite::test::OptionsTable<kite::nodetree::TextBMFontOptions> table(row.file);
        auto* label = dynamic_cast<TextBMFont*>(reader->createNodeWithFlatBuffers(table.table()));
        // A failed assertion leaves the whole test, so later rows don't run.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(labels(label), row.labels);
        EXPECT_TRUE(label->isIgnoreContentAdaptWithSize());
        EXPECT_EQ(drawsWithBoxFont(label), row.font);
    }
}

// The conversion stores "Fnt Text Label" when the element gives no text, unlike the "Text Label"
// that JSON falls back to. Building a node from the same table then shows that the font loads
// without a note.
TEST_F(GlTextBMFontReaderTest, XmlStoresALocalFileAndTheDefaultText)
{
    kite::test::ConvertedXml converted("bmfont.xml", reader);
    const auto* options = reinterpret_cast<const kite::nodetree::TextBMFontOptions*>(converted.table());
    ASSERT_NE(options->fileNameData(), nullptr);
    EXPECT_EQ(options->fileNameData()->resourceType(), 0);
    ASSERT_NE(options->text(), nullptr);
    EXPECT_EQ(options->text()->str(), "Fnt Text Label");
    auto* label = dynamic_cast<TextBMFont*>(reader->createNodeWithFlatBuffers(converted.table()));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getName(), "fnt");
    EXPECT_TRUE(labels(label).empty());
}

// Pointer equality: the factory returns the shared instance, not another reader.
TEST_F(GlTextBMFontReaderTest, IsRegisteredByName)
{
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("TextBMFontReader"), reader);
}

} // namespace
