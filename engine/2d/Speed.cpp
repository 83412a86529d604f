#include "2d/Speed.h"

#include <new>

namespace kite {

Speed* Speed::create(ActionInterval* action, float speed)
{
    return ktCreate(new (std::nothrow) Speed(), [&](Speed* result) { return result->initWithAction(action, speed); });
}

bool Speed::initWithAction(ActionInterval* action, float speed)
{
    if (!action)
        return false;
    setInnerAction(action);
    _speed = speed;
    return true;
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
    _innerAction->step(dt * _speed);
}

} // namespace kite
