#include <gtest/gtest.h>

#include "LuaTestSupport.h"

#include <set>
#include <string>

#include <rapidjson/document.h>

// The armature file operations in the generated rows of kts.ArmatureDataManager: the loads at once
// with both argument lists and the unload; the asynchronous load is hand-written (its selector is
// no script value) and the manager's lock stays out.
TEST(LuaArmatureFilesTest, FileOperationsAreGeneratedRows)
{
    rapidjson::Document manifest;
    ASSERT_TRUE(kite::test::readJsonObject(KITE_BINDINGS_MANIFEST, manifest)) << KITE_BINDINGS_MANIFEST;
    const auto& manager = manifest["classes"]["kts.ArmatureDataManager"]["functions"];

    ASSERT_TRUE(manager.HasMember("addArmatureFileInfo"));
    std::set<std::string> signatures;
    for (const auto& signature : manager["addArmatureFileInfo"]["signatures"].GetArray())
        signatures.insert(signature.GetString());
    EXPECT_EQ(signatures, (std::set<std::string>{
                              "void addArmatureFileInfo(const std::string &)",
                              "void addArmatureFileInfo(const std::string &, const std::string &, const std::string &)",
                          }));
    ASSERT_TRUE(manager.HasMember("removeArmatureFileInfo"));
    EXPECT_STREQ(manager["removeArmatureFileInfo"]["signatures"][0].GetString(),
                 "void removeArmatureFileInfo(const std::string &)");
    EXPECT_FALSE(manager.HasMember("addArmatureFileInfoAsync"));
    EXPECT_FALSE(manager.HasMember("dataLock"));

    std::set<std::string> skipped;
    for (const auto& row : manifest["skipped"].GetArray())
        if (std::string(row["class"].GetString()) == "kts.ArmatureDataManager")
            skipped.insert(std::string(row["function"].GetString()) + " " + row["reason"].GetString());
    EXPECT_EQ(skipped.count("addArmatureFileInfoAsync left out by the configuration"), 1u);
    EXPECT_EQ(skipped.count("dataLock left out by the configuration"), 1u);
}
