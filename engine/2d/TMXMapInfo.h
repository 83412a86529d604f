#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "2d/TMXLayerInfo.h"
#include "2d/TMXObjectGroup.h"
#include "2d/TMXTilesetInfo.h"
#include "base/Ref.h"
#include "base/Value.h"
#include "base/Vector.h"
#include "math/Size.h"
#include "platform/SAXParser.h"

namespace kite {

// High bits of a cell value; the low 29 bits are the GID proper.
enum TMXTileFlags_ : uint32_t
{
    TILE_FLIP_HORIZONTAL = 0x80000000u,
    TILE_FLIP_VERTICAL = 0x40000000u,
    TILE_FLIP_DIAGONAL = 0x20000000u,
    TILE_FLAGS_ALL = 0xE0000000u,
    TILE_GID_MASK = 0x1FFFFFFFu,
};
using TMXTileFlags = TMXTileFlags_;

enum TMXMapOrientation
{
    ORTHOGONAL = 0,
    HEXAGONAL = 1,
    ISOMETRIC = 2,
    STAGGERED = 3,
};

// Encoding flags of layer data.
enum
{
    LAYER_ATTRIB_NONE = 1 << 0,
    LAYER_ATTRIB_BASE64 = 1 << 1,
    LAYER_ATTRIB_GZIP = 1 << 2,
    LAYER_ATTRIB_ZLIB = 1 << 3,
};

// What a following property element belongs to.
enum TMXParentElement
{
    PARENT_NONE = 0,
    PARENT_MAP = 1,
    PARENT_LAYER = 2,
    PARENT_OBJECT_GROUP = 3,
    PARENT_OBJECT = 4,
    PARENT_TILE = 5,
};

// A map description read from a TMX file or text (and the TSX files it names): layers, tilesets,
// object groups and properties. The tile-map nodes are built from it.
class TMXMapInfo : public Ref, public SAXDelegator
{
public:
    // Layers of more cells get no tile array (hostile sizes would otherwise allocate gigabytes).
    static constexpr size_t kMaxLayerCells = size_t(1) << 22;

    static TMXMapInfo* create(const std::string& tmxFile);
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXMapInfo();
    ~TMXMapInfo() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* text, int len) override;

    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }

    const Vector<TMXLayerInfo*>& getLayers() const { return _layers; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    const Vector<TMXTilesetInfo*>& getTilesets() const { return _tilesets; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }

    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    int getParentGID() const { return _parentGID; }
    void setParentGID(int gid) { _parentGID = gid; }
    int getLayerAttribs() const { return _layerAttribs; }
    void setLayerAttribs(int attribs) { _layerAttribs = attribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    void setStoringCharacters(bool storing) { _storingCharacters = storing; }

    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const ValueMapIntKey& getTileProperties() const { return _tileProperties; }
    ValueMapIntKey& getTileProperties() { return _tileProperties; }
    void setTileProperties(const ValueMapIntKey& properties) { _tileProperties = properties; }

    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& text) { _currentString = text; }
    const std::string& getTMXFileName() const { return _TMXFileName; }
    void setTMXFileName(const std::string& fileName) { _TMXFileName = fileName; }

protected:
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);

private:
    // A path named by the map, resolved against the map's folder or the resource folder.
    std::string resolve(const std::string& source) const;
    // Turns the collected base64 text into the last layer's tile array.
    void decodeLayerData();

    int _orientation = ORTHOGONAL;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement = PARENT_NONE;
    int _parentGID = 0;
    int _layerAttribs = LAYER_ATTRIB_NONE;
    // Encoding of the data element being read; each layer decodes by its own.
    int _dataAttribs = 0;
    bool _storingCharacters = false;
    ValueMap _properties;
    std::string _TMXFileName;
    std::string _resources;
    std::string _currentString;
    ValueMapIntKey _tileProperties;
    int _xmlTileIndex = 0;
    int _currentFirstGID = -1;
    bool _recordFirstGID = true;
    // Set while a TSX file is read: a tileset there never names another file.
    bool _inExternalTileset = false;
    // The first feature met that this reader does not draw; the map is then refused whole.
    std::string _refusedFeature;
    // Records it, once; later elements are skipped.
    void refuse(const char* feature);
    // Logs the refusal naming the map; true when there was one.
    bool reportRefusal(const std::string& map) const;
};

} // namespace kite
