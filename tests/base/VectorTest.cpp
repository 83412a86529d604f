/*
 * Checks that kite::Vector, holding pointers to reference-counted objects, keeps one reference per
 * slot through insertion, removal, copying, moving and self-assignment. The fixture holds one
 * reference to each of three objects, so one that fills n slots of a single vector should count n
 * + 1. Contents are compared as lists of ids, ownership as reference counts, and destruction
 * through a death counter that the tests share.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Vector.h"
#include "support/TrackedRef.h"

using kite::Vector;
using kite::test::TrackedRef;

namespace {

// Three live objects owned by the fixture (one reference each) and a death counter.
class VectorTest : public ::testing::Test
{
protected:
    // The counter is static, so it would carry deaths over from an earlier test in the same
    // process.
    void SetUp() override { TrackedRef::deaths() = 0; }
    void TearDown() override
    {
        // The test body's vectors are gone by now, so this drops the last reference if the counts
        // balanced.
        for (TrackedRef* o : {a, b, c})
            o->release();
    }

    static std::vector<int> ids(const Vector<TrackedRef*>& v)
    {
        std::vector<int> out;
        for (TrackedRef* o : v)
            out.push_back(o->id);
        return out;
    }
    static unsigned counts(TrackedRef* o) { return o->getReferenceCount(); }

    TrackedRef* a = new TrackedRef(1);
    TrackedRef* b = new TrackedRef(2);
    TrackedRef* c = new TrackedRef(3);
};

TEST_F(VectorTest, PushBackRetainsAndDestructionReleases)
{
    {
        Vector<TrackedRef*> v;
        v.pushBack(a);
        v.pushBack(b);
        EXPECT_EQ(counts(a), 2u);
        EXPECT_EQ(counts(b), 2u);
        EXPECT_EQ(ids(v), (std::vector<int>{1, 2}));
        EXPECT_EQ(v.size(), 2);
        EXPECT_FALSE(v.empty());
    }
    EXPECT_EQ(counts(a), 1u);
    EXPECT_EQ(counts(b), 1u);
}

TEST_F(VectorTest, SameObjectTwiceCarriesTwoReferences)
{
    Vector<TrackedRef*> v;
    v.pushBack(a);
    v.pushBack(b);
    v.pushBack(a);
    EXPECT_EQ(counts(a), 3u);

    // Without the second argument just the first match goes: a b a becomes b a, and a drops from 3
    // to 2.
    v.eraseObject(a);
    EXPECT_EQ(counts(a), 2u);
    EXPECT_EQ(ids(v), (std::vector<int>{2, 1}));

    v.pushBack(a);
    v.pushBack(c);
    v.pushBack(a);
    // b a a c a -> b c
    v.eraseObject(a, true);
    EXPECT_EQ(counts(a), 1u);
    EXPECT_EQ(ids(v), (std::vector<int>{2, 3}));

    v.eraseObject(a, true); // absent: nothing changes
    v.eraseObject(a);
    EXPECT_EQ(ids(v), (std::vector<int>{2, 3}));
    EXPECT_EQ(counts(b), 2u);
}

TEST_F(VectorTest, ErasingTheLastHolderDestroysAndStaysConsistent)
{
    Vector<TrackedRef*> v;
    auto* lone = new TrackedRef(9);
    v.pushBack(a);
    v.pushBack(lone);
    v.pushBack(b);
    lone->release(); // the vector is now the only owner
    // The result points at the element after the removed one, here b, which moved from index 2 to
    // 1.
    auto next = v.erase(1);
    EXPECT_EQ(TrackedRef::deaths(), 1);
    ASSERT_NE(next, v.end());
    EXPECT_EQ(*next, b);
    EXPECT_EQ(ids(v), (std::vector<int>{1, 2}));

    auto* twice = new TrackedRef(8);
    v.pushBack(twice);
    v.pushBack(twice);
    twice->release();
    v.eraseObject(twice, true); // destroyed by the first release; the scan goes on by pointer value
    EXPECT_EQ(TrackedRef::deaths(), 2);
    EXPECT_EQ(ids(v), (std::vector<int>{1, 2}));
}

TEST_F(VectorTest, InsertPopBackReplace)
{
    Vector<TrackedRef*> v;
    v.pushBack(a);
    v.insert(0, b);
    // An index equal to the size is accepted and appends: b a becomes b a c.
    v.insert(2, c);
    EXPECT_EQ(ids(v), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(counts(b), 2u);

    // The slot gives up a (2 to 1) and takes another reference on c (2 to 3).
    v.replace(1, c);
    EXPECT_EQ(ids(v), (std::vector<int>{2, 3, 3}));
    EXPECT_EQ(counts(a), 1u);
    EXPECT_EQ(counts(c), 3u);
    v.replace(1, c); // the object already there: nothing changes
    EXPECT_EQ(counts(c), 3u);

    v.popBack();
    EXPECT_EQ(ids(v), (std::vector<int>{2, 3}));
    EXPECT_EQ(counts(c), 2u);
    EXPECT_EQ(v.at(1), c);
}

TEST_F(VectorTest, GetIndexAndContains)
{
    Vector<TrackedRef*> v;
    v.pushBack(a);
    v.pushBack(b);
    v.pushBack(a);
    EXPECT_EQ(v.getIndex(a), 0);
    EXPECT_EQ(v.getIndex(b), 1);
    EXPECT_EQ(v.getIndex(c), -1);
    EXPECT_TRUE(v.contains(b));
    EXPECT_FALSE(v.contains(c));
}

TEST_F(VectorTest, CopyRetainsAgainAndAssignmentSwapsReferences)
{
    Vector<TrackedRef*> v;
    v.pushBack(a);
    v.pushBack(b);
    {
        Vector<TrackedRef*> copy(v);
        EXPECT_EQ(ids(copy), (std::vector<int>{1, 2}));
        EXPECT_EQ(counts(a), 3u);
    }
    EXPECT_EQ(counts(a), 2u);

    Vector<TrackedRef*> other;
    other.pushBack(c);
    other = v;
    EXPECT_EQ(counts(c), 1u);
    EXPECT_EQ(counts(a), 3u);
    EXPECT_EQ(ids(other), (std::vector<int>{1, 2}));

    // Self-assignment: a stays at 3, held by the fixture, v and other. Releasing the old elements
    // before retaining the new ones would destroy an object that v alone kept alive.
    Vector<TrackedRef*>& alias = v;
    v = alias;
    EXPECT_EQ(counts(a), 3u);
    EXPECT_EQ(counts(b), 3u);
    EXPECT_EQ(ids(v), (std::vector<int>{1, 2}));
}

TEST_F(VectorTest, MoveTransfersReferences)
{
    Vector<TrackedRef*> v;
    v.pushBack(a);
    v.pushBack(b);
    Vector<TrackedRef*> moved(std::move(v));
    // The source must end up empty, or both vectors would release the same references.
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(counts(a), 2u);
    EXPECT_EQ(ids(moved), (std::vector<int>{1, 2}));

    Vector<TrackedRef*> target;
    target.pushBack(c);
    target = std::move(moved);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(counts(c), 1u); // its old element was released
    EXPECT_EQ(counts(a), 2u);
    EXPECT_EQ(ids(target), (std::vector<int>{1, 2}));
}

TEST_F(VectorTest, PushBackVectorIncludingItself)
{
    Vector<TrackedRef*> v;
    v.pushBack(a);
    Vector<TrackedRef*> more;
    more.pushBack(b);
    more.pushBack(c);
    v.pushBack(more);
    EXPECT_EQ(ids(v), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(counts(b), 3u);

    // Source and destination are one object, so growth can move the elements being read. Just the
    // three present at the start are appended, which takes a from 2 to 3.
    v.pushBack(v);
    EXPECT_EQ(ids(v), (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(counts(a), 3u);
}

TEST_F(VectorTest, ClearReleasesFirstToLastAndKeepsCapacity)
{
    // Declared before the vector so that it outlives it: the objects add their id here when they
    // are destroyed.
    std::vector<int> order;
    Vector<TrackedRef*> v(16);
    EXPECT_GE(v.capacity(), 16);
    for (int id : {4, 5, 6}) {
        auto* o = new TrackedRef(id, &order);
        v.pushBack(o);
        // Leaves the vector as sole owner, so that clear destroys the object.
        o->release();
    }
    v.pushBack(a);
    v.clear();
    EXPECT_TRUE(v.empty());
    EXPECT_GE(v.capacity(), 16);
    EXPECT_EQ(order, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(counts(a), 1u);
}

} // namespace
