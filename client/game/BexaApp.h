#pragma once

#include <string>

#include "base/Ref.h"

// Sends application events ("AppWillEnterForeground", "<SceneClass>OnEnter", ...) to the one
// call-function handler scripts register for the instance. Without a handler an event is
// dropped.
class BexaApp : public kite::Ref
{
public:
    static BexaApp* getInstance() { return &_instance; }

    // The handler gets a BexaAppData that lives only for the duration of this call.
    void notifyAppEvent(const std::string& name);

    BexaApp() = default;
    ~BexaApp() override = default;

private:
    static BexaApp _instance;
};
