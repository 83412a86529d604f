#pragma once

#include "mvc/interfaces/IIterator.h"

namespace Mvc::Interfaces {

// A list handed out by a core. The caller deletes it, and every iterator it asked for.
template <class T> class IAggregate
{
public:
    // A new iterator over the list, owned by the caller.
    virtual IIterator<T>* getIterator() const = 0;
    // Points an iterator of this aggregate's kind at the list and resets it.
    virtual void setIterator(IIterator<T>& iterator) const = 0;
    virtual ~IAggregate() = default;
};

} // namespace Mvc::Interfaces
