#include "game/UIOperatorCommand.h"

#include <string>

#include "2d/LayerColor.h"
#include "2d/Sprite.h"
#include "game/AppFacade.h"
#include "game/BaseMediator.h"
#include "game/BasePanel.h"
#include "game/GameSceneView.h"
#include "game/uiOperatorParam.h"
#include "lua/core/LuaEngine.h"
#include "lua/core/LuaStack.h"
#include "mvc/interfaces/IFacade.h"
#include "mvc/interfaces/IMediator.h"
#include "mvc/interfaces/INotification.h"

using namespace kite;

namespace {

Node* parentFor(GameSceneView* scene, eUIType layer)
{
    switch (layer) {
    case EUI_BKG:
        return scene->getBackground();
    case EUI_TIP:
        return scene->getTipLayer();
    case EUI_GUID:
        return scene->getGuidLayer();
    default:
        return scene->getUILayer();
    }
}

} // namespace

void UIOperatorCommand::execute(const Mvc::Interfaces::INotification& notification)
{
    const auto* param = static_cast<const uiOperatorParam*>(notification.getBody());
    if (!param)
        return;
    // A mediator a close has already deleted is never read: the operation goes without one.
    Mvc::Interfaces::IMediator* mediator = BaseMediator::isLive(param->mediator) ? param->mediator : nullptr;
    auto* panel = mediator ? static_cast<BasePanel*>(const_cast<void*>(mediator->getViewComponent())) : nullptr;
    Mvc::Interfaces::IFacade* facade = getFacade();

    switch (param->op) {
    case UIOP_OPEN: {
        if (!mediator)
            break;
        GameSceneView* scene = AppFacade::getInstance(AppFacade::APP_FACADE_KEY)->getCurrentGameScene();
        Node* parent = scene ? parentFor(scene, param->layer) : nullptr;
        // Asked before the mediator is registered: a panel its init function placed (or whose
        // layout it placed) in a node of the script is refused, and nothing is kept or announced.
        if (panel && parent && !panel->mayOpenOn(parent)) {
            const std::string& name = mediator->getMediatorName();
            if (!facade->hasMediator(name) || &facade->retrieveMediator(name) != mediator)
                delete mediator;
            return;
        }
        facade->registerMediator(mediator);
        if (panel && parent)
            panel->open(parent);
        break;
    }
    case UIOP_CLOSE:
        if (!mediator)
            break;
        if (panel)
            panel->close();
        // Its close hook may have closed it already, or the panel took its mediator with it.
        if (BaseMediator::isLive(mediator))
            delete facade->removeMediator(mediator->getMediatorName());
        mediator = nullptr;
        break;
    case UIOP_HIDE:
        if (panel)
            panel->hide();
        break;
    case UIOP_SHOW:
        if (panel)
            panel->show();
        break;
    case UIOP_ENABLE:
        if (panel)
            panel->enable();
        break;
    case UIOP_DISENABLE:
        if (panel)
            panel->disable();
        break;
    default:
        break;
    }
    // The panel's scripts run inside the operation and may have closed it, deleting the mediator.
    if (mediator && !BaseMediator::isLive(mediator))
        mediator = nullptr;

    if (LuaEngine* engine = LuaEngine::peekInstance()) {
        LuaStack* stack = engine->getLuaStack();
        const std::string name = mediator ? mediator->getMediatorName() : std::string();
        stack->pushInt(static_cast<int>(param->op));
        stack->pushString(name.c_str(), static_cast<int>(name.size()));
        stack->executeGlobalFunction("gFn_on_operate_panel", 2);
    }
}
