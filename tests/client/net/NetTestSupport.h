#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppFacade.h"
#include "app/CAppConsts.h"
#include "client/mvc/MvcTestSupport.h"
#include "mvc/patterns/Facade.h"
#include "net/ProtocolUtils.h"

namespace kite::test {

// One "net_recv" as it reached the facade: the tag and a copy of the bytes.
struct NetRecvSeen
{
    std::string tag;
    std::string data;
    uint8_t code = 0;
};

// The application facade for one test, with a mediator that copies every "net_recv" body.
class NetRecvProbe
{
public:
    NetRecvProbe()
    {
        facade = AppFacade::getInstance(AppFacade::APP_FACADE_KEY);
        _mediator = new Mvc::test::TestMediator("net-recv-probe", {CAppConsts::NET_RECV});
        _mediator->onHandle = [this](const Mvc::Interfaces::INotification& notification) {
            const auto* body = static_cast<const ProtocolUtils*>(notification.getBody());
            if (!body)
                return;
            seen.push_back({body->proTag ? body->proTag : "",
                            body->pData ? std::string(body->pData, body->uLen) : std::string(), body->errCode});
        };
        facade->registerMediator(_mediator);
    }
    ~NetRecvProbe()
    {
        delete facade->removeMediator("net-recv-probe");
        delete facade;
    }
    NetRecvProbe(const NetRecvProbe&) = delete;
    NetRecvProbe& operator=(const NetRecvProbe&) = delete;

    // The bodies seen under a tag, in order.
    std::vector<NetRecvSeen> withTag(const std::string& tag) const
    {
        std::vector<NetRecvSeen> found;
        for (const auto& s : seen)
            if (s.tag == tag)
                found.push_back(s);
        return found;
    }

    AppFacade* facade = nullptr;
    std::vector<NetRecvSeen> seen;

private:
    Mvc::test::TestMediator* _mediator = nullptr;
};

inline std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

} // namespace kite::test
