#pragma once

#include <string>

#include "base/Ref.h"
#include "editor/NodeReaderProtocol.h"
#include "editor/ReaderInstance.h"

namespace studio {

// Reads the editor's "ArmatureNode": a skeletal armature loaded from its armature file, playing or
// paused at the start of its animation.
class ArmatureNodeReader : public kite::Ref, public NodeReaderProtocol
{
public:
    KITE_EDITOR_READER_DECLARE(ArmatureNodeReader);

    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                 flatbuffers::FlatBufferBuilder* builder) override;
    // Loads the armature file: its folder joins the search paths (once) and its data stays with the
    // armature data manager. A missing file gives a "<path> missed" label child.
    void setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* options) override;
    kite::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // The file name of a path (after its last '/' or '\'), without its extension.
    static std::string getArmatureName(const std::string& path);

protected:
    ArmatureNodeReader() = default;
};

} // namespace studio
