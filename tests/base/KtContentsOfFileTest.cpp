/*
 * Loads property lists and plain text from files in a temporary folder and checks the __Array and
 * __String objects that come out. Each test writes its file, or names one that was not written,
 * then looks at contents, capacity or ownership. The plain array call leaves its result to the
 * current pool, while the thread-safe form hands it to the caller.
 */
#include <gtest/gtest.h>

#include "base/AutoreleasePool.h"
#include "base/KtArrayObject.h"
#include "base/KtString.h"
#include "platform/FileUtils.h"
#include "support/TempFolder.h"

using namespace kite;

namespace {

class KtContentsOfFileTest : public ::testing::Test
{
protected:
    // Runs before the folder member is destroyed, so the written files outlive both the pooled
    // objects and the FileUtils instance.
    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::destroyInstance();
    }
    test::TempFolder folder;
};

TEST_F(KtContentsOfFileTest, ArrayFileGivesOneStringPerValue)
{
    std::string path = folder.write("list.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><integer>1</integer><true/><dict><key>k</key><string>v</string></dict></array></plist>
)");
    __Array* array = __Array::createWithContentsOfFile(path);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), 3);
    EXPECT_EQ(array->capacity(), 3);
    // Values that are not strings arrive as text: the integer as "1", the true element as "true"
    // and the dictionary as an empty string. The cast to __String below relies on this.
    const char* expected[] = {"1", "true", ""};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<__String*>(array->getObjectAtIndex(i))->getCString(), std::string(expected[i]));
    EXPECT_TRUE(PoolManager::getInstance()->getCurrentPool()->contains(array));
    EXPECT_EQ(array->getReferenceCount(), 1u);
}

TEST_F(KtContentsOfFileTest, ThreadSafeFormIsOwnedByTheCallerAndMissingFileIsEmpty)
{
    __Array* array = __Array::createWithContentsOfFileThreadSafe(folder.path() + "missing.plist");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->count(), 0);
    EXPECT_EQ(array->capacity(), 7);
    EXPECT_FALSE(PoolManager::getInstance()->getCurrentPool()->contains(array));
    // No pool owns this array, so the test has to drop the only reference itself.
    array->release();
}

TEST_F(KtContentsOfFileTest, StringHoldsTheFilesText)
{
    std::string path = folder.write("t.txt", "hello\nworld");
    __String* text = __String::createWithContentsOfFile(path);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getCString(), std::string("hello\nworld"));
    EXPECT_EQ(__String::createWithContentsOfFile(folder.path() + "none.txt")->length(), 0u);
}

} // namespace
