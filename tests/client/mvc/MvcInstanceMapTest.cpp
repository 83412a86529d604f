/*
 * Exercises a map from string keys to object pointers: lookup, removal, visiting and the fate of
 * leftovers. insert keeps the first value of a key, remove hands the pointer back without deleting
 * it, and whatever is still stored when the map is destroyed gets deleted. Thing makes this
 * visible by adding its id to a shared list as it dies. Tests that put Things on the stack
 * therefore must empty the map before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mvc/InstanceMap.h"

namespace {

struct Thing
{
    explicit Thing(std::string id, std::vector<std::string>* deaths) : id(std::move(id)), deaths(deaths) {}
    virtual ~Thing()
    {
        // A null list means that deaths are not recorded. The id is stored before onDeath runs, so
        // the order of deaths holds whatever the callback does.
        if (deaths)
            deaths->push_back(id);
        if (onDeath)
            onDeath();
    }
    std::string id;
    std::vector<std::string>* deaths;
    std::function<void()> onDeath;
};

using Things = Mvc::InstanceMap<Thing, 42>;

TEST(MvcInstanceMap, EmptyMapFindsAndRemovesNothing)
{
    Things map;
    EXPECT_EQ(map.find("a"), nullptr);
    EXPECT_EQ(map.remove(std::string("a")), nullptr);
    // An absent key is not the same as a stored null: comparing with nullptr still gives false.
    EXPECT_FALSE(map.removeIfSame("a", nullptr));
    int calls = 0;
    map.forEachValue([&calls](Thing*) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(MvcInstanceMap, FirstValueOfAKeyStaysAndRemovalDeletesNothing)
{
    std::vector<std::string> deaths;
    Thing first("first", &deaths);
    Thing second("second", &deaths);
    {
        // The inner block destroys the map before deaths is read, so a wrong deletion would show
        // up there.
        Things map;
        map.insert("key", &first);
        map.insert("key", &second);
        EXPECT_EQ(map.find("key"), &first);
        EXPECT_EQ(map.remove(std::string("key")), &first);
        EXPECT_EQ(map.find("key"), nullptr);
        EXPECT_EQ(map.remove(std::string("key")), nullptr);

        // Only the value still stored under the key goes.
        map.insert("key", &second);
        EXPECT_FALSE(map.removeIfSame("key", &first));
        EXPECT_EQ(map.find("key"), &second);
        EXPECT_TRUE(map.removeIfSame("key", &second));
        EXPECT_EQ(map.find("key"), nullptr);
    }
    EXPECT_TRUE(deaths.empty());
}

TEST(MvcInstanceMap, ExitCleanUpDeletesWhatIsLeftInKeyOrder)
{
    std::vector<std::string> deaths;
    {
        Things map;
        map.insert("b", new Thing("b", &deaths));
        map.insert("a", new Thing("a", &deaths));
        auto* c = new Thing("c", &deaths);
        map.insert("c", c);
        // A value that removes its own entry while dying finds the cache detached: no deadlock.
        c->onDeath = [&map] { EXPECT_EQ(map.remove(std::string("c")), nullptr); };
        // Removal passes ownership to the test, so b dies first by the delete below; a and c
        // follow when the block ends.
        Thing* kept = map.remove(std::string("b"));
        ASSERT_NE(kept, nullptr);
        delete kept;
    }
    EXPECT_EQ(deaths, (std::vector<std::string>{"b", "a", "c"}));
}

TEST(MvcInstanceMap, ForEachValueMayUseTheMap)
{
    Thing a("a", nullptr);
    Thing b("b", nullptr);
    Things map;
    map.insert("a", &a);
    map.insert("b", &b);
    std::vector<std::string> seen;
    map.forEachValue([&](Thing* thing) {
        seen.push_back(thing->id);
        // Runs without the lock: the same map can be read and changed.
        EXPECT_EQ(map.find(thing->id), thing);
        // Both entries must be gone before the map is destroyed, as a and b live on the stack.
        map.remove(std::string(thing->id));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(map.find("a"), nullptr);
}

TEST(MvcInstanceMap, ObjectsAreKeyedByTheirAddressInLowerCaseHex)
{
    struct Case
    {
        std::uintptr_t address;
        const char* key;
    };
    const Case cases[] = {
        {0x1, "1"},
        {0xabcdef, "abcdef"},
        {0x7ffe12345678, "7ffe12345678"},
        {0xffffffffffffffff, "ffffffffffffffff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Things::addressKey(reinterpret_cast<const void*>(c.address)), c.key);

    Thing a("a", nullptr);
    Thing b("b", nullptr);
    Things map;
    map.insert(&a);
    map.insert(&b);
    char expected[32];
    // An address prints in hex without 0x or leading zeros; 16 digits and the terminator fit the
    // buffer.
    std::snprintf(expected, sizeof(expected), "%lx", reinterpret_cast<unsigned long>(&a));
    EXPECT_EQ(map.find(expected), &a);
    EXPECT_NE(Things::addressKey(&a), Things::addressKey(&b));
    EXPECT_EQ(map.remove(&a), &a);
    EXPECT_EQ(map.remove(&a), nullptr);
    EXPECT_EQ(map.remove(&b), &b);
}

} // namespace
