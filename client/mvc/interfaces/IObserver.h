#pragma once

namespace Mvc::Interfaces {

class INotification;

// A method and the object it is called on.
class IObserver
{
public:
    virtual void notifyObserver(const INotification& notification) const = 0;
    // Whether object is the one the method is called on (pointer identity).
    virtual bool compareNotifyContext(const void* object) const = 0;
    virtual ~IObserver() = default;
};

} // namespace Mvc::Interfaces
