/*
 * Holds one handler pointer for the process; a later install replaces the earlier one.
 */
#include "net/NetEventHandler.h"

namespace {
NetEventHandler* s_installed = nullptr;
} // namespace

void NetEventHandler::install(NetEventHandler* handler)
{
    s_installed = handler;
}

NetEventHandler* NetEventHandler::installed()
{
    return s_installed;
}
