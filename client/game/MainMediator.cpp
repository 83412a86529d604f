/*
 * Registers a scene mediator class whose behaviour comes from BaseSceneMediator. Creation by name
 * runs from the record through createMediator to the constructor, which only forwards its
 * arguments.
 */
#include "game/MainMediator.h"

namespace {
const char kClassName[] = "MainMediator";
const char kMediatorName[] = "main_mediator";
} // namespace

RuntimeMediator MainMediator::classMainMediator;

// Links the record during static initialization, naming BaseSceneMediator's record as its base.
static MEDIATOR_CLASSINIT s_initMainMediator(&MainMediator::classMainMediator, kClassName, kMediatorName,
                                             &MainMediator::createMediator, &BaseSceneMediator::classBaseSceneMediator);

Mvc::Interfaces::IMediator* MainMediator::createMediator(const char* mediatorName, const void* viewComponent)
{
    if (!mediatorName || !*mediatorName)
        return nullptr;
    return new MainMediator(mediatorName, viewComponent);
}

MainMediator::MainMediator(const std::string& mediatorName, const void* viewComponent)
    : BaseSceneMediator(mediatorName, viewComponent)
{
}

RuntimeMediator* MainMediator::getRuntimeMediator() const
{
    return &classMainMediator;
}
