/*
 * Carries one mouse event: a type fixed at construction, with button, scroll and cursor values
 * filled in by setters. Repeated setCursorPosition calls on one object build up its start,
 * previous and current points, returned raw by the InView getters.
 */
#pragma once

#include "base/Event.h"
#include "math/Vec2.h"

namespace kite {

class EventMouse : public Event
{
public:
    enum class MouseEventType
    {
        MOUSE_NONE = 0,
        MOUSE_DOWN = 1,
        MOUSE_UP = 2,
        MOUSE_MOVE = 3,
        MOUSE_SCROLL = 4
    };

    explicit EventMouse(MouseEventType mouseEventCode) : Event(Type::MOUSE), _mouseEventType(mouseEventCode) {}

    MouseEventType getMouseEventType() const { return _mouseEventType; }
    void setScrollData(float scrollX, float scrollY)
    {
        _scrollX = scrollX;
        _scrollY = scrollY;
    }
    float getScrollX() const { return _scrollX; }
    float getScrollY() const { return _scrollY; }
    void setCursorPosition(float x, float y);
    float getCursorX() const { return _x; }
    float getCursorY() const { return _y; }
    void setMouseButton(int button) { _mouseButton = button; }
    int getMouseButton() const { return _mouseButton; }

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getDelta() const;

private:
    MouseEventType _mouseEventType;
    int _mouseButton = -1;
    float _x = 0;
    float _y = 0;
    float _scrollX = 0;
    float _scrollY = 0;
    // Set by the first setCursorPosition and never cleared, so _startPoint keeps that first
    // position.
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    // Still the default-constructed point after a single setCursorPosition; getDelta spans two set
    // positions only from the second call on.
    Vec2 _prevPoint;
};

} // namespace kite
