#include "game/BaseMediator.h"

#include <unordered_set>

namespace {
const char kClassName[] = "BaseMediator";

// Senders hold mediators by plain pointer, also after a close has deleted them.
std::unordered_set<const Mvc::Interfaces::IMediator*>& liveMediators()
{
    static auto* live = new std::unordered_set<const Mvc::Interfaces::IMediator*>();
    return *live;
}
} // namespace

RuntimeMediator BaseMediator::classBaseMediator;

static MEDIATOR_CLASSINIT s_initBaseMediator(&BaseMediator::classBaseMediator, kClassName, BaseMediator::BASE_MEDIATOR,
                                             &BaseMediator::createMediator, nullptr);

Mvc::Interfaces::IMediator* BaseMediator::createMediator(const char* mediatorName, const void* viewComponent)
{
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

RuntimeMediator* BaseMediator::getRuntimeMediator() const
{
    return &classBaseMediator;
}
