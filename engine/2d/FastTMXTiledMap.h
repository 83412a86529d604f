/*
 * Holds the map-wide values copied from parsed TMX data, while the tiles themselves live in child
 * layer nodes. A create function runs one of the init methods, which fills the fields through
 * buildWithMapInfo; the getters and lookups have something to report only after that.
 */
#pragma once

#include <string>

#include "2d/Node.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "math/Size.h"

namespace kite {

class TMXMapInfo;
class TMXObjectGroup;

namespace experimental {

// The layer class of this namespace, so getLayer returns an experimental::TMXLayer.
class TMXLayer;

// A TMX map as a node of fast layers: one per visible layer (z-order and tag counting the visible
// layers from 0), with the map's object groups and properties.
class TMXTiledMap : public Node
{
public:
    static TMXTiledMap* create(const std::string& tmxFile);
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXTiledMap();
    ~TMXTiledMap() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXLayer* getLayer(const std::string& layerName) const;
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    Value getProperty(const std::string& propertyName) const;
    Value getPropertiesForGID(int GID) const;

    const Size& getMapSize() const { return _mapSize; }
    // Replaces the stored value only, like the setters below; layers already built are not rebuilt
    // or resized.
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    int getMapOrientation() const { return _mapOrientation; }
    void setMapOrientation(int orientation) { _mapOrientation = orientation; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    // Edits made through this reference show up in the next getObjectGroup call.
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    std::string getDescription() const override;

protected:
    void buildWithMapInfo(TMXMapInfo* mapInfo);

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation = 0;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    // Keyed by GID, filled in buildWithMapInfo and read through getPropertiesForGID.
    ValueMapIntKey _tileProperties;
};

} // namespace experimental
} // namespace kite
