/*
 * Converts the editor's XML for an audio object into a FlatBuffers table and builds the component
 * back from it. Reading is split in two: createComAudioWithFlatBuffers makes the component, while
 * setPropsWithFlatBuffers applies the node options to the node that carries it. A caller needs
 * both for the complete object.
 */
#include "editor/ComAudioReader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "editor/ComAudio.h"
#include "editor/NodeOptions3D_generated.h"
#include "editor/NodeReader.h"

namespace nt = kite::nodetree;

namespace studio {

ComAudioReader* ComAudioReader::getInstance()
{
    // Created on first use and never deleted, so the pointer stays valid until the program ends.
    static ComAudioReader* const instance = new ComAudioReader();
    return instance;
}

bool ComAudioReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const
{
    return options && reinterpret_cast<const nt::ComAudioOptions*>(options)->Verify(verifier);
}

flatbuffers::Offset<flatbuffers::Table>
ComAudioReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                             flatbuffers::FlatBufferBuilder* builder)
{
    // Nested tables and strings have to be finished before the audio table is built, so this runs
    // first.
    const auto nodeOptions = flatbuffers::Offset<nt::WidgetOptions>(
        NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder).o);
    bool loop = false;
    // Stays 0 without a Volume attribute. The fraction is cut off, not rounded: "75.8" becomes 75,
    // and text that is not a number becomes 0.
    int volume = 0;
    std::string name;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const std::string attribute = a->Name();
        if (attribute == "Loop")
            loop = std::strcmp(a->Value(), "True") == 0;
        else if (attribute == "Volume")
            volume = static_cast<int>(std::atof(a->Value()));
        else if (attribute == "Name")
            name = a->Value();
    }
    std::string path, plist;
    // Only the first FileData child counts. Without one, or without its attributes, path and plist
    // are written as empty strings.
    if (const tinyxml2::XMLElement* file = objectData ? objectData->FirstChildElement("FileData") : nullptr) {
        const char* pathValue = file->Attribute("Path");
        const char* plistValue = file->Attribute("Plist");
        path = pathValue ? pathValue : "";
        plist = plistValue ? plistValue : "";
    }
    const auto pathText = builder->CreateString(path);
    const auto plistText = builder->CreateString(plist);
    // The resource type is written as 0 whatever the XML says, and 0 is the one value
    // createComAudioWithFlatBuffers accepts for a file.
    const auto fileData = nt::CreateResourceData(*builder, pathText, plistText, 0);
    const auto nameText = builder->CreateString(name);
    const auto options = nt::CreateComAudioOptions(*builder, nodeOptions, nameText, false, loop, volume, fileData);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Returns null if the component cannot be created, and a component with default settings if the
// table is null.
ComAudio* ComAudioReader::createComAudioWithFlatBuffers(const flatbuffers::Table* table)
{
    ComAudio* audio = ComAudio::create();
    if (!audio || !table)
        return audio;
    const auto* options = reinterpret_cast<const nt::ComAudioOptions*>(table);
    // Accessors return null for fields absent from the table, so each is tested before use. If a
    // test fails, the component keeps its empty path.
    if (const auto* file = options->fileNameData(); file && file->resourceType() == 0 && file->path())
        audio->setFile(file->path()->c_str());
    // setFile and setLoop only store values, so nothing is preloaded or played here. Their order
    // does not matter, unlike with the preload calls, which reset the switch.
    audio->setLoop(options->loop());
    if (options->name())
        audio->setName(options->name()->str());
    return audio;
}

void ComAudioReader::setPropsWithFlatBuffers(kite::Node* node, const flatbuffers::Table* table)
{
    if (!node || !table)
        return;
    const auto* options = reinterpret_cast<const nt::ComAudioOptions*>(table);
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

kite::Node* ComAudioReader::createNodeWithFlatBuffers(const flatbuffers::Table*)
{
    return nullptr;
}

} // namespace studio
