/*
 * Checks a binary editor document once and then lets its nodes be read in place. ReadBinaryBuffer
 * reads the header, points at or inflates the body and walks the node tree before it reports
 * success; a failure goes through refuse, which drops the document. A node record holds only
 * indices and offsets, so its accessors ask the loader to turn them into descriptors, texts or
 * child records, with bounds checked on the way. The bases differ: table offsets count from the
 * body, child offsets from the node table, text offsets from the string area and attribute arrays
 * from the attribute table.
 */
#include "editor/BinaryLoader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "base/ByteOrder.h"
#include "base/Log.h"
#include "base/ZipUtils.h"

namespace studio {

namespace {

// Sizes in bytes, kept in 64 bits so that sums with 32-bit offsets cannot wrap before they are
// compared with the body size.
constexpr std::uint64_t kNodeSize = 16;
constexpr std::uint64_t kObjectDescriptorSize = 12;
constexpr std::uint64_t kAttributeDescriptorSize = 8;

std::uint32_t u32At(const unsigned char* bytes)
{
    return kite::fromLittleEndian<std::uint32_t>(bytes);
}

// Negative means no object descriptor; the bytes FF FF read as -1. The signs of this and the
// attribute index together give the kind of node: both set is an object's member, object alone an
// object, attribute alone a scalar array element, neither an array.
int objectIndexOf(const stExpBinNode& node)
{
    return kite::fromLittleEndian<std::int16_t>(node.bytes);
}

int attributeIndexOf(const stExpBinNode& node)
{
    return kite::fromLittleEndian<std::int16_t>(node.bytes + 2);
}

std::uint32_t valueOffsetOf(const stExpBinNode& node)
{
    return u32At(node.bytes + 8);
}

std::uint32_t childOffsetOf(const stExpBinNode& node)
{
    return u32At(node.bytes + 12);
}

// An array element holding a scalar keeps its type in the child-count byte and the offset of its
// name where children would be.
bool isScalarElement(const stExpBinNode& node)
{
    return objectIndexOf(node) < 0 && attributeIndexOf(node) >= 0;
}

// rapidjson numbers its types from 0, null, to 6, number. Any other code becomes null instead of
// an invalid enum value.
rapidjson::Type typeFromCode(int code)
{
    return code >= rapidjson::kNullType && code <= rapidjson::kNumberType ? static_cast<rapidjson::Type>(code)
                                                                          : rapidjson::kNullType;
}

char s_emptyText[1] = {0};

} // namespace

int stExpBinNode::GetChildNum() const
{
    return isScalarElement(*this) ? 0 : bytes[4];
}

stExpBinNode* stExpBinNode::GetChildArray(BinaryLoader* loader) const
{
    const int count = GetChildNum();
    if (!loader || count == 0)
        return nullptr;
    stExpBinNode* first = loader->nodeAt(childOffsetOf(*this));
    // The whole run must lie inside the body, not only its first record.
    if (!first || !loader->nodeAt(childOffsetOf(*this) + (count - 1) * kNodeSize))
        return nullptr;
    return first;
}

const char* stExpBinNode::GetValue(BinaryLoader* loader)
{
    char* text = loader ? loader->textAt(valueOffsetOf(*this)) : nullptr;
    if (!text)
        return s_emptyText;
    // Only a node typed as a string is blanked. The write goes into the body itself, so another
    // node sharing this text offset sees it blank too.
    if (std::strcmp(text, "null") == 0 && GetType(loader) == rapidjson::kStringType)
        text[0] = '\0';
    return text;
}

rapidjson::Type stExpBinNode::GetType(BinaryLoader* loader) const
{
    if (!loader)
        return rapidjson::kNullType;
    const int objectIndex = objectIndexOf(*this);
    const int attributeIndex = attributeIndexOf(*this);
    rapidjson::Type type = rapidjson::kNullType;
    if (objectIndex >= 0 && attributeIndex >= 0) {
        char letter = 0;
        std::uint32_t nameOffset = 0;
        if (!loader->attributeDescriptor(objectIndex, attributeIndex, &letter, &nameOffset))
            return rapidjson::kNullType;
        // Type letters count up from 'N' for null: 'S' gives 5, a string, and 'T' gives 6, a
        // number.
        type = typeFromCode(letter - 'N');
    } else if (objectIndex >= 0) {
        return rapidjson::kObjectType;
    } else if (attributeIndex >= 0) {
        type = typeFromCode(bytes[4]);
    } else {
        return rapidjson::kArrayType;
    }
    // Either boolean code only says that the node is a boolean; its value text decides which. A
    // text starting with '0' is false, and anything else, even an unreachable text, is true.
    if (type == rapidjson::kFalseType || type == rapidjson::kTrueType) {
        const char* text = loader->textAt(valueOffsetOf(*this));
        type = text && text[0] == '0' ? rapidjson::kFalseType : rapidjson::kTrueType;
    }
    return type;
}

const char* stExpBinNode::GetName(BinaryLoader* loader) const
{
    if (!loader)
        return s_emptyText;
    const int objectIndex = objectIndexOf(*this);
    const int attributeIndex = attributeIndexOf(*this);
    const char* name = nullptr;
    if (objectIndex >= 0 && attributeIndex >= 0) {
        char letter = 0;
        std::uint32_t nameOffset = 0;
        if (loader->attributeDescriptor(objectIndex, attributeIndex, &letter, &nameOffset))
            name = loader->textAt(nameOffset);
    } else if (objectIndex >= 0) {
        // The node's own text wins; the descriptor's name is the fallback when that text is empty
        // or out of range.
        name = loader->textAt(valueOffsetOf(*this));
        std::uint32_t nameOffset = 0;
        std::uint32_t attributesOffset = 0;
        if ((!name || !name[0]) && loader->objectDescriptor(objectIndex, &nameOffset, &attributesOffset))
            name = loader->textAt(nameOffset);
    } else if (attributeIndex >= 0) {
        name = loader->textAt(childOffsetOf(*this));
    } else {
        name = loader->textAt(valueOffsetOf(*this));
    }
    return name ? name : s_emptyText;
}

BinaryLoader::~BinaryLoader()
{
    if (_ownsBody)
        std::free(_body);
}

// Frees an inflated body but not a stored one, which lies in the caller's buffer. With _body null
// and _bodySize 0, later lookups find nothing.
bool BinaryLoader::refuse(const char* why)
{
    kite::log("editor container refused: %s", why);
    if (_ownsBody)
        std::free(_body);
    _body = nullptr;
    _ownsBody = false;
    _bodySize = 0;
    _root = nullptr;
    return false;
}

bool BinaryLoader::ReadBinaryBuffer(char* buffer, std::size_t length)
{
    if (_body)
        return true;
    if (!buffer || length < kHeaderSize)
        return refuse("shorter than its header");
    auto* bytes = reinterpret_cast<unsigned char*>(buffer);
    const std::uint32_t bodySize = u32At(bytes + 64);
    const std::uint32_t compressedSize = u32At(bytes + 68);
    _objectCount = u32At(bytes + 72);
    _attributeTableOffset = u32At(bytes + 76);
    _nodeTableOffset = u32At(bytes + 80);
    _stringTableOffset = u32At(bytes + 84);
    const std::size_t available = length - kHeaderSize;

    // The stated size is also the limit given to the inflater, so too large a claim is turned down
    // before any inflating.
    if (bodySize > kMaxBodySize)
        return refuse("body size past the ceiling");
    // A compressed size of 0 marks a stored body, as long as bodySize says. A buffer of 1000 bytes
    // leaves 912 available after the header.
    if (compressedSize == 0 ? bodySize > available : compressedSize > available)
        return refuse("body past the end of the file");
    // The attribute and string areas may be empty and start right at the body's end, but the node
    // table must have room for the root.
    if (_attributeTableOffset > bodySize || _stringTableOffset > bodySize ||
        std::uint64_t{_nodeTableOffset} + kNodeSize > bodySize)
        return refuse("table offset outside the body");

    if (compressedSize == 0) {
        _body = bytes + kHeaderSize;
    } else {
        unsigned char* inflated = nullptr;
        long inflatedLength = 0;
        const int result = kite::ZipUtils::inflateMemoryWithLimit(
            bytes + kHeaderSize, static_cast<long>(compressedSize), &inflated, &inflatedLength, bodySize);
        // Recorded before the result is tested, so that refuse also frees what a failed inflate
        // left behind.
        _body = inflated;
        _ownsBody = true;
        if (result != Z_OK || !inflated || static_cast<std::uint64_t>(inflatedLength) != bodySize)
            return refuse("body does not inflate to its stated size");
    }
    _bodySize = bodySize;
    // Texts run to a NUL: one at the very end keeps every text of the string area inside it.
    if (_stringTableOffset < _bodySize && _body[_bodySize - 1] != 0)
        return refuse("string area without its closing NUL");
    _root = reinterpret_cast<stExpBinNode*>(_body + _nodeTableOffset);
    if (!checkTree())
        return false;
    return true;
}

// With a 200-byte body and the node table at 100, offset 80 ends at 196 and is accepted, while 96
// would end at 212 and gives null.
stExpBinNode* BinaryLoader::nodeAt(std::uint64_t offset) const
{
    // Children are whole records counted from the table's start.
    if (offset % kNodeSize != 0 || std::uint64_t{_nodeTableOffset} + offset + kNodeSize > _bodySize)
        return nullptr;
    return reinterpret_cast<stExpBinNode*>(_body + _nodeTableOffset + offset);
}

// Only the start is checked; the closing NUL that ReadBinaryBuffer insists on bounds the length.
char* BinaryLoader::textAt(std::uint32_t offset) const
{
    if (!_body || std::uint64_t{_stringTableOffset} + offset >= _bodySize)
        return nullptr;
    return reinterpret_cast<char*>(_body + _stringTableOffset + offset);
}

bool BinaryLoader::objectDescriptor(int index, std::uint32_t* nameOffset, std::uint32_t* attributesOffset) const
{
    if (!_body || index < 0 || static_cast<std::uint32_t>(index) >= _objectCount ||
        (std::uint64_t(index) + 1) * kObjectDescriptorSize > _bodySize)
        return false;
    // Object descriptors start at the body's first byte, so no table offset is added.
    const unsigned char* descriptor = _body + std::uint64_t(index) * kObjectDescriptorSize;
    *nameOffset = u32At(descriptor + 4);
    *attributesOffset = u32At(descriptor + 8);
    return true;
}

bool BinaryLoader::attributeDescriptor(int objectIndex, int attributeIndex, char* typeLetter,
                                       std::uint32_t* nameOffset) const
{
    std::uint32_t objectName = 0;
    std::uint32_t attributesOffset = 0;
    if (attributeIndex < 0 || !objectDescriptor(objectIndex, &objectName, &attributesOffset))
        return false;
    // With the table at 120, the object's array at 40 and index 3, the descriptor starts at 120 +
    // 40 + 3 * 8 = 184.
    const std::uint64_t at = std::uint64_t{_attributeTableOffset} + attributesOffset +
                             std::uint64_t(attributeIndex) * kAttributeDescriptorSize;
    if (at + kAttributeDescriptorSize > _bodySize)
        return false;
    *typeLetter = static_cast<char>(_body[at]);
    *nameOffset = u32At(_body + at + 4);
    return true;
}

bool BinaryLoader::checkTree()
{
    // Every child run reachable from the root lies inside the body, and no run leads back to a
    // node that contains it: readers walk the tree by recursion and trust the child counts.
    // Shared runs are checked once, so a document of n nodes costs at most 255 n steps.
    enum : unsigned char
    {
        Unseen,
        Open,
        Done
    };
    // One state for each whole record that fits after the table's start; the header checks
    // guarantee at least the root's.
    std::vector<unsigned char> state((_bodySize - _nodeTableOffset) / kNodeSize, Unseen);
    struct Frame
    {
        std::uint64_t offset;
        int next;
    };
    std::vector<Frame> stack;
    stack.push_back({0, 0});
    state[0] = Open;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const stExpBinNode* node = nodeAt(frame.offset);
        const int count = node->GetChildNum();
        // Checked on the first visit, before the child offset is used to index state below.
        if (frame.next == 0 && count > 0 && !node->GetChildArray(this))
            return refuse("child array outside the body");
        if (frame.next >= count) {
            state[frame.offset / kNodeSize] = Done;
            stack.pop_back();
            continue;
        }
        const std::uint64_t child = childOffsetOf(*node) + std::uint64_t(frame.next) * kNodeSize;
        // Advanced before the push below, because push_back may move the stack's storage and leave
        // frame dangling.
        ++frame.next;
        // Open nodes are exactly those on the stack, the current node and its ancestors, so
        // meeting one again is a cycle.
        if (state[child / kNodeSize] == Open)
            return refuse("child array loops");
        if (state[child / kNodeSize] == Done)
            continue;
        // The root is at depth 0, so a child at depth 128 finds 128 frames and passes, while one
        // at depth 129 is refused.
        if (static_cast<int>(stack.size()) > kMaxDepth)
            return refuse("nested past the depth ceiling");
        state[child / kNodeSize] = Open;
        stack.push_back({child, 0});
    }
    return true;
}

} // namespace studio
