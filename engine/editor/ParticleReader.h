#pragma once

#include "base/Ref.h"
#include "editor/NodeReaderProtocol.h"
#include "editor/ReaderInstance.h"

namespace studio {

// Reads particle systems from their property-list file. A missing file gives a plain node with a
// "<name> missed" label; a file that is no particle system gives no node.
class ParticleReader : public kite::Ref, public NodeReaderProtocol
{
public:
    KITE_EDITOR_READER_DECLARE(ParticleReader);

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

protected:
    ParticleReader() = default;
};

} // namespace studio
