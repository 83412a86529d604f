#pragma once

#include <string>

#include "mvc/interfaces/IAggregate.h"

namespace Mvc::Interfaces {

class IProxy;

// Proxies of one multiton key by name.
//
// Ownership: the model never owns proxies. removeProxy hands the proxy back and the caller
// deletes it; a proxy refused because its name is taken stays its caller's.
class IModel
{
public:
    virtual void registerProxy(IProxy* proxy) = 0;
    virtual const IProxy& retrieveProxy(const std::string& proxyName) const = 0;
    virtual IProxy& retrieveProxy(const std::string& proxyName) = 0;
    // The proxy, now the caller's, or null.
    virtual IProxy* removeProxy(const std::string& proxyName) = 0;
    virtual bool hasProxy(const std::string& proxyName) const = 0;
    // Sorted names over the live registry; the caller deletes it.
    virtual IAggregate<std::string>* listProxyNames() const = 0;
    virtual ~IModel() = default;

protected:
    virtual void initializeModel() = 0;
};

} // namespace Mvc::Interfaces
