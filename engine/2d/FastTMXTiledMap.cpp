/*
 * Turns parsed TMX data into a node tree and answers lookups on it. Both factories lead to an init
 * method that resets the content size, obtains a TMXMapInfo from a file or an XML string and hands
 * it to buildWithMapInfo. That step copies the map-wide values and adds a child node per visible
 * layer, growing the content size as it goes. The lookups by name or GID then read those copies
 * and the children, and give null or an empty Value when nothing matches.
 */
#include "2d/FastTMXTiledMap.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "2d/FastTMXLayer.h"
#include "2d/TMXMapInfo.h"
#include "2d/TMXTiledMap.h"

namespace kite {
namespace experimental {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile)
{
    return ktCreate(new (std::nothrow) TMXTiledMap(), [&](TMXTiledMap* map) { return map->initWithTMXFile(tmxFile); });
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    return ktCreate(new (std::nothrow) TMXTiledMap(),
                    [&](TMXTiledMap* map) { return map->initWithXML(tmxString, resourcePath); });
}

TMXTiledMap::TMXTiledMap() = default;

TMXTiledMap::~TMXTiledMap() = default;

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile)
{
    // Zeroed first because buildWithMapInfo only enlarges the size, layer by layer.
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    // On failure the map keeps its zero size and gains no layers.
    if (!mapInfo)
        return false;
    buildWithMapInfo(mapInfo);
    return true;
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (!mapInfo)
        return false;
    buildWithMapInfo(mapInfo);
    return true;
}

// Expects a map that holds no layers yet: numbering starts at 0 and no earlier child is removed.
void TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo)
{
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();

    int index = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        // Skipped before counting: if the second of three layers is hidden, the other two get 0
        // and 1 as z-order and tag.
        if (!layerInfo->_visible)
            continue;
        TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
        // Built even without tileset or tiles (then empty), so every visible layer keeps its number.
        TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
        if (!layer)
            continue;
        layer->setupTiles();
        addChild(layer, index, index);
        const Size& childSize = layer->getContentSize();
        const Size& current = getContentSize();
        // Keeps the larger value on each axis: layers of 640x320 and 320x480 give a map of
        // 640x480.
        setContentSize(Size(std::max(current.width, childSize.width), std::max(current.height, childSize.height)));
        ++index;
    }
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const
{
    for (Node* child : _children) {
        // Other kinds of node may be children too; the cast passes over them, and the first layer
        // with the name wins.
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (layer && layer->getLayerName() == layerName)
            return layer;
    }
    return nullptr;
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const
{
    for (TMXObjectGroup* group : _objectGroups) {
        if (group && group->getGroupName() == groupName)
            return group;
    }
    return nullptr;
}

Value TMXTiledMap::getProperty(const std::string& propertyName) const
{
    auto it = _properties.find(propertyName);
    return it == _properties.end() ? Value() : it->second;
}

Value TMXTiledMap::getPropertiesForGID(int GID) const
{
    auto it = _tileProperties.find(GID);
    return it == _tileProperties.end() ? Value() : it->second;
}

std::string TMXTiledMap::getDescription() const
{
    char text[96];
    std::snprintf(text, sizeof(text), "<FastTMXTiledMap | Tag = %d, Layers = %d", _tag,
                  static_cast<int>(_children.size()));
    return text;
}

} // namespace experimental
} // namespace kite
