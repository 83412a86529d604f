/*
 * Checks how timelines are read from binary, JSON and editor project files, cached by name, and
 * played on a node. The load calls give the cached timeline itself, the create calls a clone of
 * it, and the simulator call converts the project file each time and keeps nothing. Tests that
 * play a timeline hang it on a node with the matching action tag, then seek or step it and read
 * the node's properties. The cache, the search paths and the converter's simulator flag are shared
 * by the whole process, so they are reset or put back afterwards. Damaged and missing files are
 * expected to give null.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "2d/ActionManager.h"
#include "2d/Node.h"
#include "editor/FlatBuffersSerialize.h"
#include "editor/ObjectExtensionData.h"
#include "editor/timeline/ActionTimelineCache.h"
#include "editor/timeline/AlphaFrame.h"
#include "editor/timeline/ColorFrame.h"
#include "editor/timeline/ScaleFrame.h"
#include "editor/timeline/TextureFrame.h"
#include "editor/timeline/VisibleFrame.h"
#include "editor/timeline/ZOrderFrame.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"
#include "support/SceneGraphProbes.h"
#include "support/TempFolder.h"

using namespace studio::timeline;
using kite::Node;

namespace {

const std::string kFixtures = std::string(KITE_TEST_FIXTURES) + "/timeline/";
// One frame at 60 frames per second; 30 steps make half a second.
constexpr float kDt = 1.0f / 60.0f;

// Binary mode keeps the bytes as they are on disk. A missing file gives an empty string, so
// callers have to check the size.
std::string readFixture(const std::string& name)
{
    std::ifstream in(kFixtures + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ActionTimelineCacheTest : public kite::test::SceneGraphTest
{
protected:
    void SetUp() override
    {
        // The search paths are shared, so they are saved before the fixture folder is added and
        // put back in TearDown.
        savedSearchPaths = kite::FileUtils::getInstance()->getSearchPaths();
        // Lets the tests name fixtures by bare file name, such as "move.csb".
        kite::FileUtils::getInstance()->addSearchPath(kFixtures, true);
        cache = ActionTimelineCache::getInstance();
    }
    void TearDown() override
    {
        // The action manager holds the targets of running actions: let them go before the engine does.
        kite::Director::getInstance()->getActionManager()->removeAllActions();
        // Null in tests that never call run.
        if (root)
            root->release();
        // Empties the cache between tests, so that a name loaded by one test is read anew by the
        // next.
        ActionTimelineCache::destroyInstance();
        kite::FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        SceneGraphTest::TearDown();
    }
    // A node carrying the action tag, running the timeline.
    Node* run(ActionTimeline* action, int actionTag = 1)
    {
        root = Node::create();
        // Keeps the node past the autorelease pool. TearDown releases only the node held in root,
        // so run is good for one call per test.
        root->retain();
        auto* data = studio::ObjectExtensionData::create();
        // Tracks are tied to nodes by action tag: the default 1 is the ActionTag of the Position
        // track in the project text further down. It is attached before runAction so that it is
        // there when the timeline looks for its node.
        data->setActionTag(actionTag);
        root->setUserObject(data);
        root->runAction(action);
        return root;
    }
    static Timeline* trackOf(ActionTimeline* action, size_t index) { return action->getTimelines().at(index); }

    ActionTimelineCache* cache = nullptr;
    Node* root = nullptr;
    std::vector<std::string> savedSearchPaths;
};

TEST_F(ActionTimelineCacheTest, PositionTweensAndAMissingSpeedStandsStill)
{
    ActionTimeline* action = cache->createAction("nospeed.csb");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 10);
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 0.0f);
    Node* node = run(action);
    // Seeking sets the pose directly and does not depend on the speed: frame 5 of 10 puts x at 50
    // even at speed 0.
    action->gotoFrameAndPause(5);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);

    action->gotoFrameAndPlay(0, 10, false);
    // Half a second of steps at speed 0 advances nothing. The frame stays 0, and since the end is
    // never reached the timeline still counts as playing.
    for (int i = 0; i < 30; ++i)
        action->step(kDt);
    EXPECT_EQ(action->getCurrentFrame(), 0);
    EXPECT_TRUE(action->isPlaying());
    EXPECT_FLOAT_EQ(node->getPositionX(), 0.0f);
}

TEST_F(ActionTimelineCacheTest, ReadsOnceAndHandsOutDistinctClones)
{
    kite::test::TempFolder folder;
    // Works on a copy in a temporary folder, so that the file can be deleted between the two
    // calls.
    const std::string path = folder.write("once.csb", readFixture("move.csb"));
    ActionTimeline* first = cache->createActionWithFlatBuffersFile(path);
    ASSERT_NE(first, nullptr);
    std::remove(path.c_str()); // a second read would now fail
    ActionTimeline* second = cache->createActionWithFlatBuffersFile(path);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The first caller did not get the cached timeline either but a clone, so changing it leaves
    // later clones alone.
    EXPECT_NE(first, cache->loadAnimationActionWithFlatBuffersFile(path));
    // Cloning goes down to the tracks: two clones do not share a Timeline.
    EXPECT_NE(trackOf(first, 0), trackOf(second, 0));
    EXPECT_EQ(first->getTimelines().size(), second->getTimelines().size());
    // The named animations are carried over into a clone as well.
    EXPECT_EQ(second->getAnimationInfo("walk").endIndex, 20);
}

TEST_F(ActionTimelineCacheTest, JsonIsReadOnceToo)
{
    kite::test::TempFolder folder;
    const std::string path = folder.write("once.json", R"({"action":{"duration":12,"speed":0.5}})");
    ActionTimeline* first = cache->createActionFromJson(path);
    ASSERT_NE(first, nullptr);
    std::remove(path.c_str()); // a second read would now find nothing
    // The load call returns the cached timeline itself, which is why it is compared with the clone
    // below.
    ActionTimeline* cached = cache->loadAnimationActionWithFile(path);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->getDuration(), 12);
    ActionTimeline* second = cache->createActionFromJson(path);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(second, cached);
    EXPECT_EQ(second->getDuration(), 12);
    EXPECT_FLOAT_EQ(second->getTimeSpeed(), 0.5f);
}

TEST_F(ActionTimelineCacheTest, ExtensionPicksTheForm)
{
    // The extension is matched with its case: "move.CSB" is refused though move.csb exists, and so
    // is a name without an extension.
    EXPECT_EQ(cache->createAction("move.CSB"), nullptr);
    EXPECT_EQ(cache->createAction("move"), nullptr);
    ActionTimeline* json = cache->createAction("timeline.ExportJson");
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->getDuration(), 42);
    EXPECT_FLOAT_EQ(json->getTimeSpeed(), 0.5f);
    EXPECT_TRUE(json->getTimelines().empty());

    // Text that does not parse still gives, and caches, an empty timeline.
    ActionTimeline* broken = cache->loadAnimationActionWithContent("broken.json", "{\"action\": [");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->getDuration(), 0);
    // Without a readable "action" the speed is 1, whereas a binary file without a speed gives 0,
    // as the first test shows.
    EXPECT_FLOAT_EQ(broken->getTimeSpeed(), 1.0f);
    // The name wins over the content: the second call passes different text and still gets the
    // timeline cached by the first.
    EXPECT_EQ(cache->loadAnimationActionWithContent("broken.json", "{}"), broken);
}

TEST_F(ActionTimelineCacheTest, TracksOfTheMoveFile)
{
    ActionTimeline* action = cache->createAction("move.csb");
    ASSERT_NE(action, nullptr);
    // Position, Alpha, FileData and the unknown property; the empty property makes no track.
    ASSERT_EQ(action->getTimelines().size(), 4u);
    // A track with an unknown property keeps its place in the list but has no frames, so the
    // indices of the other tracks do not shift.
    EXPECT_TRUE(trackOf(action, 3)->getFrames().empty());

    // The alpha track's easing data is not read: it tweens linearly.
    auto* alpha = static_cast<AlphaFrame*>(trackOf(action, 1)->getFrames().at(0));
    EXPECT_EQ(alpha->getTweenType(), kite::tweenfunc::Linear);
    Node* node = run(action);
    action->gotoFrameAndPause(10);
    EXPECT_EQ(node->getOpacity(), 127);

    // Texture names by resource type: a found file by its full path, a sheet frame of an existing
    // sheet by its name; a missing file, a missing sheet and an unknown type give nothing.
    const auto& textures = trackOf(action, 2)->getFrames();
    // Has to stop the test on a mismatch, because the loop below uses the same index for the six
    // expected names.
    ASSERT_EQ(textures.size(), 6u);
    const std::string expected[] = {kite::FileUtils::getInstance()->fullPathForFilename("red.png"),
                                    kite::FileUtils::getInstance()->fullPathForFilename("blue.png"),
                                    "",
                                    "hero.png",
                                    "",
                                    ""};
    for (ssize_t i = 0; i < textures.size(); ++i)
        EXPECT_EQ(static_cast<TextureFrame*>(textures.at(i))->getTextureName(), expected[static_cast<size_t>(i)]) << i;
    // Guards the comparison above: if the lookup merely gave the name back, a track that kept bare
    // names would pass too.
    EXPECT_NE(expected[0], "red.png");
}

TEST_F(ActionTimelineCacheTest, DefaultsAndEdgesOfTheTables)
{
    ActionTimeline* action = cache->createAction("edges.csb");
    ASSERT_NE(action, nullptr);
    // The tracks below are picked by position and cast without a check, so the order in edges.csb
    // and the casts have to change together.
    ASSERT_EQ(action->getTimelines().size(), 6u);

    auto* color = static_cast<ColorFrame*>(trackOf(action, 0)->getFrames().at(0));
    EXPECT_EQ(color->getColor().r, 0x10);
    EXPECT_EQ(color->getColor().g, 0x20);
    EXPECT_EQ(color->getColor().b, 0x30);

    auto* visible = static_cast<VisibleFrame*>(trackOf(action, 1)->getFrames().at(0));
    EXPECT_TRUE(visible->isVisible());
    EXPECT_TRUE(visible->isTween());
    EXPECT_EQ(visible->getFrameIndex(), 4u);
    EXPECT_EQ(visible->getTweenType(), kite::tweenfunc::Linear); // no easing data: left alone

    auto* zOrder = static_cast<ZOrderFrame*>(trackOf(action, 2)->getFrames().at(0));
    EXPECT_FALSE(zOrder->isTween());
    EXPECT_EQ(zOrder->getTweenType(), kite::tweenfunc::CUSTOM_EASING); // easing data without a type
    // The type is custom but no points came with it, so the curve stays empty.
    EXPECT_TRUE(zOrder->getEasingParams().empty());

    // The point frame without its position is skipped; the one after it loads.
    ASSERT_EQ(trackOf(action, 3)->getFrames().size(), 1u);
    // The frame index tells which of the two frames was kept.
    EXPECT_EQ(trackOf(action, 3)->getFrames().at(0)->getFrameIndex(), 6u);
    EXPECT_TRUE(trackOf(action, 4)->getFrames().empty()); // unknown property

    auto* scale = static_cast<ScaleFrame*>(trackOf(action, 5)->getFrames().at(0));
    EXPECT_FLOAT_EQ(scale->getScaleY(), 3.0f);
    // Four numbers are two points, (0, 0) and (0.5, 1).
    EXPECT_EQ(scale->getEasingParams(), (std::vector<float>{0, 0, 0.5f, 1}));
    // A custom curve of two points is too short to read: linear.
    EXPECT_FLOAT_EQ(scale->tweenPercent(0.25f), 0.25f);
}

TEST_F(ActionTimelineCacheTest, HostileBuffersGiveNullAndCacheNothing)
{
    kite::test::LogCapture log;
    EXPECT_EQ(cache->createAction("noaction.csb"), nullptr);
    EXPECT_EQ(cache->createAction("notracks.csb"), nullptr);
    EXPECT_EQ(cache->createAction("absent.csb"), nullptr);
    EXPECT_TRUE(log.contains("notracks.csb"));

    const std::string whole = readFixture("move.csb");
    // An unreadable fixture would be an empty string, and both loops below would then pass without
    // a single round.
    ASSERT_GT(whole.size(), 100u);
    kite::test::TempFolder folder;
    // Tries each length from 0 to one byte short of the whole file. The name "cut.csb" can be
    // reused because a refused load leaves nothing cached under it.
    for (size_t length = 0; length < whole.size(); ++length) {
        const std::string name = folder.write("cut.csb", whole.substr(0, length));
        ASSERT_EQ(cache->loadAnimationActionWithFlatBuffersFile(name), nullptr) << length;
    }
    // Offsets pointed far away, one word at a time: refused or read within bounds (ASan watches).
    for (size_t at = 0; at + 4 <= whole.size(); at += 4) {
        std::string bad = whole;
        // FlatBuffers stores words with the low byte first, so this sets the lowest and the
        // highest byte: 10 00 00 00 becomes f0 00 00 7f, or 0x7f0000f0, an offset of about two
        // billion.
        bad[at] = '\xf0';
        bad[at + 3] = '\x7f';
        // Some damaged files still load and are then cached, so each needs a name of its own; a
        // shared name would hand back an earlier result.
        const std::string name = folder.write("bad" + std::to_string(at) + ".csb", bad);
        if (ActionTimeline* action = cache->loadAnimationActionWithFlatBuffersFile(name)) {
            // The file describes five tracks, one of which has an empty property and normally
            // makes none. Damage may bring that one in, but nothing beyond the five.
            EXPECT_LE(action->getTimelines().size(), 5u);
        }
    }
    EXPECT_EQ(cache->createAction("noaction.csb"), nullptr); // nothing was cached
}

TEST_F(ActionTimelineCacheTest, SimulatorConvertsTheProjectFileAtEveryCallAndCachesNothing)
{
    studio::FlatBuffersSerialize* converter = studio::FlatBuffersSerialize::getInstance();
    const bool savedSimulator = converter->isSimulator;
    // Switched off first, so that finding it on after the call shows that the call itself turned
    // it on.
    converter->isSimulator = false;
    kite::test::TempFolder folder;
    // Position keys at frame 0 with x 0 and at frame 10 with x 100, so frame 5 should put the node
    // at 50. The converted timeline takes its duration, speed and "walk" range from here too.
    const std::string body = "<Animation Duration=\"10\" Speed=\"1.0\">"
                             "<Timeline ActionTag=\"1\" Property=\"Position\">"
                             "<PointFrame FrameIndex=\"0\" X=\"0\" Y=\"0\" />"
                             "<PointFrame FrameIndex=\"10\" X=\"100\" Y=\"0\" />"
                             "</Timeline></Animation>"
                             "<AnimationList><AnimationInfo Name=\"walk\" StartIndex=\"2\" EndIndex=\"8\" />"
                             "</AnimationList><ObjectData Name=\"root\" />";
    // Wraps the content in the outer elements of a project file, so the same frame serves both the
    // animated project and the one without a timeline.
    const auto project = [](const std::string& content) {
        return "<GameFile><PropertyGroup Version=\"2.1.0.0\" /><Content ctype=\"GameProjectContent\"><Content>" +
               content + "</Content></Content></GameFile>";
    };
    const std::string path = folder.write("move.csd", project(body));

    ActionTimeline* first = cache->createActionWithFlatBuffersForSimulator(path);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(converter->isSimulator);
    EXPECT_EQ(first->getDuration(), 10);
    EXPECT_FLOAT_EQ(first->getTimeSpeed(), 1.0f);
    EXPECT_EQ(first->getAnimationInfo("walk").startIndex, 2);
    EXPECT_EQ(first->getAnimationInfo("walk").endIndex, 8);
    ASSERT_EQ(first->getTimelines().size(), 1u);
    Node* node = run(first);
    first->gotoFrameAndPause(5);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50.0f);

    ActionTimeline* second = cache->createActionWithFlatBuffersForSimulator(path);
    ASSERT_NE(second, nullptr);
    // The file is converted again for the second call, which gets a timeline of its own.
    EXPECT_NE(second, first);

    // Nothing was cached under the name, and without the file there is nothing to convert.
    kite::test::LogCapture log;
    // The log capture starts only now, so the two lines checked at the end come from the refused
    // calls and not from the good conversions.
    std::remove(path.c_str());
    EXPECT_EQ(cache->createActionWithFlatBuffersForSimulator(path), nullptr);
    EXPECT_EQ(cache->createActionWithFlatBuffersFile(path), nullptr);
    // A project without a timeline has none to give.
    EXPECT_EQ(cache->createActionWithFlatBuffersForSimulator(folder.write("still.csd", project("<ObjectData />"))),
              nullptr);
    EXPECT_TRUE(log.contains("not an editor project file"));
    EXPECT_TRUE(log.contains("has no timeline"));
    converter->isSimulator = savedSimulator;
}

// Needs neither nodes nor the cache, so it runs without the fixture and puts the shared simulator
// flag back itself.
TEST(FlatBuffersSerializeTest, ResourceTypeAndBuilder)
{
    studio::FlatBuffersSerialize* converter = studio::FlatBuffersSerialize::getInstance();
    EXPECT_EQ(converter, studio::FlatBuffersSerialize::getInstance());
    const bool saved = converter->isSimulator;
    struct Case
    {
        const char* text;
        int normal;
        int simulator;
    };
    // Each text is asked for with the flag off and on. Only "MarkedSubImage" changes, from 1 to 0
    // in the simulator; "PlistSubImage" stays 1.
    const Case cases[] = {
        {"Normal", 0, 0}, {"Default", 0, 0}, {"MarkedSubImage", 1, 0}, {"PlistSubImage", 1, 1}, {"", 1, 1}};
    for (const Case& c : cases) {
        converter->isSimulator = false;
        EXPECT_EQ(converter->getResourceType(c.text), c.normal) << c.text;
        converter->isSimulator = true;
        EXPECT_EQ(converter->getResourceType(c.text), c.simulator) << c.text;
    }
    converter->isSimulator = saved;

    converter->builder = std::make_unique<flatbuffers::FlatBufferBuilder>();
    // Gives the builder some content, so that a builder already in use is what gets deleted.
    converter->builder->CreateString("sheet.plist");
    converter->deleteFlatBufferBuilder();
    EXPECT_EQ(converter->builder, nullptr);
    // Deleting again with no builder there must be harmless and leave the pointer null.
    converter->deleteFlatBufferBuilder();
    EXPECT_EQ(converter->builder, nullptr);
}

} // namespace
