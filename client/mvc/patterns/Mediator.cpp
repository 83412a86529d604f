/*
 * Supplies the base mediator's defaults: a new, empty list of interests for the caller to delete,
 * and a handler that ignores its notification.
 */
#include "mvc/patterns/Mediator.h"

#include <list>

#include "mvc/patterns/StdContainerAggregate.h"

namespace Mvc::Patterns {

Interfaces::IAggregate<std::string>* Mediator::listNotificationInterests() const
{
    return new StdContainerAggregate<std::list<std::string>>(std::list<std::string>());
}

void Mediator::handleNotification(const Interfaces::INotification& notification)
{
    (void)notification;
}

} // namespace Mvc::Patterns
