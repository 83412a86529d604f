/*
 * Tweens a keyed number from one value to another and passes it to the target on each update,
 * provided the target implements ActionTweenDelegate; other targets get nothing.
 */
#include "2d/ActionTween.h"

#include <new>

#include "2d/ActionMaking.h"
#include "2d/Node.h"

namespace kite {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to)
{
    return detail::initAutoreleased(new (std::nothrow) ActionTween(),
                                    [&](ActionTween* a) { return a->initWithDuration(duration, key, from, to); });
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    _key = key;
    _from = from;
    _to = to;
    return true;
}

ActionTween* ActionTween::clone() const
{
    return create(_duration, _key, _from, _to);
}

ActionTween* ActionTween::reverse() const
{
    return create(_duration, _key, _to, _from);
}

void ActionTween::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // update needs this difference, so the action must be started before its first update.
    _delta = _to - _from;
}

// From 10 to 30 at dt 0.25 the value is 30 - 20 * 0.75 = 15.
void ActionTween::update(float dt)
{
    // Counted back from the end, so the last update gives exactly the end value.
    if (auto* delegate = dynamic_cast<ActionTweenDelegate*>(_target))
        delegate->applyTweenValue(_to - _delta * (1.0f - dt), std::string(_key));
}

} // namespace kite
