#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "lua.hpp"

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/LocalLoginChannel.h"
#include "base/EventCustom.h"
#include "base/ScriptEngineManager.h"
#include "game/AppFacade.h"
#include "game/CAppConsts.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "mvc/patterns/Facade.h"
#include "net/NetManager.h"
#include "net/NetUrl.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/PlatformHost.h"
#include "platform/linux/DirectorCaller.h"
#include "platform/linux/FileUtilsLinux.h"
#include "platform/linux/sdl/GLViewImpl.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "runtime/EventDispatcher.h"
#include "scenes/GameSceneBase.h"
#include "support/TempFolder.h"

using namespace kite;
using kite::test::TempFolder;

namespace {

const char kServerXml[] = R"(<?xml version="1.0"?>
<server>
  <host name="game" url="127.0.0.1" port="7001" dir=""/>
  <svrlist name="serverlist" url="http://127.0.0.1" port="7000" dir="/update/"/>
  <assets name="patches" url="http://127.0.0.1" port="7000" dir="/patches/"/>
  <vision name="versions" url="http://127.0.0.1" port="7000" dir="/update/"/>
  <plat name="platform" url="http://127.0.0.1:7000/plat/" port="7000" dir="/"/>
</server>
)";

// What the entry script sees of the start-up, kept in globals for the test to read.
const char kMainLua[] = "seen = {}\n"
                        "seen.utf8 = type(_G['kite-utf8'])\n"
                        "seen.bexa = type(BexaApp)\n"
                        "seen.xhr = type(kt.XMLHttpRequest)\n"
                        "seen.paths = table.concat(kt.FileUtils:getInstance():getSearchPaths(), '|')\n";

std::string luaText(const std::string& expression)
{
    lua_State* L = LuaEngine::getInstance()->getLuaStack()->luaState();
    const int top = lua_gettop(L);
    std::string text = "(error)";
    if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) == 0 && lua_isstring(L, -1))
        text = lua_tostring(L, -1);
    lua_settop(L, top);
    return text;
}

// A client started in this process on a bundle of its own: the real app delegate, the shell, the
// facade. Files go in before launch(); everything is undone after the test.
class GlAppStartUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedBundle = FileUtilsLinux::getBundlePath();
        FileUtilsLinux::setBundlePath(folder.path() + "bundle");
        FileUtilsLinux::setDefaultWritablePath(folder.path() + "writable");
        FileUtils::destroyInstance();
        folder.write("bundle/version.txt", "1\n");
        folder.write("bundle/src/main.lua", kMainLua);
    }
    void TearDown() override
    {
        AppDelegate::setStepObserver(nullptr);
        AppDelegate::setLuaModuleObserver(nullptr);
        controller.reset();
        shutdownEngine();
        if (Mvc::Patterns::Facade::hasCore(AppFacade::APP_FACADE_KEY))
            delete AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        NetManager::destroyInstance();
        app.reset();
        FileUtilsLinux::setBundlePath(savedBundle);
        FileUtilsLinux::setDefaultWritablePath("");
        FileUtils::destroyInstance();
    }
    bool launch(bool headless = true)
    {
        app = std::make_unique<AppDelegate>();
        controller = std::make_unique<AppController>(std::make_unique<LocalLoginChannel>(folder.path() + "writable"));
        AppController::LaunchOptions options;
        options.width = 96;
        options.height = 64;
        options.headless = headless;
        const bool made = controller->didFinishLaunching(options);
        EXPECT_TRUE(made) << controller->getLaunchError();
        return made && app->hasLaunched();
    }

    TempFolder folder;
    std::string savedBundle;
    std::unique_ptr<AppDelegate> app;
    std::unique_ptr<AppController> controller;
};

TEST_F(GlAppStartUp, StepsRunInOrderAndTheEntryScriptComesLast)
{
    folder.write("bundle/server.xml", kServerXml);
    std::vector<std::string> steps;
    AppDelegate::setStepObserver([&steps](const char* step) { steps.push_back(step); });
    ASSERT_TRUE(launch()) << app->getLaunchError();
    EXPECT_EQ(steps, (std::vector<std::string>{"animation_interval", "script_engine", "lua_modules", "script_key",
                                               "facade", "start_up", "entry_script"}));

    EXPECT_EQ(DirectorCaller::getInstance()->getInterval(), 1);
    EXPECT_TRUE(DirectorCaller::getInstance()->isLinkActive());
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), LuaEngine::getInstance());
    // The entry script found the game's libraries and the network module open.
    EXPECT_EQ(luaText("seen.utf8"), "table");
    EXPECT_EQ(luaText("seen.bexa"), "table");
    EXPECT_EQ(luaText("seen.xhr"), "table");

    AppFacade* facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    EXPECT_FALSE(facade->hasCommand(CAppConsts::START_UP));
    EXPECT_TRUE(facade->hasCommand(CAppConsts::CHANGE_SCENE));
    EXPECT_EQ(facade->getStartUpError(), "");

    // The server table, and the HTTP manager pointed at the platform endpoint as written.
    NetUrl* urls = NetUrl::getInstance();
    EXPECT_EQ(urls->getHost(), "127.0.0.1:7001");
    EXPECT_EQ(urls->getSvrlistUrl(), "http://127.0.0.1:7000/update/");
    EXPECT_EQ(urls->getAssetsUrl(), "http://127.0.0.1:7000/patches/");
    EXPECT_EQ(urls->getVisionUrl(), "http://127.0.0.1:7000/update/");
    EXPECT_EQ(NetManager::getInstance()->getUrl(), "http://127.0.0.1:7000/plat/");
}

// The optional Lua modules open in their fixed order, each with its classes.
TEST_F(GlAppStartUp, OptionalLuaModulesOpenInOrder)
{
    folder.write("bundle/server.xml", kServerXml);
    std::vector<std::string> modules;
    AppDelegate::setLuaModuleObserver([&modules](const char* name) { modules.push_back(name); });
    ASSERT_TRUE(launch()) << app->getLaunchError();
    EXPECT_EQ(modules, (std::vector<std::string>{"register_kiteaudio_module", "register_network_module",
                                                 "register_studio_module", "register_ui_moudle",
                                                 "register_audioengine_module"}));
    EXPECT_EQ(luaText("type(kt.SimpleAudioEngine.getInstance)"), "function");
    EXPECT_EQ(luaText("type(kt.XMLHttpRequest)"), "table");
    EXPECT_EQ(luaText("type(ktexp.AudioEngine.setFinishCallback)"), "function");
    EXPECT_EQ(luaText("type(ktui.Widget.addTouchEventListener)"), "function");
    EXPECT_EQ(luaText("type(rawget(ktexp.AudioProfile, '.get').maxInstances)"), "function");
}

// The writable update/ tree comes first, in the order that lets a file directly under it shadow
// the same name under its src/ and res/, then the shipped folders, then what was there before.
TEST_F(GlAppStartUp, SearchPathsPutTheUpdateTreeFirst)
{
    folder.write("bundle/server.xml", kServerXml);
    ASSERT_TRUE(launch()) << app->getLaunchError();
    const std::string u = folder.path() + "writable/update/";
    const std::vector<std::string> expected = {u,      u + "src/", u + "src/scripts/", u + "res/",
                                               "src/", "res/",     "src/scripts/"};
    const std::vector<std::string>& paths = FileUtils::getInstance()->getSearchPaths();
    ASSERT_GE(paths.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + expected.size()), expected);
    std::string joined;
    for (const std::string& path : paths)
        joined += (joined.empty() ? "" : "|") + path;
    EXPECT_EQ(luaText("seen.paths"), joined);

    // A downloaded file shadows the shipped one of the same relative name.
    folder.write("bundle/src/data.txt", "shipped");
    folder.write("writable/update/src/data.txt", "downloaded");
    EXPECT_EQ(FileUtils::getInstance()->getStringFromFile("data.txt"), "downloaded");
}

// Bytecode trust follows the bundle folder: a writable folder that overlaps it would make
// downloaded and uploaded files trusted, so such a layout stops the launch.
TEST_F(GlAppStartUp, AWritableFolderOverlappingTheBundleStopsTheLaunch)
{
    folder.write("bundle/server.xml", kServerXml);
    folder.write("elsewhere/x", "");
    ::symlink((folder.path() + "bundle").c_str(), (folder.path() + "elsewhere/link").c_str());
    for (const char* writable : {"bundle/save", "bundle", "bundle/../bundle/save", "elsewhere/link/save", ""}) {
        SCOPED_TRACE(writable);
        // "": the bundle lies inside the writable folder.
        FileUtilsLinux::setDefaultWritablePath(folder.path() + writable);
        FileUtils::destroyInstance();
        testing::internal::CaptureStderr();
        app = std::make_unique<AppDelegate>();
        controller = std::make_unique<AppController>(std::make_unique<LocalLoginChannel>(folder.path() + "writable"));
        AppController::LaunchOptions options;
        options.width = 96;
        options.height = 64;
        options.headless = true;
        controller->didFinishLaunching(options); // the window is made; the application refuses
        testing::internal::GetCapturedStderr();
        EXPECT_NE(app->getLaunchError().find("overlap: files written there would load as trusted bytecode"),
                  std::string::npos)
            << app->getLaunchError();
        EXPECT_EQ(luaText("type(seen)"), "nil") << "the entry script never ran";
        EXPECT_FALSE(app->hasLaunched());
        controller.reset();
        shutdownEngine();
        app.reset();
    }
}

struct ServerFileCase
{
    const char* name;
    const char* text; // null: no server.xml
    const char* error;
};

class GlAppStartUpServerFile : public GlAppStartUp, public ::testing::WithParamInterface<ServerFileCase>
{
};

// A server table that cannot be read stops the launch with the reason; the entry script never runs.
TEST_P(GlAppStartUpServerFile, StopsTheLaunch)
{
    const ServerFileCase& c = GetParam();
    if (c.text)
        folder.write("bundle/server.xml", c.text);
    EXPECT_FALSE(launch());
    EXPECT_NE(app->getLaunchError().find(c.error), std::string::npos) << app->getLaunchError();
    EXPECT_EQ(luaText("type(seen)"), "nil");
    EXPECT_FALSE(app->hasLaunched());
}

const ServerFileCase kServerFiles[] = {
    {"missing", nullptr, "server.xml is missing"},
    {"empty", "", "server.xml cannot be read"},
    {"not_xml", "<server><host url=", "server.xml cannot be read"},
    {"no_server_element", "<servers><host url=\"x\"/></servers>", "server.xml cannot be read"},
};

INSTANTIATE_TEST_SUITE_P(GlFiles, GlAppStartUpServerFile, ::testing::ValuesIn(kServerFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Focus, minimise, restore, SIGUSR1 and close, as the window reports them.
TEST_F(GlAppStartUp, TheWindowsLifeReachesTheApplication)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    folder.write("bundle/server.xml", kServerXml);
    ASSERT_TRUE(launch(false)) << app->getLaunchError();
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    ASSERT_NE(view, nullptr);
    DirectorCaller* caller = DirectorCaller::getInstance();

    int warnings = 0;
    director->getEventDispatcher()->addCustomEventListener(GameSceneBase::MEMORY_WARNING_EVENT,
                                                           [&warnings](EventCustom*) { ++warnings; });
    auto push = [](Uint8 what) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        SDL_PushEvent(&event);
    };

    push(SDL_WINDOWEVENT_FOCUS_LOST);
    view->pollEvents();
    EXPECT_TRUE(director->isPaused());
    EXPECT_TRUE(caller->isLinkActive());
    push(SDL_WINDOWEVENT_FOCUS_GAINED);
    view->pollEvents();
    EXPECT_FALSE(director->isPaused());

    // Minimised: the loop goes on without frames, still hearing the window; restoring brings the
    // frames back.
    push(SDL_WINDOWEVENT_MINIMIZED);
    view->pollEvents();
    EXPECT_FALSE(director->isPaused());
    const unsigned int framesBefore = director->getTotalFrames();
    EXPECT_EQ(caller->runLoop(3), 3);
    EXPECT_EQ(director->getTotalFrames(), framesBefore);
    push(SDL_WINDOWEVENT_RESTORED);
    EXPECT_EQ(caller->runLoop(3), 3);
    EXPECT_GE(director->getTotalFrames(), framesBefore + 2);

    // SIGUSR1 asks; the warning is raised on this thread at the next slot of the loop.
    std::raise(SIGUSR1);
    EXPECT_EQ(warnings, 0);
    caller->runLoop(1);
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(controller->pollSignals());

    // Closing the window while it is minimised still ends the loop.
    push(SDL_WINDOWEVENT_MINIMIZED);
    view->pollEvents();
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    caller->runLoop(-1);
    EXPECT_EQ(PlatformHost::peek(), nullptr);
}

// The window's own close event ends the loop: the surface keeps a hidden window of its own, and SDL says
// quit only when the last window closes.
TEST_F(GlAppStartUp, ClosingTheWindowEndsTheLoop)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    folder.write("bundle/server.xml", kServerXml);
    ASSERT_TRUE(launch(false)) << app->getLaunchError();
    auto* view = static_cast<GLViewImpl*>(Director::getInstance()->getOpenGLView());
    ASSERT_NE(view, nullptr);
    DirectorCaller* caller = DirectorCaller::getInstance();
    EXPECT_EQ(caller->runLoop(2), 2);

    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(view->getNativeWindow()));
    SDL_PushEvent(&close);
    caller->runLoop(5);
    EXPECT_EQ(PlatformHost::peek(), nullptr);
}

} // namespace
