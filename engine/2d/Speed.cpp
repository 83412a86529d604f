#include "2d/Speed.h"

#include <cmath>
#include <new>

#include "base/Refusal.h"

namespace kite {

namespace {

// NaN never lets the inner action finish; an infinite speed turns a step of 0 into NaN. Below
// zero the inner action's clock runs back from its start: it never moves nor ends.
bool refuseSpeed(const char* call, float speed)
{
    if (!std::isfinite(speed)) {
        refuseCall(call, "the speed is not a finite number");
        return true;
    }
    if (speed < 0.0f) {
        refuseCall(call, "the speed is below 0");
        return true;
    }
    return false;
}

} // namespace

Speed* Speed::create(ActionInterval* action, float speed)
{
    return ktCreate(new (std::nothrow) Speed(), [&](Speed* result) { return result->initWithAction(action, speed); });
}

bool Speed::initWithAction(ActionInterval* action, float speed)
{
    if (!action || refuseSpeed("Speed::create", speed))
        return false;
    setInnerAction(action);
    _speed = speed;
    return true;
}

void Speed::setInnerAction(ActionInterval* action)
{
    if (!refuseSwapWhileRunning("Speed::setInnerAction"))
        swapInner(_innerAction, action);
}

Speed::~Speed()
{
    if (_innerAction)
        _innerAction->release();
}

Speed* Speed::clone() const
{
    return create(_innerAction->clone(), _speed);
}

Speed* Speed::reverse() const
{
    return create(_innerAction->reverse(), _speed);
}

void Speed::setSpeed(float speed)
{
    if (!refuseSpeed("Speed::setSpeed", speed))
        _speed = speed;
}

bool Speed::isDone() const
{
    return _innerAction->isDone();
}

void Speed::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Speed::stop()
{
    _innerAction->stop();
    Action::stop();
}

void Speed::step(float dt)
{
    stepPart(_innerAction, dt * _speed);
}

} // namespace kite
