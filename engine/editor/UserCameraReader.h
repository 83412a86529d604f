#pragma once

#include "base/Ref.h"
#include "editor/NodeReaderProtocol.h"
#include "editor/ReaderInstance.h"
#include "math/Vec2.h"

namespace tinyxml2 {
class XMLAttribute;
}

namespace studio {

// Reads the editor's "UserCamera": a perspective camera with its clip planes and camera flag,
// placed as a 3D node.
class UserCameraReader : public kite::Ref, public NodeReaderProtocol
{
public:
    KITE_EDITOR_READER_DECLARE(UserCameraReader);

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    // A camera with the window's aspect ratio.
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // "ValueX" and "ValueY" from an attribute list (its first attribute); missing ones 0.
    kite::Vec2 getVec2Attribute(const tinyxml2::XMLAttribute* attributes) const;

protected:
    UserCameraReader() = default;
};

} // namespace studio
