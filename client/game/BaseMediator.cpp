#include "game/BaseMediator.h"

namespace {
const char kClassName[] = "BaseMediator";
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
}

RuntimeMediator* BaseMediator::getRuntimeMediator() const
{
    return &classBaseMediator;
}
