#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Ref.h"
#include "math/Rect.h"

namespace kite {

// One character of a BMFont file: its rectangle in the page image and its placement, pixels.
struct _BMFontDef
{
    uint32_t charId = 0;
    Rect rect;
    int16_t xoffset = 0;
    int16_t yoffset = 0;
    int16_t xadvance = 0;
};

struct _BMFontPadding
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// What a BMFont file says, in its text or binary form: characters, kerning pairs, the line height,
// the padding and the page image. Only those fields are read; the rest of a file is skipped.
// Immutable once parsed.
class BMFontConfiguration : public Ref
{
public:
    // Autoreleased; null when the file cannot be read.
    static BMFontConfiguration* create(const std::string& fntFile);

    // The character ids read (this configuration's own set), or null when the file cannot be read.
    std::set<unsigned int>* parseConfigFile(const std::string& controlFile);
    // The same on the file's bytes; controlFile only places the page image.
    std::set<unsigned int>* parseConfigData(const unsigned char* pData, size_t size, const std::string& controlFile);
    // The binary form ("BMF" and a version byte, then typed blocks); path places the page image.
    std::set<unsigned int>* parseBinaryConfigFile(const unsigned char* pData, size_t size,
                                                  const std::string& controlFile);

    void parseCharacterDefinition(const std::string& line, _BMFontDef* characterDefinition);
    void parseInfoArguments(const std::string& line);
    void parseCommonArguments(const std::string& line);
    void parseImageFileName(const std::string& line, const std::string& fntFile);
    void parseKerningEntry(const std::string& line);

    void purgeKerningDictionary();
    void purgeFontDefDictionary();

    // The later definition of an id is the one found.
    const std::unordered_map<uint32_t, _BMFontDef>& getCharacterDefinitions() const { return _characterDefinitions; }
    // Every character id in the order the file gave them, repeats included.
    const std::vector<uint32_t>& getDefinitionOrder() const { return _definitionOrder; }
    const std::unordered_map<uint32_t, int>& getKerningAmounts() const { return _kerningAmounts; }
    // (first << 16) | (second & 0xFFFF), computed unsigned.
    static uint32_t kerningKey(uint32_t first, uint32_t second) { return (first << 16) | (second & 0xFFFFu); }
    int getCommonHeight() const { return _commonHeight; }
    const _BMFontPadding& getPadding() const { return _padding; }
    const std::string& getAtlasName() const { return _atlasName; }
    const std::set<unsigned int>& getCharacterSet() const { return _characterSet; }

    std::string getDescription() const;

protected:
    BMFontConfiguration() = default;
    ~BMFontConfiguration() override = default;
    bool initWithFNTfile(const std::string& fntFile);

private:
    void addDefinition(const _BMFontDef& definition);

    std::unordered_map<uint32_t, _BMFontDef> _characterDefinitions;
    std::vector<uint32_t> _definitionOrder;
    std::unordered_map<uint32_t, int> _kerningAmounts;
    int _commonHeight = 0;
    _BMFontPadding _padding;
    std::string _atlasName;
    std::set<unsigned int> _characterSet;
};

// The configuration of a BMFont file, read once and kept until FontFNT::purgeCachedData; null
// when the file cannot be read.
BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile);
// Drops every kept configuration.
void FNTConfigRemoveCache();

} // namespace kite
