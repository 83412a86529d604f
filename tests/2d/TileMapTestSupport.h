/*
 * Builds small tile maps as XML text, so a test can state its cells as numbers instead of keeping
 * a map file. tileMapXml writes the map, and each layer's cells go through base64Of;
 * tilemapResources is the folder to hand to the parser with that text.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kite::test {

inline std::string tilemapFixture(const std::string& name)
{
    return std::string(KITE_TEST_FIXTURES) + "/tilemaps/" + name;
}

inline std::string base64Of(const std::vector<uint32_t>& cells)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    for (uint32_t cell : cells) {
        // The lowest byte goes first, the order in which TMX stores cells, whatever the machine's
        // own order is.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((cell >> shift) & 0xFF));
    }
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // One or two bytes left over are padded with "=". The single cell 1 is the bytes 1, 0, 0,
        // 0 and comes out as "AQAAAA==".
        const size_t left = bytes.size() - i;
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1)
            group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(alphabet[(group >> 18) & 63]);
        out.push_back(alphabet[(group >> 12) & 63]);
        out.push_back(left > 1 ? alphabet[(group >> 6) & 63] : '=');
        out.push_back(left > 2 ? alphabet[group & 63] : '=');
    }
    return out;
}

struct TestLayer
{
    std::string name;
    int width;
    int height;
    std::vector<uint32_t> cells;
    // Holds bare property elements; the enclosing properties element is added when the map is
    // written.
    std::string properties = "";
    // Pasted in directly after the height, so it has to start with a blank.
    std::string attributes = "";
};

// A map over the fixtures' colors.png (16-pixel tiles, first GID 1), layers as plain base64; the
// images resolve against the fixtures folder given as resource path.
inline std::string tileMapXml(const std::string& orientation, int width, int height, int tileWidth, int tileHeight,
                              const std::vector<TestLayer>& layers, const std::string& tileset = "")
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"" + orientation +
                       "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                       "\" tilewidth=\"" + std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) +
                       "\">\n";
    // A given tileset text replaces the default element entirely. The default image of 64 x 32
    // pixels holds 4 x 2 tiles, GIDs 1 to 8.
    text += tileset.empty() ? " <tileset firstgid=\"1\" name=\"colors\" tilewidth=\"16\" tileheight=\"16\">\n"
                              "  <image source=\"colors.png\" width=\"64\" height=\"32\"/>\n </tileset>\n"
                            : tileset;
    for (const TestLayer& layer : layers) {
        text += " <layer name=\"" + layer.name + "\" width=\"" + std::to_string(layer.width) + "\" height=\"" +
                std::to_string(layer.height) + "\"" + layer.attributes + ">\n";
        if (!layer.properties.empty())
            text += "  <properties>" + layer.properties + "</properties>\n";
        text += "  <data encoding=\"base64\">\n   " + base64Of(layer.cells) + "\n  </data>\n </layer>\n";
    }
    return text + "</map>\n";
}

inline std::string tilemapResources()
{
    return std::string(KITE_TEST_FIXTURES) + "/tilemaps";
}

} // namespace kite::test
