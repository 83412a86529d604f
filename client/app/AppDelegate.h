#pragma once

#include <functional>
#include <string>

#include "game/FacadeNetEventHandler.h"
#include "platform/Application.h"

// The game's application object. While it lives, the game networking delivers to the facade and
// start-up opens the game's Lua libraries. Launching configures the frame rate and the Lua engine,
// starts the application facade "AppMvc" (whose "start_up" command prepares search paths, the
// game's Lua libraries and the server table) and runs the bundle's src/main.lua last.
class AppDelegate : public kite::Application
{
public:
    AppDelegate();
    ~AppDelegate() override;

    // RGBA 8888, depth 24, stencil 8.
    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    // Stops the frame loop, pauses the music and drops the game connection.
    void applicationDidEnterBackground() override;
    // Restarts the frame loop and the music.
    void applicationWillEnterForeground() override;

    // Whether the last launch ran the entry script to its end without a script error.
    bool hasLaunched() const { return _launched; }
    // Why the last launch failed; empty after one that succeeded.
    const std::string& getLaunchError() const { return _launchError; }
    // Script errors since the Lua engine was made (0 without an engine).
    static unsigned int scriptErrorCount();

    // Called with each launch step's name as the step begins ("animation_interval",
    // "script_engine", "lua_modules", "script_key", "facade", "start_up", "entry_script").
    static void setStepObserver(std::function<void(const char*)> observer);
    // Called with each optional Lua module's entry name just before it opens.
    static void setLuaModuleObserver(std::function<void(const char*)> observer);

    static constexpr const char* kEntryScript = "src/main.lua";

private:
    bool fail(const std::string& reason);

    bool _launched = false;
    std::string _launchError;
    FacadeNetEventHandler _netEvents;
};
