/*
 * Hands an outgoing message to the network manager, doing nothing for a null body.
 */
#include "game/NetSendCommand.h"

#include "game/CAppConsts.h"
#include "mvc/interfaces/INotification.h"
#include "net/NetManager.h"
#include "net/ProtocolUtils.h"

void NetSendCommand::execute(const Mvc::Interfaces::INotification& notification)
{
    const auto* body = static_cast<const ProtocolUtils*>(notification.getBody());
    if (!body)
        return;
    // Raised before the send, so that the hide sent for the reply comes after it.
    sendNotification(CAppConsts::SHOW_WAITING, nullptr, "");
    NetManager::getInstance()->sendMessage(body->proTag, body->pData, true);
}
