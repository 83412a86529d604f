/*
 * Builds sprites from FlatBuffers options and writes those options from editor XML. The writing
 * side stores the common node options, one picture reference and a blend function; the reading
 * side applies the picture and blend to the sprite first, then the common properties through the
 * node reader, then colour and flips. A resource type of 0 means the path is a picture file, and
 * other types mean it names a frame in the sprite frame cache, so the sheet has to be loaded
 * beforehand.
 */
#include "editor/SpriteReader.h"

#include <string>

#include <tinyxml2.h>

#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "editor/FlatBuffersSerialize.h"
#include "editor/NodeOptions_generated.h"
#include "editor/NodeReader.h"
#include "editor/WidgetReader.h"

using kite::Node;
using kite::Sprite;
namespace nt = kite::nodetree;

namespace studio {

int SpriteReader::getResourceType(const std::string& key) const
{
    return FlatBuffersSerialize::getInstance()->getResourceType(key);
}

flatbuffers::Offset<flatbuffers::Table>
SpriteReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                           flatbuffers::FlatBufferBuilder* builder)
{
    const auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    // Without a FileData element the default-constructed resource is written, and blend stays null
    // without a BlendFunc element.
    WidgetReader::XmlResource file;
    const tinyxml2::XMLElement* blend = nullptr;
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string element = child->Name();
        if (element == "FileData") {
            const char* type = child->Attribute("Type");
            file = WidgetReader::readXmlResource(child, getResourceType(type ? type : ""), builder);
        } else if (element == "BlendFunc") {
            blend = child;
        }
    }
    const nt::BlendFunc blendFunc = NodeReader::readBlendFunc(blend);
    const auto path = builder->CreateString(file.path);
    const auto plist = builder->CreateString(file.plist);
    const auto fileNameData = nt::CreateResourceData(*builder, path, plist, file.type);
    // The blend function is a FlatBuffers struct, stored inline in the table, so it is passed by
    // address instead of being created in the builder first.
    const auto options = nt::CreateSpriteOptions(*builder, flatbuffers::Offset<nt::WidgetOptions>(nodeOptions.o),
                                                 fileNameData, &blendFunc);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Common properties and colour apply to whatever node is given; picture, blend and flips are
// skipped unless it is a Sprite.
void SpriteReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* options)
{
    if (!node || !options)
        return;
    const auto* table = reinterpret_cast<const nt::SpriteOptions*>(options);
    auto* sprite = dynamic_cast<Sprite*>(node);

    if (sprite) {
        const nt::ResourceData* file = table->fileNameData();
        const std::string path = file && file->path() ? file->path()->str() : std::string();
        const std::string plist = file && file->plistFile() ? file->plistFile()->str() : std::string();
        const int type = file ? file->resourceType() : 0;
        std::string missing;
        // The check comes before either load, so a missing picture ends as a label and is not
        // looked up again.
        if (WidgetReader::missingTexture(path, plist, type, &missing)) {
            NodeReader::addMissedLabel(sprite, missing);
        } else if (type == 0) {
            sprite->setTexture(path);
        } else {
            sprite->setSpriteFrame(kite::SpriteFrameCache::getInstance()->getSpriteFrameByName(path));
        }
        // Set after the picture, so the stored blend function is the one that remains.
        if (const auto* blend = table->blendFunc())
            sprite->setBlendFunc(NodeReader::toBlendFunc(*blend));
    }

    const auto* nodeOptions = table->nodeOptions();
    NodeReader::getInstance()->setPropsWithFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(nodeOptions));
    // Colour and flips live in the node options, so without them nothing is left to apply.
    if (!nodeOptions)
        return;
    // A sprite's opacity follows the colour's alpha byte as well as the alpha field.
    if (const auto* color = nodeOptions->color()) {
        // Runs after the common properties and therefore overrides them: an alpha byte of 128 sets
        // opacity 128, while 255 keeps whatever opacity is already there.
        if (color->a() != 255)
            node->setOpacity(color->a());
        if (color->r() != 255 || color->g() != 255 || color->b() != 255)
            node->setColor(kite::Color3B(color->r(), color->g(), color->b()));
    }
    if (sprite) {
        // Flips are just switched on; a false flag leaves the sprite's present state alone.
        if (nodeOptions->flipX())
            sprite->setFlippedX(true);
        if (nodeOptions->flipY())
            sprite->setFlippedY(true);
    }
}

Node* SpriteReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    Sprite* sprite = Sprite::create();
    setPropsWithFlatBuffers(sprite, options);
    return sprite;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(SpriteReader, kite::nodetree::SpriteOptions)
