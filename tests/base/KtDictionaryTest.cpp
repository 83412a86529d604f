/*
 * Checks __Dictionary, a table of DictElement entries keyed by strings or by integers, mainly
 * through reference counts and entry order. The fixture owns one reference to each of a, b and c,
 * so a count of 2 means one more holder, and TrackedRef reports deaths through a shared counter
 * and a log of ids. Dictionaries come from create() and belong to the fixture's pool, which lets
 * go of them at pool.clear() or when the fixture ends. Two helpers walk the entry chain directly,
 * which shows order, duplicates and stored keys that a lookup would hide.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/DictElement.h"
#include "base/KtArrayObject.h"
#include "base/KtDictionary.h"
#include "base/KtInteger.h"
#include "base/KtString.h"
#include "support/TrackedRef.h"

using namespace kite;
using kite::test::TrackedRef;

namespace {

// The entries in table order.
std::vector<DictElement*> entries(const __Dictionary* dictionary)
{
    // An empty dictionary has a null first entry and gives an empty vector. The pointers are
    // borrowed and go stale as soon as their entry is removed.
    std::vector<DictElement*> out;
    for (DictElement* e = dictionary->_elements; e; e = static_cast<DictElement*>(e->hh.next))
        out.push_back(e);
    return out;
}

std::vector<std::string> stringKeys(const __Dictionary* dictionary)
{
    std::vector<std::string> out;
    for (DictElement* e : entries(dictionary))
        out.push_back(e->getStrKey());
    return out;
}

class KtDictionaryTest : public ::testing::Test
{
protected:
    // The death counter is shared by all tests, so each one starts it from 0.
    void SetUp() override { TrackedRef::deaths() = 0; }
    void TearDown() override
    {
        // Gives up the fixture's own references. A test that lets one of these objects die must
        // put a new one in its place before it ends, or a dead object would be released here.
        for (TrackedRef* o : {a, b, c})
            o->release();
    }

    TrackedRef* a = new TrackedRef(1, &deathLog);
    TrackedRef* b = new TrackedRef(2, &deathLog);
    TrackedRef* c = new TrackedRef(3, &deathLog);
    std::vector<int> deathLog;
    // Declared last and so destroyed first: dictionaries still in the pool drop their objects
    // while deathLog, which those objects write to when they die, still exists.
    AutoreleasePool pool{"KtDictionaryTest"};
};

TEST_F(KtDictionaryTest, SetRetainsOnceAndReplacingReleasesTheOldObject)
{
    __Dictionary* d = __Dictionary::create();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(pool.contains(d));
    EXPECT_EQ(d->_dictType, __Dictionary::DictType::UNDEFINED);

    d->setObject(a, "k");
    EXPECT_EQ(d->_dictType, __Dictionary::DictType::STRING_KEY);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    d->setObject(a, "k"); // the same object again changes nothing
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(entries(d).size(), 1u);

    d->setObject(b, "k");
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    EXPECT_EQ(d->objectForKey("k"), b);
    EXPECT_EQ(entries(d).size(), 1u);

    d->removeObjectForKey("k");
    EXPECT_EQ(b->getReferenceCount(), 1u);
    EXPECT_EQ(d->objectForKey("k"), nullptr);
    d->removeObjectForKey("k"); // absent: nothing
    EXPECT_EQ(TrackedRef::deaths(), 0);
}

TEST_F(KtDictionaryTest, ReplacingKeepsAnObjectThatOnlyTheOldOneHeld)
{
    __Dictionary* d = __Dictionary::create();
    auto* inner = new TrackedRef(9);
    {
        // The inner pool takes the holder's autoreleased reference. When the scope ends that
        // reference goes, and the one taken by d is all that keeps the holder alive.
        AutoreleasePool scope("holder");
        __Array* holder = __Array::createWithObject(inner);
        d->setObject(holder, "k");
    }
    inner->release(); // now only the holder, held only by d, keeps it
    // The new object must be retained before the old one is released. In the other order the
    // holder would die first and take inner with it. Here inner goes from 1 to 2 with the new
    // entry and back to 1 when the holder dies.
    d->setObject(inner, "k");
    EXPECT_EQ(TrackedRef::deaths(), 0);
    EXPECT_EQ(d->objectForKey("k"), inner);
    EXPECT_EQ(inner->getReferenceCount(), 1u);
}

// Order follows the last real change to a key, not its first insertion: giving y another object
// turns x, y, z into x, z, y.
TEST_F(KtDictionaryTest, EntriesStayInInsertionOrder)
{
    __Dictionary* d = __Dictionary::create();
    d->setObject(a, "x");
    d->setObject(b, "y");
    d->setObject(c, "z");
    EXPECT_EQ(stringKeys(d), (std::vector<std::string>{"x", "y", "z"}));
    d->setObject(a, "y"); // a new entry at the end
    EXPECT_EQ(stringKeys(d), (std::vector<std::string>{"x", "z", "y"}));
    d->removeObjectForKey("x");
    EXPECT_EQ(stringKeys(d), (std::vector<std::string>{"z", "y"}));
}

TEST_F(KtDictionaryTest, RemoveAllReleasesInInsertionOrderAndDestructorEmpties)
{
    __Dictionary* d = __Dictionary::create();
    d->setObject(c, "first");
    d->setObject(a, "second");
    d->setObject(b, "third");
    for (TrackedRef* o : {a, b, c})
        o->release(); // the dictionary keeps the only references
    d->removeAllObjects();
    // The ids are those of c, a and b, so the order is neither that of the ids nor that of the
    // declarations.
    EXPECT_EQ(deathLog, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(d->_elements, nullptr);
    // All three died above, and TearDown will release whatever these members point to, so they
    // need live objects again.
    a = new TrackedRef(1, &deathLog);
    b = new TrackedRef(2, &deathLog);
    c = new TrackedRef(3, &deathLog);

    EXPECT_EQ(d->_dictType, __Dictionary::DictType::STRING_KEY); // emptying keeps the kind

    __Dictionary* dying = __Dictionary::create();
    dying->setObject(a, static_cast<intptr_t>(1));
    dying->setObject(b, static_cast<intptr_t>(2));
    EXPECT_EQ(a->getReferenceCount(), 2u);
    // This also ends d, which came from the same pool, so d must not be used from here on.
    pool.clear(); // the dictionary's last owner
    EXPECT_EQ(b->getReferenceCount(), 1u);
    EXPECT_EQ(a->getReferenceCount(), 1u);
}

TEST_F(KtDictionaryTest, ADyingObjectMayEditTheDictionaryDuringRemoveAll)
{
    __Dictionary* d = __Dictionary::create();
    std::vector<int> log;
    auto* first = new TrackedRef(10, &log);
    auto* second = new TrackedRef(11, &log);
    auto* third = new TrackedRef(12, &log);
    // The callback edits the very dictionary that is being emptied: while first dies, it asks for
    // the entry of second to be removed.
    first->onDeath = [d] { d->removeObjectForKey("second"); };
    d->setObject(first, "first");
    d->setObject(second, "second");
    d->setObject(third, "third");
    for (TrackedRef* o : {first, second, third})
        o->release();
    d->removeAllObjects();
    // Each id appears once, so second was released exactly once although both the callback and the
    // emptying could have reached it.
    EXPECT_EQ(log, (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(d->_elements, nullptr);
}

TEST_F(KtDictionaryTest, KeyKindIsFixedByTheFirstSet)
{
    __Dictionary* byName = __Dictionary::create();
    byName->setObject(a, "7");
    __Dictionary* byNumber = __Dictionary::create();
    byNumber->setObject(a, static_cast<intptr_t>(7));
    EXPECT_EQ(byNumber->_dictType, __Dictionary::DictType::INT_KEY);

    // One row per key kind, with the result expected from looking up the text "7" and the number
    // 7. A lookup with the wrong kind of key gives null even where the digits match.
    struct Case
    {
        const char* name;
        __Dictionary* dictionary;
        Ref* byString;
        Ref* byInt;
    } lookups[] = {
        {"string keys", byName, a, nullptr},
        {"integer keys", byNumber, nullptr, a},
        {"undefined", __Dictionary::create(), nullptr, nullptr},
    };
    for (const Case& l : lookups) {
        EXPECT_EQ(l.dictionary->objectForKey("7"), l.byString) << l.name;
        EXPECT_EQ(l.dictionary->objectForKey(static_cast<intptr_t>(7)), l.byInt) << l.name;
    }

    // Mixing is refused and leaves the dictionary alone.
    byName->setObject(b, static_cast<intptr_t>(7));
    byName->setObjectUnSafe(b, static_cast<intptr_t>(8));
    byNumber->setObject(b, "7");
    byNumber->setObjectUnSafe(b, "8");
    // Still only the fixture's reference: none of the four refused calls, checked or unsafe,
    // retained the object.
    EXPECT_EQ(b->getReferenceCount(), 1u);
    byName->removeObjectForKey(static_cast<intptr_t>(7));
    byNumber->removeObjectForKey("7");
    EXPECT_EQ(entries(byName).size(), 1u);
    EXPECT_EQ(entries(byNumber).size(), 1u);
    // One reference from the fixture and one from each dictionary, so the removals with the wrong
    // key kind released nothing.
    EXPECT_EQ(a->getReferenceCount(), 3u);

    // Reads and removals on an undefined dictionary do not fix its kind.
    __Dictionary* fresh = __Dictionary::create();
    fresh->removeObjectForKey("x");
    fresh->removeObjectForKey(static_cast<intptr_t>(1));
    EXPECT_EQ(fresh->_dictType, __Dictionary::DictType::UNDEFINED);
    // The removals above used both kinds of key, yet an integer key is still accepted here, and a
    // negative one works like any other.
    fresh->setObject(c, static_cast<intptr_t>(-1));
    EXPECT_EQ(fresh->objectForKey(static_cast<intptr_t>(-1)), c);
}

TEST_F(KtDictionaryTest, IntegerKeysUseTheirWholeWidth)
{
    __Dictionary* d = __Dictionary::create();
    const intptr_t low = 1;
    // The shift binds tighter than the or, giving 2^40 + 1, and needs a 64-bit intptr_t. Cut to 32
    // bits both keys would be 1, and the second set would replace a instead of adding an entry.
    const intptr_t high = static_cast<intptr_t>(1) << 40 | 1; // same low 32 bits
    d->setObject(a, low);
    d->setObject(b, high);
    EXPECT_EQ(d->objectForKey(low), a);
    EXPECT_EQ(d->objectForKey(high), b);
    d->setObject(c, INTPTR_MIN);
    EXPECT_EQ(d->objectForKey(INTPTR_MIN), c);
    d->removeObjectForKey(low);
    EXPECT_EQ(d->objectForKey(low), nullptr);
    EXPECT_EQ(d->objectForKey(high), b);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    // Entries with integer keys carry an empty string key, just as those with string keys carry
    // the integer 0.
    for (DictElement* e : entries(d))
        EXPECT_STREQ(e->getStrKey(), "");
}

TEST_F(KtDictionaryTest, LongKeysKeepTheirLast255Characters)
{
    std::string head(45, 'h');
    std::string tail;
    for (int i = 0; i < 255; ++i)
        tail += static_cast<char>('a' + i % 26);
    // 45 characters of head and 255 of tail. Storing drops the head and leaves exactly tail, while
    // the 255-character key fits whole. Lookups do not shorten their key, so the long form finds
    // nothing.
    const std::string longKey = head + tail; // 300 characters
    const std::string exact(255, 'e');

    __Dictionary* d = __Dictionary::create();
    d->setObject(a, longKey);
    d->setObject(b, exact);
    EXPECT_EQ(stringKeys(d), (std::vector<std::string>{tail, exact}));
    EXPECT_EQ(d->objectForKey(longKey), nullptr); // the full key is not what was stored
    EXPECT_EQ(d->objectForKey(tail), a);
    EXPECT_EQ(d->objectForKey(exact), b);
    for (DictElement* e : entries(d))
        EXPECT_EQ(e->getIntKey(), 0);

    // 1003 characters go in and the last 255 stay: 252 times z and then "end". This entry never
    // joins a dictionary, which shows that the retain belongs to the dictionary and not to the
    // entry.
    DictElement element(std::string(1000, 'z') + "end", c);
    EXPECT_EQ(std::string(element.getStrKey()), std::string(252, 'z') + "end");
    EXPECT_EQ(element.getObject(), c);
    EXPECT_EQ(c->getReferenceCount(), 1u); // the entry alone does not retain
}

TEST_F(KtDictionaryTest, UnsafeSetAddsWithoutLookingAndElementRemovalReleases)
{
    __Dictionary* d = __Dictionary::create();
    // The unsafe form skips the search for an existing key, so the second call adds a duplicate
    // instead of replacing, and both objects stay retained. Callers must know that the key is new.
    d->setObjectUnSafe(a, "k");
    d->setObjectUnSafe(b, "k");
    EXPECT_EQ(entries(d).size(), 2u);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(b->getReferenceCount(), 2u);

    // Removes exactly this entry, the older of the two, where removal by key could not tell them
    // apart. The lookup then finds the younger one.
    d->removeObjectForElememt(entries(d)[0]);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(d->objectForKey("k"), b);
    d->removeObjectForElememt(nullptr);
    EXPECT_EQ(entries(d).size(), 1u);

    d->setObject(nullptr, "n"); // null is refused
    d->setObjectUnSafe(nullptr, "n");
    EXPECT_EQ(entries(d).size(), 1u);
}

// clone() copies the objects themselves and not just the references. Objects that cannot be
// cloned, here the Node and the tracked ones, are left out without failing the whole copy.
TEST_F(KtDictionaryTest, CloneCopiesClonableObjectsUnderTheSameKeys)
{
    __Dictionary* byName = __Dictionary::create();
    __String* text = __String::create("x");
    byName->setObject(text, "s");
    byName->setObject(Node::create(), "node");
    byName->setObject(a, "tracked");
    byName->setObject(__Integer::create(4), "i");

    __Dictionary* copy = byName->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(pool.contains(copy));
    EXPECT_EQ(copy->_dictType, __Dictionary::DictType::STRING_KEY);
    // The two skipped entries leave no gap, and the rest keep their relative order.
    EXPECT_EQ(stringKeys(copy), (std::vector<std::string>{"s", "i"}));
    auto* copiedText = dynamic_cast<__String*>(copy->objectForKey("s"));
    ASSERT_NE(copiedText, nullptr);
    EXPECT_NE(copiedText, text);
    EXPECT_EQ(copiedText->_string, "x");
    // One reference belongs to the pool and one to the copied dictionary.
    EXPECT_EQ(copiedText->getReferenceCount(), 2u);
    auto* copiedNumber = dynamic_cast<__Integer*>(copy->objectForKey("i"));
    ASSERT_NE(copiedNumber, nullptr);
    EXPECT_EQ(copiedNumber->getValue(), 4);
    EXPECT_EQ(a->getReferenceCount(), 2u); // only the original holds it

    __Dictionary* byNumber = __Dictionary::create();
    byNumber->setObject(__String::create("m"), static_cast<intptr_t>(-5));
    byNumber->setObject(b, static_cast<intptr_t>(6));
    __Dictionary* numberCopy = byNumber->clone();
    EXPECT_EQ(numberCopy->_dictType, __Dictionary::DictType::INT_KEY);
    ASSERT_EQ(entries(numberCopy).size(), 1u);
    // The entry of b was skipped, and the negative key came through unchanged.
    EXPECT_EQ(entries(numberCopy)[0]->getIntKey(), -5);

    // Nothing clonable: empty, but still of the same kind.
    __Dictionary* onlyTracked = __Dictionary::create();
    onlyTracked->setObject(c, "c");
    __Dictionary* emptyCopy = onlyTracked->clone();
    EXPECT_EQ(emptyCopy->_elements, nullptr);
    EXPECT_EQ(emptyCopy->_dictType, __Dictionary::DictType::STRING_KEY);

    __Dictionary* undefinedCopy = __Dictionary::create()->clone();
    EXPECT_EQ(undefinedCopy->_elements, nullptr);
    EXPECT_EQ(undefinedCopy->_dictType, __Dictionary::DictType::UNDEFINED);
}

} // namespace
