/*
 * Tests StudioLoader on compiled editor files: which file names load, what tree the readers build,
 * in what order the per-node callback runs, how nested files and their timelines behave, and how
 * loops, deep nesting and damaged buffers are refused. Callback binding is tested with
 * TestHandler, a layout built through its own registered reader, whose functions append to the
 * global g_fired when release fires a widget. The fixture class empties that list and adds the
 * fixture folder to the search path before each test, then removes running actions and destroys
 * the loader afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "2d/ActionManager.h"
#include "base/AutoreleasePool.h"
#include "base/ObjectFactory.h"
#include "2d/Sprite.h"
#include "editor/ComAudio.h"
#include "editor/LayoutReader.h"
#include "editor/StudioLoader.h"
#include "editor/timeline/ActionTimeline.h"
#include "editor/WidgetCallBackHandlerProtocol.h"
#include "platform/FileUtils.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/Text.h"

using kite::Node;
using kite::StudioLoader;
using kite::ui::Widget;

namespace {

// The trailing slash is needed because readFixture appends a bare file name.
const std::string kFixtures = std::string(KITE_TEST_FIXTURES) + "/nodetree/";

// Reads the bytes straight from disk instead of through FileUtils. Binary mode keeps them
// unchanged on platforms that translate line ends. A file that cannot be opened gives an empty
// string, so the caller has to check for that.
std::string readFixture(const std::string& name)
{
    std::ifstream in(kFixtures + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the handler's functions were called for, as "kind:sender name".
std::vector<std::string> g_fired;

// A custom layout class that supplies callbacks by name, as a game's own node class would.
class TestHandler : public kite::ui::Layout, public studio::WidgetCallBackHandlerProtocol
{
public:
    // The pool holds the only reference at first, so the pointer is good only until the pool is
    // drained unless something else retains the handler.
    static TestHandler* create()
    {
        auto* handler = new TestHandler();
        handler->init();
        handler->autorelease();
        return handler;
    }
    // Each of the three lookups returns null for a name it does not have, which makes bindCallback
    // report that nothing was bound.
    Widget::TouchCallback touchCallbackByName(const std::string& name) override
    {
        if (name != "onTouch")
            return nullptr;
        return [](kite::Ref* sender, Widget::TouchEventType) { record("touch", sender); };
    }
    Widget::ClickCallback clickCallbackByName(const std::string& name) override
    {
        // "onRoot" is a name the handler does have, so when a callback of that name does not show
        // up in g_fired, it was left unbound and not merely unknown.
        if (name != "onClick" && name != "onRoot")
            return nullptr;
        return [](kite::Ref* sender) { record("click", sender); };
    }
    Widget::StudioEventCallback eventCallbackByName(const std::string& name) override
    {
        if (name != "onEvent")
            return nullptr;
        return [](kite::Ref* sender, int) { record("event", sender); };
    }

private:
    // The cast is unchecked, so the sender has to be a widget. It is, because these functions are
    // bound to widgets and fired through release.
    static void record(const char* kind, kite::Ref* sender)
    {
        g_fired.push_back(std::string(kind) + ":" + static_cast<Widget*>(sender)->getName());
    }
};

// Builds the handler from a layout's options, registered under the custom class name.
class TestHandlerReader : public kite::Ref, public studio::NodeReaderProtocol
{
public:
    // One shared reader, built on first use and kept for the whole run.
    static kite::Ref* createInstance()
    {
        static TestHandlerReader* const instance = new TestHandlerReader();
        return instance;
    }
    // Returns an empty offset because the handler is only loaded from a ready buffer here; nothing
    // converts XML for this class.
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(const tinyxml2::XMLElement*,
                                                                         flatbuffers::FlatBufferBuilder*) override
    {
        return {};
    }
    void setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* options) override
    {
        studio::LayoutReader::getInstance()->setPropsWithFlatBuffers(node, options);
    }
    // The options are an ordinary layout's table, so LayoutReader can apply and verify them. Only
    // the object they are applied to has to be a TestHandler.
    Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override
    {
        TestHandler* handler = TestHandler::create();
        setPropsWithFlatBuffers(handler, options);
        return handler;
    }
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override
    {
        return studio::LayoutReader::getInstance()->verifyOptions(verifier, options);
    }
};

// Constructing this object makes the reader known before the tests run, under the custom class
// name followed by "Reader".
const kite::ObjectFactory::TInfo g_handlerReader("TestHandlerReader", &TestHandlerReader::createInstance);

// Fires a widget's release the way a finished tap does: its touch and click callbacks, and a
// check box's selection event.
struct ReleaseAccess : Widget
{
    using Widget::releaseUpEvent;
};
void release(Widget* widget)
{
    // Only a derived class may name the protected member, and the using declaration makes it
    // public there. Because the member still belongs to Widget, its address has the type of a
    // pointer to a Widget member, so it can be called on any widget without casting the object to
    // ReleaseAccess. A virtual function called this way still reaches the override of the widget's
    // real class.
    void (Widget::*releaseUp)() = &ReleaseAccess::releaseUpEvent;
    (widget->*releaseUp)();
}

class GlStudioLoaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlStudioLoaderTest() : HeadlessDirectorFixture("studio-loader", 64, 64) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // Saved before the fixture folder is added, so TearDown can restore the list as it was.
        savedSearchPaths = kite::FileUtils::getInstance()->getSearchPaths();
        kite::FileUtils::getInstance()->addSearchPath(kFixtures, true);
        // The list is global, so records from an earlier test have to go first.
        g_fired.clear();
    }
    void TearDown() override
    {
        // Nested files leave paused timelines running on their nodes. They are removed while the
        // director is still up, which the base TearDown comes last for.
        kite::Director::getInstance()->getActionManager()->removeAllActions();
        StudioLoader::destroyInstance();
        kite::FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
        HeadlessDirectorFixture::TearDown();
    }
    static std::vector<std::string> childNames(Node* node)
    {
        std::vector<std::string> names;
        for (Node* child : node->getChildren())
            names.push_back(child->getName());
        return names;
    }

    std::vector<std::string> savedSearchPaths;
};

TEST_F(GlStudioLoaderTest, ExtensionChoosesTheFormExactly)
{
    struct Case
    {
        const char* name;
        bool withCallback;
        bool loads;
    };
    // The extension has to match in case, so "widgets.CSB" is refused. A name without a dot is
    // treated as if all of it were the extension: "csb" loads and "widgets" does not. The JSON
    // form loads only when no callback is given, which is why the same file appears twice with
    // opposite results.
    const Case cases[] = {
        {"widgets.csb", false, true},
        {"widgets.csb", true, true},
        {"widgets.CSB", false, false},
        {"widgets", false, false},
        {"csb", false, true},
        {"widgets.xml", false, false},
        {"json/common.json", true, false},
        {"json/common.json", false, true},
        {"missing.csb", false, false},
    };
    for (const Case& c : cases) {
        // The two calls are separate overloads, and an empty callback would not stand in for the
        // one without it.
        Node* root =
            c.withCallback ? StudioLoader::createNode(c.name, [](kite::Ref*) {}) : StudioLoader::createNode(c.name);
        EXPECT_EQ(root != nullptr, c.loads) << c.name << (c.withCallback ? " with a callback" : "");
    }
}

TEST_F(GlStudioLoaderTest, WidgetTreeBuildsWithItsReadersAndCallsBackChildrenFirst)
{
    std::vector<std::string> seen;
    Node* root = StudioLoader::createNode(
        "widgets.csb", [&](kite::Ref* node) { seen.push_back(static_cast<Node*>(node)->getName()); });
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root");
    EXPECT_NE(dynamic_cast<kite::ui::Layout*>(root), nullptr) << "\"Panel\" is built by the layout reader";

    // Never the root; each node after its subtree; the class without a reader and its subtree
    // are missing; a page view's non-layout child is called back but not kept.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"image", "button", "box", "custom", "page", "dropped", "pages", "label"}));
    // "button", "page" and "dropped" were called back but are not listed here: the first two sit
    // deeper in the tree, inside "box" and "pages", and the third was not kept.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"image", "box", "custom", "pages", "label"}));

    // In a compiled file the custom class name does choose the reader, so "custom" becomes a
    // layout. The simulator's loading of a project file differs: there the same custom class name
    // leaves a plain node.
    auto* custom = root->getChildByName("custom");
    EXPECT_NE(dynamic_cast<kite::ui::Layout*>(custom), nullptr) << "custom class \"Panel\" uses LayoutReader";
    auto* pages = dynamic_cast<kite::ui::PageView*>(root->getChildByName("pages"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->getPages().size(), 1);
    EXPECT_EQ(pages->getPages().at(0)->getName(), "page");
    EXPECT_FLOAT_EQ(root->getChildByName("label")->getPosition().x, 30.0f);
    EXPECT_FLOAT_EQ(root->getChildByName("label")->getPosition().y, 40.0f);
    EXPECT_EQ(root->getChildByName("box")->getChildByName("button")->getParent()->getName(), "box");
}

TEST_F(GlStudioLoaderTest, NodeClassesAndWidgetsMixInOneTree)
{
    std::vector<std::string> seen;
    Node* root = StudioLoader::createNode(
        "classes.csb", [&](kite::Ref* node) { seen.push_back(static_cast<Node*>(node)->getName()); });
    ASSERT_NE(root, nullptr);
    // Children come before their parent here too: "button" before "layout", and "page" and
    // "dropped" before "pages". "dropped" is the sprite, which is called back although the page
    // view does not keep it.
    EXPECT_EQ(seen, (std::vector<std::string>{"sprite", "button", "layout", "page", "dropped", "pages", "audio"}));
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"sprite", "layout", "pages", "audio"}));

    auto* sprite = dynamic_cast<kite::Sprite*>(root->getChildByName("sprite"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 8.0f);
    auto* pages = dynamic_cast<kite::ui::PageView*>(root->getChildByName("pages"));
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(pages->getPages().size(), 1);
    EXPECT_EQ(pages->getPages().at(0)->getName(), "page") << "the sprite is not a page";

    // The component has its own name, "music", and is looked up on the node called "audio".
    auto* audio = dynamic_cast<studio::ComAudio*>(root->getChildByName("audio")->getComponent("music"));
    ASSERT_NE(audio, nullptr);
    EXPECT_STREQ(audio->getFile(), "music.ogg");
    EXPECT_TRUE(audio->isLoop());
}

TEST_F(GlStudioLoaderTest, ProjectNodesNestTheirFilesPausedOnTheFirstFrame)
{
    int called = 0;
    Node* root = StudioLoader::createNode("project.csb", [&](kite::Ref*) { ++called; });
    ASSERT_NE(root, nullptr);
    // Eight nodes below each nested root, the four project and single nodes, the inner node.
    EXPECT_EQ(called, 8 + 8 + 4 + 1);

    kite::ActionManager* actions = kite::Director::getInstance()->getActionManager();
    struct Case
    {
        const char* name;
        float speed;
    };
    for (const Case& c : {Case{"present", 1.0f}, Case{"fast", 0.5f}}) {
        Node* nested = root->getChildByName(c.name);
        ASSERT_NE(nested, nullptr) << c.name;
        EXPECT_NE(nested->getChildByName("image"), nullptr) << c.name << " is the root of widgets.csb";
        // Exactly one action, so the one found by tag below is the nested timeline and nothing
        // else runs on the node.
        ASSERT_EQ(actions->getNumberOfRunningActionsInTarget(nested), 1) << c.name;
        auto* timeline =
            dynamic_cast<studio::timeline::ActionTimeline*>(actions->getActionByTag(nested->getTag(), nested));
        ASSERT_NE(timeline, nullptr) << c.name;
        EXPECT_FLOAT_EQ(timeline->getTimeSpeed(), c.speed) << c.name;
        EXPECT_FALSE(timeline->isPlaying()) << c.name;
        EXPECT_EQ(timeline->getCurrentFrame(), 0) << c.name;
    }

    Node* absent = root->getChildByName("absent");
    ASSERT_NE(absent, nullptr);
    EXPECT_EQ(absent->getChildrenCount(), 0);
    // Without a file there is no timeline to start, yet the position and scale below still come
    // from the project node.
    EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(absent), 0);
    EXPECT_FLOAT_EQ(absent->getPositionX(), 30.0f);
    EXPECT_FLOAT_EQ(absent->getPositionY(), 40.0f);
    EXPECT_FLOAT_EQ(absent->getScaleX(), 2.0f);
    ASSERT_NE(root->getChildByName("single"), nullptr);
    EXPECT_NE(root->getChildByName("single")->getChildByName("inner"), nullptr);
}

// Files that lead back to one still loading, or nest past the limit, stop there as the empty node
// of a missing file, with one log line, and the rest of the tree loads.
TEST_F(GlStudioLoaderTest, ProjectNodesNeverLoopAndNestOnlySoDeep)
{
    struct Case
    {
        const char* file;
        int loadedFiles; // the files that load before the refused one
        const char* says;
    };
    // The count is also the number of steps from the root to the refused node. loop_self.csb loads
    // once and its child is refused, one step down. loop_a.csb loads, then a second file, whose
    // child leads back to the first, two steps down. The chain goes as deep as the limit lets it.
    const Case cases[] = {
        {"loop_self.csb", 1, "leads back"},
        {"loop_a.csb", 2, "leads back"},
        {"chain_0.csb", StudioLoader::kMaxNestedFiles, "nest deeper"},
    };
    for (const Case& c : cases) {
        kite::test::LogCapture log;
        Node* node = StudioLoader::createNode(c.file);
        ASSERT_NE(node, nullptr) << c.file;
        // Each loaded file contributes one child, so after this loop node is the one whose file
        // was refused.
        for (int level = 1; level <= c.loadedFiles; ++level) {
            ASSERT_EQ(node->getChildrenCount(), 1) << c.file << " level " << level;
            node = node->getChildren().at(0);
        }
        EXPECT_EQ(node->getChildrenCount(), 0) << c.file;
        EXPECT_EQ(kite::Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(node), 0);
        // One line in all: the refusal must not also be reported as a missing file, nor again by
        // the files around it.
        EXPECT_EQ(log.lines().size(), 1u) << c.file;
        EXPECT_TRUE(log.contains(c.says)) << c.file;
    }
}

TEST_F(GlStudioLoaderTest, HandlerSuppliesItsDescendantsCallbacksOnly)
{
    Node* root = StudioLoader::createNode("handler.csb");
    ASSERT_NE(dynamic_cast<TestHandler*>(root), nullptr);

    for (const char* name : {"handler", "click", "touch", "event", "unknown", "swipe", "lower"}) {
        // The root is picked by hand because getChildByName searches below a node and does not
        // find the node itself.
        auto* widget = dynamic_cast<Widget*>(std::string(name) == "handler" ? root : root->getChildByName(name));
        ASSERT_NE(widget, nullptr) << name;
        release(widget);
    }
    // The root's own callback would need an enclosing handler; unknown names and types and a
    // type in the wrong case bind nothing.
    EXPECT_EQ(g_fired, (std::vector<std::string>{"click:click", "touch:touch", "event:event"}));

    // Once its file is loaded the handler no longer serves other files.
    g_fired.clear();
    Node* other = StudioLoader::createNode("widgets.csb");
    ASSERT_NE(other, nullptr);
    // Were the earlier handler still serving, a function named in this second file could have been
    // bound to it, and firing the label would leave a record.
    release(static_cast<Widget*>(other->getChildByName("label")));
    EXPECT_TRUE(g_fired.empty());
}

TEST_F(GlStudioLoaderTest, BindCallbackAttachesOnlyWhatTheHandlerHas)
{
    StudioLoader* loader = StudioLoader::getInstance();
    TestHandler* handler = TestHandler::create();
    // A node that does not implement the callback protocol, for the row where a handler is given
    // but cannot supply anything.
    Node* plain = Node::create();
    struct Case
    {
        const char* name;
        const char* type;
        Node* handler;
        bool bound;
        const char* fired;
    };
    // The first three rows bind, one for each type. The others each break one condition: a type in
    // the wrong case, an empty type, a name the handler lacks, a node that is no handler, and no
    // node.
    const Case cases[] = {
        {"onClick", "Click", handler, true, "click:w"},
        {"onTouch", "Touch", handler, true, "touch:w"},
        {"onEvent", "Event", handler, true, "event:w"},
        {"onClick", "click", handler, false, ""},
        {"onClick", "", handler, false, ""},
        {"nothing", "Click", handler, false, ""},
        {"onClick", "Click", plain, false, ""},
        {"onClick", "Click", nullptr, false, ""},
    };
    for (const Case& c : cases) {
        // A check box, because its release fires all three kinds of callback, so one call serves
        // every row. It is made anew each time so that a function bound for an earlier row cannot
        // fire.
        kite::ui::CheckBox* widget = kite::ui::CheckBox::create();
        widget->setName("w");
        g_fired.clear();
        EXPECT_EQ(loader->bindCallback(c.name, c.type, widget, c.handler), c.bound) << c.name << " " << c.type;
        release(widget);
        // An empty expected text starts with its terminator, which counts as false and gives an
        // empty list. Without the test the comparison would be with a list of one empty string.
        EXPECT_EQ(g_fired, c.fired[0] ? std::vector<std::string>{c.fired} : std::vector<std::string>{})
            << c.name << " " << c.type;
    }
}

TEST_F(GlStudioLoaderTest, WidgetReaderClassNameTakesTheMostDerivedClass)
{
    StudioLoader* loader = StudioLoader::getInstance();
    // ListView and PageView are layouts, and a layout is a widget, so several classes fit the
    // first rows. Testing for a base class before its subclasses would give "LayoutReader" or
    // "WidgetReader" for them. Null gives an empty name.
    const std::pair<Widget*, const char*> cases[] = {
        {kite::ui::ListView::create(), "ListViewReader"},
        {kite::ui::PageView::create(), "PageViewReader"},
        {kite::ui::Layout::create(), "LayoutReader"},
        {kite::ui::Button::create(), "ButtonReader"},
        {kite::ui::Text::create(), "TextReader"},
        {kite::ui::ImageView::create(), "ImageViewReader"},
        {Widget::create(), "WidgetReader"},
        {nullptr, ""},
    };
    for (const auto& [widget, name] : cases)
        EXPECT_EQ(loader->getWidgetReaderClassName(widget), name);
}

// A buffer the loader cannot trust builds nothing and says why in one line.
TEST_F(GlStudioLoaderTest, BrokenBuffersGiveNullWithALogLine)
{
    kite::test::TempFolder folder;
    folder.write("empty.csb", "");
    // The length is passed because the text holds a zero byte; without it the string would end
    // there and the file would have one byte instead of two.
    folder.write("short.csb", std::string("\x08\x00", 2));
    // Lets the two files written here be named without a path, like those from the fixture folder.
    kite::FileUtils::getInstance()->addSearchPath(folder.path(), true);
    for (const char* name :
         {"badoptions.csb", "notrequired.csb", "deepnodes.csb", "empty.csb", "short.csb", "missing.csb"}) {
        kite::test::LogCapture log;
        EXPECT_EQ(StudioLoader::createNode(name), nullptr) << name;
        // One line, and it has to name the file, so a failed load can be traced from the log
        // alone.
        EXPECT_EQ(log.lines().size(), 1u) << name;
        EXPECT_TRUE(log.contains(name)) << name;
    }
}

TEST_F(GlStudioLoaderTest, EveryTruncationAndRandomBitFlipsLoadSafely)
{
    const std::string whole = readFixture("widgets.csb");
    // An empty string would skip the truncation loop altogether and make the flips below divide by
    // zero.
    ASSERT_FALSE(whole.empty());
    kite::test::TempFolder folder;
    kite::FileUtils::getInstance()->addSearchPath(folder.path(), true);
    int loaded = 0;
    // Covers each length from one byte up to one short of the whole. Length zero is checked with
    // "empty.csb" in the test before.
    for (size_t size = 1; size < whole.size(); ++size) {
        folder.write("cut.csb", whole.substr(0, size));
        // The same name is written again with other contents in each round, so what FileUtils
        // remembers about it is dropped first.
        kite::FileUtils::getInstance()->purgeCachedEntries();
        kite::test::LogCapture log;
        EXPECT_EQ(StudioLoader::createNode("cut.csb"), nullptr) << size;
    }
    // A fixed seed gives the same flips in each run, so a failing round can be repeated. The
    // engine's output is specified by the standard and used directly, because the results of the
    // library's distributions may differ between implementations.
    std::mt19937 random(53);
    for (int round = 0; round < 400; ++round) {
        std::string flipped = whole;
        // Each pass draws a bit and a byte position and flips that single bit; a drawn bit of 3,
        // for example, toggles the value 8. Two passes may hit the same bit and cancel out, so a
        // round changes at most three bits.
        for (int flip = 0; flip < 3; ++flip)
            flipped[random() % flipped.size()] ^= static_cast<char>(1u << (random() % 8));
        folder.write("flip.csb", flipped);
        kite::test::LogCapture log;
        // Both outcomes are accepted in any one round. What is tested is that loading and then
        // destroying whatever was built gets through all 400.
        if (StudioLoader::createNode("flip.csb"))
            ++loaded;
        // Drained in each round so that the trees are destroyed at once and do not pile up.
        // Nothing from the round may be used after this.
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Flips in names, numbers and padding still give trees; the rest are refused.
    EXPECT_GT(loaded, 0);
}

} // namespace
