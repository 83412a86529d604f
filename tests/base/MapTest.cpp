/*
 * Checks that Map keeps one reference for each object it holds as a value, through insertion,
 * replacement, erasure, copying and moving. The fixture owns one reference to a and one to b, so
 * any count above 1 comes from maps. Lookups of absent keys are covered too, as they must not add
 * entries.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Map.h"
#include "support/TrackedRef.h"

using kite::Map;
using kite::test::TrackedRef;

namespace {

class MapTest : public ::testing::Test
{
protected:
    void SetUp() override { TrackedRef::deaths() = 0; }
    void TearDown() override
    {
        // Objects a and b must still be alive here, so tests that need an object to die create one
        // of their own.
        a->release();
        b->release();
    }

    TrackedRef* a = new TrackedRef(1);
    TrackedRef* b = new TrackedRef(2);
};

TEST_F(MapTest, InsertRetainsAndReplacingReleasesTheOldObject)
{
    Map<std::string, TrackedRef*> m;
    m.insert("k", a);
    EXPECT_EQ(a->getReferenceCount(), 2u);

    m.insert("k", b);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(m.at("k"), b);

    m.insert("k", b); // the same object again: nothing changes
    EXPECT_EQ(b->getReferenceCount(), 2u);

    auto* lone = new TrackedRef(3);
    // The count goes from 1 to 2 on insertion and back to 1 on release. The replacement below then
    // drops it to 0, which is the one death counted.
    m.insert("lone", lone);
    lone->release();
    m.insert("lone", a); // the map held the last reference
    EXPECT_EQ(TrackedRef::deaths(), 1);
    EXPECT_EQ(m.at("lone"), a);
}

TEST_F(MapTest, EraseReleasesAndCountsRemovals)
{
    Map<int, TrackedRef*> m;
    m.insert(1, a);
    m.insert(2, b);
    // erase returns how many entries it removed, so the second call for the same key gives 0 and
    // releases nothing.
    EXPECT_EQ(m.erase(1), 1u);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(m.erase(1), 0u);
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(m.find(1), m.end());
    ASSERT_NE(m.find(2), m.end());
    EXPECT_EQ(m.find(2)->second, b);
}

TEST_F(MapTest, AtOfAbsentKeyGivesNullAndAddsNothing)
{
    Map<std::string, TrackedRef*> m;
    EXPECT_EQ(m.at("missing"), nullptr);
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.size(), 0u);
}

TEST_F(MapTest, ClearAndDestructionReleaseEveryObject)
{
    {
        Map<TrackedRef*, TrackedRef*> m; // object pointers as keys
        m.insert(a, b);
        m.insert(b, a);
        // Each object is a key in one entry and a value in the other, yet its count is 2 and not
        // 3: keys are not retained.
        EXPECT_EQ(a->getReferenceCount(), 2u);
        m.clear();
        EXPECT_TRUE(m.empty());
        EXPECT_EQ(a->getReferenceCount(), 1u);
        EXPECT_EQ(b->getReferenceCount(), 1u);
        // Leaves one entry in place so that the destructor, and not clear(), has to release it.
        m.insert(a, a);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

TEST_F(MapTest, CopyRetainsAgainAndMoveTransfers)
{
    Map<std::string, TrackedRef*> m;
    m.insert("a", a);
    {
        Map<std::string, TrackedRef*> copy(m);
        EXPECT_EQ(a->getReferenceCount(), 3u);
        EXPECT_EQ(copy.at("a"), a);
        Map<std::string, TrackedRef*> assigned;
        assigned.insert("b", b);
        // Assignment releases what the target held, so b falls back to 1, and retains the new
        // content: a is now held by the fixture, m, copy and assigned, which makes 4.
        assigned = copy;
        EXPECT_EQ(b->getReferenceCount(), 1u);
        EXPECT_EQ(a->getReferenceCount(), 4u);
    }
    EXPECT_EQ(a->getReferenceCount(), 2u);

    // A move hands over the reference the map already holds, so the count stays at 2 and the
    // source is left empty.
    Map<std::string, TrackedRef*> moved(std::move(m));
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(a->getReferenceCount(), 2u);
    Map<std::string, TrackedRef*> target;
    target.insert("b", b);
    target = std::move(moved);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(b->getReferenceCount(), 1u);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(target.at("a"), a);
}

} // namespace
