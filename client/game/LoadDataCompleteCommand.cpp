/*
 * Detaches a loading view from the UI layer of the scene given in the notification body.
 */
#include "game/LoadDataCompleteCommand.h"

#include "2d/LayerColor.h"
#include "game/GameSceneView.h"
#include "game/loadDataCompleteParam.h"
#include "mvc/interfaces/INotification.h"

void LoadDataCompleteCommand::execute(const Mvc::Interfaces::INotification& notification)
{
    const auto* param = static_cast<const loadDataCompleteParam*>(notification.getBody());
    // The parameter, scene, node and layer are all needed; a missing one ends the command quietly.
    if (!param || !param->scene || !param->node || !param->scene->getUILayer())
        return;
    param->scene->getUILayer()->removeChild(param->node, true);
}
