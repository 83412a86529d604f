/*
 * Reads bitmap font descriptions, in text or binary form, into glyph definitions, kerning amounts,
 * padding, line height and the path of the page image. FNTConfigLoadFile keeps a parsed file in a
 * static map until FNTConfigRemoveCache. Loading reads the bytes, parseConfigData tells the form
 * by the first three letters, and each known line or block goes to its own reader. Data cut short
 * after a good start does not fail the load: what was read up to there stays. LineFields scans
 * text lines forward only, so the order of the keys matters.
 */
#include "2d/BMFontConfiguration.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/Data.h"
#include "platform/FileUtils.h"

namespace kite {

namespace {

// Holds one reference for each entry; null before the first load and after FNTConfigRemoveCache.
std::unordered_map<std::string, BMFontConfiguration*>* s_configurations = nullptr;

constexpr size_t kMaxLine = 511;
constexpr size_t kMaxImageName = 254;

// Reads "key=value" fields of one line in order: each key is looked for after the previous one, and
// once a key is missing the rest of the line is not read.
class LineFields
{
public:
    // Keeps a reference, so the line has to outlive this object.
    explicit LineFields(const std::string& line) : _line(line) {}

    // In "id=65 x=10", key("id=") leaves the position on 65; asking for a missing key then makes
    // every later key fail too.
    bool key(const char* name)
    {
        if (_lost)
            return false;
        const size_t at = _line.find(name, _pos);
        if (at == std::string::npos) {
            _lost = true;
            return false;
        }
        _pos = at + std::strlen(name);
        return true;
    }
    // The number right after the key, as sscanf reads it; false (value untouched) when none is there.
    bool integer(long& value)
    {
        const char* start = _line.c_str() + _pos;
        char* end = nullptr;
        // Leading blanks are skipped, so numbers padded into columns also read.
        const long read = std::strtol(start, &end, 10);
        if (end == start)
            return false;
        value = read;
        _pos += static_cast<size_t>(end - start);
        return true;
    }
    bool unsignedInteger(unsigned long& value)
    {
        const char* start = _line.c_str() + _pos;
        char* end = nullptr;
        const unsigned long read = std::strtoul(start, &end, 10);
        if (end == start)
            return false;
        value = read;
        _pos += static_cast<size_t>(end - start);
        return true;
    }
    bool number(float& value)
    {
        const char* start = _line.c_str() + _pos;
        char* end = nullptr;
        const float read = std::strtof(start, &end);
        if (end == start)
            return false;
        value = read;
        _pos += static_cast<size_t>(end - start);
        return true;
    }
    // No blanks are skipped here: "1, 2" reads as two numbers, while "1 ,2" stops after the first.
    bool literal(char c)
    {
        if (_pos < _line.size() && _line[_pos] == c) {
            ++_pos;
            return true;
        }
        return false;
    }
    size_t position() const { return _pos; }

private:
    const std::string& _line;
    size_t _pos = 0;
    bool _lost = false;
};

bool startsWith(const std::string& line, const char* prefix)
{
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

uint16_t readU16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift, because a high byte of 0x80 or more would not fit a
// signed int when shifted by 24.
uint32_t readU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

// The cache keeps its own reference, so a caller that needs the result beyond FNTConfigRemoveCache
// retains it. The key is the name as given, hence two spellings of one path load twice. A failed
// load is not remembered and is tried again next time.
BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile)
{
    if (!s_configurations)
        s_configurations = new std::unordered_map<std::string, BMFontConfiguration*>();
    auto it = s_configurations->find(fntFile);
    if (it != s_configurations->end())
        return it->second;
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    if (configuration) {
        configuration->retain();
        s_configurations->emplace(fntFile, configuration);
    }
    return configuration;
}

void FNTConfigRemoveCache()
{
    if (!s_configurations)
        return;
    for (auto& entry : *s_configurations)
        entry.second->release();
    delete s_configurations;
    s_configurations = nullptr;
}

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile)
{
    return ktCreate(new (std::nothrow) BMFontConfiguration(),
                    [&](BMFontConfiguration* configuration) { return configuration->initWithFNTfile(fntFile); });
}

// Success means the data could be read, not that it held glyphs: a text with no known line still
// passes.
bool BMFontConfiguration::initWithFNTfile(const std::string& fntFile)
{
    return parseConfigFile(fntFile) != nullptr;
}

std::string BMFontConfiguration::getDescription() const
{
    return "<BMFontConfiguration | Glyphs:" + std::to_string(_characterDefinitions.size()) +
           " Kernings:" + std::to_string(_kerningAmounts.size()) + " | Image = " + _atlasName + ">";
}

void BMFontConfiguration::purgeKerningDictionary()
{
    _kerningAmounts.clear();
}

void BMFontConfiguration::purgeFontDefDictionary()
{
    _characterDefinitions.clear();
    _definitionOrder.clear();
}

// A repeated id overwrites its earlier definition, while the order list records every occurrence.
void BMFontConfiguration::addDefinition(const _BMFontDef& definition)
{
    _characterDefinitions[definition.charId] = definition;
    _definitionOrder.push_back(definition.charId);
    _characterSet.insert(definition.charId);
}

std::set<unsigned int>* BMFontConfiguration::parseConfigFile(const std::string& controlFile)
{
    const Data data = FileUtils::getInstance()->getDataFromFile(controlFile);
    if (data.isNull())
        return nullptr;
    // The parsers copy what they keep, since the bytes go away with data on return.
    return parseConfigData(data.getBytes(), static_cast<size_t>(data.getSize()), controlFile);
}

// Text is the fallback: only the letters BMF at the start select binary. The returned set serves
// as the sign of success, null meaning nothing could be parsed.
std::set<unsigned int>* BMFontConfiguration::parseConfigData(const unsigned char* bytes, size_t size,
                                                             const std::string& controlFile)
{
    if (!bytes || size == 0)
        return nullptr;
    if (size >= 3 && std::memcmp(bytes, "BMF", 3) == 0)
        return parseBinaryConfigFile(bytes, size, controlFile);
    if (bytes[0] == 0)
        return nullptr;

    // Only lines ended by a line feed count; nothing past the last byte is read.
    size_t start = 0;
    while (start < size) {
        const void* found = std::memchr(bytes + start, '\n', size - start);
        if (!found)
            break;
        const size_t end = static_cast<size_t>(static_cast<const unsigned char*>(found) - bytes);
        // A line of 600 bytes is read up to its first 511; the next one still starts after the
        // line feed.
        const size_t length = std::min(end - start, kMaxLine);
        const std::string line(reinterpret_cast<const char*>(bytes + start), length);
        start = end + 1;

        // Order matters: "chars count=95" also begins with "char", so it is caught one branch
        // earlier, or it would add a glyph that was never filled in.
        if (startsWith(line, "info face")) {
            parseInfoArguments(line);
        } else if (startsWith(line, "common lineHeight")) {
            parseCommonArguments(line);
        } else if (startsWith(line, "page id")) {
            parseImageFileName(line, controlFile);
        } else if (startsWith(line, "chars c")) {
            // the character count
        } else if (startsWith(line, "char")) {
            _BMFontDef definition;
            parseCharacterDefinition(line, &definition);
            addDefinition(definition);
        } else if (startsWith(line, "kerning first")) {
            parseKerningEntry(line);
        }
    }
    return &_characterSet;
}

std::set<unsigned int>* BMFontConfiguration::parseBinaryConfigFile(const unsigned char* pData, size_t size,
                                                                   const std::string& controlFile)
{
    // Blocks begin after the three letters and one more byte, which is not checked.
    size_t offset = 4;
    // The offset is compared first, because with only 3 bytes size - offset would wrap around.
    while (offset < size && size - offset >= 5) {
        // A block is one byte of type, four of length, then its content.
        const unsigned char type = pData[offset];
        const uint32_t blockSize = readU32(pData + offset + 1);
        offset += 5;
        // Compared with what is left, since offset plus a huge length could wrap where size_t has
        // 32 bits. A block reaching past the end stops the parse and keeps the earlier ones.
        if (blockSize > size - offset)
            break;
        const unsigned char* block = pData + offset;
        // Moved on before the switch, so a block of unknown type or too short to use is simply
        // passed over.
        offset += blockSize;

        switch (type) {
        case 1: // info: padding up, right, down, left
            if (blockSize >= 11) {
                _padding.top = block[7];
                _padding.right = block[8];
                _padding.bottom = block[9];
                _padding.left = block[10];
            }
            break;
        case 2: // common: the line height
            if (blockSize >= 2)
                _commonHeight = readU16(block);
            break;
        case 3: { // pages: the first name
            if (blockSize == 0)
                break;
            // The name ends at the first zero; without one it is the whole block.
            const void* nul = std::memchr(block, 0, blockSize);
            const size_t length = nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - block) : blockSize;
            const std::string name(reinterpret_cast<const char*>(block), length);
            _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(name, controlFile);
            break;
        }
        case 4: // chars, 20 bytes each
            // The division drops an incomplete last record: 50 bytes hold 2 glyphs.
            for (uint32_t i = 0; i < blockSize / 20; ++i) {
                const unsigned char* record = block + i * 20;
                _BMFontDef definition;
                definition.charId = readU32(record);
                definition.rect.origin.x = readU16(record + 4);
                definition.rect.origin.y = readU16(record + 6);
                definition.rect.size.width = readU16(record + 8);
                definition.rect.size.height = readU16(record + 10);
                // Offsets and advance are signed: 0xFFFE reads as -2.
                definition.xoffset = static_cast<int16_t>(readU16(record + 12));
                definition.yoffset = static_cast<int16_t>(readU16(record + 14));
                definition.xadvance = static_cast<int16_t>(readU16(record + 16));
                addDefinition(definition);
            }
            break;
        case 5: // kerning pairs, 10 bytes each
            for (uint32_t i = 0; i < blockSize / 10; ++i) {
                const unsigned char* record = block + i * 10;
                const uint32_t first = readU32(record);
                const uint32_t second = readU32(record + 4) & 0xFFFFu;
                _kerningAmounts[kerningKey(first, second)] = static_cast<int16_t>(readU16(record + 8));
            }
            break;
        default:
            break;
        }
    }
    return &_characterSet;
}

// "padding=1,2,3,4" sets top 1, right 2, bottom 3 and left 4. A shorter list such as "padding=5,6"
// changes only the first two.
void BMFontConfiguration::parseInfoArguments(const std::string& line)
{
    LineFields fields(line);
    if (!fields.key("padding="))
        return;
    int* targets[4] = {&_padding.top, &_padding.right, &_padding.bottom, &_padding.left};
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && !fields.literal(','))
            return;
        long value = 0;
        if (!fields.integer(value))
            return;
        *targets[i] = static_cast<int>(value);
    }
}

void BMFontConfiguration::parseCommonArguments(const std::string& line)
{
    LineFields fields(line);
    long value = 0;
    if (fields.key("lineHeight=") && fields.integer(value))
        _commonHeight = static_cast<int>(value);
    // The page size and count are accepted whatever they say: one page image is used.
}

// Takes the text between the first two quotes, or up to the end of the line when the second is
// absent, and resolves it relative to the font file. An empty name leaves the earlier path.
void BMFontConfiguration::parseImageFileName(const std::string& line, const std::string& fntFile)
{
    const size_t open = line.find('"');
    if (open == std::string::npos)
        return;
    const size_t close = line.find('"', open + 1);
    std::string name = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    if (name.empty())
        return;
    if (name.size() > kMaxImageName)
        name.resize(kMaxImageName);
    _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(name, fntFile);
}

// Keys are read in the fixed order id, x, y, width, height, xoffset, yoffset, xadvance. The first
// missing key ends the reading and the fields after it keep their initial values; a key present
// without a number leaves just its own field as it was.
void BMFontConfiguration::parseCharacterDefinition(const std::string& line, _BMFontDef* characterDefinition)
{
    LineFields fields(line);
    unsigned long id = 0;
    if (!fields.key("id="))
        return;
    if (fields.unsignedInteger(id))
        characterDefinition->charId = static_cast<uint32_t>(id);
    float* rectFields[4] = {&characterDefinition->rect.origin.x, &characterDefinition->rect.origin.y,
                            &characterDefinition->rect.size.width, &characterDefinition->rect.size.height};
    const char* rectKeys[4] = {"x=", "y=", "width=", "height="};
    for (int i = 0; i < 4; ++i) {
        if (!fields.key(rectKeys[i]))
            return;
        fields.number(*rectFields[i]);
    }
    int16_t* placement[3] = {&characterDefinition->xoffset, &characterDefinition->yoffset,
                             &characterDefinition->xadvance};
    const char* placementKeys[3] = {"xoffset=", "yoffset=", "xadvance="};
    for (int i = 0; i < 3; ++i) {
        if (!fields.key(placementKeys[i]))
            return;
        long value = 0;
        if (fields.integer(value))
            *placement[i] = static_cast<int16_t>(value);
    }
}

// "kerning first=65 second=86 amount=-2" stores -2 under the pair 65, 86; a later line for the
// same pair replaces it.
void BMFontConfiguration::parseKerningEntry(const std::string& line)
{
    LineFields fields(line);
    long first = 0;
    long second = 0;
    long amount = 0;
    // A missing field reads as 0, like the ones after it.
    if (fields.key("first="))
        fields.integer(first);
    if (fields.key("second="))
        fields.integer(second);
    if (fields.key("amount="))
        fields.integer(amount);
    _kerningAmounts[kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] = static_cast<int>(amount);
}

} // namespace kite
