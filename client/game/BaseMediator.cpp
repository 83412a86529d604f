/*
 * Keeps a set of the addresses of living mediators, so that a plain pointer can be tested after
 * its object may have gone. The constructor enters each mediator and the destructor takes it out.
 * When a view component dies, viewComponentGone searches the same set for its holders and either
 * detaches them or removes and deletes them.
 */
#include "game/BaseMediator.h"

#include <unordered_set>
#include <vector>

#include "mvc/patterns/Facade.h"

namespace {
const char kClassName[] = "BaseMediator";

// Senders hold mediators by plain pointer, also after a close has deleted them.
std::unordered_set<const Mvc::Interfaces::IMediator*>& liveMediators()
{
    // Never freed, so a mediator destroyed during static teardown still finds a set to erase
    // itself from.
    static auto* live = new std::unordered_set<const Mvc::Interfaces::IMediator*>();
    return *live;
}
} // namespace

RuntimeMediator BaseMediator::classBaseMediator;

static MEDIATOR_CLASSINIT s_initBaseMediator(&BaseMediator::classBaseMediator, kClassName, BaseMediator::BASE_MEDIATOR,
                                             &BaseMediator::createMediator, nullptr);

Mvc::Interfaces::IMediator* BaseMediator::createMediator(const char* mediatorName, const void* viewComponent)
{
    // Tested before construction, because a std::string cannot be built from a null pointer.
    if (!mediatorName || !*mediatorName)
        return nullptr;
    return new BaseMediator(mediatorName, viewComponent);
}

BaseMediator::BaseMediator(const std::string& mediatorName, const void* viewComponent)
    : Mediator(mediatorName, viewComponent)
{
    liveMediators().insert(static_cast<const Mvc::Interfaces::IMediator*>(this));
}

BaseMediator::~BaseMediator()
{
    liveMediators().erase(static_cast<const Mvc::Interfaces::IMediator*>(this));
}

bool BaseMediator::isLive(const Mvc::Interfaces::IMediator* mediator)
{
    return mediator && liveMediators().count(mediator) != 0;
}

void BaseMediator::viewComponentGone(const void* viewComponent, bool removeRegistered)
{
    if (!viewComponent)
        return;
    // Collected first: a delete below erases from the live set, which would invalidate an
    // iteration over it.
    std::vector<const Mvc::Interfaces::IMediator*> holders;
    for (const Mvc::Interfaces::IMediator* mediator : liveMediators())
        if (mediator->getViewComponent() == viewComponent)
            holders.push_back(mediator);
    for (const Mvc::Interfaces::IMediator* holder : holders) {
        // Removing one may delete another.
        if (!isLive(holder))
            continue;
        auto* mediator = const_cast<Mvc::Interfaces::IMediator*>(holder);
        const std::string& key = mediator->getMultitonKey();
        if (removeRegistered && !key.empty() && Mvc::Patterns::Facade::hasCore(key)) {
            Mvc::Interfaces::IFacade* facade = Mvc::Patterns::Facade::getInstance(key);
            const std::string name = mediator->getMediatorName();
            // The name may be registered to a different mediator; comparing addresses leaves that
            // one alone.
            if (facade->hasMediator(name) && &facade->retrieveMediator(name) == mediator) {
                delete facade->removeMediator(name);
                continue;
            }
        }
        // Reached by holders that are not registered, and by registered ones when removeRegistered
        // is false: they live on without a view component.
        mediator->setViewComponent(nullptr);
    }
}

RuntimeMediator* BaseMediator::getRuntimeMediator() const
{
    return &classBaseMediator;
}
