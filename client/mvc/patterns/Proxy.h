#pragma once

#include <string>

#include "mvc/interfaces/IProxy.h"
#include "mvc/patterns/Notifier.h"

namespace Mvc::Patterns {

// The base of proxies: a name and data it does not own.
class Proxy : public Notifier, public virtual Interfaces::IProxy
{
public:
    explicit Proxy(const std::string& proxyName, const void* data = nullptr) : _proxyName(proxyName), _data(data) {}
    ~Proxy() override = default;

    const std::string& getProxyName() const override { return _proxyName; }
    void setData(const void* data) override { _data = data; }
    const void* getData() const override { return _data; }
    void onRegister() override {}
    void onRemove() override {}

protected:
    std::string _proxyName;
    const void* _data;
};

} // namespace Mvc::Patterns
