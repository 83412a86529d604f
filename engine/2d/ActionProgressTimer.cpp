/*
 * Moves a progress timer's percentage in a straight line from a start value to an end value.
 * startWithTarget must run before update, since one of the two actions reads its start value
 * there; the other gets both ends at creation. The target's type is checked by a cast on every
 * use.
 */
#include "2d/ActionProgressTimer.h"

#include <new>

#include "2d/ActionMaking.h"
#include "2d/ProgressTimer.h"

namespace kite {

ProgressTo* ProgressTo::create(float duration, float percent)
{
    return detail::initAutoreleased(new (std::nothrow) ProgressTo(),
                                    [&](ProgressTo* a) { return a->initWithDuration(duration, percent); });
}

bool ProgressTo::initWithDuration(float duration, float percent)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _to = percent;
    return true;
}

ProgressTo* ProgressTo::clone() const
{
    return create(_duration, _to);
}

void ProgressTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Read at each start, not at creation, so a rerun continues from wherever the timer then
    // stands.
    if (auto* timer = dynamic_cast<ProgressTimer*>(target))
        _from = timer->getPercentage();
}

void ProgressTo::update(float time)
{
    if (auto* timer = dynamic_cast<ProgressTimer*>(_target))
        timer->setPercentage(_from + (_to - _from) * time);
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage)
{
    return detail::initAutoreleased(new (std::nothrow) ProgressFromTo(), [&](ProgressFromTo* a) {
        return a->initWithDuration(duration, fromPercentage, toPercentage);
    });
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _from = fromPercentage;
    _to = toPercentage;
    return true;
}

ProgressFromTo* ProgressFromTo::clone() const
{
    return create(_duration, _from, _to);
}

ProgressFromTo* ProgressFromTo::reverse() const
{
    return create(_duration, _to, _from);
}

void ProgressFromTo::startWithTarget(Node* target)
{
    // Unlike ProgressTo, the timer's own percentage is not read, so the first update jumps to the
    // given start.
    ActionInterval::startWithTarget(target);
}

void ProgressFromTo::update(float time)
{
    if (auto* timer = dynamic_cast<ProgressTimer*>(_target))
        timer->setPercentage(_from + (_to - _from) * time);
}

} // namespace kite
