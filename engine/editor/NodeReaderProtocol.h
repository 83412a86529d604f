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
    // Whether options, inside a buffer whose tables verified, is a sound table of the kind this
    // reader reads; a loader asks before it hands a file's table to the reader.
    virtual bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const = 0;
};

} // namespace studio
