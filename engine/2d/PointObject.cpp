#include "2d/PointObject.h"

#include <new>

namespace kite {

PointObject* PointObject::create(Vec2 ratio, Vec2 offset)
{
    PointObject* point = new (std::nothrow) PointObject();
    if (!point)
        return nullptr;
    point->_ratio = ratio;
    point->_offset = offset;
    point->autorelease();
    return point;
}

} // namespace kite
