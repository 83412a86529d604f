#include "app/AppDelegate.h"

#include <cstdio>
#include <string>

#include "lua.hpp"

#include "app/Utf8Module.h"
#include "runtime/Director.h"
#include "base/ScriptEngineManager.h"
#include "lua/LuaEngine.h"
#include "lua/LuaStack.h"
#include "lua/ScriptKey.h"
#include "platform/FileUtils.h"
#include "platform/linux/FileUtilsLinux.h"

using namespace kite;

namespace {

// Patches the updater downloads into the writable "update/" folder shadow the shipped files of
// the same relative name; each path goes to the front, so the last one added is searched first.
void addStartUpSearchPaths()
{
    FileUtils* files = FileUtils::getInstance();
    std::string update = files->getWritablePath();
    if (!update.empty() && update.back() != '/')
        update += '/';
    update += "update/";
    for (const std::string& path : {std::string("src/scripts"), std::string("res/"), std::string("src/"),
                                    update + "res/", update + "src/scripts/", update + "src/", update})
        files->addSearchPath(path, true);
}

} // namespace

bool AppDelegate::applicationDidFinishLaunching()
{
    _launched = false;
    Director::getInstance()->setAnimationInterval(1.0 / 60);

    LuaEngine* engine = LuaEngine::getInstance();
    if (!engine) {
        std::fprintf(stderr, "kite-client: the Lua engine could not be made\n");
        return false;
    }
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    stack->setXXTEAKeyAndSign(ScriptKey::key(), ScriptKey::keyLength(), ScriptKey::sign(), ScriptKey::signLength());
    // Scripts find the UTF-8 module ready, as global and as loaded module "kite-utf8".
    luaopen_utf8(stack->luaState());
    lua_pop(stack->luaState(), 1);
    addStartUpSearchPaths();
    // Precompiled scripts load from the shipped bundle only; the writable folder (patches not yet
    // verified, files uploaded through the debug console) gets source scripts only.
    if (auto* linuxFiles = dynamic_cast<FileUtilsLinux*>(FileUtils::getInstance()))
        stack->addTrustedScriptFolder(linuxFiles->getBundleFolder());

    // executeScriptFile answers 0 for a missing file and for a failed script as well as for a
    // script that returned nothing, so the file is looked for first and the stack's error count
    // tells a failure. A script that returns a non-zero value fails the launch on purpose.
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist("src/main.lua") && !files->isFileExist("src/main.luac")) {
        std::fprintf(stderr, "kite-client: the bundle has no %s\n", kEntryScript);
        return false;
    }
    const unsigned int errorsBefore = stack->getErrorCount();
    const int result = engine->executeScriptFile(kEntryScript);
    if (stack->getErrorCount() != errorsBefore) {
        std::fprintf(stderr, "kite-client: %s failed: %s\n", kEntryScript, stack->getLastError().c_str());
        return false;
    }
    if (result != 0) {
        std::fprintf(stderr, "kite-client: %s returned %d\n", kEntryScript, result);
        return false;
    }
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
}

void AppDelegate::applicationWillEnterForeground()
{
    Director::getInstance()->startAnimation();
}
