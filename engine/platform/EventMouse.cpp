/*
 * Stores cursor positions unconverted; the location getters pass them through PlatformHost::toGL
 * on each call.
 */
#include "platform/EventMouse.h"

#include "platform/PlatformHost.h"

namespace kite {

void EventMouse::setCursorPosition(float x, float y)
{
    _x = x;
    _y = y;
    // Must come before _point changes: after calls with (10, 10) and (14, 10), _prevPoint is (10,
    // 10) and _point (14, 10).
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 EventMouse::getLocation() const
{
    return PlatformHost::toGL(_point);
}

Vec2 EventMouse::getPreviousLocation() const
{
    return PlatformHost::toGL(_prevPoint);
}

Vec2 EventMouse::getStartLocation() const
{
    return PlatformHost::toGL(_startPoint);
}

Vec2 EventMouse::getDelta() const
{
    return getLocation() - getPreviousLocation();
}

} // namespace kite
