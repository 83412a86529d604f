#pragma once

#include <string>

#include "base/Ref.h"
#include "editor/NodeReaderProtocol.h"
#include "editor/ReaderInstance.h"

namespace kite {
struct BlendFunc;
namespace nodetree {
struct BlendFunc;
}
} // namespace kite

namespace studio {

// Reads the properties every node of a node tree has (name, action tag, transform, colour, size,
// tag, visibility, custom property, layout component). Its table is the common options table
// itself; the other node readers embed that table first in theirs and apply it through this one.
class NodeReader : public kite::Ref, public NodeReaderProtocol
{
public:
    KITE_EDITOR_READER_DECLARE(NodeReader);

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // A struct the table leaves out (position, scale, colour ...) leaves its property unchanged.
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* nodeOptions) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;

    void setLayoutComponentPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* nodeOptions);

    // A file a node needs is missing: a "<name> missed" label child shows the gap on screen.
    static void addMissedLabel(kite::Node* node, const std::string& name);

    // The blend function of a "BlendFunc" element; a missing element or attribute reads as the
    // editor's default, GL_ONE and GL_ONE_MINUS_SRC_ALPHA.
    static kite::nodetree::BlendFunc readBlendFunc(const tinyxml2::XMLElement* element);
    static kite::BlendFunc toBlendFunc(const kite::nodetree::BlendFunc& blend);

protected:
    NodeReader() = default;
};

} // namespace studio
