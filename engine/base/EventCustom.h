/*
 * Carries a name, which the dispatcher uses as listener ID, and a raw data pointer that the event
 * never frees.
 */
#pragma once

#include <string>

#include "base/Event.h"

namespace kite {

class EventCustom : public Event
{
public:
    explicit EventCustom(const std::string& eventName);

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    const std::string& getEventName() const { return _eventName; }

protected:
    void* _userData;
    std::string _eventName;
};

} // namespace kite
