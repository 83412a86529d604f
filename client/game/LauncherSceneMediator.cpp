/*
 * Makes a scene mediator class available by name and leaves its behaviour to BaseSceneMediator, to
 * which the constructor passes both arguments unchanged. The static initializer ties class name,
 * mediator name and create function together in one record.
 */
#include "game/LauncherSceneMediator.h"

namespace {
const char kClassName[] = "LauncherSceneMediator";
const char kMediatorName[] = "launcher_scene_mediator";
} // namespace

RuntimeMediator LauncherSceneMediator::classLauncherSceneMediator;

static MEDIATOR_CLASSINIT s_initLauncherSceneMediator(&LauncherSceneMediator::classLauncherSceneMediator, kClassName,
                                                      kMediatorName, &LauncherSceneMediator::createMediator,
                                                      &BaseSceneMediator::classBaseSceneMediator);

Mvc::Interfaces::IMediator* LauncherSceneMediator::createMediator(const char* mediatorName, const void* viewComponent)
{
    // A mediator needs a name to register under, so an empty one yields null, not an object.
    if (!mediatorName || !*mediatorName)
        return nullptr;
    return new LauncherSceneMediator(mediatorName, viewComponent);
}

LauncherSceneMediator::LauncherSceneMediator(const std::string& mediatorName, const void* viewComponent)
    : BaseSceneMediator(mediatorName, viewComponent)
{
}

// Returns this class's own record, so the class can be told through a base pointer.
RuntimeMediator* LauncherSceneMediator::getRuntimeMediator() const
{
    return &classLauncherSceneMediator;
}
