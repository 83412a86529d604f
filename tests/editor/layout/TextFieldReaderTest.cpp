/*
 * Checks how the text field reader fills a TextField from JSON and the binary container, and what
 * it does with an options table and converted XML. The parameterized test reads one record into a
 * field and compares it with the row, taking any value the reader should leave alone from a
 * second, untouched field. This shows that JSON fills in defaults of its own for missing keys,
 * where the container leaves the field as it was. The other tests cover the editor size, the XML
 * defaults and the registration.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Label.h"
#include "base/ObjectFactory.h"
#include "editor/TextFieldReader.h"
#include "editor/WidgetOptions_generated.h"
#include "editor/layout/LayoutFixtures.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/PrintCase.h"
#include "ui/TextField.h"

using kite::Size;
using kite::ui::TextField;
using studio::TextFieldReader;

namespace {

// The system's DejaVu folder stands in for the layout's folder, so a font "beside the layout" exists.
const std::string kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// Only the layout folder is set, to a folder with real fonts. It is static state of the readers,
// so it is set after the base SetUp and cleared before the base TearDown.
class GlTextFieldReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlTextFieldReaderTest() : HeadlessDirectorFixture("text-field-reader", 320, 240) {}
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

    TextFieldReader* reader = TextFieldReader::getInstance();
};

// What a new field has.
const char* const kOwn = "<own>";
// Stands for "the same as a new field" in the numeric columns, as kOwn does in the string columns.
// It can't be mistaken for a font size or length in the rows.
constexpr int kOwnNumber = -1;

// One record in one form and the field expected from it. kOwn and kOwnNumber ask for a new field's
// value, while an empty string is a real expectation: JsonBare must end with an empty font name.
struct FieldCase
{
    const char* name;
    bool container;
    const char* source;
    const char* placeHolder;
    const char* text;
    int fontSize;
    // A std::string and not a pointer, because some rows build the name by joining kFontFolder and
    // a file name.
    std::string fontName;
    int maxLength;
    bool password;
    // Negative sides are codes, not sizes; the comparison at the end of the test resolves them.
    Size touch;
};

KITE_PRINT_CASE_BY_NAME(FieldCase)

const FieldCase kFieldCases[] = {
    // Without "placeHolder" the field keeps its own; without "text" it shows the editor's default.
    {"JsonBare", false, "bare", kOwn, "Text Tield", 20, "", kOwnNumber, false, Size(-1, -1)},
    {"JsonFull", false, "full", "name?", "bob", 18, kFontFolder + "DejaVuSans.ttf", 5, true, Size(50, 20)},
    // The binary form names the font as written, even when a file of that name lies beside the layout.
    {"ContainerFull", true, "full", "name?", "bob", 18, "DejaVuSans.ttf", 5, true, Size(50, 20)},
    {"JsonMaxLengthOff", false, "max_off", kOwn, "Text Tield", 20, "", kOwnNumber, false, Size(-1, -1)},
    {"ContainerMaxLengthOff", true, "max_off", kOwn, kOwn, kOwnNumber, kOwn, 3, false, Size(-1, -1)},
    {"JsonTouchWidthAlone", false, "touch_width", kOwn, "Text Tield", 20, "", kOwnNumber, false, Size(-1, -1)},
    {"ContainerTouchWidthAlone", true, "touch_width", kOwn, kOwn, kOwnNumber, kOwn, kOwnNumber, false, Size(50, -2)},
};

class GlTextFieldReaderFormsTest : public GlTextFieldReaderTest, public ::testing::WithParamInterface<FieldCase>
{
};

TEST_P(GlTextFieldReaderFormsTest, ReadsTheFieldKeysOfEachForm)
{
    const FieldCase& c = GetParam();
    TextField* field = TextField::create();
    // Never passed to the reader, so it supplies the widget's own defaults without repeating them
    // in the table.
    const TextField* fresh = TextField::create();
    if (c.container) {
        kite::test::ContainerCases cases("textfield.csb");
        reader->setPropsFromBinary(field, &cases.loader, cases[c.source]);
    } else {
        kite::test::JsonCases cases("textfield.json");
        reader->setPropsFromJsonDictionary(field, cases[c.source]);
    }
    // Swaps the kOwn marker for the untouched field's value. The parameters are std::string, so
    // the marker is matched by its characters and not by its address.
    const auto own = [](const std::string& expected, const std::string& mine) {
        return expected == kOwn ? mine : expected;
    };
    EXPECT_EQ(field->getPlaceHolder(), own(c.placeHolder, fresh->getPlaceHolder()));
    EXPECT_EQ(field->getString(), own(c.text, fresh->getString()));
    EXPECT_EQ(field->getFontSize(), c.fontSize == kOwnNumber ? fresh->getFontSize() : c.fontSize);
    EXPECT_EQ(field->getFontName(), own(c.fontName, fresh->getFontName()));
    EXPECT_EQ(field->getMaxLength(), c.maxLength == kOwnNumber ? fresh->getMaxLength() : c.maxLength);
    EXPECT_EQ(field->isPasswordEnabled(), c.password);
    // The style matters only for password fields; both "full" rows expect "#".
    if (c.password) {
        EXPECT_STREQ(field->getPasswordStyleText(), "#");
    }
    // -1: the field's own; -2: the own height beside a width read alone.
    const Size touch = field->getTouchSize();
    // With Size(50, -2) the width must be 50 and the height that of the untouched field: the
    // container takes a width alone. JSON ignores it, so its row has -1 on both sides.
    EXPECT_FLOAT_EQ(touch.width, c.touch.width == -1 ? fresh->getTouchSize().width : c.touch.width);
    EXPECT_FLOAT_EQ(touch.height, c.touch.height < 0 ? fresh->getTouchSize().height : c.touch.height);
}

INSTANTIATE_TEST_SUITE_P(GlForms, GlTextFieldReaderFormsTest, ::testing::ValuesIn(kFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The created field must stop adapting to its text, or the 120 by 30 from the table would not
// hold. Its font file can't be found, which leaves a note but doesn't prevent the sizing.
TEST_F(GlTextFieldReaderTest, OptionsTableSizesTheFieldToTheEditorSize)
{
    kite::test::OptionsTable<kite::nodetree::TextFieldOptions> table("textfield_sized.bin");
    auto* field = dynamic_cast<TextField*>(reader->createNodeWithFlatBuffers(table.table()));
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(field->getContentSize(), Size(120, 30));
    std::vector<std::string> labels;
    for (kite::Node* child : field->getChildren())
        if (auto* label = dynamic_cast<kite::Label*>(child))
            labels.push_back(label->getString());
    EXPECT_EQ(labels, std::vector<std::string>{"nothere.ttf missed"});
}

// Reads the stored table without creating a field. The text must be present though empty, so null
// and "" are told apart. The placeholder default here is "Text Field", and the maximum length is
// 10 even though nothing is said about passwords being on.
TEST_F(GlTextFieldReaderTest, XmlDefaults)
{
    kite::test::ConvertedXml converted("textfield.xml", reader);
    const auto* options = reinterpret_cast<const kite::nodetree::TextFieldOptions*>(converted.table());
    ASSERT_NE(options->placeHolder(), nullptr);
    EXPECT_EQ(options->placeHolder()->str(), "Text Field");
    ASSERT_NE(options->text(), nullptr);
    EXPECT_EQ(options->text()->str(), "");
    ASSERT_NE(options->passwordStyleText(), nullptr);
    EXPECT_EQ(options->passwordStyleText()->str(), "*");
    EXPECT_EQ(options->maxLength(), 10);
    EXPECT_EQ(options->fontSize(), 20);
    EXPECT_EQ(options->areaWidth(), 0);
}

// Compares addresses, so a second TextFieldReader made by the factory would fail.
TEST_F(GlTextFieldReaderTest, IsRegisteredByName)
{
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("TextFieldReader"), reader);
}

} // namespace
