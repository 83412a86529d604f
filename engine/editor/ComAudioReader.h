#pragma once

#include "base/Ref.h"
#include "editor/NodeReaderProtocol.h"

namespace studio {

class ComAudio;

// Reads the editor's "SimpleAudio": an audio component, which the node-tree
// loader attaches to an empty node of its own. Not registered by name: the
// loaders reach it for "SimpleAudio" directly.
class ComAudioReader : public kite::Ref, public NodeReaderProtocol
{
public:
    static ComAudioReader* getInstance();

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // The common properties of the node that carries the component.
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    // Always null: the loader makes the node.
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

    // The component with its file, loop switch and name; the volume and enabled
    // switch are not applied.
    ComAudio* createComAudioWithFlatBuffers(const flatbuffers::Table* options);

protected:
    ComAudioReader() = default;
};

} // namespace studio
