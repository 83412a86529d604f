#include "editor/GameMapReader.h"

#include <cstdint>
#include <string>

#include <tinyxml2.h>

#include "2d/Label.h"
#include "2d/TMXLayerInfo.h"
#include "2d/TMXMapInfo.h"
#include "2d/TMXTiledMap.h"
#include "2d/TMXTilesetInfo.h"
#include "editor/NodeOptions_generated.h"
#include "editor/NodeReader.h"
#include "editor/WidgetReader.h"
#include "platform/FileUtils.h"

using kite::Node;
namespace nt = kite::nodetree;

namespace studio {

namespace {

// The three high bits of a tile id are its flips, not part of the id.
constexpr uint32_t kTileIdMask = 0x1FFFFFFF;

// Whether a visible layer holds at least one tile that one of the tile sets covers.
bool layerHasTile(const kite::TMXLayerInfo* layer, const kite::TMXMapInfo* map)
{
    if (!layer->_tiles)
        return false;
    const size_t cells = layer->cellCount();
    for (size_t i = 0; i < cells; ++i) {
        const uint32_t gid = layer->_tiles[i];
        if (gid == 0)
            continue;
        for (const kite::TMXTilesetInfo* tileset : map->getTilesets()) {
            if ((gid & kTileIdMask) >= tileset->_firstGid)
                return true;
        }
    }
    return false;
}

// Whether some visible layer has no usable tile, with the name of the first such layer. A map
// without layers fails with an empty name.
bool faultyLayer(const kite::TMXMapInfo* map, std::string* name)
{
    const auto& layers = map->getLayers();
    if (layers.empty()) {
        name->clear();
        return true;
    }
    for (const kite::TMXLayerInfo* layer : layers) {
        if (layer->_visible && !layerHasTile(layer, map)) {
            *name = layer->_name;
            return true;
        }
    }
    return false;
}

} // namespace

flatbuffers::Offset<flatbuffers::Table>
GameMapReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                            flatbuffers::FlatBufferBuilder* builder)
{
    const auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    WidgetReader::XmlResource file;
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        // A map is always a file of its own: the element's "Type" is not read.
        if (std::string(child->Name()) == "FileData")
            file = WidgetReader::readXmlResource(child, 0, builder);
    }
    const auto path = builder->CreateString(file.path);
    const auto plist = builder->CreateString(file.plist);
    const auto fileNameData = nt::CreateResourceData(*builder, path, plist, 0);
    const auto options =
        nt::CreateGameMapOptions(*builder, flatbuffers::Offset<nt::WidgetOptions>(nodeOptions.o), fileNameData);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void GameMapReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* options)
{
    if (!options)
        return;
    const auto* table = reinterpret_cast<const nt::GameMapOptions*>(options);
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(table->nodeOptions()));
}

Node* GameMapReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    if (!options)
        return nullptr;
    const auto* table = reinterpret_cast<const nt::GameMapOptions*>(options);
    const nt::ResourceData* file = table->fileNameData();
    const std::string path = file && file->path() ? file->path()->str() : std::string();
    const int type = file ? file->resourceType() : 0;

    std::string missing;
    if (type == 0) {
        if (kite::FileUtils::getInstance()->isFileExist(path)) {
            // A map that cannot be read at all cannot be loaded either.
            kite::TMXMapInfo* info = kite::TMXMapInfo::create(path);
            if (!info)
                return nullptr;
            std::string layer;
            if (!faultyLayer(info, &layer)) {
                kite::TMXTiledMap* map = kite::TMXTiledMap::create(path);
                if (!map)
                    return nullptr;
                setPropsWithFlatBuffers(map, options);
                return map;
            }
            Node* node = Node::create();
            setPropsWithFlatBuffers(node, options);
            node->setScale(1.0f);
            auto* label = kite::Label::create();
            label->setString("Some error of gid are in TMX Layer '" + layer + "'");
            node->addChild(label);
            return node;
        }
        missing = path;
    }
    Node* node = Node::create();
    setPropsWithFlatBuffers(node, options);
    NodeReader::addMissedLabel(node, missing);
    return node;
}

} // namespace studio

KITE_EDITOR_READER_DEFINE(GameMapReader, kite::nodetree::GameMapOptions)
