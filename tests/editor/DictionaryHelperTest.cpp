#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "editor/DictionaryHelper.h"

using namespace studio;

namespace {

const char* const kDocument = R"({"n": null, "f": false, "t": true, "o": {"k": 1}, "a": [1, 2.5, "s", null, {"k": 2}],
    "s": "txt", "i": 7, "d": 2.75, "neg": -3.9, "u": 4000000000, "big": 1e300})";

class DictionaryHelperTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(doc.Parse(kDocument).HasParseError()); }
    void TearDown() override { DictionaryHelper::destroyInstance(); }

    DictionaryHelper* helper = DictionaryHelper::getInstance();
    rapidjson::Document doc;
};

} // namespace

TEST_F(DictionaryHelperTest, ScalarAccessorsOnEachType)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        const char* key;
        int asInt;
        float asFloat;
        bool asBool;
        const char* asString;
        int count;
    };
    // Defaults: -1, -1.5, true, "def", -2.
    const Row rows[] = {
        {"n", -1, -1.5f, true, "def", -2},  {"f", -1, -1.5f, false, "def", -2}, {"t", -1, -1.5f, true, "def", -2},
        {"o", -1, -1.5f, false, "def", -2}, {"a", -1, -1.5f, false, "def", 5},  {"s", -1, -1.5f, false, "txt", -2},
        {"i", 7, 7.0f, false, "def", -2},   {"d", 2, 2.75f, false, "def", -2},  {"neg", -3, -3.9f, false, "def", -2},
        {"u", -1, 4e9f, false, "def", -2},  {"big", -1, inf, false, "def", -2}, {"missing", -1, -1.5f, true, "def", -2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(helper->getIntValue_json(doc, row.key, -1), row.asInt);
        EXPECT_FLOAT_EQ(helper->getFloatValue_json(doc, row.key, -1.5f), row.asFloat);
        EXPECT_EQ(helper->getBooleanValue_json(doc, row.key, true), row.asBool);
        EXPECT_STREQ(helper->getStringValue_json(doc, row.key, "def"), row.asString);
        EXPECT_EQ(helper->getArrayCount_json(doc, row.key, -2), row.count);
    }
    EXPECT_EQ(helper->getStringValue_json(doc, "n"), nullptr);

    // Roots that are no object give the defaults, never an assertion.
    for (const char* root : {"n", "a", "s", "i"}) {
        SCOPED_TRACE(root);
        const rapidjson::Value& value = doc[root];
        EXPECT_EQ(helper->getIntValue_json(value, "k", -1), -1);
        EXPECT_STREQ(helper->getStringValue_json(value, "k", "def"), "def");
        EXPECT_TRUE(helper->getSubDictionary_json(value, "k").IsNull());
        EXPECT_FALSE(helper->checkObjectExist_json(value, "k"));
    }
    EXPECT_EQ(helper->getIntValue_json(doc, nullptr, -1), -1);
}

TEST_F(DictionaryHelperTest, ArrayAccessorsCheckTheIndexAndTheElement)
{
    EXPECT_EQ(helper->getSubDictionary_json(doc, "a", 4)["k"].GetInt(), 2);
    EXPECT_EQ(helper->getDictionaryFromArray_json(doc, "a", 4)["k"].GetInt(), 2);
    EXPECT_EQ(helper->getSubDictionary_json(doc["a"], 0).GetInt(), 1);
    EXPECT_EQ(helper->getSubDictionary_json(doc, "o")["k"].GetInt(), 1);
    for (int index : {-1, 5, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(helper->getSubDictionary_json(doc, "a", index).IsNull());
        EXPECT_TRUE(helper->getDictionaryFromArray_json(doc, "a", index).IsNull());
        EXPECT_TRUE(helper->getSubDictionary_json(doc["a"], index).IsNull());
        EXPECT_FLOAT_EQ(helper->getFloatValueFromArray_json(doc, "a", index, -1.5f), -1.5f);
        EXPECT_STREQ(helper->getStringValueFromArray_json(doc, "a", index, "def"), "def");
    }
    // Indexing something that is no array.
    EXPECT_TRUE(helper->getSubDictionary_json(doc, "o", 0).IsNull());
    EXPECT_TRUE(helper->getSubDictionary_json(doc, 0).IsNull());
    EXPECT_TRUE(helper->getSubDictionary_json(doc, "missing", 0).IsNull());

    EXPECT_FLOAT_EQ(helper->getFloatValueFromArray_json(doc, "a", 1, -1.5f), 2.5f);
    EXPECT_FLOAT_EQ(helper->getFloatValueFromArray_json(doc, "a", 2, -1.5f), -1.5f);
    EXPECT_STREQ(helper->getStringValueFromArray_json(doc, "a", 2, "def"), "s");
    EXPECT_STREQ(helper->getStringValueFromArray_json(doc, "a", 0, "def"), "def");
    EXPECT_STREQ(helper->getStringValueFromArray_json(doc, "a", 3, "def"), "def");
}

TEST_F(DictionaryHelperTest, ExistenceChecks)
{
    EXPECT_TRUE(helper->checkObjectExist_json(doc));
    EXPECT_FALSE(helper->checkObjectExist_json(doc["n"]));
    // A member set to null exists, though reading it gives the default.
    EXPECT_TRUE(helper->checkObjectExist_json(doc, "n"));
    EXPECT_FALSE(helper->checkObjectExist_json(doc, "missing"));
    EXPECT_FALSE(helper->checkObjectExist_json(doc["o"], 0));
    EXPECT_TRUE(helper->checkObjectExist_json(doc["a"], 4));
    EXPECT_FALSE(helper->checkObjectExist_json(doc["a"], 5));
    EXPECT_FALSE(helper->checkObjectExist_json(doc["a"], -1));
    EXPECT_EQ(DictionaryHelper::getInstance(), helper);
}

// The armature loader's thread may make the first use of the helper while the main thread does: every
// thread must get the same one, and none may be lost. The helper lives for the process, so each
// round is a fresh process (ctest or not, and whatever ran before); threads released together
// make the overlap likely, and the thread sanitizer sees any unguarded first use at once.
TEST(DictionaryHelperThreadsTest, FirstUseFromSeveralThreadsAtOnceGivesOneHelper)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    auto firstUse = [] {
        std::atomic<int> waiting{kThreads};
        std::vector<DictionaryHelper*> seen(kThreads, nullptr);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&waiting, &seen, i] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                    std::this_thread::yield();
                seen[i] = DictionaryHelper::getInstance();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int i = 0; i < kThreads; ++i) {
            if (!seen[i])
                std::_Exit(2);
            if (seen[i] != seen[0])
                std::_Exit(3);
        }
        std::_Exit(DictionaryHelper::getInstance() == seen[0] ? 0 : 4);
    };
    // Exit status 2: a thread got no helper; 3: two threads got different ones; 4: a later use did.
    for (int round = 0; round < kRounds; ++round)
        EXPECT_EXIT(firstUse(), testing::ExitedWithCode(0), "") << "round " << round;
}
