#include "mvc/patterns/Notification.h"

#include <typeinfo>

namespace Mvc::Patterns {

std::string Notification::toString() const
{
    std::string text;
    return toString(text);
}

std::string& Notification::toString(std::string& out) const
{
    // The body is opaque here: only its declared type can be named.
    out = "Notification Name: ";
    out += _name;
    out += "\nBody: ";
    out += typeid(_body).name();
    out += "\nType: ";
    out += _type;
    return out;
}

} // namespace Mvc::Patterns
