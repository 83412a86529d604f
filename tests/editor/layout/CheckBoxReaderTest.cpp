/*
 * Loads check boxes through one shared reader from a JSON dictionary, the binary container,
 * converted editor XML and a stored options table. A table of cases runs the same entry names
 * through the JSON and container forms and expects the same rendered size from both. The selected
 * state is where the sources part: JSON and container leave it alone, converted XML writes it as
 * false, and a table without the field turns it on. The fixture sets a static layout folder before
 * each test and clears it afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/ObjectFactory.h"
#include "editor/CheckBoxReader.h"
#include "editor/FlatBuffersSerialize.h"
#include "editor/WidgetOptions_generated.h"
#include "editor/layout/LayoutFixtures.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/PrintCase.h"
#include "ui/CheckBox.h"

using kite::Size;
using kite::ui::CheckBox;
using studio::CheckBoxReader;

namespace {

class GlCheckBoxReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlCheckBoxReaderTest() : HeadlessDirectorFixture("check-box-reader", 320, 240) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        studio::WidgetReader::setLayoutFolder(kite::test::layoutFixturePath(""));
        kite::FileUtils::getInstance()->addSearchPath(kite::test::layoutFixturePath(""));
    }
    void TearDown() override
    {
        // The folder is held statically, so it is cleared here to keep it from reaching tests in
        // other suites.
        studio::WidgetReader::setLayoutFolder("");
        HeadlessDirectorFixture::TearDown();
    }

    CheckBoxReader* reader = CheckBoxReader::getInstance();
};

struct CheckBoxCase
{
    // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    bool container;
    const char* source;
    Size rendered;
};

KITE_PRINT_CASE_BY_NAME(CheckBoxCase)

const CheckBoxCase kCheckBoxCases[] = {
    {"JsonBare", false, "bare", Size::ZERO},
    {"ContainerBare", true, "bare", Size::ZERO},
    {"JsonFull", false, "full", Size(240, 32)},
    {"ContainerFull", true, "full", Size(240, 32)},
};

class GlCheckBoxReaderFormsTest : public GlCheckBoxReaderTest, public ::testing::WithParamInterface<CheckBoxCase>
{
};

TEST_P(GlCheckBoxReaderFormsTest, LoadsTheImagesAndKeepsTheSelectedState)
{
    const CheckBoxCase& c = GetParam();
    CheckBox* box = CheckBox::create();
    // A known start: a reader that turned the box on would fail the last check.
    box->setSelected(false);
    if (c.container) {
        kite::test::ContainerCases cases("checkbox.csb");
        reader->setPropsFromBinary(box, &cases.loader, cases[c.source]);
    } else {
        kite::test::JsonCases cases("checkbox.json");
        reader->setPropsFromJsonDictionary(box, cases[c.source]);
    }
    EXPECT_EQ(box->getVirtualRendererSize(), c.rendered);
    // Neither form stores a selected state.
    EXPECT_FALSE(box->isSelected());
}

INSTANTIATE_TEST_SUITE_P(GlForms, GlCheckBoxReaderFormsTest, ::testing::ValuesIn(kCheckBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlCheckBoxReaderTest, XmlStoresUncheckedAndItsImages)
{
    auto* serializer = studio::FlatBuffersSerialize::getInstance();
    // The serializer is shared and its list may already hold sheets, so the test compares growth,
    // not a fixed count.
    const size_t sheets = serializer->textureList.size();
    kite::test::ConvertedXml converted("checkbox.xml", reader);
    EXPECT_EQ(serializer->textureList.size(), sheets + 1);
    // The cast is valid because this reader wrote the table, and the pointer lives only as long as
    // converted.
    const auto* options = reinterpret_cast<const kite::nodetree::CheckBoxOptions*>(converted.table());
    // Written explicitly: a table without the field reads as selected.
    EXPECT_FALSE(options->selectedState());
    EXPECT_TRUE(options->displayState());
    EXPECT_EQ(options->backGroundBoxData()->resourceType(), 1);
    EXPECT_EQ(options->frontCrossData()->path()->str(), "digits.png");
    EXPECT_EQ(options->frontCrossData()->resourceType(), 0);
    EXPECT_EQ(options->backGroundBoxSelectedData()->path()->str(), "");

    auto* box = dynamic_cast<CheckBox*>(reader->createNodeWithFlatBuffers(converted.table()));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(box->getName(), "box");
}

TEST_F(GlCheckBoxReaderTest, OptionsTableDefaultsToSelectedAndBright)
{
    kite::test::OptionsTable<kite::nodetree::CheckBoxOptions> table("missed_checkbox_file.bin");
    CheckBox* box = CheckBox::create();
    // Starting from false shows that the true below came from the table's default and not from the
    // new box.
    box->setSelected(false);
    reader->setPropsWithFlatBuffers(box, table.table());
    EXPECT_TRUE(box->isSelected());
    EXPECT_TRUE(box->isBright());
    EXPECT_TRUE(box->isEnabled());
}

TEST_F(GlCheckBoxReaderTest, IsRegisteredByName)
{
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("CheckBoxReader"), reader);
}

} // namespace
