#include "support/BackendProcess.h"
#include "support/HeadlessDirectorFixture.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "lua.hpp"

#include "base/Acceleration.h"
#include "base/EventAcceleration.h"
#include "base/EventKeyboard.h"
#include "base/ScriptEngineManager.h"
#include "base/UserDefault.h"
#include "game/AppFacade.h"
#include "game/BaseMediator.h"
#include "game/FacadeNetEventHandler.h"
#include "lua/bind/ui/LuaManualUi.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/bind/audio/LuaManualAudio.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/bind/editor/LuaManualStudio.h"
#include "lua/core/ToluaFix.h"
#include "lua/Utf8Module.h"
#include "net/GameSession.h"
#include "net/NetEventHandler.h"
#include "net/NetManager.h"
#include "net/TransMsg.h"
#include "platform/GLView.h"
#include "platform/IMEDispatcher.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"
#include "scenes/GameSceneBase.h"

using namespace kite;

namespace {

const std::string kScriptFolder = KITE_SOURCE_DIR "/tests/lua";

// Ends n frames of the director: scheduled functions run, nodes draw, and the frame's end empties
// the autorelease pool as it does in the client, so a script keeps what it makes by adding it to a
// node that lives on (or retaining it) before it steps.
int stepFrames(lua_State* L)
{
    const lua_Integer frames = luaL_optinteger(L, 1, 1);
    luaL_argcheck(L, frames >= 0, 1, "frame count below 0");
    for (lua_Integer i = 0; i < frames; ++i) {
        Director* director = Director::peekInstance();
        if (!director)
            return luaL_error(L, "the director is gone");
        director->mainLoop();
    }
    return 0;
}

// touch(phase, {ids}, x, y): the view's touch entry for phase "began", "moved", "ended" or
// "cancelled"; the touches sit 10 points apart along x from (x, y), in view coordinates.
int injectTouches(lua_State* L)
{
    static const char* const phases[] = {"began", "moved", "ended", "cancelled", nullptr};
    const int phase = luaL_checkoption(L, 1, nullptr, phases);
    luaL_checktype(L, 2, LUA_TTABLE);
    const float x = static_cast<float>(luaL_checknumber(L, 3));
    const float y = static_cast<float>(luaL_checknumber(L, 4));
    std::vector<intptr_t> ids;
    std::vector<float> xs, ys;
    for (int i = 1; i <= static_cast<int>(lua_objlen(L, 2)); ++i) {
        lua_rawgeti(L, 2, i);
        ids.push_back(static_cast<intptr_t>(luaL_checkinteger(L, -1)));
        lua_pop(L, 1);
        xs.push_back(x + 10.0f * static_cast<float>(i - 1));
        ys.push_back(y);
    }
    Director* director = Director::peekInstance();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    if (!view)
        return luaL_error(L, "no view");
    void (GLView::*entries[])(int, intptr_t[], float[],
                              float[]) = {&GLView::handleTouchesBegin, &GLView::handleTouchesMove,
                                          &GLView::handleTouchesEnd, &GLView::handleTouchesCancel};
    (view->*entries[phase])(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    return 0;
}

// key(code, pressed): a keyboard event through the director's dispatcher.
int injectKey(lua_State* L)
{
    EventKeyboard event(static_cast<EventKeyboard::KeyCode>(luaL_checkinteger(L, 1)), lua_toboolean(L, 2) != 0);
    Director::peekInstance()->getEventDispatcher()->dispatchEvent(&event);
    return 0;
}

// ime("insert", text) or ime("delete"): what the keyboard gives the attached text input.
int injectIme(lua_State* L)
{
    static const char* const kinds[] = {"insert", "delete", nullptr};
    if (luaL_checkoption(L, 1, nullptr, kinds) == 0) {
        size_t length = 0;
        const char* text = luaL_checklstring(L, 2, &length);
        IMEDispatcher::sharedDispatcher()->dispatchInsertText(text, length);
    } else {
        IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
    }
    return 0;
}

// accelerate(x, y, z, timestamp): an accelerometer sample through the director's dispatcher.
int injectAcceleration(lua_State* L)
{
    Acceleration sample;
    sample.x = luaL_checknumber(L, 1);
    sample.y = luaL_checknumber(L, 2);
    sample.z = luaL_checknumber(L, 3);
    sample.timestamp = luaL_checknumber(L, 4);
    EventAcceleration event(sample);
    Director::peekInstance()->getEventDispatcher()->dispatchEvent(&event);
    return 0;
}

// What the game's scripts talk to, made on a script's demand and gone with its test.
std::unique_ptr<test::BackendProcess> backendProcess;
bool facadeMade = false;

// backend(): starts the demo backend (once per script) and gives its game port and HTTP URL.
int startBackend(lua_State* L)
{
    if (!backendProcess)
        backendProcess = std::make_unique<test::BackendProcess>();
    if (!backendProcess->running())
        return luaL_error(L, "no backend: %s", backendProcess->error().c_str());
    lua_pushinteger(L, backendProcess->gamePort());
    lua_pushstring(L, backendProcess->httpUrl().c_str());
    return 2;
}

// connectGame(port): the game session connects to 127.0.0.1; true when connected.
int connectGame(lua_State* L)
{
    const int port = static_cast<int>(luaL_checkinteger(L, 1));
    lua_pushboolean(L, GameSession::getInstance()->connectServer("127.0.0.1", port));
    return 1;
}

// appFacade(): the application facade "AppMvc" with its commands, as start-up makes it.
int makeAppFacade(lua_State*)
{
    AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    facadeMade = true;
    return 0;
}

// restartStore(): the key-value store is dropped and read again from its file on next use.
int restartStore(lua_State*)
{
    UserDefault::destroyInstance();
    return 0;
}

// pause(ms): the main thread sleeps, so that a reply can arrive between frames.
int pauseMs(lua_State* L)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(luaL_checkinteger(L, 1)));
    return 0;
}

// What the game API scripts check natively, under the global table "native".
void* boxedPointer(lua_State* L, int index)
{
    luaL_checktype(L, index, LUA_TUSERDATA);
    return *static_cast<void**>(lua_touserdata(L, index));
}

// native.mediatorIdentity(m): the address a live "BaseMediator" value's mediator is known by,
// taken while it lives (the interface address needs the object).
int mediatorIdentity(lua_State* L)
{
    auto* mediator = static_cast<BaseMediator*>(boxedPointer(L, 1));
    if (!mediator)
        return luaL_error(L, "no mediator");
    lua_pushlightuserdata(L, static_cast<Mvc::Interfaces::IMediator*>(mediator));
    return 1;
}

// native.isLiveMediator(identity): whether that mediator has not been destroyed.
int isLiveMediator(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TLIGHTUSERDATA);
    lua_pushboolean(L, BaseMediator::isLive(static_cast<Mvc::Interfaces::IMediator*>(lua_touserdata(L, 1))));
    return 1;
}

GameSceneBase* sceneAt(lua_State* L, int index)
{
    auto* scene = static_cast<GameSceneBase*>(static_cast<Ref*>(boxedPointer(L, index)));
    if (!scene)
        luaL_error(L, "no scene");
    return scene;
}

// native.sceneEvent(scene, name, bytes): the scene's script event, as the session raises it.
int sceneEvent(lua_State* L)
{
    GameSceneBase* scene = sceneAt(L, 1);
    size_t length = 0;
    const char* bytes = luaL_optlstring(L, 3, "", &length);
    TransMsg payload(bytes, static_cast<int>(length));
    scene->sendScriptEvent(luaL_checkstring(L, 2), &payload);
    return 0;
}

// native.initScene(scene): what the scene classes' create does, for a scene base made by new.
int initScene(lua_State* L)
{
    lua_pushboolean(L, sceneAt(L, 1)->init());
    return 1;
}

// native.sceneHandler(scene): the handler id the scene holds.
int sceneHandler(lua_State* L)
{
    lua_pushinteger(L, sceneAt(L, 1)->getScriptHandler());
    return 1;
}

// native.handlerExists(id): whether the id still holds a function.
int handlerExists(lua_State* L)
{
    toluafix_get_function_by_refid(L, static_cast<int>(luaL_checkinteger(L, 1)));
    lua_pushboolean(L, lua_isfunction(L, -1));
    return 1;
}

void openNativeProbes(lua_State* L)
{
    const luaL_Reg probes[] = {{"mediatorIdentity", mediatorIdentity},
                               {"isLiveMediator", isLiveMediator},
                               {"sceneEvent", sceneEvent},
                               {"initScene", initScene},
                               {"sceneHandler", sceneHandler},
                               {"handlerExists", handlerExists},
                               {nullptr, nullptr}};
    luaL_register(L, "native", probes);
    lua_pop(L, 1);
}

// The handler every escaping error passes through; what it returns is the stack's last error.
const char kPrelude[] = "function __G__TRACKBACK__(message) return debug.traceback(tostring(message), 2) end";

// A headless director with the Lua engine installed as the client installs it. Scripts get
// step(n), touch, key and accelerate (above), the UTF-8 module and require from tests/lua; a script passes when it runs
// to its end and no error escapes any call into Lua meanwhile, including the functions it scheduled.
class LuaScriptHost : public test::HeadlessDirectorFixture
{
protected:
    LuaScriptHost() : HeadlessDirectorFixture("lua-script", 320, 240) {}

    void SetUp() override
    {
        // The key-value store of the scripts is a file of their own.
        UserDefault::destroyInstance();
        UserDefault::setStoragePath(storeFolder.path() + "store");
        UserDefault::setXMLFilePath(storeFolder.path() + "old.xml");
        HeadlessDirectorFixture::SetUp();
        engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        lua_State* L = stack->luaState();
        lua_register(L, "step", stepFrames);
        lua_register(L, "touch", injectTouches);
        lua_register(L, "key", injectKey);
        lua_register(L, "ime", injectIme);
        lua_register(L, "accelerate", injectAcceleration);
        lua_register(L, "backend", startBackend);
        lua_register(L, "connectGame", connectGame);
        lua_register(L, "appFacade", makeAppFacade);
        lua_register(L, "restartStore", restartStore);
        lua_register(L, "pause", pauseMs);
        // The client opens the audio modules with its optional ones, wires its networking to the
        // facade, and opens the UTF-8 module and then the game's API before any script runs.
        register_kiteaudio_module(L);
        register_audioengine_module(L);
        NetEventHandler::install(&netEvents);
        luaopen_utf8(L);
        lua_pop(L, 1);
        tolua_TcpNetManual_open(L);
        register_ui_moudle(L);
        register_studio_module(L);
        openNativeProbes(L);
        ASSERT_EQ(stack->getErrorCount(), 0u);
        engine->executeString(kPrelude);
        stack->addSearchPath(kScriptFolder.c_str());
    }

    void TearDown() override
    {
        GameSession::destroyInstance();
        NetManager::destroyInstance();
        NetEventHandler::install(nullptr);
        HeadlessDirectorFixture::TearDown();
        if (facadeMade)
            delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        facadeMade = false;
        backendProcess.reset();
        UserDefault::destroyInstance();
    }

    // Empty when the script passed, else what went wrong.
    std::string runScript(const std::string& path)
    {
        if (!std::filesystem::is_regular_file(path))
            return "no script " + path;
        const unsigned int before = stack->getErrorCount();
        engine->executeScriptFile(path.c_str());
        const unsigned int errors = stack->getErrorCount() - before;
        if (errors == 0)
            return "";
        return std::to_string(errors) + " error(s); the last:\n" + stack->getLastError();
    }

    test::TempFolder storeFolder;
    FacadeNetEventHandler netEvents;
    LuaEngine* engine = nullptr;
    LuaStack* stack = nullptr;
};

std::vector<std::string> scriptNames()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kScriptFolder, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".lua")
            names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class LuaScriptTest : public LuaScriptHost, public ::testing::WithParamInterface<std::string>
{
};

TEST_P(LuaScriptTest, Passes)
{
    const std::string failure = runScript(kScriptFolder + "/" + GetParam() + ".lua");
    EXPECT_EQ(failure, "") << GetParam() << ".lua failed";
}

INSTANTIATE_TEST_SUITE_P(LuaScripts, LuaScriptTest, ::testing::ValuesIn(scriptNames()), [](const auto& info) {
    std::string name = info.param;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

// The runner must see every way a script can fail, or the scripts prove nothing.
using LuaScriptRunnerTest = LuaScriptHost;

TEST_F(LuaScriptRunnerTest, FailuresOfAScriptAreReportedWithTheirPlace)
{
    test::TempFolder folder;
    struct Case
    {
        const char* name;
        const char* script;
        const char* expected; // in the report
    };
    const Case cases[] = {
        {"passes", "local check = require 'support.check'\ncheck.eq(1 + 1, 2)\nstep(2)\n", ""},
        {"failed_check", "local check = require 'support.check'\ncheck.eq(1 + 1, 3, 'sum')\n",
         "failed_check.lua\"]:2: sum: expected 3, got 2"},
        {"syntax", "local = 1\n", "syntax.lua\"]:1:"},
        {"bad_step", "step(-1)\n", "frame count below 0"},
        // The script itself runs to its end; the failure happens inside a frame.
        {"scheduled_error",
         "kt.Director:getInstance():runWithScene(kt.Scene:create())\n"
         "kt.Director:getInstance():getScheduler():scheduleScriptFunc(function() error('in a timer') end, 0, false)\n"
         "step(3)\n",
         "in a timer"},
        {"missing", nullptr, "no script"},
    };
    for (const Case& c : cases) {
        const std::string path =
            c.script ? folder.write(std::string(c.name) + ".lua", c.script) : folder.path() + c.name + ".lua";
        const std::string report = runScript(path);
        if (*c.expected == '\0')
            EXPECT_EQ(report, "") << c.name;
        else
            EXPECT_NE(report.find(c.expected), std::string::npos) << c.name << ": " << report;
    }
}

} // namespace
