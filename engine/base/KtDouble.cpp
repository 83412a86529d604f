/*
 * Boxes a double as a counted object; clone goes back through create, giving an independent box.
 */
#include "base/KtDouble.h"

#include <new>

#include "base/DataVisitor.h"

namespace kite {

__Double* __Double::create(double value)
{
    return ktCreate(new (std::nothrow) __Double(value));
}

void __Double::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Double* __Double::clone() const
{
    return create(_value);
}

} // namespace kite
