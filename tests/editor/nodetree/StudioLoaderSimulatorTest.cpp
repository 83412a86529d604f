/*
 * Tests how StudioLoader builds node trees straight from editor project files, through its
 * simulator entry point, which converts the XML to a buffer before reading it. One test holds the
 * result against the compiled form of the same fixture, tree by tree and frame by frame; the
 * others load small projects, several of them written to a temporary folder, to check nesting,
 * loops, reader choice, callbacks and refused input. The fixture class puts the fixture folder on
 * the search path before each test and destroys the loader after it, so loader state does not pass
 * between tests. Click requests go to the global g_asked, which has to be emptied before a load
 * whose requests are compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Action.h"
#include "2d/ActionManager.h"
#include "2d/Sprite.h"
#include "editor/ComAudio.h"
#include "editor/LayoutReader.h"
#include "editor/StudioLoader.h"
#include "editor/WidgetCallBackHandlerProtocol.h"
#include "editor/nodetree/NodeTreeEquality.h"
#include "editor/timeline/ActionTimeline.h"
#include "editor/timeline/ActionTimelineCache.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/LogCapture.h"
#include "support/PrintCase.h"
#include "support/TempFolder.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"

using kite::Node;
using kite::StudioLoader;
using studio::timeline::ActionTimeline;
using studio::timeline::ActionTimelineCache;

namespace {

const std::string kFixtures = std::string(KITE_TEST_FIXTURES) + "/nodetree/";

// An editor project around the given root node element.
std::string project(const std::string& objectData)
{
    // The root element sits in a Content inside a Content. The argument is pasted in unescaped, so
    // it has to be well-formed XML; an empty string gives a body without a node, which is a case
    // of its own below.
    return "<GameFile><PropertyGroup Version=\"2.1.0.0\" /><Content ctype=\"GameProjectContent\"><Content>" +
           objectData + "</Content></Content></GameFile>";
}

// A child element that nests another file. Name and path are pasted in unescaped, so they must not
// hold quotes or markup characters. std::to_string writes six decimals, so an x of 2 becomes
// X="2.000000"; Y stays 0.
std::string projectNode(const std::string& name, const std::string& file, float x = 0)
{
    return "<AbstractNodeData Name=\"" + name + "\" ctype=\"ProjectNodeObjectData\"><Position X=\"" +
           std::to_string(x) + "\" Y=\"0\" /><FileData Type=\"Normal\" Path=\"" + file + "\" /></AbstractNodeData>";
}

// Who was asked for which click function, as "handler name:function name".
std::vector<std::string> g_asked;

// A layout class of a game's own that supplies click functions by name.
class SimHandler : public kite::ui::Layout, public studio::WidgetCallBackHandlerProtocol
{
public:
    // The autorelease pool takes over the creation reference, so the handler lives on only if
    // something, such as its parent, retains it before the pool is drained.
    static SimHandler* create()
    {
        auto* handler = new SimHandler();
        handler->init();
        handler->autorelease();
        return handler;
    }
    kite::ui::Widget::TouchCallback touchCallbackByName(const std::string&) override { return nullptr; }
    // Notes the request under this handler's own name, so the test can tell which of several
    // handlers was asked. The name is already set by then, because the reader applies the options
    // before it hands the handler over.
    kite::ui::Widget::ClickCallback clickCallbackByName(const std::string& name) override
    {
        g_asked.push_back(getName() + ":" + name);
        // A callable function for any name, so no request fails for want of one. It does nothing,
        // as only the asking is checked.
        return [](kite::Ref*) {};
    }
    kite::ui::Widget::StudioEventCallback eventCallbackByName(const std::string&) override { return nullptr; }
};

// Its reader, found by the class name "SimHandler": a layout's options, read into the handler.
class SimHandlerReader : public kite::Ref, public studio::NodeReaderProtocol
{
public:
    // The function-local static builds one reader on the first call and returns the same one
    // afterwards, so a reader must not keep anything about a particular node.
    static kite::Ref* createInstance()
    {
        static SimHandlerReader* const instance = new SimHandlerReader();
        return instance;
    }
    // A project file is converted while it loads, so this reader has to write options as well as
    // read them. Writing, verifying and applying all go to LayoutReader, which keeps the three in
    // agreement about the table's layout.
    flatbuffers::Offset<flatbuffers::Table>
    createOptionsWithFlatBuffers(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override
    {
        return studio::LayoutReader::getInstance()->createOptionsWithFlatBuffers(element, builder);
    }
    void setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* options) override
    {
        studio::LayoutReader::getInstance()->setPropsWithFlatBuffers(node, options);
    }
    // Only the creation differs from LayoutReader: the node has to be a SimHandler, or it would
    // not offer the callback protocol. The layout properties are then applied to it like to any
    // layout.
    Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override
    {
        SimHandler* handler = SimHandler::create();
        setPropsWithFlatBuffers(handler, options);
        return handler;
    }
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override
    {
        return studio::LayoutReader::getInstance()->verifyOptions(verifier, options);
    }
};

// Constructing this object registers the reader before the tests run. The key has to be the class
// name followed by "Reader": an element with ctype "SimHandlerObjectData" leads to
// "SimHandlerReader".
const kite::ObjectFactory::TInfo g_simHandlerReader("SimHandlerReader", &SimHandlerReader::createInstance);

// Gives each test a fresh loader and the fixture folder on the search path. The base class is set
// up first and torn down last, so everything done in between runs while the headless director is
// there.
class GlStudioLoaderSimulatorTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlStudioLoaderSimulatorTest() : HeadlessDirectorFixture("studio-loader-simulator", 64, 64) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // Taken before the fixture folder is added, so that TearDown can put back exactly the list
        // that was there.
        savedSearchPaths = kite::FileUtils::getInstance()->getSearchPaths();
        kite::FileUtils::getInstance()->addSearchPath(kFixtures, true);
        // Fetched anew for each test, since TearDown destroys the instance and an older pointer
        // would dangle.
        loader = StudioLoader::getInstance();
    }
    void TearDown() override
    {
        // Loading project nodes starts timelines on them, so actions can be left over from a test.
        // They go before the loader and the director do.
        kite::Director::getInstance()->getActionManager()->removeAllActions();
        StudioLoader::destroyInstance();
        kite::FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        HeadlessDirectorFixture::TearDown();
    }
    // Reports a missing child as a failure and returns null. A null parent is accepted, so nested
    // lookups such as the button inside "panel" report the gap rather than crash. EXPECT is used
    // because a fatal assertion cannot stand in a function that returns a value.
    static Node* child(Node* node, const std::string& name)
    {
        Node* found = node ? node->getChildByName(name) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Names in child order, so comparing the result checks the order and the count along with the
    // names.
    static std::vector<std::string> childNames(Node* node)
    {
        std::vector<std::string> names;
        for (Node* each : node->getChildren())
            names.push_back(each->getName());
        return names;
    }
    // The timeline a project node runs, or null: a timeline takes its node's tag when it starts.
    static ActionTimeline* timelineOf(Node* node)
    {
        // The lookup uses the node's present tag, so it works only while the tag is the one the
        // timeline took at its start. The cast turns both no action and an action of another kind
        // into null.
        return dynamic_cast<ActionTimeline*>(
            kite::Director::getInstance()->getActionManager()->getActionByTag(node->getTag(), node));
    }

    StudioLoader* loader = nullptr;
    std::vector<std::string> savedSearchPaths;
};

TEST_F(GlStudioLoaderSimulatorTest, ProjectAndItsCsbGiveTheSameTreeAndTimeline)
{
    Node* fromCsb = StudioLoader::createNode("mixed.csb");
    Node* fromProject = loader->createNodeWithFlatBuffersForSimulator("mixed.csd");
    ASSERT_NE(fromCsb, nullptr);
    ASSERT_NE(fromProject, nullptr);
    // The names are pinned down first because the comparison below would also pass for two trees
    // that lack the same nodes.
    EXPECT_EQ(childNames(fromProject),
              (std::vector<std::string>{"hero", "ok", "title", "box", "badge", "gone", "sound"}));
    EXPECT_TRUE(kite::test::sameNodeTree(fromCsb, fromProject));
    // The sprite found its picture in both forms rather than both showing it missing.
    auto* hero = dynamic_cast<kite::Sprite*>(child(fromProject, "hero"));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getChildrenCount(), 0);
    EXPECT_GT(hero->getTextureRect().size.width, 0.0f);

    // The nested files' timelines run paused on their first frame at the project node's speed.
    for (Node* root : {fromCsb, fromProject}) {
        ActionTimeline* inner = timelineOf(child(root, "badge"));
        ASSERT_NE(inner, nullptr);
        EXPECT_FLOAT_EQ(inner->getTimeSpeed(), 0.5f);
        EXPECT_EQ(inner->getCurrentFrame(), 0);
        EXPECT_FALSE(inner->isPlaying());
        EXPECT_EQ(inner->getDuration(), 8);
        EXPECT_EQ(timelineOf(child(root, "gone")), nullptr);
        auto* audio = dynamic_cast<studio::ComAudio*>(child(root, "sound")->getComponent("sound"));
        ASSERT_NE(audio, nullptr);
        EXPECT_STREQ(audio->getFile(), "audio/beep.wav");
        EXPECT_TRUE(audio->isLoop());
    }

    // The outer timelines agree too, frame by frame, on their own trees.
    ActionTimeline* csbTimeline = ActionTimelineCache::getInstance()->createActionWithFlatBuffersFile("mixed.csb");
    // The outer timeline is made from the file name, apart from the tree, and poses that tree only
    // once it is run on the root below.
    ActionTimeline* projectTimeline =
        ActionTimelineCache::getInstance()->createActionWithFlatBuffersForSimulator("mixed.csd");
    ASSERT_NE(csbTimeline, nullptr);
    ASSERT_NE(projectTimeline, nullptr);
    EXPECT_EQ(projectTimeline->getDuration(), csbTimeline->getDuration());
    EXPECT_EQ(projectTimeline->getTimelines().size(), csbTimeline->getTimelines().size());
    EXPECT_EQ(projectTimeline->getAnimationInfo("all").endIndex, csbTimeline->getAnimationInfo("all").endIndex);
    // Each timeline has to be running on its own tree before the jumps below, as that is where it
    // gets the nodes to pose. The jumps then set the frames directly, without waiting for the
    // director to advance time.
    fromCsb->runAction(csbTimeline);
    fromProject->runAction(projectTimeline);
    for (int frame : {0, 5, 10}) {
        csbTimeline->gotoFrameAndPause(frame);
        projectTimeline->gotoFrameAndPause(frame);
        EXPECT_TRUE(kite::test::sameNodeTree(fromCsb, fromProject)) << "frame " << frame;
    }
    // A fixed value at the last frame visited, 10, is needed as well: two trees that both failed
    // to follow their timelines would still equal each other.
    EXPECT_FLOAT_EQ(child(fromProject, "title")->getPositionX(), 150.0f);
}

TEST_F(GlStudioLoaderSimulatorTest, ProjectNodesTakeTheirOwnCommonPropertiesOverTheNestedRoot)
{
    Node* root = loader->createNodeWithFlatBuffersForSimulator("mixed.csd");
    ASSERT_NE(root, nullptr);
    Node* badge = child(root, "badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->getPosition().equals(kite::Vec2(150, 10)));
    // "star" hangs directly below "badge", so the nested file's root and the project node are one
    // node. It carries the nested root's children but the project node's name and position.
    EXPECT_EQ(childNames(badge), std::vector<std::string>{"star"});
    EXPECT_NE(dynamic_cast<kite::ui::Text*>(child(badge, "star")), nullptr);

    // A nested file that does not exist leaves an empty node with the project node's properties.
    Node* gone = child(root, "gone");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->getChildrenCount(), 0);
    EXPECT_TRUE(gone->getPosition().equals(kite::Vec2(7, 8)));
    EXPECT_FLOAT_EQ(gone->getScaleX(), 3.0f);
}

// One fixture that nests a file still being loaded. The name doubles as the suffix of the
// generated test.
struct LoopCase
{
    const char* name;
    const char* file;
    // Names from the root down the first children to the node left empty.
    std::vector<std::string> path;
};

KITE_PRINT_CASE_BY_NAME(LoopCase)

const LoopCase kLoopCases[] = {
    {"Self", "self.csd", {"self", "again"}},
    {"Mutual", "ping.csd", {"ping", "to pong", "to ping"}},
};

// Adds the parameter to the shared fixture in a class of its own, so the tests without a parameter
// can keep using the base.
class GlSimulatorLoopTest : public GlStudioLoaderSimulatorTest, public ::testing::WithParamInterface<LoopCase>
{
};

TEST_P(GlSimulatorLoopTest, FileLeadingBackLoadsAsAMissingOne)
{
    const LoopCase& c = GetParam();
    kite::test::LogCapture log;
    Node* node = loader->createNodeWithFlatBuffersForSimulator(c.file);
    for (size_t i = 0; i < c.path.size(); ++i) {
        ASSERT_NE(node, nullptr) << i;
        EXPECT_EQ(node->getName(), c.path[i]);
        // There is no step down after the last name, which leaves node at the refused one for the
        // checks that follow. Asserting exactly one child keeps the access to the first one valid.
        if (i + 1 < c.path.size()) {
            ASSERT_EQ(node->getChildrenCount(), 1) << node->getName();
            node = node->getChildren().at(0);
        }
    }
    // The project node keeps its own properties, but nothing below it and no timeline.
    EXPECT_EQ(node->getChildrenCount(), 0);
    EXPECT_TRUE(node->getPosition().equals(kite::Vec2(1, 2)));
    EXPECT_EQ(timelineOf(node), nullptr);
    EXPECT_TRUE(log.contains("leads back to a file being loaded"));
}

// The last argument names each test after its case, as in "Self". GoogleTest requires these names
// to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(GlLoops, GlSimulatorLoopTest, ::testing::ValuesIn(kLoopCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlStudioLoaderSimulatorTest, NestingStopsAtTheLoadersLimit)
{
    kite::test::TempFolder folder;
    // More files than the limit allows, so the descent is ended by the limit and not by the chain
    // running out.
    const int files = StudioLoader::kMaxNestedFiles + 3;
    for (int i = 0; i < files; ++i) {
        // Each file nests the next by full path. The last one points to a file that is not
        // written, which does not matter because loading stops before it gets there.
        const std::string next = folder.path() + "chain" + std::to_string(i + 1) + ".csd";
        folder.write("chain" + std::to_string(i) + ".csd",
                     project("<ObjectData Name=\"chain" + std::to_string(i) + "\"><Children>" +
                             projectNode("next", next) + "</Children></ObjectData>"));
    }
    kite::test::LogCapture log;
    Node* node = loader->createNodeWithFlatBuffersForSimulator(folder.path() + "chain0.csd");
    ASSERT_NE(node, nullptr);
    int depth = 0;
    // The root of chain0 is depth 0 and the node for chain1 is depth 1. With a limit of N, chain0
    // up to chain N-1 load, and the node at depth N, which stands for chain N, is the first
    // without children.
    while (node->getChildrenCount() > 0) {
        node = node->getChildren().at(0);
        ++depth;
    }
    // Each nested file adds its project node; the last one allowed is left empty.
    EXPECT_EQ(depth, StudioLoader::kMaxNestedFiles);
    EXPECT_TRUE(log.contains("nest deeper than"));
}

TEST_F(GlStudioLoaderSimulatorTest, NestedProjectsLeaveTheOuterBufferIntact)
{
    // Siblings after the project nodes are read from the outer buffer after the nested files
    // were converted and loaded, each into a buffer of its own.
    kite::test::TempFolder folder;
    const std::string inner =
        folder.write("inner.csd", project("<ObjectData Name=\"inner\"><Children><AbstractNodeData Name=\"deep\" "
                                          "ctype=\"TextObjectData\" LabelText=\"in\" /></Children></ObjectData>"));
    // The same file twice side by side is not a loop: the first load has ended before the second
    // begins, so both must get the full tree.
    std::string children = projectNode("first", inner, 1) + projectNode("second", inner, 2);
    // Each sibling gets its own name, tag, text and position, so a value read from the wrong place
    // shows up. For i = 3 they are "after3", 103, "text3" and (30, 5).
    for (int i = 0; i < 6; ++i) {
        children += "<AbstractNodeData Name=\"after" + std::to_string(i) + "\" Tag=\"" + std::to_string(100 + i) +
                    "\" ctype=\"TextObjectData\" LabelText=\"text" + std::to_string(i) + "\"><Position X=\"" +
                    std::to_string(10 * i) + "\" Y=\"5\" /></AbstractNodeData>";
    }
    const std::string outer = folder.write(
        "outer.csd", project("<ObjectData Name=\"outer\"><Children>" + children + "</Children></ObjectData>"));
    Node* root = loader->createNodeWithFlatBuffersForSimulator(outer);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "outer");
    // Two project nodes and six texts. The loop below starts at index 2 to skip the project nodes.
    ASSERT_EQ(root->getChildrenCount(), 8);
    EXPECT_EQ(childNames(child(root, "first")), std::vector<std::string>{"deep"});
    EXPECT_EQ(childNames(child(root, "second")), std::vector<std::string>{"deep"});
    EXPECT_FLOAT_EQ(child(root, "second")->getPositionX(), 2.0f);
    for (int i = 0; i < 6; ++i) {
        auto* text = dynamic_cast<kite::ui::Text*>(root->getChildren().at(2 + i));
        ASSERT_NE(text, nullptr) << i;
        EXPECT_EQ(text->getName(), "after" + std::to_string(i));
        EXPECT_EQ(text->getTag(), 100 + i);
        EXPECT_EQ(text->getString(), "text" + std::to_string(i));
        EXPECT_TRUE(text->getPosition().equals(kite::Vec2(10.0f * i, 5)));
    }
}

TEST_F(GlStudioLoaderSimulatorTest, ReadersComeFromTheClassAloneAndUnknownClassesDropTheirSubtree)
{
    kite::test::TempFolder folder;
    // Three situations in one file: a custom class name without a ctype, a ctype no reader is
    // registered for, and the ctype "PanelObjectData", which does lead to a layout.
    const std::string file =
        folder.write("classes.csd", project("<ObjectData Name=\"root\" CustomClassName=\"Panel\"><Children>"
                                            "<AbstractNodeData Name=\"custom\" CustomClassName=\"Panel\" />"
                                            "<AbstractNodeData Name=\"gizmo\" ctype=\"GizmoObjectData\"><Children>"
                                            "<AbstractNodeData Name=\"lost\" ctype=\"ButtonObjectData\" /></Children>"
                                            "</AbstractNodeData>"
                                            "<AbstractNodeData Name=\"panel\" ctype=\"PanelObjectData\"><Children>"
                                            "<AbstractNodeData Name=\"button\" ctype=\"ButtonObjectData\" /></Children>"
                                            "</AbstractNodeData></Children></ObjectData>"));
    Node* root = loader->createNodeWithFlatBuffersForSimulator(file);
    ASSERT_NE(root, nullptr);
    // A custom class name does not choose the reader here: both stay plain nodes.
    EXPECT_EQ(dynamic_cast<kite::ui::Layout*>(root), nullptr);
    // "gizmo" is missing and took its button "lost" with it, although a button is a class the
    // loader can build, as "button" inside "panel" shows.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"custom", "panel"}));
    EXPECT_EQ(dynamic_cast<kite::ui::Layout*>(child(root, "custom")), nullptr);
    EXPECT_NE(dynamic_cast<kite::ui::Layout*>(child(root, "panel")), nullptr);
    EXPECT_NE(dynamic_cast<kite::ui::Button*>(child(child(root, "panel"), "button")), nullptr);
}

TEST_F(GlStudioLoaderSimulatorTest, FilesThatDoNotConvertGiveNullWithALogLine)
{
    kite::test::TempFolder folder;
    // A file that does not exist, XML that breaks off before its closing tags, and well-formed XML
    // whose outer Content has no inner one. All three have to end in the same log line.
    const std::string cases[] = {folder.path() + "absent.csd", folder.write("broken.csd", "<GameFile><Content>"),
                                 folder.write("nobody.csd", "<GameFile><Content ctype=\"x\" /></GameFile>")};
    for (const std::string& file : cases) {
        // A new capture for each file, so a line logged for an earlier one cannot satisfy the
        // check.
        kite::test::LogCapture log;
        EXPECT_EQ(loader->createNodeWithFlatBuffersForSimulator(file), nullptr) << file;
        EXPECT_TRUE(log.contains("not an editor project file")) << file;
    }
    // A body without a node has no tree to build.
    EXPECT_EQ(loader->createNodeWithFlatBuffersForSimulator(folder.write("empty.csd", project(""))), nullptr);
}

TEST_F(GlStudioLoaderSimulatorTest, TheFirstNodeBuiltServesCallbacksUntilANestedFileEnds)
{
    // The root, a plain node, is the first node built: it serves the first button, which it
    // cannot. A nested file clears the handler when it ends, so the next node built serves the
    // buttons after it; a handler built while another serves is not taken.
    kite::test::TempFolder folder;
    // An empty root is enough here: what counts is that a nested load begins and ends between the
    // handlers.
    const std::string inner = folder.write("inner.csd", project("<ObjectData Name=\"inner\" />"));
    const auto button = [](const std::string& name, const std::string& callback) {
        return "<AbstractNodeData Name=\"" + name + "\" ctype=\"ButtonObjectData\" CallBackType=\"Click\" " +
               "CallBackName=\"" + callback + "\" />";
    };
    const std::string file = folder.write(
        "handlers.csd",
        project("<ObjectData Name=\"root\"><Children>" + button("early", "onEarly") +
                "<AbstractNodeData Name=\"first\" ctype=\"SimHandlerObjectData\"><Children>" +
                button("inside", "onInside") + "</Children></AbstractNodeData>" + projectNode("nested", inner) +
                "<AbstractNodeData Name=\"second\" ctype=\"SimHandlerObjectData\"><Children>" +
                button("after", "onAfter") + "</Children></AbstractNodeData>" +
                "<AbstractNodeData Name=\"third\" ctype=\"SimHandlerObjectData\"><Children>" +
                button("last", "onLast") + "</Children></AbstractNodeData></Children></ObjectData>"));
    // The list is global and may hold requests from an earlier load.
    g_asked.clear();
    Node* root = loader->createNodeWithFlatBuffersForSimulator(file);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"early", "first", "nested", "second", "third"}));
    // "second" serves itself and what follows; "third" too asks "second".
    EXPECT_EQ(g_asked, (std::vector<std::string>{"second:onAfter", "second:onLast"}));
}

} // namespace
