/*
 * Converts particle nodes from editor XML to a FlatBuffers table and builds them from it. The
 * table joins the common node options with a file path and a blend function. Creation loads the
 * particle file and then applies the table; if the file is not there, a plain node with the same
 * common properties and a visible label takes its place, so the rest of the tree keeps its shape.
 */
#include "editor/ParticleReader.h"

#include <string>

#include <tinyxml2.h>

#include "2d/ParticleSystemQuad.h"
#include "editor/NodeOptions_generated.h"
#include "editor/NodeReader.h"
#include "editor/WidgetReader.h"
#include "platform/FileUtils.h"

using kite::Node;
using kite::ParticleSystem;
using kite::ParticleSystemQuad;
namespace nt = kite::nodetree;

namespace studio {

flatbuffers::Offset<flatbuffers::Table>
ParticleReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                             flatbuffers::FlatBufferBuilder* builder)
{
    const auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    WidgetReader::XmlResource file;
    const tinyxml2::XMLElement* blend = nullptr;
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string element = child->Name();
        // A particle file is always a file of its own: the element's "Type" is not read.
        if (element == "FileData")
            file = WidgetReader::readXmlResource(child, 0, builder);
        else if (element == "BlendFunc")
            blend = child;
    }
    // Without a "BlendFunc" element the pointer is still null and the default pair is written, so
    // a table made here carries a blend function in either case.
    const nt::BlendFunc blendFunc = NodeReader::readBlendFunc(blend);
    const auto path = builder->CreateString(file.path);
    const auto plist = builder->CreateString(file.plist);
    const auto fileNameData = nt::CreateResourceData(*builder, path, plist, 0);
    const auto options = nt::CreateParticleSystemOptions(
        *builder, flatbuffers::Offset<nt::WidgetOptions>(nodeOptions.o), fileNameData, &blendFunc);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ParticleReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* options)
{
    if (!node || !options)
        return;
    const auto* table = reinterpret_cast<const nt::ParticleSystemOptions*>(options);
    if (const auto* blend = table->blendFunc()) {
        if (auto* particles = dynamic_cast<ParticleSystem*>(node))
            particles->setBlendFunc(NodeReader::toBlendFunc(*blend));
    }
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(table->nodeOptions()));
}

Node* ParticleReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    if (!options)
        return nullptr;
    const auto* table = reinterpret_cast<const nt::ParticleSystemOptions*>(options);
    // Each level of the table may be absent, so a missing resource reads as type 0 with an empty
    // path.
    const nt::ResourceData* file = table->fileNameData();
    const std::string path = file && file->path() ? file->path()->str() : std::string();
    const int type = file ? file->resourceType() : 0;

    std::string missing;
    if (type == 0) {
        if (kite::FileUtils::getInstance()->isFileExist(path)) {
            // A file that is no particle system leaves the node out of the tree.
            ParticleSystemQuad* particles = ParticleSystemQuad::create(path);
            if (!particles)
                return nullptr;
            // Comes after the file is loaded, so the blend function in the table replaces the one
            // the particle system was created with.
            setPropsWithFlatBuffers(particles, options);
            particles->setPositionType(ParticleSystem::PositionType::GROUPED);
            return particles;
        }
        missing = path;
    }
    Node* node = Node::create();
    setPropsWithFlatBuffers(node, options);
    // A missing "fire.plist" shows as "fire.plist missed". For a type other than 0 the path was
    // never looked up, and the label has no name in it.
    NodeReader::addMissedLabel(node, missing);
    return node;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(ParticleReader, kite::nodetree::ParticleSystemOptions)
