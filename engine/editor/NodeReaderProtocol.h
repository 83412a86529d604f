#pragma once

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace kite {
class Node;
}

namespace studio {

// What the node-tree loader and the editor XML converter ask of a class's reader: build its
// options table from an editor XML element, apply such a table, or make a node from one.
class NodeReaderProtocol
{
public:
    virtual ~NodeReaderProtocol() = default;
    virtual flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) = 0;
    virtual void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) = 0;
    virtual kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) = 0;
};

} // namespace studio
