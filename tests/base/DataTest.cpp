/*
 * Checks who owns the bytes in a Data buffer through each way of filling, moving and emptying it.
 * Copying makes a separate block, while moving and fastSet() pass on the very same pointer, so the
 * tests compare addresses as well as contents. Small helpers build a filled buffer and read it
 * back as a string. Self-copy, self-move and adopting a block already held get their own checks,
 * because there the old and the new bytes are the same memory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "base/Data.h"

using kite::Data;

namespace {

static_assert(!std::is_copy_assignable<Data>::value, "copies go through the constructor or copy()");
// Standard containers such as std::vector move their elements when growing only if the move
// constructor cannot throw; a copyable type would otherwise be copied.
static_assert(std::is_nothrow_move_assignable<Data>::value && std::is_nothrow_move_constructible<Data>::value,
              "moves only hand over the pointer");

// The block has no terminating zero, and the caller owns it until fastSet() takes it over.
unsigned char* mallocBytes(const char* text)
{
    size_t n = std::strlen(text);
    auto* block = static_cast<unsigned char*>(std::malloc(n));
    std::memcpy(block, text, n);
    return block;
}

// Builds the string from the stored size, since the bytes need not end in a zero; a null pointer
// gives an empty string.
std::string contents(const Data& d)
{
    return d.getBytes() ? std::string(reinterpret_cast<const char*>(d.getBytes()), static_cast<size_t>(d.getSize()))
                        : std::string();
}

Data holding(const char* text)
{
    Data d;
    d.copy(reinterpret_cast<const unsigned char*>(text), static_cast<ssize_t>(std::strlen(text)));
    return d;
}

TEST(DataTest, EmptyStatesAndSharedNull)
{
    Data d;
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getBytes(), nullptr);
    EXPECT_EQ(d.getSize(), 0);
    EXPECT_TRUE(Data::Null.isNull());
    Data fromNull(Data::Null);
    EXPECT_TRUE(fromNull.isNull());
    EXPECT_EQ(fromNull.getBytes(), nullptr);
}

struct EmptyCopyCase
{
    // Also becomes part of the test's name, so it may hold only letters and digits.
    const char* name;
    bool withPointer;
    ssize_t size;
};

class DataEmptyCopy : public ::testing::TestWithParam<EmptyCopyCase>
{
};

// Whatever the pointer, copy() of no bytes leaves the buffer empty and frees what it held.
TEST_P(DataEmptyCopy, LeavesBufferEmpty)
{
    const EmptyCopyCase& c = GetParam();
    static const unsigned char source[] = {1, 2, 3, 4};
    Data d = holding("old bytes");
    // With a null pointer and size 4 there is nothing to read, so the size alone must not lead to
    // a copy.
    d.copy(c.withPointer ? source : nullptr, c.size);
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getBytes(), nullptr);
    EXPECT_EQ(d.getSize(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataEmptyCopy,
                         ::testing::Values(EmptyCopyCase{"ZeroSize", true, 0}, EmptyCopyCase{"NegativeSize", true, -3},
                                           EmptyCopyCase{"NullZero", false, 0},
                                           EmptyCopyCase{"NullWithSize", false, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataTest, CopyMakesIndependentBlock)
{
    Data original = holding("abc");
    Data copy(original);
    ASSERT_NE(copy.getBytes(), nullptr);
    EXPECT_NE(copy.getBytes(), original.getBytes());
    EXPECT_EQ(contents(copy), "abc");
    // Writing through one buffer and reading the other shows that the two share no memory.
    original.getBytes()[0] = 'x';
    EXPECT_EQ(contents(copy), "abc");
    EXPECT_EQ(contents(original), "xbc");
}

TEST(DataTest, CopyReplacesHeldBytes)
{
    Data d = holding("first");
    static const unsigned char second[] = {'s', 'e', 'c'};
    d.copy(second, 3);
    EXPECT_EQ(contents(d), "sec");
    EXPECT_NE(d.getBytes(), second);
}

TEST(DataTest, CopyFromOwnBytesKeepsThem)
{
    Data d = holding("self");
    // The source is the buffer's own block, so it must not be freed before its bytes have been
    // copied.
    d.copy(d.getBytes(), d.getSize());
    EXPECT_EQ(contents(d), "self");
    // The source now starts inside the block: skipping the "s" of "self" and taking two bytes
    // gives "el".
    d.copy(d.getBytes() + 1, 2);
    EXPECT_EQ(contents(d), "el");
}

TEST(DataTest, MoveConstructionTakesTheBlock)
{
    Data source = holding("move me");
    unsigned char* block = source.getBytes();
    Data target(std::move(source));
    // The same address proves that the block was handed over and not copied. The source must then
    // be empty, or both objects would own it.
    EXPECT_EQ(target.getBytes(), block);
    EXPECT_EQ(target.getSize(), 7);
    EXPECT_TRUE(source.isNull());
    EXPECT_EQ(source.getBytes(), nullptr);
    EXPECT_EQ(source.getSize(), 0);
}

TEST(DataTest, MoveAssignmentFreesOwnBytesAndEmptiesSource)
{
    Data target = holding("old");
    Data source = holding("new!");
    unsigned char* block = source.getBytes();
    target = std::move(source); // the old block must not leak (the sanitizer build checks)
    EXPECT_EQ(target.getBytes(), block);
    EXPECT_EQ(contents(target), "new!");
    EXPECT_TRUE(source.isNull());

    Data& alias = target;
    // A self-move through a reference. Freeing the target's bytes first, or emptying the source
    // last, would lose the content here.
    target = std::move(alias);
    EXPECT_EQ(target.getBytes(), block);
    EXPECT_EQ(contents(target), "new!");
}

TEST(DataTest, FastSetAdoptsWithoutCopying)
{
    Data d = holding("previous");
    unsigned char* block = mallocBytes("adopted");
    d.fastSet(block, 7);
    EXPECT_EQ(d.getBytes(), block);
    EXPECT_EQ(contents(d), "adopted");

    // Adopting the block it already owns must keep it alive.
    d.fastSet(block, 3);
    EXPECT_EQ(d.getBytes(), block);
    EXPECT_EQ(contents(d), "ado");
}

TEST(DataTest, ClearFreesAndEmpties)
{
    Data d = holding("bytes");
    d.clear();
    EXPECT_TRUE(d.isNull());
    EXPECT_EQ(d.getBytes(), nullptr);
    EXPECT_EQ(d.getSize(), 0);
    // Clearing an empty buffer is allowed and leaves it empty.
    d.clear();
    EXPECT_TRUE(d.isNull());
}

TEST(DataTest, BytesWithZeroSizeCountAsNull)
{
    Data d;
    d.fastSet(mallocBytes("x"), 0);
    // The size decides here: the buffer counts as null although it holds a block, so isNull() does
    // not tell callers that getBytes() is null.
    EXPECT_TRUE(d.isNull());
    EXPECT_NE(d.getBytes(), nullptr);
}

} // namespace
