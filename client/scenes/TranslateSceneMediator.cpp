/*
 * Connects the loading screen with the scene that follows it. The static initializer hands the
 * runtime a class name, a mediator name and createMediator; once an instance is registered, the
 * target in its user data is passed to the scene, and the record is deleted on removal or
 * destruction.
 */
#include "scenes/TranslateSceneMediator.h"

#include "game/translateSceneParam.h"
#include "scenes/TranslateScene.h"

namespace {
const char kClassName[] = "TranslateSceneMediator";
const char kMediatorName[] = "transelate_scene_mediator";
} // namespace

RuntimeMediator TranslateSceneMediator::classTranslateSceneMediator;

static MEDIATOR_CLASSINIT s_initTranslateSceneMediator(&TranslateSceneMediator::classTranslateSceneMediator, kClassName,
                                                       kMediatorName, &TranslateSceneMediator::createMediator,
                                                       &BaseSceneMediator::classBaseSceneMediator);

Mvc::Interfaces::IMediator* TranslateSceneMediator::createMediator(const char* mediatorName, const void* viewComponent)
{
    if (!mediatorName || !*mediatorName)
        return nullptr;
    return new TranslateSceneMediator(mediatorName, viewComponent);
}

TranslateSceneMediator::TranslateSceneMediator(const std::string& mediatorName, const void* viewComponent)
    : BaseSceneMediator(mediatorName, viewComponent)
{
}

TranslateSceneMediator::~TranslateSceneMediator()
{
    // Deleted without a removal (the facade going away): the record is still ours.
    deleteTarget();
}

void TranslateSceneMediator::onRegister()
{
    // The view component may be any scene: only the loading screen takes a target.
    auto* scene = dynamic_cast<TranslateScene*>(getScene());
    const auto* target = static_cast<const translateSceneParam*>(_userData);
    if (scene && target)
        scene->setTranslateToScene(target->mediatorClass, target->sceneClass, target->userData);
    // Runs last because the base call puts the screen up, and by then it must know its target.
    BaseSceneMediator::onRegister();
}

void TranslateSceneMediator::onRemove()
{
    deleteTarget();
    BaseSceneMediator::onRemove();
}

RuntimeMediator* TranslateSceneMediator::getRuntimeMediator() const
{
    return &classTranslateSceneMediator;
}

// Runs from onRemove and again from the destructor, so the pointer is cleared: the second delete
// then gets null and does nothing. The cast matters, since a delete through a void pointer would
// not run the record's destructor.
void TranslateSceneMediator::deleteTarget()
{
    delete static_cast<translateSceneParam*>(_userData);
    _userData = nullptr;
}
