#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "editor/StudioLoader.h"
#include "editor/armature/Armature.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/Bone.h"
#include "editor/armature/DecorativeDisplay.h"
#include "editor/armature/DisplayManager.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"
#include "support/PrintCase.h"
#include "support/SceneGraphProbes.h"

using namespace studio;

namespace {

// Armature files whose bones show armatures (tools/make_armature_fixtures.py writes them under
// armature/nested/): "self" shows itself, "pair" and "other" show each other, "doubling" shows the next
// level twice for 40 levels, "deep" the next once for 40 levels.
const std::string kFixtures = KITE_TEST_FIXTURES;
const std::string kNested = kFixtures + "/armature/nested/";

const char* const kCycle = "which is already being built above it";
const char* const kTooDeep = "armatures deep";
const char* const kFull = "bones and displays in one build";

struct Form
{
    const char* name;
    const char* extension;
    const char* nodeTree;
};
KITE_PRINT_CASE_BY_NAME(Form)

const Form kForms[] = {
    {"Xml", ".xml", "nodes_xml.csb"},
    {"Json", ".ExportJson", "nodes_json.csb"},
    {"Binary", ".csb", "nodes_binary.csb"},
};

// What an armature built, its nested armatures included.
struct Tally
{
    int armatures = 0;
    int bones = 0;
    int displays = 0;
    int emptyDisplays = 0;
    int depth = 0;
};

void tally(Armature* armature, int depth, Tally& out)
{
    ++out.armatures;
    out.depth = std::max(out.depth, depth);
    for (const auto& entry : armature->getBoneDic()) {
        ++out.bones;
        for (DecorativeDisplay* display : entry.second->getDisplayManager()->getDecorativeDisplayList()) {
            ++out.displays;
            if (auto* child = dynamic_cast<Armature*>(display->getDisplay()))
                tally(child, depth + 1, out);
            else
                ++out.emptyDisplays;
        }
    }
}

Tally tally(Armature* armature)
{
    Tally out;
    tally(armature, 0, out);
    return out;
}

std::vector<std::string> linesWith(const kite::test::LogCapture& log, const std::string& text)
{
    std::vector<std::string> found;
    for (const std::string& line : log.lines()) {
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    }
    return found;
}

class ArmatureNesting : public kite::test::SceneGraphTest, public ::testing::WithParamInterface<Form>
{
protected:
    void TearDown() override
    {
        ArmatureDataManager::destroyInstance();
        SceneGraphTest::TearDown();
    }

    static Armature* build(const std::string& name)
    {
        ArmatureDataManager::getInstance()->addArmatureFileInfo(kNested + name + GetParam().extension);
        return Armature::create(name);
    }
};

// A display naming an armature being built above it stays empty, with one line naming both.
TEST_P(ArmatureNesting, ACycleOfDisplaysIsRefusedWithOneLine)
{
    struct Cycle
    {
        const char* file;
        int armatures;
        const char* line;
    };
    const Cycle cycles[] = {
        {"self", 1, "Armature self: a display shows armature \"self\""},
        {"pair", 2, "Armature other: a display shows armature \"pair\""},
    };
    for (const Cycle& c : cycles) {
        kite::test::LogCapture log;
        Armature* armature = build(c.file);
        ASSERT_NE(armature, nullptr) << c.file;
        const Tally built = tally(armature);
        EXPECT_EQ(built.armatures, c.armatures) << c.file;
        EXPECT_EQ(built.depth, c.armatures - 1) << c.file;
        EXPECT_EQ(built.emptyDisplays, 1) << c.file;
        const std::vector<std::string> lines = linesWith(log, kCycle);
        ASSERT_EQ(lines.size(), 1u) << c.file;
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    }
}

// No cycle, but each level shows the next twice: the build stops at its ceilings, each reported once.
TEST_P(ArmatureNesting, DoublingLevelsStopAtTheCeilingsOfOneBuild)
{
    kite::test::LogCapture log;
    Armature* armature = build("doubling");
    ASSERT_NE(armature, nullptr);
    const Tally built = tally(armature);
    EXPECT_LE(built.bones + built.displays, Armature::kMaxBuildParts);
    // Filled up to the ceiling (a bone and its two displays are three parts), not cut short.
    EXPECT_GT(built.bones + built.displays, Armature::kMaxBuildParts - 3);
    EXPECT_EQ(built.depth, Armature::kMaxNestingDepth);
    const std::vector<std::string> lines = linesWith(log, kFull);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Armature doubling: more than " + std::to_string(Armature::kMaxBuildParts)),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(linesWith(log, kTooDeep).size(), 1u);
    EXPECT_TRUE(linesWith(log, kCycle).empty());

    // The next build starts with nothing spent.
    Armature* again = Armature::create("doubling");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(tally(again).bones, built.bones);
}

TEST_P(ArmatureNesting, AChainNestsNoDeeperThanTheCeiling)
{
    kite::test::LogCapture log;
    Armature* armature = build("deep");
    ASSERT_NE(armature, nullptr);
    const Tally built = tally(armature);
    EXPECT_EQ(built.depth, Armature::kMaxNestingDepth);
    EXPECT_EQ(built.armatures, Armature::kMaxNestingDepth + 1);
    const std::vector<std::string> lines = linesWith(log, kTooDeep);
    ASSERT_EQ(lines.size(), 1u);
    const std::string deepest = "deep_" + std::to_string(Armature::kMaxNestingDepth);
    EXPECT_NE(lines[0].find("Armature " + deepest + ": a display shows armature \"deep_" +
                            std::to_string(Armature::kMaxNestingDepth + 1) + "\""),
              std::string::npos)
        << lines[0];
}

// The same files named by the armature nodes of a node tree, one build after another.
TEST_P(ArmatureNesting, ThroughTheArmatureNodesOfANodeTree)
{
    kite::FileUtils* files = kite::FileUtils::getInstance();
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    files->addSearchPath(kFixtures + "/");
    kite::test::LogCapture log;
    kite::Node* root = kite::StudioLoader::createNode(kNested + GetParam().nodeTree);
    files->setSearchPaths(searchPaths);
    ASSERT_NE(root, nullptr);

    std::vector<std::string> names;
    std::vector<Tally> built;
    for (kite::Node* child : root->getChildren()) {
        auto* armature = dynamic_cast<Armature*>(child);
        ASSERT_NE(armature, nullptr) << child->getName();
        ASSERT_NE(armature->getArmatureData(), nullptr) << child->getName();
        names.push_back(armature->getArmatureData()->name);
        built.push_back(tally(armature));
    }
    ASSERT_EQ(names, (std::vector<std::string>{"self", "pair", "doubling", "deep"}));
    EXPECT_EQ(built[0].armatures, 1);
    EXPECT_EQ(built[1].armatures, 2);
    EXPECT_LE(built[2].bones + built[2].displays, Armature::kMaxBuildParts);
    // The chain after the full build still nests to the ceiling: each build has its own count.
    EXPECT_EQ(built[3].depth, Armature::kMaxNestingDepth);
    EXPECT_EQ(linesWith(log, kCycle).size(), 2u);
    EXPECT_EQ(linesWith(log, kFull).size(), 1u);
    // One line of each kind per build: the doubling build and the chain each reach the depth ceiling.
    EXPECT_EQ(linesWith(log, kTooDeep).size(), 2u);
    kite::StudioLoader::destroyInstance();
}

INSTANTIATE_TEST_SUITE_P(Forms, ArmatureNesting, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
