/*
 * Feeds the scene reader damaged input: files cut at every length, a container with each byte
 * overwritten in turn, and JSON nested far too deep. Each case goes through load(), which writes
 * the bytes to a temporary file and gives its path to the reader. The cuts must give null, the
 * other cases null or a tree that can be walked. Autorelease pools free the scenes as the loops
 * go, and lookups by tag show whether the reader still holds one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "2d/Node.h"
#include "audio/linux/AudioSession.h"
#include "base/AutoreleasePool.h"
#include "editor/SceneReader.h"
#include "editor/TriggerMng.h"
#include "editor/scene/SceneFixtures.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/TempFolder.h"

using namespace kite;
using namespace studio;

namespace {

int depthOf(Node* node)
{
    // A node without children has depth 1, so a root alone counts as one level.
    int deepest = 0;
    for (Node* child : node->getChildren())
        deepest = std::max(deepest, depthOf(child));
    return deepest + 1;
}

// Scenes cut short or with damaged bytes, loaded with their components and native triggers.
class GlSceneHostileTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlSceneHostileTest() : HeadlessDirectorFixture("GlSceneHostileTest", 32, 32) {}

    void SetUp() override
    {
        KiteAudio::AudioSession::getInstance()->reset();
        HeadlessDirectorFixture::SetUp();
        paths = std::make_unique<kite::test::SceneSearchPath>();
    }
    void TearDown() override
    {
        SceneReader::destroyInstance();
        paths.reset();
        HeadlessDirectorFixture::TearDown();
        KiteAudio::AudioSession::getInstance()->reset();
    }

    Node* load(const std::string& bytes, bool binary)
    {
        // The extension picks the form the reader parses; each load overwrites the file of the one
        // before.
        const std::string path = folder.write(binary ? "cut.csb" : "cut.json", bytes);
        return SceneReader::getInstance()->createNodeWithSceneFile(path);
    }

    kite::test::TempFolder folder;
    std::unique_ptr<kite::test::SceneSearchPath> paths;
};

TEST_F(GlSceneHostileTest, EveryTruncationGivesNullAndNoSceneToSearch)
{
    struct Row
    {
        const char* fixture;
        bool binary;
    };
    const Row rows[] = {{"null_entries.json", false},
                        {"triggers_native.json", false},
                        {"positions_root_16.csb", true},
                        {"triggers_native.csb", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fixture);
        const std::string whole = kite::test::readFile(kite::test::sceneFixture(row.fixture));
        ASSERT_FALSE(whole.empty());
        {
            // The whole file has to load, or null from its cuts would prove nothing. The pool
            // frees this scene before the first cut.
            AutoreleasePool pool("whole");
            ASSERT_NE(load(whole, row.binary), nullptr);
        }
        // JSON ends in a newline: the last byte is the only one that may go.
        const size_t keep = row.binary ? whole.size() : whole.size() - 1;
        for (size_t length = 0; length < keep; ++length) {
            AutoreleasePool pool("cut");
            EXPECT_EQ(load(whole.substr(0, length), row.binary), nullptr) << "cut at " << length;
            // Nodes have the tag -1 by default, so an untagged root left behind would be found by
            // it.
            EXPECT_EQ(SceneReader::getInstance()->getNodeByTag(-1), nullptr) << "cut at " << length;
        }
    }
}

TEST_F(GlSceneHostileTest, CorruptContainerBytesGiveNullOrATree)
{
    // Components on the root and a child, a grandchild and a trigger.
    const std::string whole = kite::test::readFile(kite::test::sceneFixture("positions_root_16.csb"));
    ASSERT_FALSE(whole.empty());
    for (size_t at = 0; at < whole.size(); ++at) {
        for (unsigned char value : {0x00, 0xFF}) {
            std::string bytes = whole;
            bytes[at] = static_cast<char>(value);
            {
                AutoreleasePool pool("corrupt");
                if (Node* root = load(bytes, true)) {
                    // depthOf never gives less than 1: what counts is its walk, which visits every
                    // node of the damaged tree.
                    EXPECT_GE(depthOf(root), 1) << "byte " << at;
                }
            }
            // The scene went with the pool.
            EXPECT_EQ(SceneReader::getInstance()->getNodeByTag(1), nullptr) << "byte " << at;
        }
    }
}

TEST_F(GlSceneHostileTest, DeepNestingIsCut)
{
    // Far deeper than any editor makes: the reader stops at 256 levels instead of the stack.
    const int levels = 20000;
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += R"({"classname":"KTNode","gameobjects":[)";
    // Every level opened above is closed here, so the text is well-formed JSON and only its depth
    // is unusual.
    for (int i = 0; i < levels; ++i)
        text += "]}";
    AutoreleasePool pool("deep");
    Node* root = load(text, false);
    ASSERT_NE(root, nullptr);
    // The root counts as level 1. The tree keeps its upper levels and loses the rest; the load as
    // a whole does not fail.
    EXPECT_EQ(depthOf(root), SceneReader::kMaxDepth);
}

} // namespace
