/*
 * Loads node trees from JSON files through StudioLoader and compares the resulting nodes, sizes,
 * positions and log lines with what the files should give. The loader, the GUI reader and the
 * sprite frame cache are shared objects that keep state between loads, such as the recorded folder
 * or cached frames. The fixture therefore clears them after each test and puts the search paths
 * back. A small widget class and a recording parser stand in for a game's own widget code, and
 * captured log lines show where nested files were cut off.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/ActionManager.h"
#include "2d/ParticleSystemQuad.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrameCache.h"
#include "2d/TMXObjectGroup.h"
#include "2d/TMXTiledMap.h"
#include "base/ObjectFactory.h"
#include "editor/ComAudio.h"
#include "editor/GUIReader.h"
#include "editor/StudioLoader.h"
#include "editor/timeline/ActionTimelineData.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/LogCapture.h"
#include "ui/Widget.h"

using kite::Node;
using kite::StudioLoader;
using kite::ui::Widget;

namespace {

// Values are compared as text so that a failure prints readable numbers. std::to_string writes six
// decimals, as in "(0.500000, 0.000000)", so smaller differences don't count.
std::string text(const kite::Vec2& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")";
}
std::string text(const kite::Size& s)
{
    return std::to_string(s.width) + " x " + std::to_string(s.height);
}

const std::string kFixtures = std::string(KITE_TEST_FIXTURES) + "/";

// A widget class of the game's own, known to the layout reader only through its parse callback.
class TestCustomWidget : public Widget
{
public:
    // The factory calls this without arguments. The new widget is autoreleased, so whoever
    // receives it must retain it, for example by adding it to a parent, to keep it beyond the
    // pool's next clearing.
    static kite::Ref* createInstance()
    {
        auto* widget = new TestCustomWidget();
        widget->init();
        widget->autorelease();
        return widget;
    }
};
// Registers the class while the program's globals are set up, before any test runs. The name has
// to be the same one that is given to registerCustomWidget.
const kite::ObjectFactory::TInfo g_customWidget("TestCustomWidget", &TestCustomWidget::createInstance);

// What the custom parse callback saw, by widget name: "null", "a=<n>" or "other".
class CustomParser : public kite::Ref
{
public:
    void parse(const std::string&, kite::Ref* widget, const rapidjson::Value& options)
    {
        std::string seen = "other";
        // Null is tested first because HasMember may only be called on a JSON object; IsObject
        // guards that call in the next branch.
        if (options.IsNull())
            seen = "null";
        else if (options.IsObject() && options.HasMember("a") && options["a"].IsInt())
            seen = "a=" + std::to_string(options["a"].GetInt());
        // The cast is unchecked, so the callback must only be registered for classes derived from
        // Widget. Entries stay in call order, which lets a test check the order of parsing as
        // well.
        calls.push_back(static_cast<Widget*>(widget)->getName() + ":" + seen);
    }
    std::vector<std::string> calls;
};

class GlJsonNodeTreeTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlJsonNodeTreeTest() : HeadlessDirectorFixture("json-node-tree", 64, 64) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // The paths are saved before the two folders are added, so that TearDown restores the list
        // without them.
        savedSearchPaths = kite::FileUtils::getInstance()->getSearchPaths();
        kite::FileUtils::getInstance()->addSearchPath(kFixtures + "nodetree/", true);
        kite::FileUtils::getInstance()->addSearchPath(kFixtures, true);
    }
    void TearDown() override
    {
        // The base class is torn down last, after the actions, readers, frames and search paths
        // that depend on the running engine have been cleared. Destroying the loader also means
        // the next test starts with a new one.
        kite::Director::getInstance()->getActionManager()->removeAllActions();
        StudioLoader::destroyInstance();
        studio::GUIReader::destroyInstance();
        kite::SpriteFrameCache::getInstance()->removeSpriteFrames();
        kite::FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        HeadlessDirectorFixture::TearDown();
    }

    std::vector<std::string> savedSearchPaths;
};

TEST_F(GlJsonNodeTreeTest, CommonKeysLoadersAndComponents)
{
    // The path is relative to the search paths added in SetUp; its folder part is what the loader
    // records as "json/".
    Node* root = StudioLoader::createNode("json/common.json");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(StudioLoader::getInstance()->getJsonPath(), "json/");
    EXPECT_EQ(root->getChildrenCount(), 7) << "the class without a loader is left out";

    // Nodes are fetched by the tags the file gives them, so these lookups also show that the tag
    // was applied.
    Node* hidden = root->getChildByTag(1);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->isVisible()) << "\"visible\" defaults to false";
    auto* data = dynamic_cast<studio::timeline::ActionTimelineData*>(hidden->getUserObject());
    ASSERT_NE(data, nullptr);
    // Timeline data is attached even to this node, with an action tag of 0.
    EXPECT_EQ(data->getActionTag(), 0);

    EXPECT_EQ(text(root->getChildByTag(2)->getAnchorPoint()), text(kite::Vec2::ZERO)) << "(0.5, 0.5) is not applied";
    EXPECT_EQ(text(root->getChildByTag(3)->getAnchorPoint()), text(kite::Vec2(0.5f, 0.0f)));

    auto* sprite = dynamic_cast<kite::Sprite*>(root->getChildByTag(4));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(text(sprite->getContentSize()), text(kite::Size(8, 8))) << "the picture is found beside the file";
    // Colour and opacity are separate: the sprite is yellow and about half opaque, 128 of 255.
    EXPECT_EQ(sprite->getColor(), kite::Color3B(255, 255, 0));
    EXPECT_EQ(sprite->getOpacity(), 128);

    auto* particles = dynamic_cast<kite::ParticleSystemQuad*>(root->getChildByTag(5));
    ASSERT_NE(particles, nullptr);
    // The node is a particle system that holds no particles, so the type check above is what shows
    // that its loader ran.
    EXPECT_EQ(particles->getTotalParticles(), 0);

    // A tile map takes no common keys, not even its tag.
    kite::TMXTiledMap* map = nullptr;
    // The map can't be fetched by tag as the others are, so it is searched for by type.
    for (Node* child : root->getChildren())
        if (auto* found = dynamic_cast<kite::TMXTiledMap*>(child))
            map = found;
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->getTag(), 6);
    EXPECT_EQ(text(map->getPosition()), text(kite::Vec2::ZERO));

    // The component is looked up by its name on the node with tag 7; the node itself is not an
    // audio object.
    auto* audio = dynamic_cast<studio::ComAudio*>(root->getChildByTag(7)->getComponent("music"));
    ASSERT_NE(audio, nullptr);
    EXPECT_STREQ(audio->getFile(), "music.ogg");
    EXPECT_FALSE(audio->isEnabled());
}

TEST_F(GlJsonNodeTreeTest, RecordedFolderPrefixesPicturesAndSheets)
{
    StudioLoader* loader = StudioLoader::getInstance();
    kite::SpriteFrameCache* frames = kite::SpriteFrameCache::getInstance();

    // The part with recording switched off must come first: once the sheet's frames are in the
    // cache, the later check that "badge.png" is missing could no longer hold.
    loader->setRecordJsonPath(false);
    ASSERT_NE(StudioLoader::createNode("json/ui/sheet.json"), nullptr);
    EXPECT_EQ(loader->getJsonPath(), "");
    EXPECT_EQ(frames->getSpriteFrameByName("badge.png"), nullptr);
    Node* root = StudioLoader::createNode("json/common.json");
    ASSERT_NE(root, nullptr);
    // The sprite node is still created, only without a picture, so its size is 0 x 0 and not the 8
    // x 8 it has when the folder is recorded.
    EXPECT_EQ(text(root->getChildByTag(4)->getContentSize()), text(kite::Size(0, 0))) << "red.png alone is not found";

    loader->setRecordJsonPath(true);
    // The same file is loaded again, and now its sheet is looked for in the file's own folder.
    ASSERT_NE(StudioLoader::createNode("json/ui/sheet.json"), nullptr);
    EXPECT_EQ(loader->getJsonPath(), "json/ui/");
    EXPECT_NE(frames->getSpriteFrameByName("badge.png"), nullptr) << "json/ui/a.plist with json/ui/a.png";
}

TEST_F(GlJsonNodeTreeTest, WidgetChildrenOfOlderFilesMoveByTheParentsAnchor)
{
    // A layout file and the position expected for the child named "moved" under its image.
    struct Case
    {
        const char* file;
        kite::Vec2 moved;
    };
    // The two results differ by (50, 25), half the image's size of 100 x 50: 10 + 50 = 60 and 10 +
    // 25 = 35. The second file's child keeps (10, 10).
    for (const Case& c : {Case{"json/shift.json", kite::Vec2(60, 35)}, Case{"json/shift3x.json", kite::Vec2(10, 10)}}) {
        Node* root = StudioLoader::createNode(c.file);
        ASSERT_NE(root, nullptr) << c.file;
        Node* image = root->getChildByName("image");
        Node* panel = root->getChildByName("panel");
        ASSERT_TRUE(image && panel) << c.file;
        ASSERT_EQ(text(image->getContentSize()), text(kite::Size(100, 50))) << c.file;
        EXPECT_EQ(text(image->getChildByName("moved")->getPosition()), text(c.moved)) << c.file;
        // The child of the panel stays at (10, 10) in both files, so the shift depends on the kind
        // of parent as well as on the file.
        EXPECT_EQ(text(panel->getChildByName("kept")->getPosition()), text(kite::Vec2(10, 10)))
            << c.file << ": a layout parent";
    }
}

TEST_F(GlJsonNodeTreeTest, CustomPropertyThatIsNotJsonReachesTheWidgetEmpty)
{
    // The reader is given the address of this local object, so it has to live until createNode has
    // returned.
    CustomParser parser;
    studio::GUIReader::getInstance()->registerCustomWidget(
        "TestCustomWidget", &parser, static_cast<studio::GUIReader::SEL_ParseEvent>(&CustomParser::parse));
    // Capture starts after the registration, so the single line counted below comes from loading
    // the file.
    kite::test::LogCapture log;
    Node* root = StudioLoader::createNode("json/custom.json");
    ASSERT_NE(root, nullptr);
    // The widget with the unreadable property still reaches the callback, with a null value, and
    // doesn't stop the one after it from being parsed.
    EXPECT_EQ(parser.calls, (std::vector<std::string>{"bad:null", "good:a=3"}));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("customProperty"));
    EXPECT_NE(dynamic_cast<TestCustomWidget*>(root->getChildByName("good")), nullptr);
}

// Sub-graphs that lead back to a file still loading stop there, as an empty node, with a log line.
TEST_F(GlJsonNodeTreeTest, SubGraphsNestOtherFilesButNeverLoop)
{
    struct Case
    {
        const char* file;
        int depth; // sub-graph levels that load before the refused one
    };
    for (const Case& c : {Case{"json/self.json", 0}, Case{"json/mutual_a.json", 1}}) {
        kite::test::LogCapture log;
        Node* node = StudioLoader::createNode(c.file);
        ASSERT_NE(node, nullptr) << c.file;
        // The loop takes depth + 1 steps. For depth 0 the first child is already the refused node;
        // for depth 1, level 0 is the nested file that did load and level 1 the node that was
        // refused.
        for (int level = 0; level <= c.depth; ++level) {
            node = node->getChildByTag(1);
            ASSERT_NE(node, nullptr) << c.file << " level " << level;
        }
        EXPECT_EQ(node->getChildrenCount(), 0) << c.file << ": the refused file's node is empty";
        // The capture is made anew for each case, so one line here means one refusal per load.
        EXPECT_EQ(log.lines().size(), 1u) << c.file;
        EXPECT_TRUE(log.contains("leads back")) << c.file;
    }

    Node* root = StudioLoader::createNode("json/subgraph.json");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->getChildByTag(1), nullptr);
    EXPECT_EQ(root->getChildByTag(1)->getName(), "root") << "a .csb sub-graph";
}

TEST_F(GlJsonNodeTreeTest, NestingPastTheLimitIsCutWithALogLine)
{
    kite::test::LogCapture log;
    Node* node = StudioLoader::createNode("json/deep.json");
    ASSERT_NE(node, nullptr);
    int depth = 0;
    // Follows the first child down to a node without children. The root is not counted, so depth
    // is the number of steps below it.
    while (node->getChildrenCount() > 0) {
        node = node->getChildren().at(0);
        ++depth;
    }
    EXPECT_EQ(depth, StudioLoader::kMaxJsonDepth);
    // One line for the whole load: the cut is reported once, not at each level above it.
    EXPECT_EQ(log.lines().size(), 1u);
}

} // namespace
