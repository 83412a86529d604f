/*
 * Converts a 3D node between editor XML and a FlatBuffers table, and builds nodes from that table.
 * The table holds the common node options plus three 3D vectors and a camera mask, so position and
 * scale are stored twice: as a 2D pair in the common part and as a full vector. When a table is
 * applied, the vectors and mask go first and NodeReader then applies the common part, whose fixed
 * values therefore also reach the node.
 */
#include "editor/Node3DReader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "2d/Node.h"
#include "editor/NodeOptions3D_generated.h"
#include "editor/NodeReader.h"

namespace nt = kite::nodetree;
using kite::Vec3;

namespace studio {

namespace {

// A missing attribute arrives as null, which atof cannot take; it becomes empty text and so 0.
float toFloat(const char* text)
{
    return static_cast<float>(std::atof(text ? text : ""));
}

// Colour channels and alpha keep their low eight bits, as the common options do.
uint8_t toByte(const char* text)
{
    // For example, "300" becomes 44, which is 300 minus 256.
    return static_cast<uint8_t>(std::atoi(text ? text : ""));
}

} // namespace

// Builds the common table for createOptionsWithFlatBuffers, which embeds it. Attributes and
// elements that are absent keep the defaults set before each loop, and a null element skips both
// loops, so a complete table is still written.
flatbuffers::Offset<nt::WidgetOptions>
Node3DReader::createOptionsWithFlatBuffersForNode(const tinyxml2::XMLElement* objectData,
                                                  flatbuffers::FlatBufferBuilder* builder)
{
    std::string name, customProperty, frameEvent;
    long actionTag = 0;
    bool visible = true;
    uint8_t alpha = 255;
    int tag = 0;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        // Attributes come in file order and are matched by name, so their order in the element
        // does not matter.
        const std::string attribute = a->Name();
        const char* value = a->Value();
        if (attribute == "Name")
            name = value;
        else if (attribute == "ActionTag")
            actionTag = std::atol(value);
        else if (attribute == "VisibleForFrame")
            visible = std::strcmp(value, "True") == 0;
        else if (attribute == "Alpha")
            alpha = toByte(value);
        else if (attribute == "Tag")
            tag = std::atoi(value);
        else if (attribute == "UserData")
            customProperty = value;
        else if (attribute == "FrameEvent")
            frameEvent = value;
    }

    // Only x and y fit in these structs; z travels in the 3D vectors written by
    // createOptionsWithFlatBuffers.
    nt::Position position(0, 0);
    nt::Scale scale(1, 1);
    nt::Color color(255, 255, 255, 255);
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string element = child->Name();
        if (element == "Position3D") {
            position = nt::Position(toFloat(child->Attribute("ValueX")), toFloat(child->Attribute("ValueY")));
        } else if (element == "Scale3D") {
            const char* x = child->Attribute("ValueX");
            const char* y = child->Attribute("ValueY");
            // A missing part counts as 1 here, not 0: ValueX="2" alone gives the pair (2, 1).
            scale = nt::Scale(x ? toFloat(x) : 1.0f, y ? toFloat(y) : 1.0f);
        } else if (element == "CColor") {
            // A channel that is not given counts as full, so a "CColor" with only R="10" becomes
            // alpha 255, red 10, green 255 and blue 255.
            const auto channel = [child](const char* key) {
                const char* value = child->Attribute(key);
                return value ? toByte(value) : uint8_t{255};
            };
            // The struct takes alpha first, then red, green and blue.
            color = nt::Color(channel("A"), channel("R"), channel("G"), channel("B"));
        }
    }

    // The layout table is written with its switches off and its numbers zero. Like the strings
    // below, it must be finished before CreateWidgetOptions opens the outer table.
    const auto horizontalEdge = builder->CreateString("");
    const auto verticalEdge = builder->CreateString("");
    const auto layout = nt::CreateLayoutComponentTable(*builder, false, false, 0, 0, false, false, 0, 0, false, false,
                                                       horizontalEdge, verticalEdge, 0, 0, 0, 0);
    const auto nameText = builder->CreateString(name);
    const auto frameEventText = builder->CreateString(frameEvent);
    const auto customPropertyText = builder->CreateString(customProperty);
    // Zero skew is what NodeReader skips, so the common part does not disturb the rotation set
    // from the 3D vector.
    const nt::RotationSkew rotationSkew(0, 0);
    const nt::AnchorPoint anchorPoint(0, 0);
    const nt::FlatSize size(0, 0);
    return nt::CreateWidgetOptions(*builder, nameText, static_cast<int32_t>(actionTag), &rotationSkew, 0, visible,
                                   alpha, tag, &position, &scale, &anchorPoint, &color, &size, false, false, false,
                                   false, frameEventText, customPropertyText, 0, 0, layout);
}

Vec3 Node3DReader::getVec3Attribute(const tinyxml2::XMLAttribute* attributes) const
{
    // An attribute not found in the list leaves its part as Vec3 initialises it.
    Vec3 result;
    for (const tinyxml2::XMLAttribute* a = attributes; a; a = a->Next()) {
        const std::string name = a->Name();
        if (name == "ValueX")
            result.x = toFloat(a->Value());
        else if (name == "ValueY")
            result.y = toFloat(a->Value());
        else if (name == "ValueZ")
            result.z = toFloat(a->Value());
    }
    return result;
}

flatbuffers::Offset<flatbuffers::Table>
Node3DReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                           flatbuffers::FlatBufferBuilder* builder)
{
    // The common table comes first because a FlatBuffers table cannot be built inside another one
    // that is still open.
    const auto nodeOptions = createOptionsWithFlatBuffersForNode(objectData, builder);
    int cameraMask = 0;
    if (const char* mode = objectData ? objectData->Attribute("CameraFlagMode") : nullptr)
        cameraMask = std::atoi(mode);
    // Every vector is written; an absent element gives zeros, for the scale too.
    Vec3 position, rotation, scale;
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string element = child->Name();
        if (element == "Position3D")
            position = getVec3Attribute(child->FirstAttribute());
        else if (element == "Rotation3D")
            rotation = getVec3Attribute(child->FirstAttribute());
        else if (element == "Scale3D")
            scale = getVec3Attribute(child->FirstAttribute());
    }
    // FlatBuffers structs are stored inline in the table, so they are passed by address and need
    // no offset of their own.
    const nt::Vector3 position3D(position.x, position.y, position.z);
    const nt::Vector3 rotation3D(rotation.x, rotation.y, rotation.z);
    const nt::Vector3 scale3D(scale.x, scale.y, scale.z);
    const auto options = nt::CreateNode3DOption(*builder, nodeOptions, &position3D, &rotation3D, &scale3D, cameraMask);
    // Only the type of the offset changes; setPropsWithFlatBuffers casts the table back to
    // Node3DOption, so writer and reader must agree on that type.
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void Node3DReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    if (!node || !table)
        return;
    const auto* options = reinterpret_cast<const nt::Node3DOption*>(table);
    // A vector the writer left out keeps the node's own value.
    if (const auto* position = options->position3D())
        node->setPosition3D(Vec3(position->x(), position->y(), position->z()));
    if (const auto* rotation = options->rotation3D())
        node->setRotation3D(Vec3(rotation->x(), rotation->y(), rotation->z()));
    if (const auto* scale = options->scale3D()) {
        // The axes are set one by one. NodeReader, which runs later, writes the 2D scale only
        // where it is not 1; a stored scale of (2, 1, 3) thus has x written twice with 2, and y
        // and z once.
        node->setScaleX(scale->x());
        node->setScaleY(scale->y());
        node->setScaleZ(scale->z());
    }
    // The cast keeps only what fits an unsigned short.
    node->setCameraMask(static_cast<unsigned short>(options->cameraMask()), true);
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

kite::Node* Node3DReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    kite::Node* node = kite::Node::create();
    // Null options leave the new node as create made it.
    setPropsWithFlatBuffers(node, options);
    return node;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(Node3DReader, kite::nodetree::Node3DOption)
