/*
 * Checks the reader for 3D nodes: converting an editor XML element into an options table, and
 * applying such a table to a node. The table-driven test sends each element through both steps and
 * compares position, rotation, scale and camera mask at the end. Other tests look at one side
 * alone, either the common 2D options inside the table or the effect of a partial table on a node
 * already set up. The difference to keep in mind is between a vector missing from the XML, which
 * is converted to zeros, and one missing from the table, which leaves the node unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include <tinyxml2.h>

#include "2d/Node.h"
#include "base/ObjectFactory.h"
#include "editor/Node3DReader.h"
#include "editor/NodeOptions3D_generated.h"
#include "editor/nodetree/NodeReaderFixtures.h"
#include "support/PrintCase.h"
#include "support/SceneGraphProbes.h"

namespace nt = kite::nodetree;
using kite::Vec3;
using studio::Node3DReader;

namespace {

class Node3DReaderTest : public kite::test::SceneGraphTest
{
protected:
    // The reader is a shared instance and not owned by the fixture.
    Node3DReader* reader = Node3DReader::getInstance();
};

// The label goes with each coordinate, because a failure inside this helper would otherwise not
// tell which vector was being compared.
void expectVec3(const Vec3& actual, const Vec3& expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
}

// An XML element with the vectors and camera mask expected on the finished node. The mask is
// compared in the table as well, so a failure shows which of the two steps went wrong.
struct Node3DCase
{
    const char* name;
    const char* xml;
    Vec3 position;
    Vec3 rotation;
    Vec3 scale;
    unsigned short cameraMask;
};
KITE_PRINT_CASE_BY_NAME(Node3DCase)

const Node3DCase kNode3DCases[] = {
    // The 3D scale defaults to zero, and the common 2D scale of 1 is not applied over it.
    {"NoScale3D",
     R"(<AbstractNodeData Name="n" ctype="GameNode3DObjectData">
          <Position3D ValueX="10" ValueY="20" ValueZ="5"/></AbstractNodeData>)",
     Vec3(10, 20, 5), Vec3(0, 0, 0), Vec3(0, 0, 0), 0},
    {"Scale3DWithoutAttributes", R"(<AbstractNodeData Name="n"><Scale3D/></AbstractNodeData>)", Vec3(0, 0, 0),
     Vec3(0, 0, 0), Vec3(0, 0, 0), 0},
    {"Full",
     R"(<AbstractNodeData Name="n" CameraFlagMode="6">
          <Position3D ValueX="1" ValueY="2" ValueZ="3"/><Rotation3D ValueX="10" ValueY="20" ValueZ="30"/>
          <Scale3D ValueX="2" ValueY="3" ValueZ="4"/></AbstractNodeData>)",
     Vec3(1, 2, 3), Vec3(10, 20, 30), Vec3(2, 3, 4), 6},
    // Missing coordinates read as 0.
    {"PartialVectors",
     R"(<AbstractNodeData Name="n"><Position3D ValueY="7"/><Scale3D ValueX="2" ValueZ="5"/></AbstractNodeData>)",
     Vec3(0, 7, 0), Vec3(0, 0, 0), Vec3(2, 0, 5), 0},
};

class Node3DReaderCases : public Node3DReaderTest, public ::testing::WithParamInterface<Node3DCase>
{
};

TEST_P(Node3DReaderCases, ConvertsAndAppliesTheThreeVectorsAndCameraMask)
{
    const Node3DCase& c = GetParam();
    kite::test::XmlOptions converted(c.xml, reader);
    const auto* options = converted.as<nt::Node3DOption>();
    // Every vector is written, present in the XML or not.
    ASSERT_NE(options->position3D(), nullptr);
    // These assertions stop the test before the reader is given a table that lacks a vector, since
    // a missing one would silently keep the node's own value.
    ASSERT_NE(options->rotation3D(), nullptr);
    ASSERT_NE(options->scale3D(), nullptr);
    EXPECT_EQ(options->cameraMask(), c.cameraMask);

    kite::Node* node = reader->createNodeWithFlatBuffers(converted.table());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "n");
    expectVec3(node->getPosition3D(), c.position, "position");
    expectVec3(node->getRotation3D(), c.rotation, "rotation");
    // The scale has no single 3D getter here, so it is put together from its three parts. A node
    // without Scale3D ends up with 0 on each axis, not with a new node's 1.
    expectVec3(Vec3(node->getScaleX(), node->getScaleY(), node->getScaleZ()), c.scale, "scale");
    EXPECT_EQ(node->getCameraMask(), c.cameraMask);
}

INSTANTIATE_TEST_SUITE_P(Forms, Node3DReaderCases, ::testing::ValuesIn(kNode3DCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Node3DReaderTest, CommonOptionsTakeThe2DPartsAndFixTheRest)
{
    // The element sets several attributes that a 3D node doesn't take over, such as
    // RotationSkewX="45", ZOrder="3", an anchor and a size, so that the checks for fixed values
    // below mean something.
    kite::test::XmlOptions converted(R"(<AbstractNodeData Name="cube" ActionTag="-42" Tag="7" Alpha="300"
        VisibleForFrame="true" UserData="hp=3" FrameEvent="hit" RotationSkewX="45" ZOrder="3">
          <Position3D ValueX="10" ValueY="20" ValueZ="5"/><Scale3D ValueX="2"/>
          <CColor A="10" R="20" G="30"/><AnchorPoint ScaleX="0.5" ScaleY="0.5"/><Size X="4" Y="5"/>
        </AbstractNodeData>)",
                                     reader);
    const auto* common = converted.as<nt::Node3DOption>()->nodeOptions();
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->name()->str(), "cube");
    EXPECT_EQ(common->actionTag(), -42);
    EXPECT_EQ(common->tag(), 7);
    // Only the low eight bits are kept: 300 - 256 = 44.
    EXPECT_EQ(common->alpha(), 300 & 0xff);
    // Lower-case "true" is not "True".
    EXPECT_FALSE(common->visible());
    EXPECT_EQ(common->customProperty()->str(), "hp=3");
    EXPECT_EQ(common->frameEvent()->str(), "hit");
    // The common 2D position is taken from the first two values of Position3D; the depth of 5 has
    // no place in it.
    EXPECT_FLOAT_EQ(common->position()->x(), 10);
    EXPECT_FLOAT_EQ(common->position()->y(), 20);
    // A missing 2D scale coordinate is 1.
    EXPECT_FLOAT_EQ(common->scale()->x(), 2);
    EXPECT_FLOAT_EQ(common->scale()->y(), 1);
    EXPECT_EQ(common->color()->a(), 10);
    EXPECT_EQ(common->color()->r(), 20);
    EXPECT_EQ(common->color()->g(), 30);
    // The element gives no B, and a missing colour part becomes 255, not 0.
    EXPECT_EQ(common->color()->b(), 255);
    // What a 3D node's element does not give is fixed, whatever the element says.
    EXPECT_FLOAT_EQ(common->rotationSkew()->x(), 0);
    EXPECT_EQ(common->zOrder(), 0);
    EXPECT_FLOAT_EQ(common->anchorPoint()->x(), 0);
    EXPECT_FLOAT_EQ(common->anchorPoint()->y(), 0);
    EXPECT_FLOAT_EQ(common->size()->width(), 0);
    // A layout component is written even though the element asks for none. Its edges are empty
    // strings and not absent fields, so they can be read without a null check.
    ASSERT_NE(common->layoutComponent(), nullptr);
    EXPECT_FALSE(common->layoutComponent()->positionPercentXEnabled());
    EXPECT_EQ(common->layoutComponent()->horizontalEdge()->str(), "");
    EXPECT_EQ(common->layoutComponent()->verticalEdge()->str(), "");
    EXPECT_EQ(common->callBackType(), nullptr);
}

TEST_F(Node3DReaderTest, CameraMaskReachesTheChildren)
{
    kite::Node* node = kite::Node::create();
    kite::Node* child = kite::Node::create();
    node->addChild(child);
    // Both nodes start with mask 2, the second argument passing it on to the child, so a change to
    // 0 can be seen on each.
    node->setCameraMask(2, true);
    // Without CameraFlagMode the mask is converted to 0, and it is applied like any other value.
    kite::test::XmlOptions converted(R"(<AbstractNodeData Name="n"/>)", reader);
    reader->setPropsWithFlatBuffers(node, converted.table());
    EXPECT_EQ(node->getCameraMask(), 0);
    EXPECT_EQ(child->getCameraMask(), 0);
}

TEST_F(Node3DReaderTest, AbsentVectorsLeaveTheNodeAlone)
{
    kite::test::BuiltOptions built;
    // Built by hand because the conversion from XML writes the three vectors in any case, so it
    // can't give a table without them.
    nt::Node3DOptionBuilder options(built.builder);
    options.add_cameraMask(4);
    const flatbuffers::Table* table = built.finish(options.Finish());

    kite::Node* node = kite::Node::create();
    node->setPosition3D(Vec3(1, 2, 3));
    node->setRotation3D(Vec3(4, 5, 6));
    // Only the depth scale is changed, so x and y are expected to keep a new node's scale of 1.
    node->setScaleZ(7);
    reader->setPropsWithFlatBuffers(node, table);
    expectVec3(node->getPosition3D(), Vec3(1, 2, 3), "position");
    expectVec3(node->getRotation3D(), Vec3(4, 5, 6), "rotation");
    expectVec3(Vec3(node->getScaleX(), node->getScaleY(), node->getScaleZ()), Vec3(1, 1, 7), "scale");
    // The mask comes from the table, which shows that the table was read and not skipped as a
    // whole.
    EXPECT_EQ(node->getCameraMask(), 4);
}

TEST_F(Node3DReaderTest, Vec3AttributesMissingOnesZero)
{
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(R"(<a ValueZ="3" Other="9" ValueX="x1"/>)"), tinyxml2::XML_SUCCESS);
    // Three kinds of input in one element: "x1" can't be read as a number and gives 0, the unknown
    // attribute is skipped, and the missing ValueY stays 0. The order of the attributes doesn't
    // matter.
    expectVec3(reader->getVec3Attribute(document.RootElement()->FirstAttribute()), Vec3(0, 0, 3), "partial");
    // tinyxml2 returns a null first attribute for an element that has none, so null is ordinary
    // input here.
    expectVec3(reader->getVec3Attribute(nullptr), Vec3(0, 0, 0), "none");
}

TEST_F(Node3DReaderTest, IsRegisteredByName)
{
    // Readers are looked up by class name, and the lookup must return the shared instance.
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("Node3DReader"), reader);
}

} // namespace
