#include "editor/NodeReader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "2d/Label.h"
#include "2d/Node.h"
#include "editor/NodeOptions_generated.h"
#include "editor/ObjectExtensionData.h"
#include "editor/WidgetReader.h"

using kite::Node;

namespace studio {

namespace {

// Editor XML: a flag is on only for "True"; numbers read as the C library reads them, so text
// that is not a number is 0.
bool xmlBool(const char* text)
{
    return text && std::strcmp(text, "True") == 0;
}

int xmlInt(const char* text)
{
    return text ? std::atoi(text) : 0;
}

float xmlFloat(const char* text)
{
    return text ? static_cast<float>(std::atof(text)) : 0.0f;
}

uint8_t xmlByte(const char* text)
{
    return static_cast<uint8_t>(xmlInt(text) & 0xff);
}

} // namespace

flatbuffers::Offset<flatbuffers::Table>
NodeReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                         flatbuffers::FlatBufferBuilder* builder)
{
    namespace nt = kite::nodetree;
    std::string name, frameEvent, customProperty, horizontalEdge, verticalEdge;
    long actionTag = 0;
    int zOrder = 0, tag = 0;
    float rotationSkewX = 0, rotationSkewY = 0;
    bool visible = true, flipX = false, flipY = false, touchEnabled = false;
    uint8_t alpha = 255;
    nt::Position position(0, 0);
    nt::Scale scale(1, 1);
    nt::AnchorPoint anchorPoint(0, 0);
    nt::Color color(255, 255, 255, 255);
    nt::FlatSize size(0, 0);
    bool positionXPercentEnabled = false, positionYPercentEnabled = false, percentWidthEnabled = false,
         percentHeightEnabled = false, stretchWidthEnabled = false, stretchHeightEnabled = false;
    float positionXPercent = 0, positionYPercent = 0, percentWidth = 0, percentHeight = 0;
    float leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;

    // "Rotation" and "Visible" are not read: rotation comes from the two skews, visibility from
    // "VisibleForFrame".
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string attribute = a->Name();
        const char* value = a->Value();
        if (attribute == "Name")
            name = value;
        else if (attribute == "ActionTag")
            actionTag = std::atol(value);
        else if (attribute == "RotationSkewX")
            rotationSkewX = xmlFloat(value);
        else if (attribute == "RotationSkewY")
            rotationSkewY = xmlFloat(value);
        else if (attribute == "ZOrder")
            zOrder = xmlInt(value);
        else if (attribute == "VisibleForFrame")
            visible = xmlBool(value);
        else if (attribute == "Alpha")
            alpha = xmlByte(value);
        else if (attribute == "Tag")
            tag = xmlInt(value);
        else if (attribute == "FlipX")
            flipX = xmlBool(value);
        else if (attribute == "FlipY")
            flipY = xmlBool(value);
        else if (attribute == "TouchEnable")
            touchEnabled = xmlBool(value);
        else if (attribute == "FrameEvent")
            frameEvent = value;
        else if (attribute == "UserData")
            customProperty = value;
        else if (attribute == P_Layout_PositionPercentXEnabled)
            positionXPercentEnabled = xmlBool(value);
        else if (attribute == P_Layout_PositionPercentYEnabled)
            positionYPercentEnabled = xmlBool(value);
        else if (attribute == P_Layout_PercentWidthEnable)
            percentWidthEnabled = xmlBool(value);
        else if (attribute == P_Layout_PercentHeightEnable)
            percentHeightEnabled = xmlBool(value);
        else if (attribute == P_Layout_StretchWidthEnable)
            stretchWidthEnabled = xmlBool(value);
        else if (attribute == P_Layout_StretchHeightEnable)
            stretchHeightEnabled = xmlBool(value);
        else if (attribute == P_Layout_HorizontalEdge)
            horizontalEdge = value;
        else if (attribute == P_Layout_VerticalEdge)
            verticalEdge = value;
        else if (attribute == P_Layout_LeftMargin)
            leftMargin = xmlFloat(value);
        else if (attribute == P_Layout_RightMargin)
            rightMargin = xmlFloat(value);
        else if (attribute == P_Layout_TopMargin)
            topMargin = xmlFloat(value);
        else if (attribute == P_Layout_BottomMargin)
            bottomMargin = xmlFloat(value);
    }

    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string element = child->Name();
        const auto attr = [child](const char* key) { return child->Attribute(key); };
        if (element == "Position") {
            position = nt::Position(xmlFloat(attr("X")), xmlFloat(attr("Y")));
        } else if (element == "Scale") {
            scale = nt::Scale(xmlFloat(attr("ScaleX")), xmlFloat(attr("ScaleY")));
        } else if (element == "AnchorPoint") {
            anchorPoint = nt::AnchorPoint(xmlFloat(attr("ScaleX")), xmlFloat(attr("ScaleY")));
        } else if (element == "CColor") {
            color = nt::Color(xmlByte(attr("A")), xmlByte(attr("R")), xmlByte(attr("G")), xmlByte(attr("B")));
        } else if (element == "Size") {
            size = nt::FlatSize(xmlFloat(attr("X")), xmlFloat(attr("Y")));
        } else if (element == "PrePosition") {
            positionXPercent = xmlFloat(attr("X"));
            positionYPercent = xmlFloat(attr("Y"));
        } else if (element == "PreSize") {
            percentWidth = xmlFloat(attr("X"));
            percentHeight = xmlFloat(attr("Y"));
        }
    }

    const nt::RotationSkew rotationSkew(rotationSkewX, rotationSkewY);
    const auto horizontalEdgeText = builder->CreateString(horizontalEdge);
    const auto verticalEdgeText = builder->CreateString(verticalEdge);
    const auto layoutComponent = nt::CreateLayoutComponentTable(
        *builder, positionXPercentEnabled, positionYPercentEnabled, positionXPercent, positionYPercent,
        percentWidthEnabled, percentHeightEnabled, percentWidth, percentHeight, stretchWidthEnabled,
        stretchHeightEnabled, horizontalEdgeText, verticalEdgeText, leftMargin, rightMargin, topMargin, bottomMargin);
    const auto nameText = builder->CreateString(name);
    const auto frameEventText = builder->CreateString(frameEvent);
    const auto customPropertyText = builder->CreateString(customProperty);
    // A plain node has no callbacks: those two fields stay out of its table.
    const auto options =
        nt::CreateWidgetOptions(*builder, nameText, static_cast<int>(actionTag), &rotationSkew, zOrder, visible, alpha,
                                tag, &position, &scale, &anchorPoint, &color, &size, flipX, flipY, false, touchEnabled,
                                frameEventText, customPropertyText, 0, 0, layoutComponent);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void NodeReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* nodeOptions)
{
    if (!node || !nodeOptions)
        return;
    const auto* options = reinterpret_cast<const kite::nodetree::WidgetOptions*>(nodeOptions);

    node->setName(options->name() ? options->name()->str() : std::string());
    if (const auto* position = options->position())
        node->setPosition(kite::Vec2(position->x(), position->y()));
    if (const auto* scale = options->scale()) {
        if (scale->x() != 1.0f)
            node->setScaleX(scale->x());
        if (scale->y() != 1.0f)
            node->setScaleY(scale->y());
    }
    if (const auto* skew = options->rotationSkew()) {
        if (skew->x() != 0.0f)
            node->setRotationSkewX(skew->x());
        if (skew->y() != 0.0f)
            node->setRotationSkewY(skew->y());
    }
    if (const auto* anchor = options->anchorPoint()) {
        if (anchor->x() != 0.5f || anchor->y() != 0.5f)
            node->setAnchorPoint(kite::Vec2(anchor->x(), anchor->y()));
    }
    if (options->zOrder() != 0)
        node->setLocalZOrder(options->zOrder());
    if (!options->visible())
        node->setVisible(false);
    if (const auto* size = options->size())
        node->setContentSize(kite::Size(size->width(), size->height()));
    if (options->alpha() != 255)
        node->setOpacity(options->alpha());
    // The colour's own alpha byte is not the node's opacity here: the separate alpha field is.
    if (const auto* color = options->color())
        node->setColor(kite::Color3B(color->r(), color->g(), color->b()));
    node->setTag(options->tag());

    // The timeline finds its nodes by the action tag kept in this user object.
    auto* extension = ObjectExtensionData::create();
    extension->setCustomProperty(options->customProperty() ? options->customProperty()->str() : std::string());
    extension->setActionTag(options->actionTag());
    node->setUserObject(extension);

    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);

    setLayoutComponentPropsWithFlatBuffers(node, nodeOptions);
}

void NodeReader::setLayoutComponentPropsWithFlatBuffers(Node* node, const flatbuffers::Table* nodeOptions)
{
    // The same table, applied as the widgets apply it.
    WidgetReader::getInstance()->setLayoutComponentPropsWithFlatBuffers(node, nodeOptions);
}

void NodeReader::addMissedLabel(Node* node, const std::string& name)
{
    auto* label = kite::Label::create();
    label->setString(name + " missed");
    node->addChild(label);
}

Node* NodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    Node* node = Node::create();
    setPropsWithFlatBuffers(node, nodeOptions);
    return node;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(NodeReader, kite::nodetree::WidgetOptions)
