#pragma once

#include "base/Ref.h"
#include "editor/NodeReaderProtocol.h"
#include "editor/ReaderInstance.h"
#include "math/Vec3.h"

namespace tinyxml2 {
class XMLAttribute;
}

namespace kite::nodetree {
struct WidgetOptions;
}

namespace studio {

// Reads the editor's "Node3D": a plain node placed in 3D, with a camera mask.
class Node3DReader : public kite::Ref, public NodeReaderProtocol
{
public:
    KITE_EDITOR_READER_DECLARE(Node3DReader);

    // The common options of a 3D node: its 2D position and scale come from its 3D elements, the
    // rest are fixed.
    flatbuffers::Offset<kite::nodetree::WidgetOptions>
    createOptionsWithFlatBuffersForNode(const tinyxml2::XMLElement* objectData,
                                        flatbuffers::FlatBufferBuilder* builder);
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // "ValueX", "ValueY" and "ValueZ" from an attribute list (its first attribute); missing ones 0.
    kite::Vec3 getVec3Attribute(const tinyxml2::XMLAttribute* attributes) const;

protected:
    Node3DReader() = default;
};

} // namespace studio
