/*
 * Passes network deliveries on to the application: two of them leave as "net_recv" notifications,
 * the third goes directly to the current scene's script.
 */
#include "game/FacadeNetEventHandler.h"

#include <cstdint>

#include "game/AppFacade.h"
#include "game/CAppConsts.h"
#include "game/GameSceneView.h"
#include "mvc/patterns/Facade.h"
#include "net/ProtocolUtils.h"
#include "net/TransMsg.h"

void FacadeNetEventHandler::onConnectionEvent(const TransMsg& body)
{
    if (!Mvc::Patterns::Facade::hasCore(AppFacade::APP_FACADE_KEY))
        return;
    // The whole message becomes the data of the tag "net_event", for which NetRecvCommand has a
    // built-in receiver; the code is 0.
    ProtocolUtils notification("net_event", body.allData(), static_cast<uint32_t>(body.dataSize()), 0);
    AppFacade::getInstance(AppFacade::APP_FACADE_KEY)->sendNotification(CAppConsts::NET_RECV, &notification, "");
}

void FacadeNetEventHandler::onHttpMessage(const ProtocolUtils& body)
{
    AppFacade::getInstance(AppFacade::APP_FACADE_KEY)->sendNotification(CAppConsts::NET_RECV, &body, "");
}

void FacadeNetEventHandler::onOpcodeDelaying(const char* name, unsigned short opcode)
{
    // Only a running application has a scene to tell.
    if (!Mvc::Patterns::Facade::hasCore(AppFacade::APP_FACADE_KEY))
        return;
    GameSceneView* scene = AppFacade::getInstance(AppFacade::APP_FACADE_KEY)->getCurrentGameScene();
    if (!scene)
        return;
    // The script gets the opcode as a single word in a message that lives only for this call.
    TransMsg body;
    body.writeWord(opcode);
    scene->sendScriptEvent(name, &body);
}
