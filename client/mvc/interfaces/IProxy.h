/*
 * A named holder of an untyped data pointer that can send notifications and is told when it is
 * registered and removed.
 */
#pragma once

#include <string>

#include "mvc/interfaces/INotifier.h"

namespace Mvc::Interfaces {

class IProxy : public virtual INotifier
{
public:
    ~IProxy() override = default;
    virtual const std::string& getProxyName() const = 0;
    virtual void setData(const void* data) = 0;
    virtual const void* getData() const = 0;
    virtual void onRegister() = 0;
    virtual void onRemove() = 0;
};

} // namespace Mvc::Interfaces
