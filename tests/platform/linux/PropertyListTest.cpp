/*
 * Checks reading and writing of property lists, in XML and binary form, through FileUtils and, for
 * binary lists built byte by byte, through PropertyList::parse directly. Fixture files and
 * hand-made bytes are parsed into Value trees, which a strict recursive comparison holds against
 * expected trees. Damaged input has to give an empty container, or a NONE root when the parser is
 * called directly, and not a partial result. Written files are read back by the same code and also
 * by Python. The FileUtils tests share a singleton and a global bundle path, which the fixture
 * sets up and resets around each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"
#include "platform/linux/PropertyList.h"
#include "support/TempFolder.h"

using namespace kite;
namespace fs = std::filesystem;

namespace {

// Ends in a slash because file names are appended to it directly; it also serves as the bundle
// path, so the tests can pass bare fixture names.
const std::string kPlists = std::string(KITE_TEST_FIXTURES) + "/plist/";

// A file that cannot be opened gives an empty string, not an error.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Deep equality that also insists on the same kinds.
bool same(const Value& a, const Value& b);

// Keys are unique, so equal sizes plus a match in b for each key of a are enough; b needs no
// second pass for extra keys.
bool sameMap(const ValueMap& a, const ValueMap& b)
{
    if (a.size() != b.size())
        return false;
    for (const auto& entry : a) {
        auto other = b.find(entry.first);
        if (other == b.end() || !same(entry.second, other->second))
            return false;
    }
    return true;
}

bool same(const Value& a, const Value& b)
{
    // The kind is compared before the content, so an integer 1 and a double 1.0 differ. The
    // accessors below then run only on a Value of their own kind.
    if (a.getType() != b.getType())
        return false;
    switch (a.getType()) {
    case Value::Type::INTEGER:
        return a.asInt() == b.asInt();
    case Value::Type::FLOAT:
        return a.asFloat() == b.asFloat();
    case Value::Type::DOUBLE:
        return a.asDouble() == b.asDouble();
    case Value::Type::BOOLEAN:
        return a.asBool() == b.asBool();
    case Value::Type::STRING:
        return a.asString() == b.asString();
    case Value::Type::VECTOR: {
        const ValueVector& x = a.asValueVector();
        const ValueVector& y = b.asValueVector();
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i) {
            if (!same(x[i], y[i]))
                return false;
        }
        return true;
    }
    case Value::Type::MAP:
        return sameMap(a.asValueMap(), b.asValueMap());
    // Kinds without a case above, NONE among them, are equal as soon as their types are.
    default:
        return true;
    }
}

ValueVector vec(std::initializer_list<Value> items)
{
    return ValueVector(items);
}

ValueMap map(std::initializer_list<std::pair<const std::string, Value>> items)
{
    return ValueMap(items);
}

// What both "types" fixtures hold, dates and data left out and integers cut to 32 bits.
ValueMap expectedTypes()
{
    // The size check in sameMap() makes this list exhaustive: a date or data entry that slipped
    // through would fail the comparison. The padded string shows that white space inside strings
    // is kept, and the empty containers that they are not dropped.
    return map({
        {"real", Value(0.5)},
        {"integer", Value(3)},
        {"negative", Value(-42)},
        {"big", Value(5)},
        {"huge", Value(7)},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"string", Value("h\xc3\xa9llo & <\xe4\xb8\x96\xe7\x95\x8c> \xf0\x9f\x98\x80")},
        {"spaces", Value("  padded  \n")},
        {"emptyString", Value("")},
        {"nested", Value(map({
                       {"list", Value(vec({Value(1), Value("two"), Value(3.25),
                                           Value(map({{"deep", Value(vec({Value(true)}))}}))}))},
                       {"empty", Value(ValueMap())},
                   }))},
        {"emptyList", Value(ValueVector())},
    });
}

class PropertyListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Any instance left from earlier goes first, so the one fetched below is created with the
        // fixture folder already set as bundle path.
        FileUtils::destroyInstance();
        FileUtilsLinux::setBundlePath(kPlists);
        files = FileUtils::getInstance();
        ASSERT_NE(files, nullptr);
    }
    void TearDown() override
    {
        // Both the instance and the path are global, so they are reset here to keep later tests in
        // the same program from seeing the fixture folder.
        FileUtils::destroyInstance();
        FileUtilsLinux::setBundlePath("");
    }

    // Not owned: destroyInstance() ends its life in TearDown, and the pointer must not be used
    // after that.
    FileUtils* files = nullptr;
    test::TempFolder temp;
};

TEST_F(PropertyListTest, BothFormatsGiveTheSameValues)
{
    for (const char* name : {"types.xml.plist", "types.binary.plist"}) {
        SCOPED_TRACE(name);
        ValueMap fromFile = files->getValueMapFromFile(name);
        EXPECT_TRUE(sameMap(fromFile, expectedTypes())) << Value(fromFile).getDescription();
        EXPECT_EQ(fromFile.count("date"), 0u);
        EXPECT_EQ(fromFile.count("data"), 0u);

        // The same bytes handed over from memory must give the same map as the route through a
        // file name.
        std::string bytes = readAll(kPlists + name);
        ValueMap fromData = files->getValueMapFromData(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_TRUE(sameMap(fromData, expectedTypes()));
        // A dictionary is no array.
        EXPECT_TRUE(files->getValueVectorFromFile(name).empty());
    }
}

TEST_F(PropertyListTest, RootArrays)
{
    // Asking for the wrong kind of root and asking for a file that does not exist look the same to
    // the caller: an empty container.
    const Value expected(vec({Value("a"), Value(1), Value(map({{"k", Value("v")}}))}));
    for (const char* name : {"array.xml.plist", "array.binary.plist"}) {
        SCOPED_TRACE(name);
        ValueVector items = files->getValueVectorFromFile(name);
        EXPECT_TRUE(same(Value(items), expected)) << Value(items).getDescription();
        EXPECT_TRUE(files->getValueMapFromFile(name).empty());
    }
    EXPECT_TRUE(files->getValueVectorFromFile("missing.plist").empty());
    EXPECT_TRUE(files->getValueMapFromFile("missing.plist").empty());
}

// ---- hand-made binary lists ------------------------------------------------------------------

std::string be(uint64_t value, int width)
{
    // Appends the highest byte first, as binary property lists store numbers. Bytes above width
    // are cut off, and width 0 gives an empty string: be(2000, 2) is 07 D0.
    std::string out;
    for (int i = width - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// Assembles a binary property list: an 8-byte header, the objects, the table of their offsets and
// a 32-byte trailer. An object's index in the vector is the number by which others refer to it.
// refSize is only recorded in the trailer, so references inside the objects must already be
// encoded with that width. The single object ascii("x") sits at offset 8 and takes 2 bytes, so the
// table starts at 10, the trailer at 12, and the file has 44 bytes.
struct Binary
{
    std::vector<std::string> objects;
    uint64_t top = 0;
    int refSize = 1;
    int offsetSize = 2;

    std::string build() const
    {
        std::string out = "bplist00";
        std::vector<size_t> offsets;
        for (const std::string& object : objects) {
            offsets.push_back(out.size());
            out += object;
        }
        size_t table = out.size();
        for (size_t offset : offsets)
            out += be(offset, offsetSize);
        out += std::string(6, '\0');
        out.push_back(static_cast<char>(offsetSize));
        out.push_back(static_cast<char>(refSize));
        out += be(objects.size(), 8) + be(top, 8) + be(table, 8);
        return out;
    }
};

// The high half of the byte is the kind and the low half the count. From 15 up the low half is F
// and the count follows as a two-byte integer object, marked 11. So marker(0xD, 6) is D6 and
// marker(0xA, 2000) is AF 11 07 D0. Counts above 65535 do not fit.
std::string marker(int kind, size_t count)
{
    if (count < 15)
        return std::string(1, static_cast<char>((kind << 4) | static_cast<int>(count)));
    return std::string(1, static_cast<char>((kind << 4) | 0xF)) + "\x11" + be(count, 2);
}

// refSize has to match the one in the Binary that holds the object, or the parser splits the
// references at the wrong places.
std::string refs(std::initializer_list<uint64_t> list, int refSize = 1)
{
    std::string out;
    for (uint64_t r : list)
        out += be(r, refSize);
    return out;
}

std::string ascii(const std::string& s)
{
    return marker(0x5, s.size()) + s;
}

bool parses(const std::string& bytes, Value& root)
{
    return PropertyList::parse(bytes.data(), bytes.size(), root);
}

TEST(PropertyListBinaryTest, NumberWidthsAndSkippedKinds)
{
    Binary b;
    // 0: dict {f: 1, i16: 2, uid: 3, nul: 4, set: 5, i8: 6}
    b.objects = {
        marker(0xD, 6) + refs({7, 8, 9, 10, 11, 12}) + refs({1, 2, 3, 4, 5, 6}),
        std::string("\x22", 1) + be(0x3E800000, 4),                                           // 1: float 0.25
        std::string("\x14", 1) + be(0x0102030405060708ull, 8) + be(0x1122334455667788ull, 8), // 2
        std::string("\x80\x05", 2),                                                           // 3: UID
        std::string("\x00", 1),                                                               // 4: null
        marker(0xC, 1) + refs({6}),                                                           // 5: set
        std::string("\x13", 1) + be(0xFFFFFFFFFFFFFFFEull, 8),                                // 6: -2
        ascii("f"),
        ascii("i16"),
        ascii("uid"),
        ascii("nul"),
        ascii("set"),
        ascii("i8"),
    };
    Value root;
    ASSERT_TRUE(parses(b.build(), root));
    const ValueMap& m = root.asValueMap();
    // The UID, the null and the set are left out together with their keys, without failing the
    // list, so three of six entries remain.
    ASSERT_EQ(m.size(), 3u) << root.getDescription();
    EXPECT_EQ(m.at("f").getType(), Value::Type::FLOAT);
    EXPECT_EQ(m.at("f").asFloat(), 0.25f);
    EXPECT_EQ(m.at("i16").asInt(), 0x55667788);
    EXPECT_EQ(m.at("i8").asInt(), -2);
}

// The count in a UTF-16 marker is in code units, not characters: 00E9 is one, and D83D DE00 is a
// surrogate pair for a single character, which makes three. Using one object twice is legal,
// unlike a reference back to a container that is still being read.
TEST(PropertyListBinaryTest, UnicodeStringsAndSharedObjects)
{
    Binary b;
    // An array that names the same UTF-16 string twice.
    b.objects = {marker(0xA, 2) + refs({1, 1}), marker(0x6, 3) + be(0x00E9, 2) + be(0xD83D, 2) + be(0xDE00, 2)};
    Value root;
    ASSERT_TRUE(parses(b.build(), root));
    const Value expected(vec({Value("\xc3\xa9\xf0\x9f\x98\x80"), Value("\xc3\xa9\xf0\x9f\x98\x80")}));
    EXPECT_TRUE(same(root, expected)) << root.getDescription();
}

TEST(PropertyListBinaryTest, SharedTextWithinTheOutputBudgetIsCopied)
{
    // 2,000 uses of one 1,000-byte string: 2 MB from 5 KB, as a list of shared names could be.
    Binary b;
    // Must agree with the be(1, 2) references appended below.
    b.refSize = 2;
    std::string array = marker(0xA, 2000);
    for (int i = 0; i < 2000; ++i)
        array += be(1, 2);
    b.objects = {array, marker(0x5, 1000) + std::string(1000, 'n')};
    Value root;
    ASSERT_TRUE(parses(b.build(), root));
    ASSERT_EQ(root.asValueVector().size(), 2000u);
    EXPECT_EQ(root.asValueVector().back().asString(), std::string(1000, 'n'));
}

// Each case must make parse() return false and leave the root as NONE. add() builds the bytes at
// once, so the same Binary can be changed and reused for the next case.
TEST(PropertyListBinaryTest, HostileFilesFailCleanly)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, const Binary& b) { cases.push_back({what, b.build()}); };

    Binary b;
    b.objects = {marker(0xA, 1) + refs({0})};
    add("array that holds itself", b);
    b.objects = {marker(0xA, 1) + refs({1}), marker(0xD, 1) + refs({2}) + refs({0}), ascii("k")};
    add("cycle through a dictionary", b);
    b.objects = {marker(0xA, 1) + refs({9})};
    add("reference past the object count", b);
    // marker() writes counts of two bytes at most, so this one is spelled out: AF, then 13 for an
    // eight-byte integer with all bits set.
    b.objects = {std::string("\xAF\x13", 2) + be(0xFFFFFFFFFFFFFFFFull, 8)};
    add("array of 2^64 - 1 items", b);
    b.objects = {marker(0x5, 200) + "short"};
    add("string longer than the file", b);
    b.objects = {marker(0x6, 1) + be(0xD800, 2)};
    add("lone UTF-16 surrogate", b);
    // Key and value both refer to object 1, the integer 1, so the reference is valid and only the
    // kind of the key is wrong.
    b.objects = {marker(0xD, 1) + refs({1}) + refs({1}), std::string("\x10\x01", 2)};
    add("dictionary key that is a number", b);
    // Marker 23 announces eight bytes and one follows. The offset table and trailer come right
    // after, so eight bytes could still be read from the file; the case fails only if objects must
    // end before the table.
    b.objects = {std::string("\x23\x00", 2)};
    add("real cut short", b);
    b.objects = {std::string("\x70", 1)};
    add("unknown marker", b);
    b.objects = {ascii("x")};
    // With one object the only valid index is 0.
    b.top = 1;
    add("top object past the count", b);
    b.top = 0;
    b.offsetSize = 0;
    add("offset width 0", b);
    // Puts back a valid width, so bytes below is a well-formed list and the patched offset is its
    // only fault.
    b.offsetSize = 2;

    // Offsets that point outside the objects.
    std::string bytes = b.build();
    std::string bad = bytes;
    // Skips back over the trailer and the single two-byte offset to that offset's high byte: 0008
    // becomes 7F08, or 32520, in a file of 44 bytes.
    bad[bytes.size() - 32 - 2] = '\x7F';
    cases.push_back({"offset past the table", bad});

    // Nesting far deeper than any real file, with two-byte references.
    Binary deep;
    // Indexes run up to 2000, too large for one byte. There is no cycle and each reference is
    // valid, so only the depth can be the reason to refuse.
    deep.refSize = 2;
    for (int i = 0; i < 2000; ++i)
        deep.objects.push_back(marker(0xA, 1) + refs({static_cast<uint64_t>(i + 1)}, 2));
    deep.objects.push_back(ascii("end"));
    add("2000 nested arrays", deep);

    // 48 levels of [next, next]: a few hundred bytes that would expand to 2^48 values.
    Binary bomb;
    for (int i = 0; i < 48; ++i)
        bomb.objects.push_back(marker(0xA, 2) + refs({static_cast<uint64_t>(i + 1), static_cast<uint64_t>(i + 1)}));
    bomb.objects.push_back(ascii("leaf"));
    add("doubling references", bomb);

    // A few kilobytes whose object count stays small but whose shared text is copied at every
    // use: 3 levels of 40 references to a 4,000-byte string would make 256 MB of text.
    Binary wide;
    // The string is object 0 and each array refers to the object just before it, so the outermost
    // array is object 3 and has to be named as top.
    wide.objects.push_back(marker(0x5, 4000) + std::string(4000, 'x'));
    for (int level = 0; level < 3; ++level) {
        std::string array = marker(0xA, 40);
        for (int i = 0; i < 40; ++i)
            array += be(static_cast<uint64_t>(level), 1);
        wide.objects.push_back(array);
    }
    wide.top = 3;
    add("shared text copied past the output budget", wide);

    cases.push_back({"header only", "bplist00"});
    cases.push_back({"other version", "bplist01" + std::string(40, '\0')});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from an integer shows that a failed parse clears what the caller passed in; a
        // default Value would be NONE anyway.
        Value root(1);
        EXPECT_FALSE(parses(c.bytes, root));
        EXPECT_EQ(root.getType(), Value::Type::NONE);
    }
}

// Tries each length from 0 to two bytes short of the whole file. The bound is written as length +
// 2 because size() - 2 would wrap around for an empty file.
TEST_F(PropertyListTest, TruncatedFilesFail)
{
    for (const char* name : {"types.binary.plist", "types.xml.plist", "array.binary.plist"}) {
        SCOPED_TRACE(name);
        const std::string bytes = readAll(kPlists + name);
        // Cutting the last two bytes already breaks the XML's closing tag.
        for (size_t length = 0; length + 2 <= bytes.size(); ++length) {
            ValueMap m = files->getValueMapFromData(bytes.data(), static_cast<int>(length));
            EXPECT_TRUE(m.empty()) << "length " << length;
        }
    }
    // A null pointer with a positive length and a negative length both give an empty map.
    EXPECT_TRUE(files->getValueMapFromData(nullptr, 10).empty());
    EXPECT_TRUE(files->getValueMapFromData("x", -1).empty());
}

TEST_F(PropertyListTest, MalformedXmlFails)
{
    // One bad element spoils the whole document, even when valid ones come before it, as with the
    // bogus element after an integer. The long negative number is beyond 64 bits and is refused,
    // not cut to 32 bits as the larger integers in the fixtures are.
    const std::vector<std::string> cases = {
        "",
        "not xml at all",
        "<plist></plist>",
        "<plist><dict>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><string>x</string></dict></plist>",
        "<plist><dict><key>a</key><integer>abc</integer></dict></plist>",
        "<plist><dict><key>a</key><integer></integer></dict></plist>",
        "<plist><dict><key>a</key><integer>-99999999999999999999</integer></dict></plist>",
        "<plist><dict><key>a</key><real>1.5x</real></dict></plist>",
        "<plist><dict><key>a</key><unknown/></dict></plist>",
        "<plist><dict><key>a</key><array><integer>1</integer><bogus/></array></dict></plist>",
        "<plist><array><integer>1</integer></array></plist>", // fine, but no dictionary
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(files->getValueMapFromData(text.data(), static_cast<int>(text.size())).empty());
    }

    // The same shapes done right parse, with or without the plist element.
    for (const std::string text : {"<plist><dict><key>a</key><integer> 7 </integer></dict></plist>",
                                   "<dict><key>a</key><integer>7</integer></dict>"}) {
        SCOPED_TRACE(text);
        ValueMap m = files->getValueMapFromData(text.data(), static_cast<int>(text.size()));
        // Stops here when the map is empty, since m["a"] would otherwise insert a default entry
        // and hide the cause.
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m["a"].asInt(), 7);
    }
}

// ---- writing ---------------------------------------------------------------------------------

ValueMap sampleForWriting()
{
    // Mixes values that survive a round trip with some that a property list file will not hold,
    // both at the top level and inside the list. The string has the characters that XML must
    // escape, and one key is empty.
    ValueMap m = map({
        {"string", Value("a & b < c > d \xe4\xb8\x96")},
        {"", Value("empty key")},
        {"int", Value(-123456)},
        {"float", Value(0.25f)},
        {"double", Value(0.1)},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"byte", Value(static_cast<unsigned char>(7))},
        {"none", Value()},
        {"intKeys", Value(ValueMapIntKey{{1, Value(2)}})},
        {"list", Value(vec({Value(1), Value(), Value(static_cast<unsigned char>(9)), Value("x"),
                            Value(map({{"inner", Value(vec({}))}}))}))},
        {"emptyMap", Value(ValueMap())},
    });
    return m;
}

// What reading sampleForWriting back gives: no byte, none or integer-keyed values; the
// float comes back as a double of the same value.
ValueMap sampleAfterReading()
{
    // Dropped list items leave no gap: five become three, and "x" moves from index 3 to index 1.
    // Comparison is exact, so 0.1 has to be written with enough digits to give the same double
    // again.
    return map({
        {"string", Value("a & b < c > d \xe4\xb8\x96")},
        {"", Value("empty key")},
        {"int", Value(-123456)},
        {"float", Value(0.25)},
        {"double", Value(0.1)},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"list", Value(vec({Value(1), Value("x"), Value(map({{"inner", Value(ValueVector())}}))}))},
        {"emptyMap", Value(ValueMap())},
    });
}

TEST_F(PropertyListTest, WriteThenReadBack)
{
    const std::string path = temp.path() + "out.plist";
    ASSERT_TRUE(files->writeToFile(sampleForWriting(), path));
    ValueMap back = files->getValueMapFromFile(path);
    EXPECT_TRUE(sameMap(back, sampleAfterReading())) << Value(back).getDescription();

    // Overwriting replaces the whole file, and no temporary file stays behind.
    ASSERT_TRUE(files->writeToFile(map({{"only", Value(1)}}), path));
    // Keys from the first, larger map would show up here if the old content had been kept or
    // merged.
    back = files->getValueMapFromFile(path);
    EXPECT_TRUE(sameMap(back, map({{"only", Value(1)}})));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"out.plist"});
}

// Needs python3 on the search path. Python counts True as equal to 1, so this test does not tell
// booleans from integers; the round trip above does.
TEST_F(PropertyListTest, WrittenFileIsARealPropertyList)
{
    // Another reader, Python's plistlib, must see the same values.
    const std::string path = temp.path() + "out.plist";
    ASSERT_TRUE(files->writeToFile(sampleForWriting(), path));
    const std::string script = temp.path() + "check.py";
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before Python opens it.
    std::ofstream(script) << "import plistlib, sys\n"
                             "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                             "expected = {'string': 'a & b < c > d \\u4e16', '': 'empty key', 'int': -123456,\n"
                             "            'float': 0.25, 'double': 0.1, 'yes': True, 'no': False,\n"
                             "            'list': [1, 'x', {'inner': []}], 'emptyMap': {}}\n"
                             "print('same' if d == expected else repr(d))\n";
    // Error output is joined to the normal output, so a Python traceback appears in the failure
    // message.
    FILE* pipe = popen(("python3 " + script + " " + path + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096] = {0};
    std::string output;
    // Reads to the end before pclose, so the script is not cut off while still printing.
    while (std::fgets(line, sizeof line, pipe))
        output += line;
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(output, "same\n");
}

TEST_F(PropertyListTest, FailedWritesLeaveNothing)
{
    // The writer does not create parent folders, not even as a side effect of failing.
    EXPECT_FALSE(files->writeToFile(map({{"a", Value(1)}}), temp.path() + "no-such-folder/out.plist"));
    EXPECT_FALSE(fs::exists(temp.path() + "no-such-folder"));
    // A folder where the file should go cannot be replaced.
    fs::create_directories(temp.path() + "taken/inside");
    EXPECT_FALSE(files->writeToFile(map({{"a", Value(1)}}), temp.path() + "taken"));
    // The listing also catches a temporary file left behind by either failed write.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"taken"});
    EXPECT_FALSE(files->writeToFile(map({{"a", Value(1)}}), ""));
}

} // namespace
