/*
 * Ties what is on screen to the registration of a mediator. Registering records the mediator in
 * the facade and hands its scene's stage to the director; removal and destruction both take the
 * record back. In between, notifications switch the scene's waiting display, and the add and
 * remove calls pass nodes to its UI, tip and guide layers. All of them reach the scene through
 * getScene and do nothing when it is null.
 */
#include "game/BaseSceneMediator.h"

#include <list>

#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "game/AppFacade.h"
#include "game/CAppConsts.h"
#include "game/GameSceneView.h"
#include "mvc/interfaces/INotification.h"
#include "mvc/patterns/StdContainerAggregate.h"
#include "runtime/Director.h"

namespace {
const char kClassName[] = "BaseSceneMediator";
const char kMediatorName[] = "base_scene_mediator";

// The facade when it exists: a dying mediator must not make one.
AppFacade* existingAppFacade()
{
    if (!Mvc::Patterns::Facade::hasCore(AppFacade::APP_FACADE_KEY))
        return nullptr;
    return AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
}
} // namespace

RuntimeMediator BaseSceneMediator::classBaseSceneMediator;

static MEDIATOR_CLASSINIT s_initBaseSceneMediator(&BaseSceneMediator::classBaseSceneMediator, kClassName, kMediatorName,
                                                  &BaseSceneMediator::createMediator, &BaseMediator::classBaseMediator);

Mvc::Interfaces::IMediator* BaseSceneMediator::createMediator(const char* mediatorName, const void* viewComponent)
{
    if (!mediatorName || !*mediatorName)
        return nullptr;
    return new BaseSceneMediator(mediatorName, viewComponent);
}

BaseSceneMediator::BaseSceneMediator(const std::string& mediatorName, const void* viewComponent)
    : BaseMediator(mediatorName, viewComponent)
{
}

BaseSceneMediator::~BaseSceneMediator()
{
    // Deleted while still registered: the facade must not keep pointing here.
    AppFacade* facade = existingAppFacade();
    // Cleared only if it is still this one. When B registers while A is current, the record
    // becomes B, and deleting A afterwards must leave B in place.
    if (facade && facade->getCurrentSceneMediator() == this)
        facade->setCurrentSceneMediator(nullptr);
}

Mvc::Interfaces::IAggregate<std::string>* BaseSceneMediator::listNotificationInterests() const
{
    // Keep in step with handleNotification: a name handled there but not listed here is not
    // delivered.
    return new Mvc::Patterns::StdContainerAggregate<std::list<std::string>>(
        std::list<std::string>{CAppConsts::SHOW_WAITING, CAppConsts::HIDE_WAITING});
}

void BaseSceneMediator::handleNotification(const Mvc::Interfaces::INotification& notification)
{
    // Null once viewComponentGone has made this mediator forget its scene; a late notification is
    // then ignored.
    GameSceneView* scene = getScene();
    if (!scene)
        return;
    if (notification.getName() == CAppConsts::SHOW_WAITING)
        scene->showWaiting(true);
    else if (notification.getName() == CAppConsts::HIDE_WAITING)
        scene->showWaiting(false);
}

void BaseSceneMediator::onRegister()
{
    // Comes before the stage test, so a mediator without a scene or stage still becomes the
    // current one.
    AppFacade::getInstance(AppFacade::APP_FACADE_KEY)->setCurrentSceneMediator(this);
    GameSceneView* scene = getScene();
    kite::Scene* stage = scene ? scene->getStage() : nullptr;
    if (!stage)
        return;
    kite::Director* director = kite::Director::getInstance();
    // Replacing needs a scene that already runs, so the first one has to start the director
    // instead.
    if (director->getRunningScene())
        director->replaceScene(stage);
    else
        director->runWithScene(stage);
}

void BaseSceneMediator::onRemove()
{
    AppFacade* facade = existingAppFacade();
    if (facade && facade->getCurrentSceneMediator() == this)
        facade->setCurrentSceneMediator(nullptr);
}

RuntimeMediator* BaseSceneMediator::getRuntimeMediator() const
{
    return &classBaseSceneMediator;
}

GameSceneView* BaseSceneMediator::getScene() const
{
    // A cast from void* adjusts no address, so the constructor must have been given a
    // GameSceneView*. A pointer to another base of the same object could be misread here.
    return static_cast<GameSceneView*>(const_cast<void*>(getViewComponent()));
}

namespace {
// Either pointer may be null, which lets the callers below pass on a missing scene or layer
// without a test of their own.
void addTo(kite::Node* layer, kite::Node* node)
{
    if (layer && node)
        layer->addChild(node);
}
void removeFrom(kite::Node* layer, kite::Node* node)
{
    if (layer && node)
        layer->removeChild(node, true);
}
} // namespace

void BaseSceneMediator::addWidget(kite::Node* node)
{
    addTo(getScene() ? getScene()->getUILayer() : nullptr, node);
}

void BaseSceneMediator::removeWidget(kite::Node* node)
{
    removeFrom(getScene() ? getScene()->getUILayer() : nullptr, node);
}

void BaseSceneMediator::addTips(kite::Node* node)
{
    addTo(getScene() ? getScene()->getTipLayer() : nullptr, node);
}

void BaseSceneMediator::removeTips(kite::Node* node)
{
    removeFrom(getScene() ? getScene()->getTipLayer() : nullptr, node);
}

void BaseSceneMediator::addGuide(kite::Node* node)
{
    addTo(getScene() ? getScene()->getGuidLayer() : nullptr, node);
}

void BaseSceneMediator::removeGuide(kite::Node* node)
{
    removeFrom(getScene() ? getScene()->getGuidLayer() : nullptr, node);
}
