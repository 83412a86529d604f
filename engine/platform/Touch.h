#pragma once

#include "base/Ref.h"
#include "math/Vec2.h"

namespace kite {

// One finger on the screen; positions are design-resolution view coordinates (y down).
class Touch : public Ref
{
public:
    // How a layer listens for touches: every batch in one call, or each touch on its own.
    enum class DispatchMode
    {
        ALL_AT_ONCE = 0,
        ONE_BY_ONE = 1
    };

    Touch() = default;

    void setTouchInfo(int id, float x, float y);
    int getID() const { return _id; }

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }
    // The same points in GL coordinates (y up).
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getDelta() const;

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

} // namespace kite
