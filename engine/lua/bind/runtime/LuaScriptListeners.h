#pragma once

#include <string>

#include "base/EventListenerAcceleration.h"
#include "base/EventListenerCustom.h"

namespace kite {

// Listeners whose callback hands each event to the Lua function bound to the listener (custom
// events under handler type 37, acceleration samples under 36). Null when one cannot be made.
// A clone calls its own function: a copy of the original's, or one bound to the clone later.
class LuaEventListenerCustom : public EventListenerCustom
{
public:
    static LuaEventListenerCustom* create(const std::string& eventName);
    LuaEventListenerCustom* clone() override;

private:
    LuaEventListenerCustom() = default;
};

class LuaEventListenerAcceleration : public EventListenerAcceleration
{
public:
    static LuaEventListenerAcceleration* create();
    LuaEventListenerAcceleration* clone() override;

private:
    LuaEventListenerAcceleration() = default;
};

} // namespace kite
