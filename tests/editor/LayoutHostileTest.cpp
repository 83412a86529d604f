/*
 * Feeds GUIReader layouts that are cut short, changed in one byte or nested very deep, and checks
 * that it answers with null or a usable tree. Fixture bytes are read raw, altered in memory,
 * written to a temporary folder and loaded through the JSON or the container entry point. Each
 * load runs inside its own short-lived autorelease pool, because one test makes a great many of
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "base/AutoreleasePool.h"
#include "editor/GUIReader.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/TempFolder.h"
#include "ui/Widget.h"

using namespace kite;
using namespace kite::ui;
using namespace studio;

namespace {

// A file that cannot be opened gives an empty string, which the callers assert against before
// using the bytes.
std::string readFixture(const std::string& name)
{
    std::ifstream in(std::string(KITE_TEST_FIXTURES) + "/layout/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A lone node counts as 1, and the recursion goes one call deeper per level.
int depthOf(Node* node)
{
    int deepest = 0;
    for (Node* child : node->getChildren())
        deepest = std::max(deepest, depthOf(child));
    return deepest + 1;
}

class GlLayoutHostileTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlLayoutHostileTest() : HeadlessDirectorFixture("GlLayoutHostileTest", 32, 32) {}

    void TearDown() override
    {
        GUIReader::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }

    Widget* load(const std::string& bytes, bool binary)
    {
        const std::string path = folder.write(binary ? "cut.csb" : "cut.json", bytes);
        auto* reader = GUIReader::getInstance();
        return binary ? reader->widgetFromBinaryFile(path.c_str()) : reader->widgetFromJsonFile(path.c_str());
    }

    kite::test::TempFolder folder;
};

} // namespace

TEST_F(GlLayoutHostileTest, EveryTruncationGivesNull)
{
    struct Row
    {
        const char* fixture;
        bool binary;
    };
    // The newer reader in both forms, and the old reader.
    const Row rows[] = {
        {"ui/panel.json", false}, {"old_version.json", false}, {"ui/panel.csb", true}, {"ui/pages.csb", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        const std::string whole = readFixture(row.fixture);
        ASSERT_FALSE(whole.empty());
        {
            // The uncut file must load first, or a null for every prefix would prove nothing.
            AutoreleasePool pool("whole");
            ASSERT_NE(load(whole, row.binary), nullptr);
        }
        // JSON ends in a newline: the last byte is the only one that may go.
        const size_t keep = row.binary ? whole.size() : whole.size() - 1;
        for (size_t length = 0; length < keep; ++length) {
            AutoreleasePool pool("cut");
            EXPECT_EQ(load(whole.substr(0, length), row.binary), nullptr) << "cut at " << length;
        }
    }
}

TEST_F(GlLayoutHostileTest, CorruptContainerBytesGiveNullOrATree)
{
    const std::string whole = readFixture("ui/pages.csb");
    ASSERT_FALSE(whole.empty());
    // A byte that already holds the value leaves the file intact, so a tree is as acceptable here
    // as null.
    for (size_t at = 0; at < whole.size(); ++at) {
        for (unsigned char value : {0x00, 0x7F, 0xFF}) {
            std::string bytes = whole;
            bytes[at] = static_cast<char>(value);
            AutoreleasePool pool("corrupt");
            // Any tree has a depth of at least 1, so what counts is the walk itself, which visits
            // every node the load produced.
            if (Widget* root = load(bytes, true)) {
                EXPECT_GE(depthOf(root), 1) << "byte " << at;
            }
        }
    }
}

TEST_F(GlLayoutHostileTest, DeepNestingIsCut)
{
    // Far deeper than any editor makes: both readers stop at 256 levels instead of the stack.
    struct Row
    {
        const char* version;
        const char* className;
    };
    for (const Row& row : {Row{"0.2.4.0", "Panel"}, Row{"1.6.0.0", "Layout"}}) {
        SCOPED_TRACE(row.className);
        const int levels = 20000;
        std::string text = std::string(R"({"version":")") + row.version + R"(","widgetTree":)";
        // Opens one object and one children array per level; the second loop closes the same
        // number, leaving the innermost array empty.
        for (int i = 0; i < levels; ++i)
            text += std::string(R"({"classname":")") + row.className + R"(","children":[)";
        for (int i = 0; i < levels; ++i)
            text += "]}";
        text += "}";
        AutoreleasePool pool("deep");
        Widget* root = load(text, false);
        ASSERT_NE(root, nullptr);
        // The root counts as level 1, so the 256 includes it.
        EXPECT_EQ(depthOf(root), 256);
    }
}
