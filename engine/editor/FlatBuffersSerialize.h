#pragma once

#include <memory>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace kite::nodetree {
struct NodeTree;
struct NodeAction;
struct AnimationInfo;
struct TimeLine;
struct BoolFrame;
struct PointFrame;
struct ScaleFrame;
struct ColorFrame;
struct TextureFrame;
struct EventFrame;
struct IntFrame;
struct InnerActionFrame;
struct EasingData;
struct ProjectNodeOptions;
} // namespace kite::nodetree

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

    // Converts one editor XML project file into a finished node-tree buffer, or gives none when the
    // file cannot be read or parsed or has no body. The builder belongs to the caller: a project
    // file nested in the tree is converted while the outer buffer is still being read, so no
    // conversion may free or reuse another's buffer.
    std::unique_ptr<flatbuffers::FlatBufferBuilder>
    createFlatBuffersWithXMLFileForSimulator(const std::string& fileName);

    // The pieces of one conversion, each written into the builder of the conversion in progress.
    flatbuffers::Offset<kite::nodetree::NodeTree> createNodeTreeForSimulator(const tinyxml2::XMLElement* objectData,
                                                                             const std::string& classType);
    // The nested file's name is kept as written: in the simulator it is another project file.
    flatbuffers::Offset<kite::nodetree::ProjectNodeOptions>
    createProjectNodeOptionsForSimulator(const tinyxml2::XMLElement* objectData);
    flatbuffers::Offset<kite::nodetree::NodeAction> createNodeAction(const tinyxml2::XMLElement* animation);
    flatbuffers::Offset<kite::nodetree::AnimationInfo> createAnimationInfo(const tinyxml2::XMLElement* info);
    flatbuffers::Offset<kite::nodetree::TimeLine> createTimeLine(const tinyxml2::XMLElement* track);
    flatbuffers::Offset<kite::nodetree::BoolFrame> createBoolFrame(const tinyxml2::XMLElement* frame);
    flatbuffers::Offset<kite::nodetree::PointFrame> createPointFrame(const tinyxml2::XMLElement* frame);
    flatbuffers::Offset<kite::nodetree::ScaleFrame> createScaleFrame(const tinyxml2::XMLElement* frame);
    flatbuffers::Offset<kite::nodetree::ColorFrame> createColorFrame(const tinyxml2::XMLElement* frame);
    flatbuffers::Offset<kite::nodetree::TextureFrame> createTextureFrame(const tinyxml2::XMLElement* frame);
    flatbuffers::Offset<kite::nodetree::EventFrame> createEventFrame(const tinyxml2::XMLElement* frame);
    flatbuffers::Offset<kite::nodetree::IntFrame> createIntFrame(const tinyxml2::XMLElement* frame);
    flatbuffers::Offset<kite::nodetree::InnerActionFrame> createInnerActionFrame(const tinyxml2::XMLElement* frame);
    // No element gives no easing data.
    flatbuffers::Offset<kite::nodetree::EasingData> createEasingData(const tinyxml2::XMLElement* easing);

    // The editor's older class names renamed to current ones; any other name is kept.
    static std::string getGUIClassName(const std::string& name);

    // Sprite sheets met during a conversion, as strings of the current builder.
    std::vector<flatbuffers::Offset<flatbuffers::String>> textureList;
    // Never filled: written as the empty list of sheet textures.
    std::vector<flatbuffers::Offset<flatbuffers::String>> texturePngList;
    // Switched on by the simulator's entry points, never off.
    bool isSimulator = false;
    // The builder of the conversion in progress; a finished one goes to the conversion's caller.
    std::unique_ptr<flatbuffers::FlatBufferBuilder> builder;
    std::string projectVersion;

private:
    FlatBuffersSerialize() = default;
};

} // namespace studio
