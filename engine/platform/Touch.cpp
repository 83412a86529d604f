/*
 * Keeps the first, the latest and the one-before-latest position of a touch in view coordinates,
 * and converts them through PlatformHost::toGL on each read in GL coordinates.
 */
#include "platform/Touch.h"

#include "platform/PlatformHost.h"

namespace kite {

void Touch::setTouchInfo(int id, float x, float y)
{
    _id = id;
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    // The first call makes all three points equal, so the first delta is zero.
    if (!_startPointCaptured) {
        _startPoint = _point;
        _prevPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 Touch::getLocation() const
{
    return PlatformHost::toGL(_point);
}

Vec2 Touch::getPreviousLocation() const
{
    return PlatformHost::toGL(_prevPoint);
}

Vec2 Touch::getStartLocation() const
{
    return PlatformHost::toGL(_startPoint);
}

Vec2 Touch::getDelta() const
{
    return getLocation() - getPreviousLocation();
}

} // namespace kite
