/*
 * Tests two C-style arrays that are handled through free functions and expose their num, max and
 * arr fields. The first retains what it stores, so its tests follow reference counts on three
 * tracked objects as well as order and growth. The second stores bare pointer values, and its
 * tests fill it with integers cast to pointers. They also grow by different rules: the first
 * doubles when space runs out, while the second grows one insertion earlier.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/KtArray.h"
#include "base/KtCArray.h"
#include "support/TrackedRef.h"

using namespace kite;
using kite::test::TrackedRef;

namespace {

class KtArrayTest : public ::testing::Test
{
protected:
    void SetUp() override { TrackedRef::deaths() = 0; }
    // Frees the array before the fixture gives up its own references. Tests that leave arr null
    // rely on ktArrayFree accepting null.
    void TearDown() override
    {
        ktArrayFree(arr);
        for (TrackedRef* o : {a, b, c})
            o->release();
    }

    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (ssize_t i = 0; i < arr->num; ++i)
            out.push_back(static_cast<TrackedRef*>(arr->arr[i])->id);
        return out;
    }
    // Appends a, b and c through the resizing call, so it works with an array that starts with too
    // few slots.
    void fill()
    {
        for (TrackedRef* o : {a, b, c})
            ktArrayAppendObjectWithResize(arr, o);
    }

    TrackedRef* a = new TrackedRef(1);
    TrackedRef* b = new TrackedRef(2);
    TrackedRef* c = new TrackedRef(3);
    // The array that ids, fill and TearDown work on. A test that makes further arrays has to free
    // them itself.
    _ktArray* arr = nullptr;
};

TEST_F(KtArrayTest, NewGivesAskedCapacityOrSevenZeroFilled)
{
    arr = ktArrayNew(0);
    ASSERT_NE(arr, nullptr);
    EXPECT_EQ(arr->num, 0);
    EXPECT_EQ(arr->max, 7);
    for (ssize_t i = 0; i < arr->max; ++i)
        EXPECT_EQ(arr->arr[i], nullptr);
    _ktArray* five = ktArrayNew(5);
    EXPECT_EQ(five->max, 5);
    // Freeing also sets the caller's pointer to null, which makes the second call below a call on
    // null.
    ktArrayFree(five);
    EXPECT_EQ(five, nullptr);
    ktArrayFree(five); // freeing null is harmless
}

TEST_F(KtArrayTest, CapacityOnlyDoubles)
{
    arr = ktArrayNew(0);
    std::vector<TrackedRef*> extra;
    for (int i = 0; i < 8; ++i) {
        extra.push_back(new TrackedRef(10 + i));
        ktArrayAppendObjectWithResize(arr, extra.back());
        EXPECT_EQ(arr->max, i < 7 ? 7 : 14) << "after object " << i + 1;
    }
    ktArrayEnsureExtraCapacity(arr, 6); // 8 + 6 fits in 14
    EXPECT_EQ(arr->max, 14);
    ktArrayEnsureExtraCapacity(arr, 40); // 14 -> 28 -> 56
    EXPECT_EQ(arr->max, 56);
    ktArrayDoubleCapacity(arr);
    EXPECT_EQ(arr->max, 112);
    EXPECT_EQ(arr->num, 8);
    // Now the array is the only owner. Nothing may die yet, and emptying the array must then
    // destroy all eight.
    for (TrackedRef* o : extra)
        o->release();
    EXPECT_EQ(TrackedRef::deaths(), 0);
    ktArrayRemoveAllObjects(arr);
    EXPECT_EQ(TrackedRef::deaths(), 8);
}

TEST_F(KtArrayTest, Shrink)
{
    struct
    {
        ssize_t capacity;
        int objects;
        // The expected capacity is the object count, but at least 1. In the last row, a request
        // for 0 gives seven slots, which shrink to 2.
        ssize_t maxAfter;
    } cases[] = {{7, 0, 1}, {1, 0, 1}, {7, 3, 3}, {3, 3, 3}, {0, 2, 2}};
    for (const auto& k : cases) {
        _ktArray* x = ktArrayNew(k.capacity);
        TrackedRef* objects[] = {a, b, c};
        // This append is the variant without a resize, so the rows must not hold more objects than
        // slots.
        for (int i = 0; i < k.objects; ++i)
            ktArrayAppendObject(x, objects[i]);
        ktArrayShrink(x);
        EXPECT_EQ(x->max, k.maxAfter) << "capacity " << k.capacity << ", objects " << k.objects;
        EXPECT_EQ(x->num, k.objects);
        for (int i = 0; i < k.objects; ++i)
            EXPECT_EQ(x->arr[i], objects[i]);
        ktArrayFree(x);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

TEST_F(KtArrayTest, AppendRetainsAndFreeReleases)
{
    arr = ktArrayNew(2);
    fill();
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3}));
    // The third object did not fit into two slots, so the capacity doubled to 4.
    EXPECT_EQ(arr->max, 4);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(ktArrayGetIndexOfObject(arr, c), 2);
    EXPECT_TRUE(ktArrayContainsObject(arr, b));
    ktArrayFree(arr);
    EXPECT_EQ(arr, nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(c->getReferenceCount(), 1u);
}

TEST_F(KtArrayTest, RemoveAllReleasesLastFirstWithCountAlreadyLowered)
{
    arr = ktArrayNew(0);
    std::vector<int> order;
    std::vector<ssize_t> numSeen;
    for (int id : {4, 5, 6}) {
        auto* o = new TrackedRef(id, &order);
        // Runs while the object is being destroyed and reads the count the array shows at that
        // moment. It refers to local variables, so the objects have to die within this test.
        o->onDeath = [&] { numSeen.push_back(arr->num); };
        ktArrayAppendObject(arr, o);
        o->release();
    }
    ktArrayRemoveAllObjects(arr);
    EXPECT_EQ(order, (std::vector<int>{6, 5, 4}));
    // The count drops before each release: the first of three objects to die already sees 2. Code
    // that runs in a destructor therefore never finds the dying object within the array's count.
    EXPECT_EQ(numSeen, (std::vector<ssize_t>{2, 1, 0}));
    EXPECT_EQ(arr->num, 0);
    EXPECT_EQ(arr->max, 7);
}

TEST_F(KtArrayTest, FastRemoveMovesLastIntoTheHole)
{
    arr = ktArrayNew(0);
    fill();
    // The last object, 3, moves into slot 0, so 1, 2, 3 becomes 3, 2. Order is given up to avoid
    // shifting.
    ktArrayFastRemoveObjectAtIndex(arr, 0);
    EXPECT_EQ(ids(), (std::vector<int>{3, 2}));
    EXPECT_EQ(a->getReferenceCount(), 1u);

    ktArrayFastRemoveObject(arr, a); // absent
    EXPECT_EQ(ids(), (std::vector<int>{3, 2}));
    ktArrayFastRemoveObject(arr, b);
    EXPECT_EQ(ids(), (std::vector<int>{3}));
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST_F(KtArrayTest, RemoveKeepsOrderAndHonoursReleaseFlag)
{
    arr = ktArrayNew(0);
    fill();
    ktArrayAppendObject(arr, a); // a b c a
    ktArrayRemoveObjectAtIndex(arr, 1, false);
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 1}));
    EXPECT_EQ(b->getReferenceCount(), 2u); // not released: the caller took it over
    // Pays back the reference that the removal left with the caller; without it b would outlive
    // TearDown.
    b->release();

    ktArrayRemoveObject(arr, a, true); // first occurrence only
    EXPECT_EQ(ids(), (std::vector<int>{3, 1}));
    // One reference is the fixture's, the other belongs to the occurrence still in the array.
    EXPECT_EQ(a->getReferenceCount(), 2u);
    ktArrayRemoveObject(arr, b, true); // absent
    EXPECT_EQ(ids(), (std::vector<int>{3, 1}));
    ktArrayRemoveObjectAtIndex(arr, 1);
    EXPECT_EQ(ids(), (std::vector<int>{3}));
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

TEST_F(KtArrayTest, InsertShiftsAndGrows)
{
    arr = ktArrayNew(2);
    ktArrayAppendObject(arr, a);
    ktArrayAppendObject(arr, b);
    // Both slots are taken, so the insertion first doubles the capacity to 4 and then shifts b to
    // make room.
    ktArrayInsertObjectAtIndex(arr, c, 1);
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(arr->max, 4);
    EXPECT_EQ(c->getReferenceCount(), 2u);
    ktArrayInsertObjectAtIndex(arr, c, 3); // at the end
    EXPECT_EQ(ids(), (std::vector<int>{1, 3, 2, 3}));

    // A swap only exchanges two slots, so the counts stay put: a has the fixture and one slot, c
    // the fixture and two slots.
    ktArraySwapObjectsAtIndexes(arr, 0, 3);
    EXPECT_EQ(ids(), (std::vector<int>{3, 3, 2, 1}));
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(c->getReferenceCount(), 3u);
}

TEST_F(KtArrayTest, AppendAndRemoveArrays)
{
    arr = ktArrayNew(1);
    ktArrayAppendObject(arr, a);
    _ktArray* plus = ktArrayNew(0);
    ktArrayAppendObject(plus, b);
    ktArrayAppendObject(plus, c);
    ktArrayAppendObject(plus, b);
    // One object plus three needs four slots: 1 doubles to 2, then to 4.
    ktArrayAppendArrayWithResize(arr, plus);
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 2}));
    EXPECT_EQ(arr->max, 4);
    // One reference from the fixture, two from plus and two from arr.
    EXPECT_EQ(b->getReferenceCount(), 5u);

    ktArrayAppendArrayWithResize(arr, arr); // itself: one pass
    EXPECT_EQ(ids(), (std::vector<int>{1, 2, 3, 2, 1, 2, 3, 2}));
    EXPECT_EQ(arr->max, 8);

    _ktArray* minus = ktArrayNew(0);
    ktArrayAppendObject(minus, b);
    ktArrayAppendObject(minus, a);
    // Works through minus in order: the first 2 goes, then the first 1, and later occurrences
    // stay.
    ktArrayRemoveArray(arr, minus); // one occurrence per listed object
    EXPECT_EQ(ids(), (std::vector<int>{3, 2, 1, 2, 3, 2}));
    ktArrayFree(minus);
    ktArrayFree(plus);
    // With both helper arrays freed, each count is one for the fixture plus the slots left in arr:
    // one for a, three for b and two for c.
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(b->getReferenceCount(), 4u);
    EXPECT_EQ(c->getReferenceCount(), 3u);
}

// Turns an integer into a pointer value to store. It points at nothing, so it must never be
// dereferenced; this array only keeps and moves such values.
void* slot(intptr_t v)
{
    return reinterpret_cast<void*>(v);
}

// Reads the stored pointers back as integers, the reverse of slot, up to num and not to max.
std::vector<intptr_t> values(const _ktCArray* x)
{
    std::vector<intptr_t> out;
    for (ssize_t i = 0; i < x->num; ++i)
        out.push_back(reinterpret_cast<intptr_t>(x->arr[i]));
    return out;
}

// Growth comes when the insertion would make the count equal to the capacity, so a slot always
// stays free. With num 6 and max 7 the new capacity is (6 + 1) * 2 = 14.
TEST(KtCArrayTest, GrowsToTwiceCountPlusOneWhenTheNextInsertFillsIt)
{
    _ktCArray* x = ktCArrayNew(0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->max, 7);
    for (intptr_t i = 0; i < 6; ++i) {
        ktCArrayInsertValueAtIndex(x, slot(i), x->num);
        EXPECT_EQ(x->max, 7);
    }
    ktCArrayInsertValueAtIndex(x, slot(6), 6); // made with num 6
    EXPECT_EQ(x->max, 14);
    EXPECT_EQ(values(x), (std::vector<intptr_t>{0, 1, 2, 3, 4, 5, 6}));
    ktCArrayFree(x);

    _ktCArray* one = ktCArrayNew(1);
    // Even the first value triggers growth here, since 0 + 1 equals the capacity of 1: it becomes
    // 2, and the next insertion makes it 4.
    ktCArrayInsertValueAtIndex(one, slot(5), 0);
    EXPECT_EQ(one->max, 2);
    ktCArrayInsertValueAtIndex(one, slot(6), 0);
    EXPECT_EQ(one->max, 4);
    EXPECT_EQ(values(one), (std::vector<intptr_t>{6, 5}));
    ktCArrayFree(one);
    ktCArrayFree(nullptr);
}

TEST(KtCArrayTest, InsertAndRemoveShiftLaterValues)
{
    _ktCArray* x = ktCArrayNew(3);
    ktCArrayInsertValueAtIndex(x, slot(10), 0);
    ktCArrayInsertValueAtIndex(x, slot(30), 1);
    // Inserting at index 1 moves 30 up to index 2, and the insertion at 0 below moves all three
    // values.
    ktCArrayInsertValueAtIndex(x, slot(20), 1);
    EXPECT_EQ(values(x), (std::vector<intptr_t>{10, 20, 30}));
    ktCArrayInsertValueAtIndex(x, slot(0), 0);
    EXPECT_EQ(values(x), (std::vector<intptr_t>{0, 10, 20, 30}));
    ktCArrayRemoveValueAtIndex(x, 1);
    EXPECT_EQ(values(x), (std::vector<intptr_t>{0, 20, 30}));
    // Removes the last value, where there is nothing behind it to shift down.
    ktCArrayRemoveValueAtIndex(x, 2);
    EXPECT_EQ(values(x), (std::vector<intptr_t>{0, 20}));
    ktCArrayFree(x);
}

} // namespace
