#pragma once

#include <string>

#include "game/BasePanel.h"

class BroadcastProxy;

// The scrolling broadcast bar ("gameUI/ui/broadcast.json", script "broadcast_panel"). Only what
// the broadcast mediator needs of it: the proxy its messages come from.
class Broadcast : public BasePanel
{
public:
    static RuntimePanel classBroadcast;
    static BasePanel* create(const std::string& jsonFile, const std::string& scriptName);

    void setBroadcastProxy(BroadcastProxy* proxy) { _proxy = proxy; }
    BroadcastProxy* getBroadcastProxy() const { return _proxy; }
    RuntimePanel* getRuntimePanel() const override;

private:
    Broadcast() = default;

    // Not owned: the facade's.
    BroadcastProxy* _proxy = nullptr;
};
