/*
 * Checks how LuaValue owns what it stores: object values are counted references, containers are
 * copied in depth, and assigning a new value releases the old content. TrackedRef makes this
 * visible through its reference count and a shared count of deaths.
 */
#include <gtest/gtest.h>

#include <string>

#include "lua/core/LuaValue.h"
#include "support/TrackedRef.h"

using namespace kite;
using kite::test::TrackedRef;

namespace {

TEST(LuaValueTest, ObjectValuesHoldOneReferenceEach)
{
    // The creator holds the first reference; the value adds a second and the copy a third.
    auto* object = new TrackedRef();
    {
        LuaValue value = LuaValue::ktobjectValue(object, "kt.Ref");
        EXPECT_EQ(object->getReferenceCount(), 2u);
        {
            LuaValue copy(value);
            EXPECT_EQ(object->getReferenceCount(), 3u);
            EXPECT_EQ(copy.ktobjectValue(), object);
            EXPECT_EQ(copy.getObjectTypename(), "kt.Ref");
        }
        EXPECT_EQ(object->getReferenceCount(), 2u);
        value = value;
        EXPECT_EQ(object->getReferenceCount(), 2u) << "assigning to itself changes nothing";
    }
    EXPECT_EQ(object->getReferenceCount(), 1u);
    object->release();
}

TEST(LuaValueTest, AssigningOverAContainerReleasesWhatItHeld)
{
    // The counter is shared between tests, so it starts from zero here.
    TrackedRef::deaths() = 0;
    auto* object = new TrackedRef();
    LuaValueArray array;
    array.push_back(LuaValue::ktobjectValue(object, "kt.Ref"));
    LuaValueDict dict;
    dict["objects"] = LuaValue::arrayValue(array);
    array.clear();
    LuaValue value = LuaValue::dictValue(dict);
    dict.clear();
    // With both local containers cleared and the creator's reference gone, only the array nested
    // inside value holds the object.
    object->release();
    EXPECT_EQ(TrackedRef::deaths(), 0) << "the nested copy keeps it";

    value = LuaValue::stringValue("text");
    EXPECT_EQ(TrackedRef::deaths(), 1);
    EXPECT_EQ(value.getType(), LuaValueTypeString);
    EXPECT_EQ(value.stringValue(), "text");
}

TEST(LuaValueTest, CopiesAreDeep)
{
    LuaValueDict dict;
    dict["b"] = LuaValue::intValue(2);
    // A null C string is stored as an empty string.
    dict["a"] = LuaValue::stringValue(nullptr);
    LuaValue original = LuaValue::dictValue(dict);
    LuaValue copy = original;
    // Different addresses show that the copy has a dictionary of its own.
    EXPECT_NE(&copy.dictValue(), &original.dictValue());
    ASSERT_EQ(copy.dictValue().size(), 2u);
    EXPECT_EQ(copy.dictValue().begin()->first, "a") << "keys in order";
    EXPECT_EQ(copy.dictValue().at("a").stringValue(), "");
    EXPECT_EQ(copy.dictValue().at("b").intValue(), 2);

    LuaValue number;
    EXPECT_EQ(number.getType(), LuaValueTypeInt);
    EXPECT_EQ(number.intValue(), 0);
    number = LuaValue::floatValue(0.5f);
    EXPECT_EQ(number.floatValue(), 0.5f);
    EXPECT_TRUE(LuaValue::booleanValue(true).booleanValue());
}

} // namespace
