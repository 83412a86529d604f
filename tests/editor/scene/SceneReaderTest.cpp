/*
 * Checks what the scene reader makes of JSON and binary scene files: the names it accepts, node
 * properties, components, children, triggers, and the root it searches by tag. Many tests load one
 * scene in both forms through load() and hold both to the same expectations, naming the form where
 * the two differ. The reader is a shared instance that remembers its last scene between loads, so
 * TearDown destroys it. Loaded roots are held by the current autorelease pool, which the test on
 * lifetime drains by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "2d/Sprite.h"
#include "audio/linux/AudioSession.h"
#include "base/AutoreleasePool.h"
#include "base/ScriptEngineManager.h"
#include "editor/ComAttribute.h"
#include "editor/ComAudio.h"
#include "editor/ComRender.h"
#include "editor/SceneReader.h"
#include "editor/scene/SceneFixtures.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/TestScriptEngine.h"

using namespace kite;
using namespace studio;
using kite::test::sceneFixture;

namespace {

void expectAt(const Vec2& actual, float x, float y)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
}

class GlSceneReaderTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlSceneReaderTest() : HeadlessDirectorFixture("GlSceneReaderTest", 32, 32) {}

    void SetUp() override
    {
        // Scenes here carry audio components, so the shared audio session is reset on both sides
        // of a test, outside the director's life.
        KiteAudio::AudioSession::getInstance()->reset();
        HeadlessDirectorFixture::SetUp();
        paths = std::make_unique<kite::test::SceneSearchPath>();
    }
    void TearDown() override
    {
        SceneReader::destroyInstance();
        // Tests leave their script engine set, also when an assertion ends them early, so it is
        // taken out here.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        paths.reset();
        HeadlessDirectorFixture::TearDown();
        KiteAudio::AudioSession::getInstance()->reset();
    }

    // The extension added here decides which form the reader parses. The root comes back
    // autoreleased: a test that drains the pool must retain it first to go on using it.
    static Node* load(const std::string& name, bool binary,
                      SceneReader::AttachComponentType attach = SceneReader::EMPTY_NODE)
    {
        return SceneReader::getInstance()->createNodeWithSceneFile(sceneFixture(name + (binary ? ".csb" : ".json")),
                                                                   attach);
    }
    static Node* childNamed(Node* parent, const std::string& name)
    {
        // Direct children only, and the first match wins; null means there is none.
        for (Node* child : parent->getChildren()) {
            if (child->getName() == name)
                return child;
        }
        return nullptr;
    }
    static std::vector<std::string> childNames(Node* parent)
    {
        std::vector<std::string> names;
        for (Node* child : parent->getChildren())
            names.push_back(child->getName());
        return names;
    }

    std::unique_ptr<kite::test::SceneSearchPath> paths;
};

TEST_F(GlSceneReaderTest, ExtensionPicksTheFormAndAnyOtherNameIsRefusedWithALogLine)
{
    struct Row
    {
        const char* name;
        const char* fixture;
        bool loads;
    };
    // The letter case of "json" does not matter, a name with no extension or another one is
    // refused, and only the last extension counts, as scene.json.bak shows.
    const Row rows[] = {
        {"scene.json", "reader.json", true},      {"scene.Json", "reader.json", true},
        {"scene.JSON", "reader.json", true},      {"scene.csb", "reader.csb", true},
        {"scene", "reader.json", false},          {"scene.xml", "reader.json", false},
        {"scene.json.bak", "reader.json", false},
    };
    kite::test::TempFolder folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row writes the bytes of a good scene, so the name alone decides whether it loads.
        const std::string path = folder.write(row.name, kite::test::readFile(sceneFixture(row.fixture)));
        kite::test::LogCapture log;
        Node* root = SceneReader::getInstance()->createNodeWithSceneFile(path);
        EXPECT_EQ(root != nullptr, row.loads);
        EXPECT_EQ(log.contains("read file [" + path + "] error!"), !row.loads);
        if (root) {
            // The empty string is the unnamed second child. The file's object of class Foo is not
            // in the list.
            EXPECT_EQ(childNames(root), (std::vector<std::string>{"hero", "", "audio", "outer", "second"}));
        }
    }
    EXPECT_STREQ(SceneReader::sceneReaderVersion(), "1.0.0.0");
}

TEST_F(GlSceneReaderTest, CanvasSizeIsReadFromJsonOnly)
{
    Node* json = load("reader", false);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->getContentSize(), Size(960, 640));
    Node* binary = load("reader", true);
    ASSERT_NE(binary, nullptr);
    // The same scene, but from the container the root's size stays zero.
    EXPECT_EQ(binary->getContentSize(), Size::ZERO);
}

TEST_F(GlSceneReaderTest, NodePropertiesAndTheirDefaultsInBothForms)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(kite::test::formName(binary));
        Node* root = load("reader", binary);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getTag(), 1);
        EXPECT_EQ(root->getName(), "root");

        Node* hero = childNamed(root, "hero");
        ASSERT_NE(hero, nullptr);
        expectAt(hero->getPosition(), 100, 50);
        EXPECT_EQ(hero->getTag(), 2);
        EXPECT_FLOAT_EQ(hero->getScaleX(), 2.0f);
        EXPECT_FLOAT_EQ(hero->getScaleY(), 1.0f);
        EXPECT_FLOAT_EQ(hero->getRotation(), 30.0f);
        EXPECT_EQ(hero->getLocalZOrder(), 4);

        // Taken by its index because it has no name. The values below are the ones a node keeps
        // when its entry sets none, with -1 as the tag.
        Node* plain = root->getChildren().at(1);
        EXPECT_EQ(plain->getTag(), -1);
        EXPECT_FLOAT_EQ(plain->getScaleX(), 1.0f);
        EXPECT_FLOAT_EQ(plain->getScaleY(), 1.0f);
        EXPECT_TRUE(plain->isVisible());
        expectAt(plain->getPosition(), 0, 0);
        EXPECT_EQ(plain->getLocalZOrder(), 0);
    }
}

TEST_F(GlSceneReaderTest, SpriteObjectIsAnEmptyNodeCarryingItOrTheSpriteItself)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(kite::test::formName(binary));
        Node* root = load("reader", binary, SceneReader::EMPTY_NODE);
        ASSERT_NE(root, nullptr);
        Node* hero = childNamed(root, "hero");
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(dynamic_cast<Sprite*>(hero), nullptr);
        // In this mode hero is a plain node: its render component gives out the sprite, and that
        // same sprite is hero's one child.
        auto* render = dynamic_cast<ComRender*>(hero->getComponent("KTSprite"));
        ASSERT_NE(render, nullptr);
        ASSERT_EQ(hero->getChildrenCount(), 1);
        EXPECT_EQ(hero->getChildren().at(0), render->getNode());
        EXPECT_NE(dynamic_cast<Sprite*>(render->getNode()), nullptr);
        EXPECT_NE(dynamic_cast<ComAttribute*>(hero->getComponent("KTComAttribute")), nullptr);

        root = load("reader", binary, SceneReader::RENDER_NODE);
        ASSERT_NE(root, nullptr);
        hero = childNamed(root, "hero");
        ASSERT_NE(hero, nullptr);
        // In this mode the sprite stands in for both the node and its render component. The
        // attributes, the tag and the position go on the sprite itself.
        EXPECT_NE(dynamic_cast<Sprite*>(hero), nullptr);
        EXPECT_EQ(hero->getComponent("KTSprite"), nullptr);
        EXPECT_NE(dynamic_cast<ComAttribute*>(hero->getComponent("KTComAttribute")), nullptr);
        EXPECT_EQ(hero->getTag(), 2);
        expectAt(hero->getPosition(), 100, 50);
        // The mode is the load's, never the reader's.
        EXPECT_EQ(SceneReader::getInstance()->getAttachComponentType(), SceneReader::EMPTY_NODE);

        // The root's own sprite goes nowhere, in either mode.
        for (auto attach : {SceneReader::EMPTY_NODE, SceneReader::RENDER_NODE}) {
            root = load("reader", binary, attach);
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(dynamic_cast<Sprite*>(root), nullptr);
            EXPECT_EQ(root->getComponent("KTSprite"), nullptr);
            // Only hero in render mode may be a sprite. For it the expected value is the child
            // itself, so the cast must succeed; for the others it is null, so the cast must fail.
            for (Node* child : root->getChildren())
                EXPECT_EQ(dynamic_cast<Sprite*>(child),
                          attach == SceneReader::RENDER_NODE && child->getName() == "hero" ? child : nullptr);
        }
    }
}

TEST_F(GlSceneReaderTest, SelectorSeesEveryEntryAndOnlyTheFirstOfTwoSameNamedComponentsIsAttached)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(kite::test::formName(binary));
        std::vector<Ref*> components;
        std::vector<void*> records;
        // The callback runs during the load and refers to the two vectors, which end with this
        // pass of the loop. That is why it is taken off again at the end of the pass.
        SceneReader::getInstance()->setTarget([&](Ref* component, void* record) {
            components.push_back(component);
            records.push_back(record);
        });
        Node* root = load("reader", binary);
        ASSERT_NE(root, nullptr);
        // Root sprite; hero's sprite and attributes; audio's two effects, KTScene and Foo. The
        // object of class Foo and its child are never read.
        ASSERT_EQ(components.size(), 7u);
        // The container form passes its record along with each entry, while JSON passes null.
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i] != nullptr, binary) << i;
        EXPECT_NE(dynamic_cast<ComRender*>(components[0]), nullptr);
        EXPECT_NE(dynamic_cast<ComRender*>(components[1]), nullptr);
        EXPECT_NE(dynamic_cast<ComAttribute*>(components[2]), nullptr);
        auto* first = dynamic_cast<ComAudio*>(components[3]);
        auto* second = dynamic_cast<ComAudio*>(components[4]);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // KTScene and Foo yield no component, yet the selector is still called for them, with
        // null.
        EXPECT_EQ(components[5], nullptr);
        EXPECT_EQ(components[6], nullptr);

        Node* audio = childNamed(root, "audio");
        ASSERT_NE(audio, nullptr);
        // Both effects would go by the name KTComAudio. The first one holds it; the second was
        // made and shown to the selector but has no owner.
        EXPECT_EQ(audio->getComponent("KTComAudio"), first);
        EXPECT_EQ(first->getOwner(), audio);
        EXPECT_EQ(second->getOwner(), nullptr);
        EXPECT_EQ(audio->getComponent("KTScene"), nullptr);
        EXPECT_EQ(audio->getComponent("Foo"), nullptr);
        SceneReader::getInstance()->setTarget(nullptr);
    }
}

TEST_F(GlSceneReaderTest, NullEntryEndsAJsonArrayWhileTheContainerSkipsIt)
{
    // In JSON the null ends the list: the component and the child ahead of it are kept, the
    // attributes and the child "after" are lost.
    Node* root = load("null_entries", false);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->getComponent("KTComAudio"), nullptr);
    EXPECT_EQ(root->getComponent("KTComAttribute"), nullptr);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"first"}));

    // In the container the empty entry is passed over, and what follows it is still read.
    root = load("null_entries", true);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->getComponent("KTComAudio"), nullptr);
    EXPECT_NE(root->getComponent("KTComAttribute"), nullptr);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"first", "after"}));
}

TEST_F(GlSceneReaderTest, NodeByTagSearchesDepthFirstFromTheRoot)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(kite::test::formName(binary));
        Node* root = load("reader", binary);
        ASSERT_NE(root, nullptr);
        SceneReader* reader = SceneReader::getInstance();
        // The search takes in the root itself, not just what lies under it.
        EXPECT_EQ(reader->getNodeByTag(1), root);
        EXPECT_EQ(reader->getNodeByTag(2), childNamed(root, "hero"));
        // This node is not among the root's own children, so finding it takes a search below the
        // first level.
        Node* deep = reader->getNodeByTag(7);
        ASSERT_NE(deep, nullptr);
        EXPECT_EQ(deep->getName(), "deep");
        // The object of class Foo is left out with its child.
        EXPECT_EQ(reader->getNodeByTag(8), nullptr);
        EXPECT_EQ(reader->getNodeByTag(9), nullptr);
    }
}

TEST_F(GlSceneReaderTest, FailedLoadsLeaveNoSceneToSearch)
{
    kite::test::TempFolder folder;
    std::string bytes = kite::test::readFile(sceneFixture("reader.csb"));
    const std::string cut = folder.write("cut.csb", bytes.substr(0, bytes.size() / 2));
    const std::string empty = folder.write("empty.csb", "");
    const std::string garbage = folder.write("garbage.json", "{\"classname\": \"KTNode\",");
    const std::string missing = folder.path() + "missing.json";
    // A container cut in half, an empty one, JSON that breaks off and a file that was not written:
    // each has to fail in the same way.
    for (const std::string& path : {cut, empty, garbage, missing}) {
        SCOPED_TRACE(path);
        // A good load comes first so that there is a scene to forget. Its root is still alive in
        // the pool after the failed load, so the null below comes from the reader letting go and
        // not from the root's death.
        ASSERT_NE(load("reader", false), nullptr);
        ASSERT_NE(SceneReader::getInstance()->getNodeByTag(1), nullptr);
        EXPECT_EQ(SceneReader::getInstance()->createNodeWithSceneFile(path), nullptr);
        EXPECT_EQ(SceneReader::getInstance()->getNodeByTag(1), nullptr);
    }

    // A root of another class gives no node, but its triggers still reach the scripts.
    auto* engine = new kite::test::RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    const std::string foreign = folder.write("foreign.json", R"({"classname": "Foo", "Triggers": [{"id": 1}]})");
    EXPECT_EQ(SceneReader::getInstance()->createNodeWithSceneFile(foreign), nullptr);
    ASSERT_EQ(engine->configs.size(), 1u);
    // The script gets the triggers as text written anew from the parsed array, so the blank after
    // the colon is gone: [{"id": 1}] arrives as [{"id":1}].
    EXPECT_EQ(engine->configs[0].text, R"([{"id":1}])");
    // A JSON file that does not parse hands nothing on.
    EXPECT_EQ(SceneReader::getInstance()->createNodeWithSceneFile(garbage), nullptr);
    EXPECT_EQ(engine->configs.size(), 1u);
}

TEST_F(GlSceneReaderTest, ReaderLetsGoOfARootItsCallerFreed)
{
    for (bool binary : {false, true}) {
        SCOPED_TRACE(kite::test::formName(binary));
        SceneReader* reader = SceneReader::getInstance();
        // Only the autorelease pool holds the root: draining it frees the scene.
        ASSERT_NE(load("reader", binary), nullptr);
        PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(reader->getNodeByTag(1), nullptr);
        EXPECT_EQ(reader->getNodeByTag(7), nullptr);

        // An older scene dying leaves the newer one found.
        Node* older = load("reader", binary);
        // Both roots are retained so that draining the pool frees neither. Each then dies at its
        // own release(), in the order the test needs.
        older->retain();
        // This scene's root has the tag -1 and the older one the tag 1, so the lookup below tells
        // them apart.
        Node* newer = load("null_entries", binary);
        newer->retain();
        PoolManager::getInstance()->getCurrentPool()->clear();
        older->release();
        EXPECT_EQ(reader->getNodeByTag(-1), newer);
        newer->release();
        EXPECT_EQ(reader->getNodeByTag(-1), nullptr);
    }

    // A root whose own component holds the name the reader watches it by is never kept.
    kite::test::TempFolder folder;
    const std::string path = folder.write("taken.json", R"({"classname": "KTNode", "objecttag": 4, "components": [
        {"classname": "KTComAudio", "name": "SceneReaderRoot", "fileData": {"path": "hit.wav", "resourceType": 0}}]})");
    Node* root = SceneReader::getInstance()->createNodeWithSceneFile(path);
    ASSERT_NE(root, nullptr);
    // A component goes by the name its entry gives, so this sound occupies "SceneReaderRoot" on
    // the root.
    EXPECT_NE(dynamic_cast<ComAudio*>(root->getComponent("SceneReaderRoot")), nullptr);
    // The root is alive and has the tag 4, but the reader cannot watch it and so does not search
    // it.
    EXPECT_EQ(SceneReader::getInstance()->getNodeByTag(4), nullptr);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(SceneReader::getInstance()->getNodeByTag(4), nullptr);
}

TEST_F(GlSceneReaderTest, ContainerMembersAtFixedPositionsPastTheChildrenAreAbsent)
{
    struct Row
    {
        const char* file;
        bool rootComponent;
        bool child;
        bool childComponent;
        bool grandchild;
        bool triggers;
    };
    // Down the root files, the root's component is gone at 15, the triggers at 13 and the child at
    // 11. Down the object files, the child's component is gone at 13, the grandchild at 12 and the
    // child at 1. What comes earlier is still read: at root 12 the child is there although the
    // triggers are not.
    const Row rows[] = {
        {"positions_root_16.csb", true, true, true, true, true},
        {"positions_root_15.csb", false, true, true, true, true},
        {"positions_root_14.csb", false, true, true, true, true},
        {"positions_root_13.csb", false, true, true, true, false},
        {"positions_root_12.csb", false, true, true, true, false},
        {"positions_root_11.csb", false, false, false, false, false},
        {"positions_root_1.csb", false, false, false, false, false},
        {"positions_object_14.csb", true, true, true, true, true},
        {"positions_object_13.csb", true, true, false, true, true},
        {"positions_object_12.csb", true, true, false, false, true},
        {"positions_object_2.csb", true, true, false, false, true},
        {"positions_object_1.csb", true, false, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // A new engine for each file, so the count of trigger calls starts from zero.
        auto* engine = new kite::test::RecordingScriptEngine();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        Node* root = SceneReader::getInstance()->createNodeWithSceneFile(sceneFixture(row.file));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getName(), "root");
        EXPECT_EQ(root->getComponent("rootaudio") != nullptr, row.rootComponent);
        Node* child = childNamed(root, "child");
        EXPECT_EQ(child != nullptr, row.child);
        EXPECT_EQ(engine->configs.size(), row.triggers ? 1u : 0u);
        // The last two checks look inside the child, so rows without one stop here and their
        // remaining columns are not compared.
        if (!child)
            continue;
        EXPECT_EQ(child->getComponent("KTComAttribute") != nullptr, row.childComponent);
        EXPECT_EQ(childNamed(child, "grandchild") != nullptr, row.grandchild);
    }
}

} // namespace
