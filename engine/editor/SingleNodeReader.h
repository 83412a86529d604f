#pragma once

#include "base/Ref.h"
#include "editor/NodeReaderProtocol.h"
#include "editor/ReaderInstance.h"

namespace studio {

// Reads the editor's plain nodes: the common properties, wrapped in a table of their own.
class SingleNodeReader : public kite::Ref, public NodeReaderProtocol
{
public:
    KITE_EDITOR_READER_DECLARE(SingleNodeReader);

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

protected:
    SingleNodeReader() = default;
};

} // namespace studio
