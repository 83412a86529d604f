/*
 * Checks how ButtonReader fills a button from its input forms: JSON, the binary container,
 * FlatBuffers options tables, and XML converted to such a table. Two tables of cases drive the
 * parameterised tests, one comparing JSON with the container and one comparing the labels that
 * several widget readers leave for missing images. The remaining tests look at single options
 * tables, at the result of the XML conversion, and at registration by name. They share the
 * fixture's layout folder and the reader and serializer singletons, so state changed there has to
 * be put back or measured relative to its earlier value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Label.h"
#include "base/ObjectFactory.h"
#include "editor/ButtonReader.h"
#include "editor/CheckBoxReader.h"
#include "editor/FlatBuffersSerialize.h"
#include "editor/ImageViewReader.h"
#include "editor/LoadingBarReader.h"
#include "editor/SliderReader.h"
#include "editor/WidgetOptions_generated.h"
#include "editor/layout/LayoutFixtures.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/PrintCase.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"

using kite::Color3B;
using kite::Rect;
using kite::Size;
using kite::ui::Button;
using studio::ButtonReader;

namespace {

// Points the readers and the file lookup at the layout fixtures for the length of a test. The base
// SetUp runs first and the base TearDown last, so the folder is changed only while the headless
// environment is up. The folder is static state that would otherwise carry over into later tests,
// hence the reset to an empty one.
class GlButtonReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlButtonReaderTest() : HeadlessDirectorFixture("button-reader", 320, 240) {}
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

    ButtonReader* reader = ButtonReader::getInstance();
};

// The texts of the labels a reader added to a node; a button's own title is not one of them.
std::vector<std::string> addedLabels(kite::Node* node)
{
    // Null for a node that is no Button, in which case there is no title to leave out and the text
    // of each direct child label is taken.
    auto* button = dynamic_cast<Button*>(node);
    std::vector<std::string> texts;
    for (kite::Node* child : node->getChildren()) {
        auto* label = dynamic_cast<kite::Label*>(child);
        if (label && (!button || label != button->getTitleRenderer()))
            texts.push_back(label->getString());
    }
    return texts;
}

constexpr float kKeep = -1.0f;

// One row of expectations. container picks the form to read and source the entry inside that
// form's fixture file. capInsets matters only when scale9 is true; the title, colour, font size
// and texture are compared in each row.
struct ButtonCase
{
    const char* name;
    bool container;
    const char* source;
    bool scale9;
    Rect capInsets;
    // kKeep: the size is not checked.
    Size size;
    const char* title;
    Color3B titleColor;
    float fontSize;
    Size normalTexture;
};

KITE_PRINT_CASE_BY_NAME(ButtonCase)

const Size kStart(11, 12);
const Size kDigits(240, 32);
const Color3B kWhite(255, 255, 255);

// Most sources appear once per form, so a pair of rows shows where the forms differ: "bare" ends
// with font size 14 from JSON but 10 from the container, and "scale9_one" with 33 by 44 against 50
// by 0. For "full" the two rows expect the same result.
const ButtonCase kButtonCases[] = {
    {"JsonBare", false, "bare", false, Rect::ZERO, Size(kKeep, kKeep), "", kWhite, 14, Size::ZERO},
    // Without a title size of its own the container leaves the button's.
    {"ContainerBare", true, "bare", false, Rect::ZERO, Size(kKeep, kKeep), "", kWhite, 10, Size::ZERO},
    // JSON sizes the button only when both nine-slice sizes are there; the container uses 0 for a missing one.
    {"JsonScale9OneSize", false, "scale9_one", true, Rect(1, 2, 3, 4), Size(33, 44), "", kWhite, 14, kDigits},
    {"ContainerScale9OneSize", true, "scale9_one", true, Rect(1, 2, 3, 4), Size(50, 0), "", kWhite, 10, kDigits},
    {"JsonTextNullKeepsTitle", false, "text_null", false, Rect::ZERO, Size(kKeep, kKeep), "before", kWhite, 14,
     Size::ZERO},
    // A flag is on only for the literal true (JSON) or "1" (container).
    {"JsonFlagText", false, "flag_text", false, Rect::ZERO, Size(kKeep, kKeep), "", kWhite, 14, Size::ZERO},
    {"ContainerFlagText", true, "flag_text", false, Rect::ZERO, Size(kKeep, kKeep), "", kWhite, 10, Size::ZERO},
    {"JsonFull", false, "full", true, Rect(1, 2, 3, 4), Size(60, 40), "OK", Color3B(10, 20, 30), 22, kDigits},
    {"ContainerFull", true, "full", true, Rect(1, 2, 3, 4), Size(60, 40), "OK", Color3B(10, 20, 30), 22, kDigits},
};

// Takes WithParamInterface rather than TestWithParam because the fixture already derives from the
// gtest Test class, and TestWithParam would bring in a second one.
class GlButtonReaderFormsTest : public GlButtonReaderTest, public ::testing::WithParamInterface<ButtonCase>
{
};

TEST_P(GlButtonReaderFormsTest, ReadsTheButtonsOwnKeys)
{
    const ButtonCase& c = GetParam();
    Button* button = Button::create();
    button->ignoreContentAdaptWithSize(false);
    // No row expects this size, so a checked size that matches must have been set by the reader
    // and cannot be left over from here.
    button->setContentSize(kStart);
    // Compared as a std::string, since == on two char pointers would compare addresses. The title
    // has to be set before the read for the row to show that a null text leaves it alone.
    if (std::string(c.source) == "text_null")
        button->setTitleText("before");
    if (c.container) {
        // A named object rather than a temporary, because the reader is handed the address of its
        // loader as well as the entry.
        kite::test::ContainerCases cases("button.csb");
        reader->setPropsFromBinary(button, &cases.loader, cases[c.source]);
    } else {
        kite::test::JsonCases cases("button.json");
        reader->setPropsFromJsonDictionary(button, cases[c.source]);
    }
    EXPECT_EQ(button->isScale9Enabled(), c.scale9);
    if (c.scale9) {
        EXPECT_TRUE(button->getCapInsetsNormalRenderer().equals(c.capInsets));
    }
    // The width alone decides whether the size is checked, so a row that skips the check needs
    // kKeep there.
    if (c.size.width != kKeep) {
        EXPECT_EQ(button->getContentSize(), c.size);
    }
    EXPECT_EQ(button->getTitleText(), c.title);
    EXPECT_EQ(button->getTitleColor(), c.titleColor);
    EXPECT_EQ(button->getTitleFontSize(), c.fontSize);
    EXPECT_EQ(button->getNormalTextureSize(), c.normalTexture);
    EXPECT_TRUE(addedLabels(button).empty());
}

// The generator makes the row's name the last part of the test name, as in
// GlForms/GlButtonReaderFormsTest.ReadsTheButtonsOwnKeys/JsonFull. gtest requires these names to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(GlForms, GlButtonReaderFormsTest, ::testing::ValuesIn(kButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each way an options table's image can be missing, and the label it leaves.
enum class Kind
{
    Button,
    CheckBox,
    Slider,
    LoadingBar,
    ImageView,
};

// The name serves twice, as the test's suffix and as the middle of the file name: "button_file"
// reads missed_button_file.bin.
struct MissedCase
{
    const char* name;
    Kind kind;
    // The exact texts in child order; an empty list demands that no label was added. A label is
    // the missing name followed by " missed", so an empty name leaves a text that starts with a
    // space.
    std::vector<std::string> labels;
};

KITE_PRINT_CASE_BY_NAME(MissedCase)

const MissedCase kMissedCases[] = {
    {"button_file", Kind::Button, {"nothere.png missed"}},
    // A button says nothing of an empty path; a check box always reports.
    {"button_empty", Kind::Button, {}},
    {"checkbox_empty", Kind::CheckBox, {" missed"}},
    {"checkbox_file", Kind::CheckBox, {"nothere.png missed"}},
    {"slider_empty", Kind::Slider, {" missed"}},
    {"loadingbar_empty", Kind::LoadingBar, {" missed"}},
    {"imageview_empty", Kind::ImageView, {" missed"}},
    {"button_found", Kind::Button, {}},
    {"button_no_plist", Kind::Button, {"x.plist missed"}},
    // The frame is not cached but its sheet's texture exists: the name is empty.
    {"button_sheet", Kind::Button, {" missed"}},
    {"button_lost", Kind::Button, {"lost.png missed"}},
    {"button_other", Kind::Button, {" missed"}},
    // A missing font file is reported like an image, and the named font stays.
    {"button_font", Kind::Button, {"nothere.ttf missed"}},
};

class GlMissedImageTest : public GlButtonReaderTest, public ::testing::WithParamInterface<MissedCase>
{
};

TEST_P(GlMissedImageTest, LabelsTheMissingImage)
{
    const MissedCase& c = GetParam();
    const std::string file = std::string("missed_") + c.name + ".bin";
    kite::Node* node = nullptr;
    // The reader and the options type must be chosen together, because the file holds a table of
    // just that type. Each OptionsTable is a temporary that lives until the end of its full
    // expression, so the table stays valid throughout the call. A kind without a case here would
    // leave node null and fail the assertion below.
    switch (c.kind) {
    case Kind::Button:
        node = reader->createNodeWithFlatBuffers(kite::test::OptionsTable<kite::nodetree::ButtonOptions>(file).table());
        break;
    case Kind::CheckBox:
        node = studio::CheckBoxReader::getInstance()->createNodeWithFlatBuffers(
            kite::test::OptionsTable<kite::nodetree::CheckBoxOptions>(file).table());
        break;
    case Kind::Slider:
        node = studio::SliderReader::getInstance()->createNodeWithFlatBuffers(
            kite::test::OptionsTable<kite::nodetree::SliderOptions>(file).table());
        break;
    case Kind::LoadingBar:
        node = studio::LoadingBarReader::getInstance()->createNodeWithFlatBuffers(
            kite::test::OptionsTable<kite::nodetree::LoadingBarOptions>(file).table());
        break;
    case Kind::ImageView:
        node = studio::ImageViewReader::getInstance()->createNodeWithFlatBuffers(
            kite::test::OptionsTable<kite::nodetree::ImageViewOptions>(file).table());
        break;
    }
    // Has to stop the test, since addedLabels dereferences the node.
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(addedLabels(node), c.labels);
}

INSTANTIATE_TEST_SUITE_P(GlTables, GlMissedImageTest, ::testing::ValuesIn(kMissedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlButtonReaderTest, OptionsTableFoundImageAndFontAreUsed)
{
    kite::test::OptionsTable<kite::nodetree::ButtonOptions> found("missed_button_found.bin");
    auto* button = dynamic_cast<Button*>(reader->createNodeWithFlatBuffers(found.table()));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getNormalTextureSize(), kDigits);

    // The same file as the "button_font" row above, which expects a label for the missing font
    // file; here the font name in use is checked instead.
    kite::test::OptionsTable<kite::nodetree::ButtonOptions> font("missed_button_font.bin");
    button = dynamic_cast<Button*>(reader->createNodeWithFlatBuffers(font.table()));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTitleFontName(), "Arial");
}

TEST_F(GlButtonReaderTest, OptionsTableWithoutNineSliceTakesTheCommonSizeLast)
{
    kite::test::OptionsTable<kite::nodetree::ButtonOptions> sized("button_sized.bin");
    auto* button = dynamic_cast<Button*>(reader->createNodeWithFlatBuffers(sized.table()));
    ASSERT_NE(button, nullptr);
    // Read after the whole table has been applied, so a step that resized the button later than
    // the common size would show up here.
    EXPECT_EQ(button->getContentSize(), Size(70, 30));
    EXPECT_EQ(button->getTitleText(), "Go");
    EXPECT_EQ(button->getTitleColor(), Color3B(1, 2, 3));
    EXPECT_EQ(button->getTitleFontSize(), 12);
    EXPECT_FALSE(button->isBright());
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(GlButtonReaderTest, OptionsTableWithoutStringsOrColourKeepsTheButtons)
{
    kite::test::OptionsTable<kite::nodetree::ButtonOptions> bare("button_no_strings.bin");
    Button* button = Button::create();
    // Values that a fresh button does not have for title and colour, so keeping them can be told
    // from resetting them. The font size is not preset: the container rows show a button's own to
    // be 10, so the 12 below comes from the table.
    button->setTitleText("keep");
    button->setTitleFontName("Arial");
    button->setTitleColor(Color3B(5, 6, 7));
    reader->setPropsWithFlatBuffers(button, bare.table());
    EXPECT_EQ(button->getTitleText(), "keep");
    EXPECT_EQ(button->getTitleFontName(), "Arial");
    EXPECT_EQ(button->getTitleColor(), Color3B(5, 6, 7));
    EXPECT_EQ(button->getTitleFontSize(), 12);
    EXPECT_TRUE(addedLabels(button).empty());
}

TEST_F(GlButtonReaderTest, XmlNineSliceSizeTitleColourAndSheets)
{
    auto* serializer = studio::FlatBuffersSerialize::getInstance();
    // The serializer is a singleton whose list may already hold sheets from earlier conversions,
    // so the test counts the growth and not the total.
    const size_t sheets = serializer->textureList.size();
    kite::test::ConvertedXml converted("button.xml", reader);
    // Only the sprite-frame image brings its sheet; the font never does.
    EXPECT_EQ(serializer->textureList.size(), sheets + 1);
    // FlatBuffers accessors read the buffer in place, so this is a typed view of the converted
    // table and not a copy. The cast is unchecked and holds because ButtonReader did the
    // converting. Struct fields such as scale9Size are null when absent, hence the assertions
    // before they are used.
    const auto* options = reinterpret_cast<const kite::nodetree::ButtonOptions*>(converted.table());
    EXPECT_TRUE(options->scale9Enable());
    ASSERT_NE(options->scale9Size(), nullptr);
    EXPECT_EQ(options->scale9Size()->width(), 60);
    EXPECT_EQ(options->scale9Size()->height(), 40);
    ASSERT_NE(options->capInsets(), nullptr);
    EXPECT_EQ(options->capInsets()->x(), 1);
    EXPECT_EQ(options->capInsets()->height(), 4);
    ASSERT_NE(options->textColor(), nullptr);
    EXPECT_EQ(options->textColor()->a(), 255);
    EXPECT_EQ(options->textColor()->r(), 10);
    EXPECT_EQ(options->textColor()->b(), 30);
    EXPECT_EQ(options->normalData()->resourceType(), 1);
    EXPECT_EQ(options->normalData()->plistFile()->str(), "x.plist");
    EXPECT_EQ(options->pressedData()->resourceType(), 0);
    EXPECT_EQ(options->pressedData()->path()->str(), "digits.png");
    EXPECT_EQ(options->disabledData()->path()->str(), "");
    EXPECT_EQ(options->fontResource()->path()->str(), "f.ttf");
    EXPECT_EQ(options->fontSize(), 18);
    EXPECT_EQ(options->text()->str(), "OK");
    EXPECT_FALSE(options->displayState());

    // Feeds the converted table back through the reader, so writing and reading are shown to
    // agree: the nine-slice size of 60 by 40 and the colour 10, 20, 30 reach the button.
    auto* button = dynamic_cast<Button*>(reader->createNodeWithFlatBuffers(converted.table()));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getName(), "ok");
    EXPECT_EQ(button->getContentSize(), Size(60, 40));
    EXPECT_EQ(button->getTitleColor(), Color3B(10, 20, 30));
}

TEST_F(GlButtonReaderTest, XmlNineSliceOnlyForTrueAndDefaultFontSize)
{
    kite::test::ConvertedXml converted("button_plain.xml", reader);
    const auto* options = reinterpret_cast<const kite::nodetree::ButtonOptions*>(converted.table());
    EXPECT_FALSE(options->scale9Enable());
    // The size is written as 0 by 0 even with nine-slice off, so its presence says nothing;
    // scale9Enable is what tells the two cases apart.
    ASSERT_NE(options->scale9Size(), nullptr);
    EXPECT_EQ(options->scale9Size()->width(), 0);
    EXPECT_EQ(options->scale9Size()->height(), 0);
    EXPECT_EQ(options->fontSize(), 14);
    ASSERT_NE(options->textColor(), nullptr);
    EXPECT_EQ(options->textColor()->r(), 255);
}

TEST_F(GlButtonReaderTest, XmlMarkedSubImageIsALocalFileInTheSimulator)
{
    auto* serializer = studio::FlatBuffersSerialize::getInstance();
    const bool simulator = serializer->isSimulator;
    serializer->isSimulator = true;
    const size_t sheets = serializer->textureList.size();
    kite::test::ConvertedXml converted("button.xml", reader);
    // Restored straight after the conversion and ahead of the checks, because the flag lives in
    // the shared serializer and would change later conversions. With it on, the same button.xml
    // that gave resource type 1 and one new sheet above gives type 0 and none.
    serializer->isSimulator = simulator;
    EXPECT_EQ(serializer->textureList.size(), sheets);
    const auto* options = reinterpret_cast<const kite::nodetree::ButtonOptions*>(converted.table());
    EXPECT_EQ(options->normalData()->resourceType(), 0);
}

TEST_F(GlButtonReaderTest, IsRegisteredByName)
{
    // A pointer comparison: despite its name, createObject has to hand back the shared reader here
    // and not a new one.
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("ButtonReader"), reader);
}

} // namespace
