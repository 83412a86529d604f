#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <rapidjson/rapidjson.h>

namespace studio {

class BinaryLoader;

// One 16-byte node record of the editor's binary container, read in place. Nodes come only from a
// loader that accepted its document; every accessor checks what it reads against that document
// and gives "absent" (null, an empty text, no children, the null type) for anything outside it.
struct stExpBinNode
{
    // The number of children; 0 for an array element holding a scalar, whose byte is its type.
    int GetChildNum() const;
    // The first of GetChildNum() consecutive child records; null when there are none.
    stExpBinNode* GetChildArray(BinaryLoader* loader) const;
    // The value text; a string stored as "null" is blanked in place and reads as empty.
    const char* GetValue(BinaryLoader* loader);
    rapidjson::Type GetType(BinaryLoader* loader) const;
    const char* GetName(BinaryLoader* loader) const;

    unsigned char bytes[16];
};

// Reads the editor's binary container: an 88-byte header and a stored or zlib-compressed body
// with object and attribute descriptors, a node table and a string area.
class BinaryLoader
{
public:
    static constexpr std::size_t kHeaderSize = 88;
    // Ceilings past which a document is refused: the body's size once inflated, and the depth of
    // nested arrays and objects below the root.
    static constexpr std::uint32_t kMaxBodySize = 64u * 1024u * 1024u;
    static constexpr int kMaxDepth = 128;

    BinaryLoader() = default;
    ~BinaryLoader();
    BinaryLoader(const BinaryLoader&) = delete;
    BinaryLoader& operator=(const BinaryLoader&) = delete;

    // Takes the document in buffer, which must outlive the loader and its nodes (a stored body is
    // read, and "null" texts blanked, in place). False, with one log line, for a document that does
    // not hold together; the loader then has no document. A loader that has one keeps it.
    bool ReadBinaryBuffer(char* buffer, std::size_t length);

    // The first node of the node table; null without a document.
    stExpBinNode* GetRootNode() const { return _root; }

private:
    friend struct stExpBinNode;

    bool refuse(const char* why);
    bool checkTree();
    // The node at offset bytes into the node table, or null when it does not lie inside the body.
    stExpBinNode* nodeAt(std::uint64_t offset) const;
    // The NUL-terminated text at offset into the string area, or null outside it.
    char* textAt(std::uint32_t offset) const;
    // An object descriptor's name offset and attribute array; false for an index outside the table.
    bool objectDescriptor(int index, std::uint32_t* nameOffset, std::uint32_t* attributesOffset) const;
    // The attribute's type letter and name offset; false outside the attribute area.
    bool attributeDescriptor(int objectIndex, int attributeIndex, char* typeLetter, std::uint32_t* nameOffset) const;

    unsigned char* _body = nullptr;
    bool _ownsBody = false;
    std::uint32_t _bodySize = 0;
    std::uint32_t _objectCount = 0;
    std::uint32_t _attributeTableOffset = 0;
    std::uint32_t _nodeTableOffset = 0;
    std::uint32_t _stringTableOffset = 0;
    stExpBinNode* _root = nullptr;
};

// Whether the node's name is name.
inline bool isBinNodeNamed(BinaryLoader* loader, const stExpBinNode& node, const char* name)
{
    const char* nodeName = node.GetName(loader);
    return nodeName && std::strcmp(nodeName, name) == 0;
}

// The children of node; count is 0 when it has none the loader can reach.
inline stExpBinNode* binNodeChildren(BinaryLoader* loader, stExpBinNode* node, int* count)
{
    stExpBinNode* children = node ? node->GetChildArray(loader) : nullptr;
    *count = children ? node->GetChildNum() : 0;
    return children;
}

} // namespace studio
