/*
 * Tears down the two network singletons, the HTTP manager before the session.
 */
#include "game/ShutdownCommand.h"

#include "net/GameSession.h"
#include "net/NetManager.h"

void ShutdownCommand::execute(const Mvc::Interfaces::INotification& notification)
{
    (void)notification;
    NetManager::destroyInstance();
    GameSession::destroyInstance();
}
