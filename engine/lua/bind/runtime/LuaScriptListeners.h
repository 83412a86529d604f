#pragma once

#include <string>

namespace kite {

class EventListenerCustom;
class EventListenerAcceleration;

// Listeners whose callback hands each event to the Lua function bound to the listener (custom
// events under handler type 37, acceleration samples under 36). Null when one cannot be made.
class LuaEventListenerCustom
{
public:
    static EventListenerCustom* create(const std::string& eventName);
};

class LuaEventListenerAcceleration
{
public:
    static EventListenerAcceleration* create();
};

} // namespace kite
