/*
 * Loads trigger definitions from JSON scenes and binary containers and checks the two ways they
 * can go: handed as compact JSON text to an installed script engine, or built as native triggers
 * that listen for events. Probe conditions and actions, registered with the object factory, append
 * to one shared call list. A typical native test parses a scene, clears the list, dispatches an
 * event by name and compares what was recorded. The trigger manager, the script engine and the
 * list outlive a single test, so the fixture resets them, and an engine has to be installed before
 * the parse whose text it should receive.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/EventListenerCustom.h"
#include "base/ObjectFactory.h"
#include "base/ScriptEngineManager.h"
#include "editor/BaseTriggerAction.h"
#include "editor/BaseTriggerCondition.h"
#include "editor/BinaryLoader.h"
#include "editor/TriggerMng.h"
#include "editor/TriggerObj.h"
#include "runtime/EventDispatcher.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/LogCapture.h"
#include "support/TestScriptEngine.h"

using namespace kite;
using namespace studio;

namespace {

// What the probe conditions and actions saw, in order: "detect:<name>", "done:<name>", "init:<name>".
std::vector<std::string>& calls()
{
    // One list shared by the probes and the tests for the life of the process. Loading already
    // writes "init:" entries, so tests clear it again after parse when they only want to see what
    // an event causes.
    static std::vector<std::string> list;
    return list;
}

// A condition whose answer and name come from its JSON entry ("answer", "name").
class ProbeCondition : public BaseTriggerCondition
{
public:
    static Ref* createInstance() { return (new ProbeCondition())->autorelease(); }
    bool init() override
    {
        // The name comes from serialize, so "init:no" can only be recorded if the entry was read
        // before init ran. In the opposite order this would write a bare "init:".
        calls().push_back("init:" + _name);
        return true;
    }
    bool detect() override
    {
        calls().push_back("detect:" + _name);
        return _answer;
    }
    void serialize(const rapidjson::Value& value) override
    {
        // A missing key or anything but a literal true gives false, which is why the entry named
        // "no" needs no answer key. HasMember goes first because rapidjson does not allow
        // operator[] on a member that is not there.
        _answer = value.HasMember("answer") && value["answer"].IsTrue();
        if (value.HasMember("name") && value["name"].IsString())
            _name = value["name"].GetString();
    }

private:
    bool _answer = false;
    std::string _name;
};

// Records each run. Its name shows which serialize overload filled it: "done:a" comes from JSON,
// "done:bin:dataitems" from a container.
class ProbeAction : public BaseTriggerAction
{
public:
    static Ref* createInstance() { return (new ProbeAction())->autorelease(); }
    void done() override { calls().push_back("done:" + _name); }
    void serialize(const rapidjson::Value& value) override
    {
        if (value.HasMember("name") && value["name"].IsString())
            _name = value["name"].GetString();
    }
    // Named after the container node it is handed: the element's data, its second child.
    void serialize(BinaryLoader* loader, stExpBinNode* node) override
    {
        // A null node is recorded as "bin:none", so a wrong hand-over shows up as a failed
        // comparison and not as a crash.
        _name = std::string("bin:") + (node ? node->GetName(loader) : "none");
    }

private:
    std::string _name;
};

// Registered under a condition's name but of no trigger base class: must be skipped.
class NotACondition : public Ref
{
public:
    static Ref* createInstance() { return (new NotACondition())->autorelease(); }
};

// Sets up a headless director with the probe classes registered, and offers helpers to install an
// engine, parse a scene, fire an event and load a container.
class GlTriggerMngTest : public kite::test::HeadlessDirectorFixture
{
protected:
    GlTriggerMngTest() : HeadlessDirectorFixture("GlTriggerMngTest", 8, 8) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        // Static, so each class is registered once, at the first SetUp, and stays registered for
        // later tests. The strings are what the scenes give as "classname".
        static ObjectFactory::TInfo condition("ProbeCondition", &ProbeCondition::createInstance);
        static ObjectFactory::TInfo action("ProbeAction", &ProbeAction::createInstance);
        static ObjectFactory::TInfo other("NotACondition", &NotACondition::createInstance);
        calls().clear();
    }
    void TearDown() override
    {
        // Comes before the base teardown, so that the triggers have already taken their listeners
        // off the dispatcher when the rest is torn down.
        TriggerMng::destroyInstance();
        // An engine left installed would make the next test's parse hand its triggers to the
        // scripts and build nothing native.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        HeadlessDirectorFixture::TearDown();
    }

    // The returned pointer is for reading the recorded configs; no test deletes it. Calling this
    // again starts with an empty recording.
    kite::test::RecordingScriptEngine* installEngine()
    {
        auto* engine = new kite::test::RecordingScriptEngine();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    static rapidjson::Document scene(const char* text)
    {
        // A parse error is reported together with the text but does not stop the test. The
        // document cannot be copied, so it is moved out to the caller.
        rapidjson::Document document;
        document.Parse(text);
        EXPECT_FALSE(document.HasParseError()) << text;
        return document;
    }

    // Event ids travel as decimal text: the event entry {"id": 7} is reached by dispatching "7".
    void dispatch(const char* name) { director->getEventDispatcher()->dispatchCustomEvent(name); }

    // A scene container of tools/make_scene_fixtures.py in a loader of its own (kept as loader
    // until the next load); its root's children.
    stExpBinNode* loadContainer(const char* name, int* count)
    {
        std::ifstream in(std::string(KITE_TEST_FIXTURES) + "/scene/" + name, std::ios::binary);
        _containers.push_back(std::make_unique<Container>());
        Container& container = *_containers.back();
        // A file that cannot be opened leaves the bytes empty and does not throw.
        container.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        loader = &container.loader;
        *count = 0;
        // ADD_FAILURE does not end the test, so the caller goes on with null and a count of 0.
        if (!loader->ReadBinaryBuffer(container.bytes.data(), container.bytes.size())) {
            ADD_FAILURE() << name;
            return nullptr;
        }
        stExpBinNode* root = loader->GetRootNode();
        *count = root->GetChildNum();
        return root->GetChildArray(loader);
    }

    // Not owned: points into the newest entry of _containers and moves on with each loadContainer
    // call.
    BinaryLoader* loader = nullptr;

private:
    // The bytes are declared before the loader and so destroyed after it; the loader never
    // outlives the buffer it was given.
    struct Container
    {
        std::vector<char> bytes;
        BinaryLoader loader;
    };
    // Held by pointer so that growing the vector does not move a loader that nodes or tests still
    // refer to.
    std::vector<std::unique_ptr<Container>> _containers;
};

TEST_F(GlTriggerMngTest, ScriptEngineGetsTheTriggersAsCompactTextOfTypeOne)
{
    struct Row
    {
        const char* scene;
        std::vector<std::string> texts;
    };
    // The first three rows have no trigger list, an empty one, and an object where an array
    // belongs; none reaches the engine. In the fourth the whole array goes over as one text,
    // without spaces and with 2.50 written as 2.5. The last shows that a repeated id is not
    // dropped on the way to the scripts.
    const Row rows[] = {
        {R"({"classname": "KTNode"})", {}},
        {R"({"Triggers": []})", {}},
        {R"({"Triggers": {"id": 1}})", {}},
        {R"({"Triggers": [ {"id": 4, "events": [ {"id": 7} ], "conditions": [], "actions": [ {"classname": "A", "f": 0.1, "g": 2.50} ]} ]})",
         {R"([{"id":4,"events":[{"id":7}],"conditions":[],"actions":[{"classname":"A","f":0.1,"g":2.5}]}])"}},
        {R"({"Triggers": [ {"id": 1}, {"id": 1, "s": "a \"b\""} ]})", {R"([{"id":1},{"id":1,"s":"a \"b\""}])"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scene);
        // A new engine for each row, so that texts recorded for an earlier row are not counted
        // again.
        auto* engine = installEngine();
        TriggerMng::getInstance()->parse(scene(row.scene));
        std::vector<std::string> texts;
        for (const auto& config : engine->configs) {
            EXPECT_EQ(config.type, 1);
            texts.push_back(config.text);
        }
        EXPECT_EQ(texts, row.texts);
        // Handed to the scripts, nothing stays native.
        EXPECT_EQ(TriggerMng::getInstance()->getTriggerCount(), 0u);
    }
}

TEST_F(GlTriggerMngTest, NativeTriggerListensAtPriorityOneAndRunsItsActionsWhenAConditionHolds)
{
    TriggerMng::getInstance()->parse(scene(R"({"Triggers": [
        {"id": 3, "events": [ {"id": 7}, {"id": -1}, {} ],
         "conditions": [ {"classname": "ProbeCondition", "name": "no"},
                         {"classname": "NotACondition"}, {"classname": "Unknown"}, {"name": "nameless"},
                         {"classname": "ProbeCondition", "name": "yes", "answer": true},
                         {"classname": "ProbeCondition", "name": "never asked", "answer": true} ],
         "actions": [ {"classname": "ProbeAction", "name": "a"}, {"classname": "ProbeCondition"},
                      {"classname": "ProbeAction", "name": "b"} ]}]})"));

    TriggerObj* trigger = TriggerMng::getInstance()->getTriggerObj(3);
    ASSERT_NE(trigger, nullptr);
    // Three of six condition entries are kept: the wrong type, the unknown class and the entry
    // without a classname are passed over and the load goes on. Among the actions the condition
    // class is skipped in the same way, leaving two of three.
    EXPECT_EQ(trigger->getConditions().size(), 3u);
    EXPECT_EQ(trigger->getActions().size(), 2u);
    // Event 7 and the default id 0; -1 listens for nothing.
    ASSERT_EQ(trigger->getListeners().size(), 2u);
    EXPECT_EQ(trigger->getListeners().at(0)->getListenerID(), "7");
    EXPECT_EQ(trigger->getListeners().at(1)->getListenerID(), "0");
    for (EventListenerCustom* listener : trigger->getListeners()) {
        EXPECT_EQ(listener->getFixedPriority(), 1);
        EXPECT_TRUE(listener->isRegistered());
    }
    // Conditions are initialised during the load, in scene order, before any event arrives.
    EXPECT_EQ(calls(), (std::vector<std::string>{"init:no", "init:yes", "init:never asked"}));

    calls().clear();
    dispatch("-1");
    dispatch("8");
    EXPECT_TRUE(calls().empty());
    dispatch("7");
    // One condition that holds is enough, and asking stops there: "no" fails, "yes" holds, "never
    // asked" is not consulted. Then the actions run in scene order.
    EXPECT_EQ(calls(), (std::vector<std::string>{"detect:no", "detect:yes", "done:a", "done:b"}));

    // Disabled, it skips its conditions and runs nothing.
    calls().clear();
    trigger->setEnabled(false);
    // Detect answers true while disabled, so it is done itself that has to hold back the actions.
    EXPECT_TRUE(trigger->detect());
    trigger->done();
    EXPECT_TRUE(calls().empty());
}

TEST_F(GlTriggerMngTest, TriggerWithoutConditionsRunsItsActionsAndOneWhoseConditionsFailDoesNot)
{
    TriggerMng::getInstance()->parse(scene(R"({"Triggers": [
        {"id": 1, "events": [ {"id": 7} ], "actions": [ {"classname": "ProbeAction", "name": "free"} ]},
        {"id": 2, "events": [ {"id": 7} ], "conditions": [ {"classname": "ProbeCondition", "name": "no"} ],
         "actions": [ {"classname": "ProbeAction", "name": "held"} ]}]})"));
    calls().clear();
    dispatch("7");
    // Both triggers hear event 7, in the order they were defined. Without a conditions array the
    // actions run at once; with one, at least one condition has to hold, so "held" does not
    // appear.
    EXPECT_EQ(calls(), (std::vector<std::string>{"done:free", "detect:no"}));
}

TEST_F(GlTriggerMngTest, SecondTriggerWithAKnownIdIsDroppedWithALogLineAndListensForNothing)
{
    kite::test::LogCapture log;
    TriggerMng::getInstance()->parse(scene(R"({"Triggers": [
        {"id": 5, "events": [ {"id": 7} ], "actions": [ {"classname": "ProbeAction", "name": "first"} ]},
        {"id": 5, "events": [ {"id": 8} ], "actions": [ {"classname": "ProbeAction", "name": "second"} ]}]})"));
    // A second scene naming the same id keeps the first too.
    TriggerMng::getInstance()->parse(scene(R"({"Triggers": [
        {"id": 5, "events": [ {"id": 7} ], "actions": [ {"classname": "ProbeAction", "name": "third"} ]}]})"));

    EXPECT_EQ(TriggerMng::getInstance()->getTriggerCount(), 1u);
    EXPECT_TRUE(log.contains("trigger 5 is already defined: the later definition is dropped"));
    calls().clear();
    // Only the dropped definition names event 8, so silence shows that it left no listener behind.
    // Event 7 is named by the first and the third, and a single "done:first" shows that the third
    // did not get in either.
    dispatch("8");
    EXPECT_TRUE(calls().empty());
    dispatch("7");
    EXPECT_EQ(calls(), (std::vector<std::string>{"done:first"}));
}

TEST_F(GlTriggerMngTest, RemovingTheTriggersUnregistersTheirListeners)
{
    TriggerMng::getInstance()->parse(scene(R"({"Triggers": [
        {"id": 1, "events": [ {"id": 7} ], "actions": [ {"classname": "ProbeAction", "name": "a"} ]}]})"));
    TriggerObj* trigger = TriggerMng::getInstance()->getTriggerObj(1);
    ASSERT_NE(trigger, nullptr);
    // The extra references on the trigger and its listener keep both alive past destroyInstance,
    // so their state can still be looked at. They are given back at the end of the test.
    trigger->retain();
    EventListenerCustom* listener = trigger->getListeners().at(0);
    listener->retain();

    TriggerMng::destroyInstance();
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_TRUE(trigger->getListeners().empty());
    EXPECT_TRUE(trigger->getActions().empty());
    calls().clear();
    dispatch("7");
    EXPECT_TRUE(calls().empty());
    listener->release();
    trigger->release();
}

TEST_F(GlTriggerMngTest, ScriptEngineGetsNothingNativeAndNoEngineGetsNoText)
{
    const char* text = R"({"Triggers": [ {"id": 2, "events": [ {"id": 7} ]} ]})";
    TriggerMng::getInstance()->parse(scene(text));
    EXPECT_NE(TriggerMng::getInstance()->getTriggerObj(2), nullptr);

    auto* engine = installEngine();
    TriggerMng::getInstance()->parse(scene(text));
    TriggerMng::getInstance()->parse(scene(text));
    // Each load hands its own text.
    EXPECT_EQ(engine->configs.size(), 2u);
    // This one trigger comes from the load made before the engine was installed. Installing the
    // engine and loading twice more neither removes it nor adds another.
    EXPECT_EQ(TriggerMng::getInstance()->getTriggerCount(), 1u);
}

TEST_F(GlTriggerMngTest, ContainerTriggersReachTheScriptsAsJsonWithNumbersReadFromTheirText)
{
    int count = 0;
    stExpBinNode* children = loadContainer("triggers.csb", &count);
    ASSERT_NE(children, nullptr);
    // The text is compared whole, so the order of the keys counts too. A 0.1 that had been a float
    // and was then widened to double would be written as 0.10000000149011612.
    const std::string expected =
        R"([{"id":1,"conditions":[{"classname":"ProbeCondition","dataitems":[{"key":"count","value":3},)"
        R"({"key":"ratio","value":0.5},{"key":"label","value":"text"},{"key":"tenth","value":0.1}]}],)"
        R"("actions":[{"classname":"ProbeAction","dataitems":[]}],"events":[{"id":3},{"id":4},{"id":5}]}])";

    rapidjson::Document document;
    TriggerMng::getInstance()->buildJson(document, loader, children, count);
    EXPECT_EQ(TriggerMng::writeCompact(document), expected);
    ASSERT_TRUE(document[0]["conditions"][0]["dataitems"][0]["value"].IsInt());

    auto* engine = installEngine();
    TriggerMng::getInstance()->parse(loader, children, count);
    ASSERT_EQ(engine->configs.size(), 1u);
    EXPECT_EQ(engine->configs[0].type, 1);
    EXPECT_EQ(engine->configs[0].text, expected);

    // No triggers, or a root too short to hold them: nothing for the scripts.
    TriggerMng::getInstance()->parse(loader, children, TriggerMng::kBinaryTriggersIndex);
    // Loading another container also changes loader, so children, count and loader have to be used
    // together from the same load.
    children = loadContainer("objects.csb", &count);
    TriggerMng::getInstance()->parse(loader, children, count);
    // In the call before the reload, the count equals kBinaryTriggersIndex, which puts that index
    // one past the last child. The single config is still the one from the first parse.
    EXPECT_EQ(engine->configs.size(), 1u);
}

TEST_F(GlTriggerMngTest, ContainerTriggersRunNativelyAndAKnownIdIsDropped)
{
    kite::test::LogCapture log;
    int count = 0;
    stExpBinNode* children = loadContainer("triggers_native.csb", &count);
    ASSERT_NE(children, nullptr);
    TriggerMng::getInstance()->parse(loader, children, count);

    EXPECT_TRUE(log.contains("trigger 6 is already defined: the later definition is dropped"));
    ASSERT_EQ(TriggerMng::getInstance()->getTriggerCount(), 1u);
    TriggerObj* trigger = TriggerMng::getInstance()->getTriggerObj(6);
    ASSERT_NE(trigger, nullptr);
    ASSERT_EQ(trigger->getListeners().size(), 1u);
    EXPECT_EQ(trigger->getListeners().at(0)->getListenerID(), "7");
    EXPECT_EQ(trigger->getListeners().at(0)->getFixedPriority(), 1);

    calls().clear();
    dispatch("8");
    dispatch("-1");
    EXPECT_TRUE(calls().empty());
    dispatch("7");
    // The recorded name proves that the action was filled through the binary overload and was
    // handed the "dataitems" node.
    EXPECT_EQ(calls(), (std::vector<std::string>{"done:bin:dataitems"}));
}

} // namespace
