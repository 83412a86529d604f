/*
 * Boxes an int as a counted object; clone goes back through create, giving a new, independent box.
 */
#include "base/KtInteger.h"

#include <new>

#include "base/DataVisitor.h"

namespace kite {

__Integer* __Integer::create(int value)
{
    return ktCreate(new (std::nothrow) __Integer(value));
}

void __Integer::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Integer* __Integer::clone() const
{
    return create(_value);
}

} // namespace kite
