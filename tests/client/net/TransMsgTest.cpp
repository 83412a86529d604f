/*
 * Exercises TransMsg as a run of bytes that is written at its end and read from a cursor of its
 * own. A table pins the bytes each listed writer appends and sends them back through the matching
 * reader. The other cases take the edges: reads past the end, skip and reset, delimiters, growth
 * in the middle of reading, and a counted string too long for its count. A plain read that cannot
 * be met gives zero, null or "" and leaves the cursor where it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "client/net/NetTestSupport.h"
#include "net/TransMsg.h"

using kite::test::hexOf;

namespace {

// Built from the length and not from the terminator, since a message may hold zero bytes.
std::string bytesOf(const TransMsg& message)
{
    return std::string(message.allData(), message.dataSize());
}

// Each write appends exactly these bytes, and the matching read gives the value back.
TEST(TransMsgTest, EncodeDecodeTable)
{
    struct Case
    {
        const char* name;
        std::function<void(TransMsg&)> write;
        std::string hex;
        std::function<void(TransMsg&)> readBack;
    };
    // Numbers go low byte first: 0xBEEF becomes EF BE, and 1.5f, with the bits 0x3FC00000, becomes
    // 00 00 C0 3F. writeString adds neither count nor terminator, while writeBSTR puts a two-byte
    // count in front, so "abc" takes five bytes.
    const Case cases[] = {
        {"byte", [](TransMsg& m) { m.writeByte(0xFE); }, "FE", [](TransMsg& m) { EXPECT_EQ(m.readByte(), 0xFE); }},
        {"char", [](TransMsg& m) { m.writeChar(-2); }, "FE", [](TransMsg& m) { EXPECT_EQ(m.readChar(), -2); }},
        {"bool", [](TransMsg& m) { m.writeBlean(true); }, "01", [](TransMsg& m) { EXPECT_TRUE(m.readBoolean()); }},
        {"word", [](TransMsg& m) { m.writeWord(0xBEEF); }, "EF BE",
         [](TransMsg& m) { EXPECT_EQ(m.readWord(), 0xBEEF); }},
        {"short", [](TransMsg& m) { m.writeShort(-2); }, "FE FF", [](TransMsg& m) { EXPECT_EQ(m.readShort(), -2); }},
        {"dword", [](TransMsg& m) { m.writeDWord(0xDEADBEEF); }, "EF BE AD DE",
         [](TransMsg& m) { EXPECT_EQ(m.readDWord(), 0xDEADBEEFu); }},
        {"int 1", [](TransMsg& m) { m.writeInt(1); }, "01 00 00 00", [](TransMsg& m) { EXPECT_EQ(m.readInt(), 1); }},
        {"int -1", [](TransMsg& m) { m.writeInt(-1); }, "FF FF FF FF", [](TransMsg& m) { EXPECT_EQ(m.readInt(), -1); }},
        {"float", [](TransMsg& m) { m.writeFloat(1.5f); }, "00 00 C0 3F",
         [](TransMsg& m) { EXPECT_EQ(m.readFloat(), 1.5f); }},
        {"string", [](TransMsg& m) { m.writeString("ab"); }, "61 62",
         [](TransMsg& m) { EXPECT_STREQ(m.readString(), "ab"); }},
        {"bstr", [](TransMsg& m) { m.writeBSTR("abc"); }, "03 00 61 62 63",
         [](TransMsg& m) {
             EXPECT_EQ(m.readStringByBSTR(), "abc");
             EXPECT_EQ(m.remainSize(), 0);
         }},
        {"bstr with a zero byte", [](TransMsg& m) { m.writeBSTR(std::string("a\0b", 3)); }, "03 00 61 00 62",
         [](TransMsg& m) { EXPECT_EQ(m.readStringByBSTR(), std::string("a\0b", 3)); }},
        {"data", [](TransMsg& m) { m.writeData("\x01\x00\x02", 3); }, "01 00 02",
         [](TransMsg& m) { EXPECT_EQ(m.readStringByLength(3), std::string("\x01\x00\x02", 3)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransMsg message;
        c.write(message);
        EXPECT_EQ(hexOf(bytesOf(message)), c.hex);
        // Nothing is read yet, so the whole message remains. Reaching 0 after the read shows that
        // the reader takes exactly as many bytes as the writer put in.
        EXPECT_EQ(message.remainSize(), message.dataSize());
        c.readBack(message);
        EXPECT_EQ(message.remainSize(), 0);
        // The storage keeps a zero after the data.
        EXPECT_EQ(message.allData()[message.dataSize()], '\0');
    }
}

TEST(TransMsgTest, ShortReadsLeaveTheCursor)
{
    TransMsg empty;
    EXPECT_EQ(empty.dataSize(), 0);
    EXPECT_EQ(empty.remainSize(), 0);
    EXPECT_EQ(empty.readByte(), 0);
    EXPECT_EQ(empty.readInt(), 0);
    EXPECT_FALSE(empty.readBoolean());
    EXPECT_EQ(empty.readFloat(), 0.0f);
    EXPECT_EQ(empty.readString(), nullptr);
    EXPECT_EQ(empty.remainSize(), 0);

    TransMsg one("\x2A", 1);
    // One byte is too few for a word or a dword; both give 0 and leave it for readByte.
    EXPECT_EQ(one.readWord(), 0);
    EXPECT_EQ(one.readDWord(), 0u);
    EXPECT_EQ(one.remainSize(), 1);
    EXPECT_EQ(one.readByte(), 0x2A);

    // A BSTR longer than the rest takes its two count bytes and gives "".
    TransMsg longer("\x09\x00xy", 4);
    EXPECT_EQ(longer.readStringByBSTR(), "");
    EXPECT_EQ(longer.remainSize(), 2);
    // A negative length and one larger than the two bytes left are refused alike, without moving
    // the cursor.
    EXPECT_EQ(longer.readStringByLength(-1), "");
    EXPECT_EQ(longer.readStringByLength(3), "");
    EXPECT_EQ(longer.remainSize(), 2);
}

TEST(TransMsgTest, SkipResetAndReadString)
{
    // The explicit length keeps the zero in the middle and the 'c' behind it as part of the
    // message.
    TransMsg message("ab\0c", 4);
    EXPECT_STREQ(message.readString(0), "ab");
    // readString has stepped over the delimiter as well, so the next byte is 'c' and not the zero.
    EXPECT_EQ(message.readByte(), 'c');

    message.reset();
    // A skip beyond the end or backwards is ignored as a whole and not cut to what is possible: 4
    // bytes remain after both.
    message.skip(message.remainSize() + 1);
    EXPECT_EQ(message.remainSize(), 4);
    message.skip(-1);
    EXPECT_EQ(message.remainSize(), 4);
    message.skip(message.remainSize());
    EXPECT_EQ(message.remainSize(), 0);

    // A non-zero delimiter ends the scan, not the text returned.
    TransMsg fields("k=v;next", 8);
    // The cursor moves past "k=v;" and leaves 4 bytes, but the returned text runs on to the zero
    // behind the data. A caller who wants only the field has to cut it at the delimiter.
    const char* first = fields.readString(';');
    EXPECT_STREQ(first, "k=v;next");
    EXPECT_EQ(fields.remainSize(), 4);
    // No delimiter follows here, so the scan ends with the data and gives the rest; with nothing
    // left, the next call gives null.
    EXPECT_STREQ(fields.readString(';'), "next");
    EXPECT_EQ(fields.readString(';'), nullptr);
}

TEST(TransMsgTest, WritingAfterAPartialReadKeepsTheCursor)
{
    TransMsg message;
    message.writeWord(7);
    message.writeByte(9);
    EXPECT_EQ(message.readWord(), 7);
    // Grow the storage well past its first size.
    std::string big(100000, 'x');
    message.writeData(big.data(), static_cast<int>(big.size()));
    // The unread 9 and the 100000 new bytes; the two bytes of the word are already behind the
    // cursor, which has to keep its place while the storage grows.
    EXPECT_EQ(message.remainSize(), 100001);
    EXPECT_EQ(message.readByte(), 9);
    EXPECT_EQ(*message.remainData(), 'x');
}

TEST(TransMsgTest, BstrLongerThanItsCountCanHoldIsCut)
{
    const std::string text(70000, 'z');
    TransMsg message;
    message.writeBSTR(text);
    message.writeByte(0x55);
    // The two-byte count holds at most 65535, so 4465 of the 70000 bytes are dropped. The 0x55
    // behind it shows that count and stored text agree: if they did not, the last read would land
    // inside the text.
    EXPECT_EQ(message.dataSize(), 2 + 65535 + 1);
    EXPECT_EQ(message.readStringByBSTR(), text.substr(0, 65535));
    EXPECT_EQ(message.readByte(), 0x55);
}

} // namespace
