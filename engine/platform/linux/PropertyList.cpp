/*
 * Reads property lists, XML or binary, into a Value tree and writes a ValueMap out as XML. The
 * leading bytes choose the reader; both readers recurse over containers and share one three-way
 * result, by which a well-formed item with no Value form is dropped while a malformed one fails
 * the whole list. Writing builds the complete text in memory, then puts it in place through a
 * temporary file and a rename. Apart from the counter behind the temporary names, no state here
 * outlives a call.
 */
#include "platform/linux/PropertyList.h"

#include <fcntl.h>
#include <unistd.h>

#include <tinyxml2.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Log.h"
#include "base/StringUtils.h"

namespace kite {

namespace {

// Skipped marks input that is valid but has no Value form, such as a date. A container leaves such
// an item out and carries on, while Failed ends the whole conversion. At the root Skipped counts
// as failure, since there is nothing to return.
enum class Outcome
{
    Made,
    Skipped,
    Failed,
};

// Integers keep their low 32 bits, as a 32-bit conversion of a wider number does.
int lowBits(uint64_t value)
{
    // For example, 4294967298 (2^32 + 2) gives 2 and 4294967295 gives -1.
    return static_cast<int>(static_cast<uint32_t>(value));
}

// ---- XML -----------------------------------------------------------------------------------

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A null text, which tinyxml2 gives for an element without text, counts as empty.
std::string trimmed(const char* text)
{
    std::string s = text ? text : "";
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && isXmlSpace(s[begin]))
        ++begin;
    while (end > begin && isXmlSpace(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

// The whole trimmed text must be a decimal number: " 12 " gives 12, while "12a", "0x10" and empty
// text fail.
bool parseXmlInteger(const char* text, int& out)
{
    std::string s = trimmed(text);
    if (s.empty())
        return false;
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(begin, &end, 10);
    if (end == begin || *end != 0)
        return false;
    // Too big for a signed 64-bit number, so it is read again as unsigned: 18446744073709551615
    // passes and its low 32 bits give -1. A negative number must be refused first, because
    // strtoull accepts a minus sign and would wrap the value.
    if (errno == ERANGE) {
        // Property-list integers reach up to 2^64 - 1.
        if (s[0] == '-')
            return false;
        // strtoull sets errno on overflow but does not clear it on success, so the old ERANGE
        // would be taken for a new one.
        errno = 0;
        unsigned long long big = std::strtoull(begin, &end, 10);
        if (errno == ERANGE || *end != 0)
            return false;
        out = lowBits(big);
        return true;
    }
    out = lowBits(static_cast<uint64_t>(value));
    return true;
}

bool parseXmlReal(const char* text, double& out)
{
    std::string s = trimmed(text);
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // Something must have been read and nothing may be left over. On failure out may already be
    // changed, so callers use it only after true.
    return end != s.c_str() && *end == 0;
}

// Converts one element and, for containers, its children by recursion. out counts only when the
// result is Made: after a failure it may hold a half-filled container.
Outcome convertXml(const tinyxml2::XMLElement* element, Value& out)
{
    const char* name = element->Name();
    if (std::strcmp(name, "dict") == 0) {
        out.reset(Value::Type::MAP);
        ValueMap& map = out.asValueMap();
        const tinyxml2::XMLElement* child = element->FirstChildElement();
        // Children are taken two at a time, a key and then its value. A child that is not a key
        // where one is due, or a last key without a value, fails the list.
        while (child) {
            if (std::strcmp(child->Name(), "key") != 0)
                return Outcome::Failed;
            const tinyxml2::XMLElement* valueElement = child->NextSiblingElement();
            if (!valueElement)
                return Outcome::Failed;
            const char* key = child->GetText();
            Value value;
            Outcome outcome = convertXml(valueElement, value);
            if (outcome == Outcome::Failed)
                return outcome;
            // A skipped value takes its key with it. When a key comes twice the later value
            // replaces the earlier: a=1 then a=2 leaves a=2.
            if (outcome == Outcome::Made)
                map.insert_or_assign(std::string(key ? key : ""), std::move(value));
            child = valueElement->NextSiblingElement();
        }
        return Outcome::Made;
    }
    if (std::strcmp(name, "array") == 0) {
        out.reset(Value::Type::VECTOR);
        ValueVector& vector = out.asValueVector();
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            Value item;
            Outcome outcome = convertXml(child, item);
            if (outcome == Outcome::Failed)
                return outcome;
            if (outcome == Outcome::Made)
                vector.push_back(std::move(item));
        }
        return Outcome::Made;
    }
    if (std::strcmp(name, "string") == 0) {
        const char* text = element->GetText();
        // An empty string element is a valid empty string, unlike an empty integer or real, which
        // fails.
        out = Value(text ? text : "");
        return Outcome::Made;
    }
    if (std::strcmp(name, "integer") == 0) {
        int value = 0;
        if (!parseXmlInteger(element->GetText(), value))
            return Outcome::Failed;
        out = Value(value);
        return Outcome::Made;
    }
    if (std::strcmp(name, "real") == 0) {
        double value = 0;
        if (!parseXmlReal(element->GetText(), value))
            return Outcome::Failed;
        out = Value(value);
        return Outcome::Made;
    }
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        // Only "true" and "false" get here, so the first letter tells them apart.
        out = Value(name[0] == 't');
        return Outcome::Made;
    }
    if (std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0)
        return Outcome::Skipped;
    return Outcome::Failed;
}

bool parseXml(const char* bytes, size_t size, Value& root)
{
    // Whitespace is preserved so that strings keep their leading and trailing blanks, which is why
    // the number parsers trim for themselves. The first argument makes entities such as &amp;
    // decode, the reverse of appendEscaped.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.Parse(bytes, size) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* element = doc.RootElement();
    if (!element)
        return false;
    // The plist wrapper is optional, and only its first child element is converted.
    if (std::strcmp(element->Name(), "plist") == 0) {
        element = element->FirstChildElement();
        if (!element)
            return false;
    }
    return convertXml(element, root) == Outcome::Made;
}

// ---- binary ----------------------------------------------------------------------------------

constexpr size_t kBinaryHeaderSize = 8;
constexpr size_t kBinaryTrailerSize = 32;
// Nesting beyond this is refused rather than recursed into.
constexpr int kMaxBinaryDepth = 512;
// Ceiling on the bytes of values a binary list may expand to (every shared object is copied at
// each use): this floor plus this many bytes per input byte. Past it the list is refused.
constexpr size_t kBinaryOutputFloor = size_t(4) << 20;
// A 1 MiB file may thus expand to 4 MiB + 256 MiB = 260 MiB.
constexpr size_t kBinaryOutputPerInputByte = 256;

// Reads a binary list from a buffer it does not own, which must outlive the reader. read() checks
// the trailer and fills the fields the other methods rely on for their bounds, so nothing else may
// run before it. Objects refer to each other by index: an index goes through the offset table to a
// position, where a marker byte gives the type in its high nibble and a size or variant in its low
// one.
class BinaryReader
{
public:
    BinaryReader(const unsigned char* bytes, size_t size) : _bytes(bytes), _size(size) {}

    bool read(Value& root)
    {
        if (_size < kBinaryHeaderSize + kBinaryTrailerSize || std::memcmp(_bytes, "bplist00", 8) != 0)
            return false;
        // The last 32 bytes describe the rest: the widths of table entries and references, the
        // object count, the index of the root object and where the offset table starts.
        const unsigned char* trailer = _bytes + _size - kBinaryTrailerSize;
        _offsetSize = trailer[6];
        _refSize = trailer[7];
        uint64_t objectCount = bigEndian(trailer + 8, 8);
        uint64_t top = bigEndian(trailer + 16, 8);
        uint64_t tableOffset = bigEndian(trailer + 24, 8);
        if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8)
            return false;
        // Objects lie between the header and the offset table, which ends at the trailer.
        const size_t tableLimit = _size - kBinaryTrailerSize;
        if (objectCount == 0 || top >= objectCount || tableOffset < kBinaryHeaderSize || tableOffset > tableLimit)
            return false;
        // Dividing avoids a product that could wrap. With 100 bytes between the table's start and
        // the trailer and 2-byte entries, at most 50 objects pass, so looking up an index below
        // the count stays inside the table.
        if (objectCount > (tableLimit - tableOffset) / _offsetSize)
            return false;
        _objectCount = static_cast<size_t>(objectCount);
        _table = _bytes + tableOffset;
        _objectLimit = static_cast<size_t>(tableOffset);
        _inProgress.assign(_objectCount, 0);
        // Shared objects are copied at every use, so a small file could otherwise expand
        // without end through references to references.
        _budget = (size_t(1) << 20) + 16 * _objectCount;
        // Counting objects alone lets a reference to a long shared string cost as little as a
        // reference to a number, so the bytes made are counted too.
        _outputBudget = kBinaryOutputFloor + kBinaryOutputPerInputByte * _size;
        const bool made = convert(static_cast<size_t>(top), 0, root) == Outcome::Made;
        // A refused spend() leaves the output budget at 0, which tells this case from malformed
        // input. Running out of _budget is not logged.
        if (!made && _outputBudget == 0)
            kite::log("PropertyList: binary list refused: it expands past %zu bytes of values",
                      kBinaryOutputFloor + kBinaryOutputPerInputByte * _size);
        return made;
    }

private:
    // Takes n from 0 to 8, since with more the leading bytes would be shifted out. The bytes 01 02
    // give 258.
    static uint64_t bigEndian(const unsigned char* p, size_t n)
    {
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    // Takes bytes of output from the budget; false, with the budget spent, when they do not fit.
    bool spend(uint64_t bytes)
    {
        if (bytes > _outputBudget) {
            // Emptying the budget makes later conversions fail too and lets read() see why the
            // list was refused.
            _outputBudget = 0;
            return false;
        }
        _outputBudget -= static_cast<size_t>(bytes);
        return true;
    }

    // True when count bytes from pos lie before the offset table. Comparing with the remainder
    // keeps a huge count from wrapping: with a limit of 100 and pos 90, a count of 10 fits and 11
    // does not.
    bool available(size_t pos, uint64_t count) const { return pos <= _objectLimit && count <= _objectLimit - pos; }

    // The count in a marker's low nibble, or in the integer object that follows when it is 0xF.
    bool count(size_t& pos, unsigned low, uint64_t& out) const
    {
        // pos stands just after the marker and moves on only when an integer object is read.
        // Marker 0x5F followed by 10 14 gives 20 and moves pos by 2; a low nibble of 3 gives 3 and
        // leaves pos alone.
        if (low != 0xF) {
            out = low;
            return true;
        }
        if (!available(pos, 1) || (_bytes[pos] & 0xF0) != 0x10)
            return false;
        size_t width = size_t(1) << (_bytes[pos] & 0x0F);
        if (width > 8 || !available(pos + 1, width))
            return false;
        out = bigEndian(_bytes + pos + 1, width);
        pos += 1 + width;
        return true;
    }

    // Finds where object ref starts. The index is checked before the table is read, and the offset
    // must fall between the header and the table, so the marker byte there can be read without
    // another check.
    bool objectOffset(uint64_t ref, size_t& out) const
    {
        if (ref >= _objectCount)
            return false;
        uint64_t offset = bigEndian(_table + ref * _offsetSize, _offsetSize);
        if (offset < kBinaryHeaderSize || offset >= _objectLimit)
            return false;
        out = static_cast<size_t>(offset);
        return true;
    }

    // The range is checked while the reference is still 64 bits wide, so the narrowing cast cannot
    // turn a huge one into a valid index.
    Outcome convertRef(uint64_t ref, int depth, Value& out)
    {
        if (ref >= _objectCount)
            return Outcome::Failed;
        return convert(static_cast<size_t>(ref), depth, out);
    }

    // Serves both string values and dictionary keys, so a key of another type fails here. It
    // starts again from the object's index and needs no position from the caller.
    bool readString(size_t ref, std::string& out)
    {
        size_t pos = 0;
        if (!objectOffset(ref, pos))
            return false;
        unsigned marker = _bytes[pos++];
        uint64_t n = 0;
        if (!count(pos, marker & 0x0F, n))
            return false;
        // High nibble 5 means one byte per character, copied as it is; 6 means two-byte big-endian
        // units, converted to UTF-8. The budget is charged before memory is taken in both cases.
        if ((marker & 0xF0) == 0x50) {
            if (!available(pos, n) || !spend(n))
                return false;
            out.assign(reinterpret_cast<const char*>(_bytes + pos), static_cast<size_t>(n));
            return true;
        }
        if ((marker & 0xF0) == 0x60) {
            // Up to three bytes of UTF-8 for each unit.
            if (n > _objectLimit / 2 || !available(pos, n * 2) || !spend(n * 3))
                return false;
            std::u16string units(static_cast<size_t>(n), u'\0');
            for (size_t i = 0; i < units.size(); ++i)
                units[i] = static_cast<char16_t>(bigEndian(_bytes + pos + 2 * i, 2));
            return StringUtils::UTF16ToUTF8(units, out);
        }
        return false;
    }

    // Converts object ref into out, which counts only when the result is Made. A call costs one
    // unit of _budget and sizeof(Value) bytes of output, so an object used in many places is paid
    // for at each use. The root has depth 0, and convertContainer adds one for each level.
    Outcome convert(size_t ref, int depth, Value& out)
    {
        if (depth > kMaxBinaryDepth || _budget == 0 || !spend(sizeof(Value)))
            return Outcome::Failed;
        --_budget;
        size_t pos = 0;
        if (!objectOffset(ref, pos))
            return Outcome::Failed;
        const unsigned marker = _bytes[pos++];
        const unsigned low = marker & 0x0F;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09) {
                out = Value(marker == 0x09);
                return Outcome::Made;
            }
            // These two markers are skipped like a date; the other values with high nibble 0 are
            // malformed.
            return marker == 0x00 || marker == 0x0F ? Outcome::Skipped : Outcome::Failed;
        case 0x1: {
            // The low nibble is a power of two: 0 to 4 stand for 1, 2, 4, 8 and 16 bytes.
            if (low > 4)
                return Outcome::Failed;
            size_t width = size_t(1) << low;
            if (!available(pos, width))
                return Outcome::Failed;
            // A 16-byte integer keeps its low 8 bytes, like every other width keeps its low 4.
            out = Value(lowBits(bigEndian(_bytes + pos + (width > 8 ? width - 8 : 0), std::min<size_t>(width, 8))));
            return Outcome::Made;
        }
        case 0x2: {
            if (low == 2 && available(pos, 4)) {
                uint32_t bits = static_cast<uint32_t>(bigEndian(_bytes + pos, 4));
                float f;
                // Copying the bits gives the float with that pattern without reading an integer
                // through a float pointer.
                std::memcpy(&f, &bits, sizeof f);
                out = Value(f);
                return Outcome::Made;
            }
            if (low == 3 && available(pos, 8)) {
                uint64_t bits = bigEndian(_bytes + pos, 8);
                double d;
                std::memcpy(&d, &bits, sizeof d);
                out = Value(d);
                return Outcome::Made;
            }
            return Outcome::Failed;
        }
        case 0x3:
            // Even a skipped object must fit before the offset table, so a truncated one fails the
            // list instead of being dropped.
            return marker == 0x33 && available(pos, 8) ? Outcome::Skipped : Outcome::Failed;
        case 0x4: {
            uint64_t n = 0;
            return count(pos, low, n) && available(pos, n) ? Outcome::Skipped : Outcome::Failed;
        }
        case 0x5:
        case 0x6: {
            std::string text;
            if (!readString(ref, text))
                return Outcome::Failed;
            out = Value(text);
            return Outcome::Made;
        }
        case 0x8:
            // The low nibble is one less than the length: 0x80 is followed by one byte, 0x83 by
            // four.
            return available(pos, low + 1) ? Outcome::Skipped : Outcome::Failed;
        case 0xA:
        case 0xD:
            return convertContainer(ref, pos, marker, depth, out);
        case 0xB:
        case 0xC: {
            uint64_t n = 0;
            // The division keeps the product from wrapping. The references are skipped without
            // being followed, so what they point to is not checked.
            return count(pos, low, n) && n <= _objectLimit / _refSize && available(pos, n * _refSize) ? Outcome::Skipped
                                                                                                      : Outcome::Failed;
        }
        default:
            return Outcome::Failed;
        }
    }

    // pos is just past the marker. An array holds n references; a dictionary holds n key
    // references and then n value references. With n = 3 and 2-byte references a dictionary takes
    // 12 bytes, key i at 2i and value i at 6 + 2i.
    Outcome convertContainer(size_t ref, size_t pos, unsigned marker, int depth, Value& out)
    {
        const bool isDict = (marker >> 4) == 0xD;
        uint64_t n = 0;
        if (!count(pos, marker & 0x0F, n))
            return Outcome::Failed;
        const uint64_t refs = isDict ? 2 * n : n;
        // n is checked first so that the product cannot wrap.
        if (n > _objectLimit || !available(pos, refs * _refSize))
            return Outcome::Failed;
        // A container that holds itself, directly or not, has no finite Value form.
        if (_inProgress[ref])
            return Outcome::Failed;
        // Marks the object while its children are converted and is cleared again below, also after
        // a failure. Two siblings may therefore share one container, and only nesting inside
        // itself is refused.
        _inProgress[ref] = 1;
        Outcome result = Outcome::Made;
        const unsigned char* refTable = _bytes + pos;
        if (isDict) {
            out.reset(Value::Type::MAP);
            ValueMap& map = out.asValueMap();
            for (uint64_t i = 0; i < n && result == Outcome::Made; ++i) {
                uint64_t keyRef = bigEndian(refTable + i * _refSize, _refSize);
                uint64_t valueRef = bigEndian(refTable + (n + i) * _refSize, _refSize);
                std::string key;
                // Keys bypass convert(), so they cost output bytes but no unit of _budget.
                if (keyRef >= _objectCount || !readString(static_cast<size_t>(keyRef), key)) {
                    result = Outcome::Failed;
                    break;
                }
                Value value;
                Outcome outcome = convertRef(valueRef, depth + 1, value);
                if (outcome == Outcome::Failed)
                    result = Outcome::Failed;
                else if (outcome == Outcome::Made)
                    map.insert_or_assign(std::move(key), std::move(value));
            }
        } else {
            out.reset(Value::Type::VECTOR);
            ValueVector& vector = out.asValueVector();
            // n is bounded by the input here, since a reference takes at least one byte of it.
            vector.reserve(static_cast<size_t>(n));
            for (uint64_t i = 0; i < n && result == Outcome::Made; ++i) {
                Value item;
                Outcome outcome = convertRef(bigEndian(refTable + i * _refSize, _refSize), depth + 1, item);
                if (outcome == Outcome::Failed)
                    result = Outcome::Failed;
                else if (outcome == Outcome::Made)
                    vector.push_back(std::move(item));
            }
        }
        _inProgress[ref] = 0;
        return result;
    }

    const unsigned char* _bytes;
    size_t _size;
    size_t _offsetSize = 0;
    size_t _refSize = 0;
    size_t _objectCount = 0;
    // Start of the offset table and the end of the space for objects, the bound that available()
    // and objectOffset() check against.
    size_t _objectLimit = 0;
    const unsigned char* _table = nullptr;
    // One flag per object, set while that container is being converted.
    std::vector<unsigned char> _inProgress;
    // Conversions still allowed. A list of 1000 objects starts with 1048576 + 16000 = 1064576.
    size_t _budget = 0;
    size_t _outputBudget = 0;
};

// ---- writing ---------------------------------------------------------------------------------

void appendEscaped(std::string& out, const std::string& text)
{
    // Other bytes, UTF-8 sequences and quotes included, pass unchanged, which is enough for text
    // between tags but not for attribute values.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
}

// 17 significant digits let a double be read back exactly, so 0.1 is written as
// 0.10000000000000001. The longest result is about 24 characters, well within the buffer.
void appendReal(std::string& out, double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    out += buffer;
}

// Containers ask this before writing anything, so that no key is left without a value and a
// container with nothing writable gets the short empty form.
bool isWritable(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::NONE:
    case Value::Type::BYTE:
    case Value::Type::INT_KEY_MAP:
        return false;
    default:
        return true;
    }
}

// Declared ahead because writeDict and writeValue call each other.
void writeValue(std::string& out, const Value& value, int depth);

void indent(std::string& out, int depth)
{
    out.append(static_cast<size_t>(depth), '\t');
}

void writeDict(std::string& out, const ValueMap& dict, int depth)
{
    std::vector<const ValueMap::value_type*> entries;
    entries.reserve(dict.size());
    for (const auto& entry : dict) {
        if (isWritable(entry.second))
            entries.push_back(&entry);
    }
    if (entries.empty()) {
        out += "<dict/>\n";
        return;
    }
    // Sorting makes the text independent of the map's own order, so equal dictionaries give equal
    // files. Keys compare by bytes: "B" comes before "a".
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
    out += "<dict>\n";
    for (const auto* entry : entries) {
        indent(out, depth + 1);
        out += "<key>";
        appendEscaped(out, entry->first);
        out += "</key>\n";
        indent(out, depth + 1);
        writeValue(out, entry->second, depth + 1);
    }
    indent(out, depth);
    out += "</dict>\n";
}

// The caller has already indented the line. depth is the level of this value and serves the lines
// inside a container and its closing tag; what is written ends with a newline.
void writeValue(std::string& out, const Value& value, int depth)
{
    switch (value.getType()) {
    case Value::Type::STRING:
        out += "<string>";
        appendEscaped(out, value.asString());
        out += "</string>\n";
        break;
    case Value::Type::INTEGER:
        out += "<integer>" + std::to_string(value.asInt()) + "</integer>\n";
        break;
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
        out += "<real>";
        // The type picks the accessor, and a float is widened without rounding: 0.1f comes out as
        // 0.10000000149011612.
        appendReal(out,
                   value.getType() == Value::Type::FLOAT ? static_cast<double>(value.asFloat()) : value.asDouble());
        out += "</real>\n";
        break;
    case Value::Type::BOOLEAN:
        out += value.asBool() ? "<true/>\n" : "<false/>\n";
        break;
    case Value::Type::VECTOR: {
        const ValueVector& vector = value.asValueVector();
        std::vector<const Value*> items;
        for (const Value& item : vector) {
            if (isWritable(item))
                items.push_back(&item);
        }
        if (items.empty()) {
            out += "<array/>\n";
            break;
        }
        out += "<array>\n";
        for (const Value* item : items) {
            indent(out, depth + 1);
            writeValue(out, *item, depth + 1);
        }
        indent(out, depth);
        out += "</array>\n";
        break;
    }
    case Value::Type::MAP:
        writeDict(out, value.asValueMap(), depth);
        break;
    default:
        break;
    }
}

// write() may take fewer bytes than asked, so the loop goes on from where it stopped: 4096 of
// 10000 taken leaves 5904 for the next call. A call interrupted by a signal is repeated.
bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Tells apart temporary files made by one process, also from several threads; the process id in
// the name tells processes apart.
std::atomic<unsigned> s_tempCounter{0};

} // namespace

// root is cleared at the start and again on failure, so a caller does not see a half-built tree.
// Six bytes choose the binary reader, which then insists on "bplist00": another binary version
// fails there rather than being tried as XML.
bool PropertyList::parse(const char* bytes, size_t size, Value& root)
{
    root.clear();
    if (!bytes || size == 0)
        return false;
    bool ok = size >= 8 && std::memcmp(bytes, "bplist", 6) == 0
                  ? BinaryReader(reinterpret_cast<const unsigned char*>(bytes), size).read(root)
                  : parseXml(bytes, size, root);
    if (!ok)
        root.clear();
    return ok;
}

std::string PropertyList::toXML(const ValueMap& dict)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n";
    writeDict(out, dict, 0);
    out += "</plist>\n";
    return out;
}

// Replaces the file at path in one step. A failure up to and including the rename leaves the old
// file as it was and returns false.
bool PropertyList::writeXMLFile(const ValueMap& dict, const std::string& path)
{
    if (path.empty())
        return false;
    const std::string text = toXML(dict);

    // The temporary file sits beside the target so that the rename stays on one file system.
    std::string tempPath;
    int fd = -1;
    // A name already taken, perhaps left by an earlier process with the same id, is passed over
    // for the next counter value, up to 16 times. Another error ends the attempt at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempPath = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(s_tempCounter++);
        // O_EXCL refuses an existing file, so the one opened here is new and may be removed on
        // failure.
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // The data is synced before the rename, so that after a crash the target name does not stand
    // for contents that had not reached the disk.
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    // close() comes first in the expression so that it runs even when writing failed.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(tempPath.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(tempPath.c_str());
    return ok;
}

} // namespace kite
