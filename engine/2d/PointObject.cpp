/*
 * Makes a PointObject from its ratio and offset; the child is set afterwards.
 */
#include "2d/PointObject.h"

#include <new>

namespace kite {

PointObject* PointObject::create(Vec2 ratio, Vec2 offset)
{
    return ktCreate(new (std::nothrow) PointObject(), [&](PointObject* point) {
        point->_ratio = ratio;
        point->_offset = offset;
    });
}

} // namespace kite
