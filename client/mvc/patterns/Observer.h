#pragma once

#include <stdexcept>

#include "mvc/interfaces/IObserver.h"

namespace Mvc::Patterns {

// Calls method on context. Method is a member function pointer of Context taking a const
// INotification&.
template <class Method, class Context> class Observer : public Interfaces::IObserver
{
public:
    Observer(Method notifyMethod, Context* notifyContext) : _method(notifyMethod), _context(notifyContext) {}

    void notifyObserver(const Interfaces::INotification& notification) const override
    {
        if (!_context)
            throw std::runtime_error("Notify context is null.");
        if (!_method)
            throw std::runtime_error("Notify method is null.");
        // The call may remove this observer (a mediator removing itself): nothing of it is read
        // afterwards.
        Context* context = _context;
        Method method = _method;
        (context->*method)(notification);
    }

    bool compareNotifyContext(const void* object) const override
    {
        return object == static_cast<const void*>(_context);
    }

private:
    Method _method;
    Context* _context;
};

} // namespace Mvc::Patterns
