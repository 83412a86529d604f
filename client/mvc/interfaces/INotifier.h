#pragma once

#include <string>

namespace Mvc::Interfaces {

// What holds a multiton key and sends notifications through the facade of that key.
class INotifier
{
public:
    virtual void sendNotification(const std::string& notificationName, const void* body = nullptr,
                                  const std::string& type = "") = 0;
    virtual void initializeNotifier(const std::string& key) = 0;
    virtual const std::string& getMultitonKey() const = 0;
    virtual ~INotifier() = default;
};

} // namespace Mvc::Interfaces
