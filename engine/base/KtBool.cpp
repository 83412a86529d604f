/*
 * Boxes a bool as a counted object; clone goes back through create, giving an independent box.
 */
#include "base/KtBool.h"

#include <new>

#include "base/DataVisitor.h"

namespace kite {

__Bool* __Bool::create(bool value)
{
    return ktCreate(new (std::nothrow) __Bool(value));
}

void __Bool::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Bool* __Bool::clone() const
{
    return create(_value);
}

} // namespace kite
