/*
 * Forwards the three plain SDK functions to whichever single object is installed at the time of
 * the call.
 */
#include "lua/ChannelLoginCalls.h"

namespace {
// Nothing here clears this when the object is destroyed, so its owner must install null first.
ChannelLoginCalls* s_installed = nullptr;
} // namespace

void ChannelLoginCalls::install(ChannelLoginCalls* calls)
{
    s_installed = calls;
}

ChannelLoginCalls* ChannelLoginCalls::installed()
{
    return s_installed;
}

void SDKLogin()
{
    if (s_installed)
        s_installed->login();
}

void SDKNeedInfo(const std::string& id, int roleId, const std::string& roleName, int roleLevel, int zoneId,
                 const std::string& zoneName, int balance, int vip, const std::string& partyName)
{
    if (s_installed)
        s_installed->needInfo(id, roleId, roleName, roleLevel, zoneId, zoneName, balance, vip, partyName);
}

void SDKLoginout()
{
    if (s_installed)
        s_installed->logout();
}
