#pragma once

#include "platform/Application.h"

// The game's application object. Launching installs the Lua engine and runs the bundle's
// src/main.lua, which builds the first scene; the application framework joins later.
class AppDelegate : public kite::Application
{
public:
    AppDelegate() = default;
    ~AppDelegate() override = default;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Whether the last launch ran the entry script to its end without a script error.
    bool hasLaunched() const { return _launched; }
    // Script errors since the Lua engine was made (0 without an engine).
    static unsigned int scriptErrorCount();

    static constexpr const char* kEntryScript = "src/main.lua";

private:
    bool _launched = false;
};
