#include "game/NetDataProxy.h"

#include "game/CAppConsts.h"

// The initial data is dropped, and the base is given null.
NetDataProxy::NetDataProxy(const std::string& proxyName, const void* data) : Proxy(proxyName, nullptr)
{
    (void)data;
}

// Each call sends at once, even for a null body.
void NetDataProxy::setData(const void* body)
{
    sendNotification(CAppConsts::NET_RECV, body, "");
}
