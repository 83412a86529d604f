/*
 * Drives the user camera reader through its two stages: XML to a UserCameraOptions table, and that
 * table to a Camera. A snippet goes through XmlOptions with the reader, and a test then reads the
 * table's fields or hands the table to createNodeWithFlatBuffers and inspects the node. The
 * parameterised cases do both; the other tests cover an empty clip plane, 3D placement, the
 * attribute helper and the factory lookup.
 */
#include <gtest/gtest.h>

#include <string>

#include <tinyxml2.h>

#include "2d/Camera.h"
#include "base/ObjectFactory.h"
#include "editor/NodeOptions3D_generated.h"
#include "editor/UserCameraReader.h"
#include "editor/nodetree/NodeReaderFixtures.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/PrintCase.h"

namespace nt = kite::nodetree;
using kite::Camera;
using studio::UserCameraReader;

namespace {

class GlUserCameraReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    // The projection check below repeats this size as 320.0f / 240.0f, so the two have to change
    // together.
    GlUserCameraReaderTest() : HeadlessDirectorFixture("user-camera-reader", 320, 240) {}

    UserCameraReader* reader = UserCameraReader::getInstance();
};

// One snippet and the values expected of both the table and the camera. Without a clip plane the
// clips are 1 and 1000, and without Fov the angle is 60. When the clip plane is there, a missing
// attribute reads 0 and not that default: User3FarOnly gives ValueY alone and expects near 0 and
// far 200.
struct CameraCase
{
    const char* name;
    const char* xml;
    // The mode's bit: DEFAULT is 1, USER1 is 2, USER2 is 4 and USER3 is 8; a mode that isn't
    // recognised gives 0.
    int flag;
    float nearClip;
    float farClip;
    float fov;
};
KITE_PRINT_CASE_BY_NAME(CameraCase)

const CameraCase kCameraCases[] = {
    {"User2NoClipPlane", R"(<AbstractNodeData Name="cam" UserCameraFlagMode="USER2"/>)", 4, 1, 1000, 60},
    {"DefaultWithClipPlane",
     R"(<AbstractNodeData Name="cam" Fov="45" UserCameraFlagMode="DEFAULT"><ClipPlane ValueX="2" ValueY="500"/>
        </AbstractNodeData>)",
     1, 2, 500, 45},
    {"User1", R"(<AbstractNodeData Name="cam" UserCameraFlagMode="USER1"/>)", 2, 1, 1000, 60},
    {"User3FarOnly",
     R"(<AbstractNodeData Name="cam" UserCameraFlagMode="USER3"><ClipPlane ValueY="200"/></AbstractNodeData>)", 8, 0,
     200, 60},
    // Only the exact upper-case names count.
    {"UnknownMode", R"(<AbstractNodeData Name="cam" UserCameraFlagMode="user2"/>)", 0, 1, 1000, 60},
};

class GlUserCameraReaderCases : public GlUserCameraReaderTest, public ::testing::WithParamInterface<CameraCase>
{
};

TEST_P(GlUserCameraReaderCases, MakesAPerspectiveCameraWithFlagClipPlanesAndFov)
{
    const CameraCase& c = GetParam();
    kite::test::XmlOptions converted(c.xml, reader);
    const auto* options = converted.as<nt::UserCameraOptions>();
    EXPECT_EQ(options->cameraFlag(), c.flag);
    EXPECT_FLOAT_EQ(options->nearClip(), c.nearClip);
    EXPECT_FLOAT_EQ(options->farClip(), c.farClip);
    EXPECT_FLOAT_EQ(options->fov(), c.fov);

    auto* camera = dynamic_cast<Camera*>(reader->createNodeWithFlatBuffers(converted.table()));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getName(), "cam");
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_EQ(camera->getCameraFlag(), c.flag);
    // The projection is the one these values give at the window's aspect ratio.
    const Camera* expected = Camera::createPerspective(c.fov, 320.0f / 240.0f, c.nearClip, c.farClip);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(camera->getProjectionMatrix().m[i], expected->getProjectionMatrix().m[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(GlForms, GlUserCameraReaderCases, ::testing::ValuesIn(kCameraCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlUserCameraReaderTest, ClipPlaneWithoutAttributesIsZeroAndZero)
{
    kite::test::XmlOptions converted(R"(<AbstractNodeData Name="cam"><ClipPlane/></AbstractNodeData>)", reader);
    EXPECT_FLOAT_EQ(converted.as<nt::UserCameraOptions>()->nearClip(), 0);
    EXPECT_FLOAT_EQ(converted.as<nt::UserCameraOptions>()->farClip(), 0);
}

TEST_F(GlUserCameraReaderTest, PlacedAsA3DNode)
{
    kite::test::XmlOptions converted(R"(<AbstractNodeData Name="cam" CameraFlagMode="2">
          <Position3D ValueX="10" ValueY="20" ValueZ="300"/><Rotation3D ValueY="15"/>
          <Scale3D ValueX="1" ValueY="1" ValueZ="1"/></AbstractNodeData>)",
                                     reader);
    kite::Node* camera = reader->createNodeWithFlatBuffers(converted.table());
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->getPosition3D().x, 10);
    EXPECT_FLOAT_EQ(camera->getPosition3D().y, 20);
    EXPECT_FLOAT_EQ(camera->getPosition3D().z, 300);
    EXPECT_FLOAT_EQ(camera->getRotation3D().y, 15);
    // The mask comes from CameraFlagMode, a separate attribute from the UserCameraFlagMode that
    // sets the camera's own flag.
    EXPECT_EQ(camera->getCameraMask(), 2);
}

TEST_F(GlUserCameraReaderTest, Vec2AttributesMissingOnesZero)
{
    tinyxml2::XMLDocument document;
    ASSERT_EQ(document.Parse(R"(<a ValueZ="3" ValueY="4"/>)"), tinyxml2::XML_SUCCESS);
    EXPECT_TRUE(reader->getVec2Attribute(document.RootElement()->FirstAttribute()).equals(kite::Vec2(0, 4)));
    // Null is what FirstAttribute returns for an element without attributes.
    EXPECT_TRUE(reader->getVec2Attribute(nullptr).equals(kite::Vec2(0, 0)));
}

TEST_F(GlUserCameraReaderTest, IsRegisteredByName)
{
    // The factory hands back the shared instance, not a new reader, so the pointers can be
    // compared.
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("UserCameraReader"), reader);
}

} // namespace
