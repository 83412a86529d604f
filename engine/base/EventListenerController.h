#pragma once

#include <string>

namespace kite {

// Only the listener ID of game-controller events exists; nothing listens for them.
class EventListenerController
{
public:
    static const std::string LISTENER_ID;
};

} // namespace kite
