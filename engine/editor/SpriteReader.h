#pragma once

#include <string>

#include "base/Ref.h"
#include "editor/NodeReaderProtocol.h"
#include "editor/ReaderInstance.h"

namespace studio {

// Reads sprites: a picture file or a frame of a loaded sprite sheet, with its blend function. A
// picture that cannot be found leaves the sprite empty with a "<name> missed" label on it.
class SpriteReader : public kite::Ref, public NodeReaderProtocol
{
public:
    KITE_EDITOR_READER_DECLARE(SpriteReader);

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // The resource type of an editor XML image kind ("Normal", "MarkedSubImage" ...).
    int getResourceType(const std::string& key) const;

protected:
    SpriteReader() = default;
};

} // namespace studio
