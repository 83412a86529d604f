/*
 * Builds armatures from short XML node descriptions and checks their names, playback state, search
 * paths and missing-file handling. The XML is converted to an options table, from which the reader
 * creates the node; the tests then advance time by calling update() themselves. Search paths and
 * loaded armature data are held in process-wide singletons, so the fixture saves the paths before
 * a test and restores them and drops the data afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "2d/Label.h"
#include "base/ObjectFactory.h"
#include "editor/ArmatureNodeReader.h"
#include "editor/NodeOptions3D_generated.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureAnimation.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/nodetree/NodeReaderFixtures.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/PrintCase.h"

namespace nt = kite::nodetree;
using studio::Armature;
using studio::ArmatureNodeReader;

namespace {

// A path fixed at build time. SetUp() adds it to the search paths, which is how the relative
// "armature/hero.ExportJson" is found.
const std::string kFixtures = KITE_TEST_FIXTURES;

class GlArmatureNodeReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlArmatureNodeReaderTest() : HeadlessDirectorFixture("armature-node-reader", 320, 240) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // Saved before the fixture folder is added, so restoring the list removes that folder and
        // whatever the reader appended during the test.
        _searchPaths = files->getSearchPaths();
        files->addSearchPath(kFixtures);
    }
    void TearDown() override
    {
        files->setSearchPaths(_searchPaths);
        // Drops the loaded armatures. The missing-file test depends on it: it expects no data
        // under "hero", which other tests load.
        studio::ArmatureDataManager::destroyInstance();
        HeadlessDirectorFixture::TearDown();
    }

    // An armature node of the fixture hero.ExportJson ("walk" loops in the file, "wave" does not).
    Armature* load(const std::string& attributes, const std::string& path = "armature/hero.ExportJson")
    {
        // The attributes are pasted in as they are and must be well-formed XML. The node is named
        // "hero" whatever the path, so its name does not show that the file was loaded.
        const std::string xml = "<AbstractNodeData Name=\"hero\" " + attributes + "><FileData Type=\"Normal\" Path=\"" +
                                path + "\"/></AbstractNodeData>";
        // The converted table has to live until the node is made. The cast gives null when the
        // node is no Armature, so callers assert the result before using it.
        kite::test::XmlOptions converted(xml.c_str(), reader);
        return dynamic_cast<Armature*>(reader->createNodeWithFlatBuffers(converted.table()));
    }
    // Counts exact string matches, so the trailing slash matters, and a count above 1 reveals a
    // folder added twice.
    long searchPathCount(const std::string& path) const
    {
        const auto& paths = files->getSearchPaths();
        return std::count(paths.begin(), paths.end(), path);
    }

    kite::FileUtils* files = kite::FileUtils::getInstance();
    ArmatureNodeReader* reader = ArmatureNodeReader::getInstance();

private:
    std::vector<std::string> _searchPaths;
};

// Either slash ends the folder part, whichever comes last, and only then is the last extension
// cut. So "a.b/hero" keeps "hero" although the folder has a dot, and "a/hero.v2.json" gives
// "hero.v2".
TEST(ArmatureNodeReaderNameTest, NameIsTheFileNameWithoutItsExtension)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a/b/hero.ExportJson", "hero"},
        {"a\\b\\hero.ExportJson", "hero"},
        {"a/b\\hero.csb", "hero"},
        {"a\\b/hero.csb", "hero"},
        {"hero", "hero"},
        {"a.b/hero", "hero"},
        {"a/hero.v2.json", "hero.v2"},
        {"", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(ArmatureNodeReader::getArmatureName(path), name) << path;
}

// Only the exact text "True" switches a flag on; "true" and "1" read as false, just like a missing
// attribute.
TEST_F(GlArmatureNodeReaderTest, AbsentSwitchesConvertToFalse)
{
    struct Case
    {
        const char* attributes;
        bool isLoop;
        bool isAutoPlay;
    };
    const Case cases[] = {
        {"", false, false},
        {R"(IsLoop="True" IsAutoPlay="True")", true, true},
        {R"(IsLoop="true" IsAutoPlay="1")", false, false},
    };
    for (const Case& c : cases) {
        // Written out instead of calling load(), because this test looks at the converted table
        // and not at a node.
        const std::string xml = std::string("<AbstractNodeData Name=\"hero\" CurrentAnimationName=\"walk\" ") +
                                c.attributes + "><FileData Type=\"Normal\" Path=\"armature/hero.ExportJson\"/>" +
                                "</AbstractNodeData>";
        kite::test::XmlOptions converted(xml.c_str(), reader);
        const auto* options = converted.as<nt::ArmatureNodeOptions>();
        EXPECT_EQ(options->isLoop(), c.isLoop) << c.attributes;
        EXPECT_EQ(options->isAutoPlay(), c.isAutoPlay) << c.attributes;
        EXPECT_EQ(options->currentAnimationName()->str(), "walk");
        // Type "Normal" is stored as 0.
        EXPECT_EQ(options->fileData()->type(), 0);
        EXPECT_EQ(options->fileData()->path()->str(), "armature/hero.ExportJson");
    }
}

// The movement is still selected without autoplay, only paused: 30 updates of 1/60 s, half a
// second in total, must leave the frame index at 0.
TEST_F(GlArmatureNodeReaderTest, WithoutAutoPlayTheArmatureIsPausedAtFrameZero)
{
    Armature* armature = load(R"(CurrentAnimationName="walk" IsLoop="True")");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "hero");
    ASSERT_NE(armature->getArmatureData(), nullptr);
    EXPECT_EQ(armature->getArmatureData()->name, "hero");
    studio::ArmatureAnimation* animation = armature->getAnimation();
    EXPECT_EQ(animation->getCurrentMovementID(), "walk");
    EXPECT_TRUE(animation->isPause());
    for (int i = 0; i < 30; ++i)
        armature->update(1.0f / 60.0f);
    EXPECT_EQ(animation->getCurrentFrameIndex(), 0);
}

// completes tells whether the animation has ended after the updates, which is how looping is
// observed: a looped movement does not report completion.
struct PlayCase
{
    const char* name;
    const char* attributes;
    bool completes;
};
KITE_PRINT_CASE_BY_NAME(PlayCase)

// The node's loop switch wins over the movement's own: "walk" loops in the file, "wave" does not.
const PlayCase kPlayCases[] = {
    {"LoopingMovementPlayedOnce", R"(CurrentAnimationName="walk" IsAutoPlay="True")", true},
    {"LoopingMovementLooped", R"(CurrentAnimationName="walk" IsAutoPlay="True" IsLoop="True")", false},
    {"OnceMovementLooped", R"(CurrentAnimationName="wave" IsAutoPlay="True" IsLoop="True")", false},
    {"OnceMovementPlayedOnce", R"(CurrentAnimationName="wave" IsAutoPlay="True" IsLoop="False")", true},
};

class GlArmatureNodeReaderPlays : public GlArmatureNodeReaderTest, public ::testing::WithParamInterface<PlayCase>
{
};

// The four rows cross the movement's own loop setting with the node's, so a reader that fell back
// to the file's setting would fail the first and third.
TEST_P(GlArmatureNodeReaderPlays, AutoPlayLoopsOnlyWhenTheNodeSaysSo)
{
    const PlayCase& c = GetParam();
    Armature* armature = load(c.attributes);
    ASSERT_NE(armature, nullptr);
    studio::ArmatureAnimation* animation = armature->getAnimation();
    EXPECT_FALSE(animation->isPause());
    // Well past both movements' lengths, at 60 updates per second.
    for (int i = 0; i < 120; ++i)
        armature->update(1.0f / 60.0f);
    // By now 120 updates of 1/60 s, two seconds, have passed.
    EXPECT_EQ(animation->isComplete(), c.completes);
}

INSTANTIATE_TEST_SUITE_P(GlForms, GlArmatureNodeReaderPlays, ::testing::ValuesIn(kPlayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlArmatureNodeReaderTest, TheFilesFolderJoinsTheSearchPathsOnce)
{
    // Must match the reader's spelling of the folder, including the final slash.
    const std::string folder = kFixtures + "/armature/";
    // If the folder were already listed, the counts below would prove nothing about the reader.
    // This holds because TearDown() restores the list after each test.
    ASSERT_EQ(searchPathCount(folder), 0);
    // Taken after SetUp() added the fixture folder, so three loads may raise the size by one and
    // no more.
    const size_t before = files->getSearchPaths().size();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(load(R"(CurrentAnimationName="walk")"), nullptr);
    EXPECT_EQ(searchPathCount(folder), 1);
    EXPECT_EQ(files->getSearchPaths().size(), before + 1);
    // Appended: the paths given before keep their precedence.
    EXPECT_EQ(files->getSearchPaths().back(), folder);
}

// A missing file still yields an Armature, not null, with a text child showing the requested path,
// so the gap is visible in the scene.
TEST_F(GlArmatureNodeReaderTest, AMissingFileGivesAMissedLabel)
{
    const size_t searchPaths = files->getSearchPaths().size();
    Armature* armature = load(R"(CurrentAnimationName="walk" IsAutoPlay="True")", "armature/none.ExportJson");
    ASSERT_NE(armature, nullptr);
    // Uninitialised: the fresh records of an armature without a name, nothing registered.
    ASSERT_NE(armature->getArmatureData(), nullptr);
    EXPECT_NE(armature->getArmatureData()->name, "hero");
    EXPECT_EQ(studio::ArmatureDataManager::getInstance()->getArmatureData("hero"), nullptr);
    // The common properties still apply.
    EXPECT_EQ(armature->getName(), "hero");
    // Asserted before the first child is taken, since at(0) needs one.
    ASSERT_EQ(armature->getChildrenCount(), 1);
    auto* label = dynamic_cast<kite::Label*>(armature->getChildren().at(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "armature/none.ExportJson missed");
    // A failed load must not leave its folder in the search paths.
    EXPECT_EQ(files->getSearchPaths().size(), searchPaths);
}

TEST_F(GlArmatureNodeReaderTest, IsRegisteredByName)
{
    // The factory must return the same instance that the fixture holds.
    EXPECT_EQ(kite::ObjectFactory::getInstance()->createObject("ArmatureNodeReader"), reader);
}

} // namespace
