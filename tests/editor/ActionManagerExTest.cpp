#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "2d/ActionInstant.h"
#include "2d/ActionManager.h"
#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "editor/ActionFrame.h"
#include "editor/ActionManagerEx.h"
#include "editor/ActionNode.h"
#include "editor/ActionObject.h"
#include "editor/BinaryLoader.h"
#include "editor/GUIReader.h"
#include "editor/WidgetReader.h"
#include "base/ObjectFactory.h"
#include "runtime/Director.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

using namespace studio;

namespace {

const std::string kLayouts = std::string(KITE_TEST_FIXTURES) + "/layout/";
// Exact in binary, so the ticks add up to the table's times without drift.
constexpr float kTick = 0.25f;

enum class Form
{
    Json,
    Container
};

std::string formName(const ::testing::TestParamInfo<Form>& info)
{
    return info.param == Form::Json ? "Json" : "Container";
}

// An angle in [0, 360).
float degrees(float angle)
{
    const float wrapped = std::fmod(angle, 360.0f);
    return wrapped < 0.0f ? wrapped + 360.0f : wrapped;
}

stExpBinNode* childNamed(BinaryLoader& loader, stExpBinNode* node, const char* name)
{
    stExpBinNode* children = node->GetChildArray(&loader);
    for (int i = 0; children && i < node->GetChildNum(); ++i)
        if (std::string(children[i].GetName(&loader)) == name)
            return &children[i];
    return nullptr;
}

// The widget class of the fixture layout's animated children, read by the common widget reader.
class ActionProbe : public kite::ui::Widget
{
public:
    static kite::Ref* createInstance()
    {
        auto* widget = new ActionProbe();
        widget->init();
        return widget->autorelease();
    }
};

class ActionManagerExTest : public kite::test::HeadlessDirectorFixture
{
protected:
    ActionManagerExTest() : HeadlessDirectorFixture("ActionManagerExTest", 32, 32) {}

    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        root = kite::ui::Layout::create();
        root->retain();
        root->setActionTag(1);
        walker = kite::ui::Widget::create();
        walker->setActionTag(7);
        walker->setPosition(kite::Vec2(5, 5));
        spinner = kite::ui::Widget::create();
        spinner->setActionTag(8);
        root->addChild(walker);
        root->addChild(spinner);
        // Actions of a node that is not running stay paused.
        root->onEnter();
    }
    void TearDown() override
    {
        ActionManagerEx::destroyInstance();
        if (root) {
            root->onExit();
            root->release();
        }
        HeadlessDirectorFixture::TearDown();
    }

    // Hands the "animation" section of a fixture layout to the manager, in either form.
    void load(Form form, const std::string& fileName, const char* fixture = "actions")
    {
        const std::string path = kLayouts + fixture + (form == Form::Json ? ".json" : ".csb");
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (form == Form::Json) {
            bytes.push_back('\0');
            ASSERT_FALSE(document.Parse(bytes.data()).HasParseError());
            ActionManagerEx::getInstance()->initWithDictionary(fileName.c_str(), document["animation"], root);
            return;
        }
        ASSERT_TRUE(loader.ReadBinaryBuffer(bytes.data(), bytes.size()));
        stExpBinNode* section = childNamed(loader, loader.GetRootNode(), "animation");
        ASSERT_NE(section, nullptr);
        ActionManagerEx::getInstance()->initWithBinary(fileName.c_str(), root, &loader, section);
    }

    void advance(float seconds)
    {
        for (float t = 0.0f; t < seconds; t += kTick)
            director->getScheduler()->update(kTick);
    }
    // The first step of a new action counts no time, as a fresh frame would.
    void startTick() { director->getScheduler()->update(0.0f); }

    // Frees the layout as a closing panel does: off the stage with its actions stopped, out of the
    // autorelease pool, last reference dropped.
    void freeLayout()
    {
        root->onExit();
        root->cleanup();
        kite::PoolManager::getInstance()->getCurrentPool()->clear();
        root->release();
        root = nullptr;
        walker = spinner = nullptr;
    }

    kite::ui::Layout* root = nullptr;
    kite::ui::Widget* walker = nullptr;
    kite::ui::Widget* spinner = nullptr;
    std::vector<char> bytes;
    rapidjson::Document document;
    BinaryLoader loader;
};

class ActionFormTest : public ActionManagerExTest, public ::testing::WithParamInterface<Form>
{
};

} // namespace

// Frames 0, 10 and 25 at unit 0.1: steps of 1.0 s and 1.5 s, both tracks from the same moment.
TEST_P(ActionFormTest, PlaysKeyframesOnTheClock)
{
    load(GetParam(), "ui/panels/actions.json");
    ActionObject* walk = ActionManagerEx::getInstance()->getActionByName("actions.json", "walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->getUnitTime(), 0.1f);
    EXPECT_NEAR(walk->getTotalTime(), 2.5f, 1e-5f);
    EXPECT_FALSE(walk->getLoop());

    ASSERT_EQ(ActionManagerEx::getInstance()->playActionByName("ui/panels/actions.json", "walk"), walk);
    EXPECT_TRUE(walk->isPlaying());
    startTick();

    struct Row
    {
        float time;
        float x, y;
        int opacity;
    };
    const Row rows[] = {
        {0.0f, 0, 0, 0}, {0.5f, 50, 25, 127}, {1.0f, 100, 50, 255}, {1.75f, 100, 125, 177}, {2.5f, 100, 200, 100},
    };
    float now = 0.0f;
    for (const Row& row : rows) {
        advance(row.time - now);
        now = row.time;
        SCOPED_TRACE(testing::Message() << "t=" << row.time);
        EXPECT_NEAR(walker->getPosition().x, row.x, 0.01f);
        EXPECT_NEAR(walker->getPosition().y, row.y, 0.01f);
        EXPECT_NEAR(walker->getOpacity(), row.opacity, 1);
    }
    advance(2 * kTick);
    EXPECT_FALSE(walk->isPlaying());
    EXPECT_FALSE(director->getScheduler()->isScheduled("simulationActionUpdate", walk));
}

// The timeline seek: relative rotation from 350 to 10, bezier easing on every kind in the entry.
TEST_P(ActionFormTest, SeeksIntoAnEasedStep)
{
    load(GetParam(), "actions.json");
    ActionObject* spin = ActionManagerEx::getInstance()->getActionByName("actions.json", "spin");
    ASSERT_NE(spin, nullptr);
    spin->updateToFrameByTime(0.5f);
    EXPECT_FLOAT_EQ(spin->getCurrentTime(), 0.5f);
    // Halfway through the step the bezier (0, 0.2, 0.3, 1) stands at 0.3125.
    EXPECT_NEAR(degrees(spinner->getRotation()), 350.0f - 340.0f * 0.3125f, 0.01f);
    EXPECT_NEAR(spinner->getScaleX(), 1.3125f, 1e-4f);
    EXPECT_NEAR(spinner->getScaleY(), 1.625f, 1e-4f);
    EXPECT_NEAR(spinner->getColor().r, 175, 1);
    EXPECT_NEAR(spinner->getColor().g, 0, 1);
    EXPECT_NEAR(spinner->getColor().b, 80, 1);

    spin->updateToFrameByTime(1.0f);
    EXPECT_NEAR(degrees(spinner->getRotation()), 10.0f, 0.01f);
    EXPECT_NEAR(spinner->getScaleY(), 3.0f, 1e-4f);
}

// One keyframe sets its state at play time and adds no step; the animation is done at once.
TEST_P(ActionFormTest, SingleKeyframeOnlySetsTheState)
{
    load(GetParam(), "actions.json");
    ActionObject* still = ActionManagerEx::getInstance()->playActionByName("actions.json", "still");
    ASSERT_NE(still, nullptr);
    EXPECT_FLOAT_EQ(spinner->getPosition().x, 30.0f);
    EXPECT_FLOAT_EQ(spinner->getPosition().y, 40.0f);
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(spinner), 0);
    startTick();
    advance(kTick);
    EXPECT_FALSE(still->isPlaying());
}

// A looping animation calls back at the end of every pass; the node whose tag no widget has
// counts as done.
TEST_P(ActionFormTest, LoopingCallsBackEveryPass)
{
    load(GetParam(), "actions.json");
    std::vector<float> seen;
    kite::CallFunc* callback =
        kite::CallFunc::create([&] { seen.push_back(static_cast<float>(walker->getOpacity())); });
    ActionObject* pulse = ActionManagerEx::getInstance()->playActionByName("actions.json", "pulse", callback);
    ASSERT_NE(pulse, nullptr);
    ASSERT_EQ(pulse->getActionNodes().size(), 2);
    EXPECT_EQ(pulse->getActionNodes().at(1)->getActionNode(), nullptr);

    std::vector<int> ticksAt;
    int tick = 0;
    for (; tick < 200 && seen.size() < 3; ++tick) {
        const size_t before = seen.size();
        director->getScheduler()->update(kTick / 2);
        if (seen.size() != before)
            ticksAt.push_back(tick);
    }
    ASSERT_EQ(seen.size(), 3u);
    for (float opacity : seen)
        EXPECT_EQ(opacity, 255);
    // Every pass is as long as the one before.
    EXPECT_EQ(ticksAt[2] - ticksAt[1], ticksAt[1] - ticksAt[0]);
    EXPECT_GE(ticksAt[1] - ticksAt[0], 4);
    EXPECT_TRUE(pulse->isPlaying());

    pulse->stop();
    EXPECT_FALSE(pulse->isPlaying());
    advance(4.0f);
    EXPECT_EQ(seen.size(), 3u);
}

// Scripts play animations by file name after a panel has closed: the freed widget is skipped and
// counted done, nothing touches it.
TEST_P(ActionFormTest, PlaysAfterTheLayoutIsFreed)
{
    load(GetParam(), "actions.json");
    ActionObject* walk = ActionManagerEx::getInstance()->getActionByName("actions.json", "walk");
    ASSERT_NE(walk, nullptr);
    walk->play();
    startTick();
    advance(0.5f);
    ActionNode* node = walk->getActionNodes().at(0);
    ASSERT_NE(node->getActionNode(), nullptr);

    freeLayout();
    EXPECT_EQ(node->getActionNode(), nullptr);
    advance(kTick);
    EXPECT_FALSE(walk->isPlaying());

    int calls = 0;
    ActionManagerEx::getInstance()->playActionByName("actions.json", "walk", kite::CallFunc::create([&] { ++calls; }));
    walk->updateToFrameByTime(1.0f);
    // A new scheduler callback first fires on the second tick.
    advance(2 * kTick);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(walk->isPlaying());
}

// A layout loaded by the layout reader hands its section over: its animations play by file name on
// the widgets of the loaded tree.
TEST_P(ActionFormTest, LayoutLoadHandsTheSectionOver)
{
    auto* factory = kite::ObjectFactory::getInstance();
    factory->registerType(kite::ObjectFactory::TInfo("ActionProbe", &ActionProbe::createInstance));
    factory->registerType(kite::ObjectFactory::TInfo("ActionProbeReader", &WidgetReader::createInstance));
    const std::string path = kLayouts + (GetParam() == Form::Json ? "actions.json" : "actions.csb");
    GUIReader* reader = GUIReader::getInstance();
    kite::ui::Widget* loaded = GetParam() == Form::Json ? reader->widgetFromJsonFile(path.c_str())
                                                        : reader->widgetFromBinaryFile(path.c_str());
    ASSERT_NE(loaded, nullptr);
    root->addChild(loaded);
    auto* loadedWalker = static_cast<kite::ui::Widget*>(loaded->getChildByName("walker"));
    ASSERT_NE(loadedWalker, nullptr);
    EXPECT_EQ(loadedWalker->getActionTag(), 7);

    const std::string key = GetParam() == Form::Json ? "actions.json" : "actions.csb";
    ActionObject* walk = ActionManagerEx::getInstance()->playActionByName(key.c_str(), "walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->getActionNodes().at(0)->getActionNode(), loadedWalker);
    startTick();
    advance(1.0f);
    EXPECT_NEAR(loadedWalker->getPosition().x, 100.0f, 0.01f);
    EXPECT_NEAR(loadedWalker->getPosition().y, 50.0f, 0.01f);
    walk->stop();
    GUIReader::destroyInstance();
}

INSTANTIATE_TEST_SUITE_P(Forms, ActionFormTest, ::testing::Values(Form::Json, Form::Container), formName);

TEST_F(ActionManagerExTest, PlayingFlagFollowsPlayStopAndPause)
{
    load(Form::Json, "actions.json");
    ActionObject* walk = ActionManagerEx::getInstance()->getActionByName("actions.json", "walk");
    ASSERT_NE(walk, nullptr);
    walk->play();
    EXPECT_TRUE(walk->isPlaying());
    walk->stop();
    EXPECT_FALSE(walk->isPlaying());
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(walker), 0);

    // Pause only clears the flag: the step goes on and its end is still seen.
    walk->play();
    walk->pause();
    EXPECT_FALSE(walk->isPlaying());
    startTick();
    advance(1.0f);
    EXPECT_NEAR(walker->getPosition().x, 100.0f, 0.01f);
}

TEST_F(ActionManagerExTest, FileKeyIsTheNameAfterTheLastSlash)
{
    load(Form::Json, "a/panel.json");
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    ActionObject* first = manager->getActionByName("b/c/panel.json", "walk");
    ASSERT_NE(first, nullptr);
    first->retain();
    // Another folder, same name: the second load replaces the first one's animations.
    load(Form::Container, "other/panel.json");
    ActionObject* second = manager->getActionByName("panel.json", "walk");
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, first);
    first->release();

    EXPECT_EQ(manager->getActionByName("panel.json", "nothing"), nullptr);
    EXPECT_EQ(manager->playActionByName("missing.json", "walk"), nullptr);
    EXPECT_EQ(manager->stopActionByName("missing.json", "walk"), nullptr);

    // A layout without animations stores an empty list under its name.
    rapidjson::Document empty;
    empty.Parse("{}");
    manager->initWithDictionary("x/panel.json", empty, root);
    EXPECT_EQ(manager->getActionByName("panel.json", "walk"), nullptr);
}

// Easing types: 11 quartic out, 31 and -2 linear, -1 bezier from its four parameters (missing
// ones 0). Each frame's step is sampled halfway.
TEST_F(ActionManagerExTest, EasingTypes)
{
    struct Row
    {
        int type;
        std::vector<float> parameters;
        float halfway;
    };
    const auto bezier = [](float a, float b, float c, float d) {
        return 0.125f * a + 0.375f * b + 0.375f * c + 0.125f * d;
    };
    const Row rows[] = {
        {0, {}, 0.5f},
        {11, {}, 1.0f - std::pow(0.5f, 4.0f)},
        {31, {}, 0.5f},
        {-2, {}, 0.5f},
        {-1, {0.1f, 0.2f, 0.3f, 0.4f}, bezier(0.1f, 0.2f, 0.3f, 0.4f)},
        {-1, {0.0f, 1.0f}, bezier(0.0f, 1.0f, 0.0f, 0.0f)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type);
        auto* frame = new ActionMoveFrame();
        frame->setEasingType(row.type);
        frame->setEasingParameter(row.parameters);
        frame->setPosition(kite::Vec2(100, 0));
        walker->setPosition(kite::Vec2::ZERO);
        kite::ActionInterval* action = frame->getAction(1.0f);
        ASSERT_NE(action, nullptr);
        action->startWithTarget(walker);
        action->update(0.5f);
        EXPECT_NEAR(walker->getPosition().x, 100.0f * row.halfway, 1e-3f);
        frame->release();
    }
    auto* plain = new ActionFrame();
    EXPECT_EQ(plain->getAction(1.0f), nullptr);
    EXPECT_EQ(plain->getEasingAction(nullptr), nullptr);
    plain->release();
}

// The played rotation steps to absolute angles; only the timeline seek turns relative to the
// source frame.
TEST_F(ActionManagerExTest, RotationFromSourceIsRelative)
{
    auto* from = new ActionRotationFrame();
    from->setRotation(350.0f);
    auto* to = new ActionRotationFrame();
    to->setRotation(10.0f);
    spinner->setRotation(350.0f);
    kite::ActionInterval* relative = to->getAction(1.0f, from);
    relative->startWithTarget(spinner);
    relative->update(0.5f);
    EXPECT_NEAR(spinner->getRotation(), 180.0f, 0.01f);
    relative->update(1.0f);
    EXPECT_NEAR(spinner->getRotation(), 10.0f, 0.01f);

    kite::ActionInterval* absolute = to->getAction(1.0f, nullptr);
    spinner->setRotation(350.0f);
    absolute->startWithTarget(spinner);
    absolute->update(1.0f);
    EXPECT_NEAR(degrees(spinner->getRotation()), 10.0f, 0.01f);
    from->release();
    to->release();
}

// Sections of the wrong shape load what they can and play without touching anything they lack.
TEST_F(ActionManagerExTest, MisshapenSectionsLoadWhatTheyCan)
{
    struct Row
    {
        const char* section;
        const char* animation; // the name of the one animation to play; null when none loads
    };
    const Row rows[] = {
        {R"({"actionlist": 5})", nullptr},
        {R"({"actionlist": [5, "x", null]})", ""},
        {R"({"actionlist": [{"name": 3, "unittime": "fast", "actionnodelist": {"a": 1}}]})", ""},
        {R"({"actionlist": [{"name": "a", "unittime": -0.1, "actionnodelist": [{"ActionTag": 7,
            "actionframelist": [{"frameid": 10, "positionx": 5}, {"frameid": 0, "positionx": 9, "opacity": 1e30},
                                {"frameid": 10, "tweenType": -1, "tweenParameter": ["a", {}], "colorr": 300}]}]}]})",
         "a"},
        {R"({"actionlist": [{"name": "a", "unittime": 0.1, "actionnodelist": [{"ActionTag": 7,
            "actionframelist": [{"frameid": -2147483648, "rotation": 1}, {"frameid": 2147483647, "rotation": 2}]}]}]})",
         "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.section);
        rapidjson::Document section;
        ASSERT_FALSE(section.Parse(row.section).HasParseError());
        ActionManagerEx* manager = ActionManagerEx::getInstance();
        manager->initWithDictionary("bad.json", section, root);
        EXPECT_EQ(manager->getActionByName("bad.json", "") != nullptr, row.animation && !*row.animation);
        EXPECT_EQ(manager->getActionByName("bad.json", "a") != nullptr, row.animation && *row.animation);
        if (!row.animation)
            continue;
        ActionObject* action = manager->playActionByName("bad.json", row.animation);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(std::isfinite(action->getTotalTime()));
        startTick();
        action->updateToFrameByTime(0.5f);
        advance(1.0f);
        action->stop();
    }
}
