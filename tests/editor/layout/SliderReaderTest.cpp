/*
 * Checks how the slider and loading bar readers fill their widgets from four forms: JSON, the
 * binary container, a flatbuffer options table and XML converted to such a table. The
 * parameterized tests preset a percent, read a named record and compare the widget with a table
 * row, which brings out where JSON and the container treat a missing key differently. The
 * remaining tests cover the defaults of options tables, what the XML conversion stores, and the
 * names in the object factory. The tests share a fixture that points the readers at the layout
 * fixtures.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/ObjectFactory.h"
#include "editor/LoadingBarReader.h"
#include "editor/SliderReader.h"
#include "editor/WidgetOptions_generated.h"
#include "editor/layout/LayoutFixtures.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/PrintCase.h"
#include "ui/LoadingBar.h"
#include "ui/Slider.h"

using kite::Rect;
using kite::Size;
using kite::ui::LoadingBar;
using kite::ui::Slider;
using studio::LoadingBarReader;
using studio::SliderReader;

namespace {

// Both readers resolve files against the layout folder, which is set by a static call and so
// outlives the fixture object. SetUp starts the base fixture before touching it, and TearDown
// clears it before the base goes down, so a later test doesn't inherit it.
class GlBarReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlBarReaderTest() : HeadlessDirectorFixture("bar-readers", 320, 240) {}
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
};

// Marks a value the test must not compare. It is copied from the row and not computed, so the
// exact float comparisons below are reliable; no real width in the rows is negative.
constexpr float kAny = -1.0f;

// One record read through one form: "container" picks the binary file over the JSON one, "source"
// names the record in it, and the rest is what the slider must have afterwards.
struct SliderCase
{
    const char* name;
    bool container;
    const char* source;
    int percent;
    // kAny: the width is left to the common keys.
    float width;
};

KITE_PRINT_CASE_BY_NAME(SliderCase)

const SliderCase kSliderCases[] = {
    // JSON reads a missing percent as 0; the container keeps the slider's (33 before reading).
    {"JsonBare", false, "bare", 0, kAny},
    {"ContainerBare", true, "bare", 33, kAny},
    {"JsonScale9NoLength", false, "scale9_no_length", 0, 290},
    {"ContainerScale9NoLength", true, "scale9_no_length", 33, 0},
    {"JsonFull", false, "full", 70, 120},
    // The container applies the common size after the length, so "width" wins there.
    {"ContainerFull", true, "full", 70, 150},
};

// The base fixture is already a gtest test class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class GlSliderReaderFormsTest : public GlBarReaderTest, public ::testing::WithParamInterface<SliderCase>
{
};

TEST_P(GlSliderReaderFormsTest, ReadsPercentAndLength)
{
    const SliderCase& c = GetParam();
    Slider* slider = Slider::create();
    // 33 differs from both the 0 JSON falls back to and the 70 in "full", so finding 33 afterwards
    // shows that the reader left the percent alone.
    slider->setPercent(33);
    if (c.container) {
        // The container's loader is passed along with the record, so "cases" has to stay alive
        // through the call.
        kite::test::ContainerCases cases("slider.csb");
        SliderReader::getInstance()->setPropsFromBinary(slider, &cases.loader, cases[c.source]);
    } else {
        kite::test::JsonCases cases("slider.json");
        SliderReader::getInstance()->setPropsFromJsonDictionary(slider, cases[c.source]);
    }
    EXPECT_EQ(slider->getPercent(), c.percent);
    // The rows that give a width are also those expected to be scale-9, so both checks share the
    // condition. "full" gives 120 through JSON and 150 through the container, while "bare" skips
    // both.
    if (c.width != kAny) {
        EXPECT_TRUE(slider->isScale9Enabled());
        EXPECT_EQ(slider->getContentSize().width, c.width);
    }
}

// The generator puts the row's name in the test name, so names must be unique within the table and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(GlForms, GlSliderReaderFormsTest, ::testing::ValuesIn(kSliderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Like SliderCase, with the bar's direction, scale-9 state and size added. A row's capInsets count
// only when scale9 is true; the Rect::ZERO in other rows is never compared.
struct LoadingBarCase
{
    const char* name;
    bool container;
    const char* source;
    float percent;
    LoadingBar::Direction direction;
    bool scale9;
    Rect capInsets;
    // kAny: the size is left to the common keys.
    Size size;
};

KITE_PRINT_CASE_BY_NAME(LoadingBarCase)

const LoadingBarCase kLoadingBarCases[] = {
    // JSON reads a missing percent as 100 and always sizes the bar; the container keeps the bar's 40.
    {"JsonBare", false, "bare", 100, LoadingBar::Direction::LEFT, false, Rect::ZERO, Size::ZERO},
    {"ContainerBare", true, "bare", 40, LoadingBar::Direction::LEFT, false, Rect::ZERO, Size(kAny, kAny)},
    // Missing cap insets: JSON's width and height default to 1, the container's to 0.
    {"JsonScale9NoInsets", false, "scale9_no_insets", 100, LoadingBar::Direction::LEFT, true, Rect(0, 0, 1, 1),
     Size::ZERO},
    {"ContainerScale9NoInsets", true, "scale9_no_insets", 40, LoadingBar::Direction::LEFT, true, Rect::ZERO,
     Size(kAny, kAny)},
    {"JsonSized", false, "sized", 30, LoadingBar::Direction::RIGHT, false, Rect::ZERO, Size(70, 20)},
    {"ContainerSized", true, "sized", 30, LoadingBar::Direction::RIGHT, false, Rect::ZERO, Size(kAny, kAny)},
};

class GlLoadingBarReaderFormsTest : public GlBarReaderTest, public ::testing::WithParamInterface<LoadingBarCase>
{
};

TEST_P(GlLoadingBarReaderFormsTest, ReadsPercentDirectionInsetsAndSize)
{
    const LoadingBarCase& c = GetParam();
    LoadingBar* bar = LoadingBar::create();
    // 40 is neither JSON's fallback of 100 nor the 30 in "sized", so a kept percent can be told
    // from a read one.
    bar->setPercent(40);
    if (c.container) {
        kite::test::ContainerCases cases("loadingbar.csb");
        LoadingBarReader::getInstance()->setPropsFromBinary(bar, &cases.loader, cases[c.source]);
    } else {
        kite::test::JsonCases cases("loadingbar.json");
        LoadingBarReader::getInstance()->setPropsFromJsonDictionary(bar, cases[c.source]);
    }
    EXPECT_EQ(bar->getPercent(), c.percent);
    EXPECT_EQ(bar->getDirection(), c.direction);
    EXPECT_EQ(bar->isScale9Enabled(), c.scale9);
    if (c.scale9) {
        EXPECT_TRUE(bar->getCapInsets().equals(c.capInsets));
    }
    // Testing the width is enough, since rows that leave the size open set both sides to kAny.
    // JsonBare does compare, and expects 0 by 0.
    if (c.size.width != kAny) {
        EXPECT_EQ(bar->getContentSize(), c.size);
    }
}

INSTANTIATE_TEST_SUITE_P(GlForms, GlLoadingBarReaderFormsTest, ::testing::ValuesIn(kLoadingBarCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No percent is preset here, as the reader creates the widget itself. The options form has
// defaults of its own: 50 and 80, against 0 and 100 in JSON.
TEST_F(GlBarReaderTest, OptionsTableDefaultsAreFiftyAndEighty)
{
    kite::test::OptionsTable<kite::nodetree::SliderOptions> slider("slider_bare.bin");
    auto* s = dynamic_cast<Slider*>(SliderReader::getInstance()->createNodeWithFlatBuffers(slider.table()));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getPercent(), 50);
    EXPECT_TRUE(s->isBright());

    kite::test::OptionsTable<kite::nodetree::LoadingBarOptions> bar("loadingbar_bare.bin");
    auto* b = dynamic_cast<LoadingBar*>(LoadingBarReader::getInstance()->createNodeWithFlatBuffers(bar.table()));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getPercent(), 80);
    EXPECT_EQ(b->getDirection(), LoadingBar::Direction::LEFT);
}

// A flatbuffer builder normally omits a field equal to its schema default. Here the percent is
// present as 0, so the slider ends at 0 and not at the 50 a bare table gives.
TEST_F(GlBarReaderTest, XmlSliderStoresAMissingPercentAsZero)
{
    kite::test::ConvertedXml converted("slider.xml", SliderReader::getInstance());
    // Generated table types add no data to flatbuffers::Table, which is what makes this view
    // possible. It points into the converted buffer, so "converted" must outlive it.
    const auto* options = reinterpret_cast<const kite::nodetree::SliderOptions*>(converted.table());
    EXPECT_TRUE(converted.table()->CheckField(kite::nodetree::SliderOptions::VT_PERCENT));
    EXPECT_EQ(options->percent(), 0);
    EXPECT_EQ(options->barFileNameData()->path()->str(), "digits.png");
    auto* slider = dynamic_cast<Slider*>(SliderReader::getInstance()->createNodeWithFlatBuffers(converted.table()));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getPercent(), 0);
    EXPECT_EQ(slider->getName(), "s");
}

// The opposite of the slider: the percent field is absent from the buffer, and the bar still reads
// 80 through the default. The stored direction 1 becomes RIGHT.
TEST_F(GlBarReaderTest, XmlLoadingBarLeavesTheDefaultPercentOutAndReadsAnyOtherTypeAsRight)
{
    kite::test::ConvertedXml converted("loadingbar.xml", LoadingBarReader::getInstance());
    const auto* options = reinterpret_cast<const kite::nodetree::LoadingBarOptions*>(converted.table());
    EXPECT_FALSE(converted.table()->CheckField(kite::nodetree::LoadingBarOptions::VT_PERCENT));
    EXPECT_EQ(options->direction(), 1);
    auto* bar =
        dynamic_cast<LoadingBar*>(LoadingBarReader::getInstance()->createNodeWithFlatBuffers(converted.table()));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getPercent(), 80);
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::RIGHT);
}

// Compares pointers, so the factory must hand out the very instance getInstance returns, not a new
// reader of the same type.
TEST_F(GlBarReaderTest, AreRegisteredByName)
{
    auto* factory = kite::ObjectFactory::getInstance();
    EXPECT_EQ(factory->createObject("SliderReader"), SliderReader::getInstance());
    EXPECT_EQ(factory->createObject("LoadingBarReader"), LoadingBarReader::getInstance());
}

} // namespace
