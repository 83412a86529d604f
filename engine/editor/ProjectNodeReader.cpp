/*
 * Converts the editor's reference to a nested node-tree file into a ProjectNodeOptions table and
 * applies the common part of that table to a node made elsewhere. The table wraps three things:
 * the common options, which NodeReader builds and later reads back, the nested file's name and its
 * action speed. Setting properties touches the common part alone, so the name and speed have to be
 * used by whoever opens the nested file.
 */
#include "editor/ProjectNodeReader.h"

#include <cstdlib>
#include <string>

#include <tinyxml2.h>

#include "editor/NodeOptions_generated.h"
#include "editor/NodeReader.h"

using kite::Node;
namespace nt = kite::nodetree;

namespace studio {

namespace {

// The editor's project file with ".csb" in place of its extension. Only a dot in the file's own
// name starts the extension: one in a folder name ("../box", "v1.2/box") must not cut the path.
std::string csbFileName(const std::string& path)
{
    // In "v1.2/box" the last dot is at 2 and the slash at 4, so the suffix is appended:
    // "v1.2/box.csb". An empty path gives ".csb".
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".csb";
    return path.substr(0, dot) + ".csb";
}

} // namespace

ProjectNodeReader* ProjectNodeReader::getInstance()
{
    static ProjectNodeReader* const instance = new ProjectNodeReader();
    return instance;
}

bool ProjectNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const
{
    return options && reinterpret_cast<const nt::ProjectNodeOptions*>(options)->Verify(verifier);
}

flatbuffers::Offset<flatbuffers::Table>
ProjectNodeReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                                flatbuffers::FlatBufferBuilder* builder)
{
    // FlatBuffers can't build one table inside another, so the common options and the string below
    // are finished before the project table starts.
    const auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    float speed = 1.0f;
    if (const char* text = objectData ? objectData->Attribute("InnerActionSpeed") : nullptr)
        speed = static_cast<float>(std::atof(text));
    std::string path;
    // The last FileData child wins; one without a Path resets the path to empty.
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if (std::string(child->Name()) == "FileData") {
            const char* text = child->Attribute("Path");
            path = text ? text : "";
        }
    }
    const auto fileName = builder->CreateString(csbFileName(path));
    const auto options =
        nt::CreateProjectNodeOptions(*builder, flatbuffers::Offset<nt::WidgetOptions>(nodeOptions.o), fileName, speed);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ProjectNodeReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* options)
{
    if (!options)
        return;
    const auto* table = reinterpret_cast<const nt::ProjectNodeOptions*>(options);
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(table->nodeOptions()));
}

Node* ProjectNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table*)
{
    // The loader builds project nodes itself: it opens the nested file.
    return nullptr;
}

} // namespace studio
