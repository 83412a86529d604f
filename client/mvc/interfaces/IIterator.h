#pragma once

namespace Mvc::Interfaces {

// Walks a list handed out by a core: moveNext, and while it answers true, getCurrent.
template <class T> class IIterator
{
public:
    virtual T getCurrent() const = 0;
    virtual T operator*() const = 0;
    virtual bool moveNext() = 0;
    // The next moveNext starts again at the first element.
    virtual void reset() = 0;
    virtual ~IIterator() = default;
};

} // namespace Mvc::Interfaces
