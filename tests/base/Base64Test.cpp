/*
 * Checks the Base64 decoder at two levels: the call that hands back a buffer of its own, and the
 * raw call that fills the caller's buffer and returns an error count. A helper turns the first
 * into a plain value that a table of inputs can be compared with. Unknown bytes and incomplete
 * unpadded groups are tolerated, while a lone character before a pad is an error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/Base64.h"

using namespace kite;

namespace {

struct Decoded
{
    int length = 0;
    bool hasBuffer = false;
    std::string bytes;
};

Decoded decode(const std::string& text)
{
    // A non-null start value makes a null result meaningful: the decoder must have stored it.
    unsigned char* out = reinterpret_cast<unsigned char*>(1); // must be overwritten
    Decoded d;
    d.length =
        base64Decode(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned int>(text.size()), &out);
    d.hasBuffer = out != nullptr;
    if (out)
        d.bytes.assign(reinterpret_cast<char*>(out), static_cast<size_t>(d.length));
    // The buffer belongs to the caller and is released with free(); after an error it is null,
    // which free() accepts.
    std::free(out);
    return d;
}

} // namespace

TEST(Base64Test, DecodeTable)
{
    struct Case
    {
        const char* name;
        std::string in;
        std::string out;
    };
    // Four characters carry 24 bits, or three bytes; one pad leaves two bytes and two pads leave
    // one. The entry with a NUL passes its length, because a string built from the bare literal
    // would end after "TW".
    const Case cases[] = {
        {"four characters", "TWFu", "Man"},
        {"one pad", "TWE=", "Ma"},
        {"two pads", "TQ==", "M"},
        {"longer text", "S2l0ZSBlbmdpbmU=", "Kite engine"},
        {"line breaks and blanks", "S2l0\r\nZSBl bmdp\tbmU=", "Kite engine"},
        {"no padding drops a partial group", "TWFuTW", "Man"},
        {"three without padding dropped too", "TWFuTWE", "Man"},
        {"NUL inside is skipped", std::string("TW\0Fu", 5), "Man"},
        {"other bytes skipped", "T*W-F.u", "Man"},
        {"data ends at the first pad", "TQ==TWFu", "M"},
        {"pad right after a full group", "TWFu=", "Man"},
        {"every byte value (made with Python's base64 module)",
         "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+"
         "P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9"
         "fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8"
         "vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7"
         "/P3+/w==",
         [] {
             // 256 bytes make 85 groups of three and one byte over, which is why the text above
             // ends in two pads.
             std::string all;
             for (int i = 0; i < 256; ++i)
                 all += static_cast<char>(i);
             return all;
         }()},
        {"url-safe characters are not in the alphabet", "-_-_", ""},
    };
    for (const Case& c : cases) {
        Decoded d = decode(c.in);
        // Holds for the last entry too: input with no usable characters still gives a buffer, just
        // with length 0.
        EXPECT_TRUE(d.hasBuffer) << c.name;
        EXPECT_EQ(d.length, static_cast<int>(c.out.size())) << c.name;
        EXPECT_EQ(d.bytes, c.out) << c.name;
    }
}

TEST(Base64Test, SingleCharacterBeforePadIsAnError)
{
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // After the full group "TWFu", the single "T" brings only 6 bits, too few for a byte.
    Decoded d = decode("TWFuT=");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(d.length, 0);
    EXPECT_FALSE(d.hasBuffer);
    // The detail goes to stderr and a short notice to stdout, so both streams are captured.
    EXPECT_NE(err.find("base64Decode: encoding incomplete: at least 2 bits missing"), std::string::npos);
    EXPECT_EQ(out, "Base64Utils: error decoding");

    // The raw decoder still writes the complete groups and counts the error.
    unsigned char buffer[8] = {};
    // Starts at a value no case here produces, so the check also proves that the length is
    // written.
    unsigned int length = 99;
    testing::internal::CaptureStderr();
    EXPECT_EQ(_base64Decode(reinterpret_cast<const unsigned char*>("TWFuT="), 6, buffer, &length), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "Man");
}

TEST(Base64Test, EmptyInput)
{
    unsigned int length = 99;
    unsigned char buffer[1];
    EXPECT_EQ(_base64Decode(reinterpret_cast<const unsigned char*>(""), 0, buffer, &length), 0);
    EXPECT_EQ(length, 0u);

    // Only length and content are checked; whether empty input yields a buffer is left open.
    Decoded d = decode("");
    EXPECT_EQ(d.length, 0);
    EXPECT_EQ(d.bytes, "");
}
