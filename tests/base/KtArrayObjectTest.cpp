/*
 * Tests the reference-counted object array by its contents, its capacity and the reference counts
 * of what it holds. The fixture owns one reference to each of five numbered objects, so a count
 * above one shows how many other holders there are. Arrays are built from id lists with make and
 * read back with ids, which lets a test compare plain integers. Single edits run as a parameter
 * table with one shared check, and the remaining tests cover capacity, lookup, equality, release
 * order and cloning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/KtArrayObject.h"
#include "base/KtInteger.h"
#include "base/KtString.h"
#include "support/TrackedRef.h"

using namespace kite;
using kite::test::TrackedRef;

namespace {

class KtArrayObjectTest : public ::testing::Test
{
protected:
    // Gives every test objects 1 to 5 with a count of one each. The death counter is shared by all
    // tracked objects and has to be reset before each test.
    void SetUp() override
    {
        TrackedRef::deaths() = 0;
        for (int id = 1; id <= 5; ++id)
            objects.push_back(new TrackedRef(id));
    }
    // Gives up only the fixture's own references. Arrays still in the pool keep theirs until the
    // pool member is destroyed after this, so an object may outlive this loop.
    void TearDown() override
    {
        for (TrackedRef* o : objects)
            o->release();
    }

public:
    // Ids start at 1 while the vector starts at 0, so obj(1) is objects[0]. The id must lie
    // between 1 and 5.
    TrackedRef* obj(int id) { return objects[static_cast<size_t>(id - 1)]; }

    // An autoreleased array holding the objects with the given ids (0 for a null slot).
    __Array* make(const std::vector<int>& ids)
    {
        __Array* array = __Array::create();
        for (int id : ids)
            array->addObject(id ? obj(id) : nullptr);
        return array;
    }

    // The inverse of make, with 0 for a null slot. The cast is unchecked, so use it only on arrays
    // that hold nothing but TrackedRef objects.
    static std::vector<int> ids(const __Array* array)
    {
        std::vector<int> out;
        for (ssize_t i = 0; i < array->count(); ++i) {
            auto* o = static_cast<TrackedRef*>(array->getObjectAtIndex(i));
            out.push_back(o ? o->id : 0);
        }
        return out;
    }

protected:
    std::vector<TrackedRef*> objects;
    // Declared after objects and therefore destroyed before it.
    AutoreleasePool pool{"KtArrayObjectTest"};
};

TEST_F(KtArrayObjectTest, CreatorsGiveTheirCapacities)
{
    struct Case
    {
        const char* name;
        // A function rather than a ready array, so each array is made inside the loop, just before
        // it is checked.
        std::function<__Array*()> make;
        ssize_t count;
        ssize_t capacity;
    } cases[] = {
        {"create", [] { return __Array::create(); }, 0, 7},
        {"createWithObject", [this] { return __Array::createWithObject(obj(1)); }, 1, 7},
        {"createWithCapacityZero", [] { return __Array::createWithCapacity(0); }, 0, 7},
        {"createWithCapacityThree", [] { return __Array::createWithCapacity(3); }, 0, 3},
        {"createWithCapacityHundred", [] { return __Array::createWithCapacity(100); }, 0, 100},
    };
    // Seven slots are the default, and asking for zero gives the same; other requests are taken
    // literally.
    for (const Case& c : cases) {
        __Array* array = c.make();
        ASSERT_NE(array, nullptr) << c.name;
        EXPECT_EQ(array->count(), c.count) << c.name;
        EXPECT_EQ(array->capacity(), c.capacity) << c.name;
        EXPECT_TRUE(pool.contains(array)) << c.name;
    }
    // One reference is the fixture's and one belongs to the array from createWithObject, which the
    // pool still keeps alive.
    EXPECT_EQ(obj(1)->getReferenceCount(), 2u);
    // A negative capacity or a null source gives no array at all, not an empty one.
    EXPECT_EQ(__Array::createWithCapacity(-1), nullptr);
    EXPECT_EQ(__Array::createWithArray(nullptr), nullptr);
}

TEST_F(KtArrayObjectTest, CapacityDoublesAndShrinksToTheCount)
{
    __Array* array = __Array::create();
    for (int i = 0; i < 8; ++i) {
        array->addObject(obj(1 + i % 5));
        // Seven objects fill the default capacity, and the eighth doubles it to 14.
        EXPECT_EQ(array->capacity(), i < 7 ? 7 : 14) << "after " << i + 1 << " objects";
    }
    __Array* small = __Array::createWithCapacity(2);
    small->addObjectsFromArray(array); // 8 more into 2: 2 -> 4 -> 8
    EXPECT_EQ(small->count(), 8);
    EXPECT_EQ(small->capacity(), 8);

    // Leaves seven objects in 14 slots, so the capacity shrinks to 7 and the order must survive
    // the move.
    array->removeObjectAtIndex(0);
    array->reduceMemoryFootprint();
    EXPECT_EQ(array->capacity(), 7);
    EXPECT_EQ(ids(array), (std::vector<int>{2, 3, 4, 5, 1, 2, 3}));
    array->removeAllObjects();
    array->reduceMemoryFootprint();
    EXPECT_EQ(array->capacity(), 1); // never below one slot
    // The single slot takes the first object; the second doubles the capacity from 1 to 2.
    array->addObject(obj(1));
    array->addObject(obj(2));
    EXPECT_EQ(array->capacity(), 2);
}

// One row of the edit table: build an array from start, run edit on it, then compare ids and
// reference counts.
struct EditCase
{
    const char* name;
    std::vector<int> start;
    // Receives the fixture as well, because edits need obj and make; that is why those helpers are
    // public.
    std::function<void(__Array*, KtArrayObjectTest*)> edit;
    std::vector<int> expected;
    // Objects removed without being released: the caller now owns one more reference.
    std::vector<int> handedOver;
};

class KtArrayObjectEditTest : public KtArrayObjectTest, public ::testing::WithParamInterface<EditCase>
{
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs one table row and checks contents and ownership together, so an edit that gives the right
// order but leaks or over-releases an object still fails.
TEST_P(KtArrayObjectEditTest, EditsKeepOrderAndCounts)
{
    const EditCase& c = GetParam();
    __Array* array = make(c.start);
    c.edit(array, this);
    EXPECT_EQ(ids(array), c.expected);
    for (int id = 1; id <= 5; ++id) {
        const auto held = std::count(c.expected.begin(), c.expected.end(), id);
        const auto handed = std::count(c.handedOver.begin(), c.handedOver.end(), id);
        // The expected count is the fixture's reference, plus one for each slot holding the
        // object, plus one if it was handed over. In ReplaceWithoutRelease, object 2 has 1 + 0 + 1
        // = 2 and object 4 has 1 + 1 + 0 = 2.
        EXPECT_EQ(obj(id)->getReferenceCount(), static_cast<unsigned>(1 + held + handed)) << "object " << id;
    }
    // Drops the references the edit left to its caller. The fixture still owns one of each object,
    // so no death may have been counted.
    for (int id : c.handedOver)
        obj(id)->release();
    EXPECT_EQ(TrackedRef::deaths(), 0);
}

using A = __Array*;
using T = KtArrayObjectTest*;

// The last argument turns each row's name into part of the test name, so names must be unique and
// contain only letters, digits and underscores. Positions outside the array leave it unchanged, as
// do objects that are not in it. The fast removals fill the gap with the last object, so {1, 2, 3,
// 4} without its first becomes {4, 2, 3}.
INSTANTIATE_TEST_SUITE_P(
    Edits, KtArrayObjectEditTest,
    ::testing::Values(
        EditCase{"Add", {1, 2, 3}, [](A a, T t) { a->addObject(t->obj(4)); }, {1, 2, 3, 4}, {}},
        EditCase{"AddTwiceHoldsTwice", {1}, [](A a, T t) { a->addObject(t->obj(1)); }, {1, 1}, {}},
        EditCase{"AddFromArray",
                 {1, 2},
                 [](A a, T t) {
                     __Array* other = t->make({3, 4});
                     a->addObjectsFromArray(other);
                     other->removeAllObjects(); // count only what a holds
                 },
                 {1, 2, 3, 4},
                 {}},
        EditCase{"AddFromItself", {1, 2}, [](A a, T) { a->addObjectsFromArray(a); }, {1, 2, 1, 2}, {}},
        EditCase{"InsertAtFront", {1, 2, 3}, [](A a, T t) { a->insertObject(t->obj(4), 0); }, {4, 1, 2, 3}, {}},
        EditCase{"InsertAtCountAppends", {1, 2, 3}, [](A a, T t) { a->insertObject(t->obj(4), 3); }, {1, 2, 3, 4}, {}},
        EditCase{"InsertPastCountIgnored", {1, 2, 3}, [](A a, T t) { a->insertObject(t->obj(4), 4); }, {1, 2, 3}, {}},
        EditCase{"InsertNegativeIgnored", {1, 2, 3}, [](A a, T t) { a->insertObject(t->obj(4), -1); }, {1, 2, 3}, {}},
        EditCase{"RemoveFirstOccurrence", {1, 2, 1}, [](A a, T t) { a->removeObject(t->obj(1)); }, {2, 1}, {}},
        EditCase{"RemoveWithoutRelease", {1, 2, 3}, [](A a, T t) { a->removeObject(t->obj(2), false); }, {1, 3}, {2}},
        EditCase{"RemoveAbsent", {1, 2, 3}, [](A a, T t) { a->removeObject(t->obj(4)); }, {1, 2, 3}, {}},
        EditCase{"RemoveAtIndex", {1, 2, 3}, [](A a, T) { a->removeObjectAtIndex(0); }, {2, 3}, {}},
        EditCase{
            "RemoveAtIndexWithoutRelease", {1, 2, 3}, [](A a, T) { a->removeObjectAtIndex(1, false); }, {1, 3}, {2}},
        EditCase{"RemoveAtIndexOutOfRange", {1, 2, 3}, [](A a, T) { a->removeObjectAtIndex(3); }, {1, 2, 3}, {}},
        EditCase{"RemoveLast", {1, 2, 3}, [](A a, T) { a->removeLastObject(); }, {1, 2}, {}},
        EditCase{"RemoveLastWithoutRelease", {1, 2, 3}, [](A a, T) { a->removeLastObject(false); }, {1, 2}, {3}},
        EditCase{"RemoveLastOfEmpty", {}, [](A a, T) { a->removeLastObject(); }, {}, {}},
        EditCase{"RemoveInArray",
                 {1, 2, 1, 3},
                 [](A a, T t) {
                     // Each listed object removes one occurrence: the first 1 goes, the second
                     // stays, and the absent 4 changes nothing. The helper array lives on in the
                     // pool, so it is emptied to keep its references out of the count.
                     __Array* other = t->make({1, 4});
                     a->removeObjectsInArray(other);
                     other->removeAllObjects();
                 },
                 {2, 1, 3},
                 {}},
        EditCase{"RemoveAll", {1, 2, 3, 1}, [](A a, T) { a->removeAllObjects(); }, {}, {}},
        EditCase{"FastRemoveAtIndex", {1, 2, 3, 4}, [](A a, T) { a->fastRemoveObjectAtIndex(0); }, {4, 2, 3}, {}},
        EditCase{"FastRemoveLast", {1, 2, 3}, [](A a, T) { a->fastRemoveObjectAtIndex(2); }, {1, 2}, {}},
        EditCase{"FastRemoveOutOfRange", {1, 2}, [](A a, T) { a->fastRemoveObjectAtIndex(2); }, {1, 2}, {}},
        EditCase{"FastRemoveObject", {1, 2, 3, 4}, [](A a, T t) { a->fastRemoveObject(t->obj(2)); }, {1, 4, 3}, {}},
        EditCase{"FastRemoveAbsent", {1, 2}, [](A a, T t) { a->fastRemoveObject(t->obj(3)); }, {1, 2}, {}},
        EditCase{"Exchange", {1, 2, 3}, [](A a, T t) { a->exchangeObject(t->obj(1), t->obj(3)); }, {3, 2, 1}, {}},
        EditCase{"ExchangeFirstOccurrences",
                 {1, 2, 1, 2},
                 [](A a, T t) { a->exchangeObject(t->obj(2), t->obj(1)); },
                 {2, 1, 1, 2},
                 {}},
        EditCase{
            "ExchangeWithAbsent", {1, 2, 3}, [](A a, T t) { a->exchangeObject(t->obj(1), t->obj(4)); }, {1, 2, 3}, {}},
        EditCase{"ExchangeAtIndex", {1, 2, 3}, [](A a, T) { a->exchangeObjectAtIndex(0, 2); }, {3, 2, 1}, {}},
        EditCase{"ExchangeAtIndexOutOfRange", {1, 2, 3}, [](A a, T) { a->exchangeObjectAtIndex(0, 3); }, {1, 2, 3}, {}},
        EditCase{"Replace", {1, 2, 3}, [](A a, T t) { a->replaceObjectAtIndex(1, t->obj(4)); }, {1, 4, 3}, {}},
        EditCase{"ReplaceWithoutRelease",
                 {1, 2, 3},
                 [](A a, T t) { a->replaceObjectAtIndex(1, t->obj(4), false); },
                 {1, 4, 3},
                 {2}},
        EditCase{
            "ReplaceWithItself", {1, 2, 3}, [](A a, T t) { a->replaceObjectAtIndex(1, t->obj(2)); }, {1, 2, 3}, {}},
        EditCase{
            "ReplaceAtCountIgnored", {1, 2, 3}, [](A a, T t) { a->replaceObjectAtIndex(3, t->obj(4)); }, {1, 2, 3}, {}},
        EditCase{"ReverseFive", {1, 2, 3, 4, 5}, [](A a, T) { a->reverseObjects(); }, {5, 4, 3, 2, 1}, {}},
        EditCase{"ReverseFour", {1, 2, 3, 4}, [](A a, T) { a->reverseObjects(); }, {4, 3, 2, 1}, {}},
        EditCase{"ReverseOne", {1}, [](A a, T) { a->reverseObjects(); }, {1}, {}},
        EditCase{"ReverseEmpty", {}, [](A a, T) { a->reverseObjects(); }, {}, {}}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(KtArrayObjectTest, LookupsAndIndexAccess)
{
    __Array* array = make({1, 2, 1});
    // With duplicates, the index of the first occurrence is returned.
    EXPECT_EQ(array->getIndexOfObject(obj(1)), 0);
    EXPECT_EQ(array->getIndexOfObject(obj(2)), 1);
    EXPECT_EQ(array->getIndexOfObject(obj(3)), -1);
    EXPECT_TRUE(array->containsObject(obj(2)));
    EXPECT_FALSE(array->containsObject(obj(3)));
    EXPECT_EQ(array->getObjectAtIndex(2), obj(1));
    // An index equal to the count, or a negative one, yields null.
    EXPECT_EQ(array->getObjectAtIndex(3), nullptr);
    EXPECT_EQ(array->getObjectAtIndex(-1), nullptr);
    EXPECT_EQ(array->getLastObject(), obj(1));
    EXPECT_EQ(__Array::create()->getLastObject(), nullptr);
}

// Both arrays are built from the same five fixture objects, so equal ids mean equal pointers; the
// contents of the objects play no part.
TEST_F(KtArrayObjectTest, IsEqualToArrayComparesPointersAndCounts)
{
    struct Case
    {
        std::vector<int> self;
        std::vector<int> other;
        bool equal;
    } cases[] = {
        {{1, 2}, {1, 2}, true},
        {{}, {}, true},
        {{1, 2}, {2, 1}, false},
        {{1, 2, 3}, {1, 2}, false},
        // A shorter array is not equal to a longer one that starts the same way.
        {{1, 2}, {1, 2, 3}, false},
        {{}, {1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(make(c.self)->isEqualToArray(make(c.other)), c.equal)
            << ::testing::PrintToString(c.self) << " vs " << ::testing::PrintToString(c.other);
    }
    __Array* array = make({1});
    EXPECT_TRUE(array->isEqualToArray(array));
    EXPECT_FALSE(array->isEqualToArray(nullptr));
}

TEST_F(KtArrayObjectTest, RandomObjectIsAlwaysAnElement)
{
    EXPECT_EQ(__Array::create()->getRandomObject(), nullptr);
    __Array* array = make({1, 2, 3});
    // A fixed seed makes std::rand repeat its sequence from run to run.
    std::srand(7);
    std::set<Ref*> seen;
    // If the three objects are equally likely, the chance that 300 draws miss one of them is below
    // 1e-50, so the check for three distinct picks does not fail by bad luck.
    for (int i = 0; i < 300; ++i) {
        Ref* picked = array->getRandomObject();
        ASSERT_TRUE(array->containsObject(picked));
        seen.insert(picked);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(KtArrayObjectTest, RemoveAllReleasesLastToFirst)
{
    // The tracked objects write their id here when they die, so they must die before this local
    // vector does; removeAllObjects sees to that.
    std::vector<int> log;
    __Array* array = __Array::create();
    for (int id : {7, 8, 9}) {
        auto* held = new TrackedRef(id, &log);
        array->addObject(held);
        held->release(); // the array keeps the only reference
    }
    array->removeAllObjects();
    EXPECT_EQ(log, (std::vector<int>{9, 8, 7}));
}

TEST_F(KtArrayObjectTest, DestructorReleasesEveryObject)
{
    make({1, 2, 2});
    // The fixture holds one reference and the two slots with object 2 hold one each.
    EXPECT_EQ(obj(2)->getReferenceCount(), 3u);
    // No other reference to the array was kept, so clearing the pool destroys it, and its
    // destructor must release every slot, duplicates included.
    pool.clear(); // the array's last owner
    EXPECT_EQ(obj(1)->getReferenceCount(), 1u);
    EXPECT_EQ(obj(2)->getReferenceCount(), 1u);
}

// Mixes clonable objects with a node, a null slot and a tracked object. The last three are skipped
// without leaving gaps, so the five slots of the source become two in the copy.
TEST_F(KtArrayObjectTest, CloneKeepsOnlyClonableObjects)
{
    __String* text = __String::create("x");
    __Array* array = __Array::create();
    array->addObject(text);
    array->addObject(Node::create());
    array->addObject(__Integer::create(5));
    array->addObject(nullptr);
    array->addObject(obj(1));

    for (__Array* copy : {array->clone(), __Array::createWithArray(array)}) {
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(pool.contains(copy));
        // Capacity follows the source's count of five, not the two objects that were actually
        // copied.
        EXPECT_EQ(copy->capacity(), 5);
        ASSERT_EQ(copy->count(), 2);
        auto* copiedText = dynamic_cast<__String*>(copy->getObjectAtIndex(0));
        ASSERT_NE(copiedText, nullptr);
        // A different address with equal text shows that the element was cloned, not shared.
        EXPECT_NE(copiedText, text);
        EXPECT_EQ(copiedText->_string, "x");
        EXPECT_EQ(copiedText->getReferenceCount(), 2u); // the pool's and the copy's
        auto* copiedNumber = dynamic_cast<__Integer*>(copy->getObjectAtIndex(1));
        ASSERT_NE(copiedNumber, nullptr);
        EXPECT_EQ(copiedNumber->getValue(), 5);
    }
    EXPECT_EQ(array->count(), 5);
    // The fixture and the source array hold these two references; neither copy retained the
    // object.
    EXPECT_EQ(obj(1)->getReferenceCount(), 2u);

    __Array* emptyCopy = __Array::create()->clone();
    EXPECT_EQ(emptyCopy->count(), 0);
    // Copying an empty array gives one slot, not the default seven that createWithCapacity(0)
    // gives.
    EXPECT_EQ(emptyCopy->capacity(), 1);
}

} // namespace
