/*
 * Checks where a component attribute's value comes from: a value set at run time, then the JSON
 * file its scene entry names, then the default passed to the getter. fromEntry builds a component
 * from a named fixture entry, and the tests read it through the typed getters. Two of the tests
 * run over both storage forms of the entries, since serialize has to give the same result for
 * either.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/ObjectFactory.h"
#include "editor/ComAttribute.h"
#include "editor/DictionaryHelper.h"
#include "editor/SerializeRecord.h"
#include "editor/scene/SceneFixtures.h"

using studio::ComAttribute;
using studio::SerializeRecord;

namespace {

class ComAttributeTest : public ::testing::Test
{
protected:
    // The helper is a shared object; destroying it here keeps what it holds from carrying over
    // into the next test.
    void TearDown() override { studio::DictionaryHelper::destroyInstance(); }

    // A component serialized from an entry of the fixtures; null when serialize refuses it.
    ComAttribute* fromEntry(kite::test::SceneEntries& entries, const char* name)
    {
        ComAttribute* attribute = ComAttribute::create();
        SerializeRecord record = entries.record(name);
        return attribute->serialize(&record) ? attribute : nullptr;
    }

    kite::test::SceneSearchPath scenePath;
};

} // namespace

TEST_F(ComAttributeTest, StoredValuesHideTheFileWhichHidesTheDefault)
{
    // Made by name through the factory and not serialized, so there is no file behind it and the
    // default shows through.
    auto* bare = dynamic_cast<ComAttribute*>(kite::ObjectFactory::getInstance()->createObject("ComAttribute"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getName(), "KTComAttribute");
    EXPECT_EQ(bare->getInt("hp", 5), 5) << "no file, nothing stored";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(kite::test::formName(binary));
        kite::test::SceneEntries entries(binary);
        ComAttribute* attribute = fromEntry(entries, "attributes");
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(attribute->getName(), "KTComAttribute");
        EXPECT_EQ(attribute->getInt("hp", 5), 42);
        attribute->setInt("hp", 7);
        EXPECT_EQ(attribute->getInt("hp", 5), 7);
        EXPECT_EQ(attribute->getInt("mp", 5), 5) << "in neither";
    }
}

TEST_F(ComAttributeTest, EachGetterReadsStoredAndFileValues)
{
    kite::test::SceneEntries entries(false);
    ComAttribute* attribute = fromEntry(entries, "attributes");
    ASSERT_NE(attribute, nullptr);
    // From the file: {"hp": 42, "speed": 2.5, "alive": true, "title": "hero", "nothing": null}.
    EXPECT_FLOAT_EQ(attribute->getFloat("speed", 1.0f), 2.5f);
    EXPECT_TRUE(attribute->getBool("alive", false));
    EXPECT_EQ(attribute->getString("title", "x"), "hero");
    // A null member is there: it reads as the type's zero, not the default.
    EXPECT_EQ(attribute->getInt("nothing", 5), 0);
    EXPECT_FLOAT_EQ(attribute->getFloat("nothing", 1.0f), 0.0f);
    EXPECT_FALSE(attribute->getBool("nothing", true));
    EXPECT_EQ(attribute->getString("nothing", "x"), "");
    EXPECT_EQ(attribute->getString("missing", "x"), "x");

    // Stored values convert to the type asked for.
    attribute->setFloat("speed", 3.75f);
    // The conversion cuts off the fraction, so 3.75 gives 3 where rounding would give 4. The
    // file's 2.5 would have given 2, so the stored value is the one being converted.
    EXPECT_EQ(attribute->getInt("speed", 0), 3);
    attribute->setString("title", "7");
    // The text is parsed as a number, and it hides the file's "hero" under the same key.
    EXPECT_EQ(attribute->getInt("title", 0), 7);
    attribute->setBool("alive", false);
    // A stored false has to count as a value; treating it as unset would bring back the file's
    // true.
    EXPECT_FALSE(attribute->getBool("alive", true));
    attribute->setString("name", "kite");
    EXPECT_EQ(attribute->getString("name", ""), "kite");
}

TEST_F(ComAttributeTest, EntriesWithoutAUsableFileAreRefused)
{
    for (bool binary : {false, true}) {
        kite::test::SceneEntries entries(binary);
        for (const char* name : {"attributes_missing", "attributes_type1", "no_file", "no_class"}) {
            SCOPED_TRACE(std::string(name) + " " + kite::test::formName(binary));
            EXPECT_EQ(fromEntry(entries, name), nullptr);
        }
    }
    // A null record is refused with false, like an entry that can't be used.
    EXPECT_FALSE(ComAttribute::create()->serialize(nullptr));
}
