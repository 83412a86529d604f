#pragma once

#include <string>

namespace Mvc::Interfaces {

// A named message with a body the sender owns; it lives only for the duration of its delivery.
class INotification
{
public:
    virtual const std::string& getName() const = 0;
    virtual void setBody(const void* body) = 0;
    virtual const void* getBody() const = 0;
    virtual void setType(const std::string& type) = 0;
    virtual const std::string& getType() const = 0;
    virtual std::string toString() const = 0;
    virtual std::string& toString(std::string& out) const = 0;
    virtual ~INotification() = default;
};

} // namespace Mvc::Interfaces
