/*
 * Checks the reader for plain nodes in two halves: editor XML into an options table, then the
 * table onto a node. The conversion tests need no director and compare the table's fields
 * directly. The node tests run under a headless director and apply either a converted element or a
 * table built by hand, often to a node whose values were changed beforehand, so that a property
 * left alone can be told from one that was set. The last tests cover the single node, which wraps
 * the same common table, and the lookup of both readers by name.
 */
#include <gtest/gtest.h>

#include <string>

#include "2d/Node.h"
#include "base/ObjectFactory.h"
#include "editor/NodeOptions_generated.h"
#include "editor/NodeReader.h"
#include "editor/ObjectExtensionData.h"
#include "editor/SingleNodeReader.h"
#include "editor/nodetree/NodeReaderFixtures.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/PrintCase.h"
#include "ui/LayoutComponent.h"

using kite::Color3B;
using kite::Node;
using kite::Size;
using kite::Vec2;
using kite::test::BuiltOptions;
using kite::test::XmlOptions;
using kite::ui::LayoutComponent;
using studio::NodeReader;
using studio::SingleNodeReader;
namespace nt = kite::nodetree;

namespace {

// Compares with a tolerance of a few float steps, so values such as 0.1 that have no exact float
// form can be used.
void expectVec(const Vec2& actual, const Vec2& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
}

// ---- editor XML → options table ----------------------------------------------------------------

TEST(NodeReaderConversionTest, NameOnlyElementGivesTheDefaults)
{
    XmlOptions converted(R"(<AbstractNodeData Name="only" />)", NodeReader::getInstance());
    const auto* options = converted.as<nt::WidgetOptions>();
    EXPECT_EQ(options->name()->str(), "only");
    // The element says nothing about visibility or alpha, so a node is visible and opaque unless
    // its XML says otherwise.
    EXPECT_TRUE(options->visible());
    EXPECT_EQ(options->alpha(), 255);
    // Structs in a FlatBuffers table can be absent, in which case the accessor returns null; these
    // assertions guard the reads that follow.
    ASSERT_NE(options->scale(), nullptr);
    EXPECT_EQ(options->scale()->x(), 1.0f);
    EXPECT_EQ(options->scale()->y(), 1.0f);
    // The anchor of an element without one is the corner, not the centre.
    ASSERT_NE(options->anchorPoint(), nullptr);
    EXPECT_EQ(options->anchorPoint()->x(), 0.0f);
    EXPECT_EQ(options->anchorPoint()->y(), 0.0f);
    ASSERT_NE(options->color(), nullptr);
    EXPECT_EQ(options->color()->a(), 255);
    EXPECT_EQ(options->color()->r(), 255);
    EXPECT_EQ(options->color()->g(), 255);
    EXPECT_EQ(options->color()->b(), 255);
    EXPECT_FALSE(options->ignoreSize());
    // A plain node carries no callbacks.
    EXPECT_EQ(options->callBackType(), nullptr);
    // The field is absent, not an empty string, so code that reads it has to test for null.
    EXPECT_EQ(options->callBackName(), nullptr);

    const auto* layout = options->layoutComponent();
    ASSERT_NE(layout, nullptr);
    // Six flags are joined into one check, so a failure says that one of them is set but not
    // which.
    EXPECT_FALSE(layout->positionPercentXEnabled() || layout->positionPercentYEnabled() ||
                 layout->percentWidthEnabled() || layout->percentHeightEnabled() || layout->stretchWidthEnabled() ||
                 layout->stretchHeightEnabled());
    // Unlike the callback fields, the edges are stored as empty strings, so calling str() on them
    // is allowed.
    EXPECT_EQ(layout->horizontalEdge()->str(), "");
    EXPECT_EQ(layout->verticalEdge()->str(), "");
}

// A piece of XML attribute text and the fields expected in the table. Fields the text doesn't
// mention hold their defaults, so a case also shows that one attribute doesn't spill over into
// another: Rotation="30" leaves the skew at 0.
struct AttributeCase
{
    const char* name;
    const char* attributes;
    bool visible;
    int alpha;
    int actionTag;
    int tag;
    float rotationSkewX;
};

KITE_PRINT_CASE_BY_NAME(AttributeCase)

const AttributeCase kAttributeCases[] = {
    {"VisibleForFrameTrue", R"(VisibleForFrame="True")", true, 255, 0, 0, 0},
    {"VisibleForFrameFalse", R"(VisibleForFrame="False")", false, 255, 0, 0, 0},
    // Only the exact text "True" is true.
    {"VisibleForFrameLowerCase", R"(VisibleForFrame="true")", false, 255, 0, 0, 0},
    {"VisibleIsIgnored", R"(Visible="False")", true, 255, 0, 0, 0},
    // Rotation comes only from the skews.
    {"RotationIsIgnored", R"(Rotation="30")", true, 255, 0, 0, 0},
    {"Skew", R"(Rotation="30" RotationSkewX="12.5")", true, 255, 0, 0, 12.5f},
    {"AlphaLowEightBits", R"(Alpha="300")", true, 44, 0, 0, 0},
    {"Numbers", R"(ActionTag="70001" Tag="-4")", true, 255, 70001, -4, 0},
    {"UnparsableNumbersReadZero", R"(Alpha="x" Tag="abc" RotationSkewX="--")", true, 0, 0, 0, 0},
};

class NodeReaderAttributeTest : public ::testing::TestWithParam<AttributeCase>
{
};

TEST_P(NodeReaderAttributeTest, Converts)
{
    const AttributeCase& c = GetParam();
    // The attributes are inserted as they are, so a case must give whole name="value" pairs and
    // must not repeat Name.
    const std::string xml = std::string("<AbstractNodeData Name=\"n\" ") + c.attributes + " />";
    XmlOptions converted(xml.c_str(), NodeReader::getInstance());
    const auto* options = converted.as<nt::WidgetOptions>();
    EXPECT_EQ(options->visible(), c.visible);
    // Shows the low eight bits: "300" becomes 300 - 256 = 44. Text that isn't a number gives 0, a
    // fully transparent node, and not the default of 255.
    EXPECT_EQ(options->alpha(), c.alpha);
    EXPECT_EQ(options->actionTag(), c.actionTag);
    EXPECT_EQ(options->tag(), c.tag);
    ASSERT_NE(options->rotationSkew(), nullptr);
    // An exact comparison is fine here because 12.5 and 0 both have an exact float form.
    EXPECT_EQ(options->rotationSkew()->x(), c.rotationSkewX);
}

// GoogleTest appends this text to the test name, so the names in the table must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Attributes, NodeReaderAttributeTest, ::testing::ValuesIn(kAttributeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- options table → node ----------------------------------------------------------------------

class GlNodeReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlNodeReaderTest() : HeadlessDirectorFixture("node-reader", 64, 64) {}

    NodeReader* reader = NodeReader::getInstance();
};

// An element with nearly every common attribute set. The four margins are 1, 2, 3 and 4, and the x
// and y of each pair differ, so a value read from the wrong side would show.
constexpr const char* kFullNode = R"(
<AbstractNodeData Name="hero" ActionTag="42" Tag="7" ZOrder="3" Alpha="128" RotationSkewX="10" RotationSkewY="20"
    UserData="key=value" FrameEvent="boom" FlipX="True" TouchEnable="True"
    PercentHeightEnabled="True" StretchWidthEnable="True"
    HorizontalEdge="RightEdge" VerticalEdge="BottomEdge" LeftMargin="1" RightMargin="2" TopMargin="3" BottomMargin="4">
  <Size X="40" Y="30" />
  <Position X="12" Y="34" />
  <Scale ScaleX="2" ScaleY="0.5" />
  <AnchorPoint ScaleX="0.25" ScaleY="0.75" />
  <CColor A="255" R="10" G="20" B="30" />
  <PrePosition X="0.1" Y="0.2" />
  <PreSize X="0.3" Y="0.4" />
</AbstractNodeData>)";

TEST_F(GlNodeReaderTest, ElementBecomesANode)
{
    XmlOptions converted(kFullNode, reader);
    Node* node = reader->createNodeWithFlatBuffers(converted.table());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "hero");
    EXPECT_EQ(node->getTag(), 7);
    EXPECT_EQ(node->getLocalZOrder(), 3);
    // Alpha goes from the XML through the table to the node's opacity; the A of CColor is 255 here
    // and plays no part in it.
    EXPECT_EQ(node->getOpacity(), 128);
    expectVec(node->getPosition(), Vec2(12, 34));
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 10.0f);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 20.0f);
    expectVec(node->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_EQ(node->getContentSize(), Size(40, 30));
    EXPECT_EQ(node->getColor(), Color3B(10, 20, 30));
    EXPECT_TRUE(node->isVisible());
    // The element doesn't mention cascading; the reader switches it on, so that colour and opacity
    // also affect the children.
    EXPECT_TRUE(node->isCascadeColorEnabled());
    EXPECT_TRUE(node->isCascadeOpacityEnabled());

    // A node has no field for the action tag or the custom text, so they are carried in an object
    // attached as its user object. UserData in the XML is the custom property here.
    auto* extension = dynamic_cast<studio::ObjectExtensionData*>(node->getUserObject());
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getActionTag(), 42);
    EXPECT_EQ(extension->getCustomProperty(), "key=value");

    // The component is found by its fixed name; the cast then confirms its type.
    auto* layout = dynamic_cast<LayoutComponent*>(node->getComponent(LayoutComponent::kName));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getHorizontalEdge(), LayoutComponent::HorizontalEdge::RIGHT);
    EXPECT_EQ(layout->getVerticalEdge(), LayoutComponent::VerticalEdge::BOTTOM);
    // The edges' numeric values are checked as well, so reordering the enum's entries fails here
    // even though the named comparisons above would still hold.
    EXPECT_EQ(static_cast<int>(layout->getHorizontalEdge()), 2);
    EXPECT_EQ(static_cast<int>(layout->getVerticalEdge()), 1);
    EXPECT_TRUE(layout->isPercentHeightEnabled());
    EXPECT_TRUE(layout->isStretchWidthEnabled());
    // The percentages are kept as the fractions in the XML, 0.3 and not 30.
    EXPECT_FLOAT_EQ(layout->getPercentWidth(), 0.3f);
    // Left and bottom are the first and the last of the four margins.
    EXPECT_FLOAT_EQ(layout->getLeftMargin(), 1.0f);
    EXPECT_FLOAT_EQ(layout->getBottomMargin(), 4.0f);
}

// A node already set up in a way the table must leave alone unless it says otherwise.
Node* preparedNode()
{
    // The values differ both from a new node's and from those the tables below carry, such as
    // scale 3 against 1 or opacity 77 against 255. A property that was wrongly applied therefore
    // can't pass for one left alone.
    Node* node = Node::create();
    node->setAnchorPoint(Vec2(0.1f, 0.9f));
    node->setScale(3.0f);
    node->setRotationSkewX(5.0f);
    node->setOpacity(77);
    node->setPosition(Vec2(9, 9));
    node->setContentSize(Size(11, 22));
    node->setColor(Color3B(1, 2, 3));
    node->setLocalZOrder(6);
    return node;
}

// What a hand-built table holds and the anchor, opacity and colour expected after it is applied to
// the prepared node.
struct ApplyCase
{
    const char* name;
    // Fields the table stores; the rest are absent.
    bool withStructs;
    // Held as FlatBuffers structs because the builder takes pointers to them.
    nt::AnchorPoint anchor;
    // Alpha comes first: Color(0, 40, 50, 60) is red 40, green 50 and blue 60 with an alpha byte
    // of 0.
    nt::Color color;
    // Stored in each case, with or without the structs. 255 leaves the opacity at 77, while 100
    // replaces it.
    uint8_t alpha;
    Vec2 expectedAnchor;
    int expectedOpacity;
    Color3B expectedColor;
};

KITE_PRINT_CASE_BY_NAME(ApplyCase)

const ApplyCase kApplyCases[] = {
    // The centre is never applied; anything else is.
    {"AnchorCentreNotApplied", true, nt::AnchorPoint(0.5f, 0.5f), nt::Color(255, 255, 255, 255), 255, Vec2(0.1f, 0.9f),
     77, Color3B(255, 255, 255)},
    {"AnchorOffCentreApplied", true, nt::AnchorPoint(0.5f, 0.4f), nt::Color(255, 255, 255, 255), 255, Vec2(0.5f, 0.4f),
     77, Color3B(255, 255, 255)},
    // The colour's alpha byte is not the opacity; the alpha field is, and 255 is not applied.
    {"ColourAlphaZeroIgnored", true, nt::AnchorPoint(0, 0), nt::Color(0, 40, 50, 60), 255, Vec2::ZERO, 77,
     Color3B(40, 50, 60)},
    {"AlphaFieldApplied", true, nt::AnchorPoint(0, 0), nt::Color(255, 40, 50, 60), 100, Vec2::ZERO, 100,
     Color3B(40, 50, 60)},
    // A table without its structs changes none of their properties.
    {"AbsentStructsLeaveThePropertiesAlone", false, nt::AnchorPoint(0, 0), nt::Color(0, 0, 0, 0), 255, Vec2(0.1f, 0.9f),
     77, Color3B(1, 2, 3)},
};

class GlNodeReaderApplyTest : public GlNodeReaderTest, public ::testing::WithParamInterface<ApplyCase>
{
};

TEST_P(GlNodeReaderApplyTest, Applies)
{
    const ApplyCase& c = GetParam();
    BuiltOptions built;
    nt::WidgetOptionsBuilder options(built.builder);
    if (c.withStructs) {
        // The builder copies structs into its buffer when they are added, so these two may go out
        // of scope right after this block.
        const nt::Scale unit(1, 1);
        const nt::RotationSkew none(0, 0);
        options.add_anchorPoint(&c.anchor);
        options.add_color(&c.color);
        options.add_scale(&unit);
        options.add_rotationSkew(&none);
    }
    // Added outside the condition, so the table without structs still carries an alpha.
    options.add_alpha(c.alpha);
    // Finish() closes the table and gives its offset; built then completes the buffer and must
    // outlive the use of the pointer returned here.
    const flatbuffers::Table* table = built.finish(options.Finish());

    Node* node = preparedNode();
    reader->setPropsWithFlatBuffers(node, table);
    expectVec(node->getAnchorPoint(), c.expectedAnchor);
    EXPECT_EQ(node->getOpacity(), c.expectedOpacity);
    EXPECT_EQ(node->getColor(), c.expectedColor);
    // A scale of 1 and skews of 0 are never applied, present or not; z order 0 neither.
    EXPECT_FLOAT_EQ(node->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3.0f);
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 5.0f);
    EXPECT_EQ(node->getLocalZOrder(), 6);
    // No case stores a position or a size. They are checked for the table without structs, where
    // nothing but the alpha was given.
    if (!c.withStructs) {
        expectVec(node->getPosition(), Vec2(9, 9));
        EXPECT_EQ(node->getContentSize(), Size(11, 22));
    }
    // No layout component in the table: none is attached.
    EXPECT_EQ(node->getComponent(LayoutComponent::kName), nullptr);
}

INSTANTIATE_TEST_SUITE_P(GlCases, GlNodeReaderApplyTest, ::testing::ValuesIn(kApplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlNodeReaderTest, VisibleTrueDoesNotShowAHiddenNode)
{
    BuiltOptions built;
    nt::WidgetOptionsBuilder options(built.builder);
    // Visibility works one way: false hides a node, as the single node's test below shows, but
    // true is not applied to one that is already hidden.
    options.add_visible(true);
    const flatbuffers::Table* table = built.finish(options.Finish());
    Node* node = Node::create();
    node->setVisible(false);
    reader->setPropsWithFlatBuffers(node, table);
    EXPECT_FALSE(node->isVisible());
}

TEST_F(GlNodeReaderTest, NullTableOrNodeChangesNothing)
{
    Node* node = preparedNode();
    reader->setPropsWithFlatBuffers(node, nullptr);
    // The reader attaches its extension data to a node it has handled, so a null user object shows
    // that it returned before doing any work.
    EXPECT_EQ(node->getUserObject(), nullptr);
    expectVec(node->getPosition(), Vec2(9, 9));
    XmlOptions converted(kFullNode, reader);
    // There is nothing to compare for a null node; the call only has to return.
    reader->setPropsWithFlatBuffers(nullptr, converted.table());
}

// ---- the single node ---------------------------------------------------------------------------

TEST_F(GlNodeReaderTest, SingleNodeWrapsTheCommonTable)
{
    auto* single = SingleNodeReader::getInstance();
    // The same attributes as for a plain node, but the single reader puts them into a table of its
    // own kind.
    XmlOptions converted(R"(<AbstractNodeData Name="plain" Tag="5" VisibleForFrame="False">
                              <Position X="3" Y="4" />
                            </AbstractNodeData>)",
                         single);
    const auto* options = converted.as<nt::SingleNodeOptions>();
    // The common fields are one level deeper than with the plain reader, inside nodeOptions, and
    // not in the root table.
    ASSERT_NE(options->nodeOptions(), nullptr);
    EXPECT_EQ(options->nodeOptions()->name()->str(), "plain");

    Node* node = single->createNodeWithFlatBuffers(converted.table());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "plain");
    EXPECT_EQ(node->getTag(), 5);
    // VisibleForFrame="False" does reach the node: hiding is applied.
    EXPECT_FALSE(node->isVisible());
    expectVec(node->getPosition(), Vec2(3, 4));
    // The extension data shows that the nested table went through the common handling.
    EXPECT_NE(dynamic_cast<studio::ObjectExtensionData*>(node->getUserObject()), nullptr);
}

TEST_F(GlNodeReaderTest, SingleNodeWithoutCommonTableIsAPlainNode)
{
    BuiltOptions built;
    // No arguments beyond the builder, so the nested table is absent and nodeOptions reads as
    // null.
    const flatbuffers::Table* table = built.finish(nt::CreateSingleNodeOptions(built.builder));
    Node* node = SingleNodeReader::getInstance()->createNodeWithFlatBuffers(table);
    ASSERT_NE(node, nullptr);
    // A node is still returned, but without extension data, since there were no common options to
    // apply.
    EXPECT_EQ(node->getUserObject(), nullptr);
}

TEST(NodeReaderRegistryTest, ReadersAreFoundByName)
{
    auto* factory = kite::ObjectFactory::getInstance();
    // Both names must give the shared instances; a tree is read through such names, so a reader
    // that isn't registered would not be found.
    EXPECT_EQ(factory->createObject("NodeReader"), NodeReader::getInstance());
    EXPECT_EQ(factory->createObject("SingleNodeReader"), SingleNodeReader::getInstance());
}

} // namespace
