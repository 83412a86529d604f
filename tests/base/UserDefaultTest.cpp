/*
 * Exercises the key-value store through its file: round trips of each type, reading across types,
 * moving values out of an older XML file, recovery from damage, write failures, process exit,
 * kills in mid-write and use by several threads. The store is one shared instance with static path
 * settings, and the fixture points those at a fresh folder for each test. Destroying the instance
 * writes pending changes and the next getInstance loads the file, so a reopen is how the tests
 * prove that a value reached the disk. Lookups and setters also touch the XML file, from which a
 * key is removed once the store takes it over.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "base/Data.h"
#include "base/UserDefault.h"

using namespace kite;
namespace fs = std::filesystem;

namespace {

// A missing file reads as an empty string. Checks that some text is absent therefore also pass
// when the file is gone.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Creates the parent folders because the fixture makes only the top one. Old content is replaced,
// not appended to.
void writeFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

Data makeData(const std::string& bytes)
{
    Data d;
    d.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
    return d;
}

// Null data turns into an empty string, which avoids building a string from a pointer that may be
// null.
std::string dataBytes(const Data& d)
{
    return d.isNull() ? std::string() : std::string(reinterpret_cast<const char*>(d.getBytes()), d.getSize());
}

// Comparing bytes tells -0.0 from 0.0, which == does not, and shows the loss of a single bit in a
// stored number.
template <typename T> std::string bitsOf(T v)
{
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// Each test gets its own folder for the store and for the older XML file.
class UserDefaultTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An instance left from before would go on with the old paths, so it has to end before the
        // new ones are set.
        UserDefault::destroyInstance();
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kite-userdefault-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        UserDefault::setStoragePath(dir + "/data");
        UserDefault::setXMLFilePath(xmlPath());
    }

    void TearDown() override
    {
        // Goes before the removal, since destroying the instance writes pending changes and could
        // put files back into the folder.
        UserDefault::destroyInstance();
        std::error_code ec;
        // The error-code form does not report failure by throwing, so a failed removal does not
        // fail the test.
        fs::remove_all(dir, ec);
    }

    std::string xmlPath() const { return dir + "/cache/UserDefault.xml"; }
    std::string storePath() const { return UserDefault::getStorageFilePath(); }

    // Saves and loads again through the file. The old instance is gone afterwards, so callers must
    // replace the pointer they hold with the returned one.
    UserDefault* reopen()
    {
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }

    std::string dir;
};

} // namespace

TEST_F(UserDefaultTest, StoreFileSitsInTheStorageFolder)
{
    EXPECT_EQ(storePath(), dir + "/data/UserDefault.store");
    EXPECT_EQ(UserDefault::getXMLFilePath(), xmlPath());
}

TEST_F(UserDefaultTest, EveryTypeSurvivesReopen)
{
    struct Case
    {
        const char* key;
        std::function<void(UserDefault*)> set;
        std::function<void(UserDefault*)> check;
    };
    // Contains every byte value, including 0 and those above 0x7F, so any text handling on the way
    // to the file would show.
    std::string everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte += static_cast<char>(i);
    const std::string withNul("a\0b", 3);

    // The getters' defaults differ from the stored values, so a lost key cannot pass by returning
    // its default. Empty values count as stored, and the empty string is a key like any other.
    const Case cases[] = {
        {"bool.true", [](UserDefault* u) { u->setBoolForKey("bool.true", true); },
         [](UserDefault* u) { EXPECT_TRUE(u->getBoolForKey("bool.true", false)); }},
        {"bool.false", [](UserDefault* u) { u->setBoolForKey("bool.false", false); },
         [](UserDefault* u) { EXPECT_FALSE(u->getBoolForKey("bool.false", true)); }},
        {"int.min", [](UserDefault* u) { u->setIntegerForKey("int.min", INT_MIN); },
         [](UserDefault* u) { EXPECT_EQ(u->getIntegerForKey("int.min", 1), INT_MIN); }},
        {"int.max", [](UserDefault* u) { u->setIntegerForKey("int.max", INT_MAX); },
         [](UserDefault* u) { EXPECT_EQ(u->getIntegerForKey("int.max", 1), INT_MAX); }},
        {"int.neg", [](UserDefault* u) { u->setIntegerForKey("int.neg", -1); },
         [](UserDefault* u) { EXPECT_EQ(u->getIntegerForKey("int.neg", 1), -1); }},
        {"float.tenth", [](UserDefault* u) { u->setFloatForKey("float.tenth", 0.1f); },
         [](UserDefault* u) { EXPECT_EQ(bitsOf(u->getFloatForKey("float.tenth", 0)), bitsOf(0.1f)); }},
        {"float.negzero", [](UserDefault* u) { u->setFloatForKey("float.negzero", -0.0f); },
         [](UserDefault* u) { EXPECT_EQ(bitsOf(u->getFloatForKey("float.negzero", 1)), bitsOf(-0.0f)); }},
        {"float.max", [](UserDefault* u) { u->setFloatForKey("float.max", FLT_MAX); },
         [](UserDefault* u) { EXPECT_EQ(u->getFloatForKey("float.max", 0), FLT_MAX); }},
        {"double.tenth", [](UserDefault* u) { u->setDoubleForKey("double.tenth", 0.1); },
         [](UserDefault* u) { EXPECT_EQ(bitsOf(u->getDoubleForKey("double.tenth", 0)), bitsOf(0.1)); }},
        {"double.tiny", [](UserDefault* u) { u->setDoubleForKey("double.tiny", DBL_TRUE_MIN); },
         [](UserDefault* u) { EXPECT_EQ(u->getDoubleForKey("double.tiny", 0), DBL_TRUE_MIN); }},
        {"double.inf", [](UserDefault* u) { u->setDoubleForKey("double.inf", -HUGE_VAL); },
         [](UserDefault* u) { EXPECT_EQ(u->getDoubleForKey("double.inf", 0), -HUGE_VAL); }},
        {"string.utf8", [](UserDefault* u) { u->setStringForKey("string.utf8", "h\xC3\xA9llo \xE4\xB8\x96"); },
         [](UserDefault* u) { EXPECT_EQ(u->getStringForKey("string.utf8", "x"), "h\xC3\xA9llo \xE4\xB8\x96"); }},
        {"string.empty", [](UserDefault* u) { u->setStringForKey("string.empty", ""); },
         [](UserDefault* u) { EXPECT_EQ(u->getStringForKey("string.empty", "x"), ""); }},
        {"string.nul", [&](UserDefault* u) { u->setStringForKey("string.nul", withNul); },
         [&](UserDefault* u) { EXPECT_EQ(u->getStringForKey("string.nul", "x"), withNul); }},
        {"data.bytes", [&](UserDefault* u) { u->setDataForKey("data.bytes", makeData(everyByte)); },
         [&](UserDefault* u) { EXPECT_EQ(dataBytes(u->getDataForKey("data.bytes", Data::Null)), everyByte); }},
        {"data.empty", [](UserDefault* u) { u->setDataForKey("data.empty", Data::Null); },
         [](UserDefault* u) {
             // Stored but empty: the default is not given.
             EXPECT_TRUE(u->getDataForKey("data.empty", makeData("default")).isNull());
         }},
        {"", [](UserDefault* u) { u->setStringForKey("", "empty key"); },
         [](UserDefault* u) { EXPECT_EQ(u->getStringForKey(""), "empty key"); }},
    };

    UserDefault* ud = UserDefault::getInstance();
    ASSERT_NE(ud, nullptr);
    for (const Case& c : cases)
        c.set(ud);
    // Readable at once, before anything is written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.check(ud);
    }
    // The same checks now run against values loaded from the file, not those still in memory.
    ud = reopen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        c.check(ud);
    }
    // A later value replaces the earlier one, also across types.
    ud->setStringForKey("int.max", "now text");
    ud = reopen();
    EXPECT_EQ(ud->getStringForKey("int.max"), "now text");
    // No .bad file means that each load accepted what was written; no .tmp file means that no
    // write was left half done.
    EXPECT_FALSE(fs::exists(storePath() + ".bad"));
    EXPECT_FALSE(fs::exists(storePath() + ".tmp"));
}

TEST_F(UserDefaultTest, GettersGiveDefaultsAndConvertNumbers)
{
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("int", 42);
    ud->setDoubleForKey("double", 3.75);
    ud->setDoubleForKey("huge", 1e12);
    // Stored as a double; the integer getter has to turn it into 0 and not return the default of
    // 9, because the key exists.
    ud->setDoubleForKey("nan", std::nan(""));
    ud->setBoolForKey("bool", true);
    ud->setStringForKey("text", "17.5");
    ud->setDataForKey("data", makeData("raw"));

    struct Case
    {
        const char* name;
        std::function<bool(UserDefault*)> holds;
    };
    // Numbers, bools and numeric text convert into each other: 3.75 reads as 3, 1e12 saturates at
    // INT_MAX and the text 17.5 reads as 17. Numbers never turn into text or data, nor data into
    // numbers or text; those pairs give the caller's default.
    const Case cases[] = {
        {"unknown int with default 7", [](UserDefault* u) { return u->getIntegerForKey("missing", 7) == 7; }},
        {"one-argument bool", [](UserDefault* u) { return u->getBoolForKey("missing") == false; }},
        {"one-argument int", [](UserDefault* u) { return u->getIntegerForKey("missing") == 0; }},
        {"one-argument float", [](UserDefault* u) { return u->getFloatForKey("missing") == 0.0f; }},
        {"one-argument double", [](UserDefault* u) { return u->getDoubleForKey("missing") == 0.0; }},
        {"one-argument string", [](UserDefault* u) { return u->getStringForKey("missing").empty(); }},
        {"one-argument data", [](UserDefault* u) { return u->getDataForKey("missing").isNull(); }},
        {"two-argument defaults",
         [](UserDefault* u) {
             return u->getBoolForKey("missing", true) && u->getFloatForKey("missing", 2.5f) == 2.5f &&
                    u->getDoubleForKey("missing", -1.5) == -1.5 && u->getStringForKey("missing", "d") == "d" &&
                    dataBytes(u->getDataForKey("missing", makeData("dd"))) == "dd";
         }},
        {"null key gives the default",
         [](UserDefault* u) {
             return u->getIntegerForKey(nullptr, 5) == 5 && u->getStringForKey(nullptr, "n") == "n";
         }},
        {"int read as double", [](UserDefault* u) { return u->getDoubleForKey("int") == 42.0; }},
        {"int read as bool", [](UserDefault* u) { return u->getBoolForKey("int"); }},
        {"double read as int truncates", [](UserDefault* u) { return u->getIntegerForKey("double") == 3; }},
        {"double read as float", [](UserDefault* u) { return u->getFloatForKey("double") == 3.75f; }},
        {"out-of-range double saturates", [](UserDefault* u) { return u->getIntegerForKey("huge") == INT_MAX; }},
        {"NaN read as int is 0", [](UserDefault* u) { return u->getIntegerForKey("nan", 9) == 0; }},
        {"bool read as int", [](UserDefault* u) { return u->getIntegerForKey("bool") == 1; }},
        {"text read as number", [](UserDefault* u) { return u->getDoubleForKey("text") == 17.5; }},
        {"text read as int", [](UserDefault* u) { return u->getIntegerForKey("text") == 17; }},
        {"number read as string gives default", [](UserDefault* u) { return u->getStringForKey("int", "d") == "d"; }},
        {"number read as data gives default", [](UserDefault* u) { return u->getDataForKey("int").isNull(); }},
        {"data read as number gives default", [](UserDefault* u) { return u->getIntegerForKey("data", 8) == 8; }},
        {"data read as string gives default", [](UserDefault* u) { return u->getStringForKey("data", "s") == "s"; }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds(ud)) << c.name;

    // Setters with a null key store nothing.
    ud->setIntegerForKey(nullptr, 1);
    ud->setStringForKey(nullptr, "x");
    // The reopen shows that the calls with a null key did not spoil the file for the keys that are
    // valid.
    ud = reopen();
    EXPECT_EQ(ud->getIntegerForKey("int"), 42);
}

// ---- the older XML file ----------------------------------------------------------

TEST_F(UserDefaultTest, OldFileValueMovesIntoTheStore)
{
    writeFile(xmlPath(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "<userDefaultRoot><score>42</score><name>kite</name></userDefaultRoot>\n");
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_TRUE(UserDefault::isXMLFileExist());
    // The default of 7 would mean that the old file was not asked. The lookup finds 42 there,
    // stores it and takes the element out.
    EXPECT_EQ(ud->getIntegerForKey("score", 7), 42);

    const std::string xml = readFile(xmlPath());
    EXPECT_EQ(xml.find("score"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<name>kite</name>"), std::string::npos) << xml;
    // The move is written through at once.
    ASSERT_TRUE(fs::exists(storePath()));

    // The element is gone from the XML file, so this answer has to come from the store.
    EXPECT_EQ(ud->getIntegerForKey("score", 7), 42);
    ud = reopen();
    EXPECT_EQ(ud->getIntegerForKey("score", 7), 42);
}

TEST_F(UserDefaultTest, OldFileTextConversions)
{
    struct Case
    {
        const char* element;
        std::function<bool(UserDefault*)> holds;
    };
    // Only the exact text true reads as a true bool; TRUE and 1 give false. Numbers use the
    // leading part: 12abc gives 12 and abc gives 0, not the default of 5. Values too large become
    // INT_MAX or infinity. An element with only a child gives an empty string, and names are
    // matched by case.
    const Case cases[] = {
        {"<b1>true</b1>", [](UserDefault* u) { return u->getBoolForKey("b1", false) == true; }},
        {"<b2>TRUE</b2>", [](UserDefault* u) { return u->getBoolForKey("b2", true) == false; }},
        {"<b3>1</b3>", [](UserDefault* u) { return u->getBoolForKey("b3", true) == false; }},
        {"<i1>-17</i1>", [](UserDefault* u) { return u->getIntegerForKey("i1") == -17; }},
        {"<i2>12abc</i2>", [](UserDefault* u) { return u->getIntegerForKey("i2") == 12; }},
        {"<i3>abc</i3>", [](UserDefault* u) { return u->getIntegerForKey("i3", 5) == 0; }},
        {"<i4>99999999999</i4>", [](UserDefault* u) { return u->getIntegerForKey("i4") == INT_MAX; }},
        {"<f1>0.1</f1>", [](UserDefault* u) { return u->getFloatForKey("f1") == 0.1f; }},
        {"<f2>1e39</f2>", [](UserDefault* u) { return std::isinf(u->getFloatForKey("f2")); }},
        {"<d1>2.5e3</d1>", [](UserDefault* u) { return u->getDoubleForKey("d1") == 2500.0; }},
        {"<d2>0.123456789012</d2>", [](UserDefault* u) { return u->getDoubleForKey("d2") == 0.123456789012; }},
        {"<s1>  two  spaces  </s1>", [](UserDefault* u) { return u->getStringForKey("s1") == "  two  spaces  "; }},
        {"<s2>&lt;a&amp;b&gt;</s2>", [](UserDefault* u) { return u->getStringForKey("s2") == "<a&b>"; }},
        {"<s3>h\xC3\xA9</s3>", [](UserDefault* u) { return u->getStringForKey("s3") == "h\xC3\xA9"; }},
        {"<s4><inner/></s4>", [](UserDefault* u) { return u->getStringForKey("s4", "d").empty(); }},
        {"<Case>upper</Case>", [](UserDefault* u) { return u->getStringForKey("case", "no") == "no"; }},
    };
    std::string xml = "<root>";
    for (const Case& c : cases)
        xml += c.element;
    xml += "<keep>1</keep></root>";
    writeFile(xmlPath(), xml);

    UserDefault* ud = UserDefault::getInstance();
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds(ud)) << c.element;
    // Every value read now sits in the store, typed as it was read.
    ud = reopen();
    // With no old file to ask, the checks that follow can be answered by the store alone. The path
    // may change while an instance is alive.
    UserDefault::setXMLFilePath(dir + "/nowhere.xml");
    EXPECT_FALSE(ud->getBoolForKey("b2", true));
    EXPECT_EQ(ud->getIntegerForKey("i1"), -17);
    EXPECT_EQ(ud->getFloatForKey("f1"), 0.1f);
    EXPECT_EQ(ud->getStringForKey("s2"), "<a&b>");
    UserDefault::setXMLFilePath(xmlPath());
    EXPECT_EQ(readFile(xmlPath()).find("s2"), std::string::npos);
    // The lookup of the lower-case key must not have moved or removed this element.
    EXPECT_NE(readFile(xmlPath()).find("<Case>upper</Case>"), std::string::npos);
}

TEST_F(UserDefaultTest, OldFileShrinksUntilDeleted)
{
    writeFile(xmlPath(), "<root><only>1</only></root>");
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_EQ(ud->getIntegerForKey("only"), 1);
    // The file is left with a root and no keys; the next lookup deletes it.
    ASSERT_TRUE(fs::exists(xmlPath()));
    EXPECT_EQ(ud->getIntegerForKey("other", 3), 3);
    EXPECT_FALSE(fs::exists(xmlPath()));
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    EXPECT_EQ(ud->getIntegerForKey("only"), 1);

    // Blank text inside the root does not count as a key, so the first lookup deletes this file
    // straight away.
    writeFile(xmlPath(), "<?xml version=\"1.0\"?>\n<root>  \n</root>");
    EXPECT_EQ(ud->getStringForKey("anything", "d"), "d");
    EXPECT_FALSE(fs::exists(xmlPath()));
}

TEST_F(UserDefaultTest, SetterRemovesTheKeyFromTheOldFile)
{
    writeFile(xmlPath(), "<root><account>old</account><other>x</other></root>");
    UserDefault* ud = UserDefault::getInstance();
    // Lookups ask the old file first, so an element left behind would hide the new value. The
    // setter therefore has to remove it.
    ud->setStringForKey("account", "new");
    EXPECT_EQ(readFile(xmlPath()).find("account"), std::string::npos);
    EXPECT_EQ(ud->getStringForKey("account"), "new");
    ud = reopen();
    EXPECT_EQ(ud->getStringForKey("account"), "new");
    EXPECT_NE(readFile(xmlPath()).find("<other>x</other>"), std::string::npos);
}

TEST_F(UserDefaultTest, EmptyElementIsDroppedAndTheStoreAnswers)
{
    writeFile(xmlPath(), "<root><flag/><other>x</other></root>");
    UserDefault* ud = UserDefault::getInstance();
    ud->setBoolForKey("unrelated", true);
    // An empty element holds no value to move. It is removed all the same, and as the store has no
    // such key the default is returned.
    EXPECT_TRUE(ud->getBoolForKey("flag", true));
    EXPECT_EQ(readFile(xmlPath()).find("flag"), std::string::npos);
}

TEST_F(UserDefaultTest, OldFileDataIsDecoded)
{
    // The second text has six characters, which do not make whole Base64 groups of four, so
    // decoding has to fail.
    writeFile(xmlPath(), "<root><blob>S2l0ZQ==</blob><bad>TWFuT=</bad></root>");
    UserDefault* ud = UserDefault::getInstance();

    EXPECT_EQ(dataBytes(ud->getDataForKey("blob")), "Kite");
    EXPECT_EQ(readFile(xmlPath()).find("blob"), std::string::npos);
    ud = reopen();
    EXPECT_EQ(dataBytes(ud->getDataForKey("blob")), "Kite");

    // Text that does not decode stays in the file, and the store's value (none) is given.
    testing::internal::CaptureStdout();
    // Both streams are captured only to keep messages about the bad text out of the test output;
    // their content is not checked.
    testing::internal::CaptureStderr();
    const Data bad = ud->getDataForKey("bad", makeData("fallback"));
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dataBytes(bad), "fallback");
    EXPECT_NE(readFile(xmlPath()).find("<bad>TWFuT=</bad>"), std::string::npos);
    ud = reopen();
    UserDefault::setXMLFilePath(dir + "/nowhere.xml");
    // With the old file out of reach nothing is found, so the fallback given earlier was returned
    // but not stored.
    EXPECT_TRUE(ud->getDataForKey("bad").isNull());
}

TEST_F(UserDefaultTest, UnusableOldFileIsLoggedAndKept)
{
    struct Case
    {
        const char* name;
        std::string content;
        const char* logged;
    };
    const Case cases[] = {
        {"empty file", "", "can not read xml file\n"},
        {"no root element", "<?xml version=\"1.0\"?>\n", "read root node error\n"},
        {"broken XML", "<root><score>42</score>", "read root node error\n"},
        {"not XML", "score=42", "read root node error\n"},
    };
    UserDefault* ud = UserDefault::getInstance();
    // A lookup that returns 5 got past the broken XML to the store; 9 would mean that it gave up
    // and used the default.
    ud->setIntegerForKey("score", 5);
    for (const Case& c : cases) {
        writeFile(xmlPath(), c.content);
        testing::internal::CaptureStdout();
        const int got = ud->getIntegerForKey("score", 9);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(got, 5) << c.name;
        // Comparing the whole output also proves that the message is printed once and nothing else
        // is.
        EXPECT_EQ(out, c.logged) << c.name;
        // Unlike a valid file without keys, which is deleted, a file that cannot be parsed stays
        // byte for byte as it was.
        EXPECT_EQ(readFile(xmlPath()), c.content) << c.name;
    }
}

TEST_F(UserDefaultTest, DefaultPathsFollowXdgAndTheAppName)
{
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string savedData = oldData ? oldData : "";
    setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
    // An empty path switches from an explicit folder to the default one, which is built from the
    // environment and the app name on each call.
    UserDefault::setStoragePath("");
    UserDefault::setAppName("game");
    EXPECT_EQ(UserDefault::getStorageFilePath(), dir + "/xdg/kite/game/UserDefault.store");
    // A relative XDG folder is ignored.
    setenv("XDG_DATA_HOME", "relative", 1);
    // HOME may be unset, and building a string from a null pointer is undefined.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(UserDefault::getStorageFilePath(), home + "/.local/share/kite/game/UserDefault.store");
    }
    if (oldData)
        setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    // These settings are static and outlive the instance. SetUp sets the paths again but not the
    // app name, so it has to be put back here.
    UserDefault::setAppName("kite");
    UserDefault::setStoragePath(dir + "/data");
}

// ---- the store's file --------------------------------------------------------------

namespace {

// A store file with a valid checksum around the given body (everything after the magic).
std::string sealed(const std::string& body)
{
    std::string file = "KTUD" + body;
    // The sum covers the magic as well as the body, so it has to be taken before its own four
    // bytes are appended.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(file.data()), static_cast<uInt>(file.size()));
    // Appended lowest byte first, in the same order as le32.
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<char>((crc >> (8 * i)) & 0xFF));
    return file;
}

// Writes the lowest byte first whatever the host's byte order: 1 becomes 01 00 00 00, and
// 0xFFFFFFF0 becomes F0 FF FF FF.
std::string le32(std::uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

} // namespace

TEST_F(UserDefaultTest, DamagedStoreFileIsSetAsideAndStartsEmpty)
{
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("count", 3);
    ud->setStringForKey("name", "a longer value to cut through");
    UserDefault::destroyInstance();
    const std::string good = readFile(storePath());
    // The cuts and the flipped bit below need a file long enough for them to land where the case
    // names say.
    ASSERT_GT(good.size(), 40u);

    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x01;
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // The sealed bodies hold a version, a record count and then records that begin with a kind
    // byte and a length. Their checksum is right, so the loader has to refuse them for their
    // content. The length 0xFFFFFFF0 lies near the 32-bit limit: adding an offset of 17 in 32 bits
    // wraps to 1, so a bounds check written that way would accept it.
    const Case cases[] = {
        {"empty", ""},
        {"text", "count=3\n"},
        {"header only", good.substr(0, 12)},
        {"cut in a record", good.substr(0, good.size() - 10)},
        {"checksum cut off", good.substr(0, good.size() - 2)},
        {"one bit flipped", flipped},
        {"newer version", sealed(le32(2) + le32(0))},
        {"record longer than the file", sealed(le32(1) + le32(1) + "\x05" + le32(0xFFFFFFF0u) + "k")},
        {"more records than bytes", sealed(le32(1) + le32(1000000))},
        {"unknown kind", sealed(le32(1) + le32(1) + "\x09" + le32(1) + "k")},
        {"bytes after the records", sealed(le32(1) + le32(0) + "junk")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file set aside in the round before, so the comparison below cannot pass on
        // old bytes.
        fs::remove(storePath() + ".bad");
        writeFile(storePath(), c.bytes);
        testing::internal::CaptureStdout();
        // The file is read as the instance is created, so the capture has to surround this call.
        ud = UserDefault::getInstance();
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_NE(ud, nullptr);
        EXPECT_EQ(ud->getIntegerForKey("count", -1), -1);
        EXPECT_NE(out.find("kept as " + storePath() + ".bad"), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_EQ(readFile(storePath() + ".bad"), c.bytes);
        // The damaged file was moved, not copied; left in place it would be found again at the
        // next start.
        EXPECT_FALSE(fs::exists(storePath()));

        // The store works on: new values reach a fresh, good file.
        ud->setIntegerForKey("after", 1);
        ud = reopen();
        EXPECT_EQ(ud->getIntegerForKey("after"), 1);
        // No instance may be alive when the next round writes its file, since only a new one loads
        // it.
        UserDefault::destroyInstance();
    }

    // The untouched file still loads.
    writeFile(storePath(), good);
    ud = UserDefault::getInstance();
    EXPECT_EQ(ud->getIntegerForKey("count"), 3);
    EXPECT_EQ(ud->getStringForKey("name"), "a longer value to cut through");
}

TEST_F(UserDefaultTest, LeftoverTemporaryFileIsIgnored)
{
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("n", 1);
    UserDefault::destroyInstance();
    // Stands for a write that was cut short. The loader must read only the finished file and take
    // nothing from this one.
    writeFile(storePath() + ".tmp", "half a fi");
    ud = UserDefault::getInstance();
    EXPECT_EQ(ud->getIntegerForKey("n"), 1);
    ud->setIntegerForKey("n", 2);
    ud->flush();
    // A completed write leaves no temporary file behind, not even the stale one that was there
    // before.
    EXPECT_FALSE(fs::exists(storePath() + ".tmp"));
    ud = reopen();
    EXPECT_EQ(ud->getIntegerForKey("n"), 2);
}

TEST_F(UserDefaultTest, WriteFailureIsLoggedOnceAndValuesStay)
{
    // A regular file where the folder should be: nothing can be written below it.
    writeFile(dir + "/blocker", "x");
    UserDefault::setStoragePath(dir + "/blocker/sub");
    UserDefault* ud = UserDefault::getInstance();
    ud->setIntegerForKey("n", 1);
    testing::internal::CaptureStdout();
    ud->flush();
    // Changes the value so that the second flush has something to write and fails again, this time
    // without a message.
    ud->setIntegerForKey("n", 2);
    ud->flush();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("could not write " + dir + "/blocker/sub/UserDefault.store"), std::string::npos) << out;
    // The failed writes must not drop the change from memory.
    EXPECT_EQ(ud->getIntegerForKey("n"), 2);
    // Destroying the instance may try to write once more, so its output is captured and thrown
    // away.
    testing::internal::CaptureStdout();
    UserDefault::destroyInstance();
    testing::internal::GetCapturedStdout();
}

TEST_F(UserDefaultTest, ChangesReachTheFileWithoutFlush)
{
    UserDefault* ud = UserDefault::getInstance();
    ud->setStringForKey("later", "written by the background writer");
    // Not timed: wait (bounded) for the writer, then read the file through a second store.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Sleeps in short steps so that the test ends soon after the file appears; the deadline stops
    // it from hanging if it never does.
    while (!fs::exists(storePath()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(storePath()));
    const std::string copyDir = dir + "/copy";
    fs::create_directories(copyDir);
    // The copy is taken while the first instance is alive. Destroying that instance writes pending
    // changes too, so reading the original afterwards would not show that the background writer
    // had run.
    fs::copy_file(storePath(), copyDir + "/UserDefault.store");

    UserDefault::destroyInstance();
    UserDefault::setStoragePath(copyDir);
    ud = UserDefault::getInstance();
    EXPECT_EQ(ud->getStringForKey("later"), "written by the background writer");
}

TEST_F(UserDefaultTest, ExitWritesPendingChanges)
{
    // Empties the stdio buffers first; otherwise the child would inherit the buffered text and
    // print it a second time when it exits.
    std::fflush(nullptr);
    // No store is open in this process yet. A forked child keeps only the calling thread, so a
    // writer thread started before would be missing there.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        UserDefault* ud = UserDefault::getInstance();
        ud->setIntegerForKey("at.exit", 5);
        ud->setStringForKey("at.exit.text", "kept");
        // std::exit runs exit handlers and static destructors, which is where pending changes can
        // still be saved; _exit would skip them. It also keeps the child from returning into the
        // test runner.
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    UserDefault* ud = UserDefault::getInstance();
    EXPECT_EQ(ud->getIntegerForKey("at.exit"), 5);
    EXPECT_EQ(ud->getStringForKey("at.exit.text"), "kept");
}

// A child writes large values and flushes in a loop and is killed at a random moment after its
// first write of the round. Every time, the file must hold one complete generation: the counter
// and the blobs written with it, and a newer generation than the round before.
TEST_F(UserDefaultTest, KillDuringWriteLeavesACompleteFile)
{
    // Values of megabytes make each write last long enough for a kill to land inside it.
    constexpr size_t kBlobSize = 2u * 1024u * 1024u;
    // The fixed seed gives the same sequence of delays on each run with a given library.
    std::mt19937 rng(20240611u);
    std::uniform_int_distribution<int> delayMs(0, 120);
    int lastGeneration = 0;
    int killsDuringAWrite = 0;

    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // Ends the instance that read the file in the round before, so that the child is forked
        // without a live store and opens the current file itself.
        UserDefault::destroyInstance();
        int written[2];
        ASSERT_EQ(pipe(written), 0);
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            alarm(60); // never outlive a broken parent
            close(written[0]);
            UserDefault* ud = UserDefault::getInstance();
            // Goes on from the stored number, so generations keep growing from round to round.
            int generation = ud->getIntegerForKey("generation");
            for (;;) {
                ++generation;
                ud->setIntegerForKey("generation", generation);
                // The fill byte follows from the generation, so old and new blobs can be told
                // apart: 258 & 0xFF gives 2. The text does the same with letters, 27 giving b.
                ud->setDataForKey("blob", makeData(std::string(kBlobSize, static_cast<char>(generation & 0xFF))));
                ud->setStringForKey("text", std::string(kBlobSize / 2, static_cast<char>('a' + generation % 26)));
                ud->setIntegerForKey("check", -generation);
                ud->flush();
                // The byte is sent only after flush has returned, so it tells the parent that a
                // whole generation has been written.
                if (write(written[1], "w", 1) != 1)
                    _exit(1);
            }
        }
        // The parent has to close its own writing end. Otherwise, if the child died early, the
        // read below would wait for ever instead of returning 0.
        close(written[1]);
        char byte;
        const bool wroteOnce = read(written[0], &byte, 1) == 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        kill(pid, SIGKILL);
        close(written[0]);
        int status = 0;
        // Waits until the child is really gone, so that nothing still writes to the files checked
        // below.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(wroteOnce);
        // A child that ended by itself had an error; only one stopped by a signal ran the loop up
        // to the kill.
        ASSERT_TRUE(WIFSIGNALED(status));
        // A leftover temporary file means that the kill hit a write in progress. This depends on
        // timing, so it is counted and recorded but not required.
        if (fs::exists(storePath() + ".tmp"))
            ++killsDuringAWrite;

        testing::internal::CaptureStdout();
        UserDefault* ud = UserDefault::getInstance();
        const std::string out = testing::internal::GetCapturedStdout();
        // Any output would mean that the loader complained about the file.
        EXPECT_EQ(out, "");
        EXPECT_FALSE(fs::exists(storePath() + ".bad"));
        const int generation = ud->getIntegerForKey("generation");
        // At least one flush finished before the kill, so the number must have grown; an equal one
        // would mean that a reported write was lost.
        EXPECT_GT(generation, lastGeneration);
        lastGeneration = generation;
        // The counter, its negative and both blobs have to belong to one generation. A mix would
        // mean that the file was changed in place.
        EXPECT_EQ(ud->getIntegerForKey("check"), -generation);
        EXPECT_EQ(dataBytes(ud->getDataForKey("blob")), std::string(kBlobSize, static_cast<char>(generation & 0xFF)));
        EXPECT_EQ(ud->getStringForKey("text"), std::string(kBlobSize / 2, static_cast<char>('a' + generation % 26)));
    }
    RecordProperty("killsDuringAWrite", killsDuringAWrite);
}

// ---- threads --------------------------------------------------------------------

TEST_F(UserDefaultTest, ThreadsShareTheStore)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    // Builds old0 to old7 with the values 0, 100 and so on up to 700, one element for each thread
    // to move.
    writeFile(xmlPath(), [] {
        std::string xml = "<root>";
        for (int t = 0; t < kThreads; ++t)
            xml += "<old" + std::to_string(t) + ">" + std::to_string(t * 100) + "</old" + std::to_string(t) + ">";
        return xml + "</root>";
    }());
    UserDefault* ud = UserDefault::getInstance();
    // The threads count failures here and the main thread checks the sum once they have ended.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The number is captured by value because the loop goes on changing t while the thread
        // runs.
        threads.emplace_back([&, t] {
            const std::string own = "own" + std::to_string(t);
            const std::string old = "old" + std::to_string(t);
            // Eight threads move their elements out of one file at the same time. If those
            // rewrites were not serialised, one could put back an element that another had just
            // removed.
            if (ud->getIntegerForKey(old.c_str()) != t * 100)
                ++mismatches;
            for (int i = 0; i < kRounds; ++i) {
                ud->setIntegerForKey(own.c_str(), i);
                ud->setStringForKey((own + ".s").c_str(), std::to_string(i));
                ud->setIntegerForKey("shared", t);
                if (ud->getIntegerForKey(own.c_str()) != i ||
                    ud->getStringForKey((own + ".s").c_str()) != std::to_string(i))
                    ++mismatches;
                // Another thread may have written in between, so any number from 0 to 7 is right.
                // The default of -1 falls outside and shows a missing key.
                const int shared = ud->getIntegerForKey("shared", -1);
                if (shared < 0 || shared >= kThreads)
                    ++mismatches;
                // Each thread flushes six times, at rounds 0, 50 and so on up to 250, so writes to
                // the file overlap with changes by the others.
                if (i % 50 == 0)
                    ud->flush();
            }
        });
    }
    // The threads use the instance through ud, so they must all have ended before the reopen
    // destroys it.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);

    ud = reopen();
    for (int t = 0; t < kThreads; ++t) {
        const std::string own = "own" + std::to_string(t);
        // Each thread wrote its own keys in order, so the last round, 299, has to be the value on
        // disk.
        EXPECT_EQ(ud->getIntegerForKey(own.c_str()), kRounds - 1);
        EXPECT_EQ(ud->getStringForKey((own + ".s").c_str()), std::to_string(kRounds - 1));
        // The default of -1 keeps thread 0 honest, whose moved value is 0.
        EXPECT_EQ(ud->getIntegerForKey(("old" + std::to_string(t)).c_str(), -1), t * 100);
    }
    // None of the eight elements may have come back through a late rewrite of the old file.
    EXPECT_EQ(readFile(xmlPath()).find("old"), std::string::npos);
}
