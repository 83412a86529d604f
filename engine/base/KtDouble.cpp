#include "base/KtDouble.h"

#include <new>

#include "base/DataVisitor.h"

namespace kite {

__Double* __Double::create(double value)
{
    auto* box = new (std::nothrow) __Double(value);
    if (box)
        box->autorelease();
    return box;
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
