#pragma once

#include <string>

#include "base/Ref.h"

namespace kite {

class __Array;

// What remains of the old notification centre: the script engine asks it for the handler
// of a notification name.
class __NotificationCenter : public Ref
{
public:
    __NotificationCenter() : _observers(nullptr) {}
    ~__NotificationCenter() override;

    // The handler of the first observer with the name, up to the first null slot; 0 for an
    // empty name, no observer list or no match.
    int getObserverHandlerByName(const std::string& name) const;

protected:
    // Retained; may be null.
    __Array* _observers;
};

} // namespace kite
