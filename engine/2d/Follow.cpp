/*
 * Scrolls a target node against the movement of a followed node. The init step turns the world
 * rectangle and the screen size into the lowest and highest position the target may take on each
 * axis. Each step then places the target at half the screen minus the followed node's position,
 * clamped to those limits when a boundary is set.
 */
#include "2d/Follow.h"

#include <algorithm>
#include <new>

#include "2d/Node.h"
#include "runtime/Director.h"

namespace kite {

namespace {

// The limits may come in either order.
float clampBetween(float value, float a, float b)
{
    const float lo = std::min(a, b);
    const float hi = std::max(a, b);
    if (value < lo)
        return lo;
    return value < hi ? value : hi;
}

} // namespace

Follow* Follow::create(Node* followedNode, const Rect& rect)
{
    return ktCreate(new (std::nothrow) Follow(),
                    [&](Follow* follow) { return follow->initWithTarget(followedNode, rect); });
}

bool Follow::initWithTarget(Node* followedNode, const Rect& rect)
{
    if (!followedNode)
        return false;
    followedNode->retain();
    _followedNode = followedNode;
    _worldRect = rect;
    _boundarySet = !rect.equals(Rect::ZERO);
    _boundaryFullyCovered = false;

    const Size winSize = Director::getInstance()->getWinSize();
    _fullScreenSize = Vec2(winSize.width, winSize.height);
    _halfScreenSize = _fullScreenSize * 0.5f;

    if (_boundarySet) {
        // The limits are target positions, so they run opposite to the world. A world from x 0 to
        // 2000 on an 800 wide screen gives left -1200 and right 0; a 400 wide world gives left 400
        // and right 0, which cross and become 200 for both.
        _leftBoundary = -((rect.origin.x + rect.size.width) - _fullScreenSize.x);
        _rightBoundary = -rect.origin.x;
        _topBoundary = -rect.origin.y;
        _bottomBoundary = -((rect.origin.y + rect.size.height) - _fullScreenSize.y);
        // A world narrower or shorter than the screen is centred on that axis.
        if (_rightBoundary < _leftBoundary)
            _rightBoundary = _leftBoundary = (_leftBoundary + _rightBoundary) / 2.0f;
        if (_topBoundary < _bottomBoundary)
            _topBoundary = _bottomBoundary = (_topBoundary + _bottomBoundary) / 2.0f;
        if (_topBoundary == _bottomBoundary && _leftBoundary == _rightBoundary)
            _boundaryFullyCovered = true;
    }
    return true;
}

Follow::~Follow()
{
    if (_followedNode)
        _followedNode->release();
}

Follow* Follow::clone() const
{
    return create(_followedNode, _worldRect);
}

Follow* Follow::reverse() const
{
    return clone();
}

void Follow::step(float dt)
{
    (void)dt;
    if (!_target)
        return;
    if (_boundarySet) {
        // Both axes have a single allowed position, so the target is left where it is.
        if (_boundaryFullyCovered)
            return;
        // With half a screen of 400, a node at x 1000 puts the target at -600; a node at x 100
        // asks for 300, which the limits -1200 and 0 cut to 0.
        const Vec2 p = _halfScreenSize - _followedNode->getPosition();
        _target->setPosition(clampBetween(p.x, _leftBoundary, _rightBoundary),
                             clampBetween(p.y, _bottomBoundary, _topBoundary));
    } else {
        _target->setPosition(_halfScreenSize - _followedNode->getPosition());
    }
}

bool Follow::isDone() const
{
    return !_followedNode->isRunning();
}

} // namespace kite
