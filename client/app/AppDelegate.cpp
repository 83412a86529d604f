#include "app/AppDelegate.h"

#include "app/CommandLine.h"
#include "app/SimpleConfigParser.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "audio/SimpleAudioEngine.h"
#include "base/Log.h"
#include "base/ScriptEngineManager.h"
#include "game/AppFacade.h"
#include "game/StartUpCommand.h"
#include "lua/bind/ui/LuaManualUi.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "lua/bind/audio/LuaManualAudio.h"
#include "lua/LuaTcpNetManual.h"
#include "lua/services/LuaWebSocket.h"
#include "lua/bind/editor/LuaManualStudio.h"
#include "lua/core/ScriptKey.h"
#include "lua/Utf8Module.h"
#include "net/GameSession.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/linux/FileUtilsLinux.h"
#include "runtime/Director.h"
#include "scenes/LauncherScene.h"
#include "update/GameFileUtils.h"

using namespace kite;

namespace {

std::function<void(const char*)>& stepObserver()
{
    static std::function<void(const char*)> observer;
    return observer;
}

void step(const char* name)
{
    if (stepObserver())
        stepObserver()(name);
}

std::function<void(const char*)>& luaModuleObserver()
{
    static std::function<void(const char*)> observer;
    return observer;
}

// The optional Lua modules, in the order they open: audio, network, editor data, user interface,
// audio engine.
struct LuaModule
{
    const char* name;
    int (*open)(lua_State*);
};
// clang-format off
const LuaModule kLuaModules[] = {
    {"register_kiteaudio_module", register_kiteaudio_module},
    {"register_network_module", register_network_module},
    {"register_studio_module", register_studio_module},
    {"register_ui_moudle", register_ui_moudle},
    {"register_audioengine_module", register_audioengine_module},
};
// clang-format on

void openLuaModules(lua_State* L)
{
    for (const LuaModule& module : kLuaModules) {
        if (luaModuleObserver())
            luaModuleObserver()(module.name);
        module.open(L);
    }
}

struct ScriptError
{
    std::string message;
    std::string traceback;
    bool onPurpose = false;
};

// A fault with the traceback of where it was raised; an error raised on purpose as its sentence.
void printScriptError(const std::string& prefix, const ScriptError& error)
{
    if (error.onPurpose) {
        std::fprintf(stderr, "kite-client: %s\n", error.message.c_str());
        return;
    }
    std::fprintf(stderr, "kite-client: %s%s\n%s%s", prefix.c_str(), error.message.c_str(), error.traceback.c_str(),
                 error.traceback.empty() ? "" : "\n");
}

struct HeldError
{
    bool holding = false;
    std::optional<ScriptError> error;
};

HeldError& heldError()
{
    static HeldError held;
    return held;
}

void openGameLuaLibraries(lua_State* L)
{
    luaopen_utf8(L);
    tolua_TcpNetManual_open(L);
}

} // namespace

AppDelegate::AppDelegate()
{
    // The lower parts of the client deliver upward only through what they are given here.
    NetEventHandler::install(&_netEvents);
    StartUpCommand::setLuaLibrariesOpener(&openGameLuaLibraries);
}

AppDelegate::~AppDelegate()
{
    if (NetEventHandler::installed() == &_netEvents)
        NetEventHandler::install(nullptr);
    StartUpCommand::setLuaLibrariesOpener(nullptr);
    KiteAudio::SimpleAudioEngine::end();
}

void AppDelegate::setStepObserver(std::function<void(const char*)> observer)
{
    stepObserver() = std::move(observer);
}

void AppDelegate::setLuaModuleObserver(std::function<void(const char*)> observer)
{
    luaModuleObserver() = std::move(observer);
}

void AppDelegate::initGLContextAttrs()
{
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::fail(const std::string& reason)
{
    _launchError = reason;
    std::fprintf(stderr, "kite-client: %s\n", reason.c_str());
    return false;
}

bool AppDelegate::applicationDidFinishLaunching()
{
    _launched = false;
    _launchError.clear();

    step("animation_interval");
    Director::getInstance()->setAnimationInterval(1.0 / 60);

    step("script_engine");
    LuaEngine* engine = LuaEngine::getInstance();
    if (!engine)
        return fail("the Lua engine could not be made");
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    // Whatever handler the scripts define (none, or one that prints through the silent print),
    // every error reaches the developer with where it came from.
    // An error the game raises on purpose is a sentence for the player; only faults carry the
    // traceback. While the entry script runs, its error is held: the launch's failure says it once.
    stack->setErrorReporter([stack](const std::string& message, const std::string& traceback) {
        ScriptError error{message, traceback, stack->isLastErrorRaisedOnPurpose()};
        HeldError& held = heldError();
        if (held.holding) {
            if (held.error)
                printScriptError("script error: ", *held.error);
            held.error = std::move(error);
            return;
        }
        printScriptError("script error: ", error);
    });

    step("lua_modules");
    openLuaModules(stack->luaState());

    step("script_key");
    stack->setXXTEAKeyAndSign(ScriptKey::key(), ScriptKey::keyLength(), ScriptKey::sign(), ScriptKey::signLength());
    // Precompiled scripts load from the shipped bundle only; the writable folder (patches not yet
    // verified, files uploaded through the debug console) gets source scripts only.
    // Trust follows the folder, so a writable folder that overlaps the bundle would make
    // downloaded and uploaded files trusted: such a layout does not start.
    if (auto* linuxFiles = dynamic_cast<FileUtilsLinux*>(FileUtils::getInstance())) {
        const std::string bundle = linuxFiles->getBundleFolder();
        const std::string writable = linuxFiles->getWritablePath();
        if (foldersOverlap(bundle, writable))
            return fail("the writable folder " + writable + " and the bundle folder " + bundle +
                        " overlap: files written there would load as trusted bytecode");
        stack->addTrustedScriptFolder(bundle);
        // Read from the shipped bundle only: a patch must not widen where patches may come from.
        const bool plainHttp = SimpleConfigParser::allowsPlainHttpUpdates(bundle + "config.json");
        GameFileUtils::setPlainHttpAllowed(plainHttp);
        if (plainHttp) {
            const char notice[] = "updates over plain http are allowed from any host (config.json "
                                  "init_cfg.allowPlainHttpUpdates): for a closed test network only";
            std::fprintf(stderr, "kite-client: %s\n", notice);
            log("%s", notice);
        }
    }

    step("facade");
    AppFacade* facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    step("start_up");
    facade->startUp(this);
    if (!facade->getStartUpError().empty())
        return fail(facade->getStartUpError());

    // executeScriptFile answers 0 for a missing file and for a failed script as well as for a
    // script that returned nothing, so the file is looked for first and the stack's error count
    // tells a failure. A script that returns a non-zero value fails the launch on purpose.
    step("entry_script");
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist("src/main.lua") && !files->isFileExist("src/main.luac"))
        return fail(std::string("the bundle has no ") + kEntryScript);
    const unsigned int errorsBefore = stack->getErrorCount();
    heldError().holding = true;
    const int result = engine->executeScriptFile(kEntryScript);
    const HeldError held = std::exchange(heldError(), HeldError());
    if (stack->getErrorCount() != errorsBefore) {
        const std::string prefix = std::string(kEntryScript) + " failed: ";
        _launchError = prefix + stack->getLastError();
        if (held.error)
            printScriptError(prefix, *held.error);
        return false;
    }
    if (result != 0)
        return fail(std::string(kEntryScript) + " returned " + std::to_string(result));
    _launched = true;
    return true;
}

unsigned int AppDelegate::scriptErrorCount()
{
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine && engine->getLuaStack() ? engine->getLuaStack()->getErrorCount() : 0;
}

void AppDelegate::applicationDidEnterBackground()
{
    Director::getInstance()->stopAnimation();
    KiteAudio::SimpleAudioEngine::getInstance()->pauseBackgroundMusic();
    GameSession::getInstance()->discardConnect();
}

void AppDelegate::applicationWillEnterForeground()
{
    // Only the launcher checks for updates again; any other scene is left as it is.
    AppFacade* facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
    if (auto* launcher = dynamic_cast<LauncherScene*>(facade->getCurrentGameScene()))
        launcher->reloginGame();
    Director::getInstance()->startAnimation();
    KiteAudio::SimpleAudioEngine::getInstance()->resumeBackgroundMusic();
}
