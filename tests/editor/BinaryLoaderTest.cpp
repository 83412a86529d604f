/*
 * Reads small container files through BinaryLoader and checks the tree they give, the state of the
 * caller's buffer afterwards, and the refusal of damaged input. Fixtures hold one tree twice,
 * stored and zlib-packed, so both are compared with the same text, kTree, which dump() builds by
 * walking the nodes. Other tests edit 16-byte node records after a load, because a stored body is
 * read in place and the accessors see the change at once. The refusal cases start from good bytes
 * and alter one thing, or come from chain(), which builds a document from nothing. Buffers have to
 * outlive the loaders that read them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "editor/BinaryLoader.h"
#include "support/LogCapture.h"

using namespace studio;

namespace {

const std::string kContainerFixtures = std::string(KITE_TEST_FIXTURES) + "/container/";

// A file that does not open gives an empty vector, with no failure reported here.
std::vector<char> readFixture(const std::string& name)
{
    // Binary mode matters: text mode may translate line endings on some platforms and shift the
    // offsets behind them.
    std::ifstream in(kContainerFixtures + name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the low byte first whatever the host's byte order, so 0x01020304 becomes 04 03 02 01. The
// caller makes sure that four bytes exist from the given offset on.
void putU32(std::vector<char>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

std::uint32_t getU32(const std::vector<char>& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended; a plain signed
    // char 0x80 would widen to 0xffffff80 and set all the higher bytes of the result.
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// Header fields by their offsets in the file.
enum HeaderField : std::size_t
{
    // The size of the body once unpacked, without the header. The three table offsets below count
    // from the end of the header, not from the start of the file.
    BodySize = 64,
    // Zero marks a stored body; any other value is the length of the zlib stream.
    CompressedSize = 68,
    ObjectCount = 72,
    AttributeTable = 76,
    NodeTable = 80,
    StringTable = 84
};

// The tree as text, the way a reader walks it: name:type=value, children in braces. The texts
// "null" of the null members are the blanked text of the string "label", shared in the string area.
std::string dump(BinaryLoader& loader, stExpBinNode* node)
{
    // The number after the colon is rapidjson's own type: 0 null, 1 false, 2 true, 3 object, 4
    // array, 5 string, 6 number. A change in the type mapping therefore shows up in the comparison
    // with kTree.
    std::string out = std::string(node->GetName(&loader)) + ":" + std::to_string(node->GetType(&loader));
    const int count = node->GetChildNum();
    stExpBinNode* children = node->GetChildArray(&loader);
    if (count == 0) {
        // A node without children prints its text, so an empty array ends in "=" and not in
        // braces, as "list:4=" does. Reading the value can also write to the document, since a
        // string's "null" is blanked where it stands.
        out += "=" + std::string(node->GetValue(&loader));
        return out;
    }
    out += "{";
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + dump(loader, &children[i]);
    return out + "}";
}

// Compares names only and reads no values, so a search leaves the text "null" as it was. Gives the
// first match, or null when the object has no such member.
stExpBinNode* member(BinaryLoader& loader, stExpBinNode* object, const char* name)
{
    stExpBinNode* children = object->GetChildArray(&loader);
    for (int i = 0; i < object->GetChildNum(); ++i)
        if (std::strcmp(children[i].GetName(&loader), name) == 0)
            return &children[i];
    return nullptr;
}

// The root and the array elements have empty names, hence the leading colons. "zero:5=0" is a
// string whose text is 0, while "off:1=0" is a false boolean with the same text.
const char* const kTree = ":3{name:5=hero,label:5=,nothing:0=,flag:2=1,off:1=0,zero:5=0,scale:6=0.5,"
                          "bones:4{Bone:3{name:5=arm,z:6=1},Bone:3{name:5=leg,z:6=2}},"
                          "values:4{:6=7,:5=seven,:0=,:1=0,:2=1,:4{:6=1},:3{k:6=1}},"
                          "child:3{x:6=1.5,list:4=}}";

} // namespace

TEST(BinaryLoaderTest, StoredAndZlibBodiesReadTheSameTree)
{
    std::vector<char> stored = readFixture("tree.csb");
    std::vector<char> packed = readFixture("tree_zlib.csb");
    ASSERT_GT(stored.size(), BinaryLoader::kHeaderSize);
    ASSERT_NE(getU32(packed, CompressedSize), 0u);
    {
        BinaryLoader loader;
        ASSERT_TRUE(loader.ReadBinaryBuffer(stored.data(), stored.size()));
        stExpBinNode* root = loader.GetRootNode();
        // Stored: read in place, inside the caller's buffer.
        const char* at = reinterpret_cast<const char*>(root);
        EXPECT_GE(at, stored.data() + BinaryLoader::kHeaderSize);
        EXPECT_LT(at, stored.data() + stored.size());
        EXPECT_EQ(dump(loader, root), kTree);
    }
    // The loader freed nothing of ours (ASan would name it) and a second loader reads it again.
    BinaryLoader again;
    // The first dump has already blanked the shared "null" in this buffer, and the second still
    // has to give the same text.
    ASSERT_TRUE(again.ReadBinaryBuffer(stored.data(), stored.size()));
    EXPECT_EQ(dump(again, again.GetRootNode()), kTree);

    BinaryLoader inflated;
    ASSERT_TRUE(inflated.ReadBinaryBuffer(packed.data(), packed.size()));
    const char* root = reinterpret_cast<const char*>(inflated.GetRootNode());
    // An inflated body needs memory of its own, so its root lies outside the packed buffer.
    EXPECT_TRUE(root < packed.data() || root >= packed.data() + packed.size());
    EXPECT_EQ(dump(inflated, inflated.GetRootNode()), kTree);
}

TEST(BinaryLoaderTest, StoredNullTextIsBlankedInPlaceOnlyForStrings)
{
    std::vector<char> stored = readFixture("tree.csb");
    BinaryLoader loader;
    ASSERT_TRUE(loader.ReadBinaryBuffer(stored.data(), stored.size()));
    stExpBinNode* label = member(loader, loader.GetRootNode(), "label");
    stExpBinNode* nothing = member(loader, loader.GetRootNode(), "nothing");
    ASSERT_TRUE(label && nothing);
    // The copy is taken before the first GetValue call, which is the one that changes the buffer.
    const std::string before(stored.begin(), stored.end());
    EXPECT_STREQ(label->GetValue(&loader), "");
    // The text "null" is shared by both members: blanking it for the string changes the buffer,
    // so the null member now reads the blanked text too, as every later caller does.
    EXPECT_NE(std::string(stored.begin(), stored.end()), before);
    EXPECT_EQ(nothing->GetType(&loader), rapidjson::kNullType);
    EXPECT_STREQ(nothing->GetValue(&loader), "");
    EXPECT_STREQ(label->GetValue(&loader), "");
}

TEST(BinaryLoaderTest, BooleansAreDecidedByTheirText)
{
    std::vector<char> stored = readFixture("tree.csb");
    BinaryLoader loader;
    ASSERT_TRUE(loader.ReadBinaryBuffer(stored.data(), stored.size()));
    stExpBinNode* root = loader.GetRootNode();
    stExpBinNode* flag = member(loader, root, "flag");
    stExpBinNode* zero = member(loader, root, "zero");
    ASSERT_TRUE(flag && zero);
    ASSERT_EQ(flag->GetType(&loader), rapidjson::kTrueType);
    // A 'P' member whose text begins with '0' is false.
    std::memcpy(flag->bytes + 8, zero->bytes + 8, 4);
    EXPECT_EQ(flag->GetType(&loader), rapidjson::kFalseType);

    // Array elements hold their type in the count byte and their name where children would be.
    stExpBinNode* values = member(loader, root, "values");
    ASSERT_NE(values, nullptr);
    // Element 1 is the string "seven", after the number 7.
    stExpBinNode* seven = &values->GetChildArray(&loader)[1];
    EXPECT_EQ(seven->GetType(&loader), rapidjson::kStringType);
    EXPECT_EQ(seven->GetChildNum(), 0);
    EXPECT_EQ(seven->GetChildArray(&loader), nullptr);
    seven->bytes[4] = rapidjson::kNumberType;
    EXPECT_EQ(seven->GetType(&loader), rapidjson::kNumberType);
    seven->bytes[4] = 200; // no such type: absent
    EXPECT_EQ(seven->GetType(&loader), rapidjson::kNullType);
}

TEST(BinaryLoaderTest, IndexesAndOffsetsOutsideTheDocumentReadAsAbsent)
{
    std::vector<char> stored = readFixture("tree.csb");
    BinaryLoader loader;
    ASSERT_TRUE(loader.ReadBinaryBuffer(stored.data(), stored.size()));
    stExpBinNode* root = loader.GetRootNode();
    stExpBinNode* name = member(loader, root, "name");
    stExpBinNode* bones = member(loader, root, "bones");
    ASSERT_TRUE(name && bones);

    struct Damage
    {
        const char* what;
        std::size_t at;
        std::vector<unsigned char> bytes;
    };
    // The patches are little-endian: ff 7f is the 16-bit index 32767, and ff ff ff 7f the offset
    // 0x7fffffff. A bad index loses both name and type, whereas a bad text offset costs the value
    // alone.
    const Damage rows[] = {
        {"object index past the table", 0, {0xff, 0x7f}},
        {"attribute index past the area", 2, {0xff, 0x7f}},
        {"value text past the string area", 8, {0xff, 0xff, 0xff, 0x7f}},
    };
    for (const Damage& row : rows) {
        SCOPED_TRACE(row.what);
        // The record lies in the loaded buffer, so it is put back after each row; otherwise the
        // damage would add up and later rows would prove nothing.
        const stExpBinNode saved = *name;
        std::memcpy(name->bytes + row.at, row.bytes.data(), row.bytes.size());
        const bool textOnly = row.at == 8;
        EXPECT_STREQ(name->GetName(&loader), textOnly ? "name" : "");
        EXPECT_EQ(name->GetType(&loader), textOnly ? rapidjson::kStringType : rapidjson::kNullType);
        if (textOnly) {
            EXPECT_STREQ(name->GetValue(&loader), "");
        }
        *name = saved;
    }
    // A child run that leaves the body is no run.
    const stExpBinNode saved = *bones;
    // The offset becomes 0x7ffffff0, still a multiple of 16, so it is out of range but not
    // misaligned.
    std::memcpy(bones->bytes + 12, "\xf0\xff\xff\x7f", 4);
    EXPECT_EQ(bones->GetChildArray(&loader), nullptr);
    *bones = saved;
    EXPECT_NE(bones->GetChildArray(&loader), nullptr);
    // No loader, no document.
    EXPECT_STREQ(name->GetName(nullptr), "");
    EXPECT_EQ(name->GetChildArray(nullptr), nullptr);
}

TEST(BinaryLoaderTest, ASecondDocumentDoesNotReplaceTheFirst)
{
    std::vector<char> first = readFixture("tree.csb");
    std::vector<char> second = readFixture("tree_zlib.csb");
    BinaryLoader loader;
    ASSERT_TRUE(loader.ReadBinaryBuffer(first.data(), first.size()));
    stExpBinNode* root = loader.GetRootNode();
    // The second call reports success although the first document stays, so the result alone does
    // not tell which document is loaded.
    EXPECT_TRUE(loader.ReadBinaryBuffer(second.data(), second.size()));
    EXPECT_EQ(loader.GetRootNode(), root);
}

namespace {

// A document of bare array nodes, each with one child: node i's child is at link(i) records.
std::vector<char> chain(int nodes, int (*link)(int))
{
    // One 16-byte record per node plus a single NUL as the whole string area: four nodes make a
    // body of 65 bytes with the string area at 64. The compressed size stays zero, which makes the
    // body a stored one.
    const std::uint32_t body = std::uint32_t(nodes) * 16 + 1;
    std::vector<char> bytes(BinaryLoader::kHeaderSize + body, 0);
    putU32(bytes, BodySize, body);
    putU32(bytes, NodeTable, 0);
    putU32(bytes, AttributeTable, 0);
    putU32(bytes, StringTable, body - 1);
    for (int i = 0; i < nodes; ++i) {
        const std::size_t at = BinaryLoader::kHeaderSize + std::size_t(i) * 16;
        // Both 16-bit indexes become 0xffff, so the node refers to no object and no attribute.
        bytes[at] = bytes[at + 1] = bytes[at + 2] = bytes[at + 3] = char(0xff);
        const int next = link(i);
        // A negative link ends the chain with a node that has no children.
        bytes[at + 4] = next < 0 ? 0 : 1;
        putU32(bytes, at + 12, std::uint32_t(next < 0 ? 0 : next) * 16);
    }
    return bytes;
}

struct Hostile
{
    const char* name;
    std::vector<char> bytes;
};

// Takes the bytes by value, so the caller's document stays intact for the next row.
std::vector<char> withField(std::vector<char> bytes, std::size_t field, std::uint32_t value)
{
    putU32(bytes, field, value);
    return bytes;
}

std::vector<Hostile> hostileFiles()
{
    const std::vector<char> stored = readFixture("tree.csb");
    const std::vector<char> packed = readFixture("tree_zlib.csb");
    // Serves the packed rows too, because both fixtures unpack to the same tree.
    const std::uint32_t body = getU32(stored, BodySize);
    std::vector<Hostile> rows;
    // The last cut keeps the whole header and no body at all.
    for (std::size_t cut = 0; cut <= BinaryLoader::kHeaderSize; ++cut)
        rows.push_back({"header cut", std::vector<char>(stored.begin(), stored.begin() + std::ptrdiff_t(cut))});
    rows.push_back({"stored body cut", std::vector<char>(stored.begin(), stored.end() - 1)});
    rows.push_back({"compressed body cut", std::vector<char>(packed.begin(), packed.end() - 1)});
    // Adding the header size to this value in 32 bits would wrap round to a small number.
    rows.push_back({"huge body size", withField(stored, BodySize, 0xffffffffu)});
    rows.push_back({"body size past the ceiling", withField(packed, BodySize, BinaryLoader::kMaxBodySize + 1)});
    rows.push_back({"huge compressed size", withField(packed, CompressedSize, 0xffffffffu)});
    // The header promises one byte more than the stream yields; the next row promises one byte
    // less.
    rows.push_back({"inflates short", withField(packed, BodySize, body + 1)});
    rows.push_back({"inflates long", withField(packed, BodySize, body - 1)});
    {
        std::vector<char> broken = packed;
        // A zlib stream opens with a two-byte header, so this changes the data behind it and
        // leaves the header valid.
        broken[BinaryLoader::kHeaderSize + 4] ^= 0x55;
        rows.push_back({"broken stream", broken});
    }
    // Leaves 15 bytes for the table, one short of a single record.
    rows.push_back({"node table past the body", withField(stored, NodeTable, body - 15)});
    rows.push_back({"attribute area past the body", withField(stored, AttributeTable, body + 1)});
    rows.push_back({"string area past the body", withField(stored, StringTable, body + 1)});
    {
        std::vector<char> open = stored;
        // The final NUL is what ends a text that runs to the end of the string area.
        open.back() = 'x';
        rows.push_back({"no NUL at the end", open});
    }
    {
        // The root's children start past the body.
        std::vector<char> far = stored;
        putU32(far, BinaryLoader::kHeaderSize + getU32(stored, NodeTable) + 12, body);
        rows.push_back({"child run past the body", far});
    }
    {
        std::vector<char> odd = stored;
        // Offset 8 is inside the body but falls in the middle of the first record.
        putU32(odd, BinaryLoader::kHeaderSize + getU32(stored, NodeTable) + 12, 8);
        rows.push_back({"child run between records", odd});
    }
    rows.push_back({"child array loops to the root", chain(4, [](int i) { return i == 3 ? 0 : i + 1; })});
    rows.push_back({"child array is its own node", chain(1, [](int) { return 0; })});
    // One node more than the longest chain accepted: with the root at depth 0, the last node here
    // is at kMaxDepth + 1.
    rows.push_back({"nested past the ceiling", chain(BinaryLoader::kMaxDepth + 2, [](int i) {
                        return i == BinaryLoader::kMaxDepth + 1 ? -1 : i + 1;
                    })});
    return rows;
}

} // namespace

TEST(BinaryLoaderTest, HostileFilesAreRefusedWithOneLine)
{
    // A chain just at the ceiling is fine, and two nodes sharing one child are no loop.
    std::vector<char> deepest =
        chain(BinaryLoader::kMaxDepth + 1, [](int i) { return i == BinaryLoader::kMaxDepth ? -1 : i + 1; });
    BinaryLoader deep;
    EXPECT_TRUE(deep.ReadBinaryBuffer(deepest.data(), deepest.size()));

    for (Hostile& row : hostileFiles()) {
        SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(row.bytes.size()) + " bytes");
        kite::test::LogCapture log;
        BinaryLoader loader;
        EXPECT_FALSE(loader.ReadBinaryBuffer(row.bytes.data(), row.bytes.size()));
        EXPECT_EQ(loader.GetRootNode(), nullptr);
        // Has to be an ASSERT, since the next line reads the first entry and there may be none.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("editor container refused"), std::string::npos);
    }
    // A refused document is none: the same loader then takes a good one.
    std::vector<char> good = readFixture("tree.csb");
    std::vector<char> bad = withField(good, BodySize, 0xffffffffu);
    BinaryLoader loader;
    EXPECT_FALSE(loader.ReadBinaryBuffer(bad.data(), bad.size()));
    EXPECT_TRUE(loader.ReadBinaryBuffer(good.data(), good.size()));
    EXPECT_EQ(dump(loader, loader.GetRootNode()), kTree);
}
