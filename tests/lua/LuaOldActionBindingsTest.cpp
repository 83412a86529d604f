/*
 * Checks the JSON manifest of the Lua bindings for the old editor action classes. A table of
 * expected rows is walked against the manifest's "classes" object, comparing base names and
 * looking functions up by name, so extra functions in the manifest do not fail the test. Two
 * further steps look at the overloads of playActionByName and at functions the manifest records as
 * skipped.
 */
#include <gtest/gtest.h>

#include "LuaTestSupport.h"

#include <map>
#include <set>
#include <string>

#include <rapidjson/document.h>

// The old editor action classes in the generated module: each class, its Lua base and the rows
// scripts call; the loaders' JSON and container arguments have no script form and stay out.
TEST(LuaOldActionBindingsTest, ClassesAndRowsInTheManifest)
{
    rapidjson::Document manifest;
    ASSERT_TRUE(kite::test::readJsonObject(KITE_BINDINGS_MANIFEST, manifest)) << KITE_BINDINGS_MANIFEST;
    const auto& classes = manifest["classes"];

    struct Row
    {
        const char* luaClass;
        const char* base;
        std::set<std::string> functions;
    };
    const Row rows[] = {
        {"kts.ActionManagerEx",
         "kt.Ref",
         {"getInstance", "destroyInstance", "getActionByName", "playActionByName", "stopActionByName",
          "releaseActions"}},
        {"kts.ActionObject",
         "kt.Ref",
         {"play", "stop", "pause", "isPlaying", "getLoop", "setLoop", "getUnitTime", "setUnitTime", "getTotalTime",
          "updateToFrameByTime", "getName", "setName"}},
        {"kts.ActionFrame",
         "kt.Ref",
         {"getAction", "getEasingAction", "setEasingParameter", "setEasingType", "getFrameIndex", "setFrameIndex"}},
        {"kts.ActionMoveFrame", "kts.ActionFrame", {"setPosition", "getPosition"}},
        {"kts.ActionScaleFrame", "kts.ActionFrame", {"setScaleX", "getScaleX", "setScaleY", "getScaleY"}},
        {"kts.ActionRotationFrame", "kts.ActionFrame", {"setRotation", "getRotation"}},
        {"kts.ActionFadeFrame", "kts.ActionFrame", {"setOpacity", "getOpacity"}},
        {"kts.ActionTintFrame", "kts.ActionFrame", {"setColor", "getColor"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.luaClass);
        // A missing class must end the test here, because indexing a rapidjson object by a name it
        // lacks is itself an assertion failure; later rows are then not checked.
        ASSERT_TRUE(classes.HasMember(row.luaClass));
        const auto& entry = classes[row.luaClass];
        EXPECT_STREQ(entry["base"].GetString(), row.base);
        for (const std::string& function : row.functions)
            EXPECT_TRUE(entry["functions"].HasMember(function.c_str())) << function;
    }

    // Both forms of playActionByName, the second with its finish callback.
    std::set<std::string> signatures;
    for (const auto& signature :
         classes["kts.ActionManagerEx"]["functions"]["playActionByName"]["signatures"].GetArray())
        signatures.insert(signature.GetString());
    // The signatures sit in a set, so two equal texts would count once and give 1; the check needs
    // two distinct forms.
    EXPECT_EQ(signatures.size(), 2u);

    // Skipped rows are grouped by class name. Looking up a class without rows creates an empty
    // set, so a missing entry shows as a count of 0 and a plain test failure.
    std::map<std::string, std::set<std::string>> skipped;
    for (const auto& row : manifest["skipped"].GetArray())
        skipped[row["class"].GetString()].insert(row["function"].GetString());
    EXPECT_EQ(skipped["kts.ActionManagerEx"].count("initWithDictionary"), 1u);
    EXPECT_EQ(skipped["kts.ActionManagerEx"].count("initWithBinary"), 1u);
}
