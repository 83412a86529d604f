/*
 * Swaps the scene mediator in a fixed order: the old one is removed and deleted, then the scene is
 * created, the mediator is built around it, and registration comes last.
 */
#include "game/TranslateSceneCommand.h"

#include "game/BaseSceneMediator.h"
#include "game/GameSceneView.h"
#include "game/RuntimeMediator.h"
#include "game/RuntimeScene.h"
#include "game/translateSceneParam.h"
#include "mvc/interfaces/IFacade.h"
#include "mvc/interfaces/IMediator.h"
#include "mvc/interfaces/INotification.h"

void TranslateSceneCommand::execute(const Mvc::Interfaces::INotification& notification)
{
    const auto* param = static_cast<const translateSceneParam*>(notification.getBody());
    if (!param)
        return;
    Mvc::Interfaces::IFacade* facade = getFacade();
    // Asked before anything is torn down, so a request for a mediator that is already registered
    // leaves the current scene untouched.
    if (facade->hasMediator(param->mediatorClass))
        return;
    if (param->current)
        delete facade->removeMediator(param->current->getMediatorName());

    RuntimeScene* sceneRecord = RuntimeScene::load(param->sceneClass.c_str());
    GameSceneView* scene = sceneRecord ? sceneRecord->createObject() : nullptr;
    if (!scene)
        return;
    RuntimeMediator* mediatorRecord = RuntimeMediator::load(param->mediatorClass.c_str());
    if (!mediatorRecord || !mediatorRecord->createMediator)
        return;
    // The mediator takes the record's own name, not the requested class name, which is why the
    // name is checked again below.
    Mvc::Interfaces::IMediator* mediator =
        mediatorRecord->createMediator(mediatorRecord->_mediatorName, static_cast<const void*>(scene));
    if (!mediator)
        return;
    // The view would ignore a second mediator of the name and nobody would own this one.
    if (facade->hasMediator(mediator->getMediatorName())) {
        delete mediator;
        return;
    }
    // Set before registration, so the data is already there when registration puts the scene to
    // use.
    if (auto* sceneMediator = dynamic_cast<BaseSceneMediator*>(mediator))
        sceneMediator->setUserData(param->userData);
    facade->registerMediator(mediator);
}
