/*
 * Writes and applies the options common to the nodes of a tree. Writing is handed to WidgetReader,
 * while applying is done here field by field, ending with the layout component, which goes back to
 * WidgetReader. Other readers call setPropsWithFlatBuffers with the common table embedded in their
 * own. The static helpers serve readers whose nodes have a blend function or may lack a file.
 */
#include "editor/NodeReader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "2d/Label.h"
#include "2d/Node.h"
#include "base/Types.h"
#include "editor/NodeOptions_generated.h"
#include "editor/ObjectExtensionData.h"
#include "editor/WidgetReader.h"

using kite::Node;

namespace studio {

flatbuffers::Offset<flatbuffers::Table>
NodeReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                         flatbuffers::FlatBufferBuilder* builder)
{
    // "Rotation" and "Visible" are not read: rotation comes from the two skews, visibility from
    // "VisibleForFrame".
    return WidgetReader::createCommonOptions(objectData, builder, false);
}

void NodeReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* nodeOptions)
{
    if (!node || !nodeOptions)
        return;
    const auto* options = reinterpret_cast<const kite::nodetree::WidgetOptions*>(nodeOptions);

    // A string missing from a table reads as null and clears the name, unlike a missing struct,
    // which changes nothing.
    node->setName(options->name() ? options->name()->str() : std::string());
    if (const auto* position = options->position())
        node->setPosition(kite::Vec2(position->x(), position->y()));
    if (const auto* scale = options->scale()) {
        // A value equal to the default is skipped, not written: a stored scale of (2, 1) sets x to
        // 2 and leaves the node's own y. The same holds for skew, order, visibility and opacity,
        // so this does not reset a node that already has other values.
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
        // One call sets both coordinates, so both are written when either differs from 0.5.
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
    // The tag is written even when it is 0.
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

kite::nodetree::BlendFunc NodeReader::readBlendFunc(const tinyxml2::XMLElement* element)
{
    constexpr int kDefaultSrc = 1;
    constexpr int kDefaultDst = 771;
    // Each attribute falls back by itself: an element with only Src="770" gives the pair 770 and
    // 771.
    const char* src = element ? element->Attribute("Src") : nullptr;
    const char* dst = element ? element->Attribute("Dst") : nullptr;
    return kite::nodetree::BlendFunc(src ? std::atoi(src) : kDefaultSrc, dst ? std::atoi(dst) : kDefaultDst);
}

kite::BlendFunc NodeReader::toBlendFunc(const kite::nodetree::BlendFunc& blend)
{
    // The table stores signed numbers and the engine's struct takes unsigned ones, hence the
    // casts.
    return kite::BlendFunc{static_cast<uint32_t>(blend.src()), static_cast<uint32_t>(blend.dst())};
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
    // With null options the new node is returned unchanged.
    setPropsWithFlatBuffers(node, nodeOptions);
    return node;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(NodeReader, kite::nodetree::WidgetOptions)
