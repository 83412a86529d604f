#pragma once

#include <string>

#include "base/Ref.h"

namespace kite {

// A notification name bound to a script handler id.
class NotificationObserver : public Ref
{
public:
    static NotificationObserver* create(const std::string& name, int handler);

    const std::string& getName() const { return _name; }
    int getHandler() const { return _handler; }

protected:
    NotificationObserver(const std::string& name, int handler) : _name(name), _handler(handler) {}

private:
    std::string _name;
    int _handler;
};

} // namespace kite
