#pragma once

#include <string>

#include "mvc/interfaces/INotifier.h"

namespace Mvc::Interfaces {
class IFacade;
} // namespace Mvc::Interfaces

namespace Mvc::Patterns {

// Holds the multiton key through which commands, mediators and proxies reach their facade. The
// facade sets the key when it registers the object.
class Notifier : public virtual Interfaces::INotifier
{
public:
    Notifier() = default;
    ~Notifier() override = default;

    void sendNotification(const std::string& notificationName, const void* body = nullptr,
                          const std::string& type = "") override;
    void initializeNotifier(const std::string& key) override;
    const std::string& getMultitonKey() const override { return _multitonKey; }

protected:
    // The facade of the key, made when the key has none; throws while the key is empty.
    Interfaces::IFacade* getFacade() const;

    std::string _multitonKey;
};

} // namespace Mvc::Patterns
