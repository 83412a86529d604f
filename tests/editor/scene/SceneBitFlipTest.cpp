#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "2d/Node.h"
#include "2d/Scene.h"
#include "2d/SpriteFrameCache.h"
#include "audio/linux/AudioSession.h"
#include "base/AutoreleasePool.h"
#include "base/ObjectFactory.h"
#include "base/ScriptEngineManager.h"
#include "editor/BaseTriggerAction.h"
#include "editor/BaseTriggerCondition.h"
#include "editor/SceneReader.h"
#include "editor/TriggerMng.h"
#include "editor/armature/ArmatureDataManager.h"
#include "editor/armature/Bone.h"
#include "editor/scene/SceneFixtures.h"
#include "runtime/EventDispatcher.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/TempFolder.h"
#include "support/TestScriptEngine.h"

using namespace kite;
using namespace studio;

namespace {

int s_actionsDone = 0;

// The trigger classes every_kind names: a condition that always holds and an action that counts.
class HostileCondition : public BaseTriggerCondition
{
public:
    static Ref* createInstance() { return (new HostileCondition())->autorelease(); }
    bool detect() override { return true; }
};

class HostileAction : public BaseTriggerAction
{
public:
    static Ref* createInstance() { return (new HostileAction())->autorelease(); }
    void done() override { ++s_actionsDone; }
};

// Every child names its parent as such, no deeper than the reader allows. A bone's child bones
// name the armature as their parent, so bones are not looked into.
bool wellFormed(Node* node, int depth)
{
    if (depth > SceneReader::kMaxDepth + 1)
        return false;
    if (dynamic_cast<Bone*>(node))
        return true;
    for (Node* child : node->getChildren()) {
        if (child->getParent() != node || !wellFormed(child, depth + 1))
            return false;
    }
    return true;
}

// every_kind with random bits flipped: loaded in both attach modes, with and without a script
// engine, drawn for a frame, its trigger events raised, then freed.
class GlSceneBitFlipTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlSceneBitFlipTest() : HeadlessDirectorFixture("GlSceneBitFlipTest", 32, 32) {}

    void SetUp() override
    {
        KiteAudio::AudioSession::getInstance()->reset();
        HeadlessDirectorFixture::SetUp();
        static ObjectFactory::TInfo condition("HostileCondition", &HostileCondition::createInstance);
        static ObjectFactory::TInfo action("HostileAction", &HostileAction::createInstance);
        paths = std::make_unique<kite::test::SceneSearchPath>();
        scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop();
        s_actionsDone = 0;
    }
    void TearDown() override
    {
        ScriptEngineManager::getInstance()->removeScriptEngine();
        SceneReader::destroyInstance();
        ArmatureDataManager::destroyInstance();
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        paths.reset();
        HeadlessDirectorFixture::TearDown();
        KiteAudio::AudioSession::getInstance()->reset();
    }

    struct Outcome
    {
        bool tree = false;
        int childCount = 0;
    };

    // One load of bytes as the form's file; the tree goes through a frame and the trigger events
    // before it is freed, and the reader must not find it afterwards.
    Outcome loadAndRun(const std::string& bytes, bool binary, SceneReader::AttachComponentType attach, bool script,
                       const std::string& what)
    {
        if (script)
            ScriptEngineManager::getInstance()->setScriptEngine(new kite::test::RecordingScriptEngine());
        Outcome outcome;
        const std::string path = folder.write(binary ? "flip.csb" : "flip.json", bytes);
        {
            AutoreleasePool pool("flip");
            SceneReader* reader = SceneReader::getInstance();
            if (Node* root = reader->createNodeWithSceneFile(path, attach)) {
                outcome.tree = true;
                outcome.childCount = static_cast<int>(root->getChildrenCount());
                EXPECT_EQ(root->getParent(), nullptr) << what;
                EXPECT_TRUE(wellFormed(root, 1)) << what;
                EXPECT_EQ(reader->getNodeByTag(root->getTag()), root) << what;
                scene->addChild(root);
                director->mainLoop();
                director->getEventDispatcher()->dispatchCustomEvent("7");
                director->getEventDispatcher()->dispatchCustomEvent("8");
                scene->removeChild(root);
            }
        }
        EXPECT_EQ(SceneReader::getInstance()->getNodeByTag(1), nullptr) << what << ": the freed scene";
        TriggerMng::getInstance()->removeAll();
        if (script)
            ScriptEngineManager::getInstance()->removeScriptEngine();
        return outcome;
    }

    kite::test::TempFolder folder;
    std::unique_ptr<kite::test::SceneSearchPath> paths;
    Scene* scene = nullptr;
};

TEST_F(GlSceneBitFlipTest, WholeSceneLoadsEveryKindAndRunsItsTriggers)
{
    // The undamaged file, so the damaged runs below start from a scene that reaches every reader.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(kite::test::formName(binary));
        const std::string whole =
            kite::test::readFile(kite::test::sceneFixture(binary ? "every_kind.csb" : "every_kind.json"));
        ASSERT_FALSE(whole.empty());
        s_actionsDone = 0;
        const Outcome outcome = loadAndRun(whole, binary, SceneReader::EMPTY_NODE, false, "whole");
        EXPECT_TRUE(outcome.tree);
        EXPECT_EQ(outcome.childCount, 7);
        EXPECT_EQ(s_actionsDone, 2) << "events 7 and 8 each ran one action";
    }
}

TEST_F(GlSceneBitFlipTest, FlippedBitsGiveNullOrATreeThatDrawsAndDies)
{
    // A fixed seed keeps every run the same; mt19937's sequence is the same on every platform.
    const int samples = 2000;
    for (bool binary : {false, true}) {
        SCOPED_TRACE(kite::test::formName(binary));
        const std::string whole =
            kite::test::readFile(kite::test::sceneFixture(binary ? "every_kind.csb" : "every_kind.json"));
        ASSERT_FALSE(whole.empty());
        std::mt19937 random(52);
        int trees = 0;
        int damagedTrees = 0;
        for (int sample = 0; sample < samples; ++sample) {
            std::string bytes = whole;
            const int flips = 1 + static_cast<int>(random() % 3);
            std::string what = "sample " + std::to_string(sample) + ", bits";
            for (int i = 0; i < flips; ++i) {
                const size_t at = random() % bytes.size();
                const int bit = static_cast<int>(random() % 8);
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
                what += " " + std::to_string(at) + ":" + std::to_string(bit);
            }
            const auto attach = sample % 2 ? SceneReader::RENDER_NODE : SceneReader::EMPTY_NODE;
            const Outcome outcome = loadAndRun(bytes, binary, attach, (sample / 2) % 2 == 1, what);
            trees += outcome.tree;
            damagedTrees += outcome.tree && outcome.childCount != 7;
        }
        // Damage that still loads is what reaches the components and triggers; without enough of
        // it this test would test the parser alone.
        EXPECT_GT(trees, samples / 10) << "trees from damaged files";
        RecordProperty(std::string(kite::test::formName(binary)) + "_trees", trees);
        RecordProperty(std::string(kite::test::formName(binary)) + "_damaged_trees", damagedTrees);
    }
}

} // namespace
