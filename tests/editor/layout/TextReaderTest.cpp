/*
 * Checks what the text reader sets on a Text, and what it leaves, for JSON, the binary container,
 * an options table and converted XML. The parameterized test starts from a text with a known area,
 * reads one record and compares string, font, area and alignment with the row, using a second,
 * untouched text for values that should stay. The later tests cover missing fonts, glyph colour
 * against node colour, custom sizes, the defaults the XML conversion stores, and the registration.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Label.h"
#include "base/ObjectFactory.h"
#include "editor/TextReader.h"
#include "editor/WidgetOptions_generated.h"
#include "editor/layout/LayoutFixtures.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/PrintCase.h"
#include "ui/Text.h"

using kite::Size;
using kite::ui::Text;
using studio::TextReader;

namespace {

// The system's DejaVu folder stands in for the layout's folder, so a font "beside the layout" exists.
const std::string kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// The layout folder is a static setting shared by the readers. It points at the fonts only between
// the base fixture's SetUp and TearDown, and is emptied so that the next test starts without it.
class GlTextReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlTextReaderTest() : HeadlessDirectorFixture("text-reader", 320, 240) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        studio::WidgetReader::setLayoutFolder(kFontFolder);
    }
    void TearDown() override
    {
        studio::WidgetReader::setLayoutFolder("");
        HeadlessDirectorFixture::TearDown();
    }
    // Collects the strings of direct Label children in order, skipping other nodes, so that a test
    // can see the note left for a missing font.
    static std::vector<std::string> labels(kite::Node* node)
    {
        std::vector<std::string> texts;
        for (kite::Node* child : node->getChildren())
            if (auto* label = dynamic_cast<kite::Label*>(child))
                texts.push_back(label->getString());
        return texts;
    }
    // A text with an area of its own, to see which forms keep it.
    static Text* preparedText()
    {
        Text* text = Text::create();
        // The two sides differ, so a reader that writes only one is visible: after a width of 100
        // alone, the area must be 100 by 40.
        text->setTextAreaSize(Size(30, 40));
        return text;
    }

    TextReader* reader = TextReader::getInstance();
};

// Doesn't skip the check: the value is then expected to equal that of a new text.
constexpr int kSkip = -1;
// The font a new text has.
const char* const kOwnFont = "<own>";

// One record in one form, with the text expected from it. The markers kSkip and kOwnFont stand for
// a new text's values, whereas the area is always written out, since it starts at 30 by 40 and not
// at the widget's default.
struct TextCase
{
    const char* name;
    bool container;
    const char* source;
    const char* text;
    int fontSize;
    std::string fontName;
    Size area;
    // Kept as numbers, so the test casts the widget's enum values to int before comparing.
    int hAlignment;
    int vAlignment;
};

KITE_PRINT_CASE_BY_NAME(TextCase)

const TextCase kTextCases[] = {
    // An empty font name stays empty: the layout's folder is no font.
    {"JsonBare", false, "bare", "Text Label", 20, "", Size(30, 40), kSkip, kSkip},
    // JSON sets the area only with both keys; the binary form sets the width alone.
    {"JsonAreaWidth", false, "area_width", "hi", 20, "", Size(30, 40), kSkip, kSkip},
    {"ContainerAreaWidth", true, "area_width", "hi", kSkip, kOwnFont, Size(100, 40), kSkip, kSkip},
    {"JsonFull", false, "full", "Hello", 30, kFontFolder + "DejaVuSans.ttf", Size(100, 50), 2, 1},
    {"ContainerFull", true, "full", "Hello", 30, kFontFolder + "DejaVuSans.ttf", Size(100, 50), 2, 1},
    {"JsonSystemFont", false, "system_font", "Text Label", 20, "NoSuchFont", Size(30, 40), kSkip, kSkip},
    {"ContainerSystemFont", true, "system_font", "", kSkip, "NoSuchFont", Size(30, 40), kSkip, kSkip},
};

class GlTextReaderFormsTest : public GlTextReaderTest, public ::testing::WithParamInterface<TextCase>
{
};

// "full" gives the same result in both forms, down to the font's full path. They part when keys
// are missing: for "system_font" JSON fills in "Text Label" and size 20, while the container
// leaves the string empty and the size as it was.
TEST_P(GlTextReaderFormsTest, ReadsTheTextKeysOfEachForm)
{
    const TextCase& c = GetParam();
    Text* text = preparedText();
    // Created without an area and never read into; it serves only as the source of default font
    // and alignment values.
    const Text* fresh = Text::create();
    if (c.container) {
        kite::test::ContainerCases cases("text.csb");
        reader->setPropsFromBinary(text, &cases.loader, cases[c.source]);
    } else {
        kite::test::JsonCases cases("text.json");
        reader->setPropsFromJsonDictionary(text, cases[c.source]);
    }
    EXPECT_EQ(text->getString(), c.text);
    EXPECT_EQ(text->getFontSize(), c.fontSize == kSkip ? fresh->getFontSize() : c.fontSize);
    // fontName is a std::string, so this matches the marker's characters, not its address.
    EXPECT_EQ(text->getFontName(), c.fontName == kOwnFont ? fresh->getFontName() : c.fontName);
    EXPECT_EQ(text->getTextAreaSize(), c.area);
    EXPECT_EQ(static_cast<int>(text->getTextHorizontalAlignment()),
              c.hAlignment == kSkip ? static_cast<int>(fresh->getTextHorizontalAlignment()) : c.hAlignment);
    EXPECT_EQ(static_cast<int>(text->getTextVerticalAlignment()),
              c.vAlignment == kSkip ? static_cast<int>(fresh->getTextVerticalAlignment()) : c.vAlignment);
}

INSTANTIATE_TEST_SUITE_P(GlForms, GlTextReaderFormsTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The font file can't be found, so the reader adds a note as a child label, and the text ends up
// with the font name "Arial" instead of the missing file.
TEST_F(GlTextReaderTest, OptionsTableMissingFontLeavesALabelAndTheNamedFont)
{
    kite::test::OptionsTable<kite::nodetree::TextOptions> table("text_missing_font.bin");
    auto* text = dynamic_cast<Text*>(reader->createNodeWithFlatBuffers(table.table()));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(labels(text), std::vector<std::string>{"nothere.ttf missed"});
    EXPECT_EQ(text->getFontName(), "Arial");
}

TEST_F(GlTextReaderTest, OptionsTableColoursTheGlyphsAndKeepsTheNodeColour)
{
    kite::test::OptionsTable<kite::nodetree::TextOptions> table("text_colour.bin");
    Text* text = preparedText();
    // Chosen to differ from the 10, 20, 30 in the table, so a reader that put the glyph colour on
    // the node would be caught.
    text->setColor(kite::Color3B(1, 2, 3));
    reader->setPropsWithFlatBuffers(text, table.table());
    EXPECT_EQ(text->getColor(), kite::Color3B(1, 2, 3));
    const kite::Color4B glyphs = text->getTextColor();
    EXPECT_EQ(glyphs.r, 10);
    EXPECT_EQ(glyphs.g, 20);
    EXPECT_EQ(glyphs.b, 30);
    EXPECT_EQ(glyphs.a, 255);
    // No area size in the table leaves the text's own.
    EXPECT_EQ(text->getTextAreaSize(), Size(30, 40));
    EXPECT_TRUE(text->isIgnoreContentAdaptWithSize());

    kite::test::OptionsTable<kite::nodetree::TextOptions> custom("text_custom.bin");
    // A new text keeps the first table's settings out of this part. With a custom size the text
    // must stop adapting to its content and take 80 by 30.
    Text* sized = Text::create();
    reader->setPropsWithFlatBuffers(sized, custom.table());
    EXPECT_FALSE(sized->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(sized->getContentSize(), Size(80, 30));
}

// Checks the numbers that the alignment names in the XML turn into, here 2 and 0, and the outline
// values: opaque with no red, size 1.
TEST_F(GlTextReaderTest, XmlAlignmentNamesAndOutlineDefaults)
{
    kite::test::ConvertedXml converted("text.xml", reader);
    const auto* options = reinterpret_cast<const kite::nodetree::TextOptions*>(converted.table());
    EXPECT_EQ(options->hAlignment(), 2);
    EXPECT_EQ(options->vAlignment(), 0);
    ASSERT_NE(options->text(), nullptr);
    EXPECT_EQ(options->text()->str(), "Text Label");
    EXPECT_EQ(options->fontSize(), 20);
    ASSERT_NE(options->outlineColor(), nullptr);
    EXPECT_EQ(options->outlineColor()->a(), 255);
    EXPECT_EQ(options->outlineColor()->r(), 0);
    // Reads 1 through the accessor's default, because the field itself isn't in the buffer, as the
    // check below shows.
    EXPECT_EQ(options->outlineSize(), 1);
    // A default the writer leaves out of the buffer.
    EXPECT_FALSE(converted.table()->CheckField(kite::nodetree::TextOptions::VT_OUTLINESIZE));
}

// The factory must return the same object as getInstance; the pointers are compared.
TEST_F(GlTextReaderTest, IsRegisteredByName)
{
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("TextReader"), reader);
}

} // namespace
