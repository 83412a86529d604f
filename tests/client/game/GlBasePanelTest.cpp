#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <string>
#include <vector>

#include "lua.hpp"

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "game/BasePanel.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/LuaTestSupport.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "platform/FileUtils.h"
#include "ui/Widget.h"

using namespace kite;

namespace {

// Panels made from the panel fixtures, on a scene that runs, with the game's Lua API open so the
// recording script sees the panel's Lua type.
class GlBasePanel : public test::HeadlessDirectorFixture
{
protected:
    GlBasePanel() : HeadlessDirectorFixture("base_panel", 64, 48) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/panels/base/", true);
        engine = test::startLuaEngine();
        ASSERT_NE(engine, nullptr);
        L = engine->getLuaStack()->luaState();
        tolua_TcpNetManual_open(L);
        scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
    }
    void TearDown() override
    {
        test::stopLuaEngine();
        FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        FileUtils::getInstance()->purgeCachedEntries();
        HeadlessDirectorFixture::TearDown();
    }
    std::string calls() { return test::dumpLua(L, "panel_calls"); }
    // A plain node on the running scene, for panels to open on.
    Node* runningParent()
    {
        auto* parent = Node::create();
        scene->addChild(parent);
        return parent;
    }
    void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    std::vector<std::string> savedSearchPaths;
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    Scene* scene = nullptr;
};

// The reader is chosen by the lower-cased text after the last "." of the whole name: a container
// read by the JSON reader gives nothing, so the rows without ".csb" that hold one must fail.
TEST_F(GlBasePanel, TheExtensionChoosesTheReader)
{
    struct Row
    {
        const char* file;
        bool loads;
    };
    const Row rows[] = {
        {"ui/probe.json", true},      {"ui/probe.csb", true},
        {"ui/probe_upper.CSB", true}, {"ui/probe_upper.JSON", true},
        {"ui/probe_plain", true},     {"ui/probe_plain_container", false},
        {"ui.v2/probe", true},        {"ui.v2/probe_container", false},
        {"ui/missing.json", false},   {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        BasePanel* panel = BasePanel::create(row.file, "");
        ASSERT_EQ(panel != nullptr, row.loads);
        if (!panel)
            continue;
        ui::Widget* root = panel->getRootLayout();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getName(), "root");
        EXPECT_EQ(root->getChildrenCount(), 1);
        EXPECT_FALSE(root->isVisible());
        EXPECT_EQ(root->getParent(), nullptr);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(panel->getParent(), nullptr);
    }
    drainPool();
}

// The script file runs once, then each global gets the panel (as "BasePanel") as its only
// argument: at creation, on open, and when the panel leaves the stage.
TEST_F(GlBasePanel, TheScriptHearsCreationOpeningAndClosing)
{
    BasePanel* panel = BasePanel::create("ui/probe.json", "recording_panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(calls(), R"({[1]="file",[2]="init BasePanel"})");
    Node* parent = runningParent();
    ui::Widget* root = panel->getRootLayout();

    EXPECT_TRUE(panel->open(parent));
    EXPECT_EQ(calls(), R"({[1]="file",[2]="init BasePanel",[3]="open BasePanel"})");
    ASSERT_EQ(parent->getChildrenCount(), 2);
    EXPECT_EQ(parent->getChildren().at(0), panel);
    EXPECT_EQ(parent->getChildren().at(1), root) << "the root layout is the panel's sibling, after it";
    EXPECT_TRUE(root->isVisible());
    EXPECT_FALSE(panel->isVisible()) << "the layer itself stays hidden";

    EXPECT_FALSE(panel->open(parent));
    EXPECT_FALSE(panel->open(scene));
    EXPECT_EQ(panel->getParent(), parent);
    EXPECT_EQ(test::luaNumber(L, "#panel_calls"), 3) << "a refused open calls nothing";

    EXPECT_EQ(test::dumpLua(L, "#panel_args == 2 and panel_args[1] == panel_args[2]"), "true")
        << "the same panel each time";

    panel->retain();
    panel->close();
    EXPECT_EQ(calls(), R"({[1]="file",[2]="init BasePanel",[3]="open BasePanel",[4]="close BasePanel"})");
    EXPECT_EQ(parent->getChildrenCount(), 0) << "the root layout left with the panel";
    EXPECT_EQ(panel->getRootLayout(), nullptr);
    panel->show();
    panel->enable();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(test::luaNumber(L, "#panel_calls"), 4);
    panel->release();
}

// An empty script name runs no file and calls no global, not even "_open" or "_close".
TEST_F(GlBasePanel, AnEmptyScriptNameCallsNothing)
{
    test::runLua(L, "panel_calls = {}\n"
                    "_open = function() panel_calls[#panel_calls + 1] = '_open' end\n"
                    "_close = function() panel_calls[#panel_calls + 1] = '_close' end\n");
    BasePanel* panel = BasePanel::create("ui/probe.json", "");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->open(runningParent()));
    panel->close();
    EXPECT_EQ(calls(), "{}");
}

// A layout that cannot be read fails before the script: the file is not run, nothing is called.
TEST_F(GlBasePanel, AMissingLayoutRunsNoScript)
{
    EXPECT_EQ(BasePanel::create("ui/missing.json", "recording_panel"), nullptr);
    EXPECT_EQ(BasePanel::create("", "recording_panel"), nullptr);
    EXPECT_EQ(calls(), "nil");
}

// open(null) attaches nothing and still calls the open global; the panel keeps its reference, so
// a later open with a parent still works, once.
TEST_F(GlBasePanel, OpenWithoutAParentOnlyCallsTheScript)
{
    BasePanel* panel = BasePanel::create("ui/probe.json", "recording_panel");
    ASSERT_NE(panel, nullptr);
    panel->retain();
    ui::Widget* root = panel->getRootLayout();
    EXPECT_TRUE(panel->open(nullptr));
    EXPECT_EQ(calls(), R"({[1]="file",[2]="init BasePanel",[3]="open BasePanel"})");
    EXPECT_EQ(panel->getParent(), nullptr);
    EXPECT_EQ(root->getParent(), nullptr);
    drainPool();
    EXPECT_EQ(root->getReferenceCount(), 1u) << "held by the panel alone";

    Node* parent = runningParent();
    EXPECT_TRUE(panel->open(parent));
    EXPECT_EQ(root->getParent(), parent);
    EXPECT_EQ(root->getReferenceCount(), 2u) << "held by the parent, and by the panel until it clears";
    panel->removeFromParent();
    panel->release();
}

// A parent that may not take the panel's layout (the layout is no child of the panel, so the panel
// itself could be added): open answers false and changes nothing, not even the layout's visibility,
// and calls no script.
TEST_F(GlBasePanel, AnOpenTheLayoutRefusesChangesNothing)
{
    struct Row
    {
        const char* name;
        Node* (*parentFor)(ui::Widget* layout, Node* elsewhere);
    };
    const Row rows[] = {
        {"a node inside the layout",
         [](ui::Widget* layout, Node*) -> Node* {
             auto* inner = Node::create();
             layout->addChild(inner);
             return inner;
         }},
        {"the layout itself", [](ui::Widget* layout, Node*) -> Node* { return layout; }},
        {"the layout placed elsewhere",
         [](ui::Widget* layout, Node* elsewhere) -> Node* {
             elsewhere->addChild(layout);
             return Node::create();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::runLua(L, "panel_calls = {}");
        BasePanel* panel = BasePanel::create("ui/probe.json", "recording_panel");
        ASSERT_NE(panel, nullptr);
        ui::Widget* layout = panel->getRootLayout();
        Node* elsewhere = runningParent();
        Node* parent = row.parentFor(layout, elsewhere);
        Node* layoutParent = layout->getParent();
        const ssize_t children = parent->getChildrenCount();

        EXPECT_FALSE(panel->open(parent));
        EXPECT_EQ(panel->getParent(), nullptr);
        EXPECT_EQ(layout->getParent(), layoutParent);
        EXPECT_EQ(parent->getChildrenCount(), children);
        EXPECT_FALSE(layout->isVisible());
        EXPECT_EQ(calls(), R"({[1]="file",[2]="init BasePanel"})");
        layout->removeFromParent();
    }
}

// The reference init takes on the root layout goes back exactly once: when the panel is cleared
// or destroyed, opened or not.
TEST_F(GlBasePanel, TheRootLayoutIsReleasedOnce)
{
    struct Row
    {
        const char* name;
        void (*end)(BasePanel* panel, Node* parent);
    };
    const Row rows[] = {
        {"destroyed unopened", [](BasePanel*, Node*) {}},
        {"cleared unopened", [](BasePanel* panel, Node*) { panel->clear(); }},
        {"opened on null, destroyed", [](BasePanel* panel, Node*) { panel->open(nullptr); }},
        {"opened and closed",
         [](BasePanel* panel, Node* parent) {
             panel->open(parent);
             panel->close();
         }},
        {"opened, cleared, closed",
         [](BasePanel* panel, Node* parent) {
             panel->open(parent);
             panel->clear();
             panel->close();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BasePanel* panel = BasePanel::create("ui/probe.json", "");
        ASSERT_NE(panel, nullptr);
        ui::Widget* root = panel->getRootLayout();
        root->retain();
        row.end(panel, runningParent());
        drainPool();
        EXPECT_EQ(root->getReferenceCount(), 1u) << "only the test's own reference is left";
        root->release();
    }
}

TEST_F(GlBasePanel, ShowHideEnableAndDisableActOnTheRootLayout)
{
    BasePanel* panel = BasePanel::create("ui/probe.csb", "");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->open(runningParent()));
    ui::Widget* root = panel->getRootLayout();
    ASSERT_TRUE(root->isTouchEnabled());
    panel->hide();
    EXPECT_FALSE(root->isVisible());
    panel->disable();
    EXPECT_FALSE(root->isTouchEnabled());
    panel->show();
    EXPECT_TRUE(root->isVisible());
    panel->enable();
    EXPECT_TRUE(root->isTouchEnabled());
    EXPECT_FALSE(panel->isVisible()) << "the layer is not touched";
}

// Opened, the layout draws where it says: the green root at (4, 4) with its blue child inside.
TEST_F(GlBasePanel, AnOpenedPanelDrawsItsLayout)
{
    BasePanel* panel = BasePanel::create("ui/probe.json", "");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->open(runningParent()));
    director->mainLoop();
    EXPECT_EQ(pixelFromBottom(30, 20), (std::vector<unsigned char>{0, 255, 0, 255}));
    EXPECT_EQ(pixelFromBottom(10, 10), (std::vector<unsigned char>{0, 0, 255, 255}));
    const std::vector<unsigned char> clear = pixelFromBottom(60, 45);
    EXPECT_EQ(pixelFromBottom(50, 40), clear);
    panel->hide();
    director->mainLoop();
    EXPECT_EQ(pixelFromBottom(30, 20), clear);
}

} // namespace
