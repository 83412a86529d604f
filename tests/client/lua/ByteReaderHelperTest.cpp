/*
 * Checks a byte reader that moves a cursor through a block of memory, and a search for an e-mail
 * address in a text. Each successful begin call puts a new reader on top of a stack, reads and
 * moves act on the top one, and an end call returns to the reader below with its cursor where it
 * was. Number reads that do not fit give 0 and leave the cursor alone, while text reads are cut at
 * the end of the block.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/ByteReaderHelper.h"
#include "lua/EmailAddress.h"

namespace {

const unsigned char kFive[] = {0x01, 0x02, 0x03, 0x04, 0x05};

TEST(ByteReaderHelperTest, FixedWidthReadsAreLittleEndianAndStopShort)
{
    ByteReaderHelper reader;
    // The cast chooses the overload for raw memory; a plain char pointer would choose the one for
    // text.
    ASSERT_TRUE(reader.readByteBegin(static_cast<const void*>(kFive), 5));
    // The low byte comes first: 0x01 + 0x02 * 256 = 513.
    EXPECT_EQ(reader.readWordByte(), 513);
    EXPECT_EQ(reader.readOneByte(), 3);
    EXPECT_EQ(reader.leftBytes(), 2);
    EXPECT_EQ(reader.haveReadLength(), 3);
    // Two bytes left: a 4-byte read gives 0 and moves nothing.
    EXPECT_EQ(reader.readIntByte(), 0);
    EXPECT_EQ(reader.readDWordByte(), 0u);
    EXPECT_EQ(reader.leftBytes(), 2);
    // The refused reads left the cursor at 3, so this takes 0x04 and 0x05, giving 0x0504, and uses
    // up the block.
    EXPECT_EQ(reader.readShortByte(), 0x0504);
    EXPECT_EQ(reader.readOneByte(), 0);
    EXPECT_EQ(reader.readCharByte(), 0);
    EXPECT_EQ(reader.haveReadLength(), 5);

    // Split as read below: FF, FE FF, FF FF, 80, 00 80 and FF FF FF FF, twelve bytes in all. The
    // signed reads must extend the sign, so 00 80 becomes -32768, while the word read keeps FE FF
    // as 0xFFFE.
    const unsigned char negative[] = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(reader.readByteBegin(static_cast<const void*>(negative), sizeof negative));
    EXPECT_EQ(reader.readCharByte(), -1);
    EXPECT_EQ(reader.readWordByte(), 0xFFFE);
    EXPECT_EQ(reader.readShortByte(), -1);
    EXPECT_EQ(reader.readCharByte(), -128);
    EXPECT_EQ(reader.readShortByte(), -32768);
    EXPECT_EQ(reader.readDWordByte(), 0xFFFFFFFFu);
    EXPECT_EQ(reader.leftBytes(), 0);
}

TEST(ByteReaderHelperTest, ReadsNeverLeaveTheBlockTheyBeganOn)
{
    // The block is the first three bytes; the bytes after it must never be seen.
    const char bytes[] = {'a', 'b', 'c', 'X', 'Y', 0};
    ByteReaderHelper reader;
    ASSERT_TRUE(reader.readByteBegin(static_cast<const void*>(bytes), 3));
    ASSERT_NE(reader.getCurrentDataPtr(), nullptr);
    // The fourth byte in memory is X, not zero, so the pointer has to lead to text that was ended
    // at the block's length.
    EXPECT_STREQ(reader.getCurrentDataPtr(), "abc");
    EXPECT_EQ(reader.readString(), "abc");
    EXPECT_EQ(reader.leftBytes(), 0);
    EXPECT_EQ(reader.readString(), "");

    reader.advanceLength(-3);
    // The count of 10 is cut to the 3 bytes that are left, and the cursor moves by 3.
    EXPECT_STREQ(reader.readStringByLength(10), "abc");
    EXPECT_EQ(reader.haveReadLength(), 3);
    reader.advanceLength(-1);
    // One byte is left after stepping back, too few for either number, so both reads give 0 and
    // that byte stays unread.
    EXPECT_EQ(reader.readIntByte(), 0);
    EXPECT_EQ(reader.readWordByte(), 0);
    EXPECT_EQ(reader.leftBytes(), 1);

    // A negative size makes an empty block, not one that ends before it starts.
    ASSERT_TRUE(reader.readByteBegin(static_cast<const void*>(bytes), -4));
    EXPECT_EQ(reader.getByteLength(), 0);
    EXPECT_EQ(reader.readOneByte(), 0);
    EXPECT_STREQ(reader.readStringByLength(4), "");
    // An empty block still gives a valid pointer to empty text; a null pointer is what a reader
    // with nothing begun returns.
    ASSERT_NE(reader.getCurrentDataPtr(), nullptr);
    EXPECT_STREQ(reader.getCurrentDataPtr(), "");
}

TEST(ByteReaderHelperTest, TextsEndAtZeroBytesOrTheBlock)
{
    const char bytes[] = {'a', 'b', 0, 'c', 'd', 0};
    ByteReaderHelper reader;
    ASSERT_TRUE(reader.readByteBegin(bytes, 6));
    // The zero byte is consumed along with the text: the cursor goes from 0 to 3, and the next
    // text takes it to 6.
    EXPECT_EQ(reader.readString(), "ab");
    EXPECT_EQ(reader.readString(), "cd");
    EXPECT_EQ(reader.leftBytes(), 0);

    // The counted text stops at its first zero byte but the cursor moves by the whole count.
    const char counted[] = {'a', 0, 'b', 'c', 'd'};
    ASSERT_TRUE(reader.readByteBegin(counted, 5));
    EXPECT_STREQ(reader.readStringByLength(4), "a");
    EXPECT_EQ(reader.haveReadLength(), 4);
    // A negative count gives empty text and does not move the cursor backwards.
    EXPECT_STREQ(reader.readStringByLength(-1), "");
    EXPECT_EQ(reader.haveReadLength(), 4);

    const std::string big(5000, 'z');
    ASSERT_TRUE(reader.readByteBegin(big.c_str(), 5000));
    // One call returns at most 2048 characters, and the cursor moves by that number and not by the
    // 3000 asked for, so a longer text takes several calls.
    EXPECT_EQ(std::string(reader.readStringByLength(3000)), std::string(2048, 'z'));
    EXPECT_EQ(reader.haveReadLength(), 2048);
}

TEST(ByteReaderHelperTest, ATextBlockReadsItsOwnCopy)
{
    ByteReaderHelper reader;
    std::string text("hello");
    ASSERT_TRUE(reader.readByteBegin(text.c_str(), 5));
    // The new text has the same length and overwrites the old one in place; a reader that kept the
    // pointer would return it.
    text.assign("XXXXX");
    EXPECT_EQ(reader.readString(), "hello");
}

TEST(ByteReaderHelperTest, ReadersNestAndEndInTurn)
{
    const unsigned char outer[] = {1, 2, 3, 4, 5, 6};
    const unsigned char inner[] = {9, 8};
    ByteReaderHelper reader;
    EXPECT_FALSE(reader.readByteBegin(static_cast<const void*>(nullptr), 3));
    EXPECT_FALSE(reader.readByteBegin(static_cast<const char*>(nullptr), 3));
    EXPECT_EQ(reader.depth(), 0u);

    ASSERT_TRUE(reader.readByteBegin(static_cast<const void*>(outer), 6));
    EXPECT_EQ(reader.readWordByte(), 0x0201);
    ASSERT_TRUE(reader.readByteBegin(static_cast<const void*>(inner), 2));
    EXPECT_EQ(reader.getByteLength(), 2);
    EXPECT_EQ(reader.readOneByte(), 9);
    // Null data makes no reader: reads go on with the current one.
    EXPECT_FALSE(reader.readByteBegin(static_cast<const void*>(nullptr), 1));
    // The refused begin pushed nothing, so the inner reader goes on at its second byte. A begin
    // that returned false must not be paired with an end call, which would drop the inner reader
    // instead.
    EXPECT_EQ(reader.readOneByte(), 8);
    reader.readByteEnd();
    // The outer cursor is still at 2, where it stood before the inner block began.
    EXPECT_EQ(reader.haveReadLength(), 2);
    EXPECT_EQ(reader.readOneByte(), 3);

    // The cursor goes from 3 to 1. The next move would lead to -4 and is refused as a whole, not
    // cut to 0; then 1 + 5 lands exactly on the end, and one step more changes nothing.
    reader.advanceLength(-2);
    EXPECT_EQ(reader.haveReadLength(), 1);
    reader.advanceLength(-5);
    EXPECT_EQ(reader.haveReadLength(), 1);
    reader.advanceLength(5);
    EXPECT_EQ(reader.leftBytes(), 0);
    reader.advanceLength(1);
    EXPECT_EQ(reader.leftBytes(), 0);

    reader.readByteEnd();
    // Only one reader was left, so this second end finds the stack empty and must leave the depth
    // at 0.
    reader.readByteEnd();
    EXPECT_EQ(reader.depth(), 0u);
    EXPECT_EQ(reader.getByteLength(), 0);
    EXPECT_EQ(reader.leftBytes(), 0);
    EXPECT_EQ(reader.haveReadLength(), 0);
    EXPECT_EQ(reader.getCurrentDataVoidPtr(), nullptr);
    EXPECT_EQ(reader.getCurrentDataPtr(), nullptr);
    EXPECT_EQ(reader.readString(), "");
    EXPECT_EQ(reader.readIntByte(), 0);
    EXPECT_STREQ(reader.readStringByLength(3), "");
    // With no reader there is nothing to move; the call just has to return.
    reader.advanceLength(1);
}

TEST(EmailAddressTest, PatternTable)
{
    struct Case
    {
        // Kept as a string with a length because one case has a zero byte in the middle.
        std::string text;
        bool expected;
    };
    // An address is searched for inside the text, so words around it do no harm. The domain must
    // be in lower case, and its ending needs more than one letter: ".uk" passes and ".u" does not.
    const Case cases[] = {
        {"ann@example.uk", true},
        {"ann.lee.x@example.uk", true},
        {"ann@example.com.cn", true},
        {"ann@example.uk.more.words", true},
        {"write to ann@example.uk today", true},
        {"ann-lee@example.uk", true}, // the match starts after the hyphen
        {"a\\]^_@example.uk", true},  // the bracket's backslash range
        {"ann@example.u", false},
        {"@example.uk", false},
        {"ann@EXAMPLE.UK", false},
        {"ann@-example.uk", false},
        {"ann-@example.uk", false},
        {"", false},
        {std::string("ann\0@example.uk", 15), false}, // the text ends at its zero byte
        {std::string(500, 'a') + "@example.uk", true},
        {"\xff\xfe\xc3@example.uk", false},
        {"\xff\xfe\xc3x@example.uk\x80", true},
        {"\xe4\xbd\xa0@\xe5\xa5\xbd.cn", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isEmailAddress(c.text.data(), c.text.size()), c.expected) << '"' << c.text << '"';
    EXPECT_FALSE(isEmailAddress(nullptr, 5));
}

} // namespace
