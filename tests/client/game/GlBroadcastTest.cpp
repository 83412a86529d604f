/*
 * Runs the scrolling broadcast bar on a clock that moves only when the test says so, and checks
 * what its script is told, where the text stands and when the bar is busy. queue() sends a
 * broadcast that waits in the proxy, and showBar() asks for the bar, which takes the first entry
 * as it opens. From then on frame() and run() advance the time, and the bar takes further entries
 * as it becomes free. The script notes each one in a Lua table, which calls() joins into one
 * string. Time is read from the counter that frame() advances, so the results do not depend on the
 * machine's speed.
 */
#include <gtest/gtest.h>

#include "support/HeadlessDirectorFixture.h"

#include <string>
#include <vector>

#include "lua.hpp"

#include "base/ObjectFactory.h"
#include "editor/TextReader.h"
#include "game/AppFacade.h"
#include "game/Broadcast.h"
#include "game/BroadcastProxy.h"
#include "game/CAppConsts.h"
#include "game/MainMediator.h"
#include "base/ScriptEngineManager.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/bind/LuaModules.h"
#include "lua/bind/ui/LuaManualUi.h"
#include "lua/LuaTestSupport.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "net/ProtocolUtils.h"
#include "platform/FileUtils.h"
#include "scenes/GameSceneBase.h"
#include "support/LogCapture.h"
#include "ui/Text.h"
#include "ui/Widget.h"

using namespace kite;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A text whose drawn width is 123.7 whatever it shows.
class WideText : public ui::Text
{
public:
    // A factory in the shape ObjectFactory expects: it gives an autoreleased object, or null when
    // init fails, and the half-made text is then deleted here.
    static Ref* createInstance()
    {
        auto* text = new WideText();
        if (!text->init()) {
            delete text;
            return nullptr;
        }
        text->autorelease();
        return text;
    }
    // The fraction .7 tells truncation from rounding: cut off it gives 123, rounded it would give
    // 124.
    Size getVirtualRendererSize() const override { return Size(123.7f, 20.0f); }
};
// Constructing these two objects registers the names during static initialization, before a test
// loads the wide layout. The ordinary TextReader serves as the reader, since WideText differs from
// its base only in the size it reports.
const ObjectFactory::TInfo kWideText("WideText", &WideText::createInstance);
const ObjectFactory::TInfo kWideTextReader("WideTextReader", &studio::TextReader::createInstance);

// The bar of the fixtures (tests/fixtures/panels/broadcast: its script notes into broadcast_calls
// and shows each tag) on a scene whose clock the test moves one frame at a time.
class GlBroadcast : public test::HeadlessDirectorFixture
{
protected:
    GlBroadcast() : HeadlessDirectorFixture("broadcast", 64, 48) {}
    void SetUp() override
    {
        HeadlessDirectorFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The clock is set to zero before the scene exists, so seconds() counts from the start of
        // the test.
        useTestClock(0);
        savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(std::string(KITE_TEST_FIXTURES) + "/panels/broadcast/", true);
        // The layout name is static and shared by all tests, and some of them replace it. It is
        // kept here so that TearDown can put it back.
        savedLayout = Broadcast::classBroadcast.m_jsonFileName;
        // The real engine module with the UI classes: the script gets the text as a "ktui.Text".
        LuaStack::setBindingRegistrar(LuaStack::BindingStep::KiteModule, register_all_kite);
        engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->luaState();
        register_ui_moudle(L);
        tolua_TcpNetManual_open(L);
        // Drops whatever the registration calls left on the Lua stack, so the tests start with an
        // empty one.
        lua_settop(L, 0);
        test::runLua(L, "broadcast_calls = {}\n"
                        "function gFn_on_operate_panel(op, name)\n"
                        "    broadcast_calls[#broadcast_calls + 1] = op .. ':' .. name\n"
                        "end\n");
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        // A cast to a reference throws std::bad_cast when the proxy is of another type, so a wrong
        // one ends the setup here and not later in a test.
        proxy = &dynamic_cast<BroadcastProxy&>(facade->retrieveProxy(BroadcastProxy::BROADCAST_PROXY));
        auto* made = new GameSceneBase();
        ASSERT_TRUE(made->init());
        made->autorelease();
        scene = made;
        facade->registerMediator(new MainMediator("main_mediator", static_cast<GameSceneBase*>(scene)));
        // Runs the main loop once without moving the clock: 0 plus 0.5 is cut back to 0
        // microseconds.
        frame(0);
    }
    void TearDown() override
    {
        if (facade) {
            if (facade->hasMediator("Broadcast"))
                delete facade->removeMediator("Broadcast");
            delete facade->removeMediator("main_mediator");
        }
        Broadcast::classBroadcast.m_jsonFileName = savedLayout;
        test::stopLuaEngine();
        HeadlessDirectorFixture::TearDown();
        delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        FileUtils::getInstance()->setSearchPaths(savedSearchPaths);
    }
    double seconds() const { return static_cast<double>(micros) / 1e6; }
    void frame(float dt = kFrame)
    {
        // Adding 0.5 rounds to the nearest microsecond, so one frame of 1/60 s counts as 16667.
        // The clock moves before the loop runs, so the loop already sees the new time.
        micros += static_cast<long long>(dt * 1000000.f + 0.5f);
        director->mainLoop();
    }
    void run(double duration)
    {
        // Steps whole frames until the duration is reached, so it may overshoot by part of a
        // frame. The microsecond of slack keeps floating-point error from adding a frame. For
        // example, run(5.0 + 2 * kFrame) takes 302 frames, about 5.0334 s.
        const double end = seconds() + duration;
        while (seconds() < end - 1e-6)
            frame();
    }
    void queue(const std::string& tag, const std::string& data, unsigned char code = 0)
    {
        // The tag is passed as a C string and ends at its first zero byte, while the data goes
        // with its size and may hold zeros. The body dies when this method returns, yet the entry
        // is shown later, so the receiver must copy what it keeps.
        ProtocolUtils body(tag.c_str(), data.data(), static_cast<unsigned>(data.size()), code);
        facade->sendNotification(CAppConsts::CATCH_BROADCAST, &body, "");
    }
    // "show_broadcast"; the bar it opened or showed, or null.
    Broadcast* showBar()
    {
        facade->sendNotification(CAppConsts::SHOW_BROADCAST, nullptr, "");
        if (!facade->hasMediator("Broadcast"))
            return nullptr;
        return static_cast<Broadcast*>(const_cast<void*>(facade->retrieveMediator("Broadcast").getViewComponent()));
    }
    int callCount() { return static_cast<int>(test::luaNumber(L, "#broadcast_calls")); }
    // The notes joined with "|".
    std::string calls()
    {
        test::runLua(L, "broadcast_joined = table.concat(broadcast_calls, '|')");
        lua_getglobal(L, "broadcast_joined");
        size_t length = 0;
        // The pointer belongs to the Lua string and is sure to be valid only while that value is
        // on the stack, so the text is copied before the pop. An empty table joins to an empty
        // string; "(none)" appears only when the value is no string.
        const char* text = lua_tolstring(L, -1, &length);
        std::string joined = text ? std::string(text, length) : std::string("(none)");
        lua_pop(L, 1);
        return joined;
    }
    void clearCalls() { test::runLua(L, "broadcast_calls = {}"); }

    std::vector<std::string> savedSearchPaths;
    const char* savedLayout = nullptr;
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    AppFacade* facade = nullptr;
    BroadcastProxy* proxy = nullptr;
    GameSceneBase* scene = nullptr;
};

// Opened with three queued, the bar shows the first at once and each next on the first frame
// after the one before has scrolled for five seconds; then it goes idle, switched off.
TEST_F(GlBroadcast, ThreeQueuedScrollInTurn)
{
    queue("one", "1");
    queue("two", "2");
    queue("three", "3");
    Broadcast* bar = showBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getParent(), scene->getTipLayer());
    ui::Text* label = bar->getContentLabel();
    ASSERT_NE(label, nullptr);
    // A "show" note holds the text's Lua type, the tag, the data, two numbers that both equal the
    // data's length, and the code. The first entry is shown during opening, before the operator
    // function gets 1.
    EXPECT_EQ(calls(), "init|open|show ktui.Text one 1 1 1 0|1:Broadcast");
    EXPECT_TRUE(bar->isShowing());
    EXPECT_TRUE(bar->getRootLayout()->isEnabled());
    EXPECT_FLOAT_EQ(label->getPositionX(), 640.0f);
    EXPECT_EQ(label->getColor(), Color3B::GREEN);
    EXPECT_EQ(label->getString(), "one");

    std::vector<double> starts = {seconds()};
    // Each growth of the note count marks the start of another broadcast. Twenty seconds leave
    // room for three scrolls of five and for an idle stretch in which a fourth start would be
    // noticed.
    int seen = callCount();
    while (seconds() < 20.0) {
        frame();
        if (callCount() > seen) {
            seen = callCount();
            starts.push_back(seconds());
        }
    }
    ASSERT_EQ(starts.size(), 3u) << calls();
    for (size_t i = 1; i < starts.size(); ++i) {
        // A start can only fall on a frame, so the gap may exceed five seconds a little: 302
        // frames, about 5.033 s, still pass, and 303, about 5.050 s, do not.
        EXPECT_GE(starts[i] - starts[i - 1], 5.0 - 1e-3);
        EXPECT_LE(starts[i] - starts[i - 1], 5.0 + 2.5 * kFrame);
    }
    // The last scroll ended at minus the text's width, truncated.
    EXPECT_FLOAT_EQ(label->getPositionX(),
                    -static_cast<float>(static_cast<int>(label->getVirtualRendererSize().width)));
    EXPECT_EQ(calls(), "init|open|show ktui.Text one 1 1 1 0|1:Broadcast|show ktui.Text two 2 1 1 0|"
                       "show ktui.Text three 3 1 1 0");
    EXPECT_FALSE(bar->isShowing());
    EXPECT_FALSE(bar->getRootLayout()->isEnabled());
    // Going idle does not clear the text; the last broadcast stays in the label.
    EXPECT_EQ(label->getString(), "three");
}

TEST_F(GlBroadcast, AWidthOf123Point7EndsAtMinus123)
{
    // The name has to change before showBar, because the bar is built from it there.
    Broadcast::classBroadcast.m_jsonFileName = "gameUI/ui/broadcast_wide.json";
    queue("wide", "w");
    Broadcast* bar = showBar();
    ASSERT_NE(bar, nullptr);
    // Makes sure the layout really built the registered class; with another text the width of
    // 123.7 would not be the one measured.
    ASSERT_NE(dynamic_cast<WideText*>(bar->getContentLabel()), nullptr);
    const float y = bar->getContentLabel()->getPositionY();
    run(5.0 + 2 * kFrame);
    EXPECT_FALSE(bar->isShowing());
    EXPECT_FLOAT_EQ(bar->getContentLabel()->getPositionX(), -123.0f);
    // The scroll moves the text sideways only.
    EXPECT_FLOAT_EQ(bar->getContentLabel()->getPositionY(), y);
}

// With nothing queued, or no queue at all, the text scrolls as it is and no Lua function runs.
TEST_F(GlBroadcast, AnEmptyOrMissingQueueCallsNoLua)
{
    for (bool withQueue : {true, false}) {
        SCOPED_TRACE(withQueue);
        auto* bar = static_cast<Broadcast*>(Broadcast::create("gameUI/ui/broadcast.json", "broadcast_panel"));
        ASSERT_NE(bar, nullptr);
        // This bar is made without "show_broadcast", so the test gives it the proxy itself, and
        // does so before open, which starts the first scroll.
        bar->setBroadcastProxy(withQueue ? proxy : nullptr);
        // Drops the notes made during creation, so only what open and the scrolling cause is
        // compared.
        clearCalls();
        ASSERT_TRUE(bar->open(scene->getTipLayer()));
        EXPECT_EQ(calls(), "open");
        EXPECT_TRUE(bar->isShowing());
        EXPECT_EQ(bar->getContentLabel()->getString(), "");
        run(5.0 + 2 * kFrame);
        EXPECT_FALSE(bar->isShowing());
        // The empty text has no width, so the scroll ends at 0 and not left of it.
        EXPECT_FLOAT_EQ(bar->getContentLabel()->getPositionX(), 0.0f);
        // One more idle second shows that an idle bar with nothing queued does not start again or
        // call the script.
        run(1.0);
        EXPECT_EQ(calls(), "open");
        bar->close();
    }
}

TEST_F(GlBroadcast, ZeroBytesReachLuaAtTheirExactLength)
{
    // One zero byte lies inside the data and one ends it, so the counts of 4 show that nothing was
    // cut at either. The second entry pairs empty data with 255, the largest code an unsigned char
    // holds, which must not arrive as a negative number.
    queue("bytes", std::string("a\0b\0", 4), 7);
    queue("none", std::string(), 255);
    Broadcast* bar = showBar();
    ASSERT_NE(bar, nullptr);
    run(5.0 + 2 * kFrame);
    EXPECT_EQ(calls(), "init|open|show ktui.Text bytes a\\0b\\0 4 4 7|1:Broadcast|show ktui.Text none  0 0 255");
}

// Hiding stops nothing that scrolls, but frees the bar: a broadcast queued meanwhile starts on the
// next frame although the bar is hidden.
TEST_F(GlBroadcast, HiddenTheNextStarts)
{
    queue("first", "1");
    Broadcast* bar = showBar();
    ASSERT_NE(bar, nullptr);
    run(1.0);
    // Kept to tell the two scrolls apart: one that simply went on would be left of this point
    // later.
    const float x = bar->getContentLabel()->getPositionX();
    facade->sendNotification(CAppConsts::HIDE_BROADCAST, nullptr, "");
    EXPECT_FALSE(bar->getRootLayout()->isVisible());
    EXPECT_FALSE(bar->isShowing());
    clearCalls();
    queue("second", "2");
    frame();
    EXPECT_EQ(calls(), "show ktui.Text second 2 1 1 0");
    EXPECT_TRUE(bar->isShowing());
    EXPECT_FALSE(bar->getRootLayout()->isVisible());
    EXPECT_FLOAT_EQ(bar->getContentLabel()->getPositionX(), 640.0f);
    frame();
    // On its first frame the text stands at 640, and it moves from the next one on. Left of 640
    // yet right of x means that the new scroll runs and the old one no longer sets the position.
    EXPECT_LT(bar->getContentLabel()->getPositionX(), 640.0f);
    EXPECT_GT(bar->getContentLabel()->getPositionX(), x);
}

// A layout without "broadcast_content" makes no bar: create says why and gives null, and
// "show_broadcast" then opens nothing.
TEST_F(GlBroadcast, ALayoutWithoutTheTextMakesNoBar)
{
    // The capture has to exist before create runs, or the message would be missed.
    test::LogCapture log;
    EXPECT_EQ(Broadcast::create("gameUI/ui/broadcast_nolabel.json", "broadcast_panel"), nullptr);
    EXPECT_TRUE(log.contains("Broadcast: the layout \"gameUI/ui/broadcast_nolabel.json\" has no text "
                             "\"broadcast_content\""));

    Broadcast::classBroadcast.m_jsonFileName = "gameUI/ui/broadcast_nolabel.json";
    queue("lost", "x");
    clearCalls();
    EXPECT_EQ(showBar(), nullptr);
    // The script's init has already run when the text is found missing, so "init" is noted but
    // "open" is not.
    EXPECT_EQ(calls(), "init");
    EXPECT_EQ(scene->getTipLayer()->getChildrenCount(), 0);
    // No bar was there to take the entry, so it still waits in the queue.
    EXPECT_FALSE(proxy->isBroadcastEmpty());
}

} // namespace
