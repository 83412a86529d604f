#pragma once

#include "base/Ref.h"
#include "editor/NodeReaderProtocol.h"

namespace studio {

// Reads the reference to a nested node-tree file. The loader opens that file itself, so this
// reader makes no node; it converts the editor element and applies the common properties. The
// object factory does not know it: the loader asks for it by class.
class ProjectNodeReader : public kite::Ref, public NodeReaderProtocol
{
public:
    static ProjectNodeReader* getInstance();

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    // Always null.
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;

protected:
    ProjectNodeReader() = default;
};

} // namespace studio
