#include "game/Broadcast.h"

#include <new>

using namespace kite;

namespace {
const char kClassName[] = "Broadcast";
} // namespace

RuntimePanel Broadcast::classBroadcast = {
    kClassName, "gameUI/ui/broadcast.json", "broadcast_panel",          static_cast<int>(sizeof(Broadcast)),
    0xFFFF,     &Broadcast::create,         &BasePanel::classBasePanel, nullptr};

static PANEL_CLASSINIT s_initBroadcast(&Broadcast::classBroadcast);

BasePanel* Broadcast::create(const std::string& jsonFile, const std::string& scriptName)
{
    return ktCreate(new (std::nothrow) Broadcast(),
                    [&](Broadcast* panel) { return panel->init(jsonFile, scriptName); });
}

RuntimePanel* Broadcast::getRuntimePanel() const
{
    return &classBroadcast;
}
