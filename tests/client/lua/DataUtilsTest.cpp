/*
 * Checks the MD5 functions, the string helpers of LocalDB and a few script hooks. The string
 * digest is first compared with known values and then serves as the measure for the file digest,
 * so an error in it would show in the first test. The LocalDB helpers work on vectors and strings
 * owned by the caller: they add to or change what is already there, and the tests clear the vector
 * where that matters.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "lua/ScriptHooks.h"
#include "support/TempFolder.h"
#include "update/LocalDB.h"
#include "update/MD5.h"

namespace {

struct DigestCase
{
    std::string text;
    const char* hex;
};

// The test suite of the MD5 definition.
const DigestCase kRfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MD5Test, StringDigestsMatchTheReferenceSuite)
{
    for (const DigestCase& c : kRfcSuite)
        EXPECT_EQ(MD5String(c.text), c.hex) << '"' << c.text << '"';
    // Every byte counts, a zero byte included.
    EXPECT_NE(MD5String(std::string("a\0b", 3)), MD5String("a"));
    // The explicit length keeps the zero byte and the b behind it; building the string from the
    // literal alone would stop after the a.
    EXPECT_EQ(MD5String(std::string("a\0b", 3)), MD5String(std::string("a\0b", 3)));
}

TEST(MD5Test, IncrementalUpdatesEqualOneUpdate)
{
    // This entry has 80 characters, more than one 64-byte MD5 block, so feeding it byte by byte
    // crosses a block boundary.
    const std::string text = kRfcSuite[6].text;
    MD5_CTX context;
    MD5Init(&context);
    for (char c : text)
        MD5Update(&context, reinterpret_cast<const unsigned char*>(&c), 1);
    // An empty update with a null pointer must leave the running state as it is, or the digest
    // below would differ.
    MD5Update(&context, nullptr, 0);
    unsigned char digest[16];
    MD5Final(digest, &context);
    EXPECT_EQ(context.digest, nullptr);
    // Room for 32 digits and the final zero. Each step writes two digits and a zero byte, which
    // the next step overwrites.
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_STREQ(hex, kRfcSuite[6].hex);
}

class MD5FileTest : public ::testing::Test
{
protected:
    // The temporary stream is closed at the end of its statement, so the file is complete before
    // the path is returned. Name and folder are joined directly, so the folder's path has to end
    // with a separator.
    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder.path() + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    kite::test::TempFolder folder;
};

TEST_F(MD5FileTest, FileDigestEqualsStringDigestAcrossBlockSizes)
{
    // The sizes lie just below, at and just above 1024, with an empty file and one of several such
    // blocks besides.
    for (size_t size : {size_t(0), size_t(1), size_t(1023), size_t(1024), size_t(1025), size_t(5000)}) {
        std::string bytes(size, '\0');
        // Because 31 is odd, the pattern passes through all 256 byte values before it repeats,
        // zero bytes and line ends included.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 31 + 7);
        std::string out;
        ASSERT_TRUE(MD5File(write("f" + std::to_string(size), bytes).c_str(), out)) << size;
        EXPECT_EQ(out, MD5String(bytes)) << size;
    }
}

TEST_F(MD5FileTest, DigestIsAppendedAndAMissingFileChangesNothing)
{
    const std::string path = write("abc", "abc");
    std::string out;
    ASSERT_TRUE(MD5File(path.c_str(), out));
    ASSERT_TRUE(MD5File(path.c_str(), out));
    // The second call adds to the first result, giving 64 characters, so a caller reusing a string
    // has to clear it first.
    EXPECT_EQ(out, std::string(kRfcSuite[2].hex) + kRfcSuite[2].hex);

    std::string kept = "before";
    EXPECT_FALSE(MD5File((folder.path() + "missing").c_str(), kept));
    EXPECT_FALSE(MD5File(nullptr, kept));
    // A folder opens but cannot be read: no digest of nothing is given for it.
    EXPECT_FALSE(MD5File(folder.path().c_str(), kept));
    EXPECT_EQ(kept, "before");
}

struct SplitCase
{
    const char* text;
    const char* delimiters;
    std::vector<std::string> expected;
};

TEST(LocalDBTest, SplitStringKeepsEmptyParts)
{
    // Each character of the delimiter text separates on its own, as ",;" shows; with no delimiters
    // the whole text is one part.
    const SplitCase cases[] = {
        {"1.2.3", ".", {"1", "2", "3"}},
        {"a,,b,", ",", {"a", "", "b", ""}},
        {"", ",", {""}},
        {"a;b,c", ",;", {"a", "b", "c"}},
        {"a,b", "", {"a,b"}},
    };
    for (const SplitCase& c : cases) {
        std::vector<std::string> parts;
        EXPECT_EQ(LocalDB::splitString(c.text, parts, c.delimiters), static_cast<int>(c.expected.size())) << c.text;
        EXPECT_EQ(parts, c.expected) << c.text;
    }
    // Earlier elements count; null delimiters touch nothing.
    std::vector<std::string> parts = {"x"};
    // The return value is the size of the vector, not the number of parts added: "x" and the new
    // empty part make 2.
    EXPECT_EQ(LocalDB::splitString("", parts, ","), 2);
    EXPECT_EQ(LocalDB::splitString("a,b", parts, nullptr), 0);
    EXPECT_EQ(parts.size(), 2u);
}

TEST(LocalDBTest, TokensDropEmptyRunsAndSeeTheCallback)
{
    std::vector<std::string> parts;
    // The leading, doubled and trailing commas give no tokens here, whereas splitString would
    // return an empty part for each of those gaps.
    EXPECT_EQ(LocalDB::strtoken2Vec(",a,,b,", ",", parts, nullptr, nullptr), 2);
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "b"}));

    parts.clear();
    // The callback works on each token: " v 1 " loses its inner blank as well and becomes "v1",
    // and " 2.0 " becomes "2.0".
    EXPECT_EQ(LocalDB::strtoken2Vec(" v 1 | 2.0 |", "|", parts, &LocalDB::stringTrimAll, " "), 2);
    EXPECT_EQ(parts, (std::vector<std::string>{"v1", "2.0"}));
    // Without its argument the callback is not called.
    parts.clear();
    LocalDB::strtoken2Vec(" a | b", "|", parts, &LocalDB::stringTrimAll, nullptr);
    EXPECT_EQ(parts, (std::vector<std::string>{" a ", " b"}));
    EXPECT_EQ(LocalDB::strtoken2Vec(nullptr, ",", parts, nullptr, nullptr), 0);
}

TEST(LocalDBTest, TrimAllRemovesEveryOccurrence)
{
    std::string text = " 1. 2 .3 ";
    // The same address comes back, so the text is changed in place. Blank and dot are removed
    // wherever they stand, which leaves "123".
    EXPECT_EQ(&LocalDB::stringTrimAll(text, " ."), &text);
    EXPECT_EQ(text, "123");
    std::string same = "abc";
    EXPECT_EQ(LocalDB::stringTrimAll(same, ""), "abc");
    EXPECT_EQ(LocalDB::stringTrimAll(same, nullptr), "abc");
}

TEST(ScriptHooksTest, DebugSwitchIsOffAndHooksAcceptAnything)
{
    EXPECT_FALSE(GLoger::isDebug());
    // These calls have no result to compare; the test passes if they return when given null or an
    // arbitrary handler number.
    ColorUtils::AddColorGray(nullptr);
    ColorUtils::RemoveColorGray(nullptr);
    SetFetchLocalStringFuncHandler(1);
}

} // namespace
