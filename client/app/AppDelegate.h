#pragma once

#include "platform/Application.h"

// The game's application object. So far it starts the frame loop on an empty scene; the framework,
// the Lua engine and the main script join as they are built.
class AppDelegate : public kite::Application
{
public:
    AppDelegate() = default;
    ~AppDelegate() override = default;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
