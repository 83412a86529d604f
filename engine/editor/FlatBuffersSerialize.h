#pragma once

#include <memory>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

namespace studio {

// The converter of editor project files into node-tree tables: its one instance keeps the state
// the node readers share while they write their options.
class FlatBuffersSerialize
{
public:
    static FlatBuffersSerialize* getInstance();

    // Clears and releases the current builder; without one it does nothing.
    void deleteFlatBufferBuilder();
    // "Normal" and "Default": 0; "MarkedSubImage": 0 in the simulator, else 1; anything else: 1.
    int getResourceType(const std::string& text) const;

    // Sprite sheets met during a conversion, as strings of the current builder.
    std::vector<flatbuffers::Offset<flatbuffers::String>> textureList;
    // Never filled: written as the empty list of sheet textures.
    std::vector<flatbuffers::Offset<flatbuffers::String>> texturePngList;
    // Switched on by the simulator's entry points, never off.
    bool isSimulator = false;
    // The buffer of the conversion in progress or last finished.
    std::unique_ptr<flatbuffers::FlatBufferBuilder> builder;
    std::string projectVersion;

private:
    FlatBuffersSerialize() = default;
};

} // namespace studio
