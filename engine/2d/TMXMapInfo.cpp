/*
 * Reads a TMX map from a file or from text into layers, tilesets, object groups and property maps
 * while a SAX parser walks the XML. startElement creates the records and notes in _parentElement
 * who owns the properties that follow; textHandler gathers base64 text, which endElement has
 * decoded into the layer's tile array. Nested elements attach to the last record of their list, so
 * document order matters. An external tileset is parsed in the middle of the map through the same
 * handlers, with _currentFirstGID carrying the map's first GID over. A refused feature stops
 * further elements from being read and makes loading fail.
 */
#include "2d/TMXMapInfo.h"

#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "base/Base64.h"
#include "base/Data.h"
#include "base/Log.h"
#include "platform/FileUtils.h"
#include "runtime/Director.h"

namespace kite {

namespace {

// The attribute list as a map; an earlier duplicate wins.
using Attributes = std::unordered_map<std::string, Value>;

Attributes readAttributes(const char** atts)
{
    Attributes map;
    if (!atts)
        return map;
    // The list runs name, value, name, value, null. Testing both halves of a pair keeps a list of
    // odd length from being read past its null.
    for (int i = 0; atts[i] && atts[i + 1]; i += 2)
        map.emplace(atts[i], Value(atts[i + 1]));
    return map;
}

// The result refers into map or to the shared Value::Null, so it must not outlive map. A missing
// attribute can be told from an empty one by its type NONE.
const Value& attribute(const Attributes& map, const char* name)
{
    auto it = map.find(name);
    return it == map.end() ? Value::Null : it->second;
}

// Pixels per point, or 1 when there is no director, so a map can be parsed before one exists.
float contentScaleFactor()
{
    Director* director = Director::peekInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}

// Inflates a zlib or gzip stream into out, stopping once out is full: the layer needs no more, and a
// hostile stream cannot make us allocate beyond it. False when the stream is not valid.
bool inflateInto(const unsigned char* in, size_t inLength, unsigned char* out, size_t outLength, size_t* written)
{
    z_stream stream;
    // zlib reads the allocator and input fields during initialisation; zeroed, they select its
    // default allocator and no input yet.
    std::memset(&stream, 0, sizeof(stream));
    // 15 window bits, +32: the header says whether it is zlib or gzip.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return false;
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(outLength);
    int status = Z_OK;
    // For a layer of 16 bytes, a stream of 40 fills the buffer and leaves with Z_OK, and one that
    // ends after 12 leaves with Z_STREAM_END and 12 written. A stream cut off before its end runs
    // out of input with room left, which gives Z_BUF_ERROR and so false.
    while (stream.avail_out > 0) {
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END || status != Z_OK)
            break;
    }
    *written = outLength - stream.avail_out;
    inflateEnd(&stream);
    // A full buffer is enough even when the stream goes on; a short stream that ended is short data.
    return status == Z_OK || status == Z_STREAM_END || (status == Z_BUF_ERROR && stream.avail_out == 0);
}

// Adjacent separators give empty parts and an empty text gives one empty part. The result
// therefore has at least one entry, which lets readPoints use xy[0] without a check.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return parts;
}

// Turns "10,20 30,40" with offset (5, 5) into the points (15, 25) and (35, 45). A doubled space
// adds an empty point, and a pair without a comma has only x. The offset loses its fraction before
// it is added.
ValueVector readPoints(const std::string& points, const Vec2& offset)
{
    ValueVector list;
    for (const std::string& pointText : split(points, ' ')) {
        ValueMap point;
        if (!pointText.empty()) {
            const std::vector<std::string> xy = split(pointText, ',');
            if (!xy[0].empty())
                point["x"] = Value(Value(xy[0]).asInt() + static_cast<int>(offset.x));
            if (xy.size() > 1)
                point["y"] = Value(Value(xy[1]).asInt() + static_cast<int>(offset.y));
        }
        list.push_back(Value(std::move(point)));
    }
    return list;
}

// A cell value from an XML tile: unsigned, so flipped tiles (high bits set) keep their flags.
uint32_t cellValueOf(const Value& value)
{
    const std::string text = value.asString();
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    uint64_t result = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        result = result * 10 + static_cast<uint64_t>(text[i] - '0');
        // Checked after each digit, so the 64-bit sum cannot overflow however long the text is.
        // 2147483649 (0x80000001) passes unchanged although it would not fit a signed int;
        // 4294967296 is held at 0xFFFFFFFF.
        if (result > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(result);
}

// A first GID from an attribute; negative ones count from 0.
uint32_t firstGidOf(const Value& value)
{
    const int gid = value.asInt();
    return gid < 0 ? 0u : static_cast<uint32_t>(gid);
}

} // namespace

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile)
{
    return ktCreate(new (std::nothrow) TMXMapInfo(), [&](TMXMapInfo* info) { return info->initWithTMXFile(tmxFile); });
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    return ktCreate(new (std::nothrow) TMXMapInfo(),
                    [&](TMXMapInfo* info) { return info->initWithXML(tmxString, resourcePath); });
}

TMXMapInfo::TMXMapInfo() = default;

TMXMapInfo::~TMXMapInfo() = default;

void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath)
{
    if (!tmxFileName.empty())
        _TMXFileName = FileUtils::getInstance()->fullPathForFilename(tmxFileName);
    if (!resourcePath.empty())
        _resources = resourcePath;
    _objectGroups.reserve(4);
    _currentString.clear();
    _storingCharacters = false;
    _layerAttribs = LAYER_ATTRIB_NONE;
    _parentElement = PARENT_NONE;
    // Negative means that no external tileset has supplied a first GID; the tileset branch would
    // read it as 0.
    _currentFirstGID = -1;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile)
{
    internalInit(tmxFile, "");
    const bool parsed = parseXMLFile(_TMXFileName);
    // reportRefusal comes first so that its message is logged even when parsing has failed too, as
    // it does for a compressed file.
    return !reportRefusal(tmxFile) && parsed;
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath)
{
    internalInit("", resourcePath);
    const bool parsed = parseXMLString(tmxString);
    return !reportRefusal("map text") && parsed;
}

void TMXMapInfo::refuse(const char* feature)
{
    // Keeps the first reason only. The handlers return nothing to the parser, so the text stored
    // here is also the flag that makes startElement skip the rest of the document.
    if (_refusedFeature.empty())
        _refusedFeature = feature;
}

bool TMXMapInfo::reportRefusal(const std::string& map) const
{
    if (_refusedFeature.empty())
        return false;
    log("TMX: %s: %s is not supported; the map is not loaded", map.c_str(), _refusedFeature.c_str());
    return true;
}

// Serves the map file and, called again from startElement, each external tileset. Every call has
// its own parser but reports to this same object, so the tileset's elements land in the map being
// built.
bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename)
{
    SAXParser parser;
    if (!parser.init("UTF-8"))
        return false;
    parser.setDelegator(this);
    const std::string path = FileUtils::getInstance()->fullPathForFilename(xmlFilename);
    if (path.empty())
        return false;
    const Data data = FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull())
        return false;
    // The editor can write whole maps gzip-compressed under the same name; the XML reader would see noise.
    if (data.getSize() >= 2 && data.getBytes()[0] == 0x1F && data.getBytes()[1] == 0x8B) {
        refuse("a gzip-compressed map file");
        return false;
    }
    return parser.parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString)
{
    if (xmlString.empty())
        return false;
    SAXParser parser;
    if (!parser.init("UTF-8"))
        return false;
    parser.setDelegator(this);
    parser.parse(xmlString.c_str(), xmlString.size());
    return true;
}

std::string TMXMapInfo::resolve(const std::string& source) const
{
    // The folder of the map file wins over _resources: with "maps/town.tmx", "tiles.png" becomes
    // "maps/tiles.png". With neither a folder nor _resources the source is returned as it is.
    const size_t slash = _TMXFileName.find_last_of('/');
    if (slash != std::string::npos)
        return _TMXFileName.substr(0, slash + 1) + source;
    if (_resources.empty())
        return source;
    return _resources + "/" + source;
}

void TMXMapInfo::startElement(void* /*ctx*/, const char* name, const char** atts)
{
    if (!name)
        return;
    const Attributes attributes = readAttributes(atts);
    auto attr = [&](const char* key) -> const Value& { return attribute(attributes, key); };
    const std::string element = name;
    if (!_refusedFeature.empty())
        return;

    if (element == "map") {
        // Layouts the layers cannot place: refused rather than drawn half or garbled.
        if (attr("infinite").asInt() != 0) {
            refuse("an infinite (chunked) map");
            return;
        }
        if (attr("orientation").asString() == "hexagonal" && attr("staggeraxis").asString() == "y") {
            refuse("a hexagonal map staggered along y");
            return;
        }
        // An unknown or missing orientation leaves _orientation at the value it had.
        const std::string orientation = attr("orientation").asString();
        if (orientation == "orthogonal")
            _orientation = ORTHOGONAL;
        else if (orientation == "isometric")
            _orientation = ISOMETRIC;
        else if (orientation == "hexagonal")
            _orientation = HEXAGONAL;
        else if (orientation == "staggered")
            _orientation = STAGGERED;
        _mapSize = Size(attr("width").asFloat(), attr("height").asFloat());
        _tileSize = Size(attr("tilewidth").asFloat(), attr("tileheight").asFloat());
        _parentElement = PARENT_MAP;
    } else if (element == "tileset") {
        const std::string source = attr("source").asString();
        // Inside a TSX file a source is not followed: a file naming itself would recurse without end.
        if (!source.empty() && !_inExternalTileset) {
            // A map given as text without a resource folder finds its TSX as it finds its images.
            const std::string path = FileUtils::getInstance()->fullPathForFilename(resolve(source));
            // The map knows the first GID but the tileset file does not, so it is stored before
            // the nested parse, where the tileset branch picks it up because _recordFirstGID is
            // false.
            _currentFirstGID = static_cast<int>(firstGidOf(attr("firstgid")));
            _recordFirstGID = false;
            _inExternalTileset = true;
            parseXMLFile(path);
            _inExternalTileset = false;
        } else {
            auto* tileset = new (std::nothrow) TMXTilesetInfo();
            if (!tileset)
                return;
            tileset->_name = attr("name").asString();
            if (_recordFirstGID) {
                tileset->_firstGid = firstGidOf(attr("firstgid"));
            } else {
                tileset->_firstGid = _currentFirstGID < 0 ? 0u : static_cast<uint32_t>(_currentFirstGID);
                _currentFirstGID = 0;
            }
            tileset->_spacing = attr("spacing").asInt();
            tileset->_margin = attr("margin").asInt();
            tileset->_tileSize = Size(attr("tilewidth").asFloat(), attr("tileheight").asFloat());
            _tilesets.pushBack(tileset);
            // Drops the reference that came with new, leaving _tilesets as the owner. Layers and
            // object groups are handed over in the same way.
            tileset->release();
        }
    } else if (element == "tile") {
        if (_parentElement == PARENT_LAYER) {
            if (_layers.empty())
                return;
            TMXLayerInfo* layer = _layers.at(_layers.size() - 1);
            const size_t cells = layer->cellCount();
            // XML tiles fill the cells in document order. Tiles beyond the layer's size are
            // ignored, as are all of them when the array could not be allocated.
            if (layer->_tiles && _xmlTileIndex >= 0 && static_cast<size_t>(_xmlTileIndex) < cells) {
                layer->_tiles[_xmlTileIndex] = cellValueOf(attr("gid"));
                ++_xmlTileIndex;
            }
        } else {
            if (_tilesets.empty()) {
                // Without a tileset its properties belong to nothing.
                _parentElement = PARENT_NONE;
                return;
            }
            // Ids count from 0 within their tileset: with a first GID of 10, id 3 is stored under
            // GID 13. The tileset being read is the last one in the list.
            const uint32_t gid =
                _tilesets.at(_tilesets.size() - 1)->_firstGid + static_cast<uint32_t>(attr("id").asInt());
            _parentGID = static_cast<int>(gid);
            // Starts from an empty map, so a second entry for the same GID replaces the properties
            // of the first.
            _tileProperties[_parentGID] = Value(ValueMap());
            _parentElement = PARENT_TILE;
        }
    } else if (element == "layer") {
        auto* layer = new (std::nothrow) TMXLayerInfo();
        if (!layer)
            return;
        layer->_name = attr("name").asString();
        layer->_layerSize = Size(attr("width").asFloat(), attr("height").asFloat());
        const Value& visible = attr("visible");
        layer->_visible = visible.getType() == Value::Type::NONE ? true : visible.asBool();
        const Value& opacity = attr("opacity");
        if (opacity.getType() != Value::Type::NONE) {
            // An opacity of 0.5 gives 127.5, stored as 127. NaN fails both comparisons below and
            // becomes 0.
            const float scaled = 255.0f * opacity.asFloat();
            // Clamped: out-of-range opacities must not wrap around.
            layer->_opacity = static_cast<unsigned char>(scaled >= 255.0f ? 255 : (scaled > 0.0f ? scaled : 0));
        } else {
            layer->_opacity = 255;
        }
        layer->_offset = Vec2(attr("x").asFloat(), attr("y").asFloat());
        _layers.pushBack(layer);
        layer->release();
        _parentElement = PARENT_LAYER;
    } else if (element == "objectgroup") {
        auto* group = new (std::nothrow) TMXObjectGroup();
        if (!group)
            return;
        group->setGroupName(attr("name").asString());
        // The group's x and y count tiles: x = 2 with tiles 32 wide gives 64 pixels. _tileSize
        // must be known by now, so the map element has to come first.
        group->setPositionOffset(Vec2(attr("x").asFloat() * _tileSize.width, attr("y").asFloat() * _tileSize.height));
        _objectGroups.pushBack(group);
        group->release();
        _parentElement = PARENT_OBJECT_GROUP;
    } else if (element == "image") {
        if (_tilesets.empty())
            return;
        // Overwrites any earlier image, so the last one read for a tileset stands.
        _tilesets.at(_tilesets.size() - 1)->_sourceImage = resolve(attr("source").asString());
    } else if (element == "chunk") {
        refuse("an infinite (chunked) map");
    } else if (element == "data") {
        const std::string encoding = attr("encoding").asString();
        const std::string compression = attr("compression").asString();
        if (encoding == "csv") {
            refuse("CSV tile data");
            return;
        }
        _dataAttribs = 0;
        _currentString.clear();
        if (encoding.empty()) {
            _dataAttribs = LAYER_ATTRIB_NONE;
            _xmlTileIndex = 0;
            if (!_layers.empty()) {
                TMXLayerInfo* layer = _layers.at(_layers.size() - 1);
                const size_t cells = layer->cellCount();
                // Zeroed, so cells without a tile element stay empty. It must come from the malloc
                // family, because TMXLayerInfo releases it with free.
                layer->replaceTiles(cells ? static_cast<uint32_t*>(std::calloc(cells, sizeof(uint32_t))) : nullptr);
            }
        } else if (encoding == "base64") {
            _dataAttribs = LAYER_ATTRIB_BASE64;
            // From here textHandler collects the characters, until the end of the data element
            // switches it off and decodes them.
            _storingCharacters = true;
            if (compression == "gzip")
                _dataAttribs |= LAYER_ATTRIB_GZIP;
            else if (compression == "zlib")
                _dataAttribs |= LAYER_ATTRIB_ZLIB;
        }
        // _dataAttribs describes this data element alone and is cleared at its end; _layerAttribs
        // gathers the flags of every layer.
        _layerAttribs |= _dataAttribs;
    } else if (element == "object") {
        if (_objectGroups.empty())
            return;
        TMXObjectGroup* group = _objectGroups.at(_objectGroups.size() - 1);
        ValueMap object;
        // These five keys exist in every object, with a null value when the attribute is absent.
        // Width and height are replaced below by numbers in points.
        for (const char* key : {"name", "type", "width", "height", "gid"})
            object[key] = attr(key);
        const float csf = contentScaleFactor();
        const Vec2 offset = group->getPositionOffset();
        const float x = static_cast<float>(attr("x").asInt()) + offset.x;
        // TMX measures y downwards from the top, the node space upwards from the bottom. In a map
        // 320 pixels high, an object at y 64 with height 32 gets 320 - 64 - 32 = 224, its bottom
        // edge; a scale factor of 2 makes that 112 points.
        const float y = _mapSize.height * _tileSize.height - static_cast<float>(attr("y").asInt()) - offset.y -
                        static_cast<float>(attr("height").asInt());
        object["x"] = Value(x / csf);
        object["y"] = Value(y / csf);
        object["width"] = Value(static_cast<float>(attr("width").asInt()) / csf);
        object["height"] = Value(static_cast<float>(attr("height").asInt()) / csf);
        group->getObjects().push_back(Value(std::move(object)));
        _parentElement = PARENT_OBJECT;
    } else if (element == "property") {
        const std::string key = attr("name").asString();
        const Value& value = attr("value");
        // For a repeated name, maps, layers and object groups keep the first value because emplace
        // does not overwrite, while objects and tiles keep the last. On an object, a property also
        // replaces an attribute of the same name, such as "type".
        switch (_parentElement) {
        case PARENT_MAP:
            _properties.emplace(key, value);
            break;
        case PARENT_LAYER:
            if (!_layers.empty())
                _layers.at(_layers.size() - 1)->getProperties().emplace(key, value);
            break;
        case PARENT_OBJECT_GROUP:
            if (!_objectGroups.empty())
                _objectGroups.at(_objectGroups.size() - 1)->getProperties().emplace(key, value);
            break;
        case PARENT_OBJECT:
            if (!_objectGroups.empty() && !_objectGroups.at(_objectGroups.size() - 1)->getObjects().empty())
                _objectGroups.at(_objectGroups.size() - 1)->getObjects().back().asValueMap()[key] = value;
            break;
        case PARENT_TILE: {
            auto it = _tileProperties.find(_parentGID);
            if (it != _tileProperties.end())
                it->second.asValueMap()[key] = value;
            break;
        }
        default:
            break;
        }
    } else if (element == "polygon" || element == "polyline") {
        const std::string points = attr("points").asString();
        if (points.empty() || _objectGroups.empty() || _objectGroups.at(_objectGroups.size() - 1)->getObjects().empty())
            return;
        TMXObjectGroup* group = _objectGroups.at(_objectGroups.size() - 1);
        // The shape belongs to the object added last, and its key tells a closed outline from an
        // open line.
        group->getObjects().back().asValueMap()[element == "polygon" ? "points" : "polylinePoints"] =
            Value(readPoints(points, group->getPositionOffset()));
    }
}

// Turns the collected base64 text into the last layer's GID array. On a failed decode, allocation
// or inflate the layer keeps the array it had; the decoded buffer is freed on every path.
void TMXMapInfo::decodeLayerData()
{
    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(_currentString.data()),
                                           static_cast<unsigned int>(_currentString.size()), &decoded);
    if (!decoded)
        return;
    if (_layers.empty()) {
        std::free(decoded);
        return;
    }
    TMXLayerInfo* layer = _layers.at(_layers.size() - 1);
    const size_t cells = layer->cellCount();
    if (cells == 0) {
        std::free(decoded);
        // A layer without a usable size must not keep an array, since nothing could be indexed in
        // it.
        layer->replaceTiles(nullptr);
        return;
    }
    const size_t bytes = cells * sizeof(uint32_t);
    // Sized by the layer, not by the data: longer data is cut off, and the zeros stand for cells
    // that shorter data does not reach.
    auto* raw = static_cast<unsigned char*>(std::calloc(bytes, 1));
    if (!raw) {
        std::free(decoded);
        return;
    }
    size_t filled = 0;
    bool ok = true;
    if (_dataAttribs & (LAYER_ATTRIB_GZIP | LAYER_ATTRIB_ZLIB)) {
        ok = inflateInto(decoded, static_cast<size_t>(decodedLength), raw, bytes, &filled);
    } else {
        filled = std::min(bytes, static_cast<size_t>(decodedLength));
        std::memcpy(raw, decoded, filled);
    }
    std::free(decoded);
    if (!ok) {
        std::free(raw);
        return;
    }
    // Little-endian GIDs; short data leaves the remaining cells empty.
    auto* tiles = reinterpret_cast<uint32_t*>(raw);
    for (size_t i = 0; i < cells; ++i) {
        const unsigned char* b = raw + i * 4;
        // Converts in place: the four bytes of a cell are read before the same four are written.
        // Bytes 01 00 00 80 give 0x80000001 whatever the byte order of the machine, that is GID 1
        // with its top flag set.
        tiles[i] = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
                   static_cast<uint32_t>(b[3]) << 24;
    }
    // The layer owns the array from here on, so it must not be freed in this method.
    layer->replaceTiles(tiles);
}

void TMXMapInfo::endElement(void* /*ctx*/, const char* name)
{
    if (!name)
        return;
    const std::string element = name;
    if (element == "data") {
        if (_dataAttribs & LAYER_ATTRIB_BASE64) {
            _storingCharacters = false;
            decodeLayerData();
        } else if (_dataAttribs & LAYER_ATTRIB_NONE) {
            _xmlTileIndex = 0;
        }
        // Whatever the outcome, this text must not reach the next layer.
        _currentString.clear();
        _dataAttribs = 0;
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        // Goes back to no parent, not to the enclosing element. Properties are therefore kept only
        // when they precede nested elements: one that follows a layer inside the map is dropped.
        _parentElement = PARENT_NONE;
    } else if (element == "tileset") {
        // Also reached when the external file's own tileset closes. The closing tag in the map
        // sets it again, which restores the flag even if that file could not be read.
        _recordFirstGID = true;
    }
}

void TMXMapInfo::textHandler(void* /*ctx*/, const char* text, int len)
{
    // A SAX parser may deliver one text in several pieces, so they are appended. Text outside
    // base64 data, such as the whitespace between elements, is ignored.
    if (_storingCharacters && text && len > 0)
        _currentString.append(text, static_cast<size_t>(len));
}

} // namespace kite
