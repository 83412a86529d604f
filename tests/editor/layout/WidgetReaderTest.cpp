/*
 * Reads the same widget properties from four encodings (a JSON dictionary, a binary container, an
 * options table, and XML converted to such a table) and checks the widget that results. Case rows
 * hold the source and the expected values; a parameterised body picks the reader call for the
 * row's form, then runs one shared block of checks. The layout folder is static state of the
 * reader, so the fixture resets it after each test. Separate tests cover what does not fit the
 * rows: resource paths, anchors, layout component edges, the user object and number truncation.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/ObjectFactory.h"
#include "editor/ObjectExtensionData.h"
#include "editor/WidgetOptions_generated.h"
#include "editor/WidgetReader.h"
#include "editor/layout/LayoutFixtures.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/PrintCase.h"
#include "ui/LayoutComponent.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/RelativeLayoutParameter.h"

using kite::Color3B;
using kite::Size;
using kite::Vec2;
using kite::ui::LayoutComponent;
using kite::ui::LayoutParameter;
using kite::ui::Widget;
using studio::WidgetReader;

namespace {

// The window size passed to the fixture. The adapt test expects exactly 320 x 240 as content size,
// so both numbers should stay unlike the sizes used in the case rows.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

class GlWidgetReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlWidgetReaderTest() : HeadlessDirectorFixture("widget-reader", kWidth, kHeight) {}
    void TearDown() override
    {
        // The folder is set through a static call and outlives the fixture: without this reset,
        // "ui/" from the resource path test would prefix local paths in later tests of the same
        // process.
        WidgetReader::setLayoutFolder("");
        HeadlessDirectorFixture::TearDown();
    }

    // The shared instance, not owned here. It is fetched once the base constructor has run and
    // before SetUp().
    WidgetReader* reader = WidgetReader::getInstance();
};

// Compares each coordinate with float tolerance instead of exact equality. A failure is reported
// at these lines rather than at the caller's, so the label says which property was wrong.
void expectVec(const Vec2& actual, const Vec2& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
}

// Selects the reader call in the common test. Container goes through a loader and its node; Table
// and Xml end in the same call, on a table read from a file or converted from XML.
enum class Form
{
    Json,
    Container,
    Table,
    Xml
};

// Filled by position in kFull and plain(), so a new or moved field must be changed in both.
// Neighbours of one type, such as tag and actionTag, would swap without a compile error.
struct Expected
{
    std::string name;
    int tag;
    int actionTag;
    bool touch;
    Vec2 position;
    Vec2 scale;
    float rotation;
    bool visible;
    int zOrder;
    Size size;
    Vec2 sizePercent;
    Color3B color;
    int opacity;
    Vec2 anchor;
    bool flipX;
};

// One row of the common test. The row's form decides how source is looked up; readFirst is looked
// at in the Container branch alone.
struct CommonCase
{
    const char* name;
    Form form;
    // A case of widgets.json / widgets.csb, or an options table or XML file.
    const char* source;
    // Binary only: a case the same reader reads into another widget first.
    const char* readFirst;
    // Given to the widget before the read, so a source without a size can be told from one that
    // writes a size.
    Size initialSize;
    Expected expected;
};

const Color3B kWhite(255, 255, 255);
const Vec2 kCentre(0.5f, 0.5f);
// Each value differs from its counterpart in plain(), so a property that a reader skips shows up
// as a failed check: tag 7 against 0, opacity 128 against 255, visible false against true.
const Expected kFull{"panel",
                     7,
                     11,
                     true,
                     Vec2(30, 50),
                     Vec2(2, 0.5f),
                     45,
                     false,
                     3,
                     Size(120, 40),
                     Vec2(0.5f, 0.25f),
                     Color3B(10, 20, 30),
                     128,
                     Vec2(0.25f, 0.75f),
                     true};
// The common binary pass leaves colour, opacity, anchor and flips to the widget readers' passes.
Expected containerFull()
{
    Expected e = kFull;
    // These four go back to the values plain() uses, since the Container branch makes no further
    // call that would set them.
    e.color = kWhite;
    e.opacity = 255;
    e.anchor = kCentre;
    e.flipX = false;
    return e;
}
// A binary pass sets only the keys present: a widget's own tag is -1.
Expected plain(const std::string& name, int tag = 0)
{
    // By position: action tag 0, touch off, scale 1, rotation 0, visible, z-order 0, no size or
    // percent, white, opaque, centred anchor, no flip. The tag is a parameter because rows without
    // a tag expect 0 from JSON but -1 from the container.
    return Expected{name, tag,        0,          false,  Vec2::ZERO, Vec2(1, 1), 0,    true,
                    0,    Size::ZERO, Vec2::ZERO, kWhite, 255,        kCentre,    false};
}
// The table route resets the anchor to zero even when the source has none, where the other forms
// leave it at the centre.
Expected xmlPlain(const std::string& name)
{
    Expected e = plain(name);
    e.anchor = Vec2::ZERO;
    return e;
}
// Takes the record by value, so it changes a copy and can wrap plain() inside a row.
Expected sized(Expected e, const Size& size, const Vec2& position)
{
    e.size = size;
    e.position = position;
    return e;
}

// Without a printer for the type, googletest would show a failing parameter as raw bytes.
KITE_PRINT_CASE_BY_NAME(CommonCase)

const CommonCase kCommonCases[] = {
    {"JsonFull", Form::Json, "full", nullptr, Size::ZERO, kFull},
    {"ContainerFull", Form::Container, "full", nullptr, Size::ZERO, containerFull()},
    {"TableFull", Form::Table, "widget_full.bin", nullptr, Size::ZERO, kFull},
    // "VisibleForFrame" False sets the visibility; the element's "Visible" True does not.
    {"XmlFull", Form::Xml, "widget_full.xml", nullptr, Size::ZERO, kFull},
    {"XmlVisibleIgnored", Form::Xml, "widget_visible.xml", nullptr, Size::ZERO, xmlPlain("v")},
    {"JsonTouchAbleText", Form::Json, "touch_text", nullptr, Size::ZERO, plain("t")},
    {"ContainerTouchAbleText", Form::Container, "touch_text", nullptr, Size::ZERO, plain("t", -1)},
    {"JsonNoName", Form::Json, "bare", nullptr, Size::ZERO, plain("default")},
    {"ContainerEmptyName", Form::Container, "empty_name", nullptr, Size::ZERO, plain("default", -1)},
    // The first widget's size and percents must not leak into the second one.
    {"ContainerSecondWithoutWidth", Form::Container, "no_width", "full", Size(77, 33),
     sized(plain("second", -1), Size(77, 33), Vec2(5, 6))},
};

// Adding WithParamInterface to the existing fixture is what lets TEST_P use it while the plain
// TEST_F tests keep the unparameterised base.
class GlWidgetReaderCommonTest : public GlWidgetReaderTest, public ::testing::WithParamInterface<CommonCase>
{
};

TEST_P(GlWidgetReaderCommonTest, ReadsTheCommonPropertiesOfEachForm)
{
    const CommonCase& c = GetParam();
    Widget* widget = Widget::create();
    widget->setContentSize(c.initialSize);

    // Each case has its own braces because its helper is an initialised local, and C++ does not
    // allow a jump to a later label past one.
    switch (c.form) {
    case Form::Json: {
        kite::test::JsonCases cases("widgets.json");
        reader->setPropsFromJsonDictionary(widget, cases[c.source]);
        // JSON is read in two passes into the same widget; the row is compared with the result of
        // both.
        reader->setColorPropsFromJsonDictionary(widget, cases[c.source]);
        break;
    }
    case Form::Container: {
        kite::test::ContainerCases cases("widgets.csb");
        // Traced for "ContainerSecondWithoutWidth": "full" is read into a throwaway widget, then
        // "no_width" into the tested one, which starts at 77 x 33. It must still be 77 x 33 with
        // zero percents; a reader that kept 120 x 40 between the calls would fail. Both reads
        // share one loader.
        if (c.readFirst)
            reader->setPropsFromBinary(Widget::create(), &cases.loader, cases[c.readFirst]);
        reader->setPropsFromBinary(widget, &cases.loader, cases[c.source]);
        break;
    }
    case Form::Table: {
        // A FlatBuffers table is a view into its buffer, so the holder has to live until the
        // reader has finished with it.
        kite::test::OptionsTable<kite::nodetree::WidgetOptions> table(c.source);
        reader->setPropsWithFlatBuffers(widget, table.table());
        break;
    }
    case Form::Xml: {
        // The reader under test also does the conversion, so an error in either half, XML to table
        // or table to widget, fails this row.
        kite::test::ConvertedXml converted(c.source, reader);
        reader->setPropsWithFlatBuffers(widget, converted.table());
        break;
    }
    }

    const Expected& e = c.expected;
    EXPECT_EQ(widget->getName(), e.name);
    EXPECT_EQ(widget->getTag(), e.tag);
    EXPECT_EQ(widget->getActionTag(), e.actionTag);
    EXPECT_EQ(widget->isTouchEnabled(), e.touch);
    expectVec(widget->getPosition(), e.position, "position");
    EXPECT_FLOAT_EQ(widget->getScaleX(), e.scale.x);
    EXPECT_FLOAT_EQ(widget->getScaleY(), e.scale.y);
    // One rotation value is expected as the same skew on both axes: 45 in kFull means 45 and 45.
    EXPECT_FLOAT_EQ(widget->getRotationSkewX(), e.rotation);
    EXPECT_FLOAT_EQ(widget->getRotationSkewY(), e.rotation);
    EXPECT_EQ(widget->isVisible(), e.visible);
    EXPECT_EQ(widget->getLocalZOrder(), e.zOrder);
    EXPECT_EQ(widget->getContentSize(), e.size);
    expectVec(widget->getSizePercent(), e.sizePercent, "size percent");
    EXPECT_EQ(widget->getColor(), e.color);
    EXPECT_EQ(widget->getOpacity(), e.opacity);
    expectVec(widget->getAnchorPoint(), e.anchor, "anchor");
    EXPECT_EQ(widget->isFlippedX(), e.flipX);
}

// The lambda turns the row name into the test's suffix, as in ".../JsonFull". Names must therefore
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(GlForms, GlWidgetReaderCommonTest, ::testing::ValuesIn(kCommonCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One row of the layout parameter test. The two relative names are compared for RELATIVE rows
// only, and a NONE row is checked for its type alone.
struct ParameterCase
{
    const char* name;
    bool container;
    const char* source;
    LayoutParameter::Type type;
    // The enum's number: compared with the gravity for LINEAR and with the align value for
    // RELATIVE.
    int gravityOrAlign;
    const char* relativeName;
    const char* relativeToName;
    // The four sides differ within each typed row, so swapped sides are noticed.
    kite::ui::Margin margin;
};

KITE_PRINT_CASE_BY_NAME(ParameterCase)

const ParameterCase kParameterCases[] = {
    {"JsonLinear", false, "full", LayoutParameter::Type::LINEAR, 2, "", "", {1, 2, 3, 4}},
    {"ContainerLinear", true, "full", LayoutParameter::Type::LINEAR, 2, "", "", {1, 2, 3, 4}},
    {"JsonRelative", false, "relative", LayoutParameter::Type::RELATIVE, 9, "me", "other", {5, 6, 7, 8}},
    {"ContainerRelative", true, "relative", LayoutParameter::Type::RELATIVE, 9, "me", "other", {5, 6, 7, 8}},
    {"JsonTypeZero", false, "linear_none", LayoutParameter::Type::NONE, 0, "", "", {}},
    {"ContainerTypeZero", true, "linear_none", LayoutParameter::Type::NONE, 0, "", "", {}},
};

class GlWidgetReaderParameterTest : public GlWidgetReaderTest, public ::testing::WithParamInterface<ParameterCase>
{
};

TEST_P(GlWidgetReaderParameterTest, GivesTheLayoutParameterOfItsType)
{
    const ParameterCase& c = GetParam();
    Widget* widget = Widget::create();
    if (c.container) {
        kite::test::ContainerCases cases("widgets.csb");
        reader->setPropsFromBinary(widget, &cases.loader, cases[c.source]);
    } else {
        kite::test::JsonCases cases("widgets.json");
        reader->setPropsFromJsonDictionary(widget, cases[c.source]);
    }

    LayoutParameter* parameter = widget->getLayoutParameter();
    if (c.type == LayoutParameter::Type::NONE) {
        // Type zero may leave the widget without a parameter or with one of type NONE; both count
        // as none. The return keeps the pointer, which may be null here, away from the checks
        // below.
        EXPECT_TRUE(parameter == nullptr || parameter->getLayoutType() == LayoutParameter::Type::NONE);
        return;
    }
    // Asserted, not just expected: the lines below dereference the pointer, and static_cast does
    // no check at run time, so the type has to be settled first.
    ASSERT_NE(parameter, nullptr);
    ASSERT_EQ(parameter->getLayoutType(), c.type);
    const kite::ui::Margin& margin = parameter->getMargin();
    EXPECT_FLOAT_EQ(margin.left, c.margin.left);
    EXPECT_FLOAT_EQ(margin.top, c.margin.top);
    EXPECT_FLOAT_EQ(margin.right, c.margin.right);
    EXPECT_FLOAT_EQ(margin.bottom, c.margin.bottom);
    if (c.type == LayoutParameter::Type::LINEAR) {
        EXPECT_EQ(static_cast<int>(static_cast<kite::ui::LinearLayoutParameter*>(parameter)->getGravity()),
                  c.gravityOrAlign);
    } else {
        auto* relative = static_cast<kite::ui::RelativeLayoutParameter*>(parameter);
        EXPECT_EQ(static_cast<int>(relative->getAlign()), c.gravityOrAlign);
        EXPECT_EQ(relative->getRelativeName(), c.relativeName);
        EXPECT_EQ(relative->getRelativeToWidgetName(), c.relativeToName);
    }
}

INSTANTIATE_TEST_SUITE_P(GlForms, GlWidgetReaderParameterTest, ::testing::ValuesIn(kParameterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlWidgetReaderTest, AdaptScreenTakesTheWindowSizeOverWidthAndHeight)
{
    kite::test::JsonCases cases("widgets.json");
    Widget* widget = Widget::create();
    reader->setPropsFromJsonDictionary(widget, cases["adapt"]);
    EXPECT_EQ(widget->getContentSize(), Size(kWidth, kHeight));
}

// Both reads go into one widget, one after the other. "bare" leaves (0.2, 0.3) alone; "anchor_x"
// then replaces x with 1.0 and y stays 0.3.
TEST_F(GlWidgetReaderTest, AnchorKeysChangeOnlyTheCoordinatesTheyName)
{
    kite::test::JsonCases cases("widgets.json");
    Widget* widget = Widget::create();
    widget->setAnchorPoint(Vec2(0.2f, 0.3f));
    reader->setAnchorPointForWidget(widget, cases["bare"]);
    expectVec(widget->getAnchorPoint(), Vec2(0.2f, 0.3f), "anchor");
    reader->setAnchorPointForWidget(widget, cases["anchor_x"]);
    expectVec(widget->getAnchorPoint(), Vec2(1.0f, 0.3f), "anchor");
}

TEST_F(GlWidgetReaderTest, ResourcePathsOfBothForms)
{
    // Only local files take this prefix. The "frame" row expects plain "frame.png", since a sprite
    // frame is looked up by name and not by folder.
    WidgetReader::setLayoutFolder("ui/");
    const auto local = Widget::TextureResType::LOCAL;
    const auto frame = Widget::TextureResType::PLIST;
    // A value other than the two types above; both overloads answer it with an empty path.
    const auto other = static_cast<Widget::TextureResType>(2);
    // The resource name is the key in both files; the other strings are the expected results. With
    // folder "ui/", the two-letter name gives "ui/ab" from JSON but nothing from the binary, while
    // three letters give "ui/abc" from both.
    struct Row
    {
        const char* resource;
        Widget::TextureResType type;
        const char* json;
        const char* container;
    };
    // A binary path shorter than three characters is no image; JSON takes any name.
    const Row rows[] = {
        {"local", local, "ui/bg.png", "ui/bg.png"},
        {"frame", frame, "frame.png", "frame.png"},
        {"other", other, "", ""},
        {"short", local, "ui/ab", ""},
        {"three", local, "ui/abc", "ui/abc"},
    };
    kite::test::JsonCases json("widgets.json");
    kite::test::ContainerCases container("widgets.csb");
    studio::stExpBinNode* resources = container["resources"];
    for (const Row& row : rows) {
        SCOPED_TRACE(row.resource);
        // The two overloads differ in their lookup: JSON gets the parent dictionary and a key, the
        // binary form gets the resource node itself.
        EXPECT_EQ(reader->getResourcePath(json["resources"][row.resource], "path", row.type), row.json);
        EXPECT_EQ(reader->getResourcePath(&container.loader, container.childNamed(resources, row.resource), row.type),
                  row.container);
    }
    // Without a name there is no image, not the folder.
    EXPECT_EQ(reader->getResourcePath(json["resources"]["nopath"], "path", local), "");
    // The editor's resource node holds the path first; one without children has none.
    EXPECT_EQ(reader->getResourcePath(&container.loader, container["bare"], local), "");
    // A null node is accepted and also gives an empty path, so a lookup that found nothing can be
    // passed straight on.
    EXPECT_EQ(reader->getResourcePath(&container.loader, nullptr, local), "");
}

TEST_F(GlWidgetReaderTest, OptionsTableSetsTheLayoutComponentUserObjectAndCallbacks)
{
    kite::test::OptionsTable<kite::nodetree::WidgetOptions> table("widget_full.bin");
    kite::test::ConvertedXml converted("widget_full.xml", reader);
    // Runs the same checks on the file's table and on the converted one. Both holders are declared
    // outside the loop because the list keeps only pointers into their buffers.
    for (const flatbuffers::Table* options : {table.table(), converted.table()}) {
        Widget* widget = Widget::create();
        reader->setPropsWithFlatBuffers(widget, options);

        EXPECT_TRUE(widget->isCascadeColorEnabled());
        EXPECT_TRUE(widget->isCascadeOpacityEnabled());
        EXPECT_TRUE(widget->isLayoutComponentEnabled());
        // The table file asks to ignore the size; a node-tree widget never does.
        EXPECT_FALSE(widget->isIgnoreContentAdaptWithSize());
        EXPECT_EQ(widget->getCallbackType(), "Click");
        EXPECT_EQ(widget->getCallbackName(), "onPanel");

        // Custom data travels in the widget's user object. The action tag is stored there as well
        // as on the widget, with the same value 11 as in kFull.
        auto* extension = dynamic_cast<studio::ObjectExtensionData*>(widget->getUserObject());
        ASSERT_NE(extension, nullptr);
        EXPECT_EQ(extension->getCustomProperty(), "{\"hp\":3}");
        EXPECT_EQ(extension->getActionTag(), 11);

        // The component is found by its registered name, and the cast result is asserted because
        // every check below goes through it.
        auto* component = dynamic_cast<LayoutComponent*>(widget->getComponent(LayoutComponent::kName));
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->getHorizontalEdge(), LayoutComponent::HorizontalEdge::CENTER);
        EXPECT_EQ(component->getVerticalEdge(), LayoutComponent::VerticalEdge::TOP);
        EXPECT_FLOAT_EQ(component->getPositionPercentX(), 0.1f);
        EXPECT_FLOAT_EQ(component->getPositionPercentY(), 0.2f);
        // The same 0.5 and 0.25 that kFull expects as the widget's size percent.
        EXPECT_FLOAT_EQ(component->getPercentWidth(), 0.5f);
        EXPECT_FLOAT_EQ(component->getPercentHeight(), 0.25f);
        EXPECT_FLOAT_EQ(component->getLeftMargin(), 1);
        EXPECT_FLOAT_EQ(component->getTopMargin(), 2);
        EXPECT_FLOAT_EQ(component->getRightMargin(), 3);
        EXPECT_FLOAT_EQ(component->getBottomMargin(), 4);
    }
}

// Separates two kinds of absent data: missing structs keep what the widget had, while missing
// texts and the anchor overwrite it.
TEST_F(GlWidgetReaderTest, AnOptionsTableWithoutStructsLeavesTheirPropertiesUnchanged)
{
    kite::test::OptionsTable<kite::nodetree::WidgetOptions> table("widget_bare.bin");
    Widget* widget = Widget::create();
    // The values are set before the read and differ from a fresh widget's, so a kept value cannot
    // be mistaken for a default.
    widget->setName("before");
    widget->setPosition(Vec2(9, 8));
    widget->setScale(3);
    widget->setRotationSkewX(10);
    widget->setColor(Color3B(1, 2, 3));
    widget->setContentSize(Size(40, 30));
    widget->setCallbackName("kept?");

    reader->setPropsWithFlatBuffers(widget, table.table());

    expectVec(widget->getPosition(), Vec2(9, 8), "position");
    EXPECT_FLOAT_EQ(widget->getScaleX(), 3);
    EXPECT_FLOAT_EQ(widget->getRotationSkewX(), 10);
    EXPECT_EQ(widget->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(widget->getContentSize(), Size(40, 30));
    // Absent texts read empty; the anchor is reset before its struct would be read.
    EXPECT_EQ(widget->getName(), "");
    EXPECT_EQ(widget->getCallbackName(), "");
    expectVec(widget->getAnchorPoint(), Vec2::ZERO, "anchor");
    EXPECT_EQ(widget->getOpacity(), 255);
    // Without a component table, no layout component is attached at all.
    EXPECT_EQ(widget->getComponent(LayoutComponent::kName), nullptr);
}

TEST_F(GlWidgetReaderTest, EdgeTextsSelectTheLayoutComponentEdges)
{
    struct Row
    {
        const char* horizontal;
        const char* vertical;
        LayoutComponent::HorizontalEdge h;
        LayoutComponent::VerticalEdge v;
    };
    using H = LayoutComponent::HorizontalEdge;
    using V = LayoutComponent::VerticalEdge;
    // Texts match exactly and per axis. "BothEdge" selects CENTER on either axis, but "TopEdge" as
    // horizontal, lower-case "bothedge" and "BothEdge " with a trailing blank each fall back to
    // NONE.
    const Row rows[] = {
        {"LeftEdge", "BottomEdge", H::LEFT, V::BOTTOM}, {"RightEdge", "TopEdge", H::RIGHT, V::TOP},
        {"BothEdge", "BothEdge", H::CENTER, V::CENTER}, {"", "", H::NONE, V::NONE},
        {"TopEdge", "LeftEdge", H::NONE, V::NONE},      {"bothedge", "BothEdge ", H::NONE, V::NONE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.horizontal) + "/" + row.vertical);
        flatbuffers::FlatBufferBuilder builder;
        // The strings are created as arguments, hence before the table is started; FlatBuffers
        // does not allow a string to be built inside an open table.
        const auto component = kite::nodetree::CreateLayoutComponentTable(
            builder, false, false, 0, 0, false, false, 0, 0, false, false, builder.CreateString(row.horizontal),
            builder.CreateString(row.vertical));
        // The component is the last argument. Zero offsets and null struct pointers leave their
        // fields out of the buffer.
        builder.Finish(kite::nodetree::CreateWidgetOptions(builder, 0, 0, nullptr, 0, true, 255, 0, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, false, false, false, false, 0, 0,
                                                           0, 0, component));
        // The root points into the builder's memory, so the builder must outlive this call. This
        // route makes the node as well, which the next line checks to be a Widget.
        kite::Node* node =
            reader->createNodeWithFlatBuffers(flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
        ASSERT_NE(dynamic_cast<Widget*>(node), nullptr);
        auto* layout = dynamic_cast<LayoutComponent*>(node->getComponent(LayoutComponent::kName));
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->getHorizontalEdge(), row.h);
        EXPECT_EQ(layout->getVerticalEdge(), row.v);
    }
}

// Compares pointers: the factory has to hand out the shared reader, not a new object for each
// call.
TEST_F(GlWidgetReaderTest, IsRegisteredByNameAsItsOneInstance)
{
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("WidgetReader"), WidgetReader::getInstance());
}

} // namespace

namespace {

// Uses no fixture, as the function is static and needs no director. Converting a float outside
// int's range is undefined in C++, so such values must be caught before the cast.
TEST(WidgetReaderNumberTest, FileNumbersTruncateInsideInt)
{
    struct Row
    {
        float value;
        int expected;
    };
    // Fractions are cut toward zero, so -1.9 gives -1 and not -2. Values beyond the range stop at
    // the nearest limit, and NaN becomes 0.
    const Row rows[] = {
        {20.9f, 20},
        {-1.9f, -1},
        {1e30f, std::numeric_limits<int>::max()},
        {-1e30f, std::numeric_limits<int>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int>::max()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(WidgetReader::truncateToInt(row.value), row.expected);
    }
}

} // namespace
