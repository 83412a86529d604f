/*
 * Turns a camera's editor XML into a FlatBuffers options table and builds a perspective camera
 * back from such a table. The camera's table carries the 3D node options as a nested table, which
 * Node3DReader writes on export and applies on load. Creating a node makes the camera from its
 * lens values first and then sends it through setPropsWithFlatBuffers for the flag and the 3D
 * part.
 */
#include "editor/UserCameraReader.h"

#include <cstdlib>
#include <string>

#include <tinyxml2.h>

#include "2d/Camera.h"
#include "editor/Node3DReader.h"
#include "editor/NodeOptions3D_generated.h"
#include "runtime/Director.h"

namespace nt = kite::nodetree;
using kite::Vec2;

namespace studio {

namespace {

// Each known mode is a bit of its own. Any other name gives 0, the same as a missing attribute.
int cameraFlagOf(const std::string& mode)
{
    if (mode == "DEFAULT")
        return 1;
    if (mode == "USER1")
        return 2;
    if (mode == "USER2")
        return 4;
    if (mode == "USER3")
        return 8;
    return 0;
}

} // namespace

Vec2 UserCameraReader::getVec2Attribute(const tinyxml2::XMLAttribute* attributes) const
{
    Vec2 result;
    for (const tinyxml2::XMLAttribute* a = attributes; a; a = a->Next()) {
        const std::string name = a->Name();
        if (name == "ValueX")
            result.x = static_cast<float>(std::atof(a->Value()));
        else if (name == "ValueY")
            result.y = static_cast<float>(std::atof(a->Value()));
    }
    return result;
}

flatbuffers::Offset<flatbuffers::Table>
UserCameraReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                               flatbuffers::FlatBufferBuilder* builder)
{
    // Must be complete before the camera's own table is started, as FlatBuffers cannot build one
    // table inside another.
    const auto node3D = flatbuffers::Offset<nt::Node3DOption>(
        Node3DReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder).o);
    float fov = 60;
    int cameraFlag = 0;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string name = a->Name();
        if (name == "Fov")
            fov = static_cast<float>(std::atof(a->Value()));
        else if (name == "UserCameraFlagMode")
            cameraFlag = cameraFlagOf(a->Value());
    }
    Vec2 clip(1, 1000);
    // X is the near plane and Y the far one. 1 and 1000 stand only without a ClipPlane element;
    // with one, both values come from it.
    if (const tinyxml2::XMLElement* plane = objectData ? objectData->FirstChildElement("ClipPlane") : nullptr)
        clip = getVec2Attribute(plane->FirstAttribute());
    const auto options = nt::CreateUserCameraOptions(*builder, node3D, fov, clip.x, clip.y, cameraFlag);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void UserCameraReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    if (!node || !table)
        return;
    const auto* options = reinterpret_cast<const nt::UserCameraOptions*>(table);
    // Only a camera takes the flag; a node of another type still gets the 3D properties below.
    if (auto* camera = dynamic_cast<kite::Camera*>(node))
        camera->setCameraFlag(static_cast<unsigned short>(options->cameraFlag()));
    Node3DReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(options->node3DOption()));
}

kite::Node* UserCameraReader::createNodeWithFlatBuffers(const flatbuffers::Table* table)
{
    const auto* options = reinterpret_cast<const nt::UserCameraOptions*>(table);
    // Without a table the camera takes the fields' defaults.
    const float fov = options ? options->fov() : 60.0f;
    const float nearClip = options ? options->nearClip() : 1.0f;
    const float farClip = options ? options->farClip() : 1000.0f;
    // The aspect ratio is taken once, at creation: a 1280 by 720 window gives about 1.78.
    const kite::Size& window = kite::Director::getInstance()->getWinSize();
    kite::Camera* camera = kite::Camera::createPerspective(fov, window.width / window.height, nearClip, farClip);
    // Returns at once for a null table, so the camera then keeps its state from creation.
    setPropsWithFlatBuffers(camera, table);
    return camera;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(UserCameraReader, kite::nodetree::UserCameraOptions)
