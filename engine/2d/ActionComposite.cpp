#include "2d/ActionComposite.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "2d/ActionMaking.h"
#include "2d/Node.h"
#include "base/Log.h"

namespace kite {

namespace {

// Folds a list into nested pairs from the left; one action is paired with an ExtraAction.
template <typename T> T* foldList(const char* name, FiniteTimeAction* first, va_list args)
{
    if (!first) {
        log("%s: refused an empty list of actions", name);
        return nullptr;
    }
    FiniteTimeAction* now = first;
    FiniteTimeAction* next = va_arg(args, FiniteTimeAction*);
    if (!next)
        return T::createWithTwoActions(first, ExtraAction::create());
    while (next) {
        now = T::createWithTwoActions(now, next);
        if (!now)
            return nullptr;
        next = va_arg(args, FiniteTimeAction*);
    }
    return static_cast<T*>(now);
}

template <typename T> T* foldVector(const char* name, const Vector<FiniteTimeAction*>& actions)
{
    if (actions.empty()) {
        log("%s: refused an empty list of actions", name);
        return nullptr;
    }
    if (actions.size() == 1)
        return T::createWithTwoActions(actions.at(0), ExtraAction::create());
    FiniteTimeAction* now = actions.at(0);
    for (ssize_t i = 1; i < actions.size(); ++i) {
        now = T::createWithTwoActions(now, actions.at(i));
        if (!now)
            return nullptr;
    }
    return static_cast<T*>(now);
}

// An instant action acts on every update it is given, and a holder of no length gives it two in a
// run (0, then 1). A sequence with nothing after it gives it one a run.
FiniteTimeAction* actingOnce(FiniteTimeAction* action)
{
    if (!dynamic_cast<ActionInstant*>(action))
        return action;
    Sequence* once = Sequence::createWithTwoActions(action, ExtraAction::create());
    return once ? once : action;
}

bool refuseNullPair(const char* name, FiniteTimeAction* one, FiniteTimeAction* two)
{
    if (one && two)
        return false;
    log("%s: refused a null action", name);
    return true;
}

} // namespace

// ---- Sequence -----------------------------------------------------------------

Sequence* Sequence::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    Sequence* sequence = createWithVariableList(action1, args);
    va_end(args);
    return sequence;
}

Sequence* Sequence::createWithVariableList(FiniteTimeAction* action1, va_list args)
{
    return foldList<Sequence>("Sequence", action1, args);
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& arrayOfActions)
{
    return foldVector<Sequence>("Sequence", arrayOfActions);
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo)
{
    return detail::initAutoreleased(new (std::nothrow) Sequence(),
                                    [&](Sequence* s) { return s->initWithTwoActions(actionOne, actionTwo); });
}

bool Sequence::initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo)
{
    if (refuseNullPair("Sequence", actionOne, actionTwo))
        return false;
    if (!initWithDuration(actionOne->getDuration() + actionTwo->getDuration()))
        return false;
    ktRetainAssign(_actions[0], actionOne);
    ktRetainAssign(_actions[1], actionTwo);
    return true;
}

Sequence::~Sequence()
{
    if (_actions[0])
        _actions[0]->release();
    if (_actions[1])
        _actions[1]->release();
}

Sequence* Sequence::clone() const
{
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const
{
    return createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse());
}

void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    const float first = _actions[0]->getDuration();
    _endless = std::isinf(first + _actions[1]->getDuration());
    // Endless, a finite first child takes no share of the progress and an endless one all of it.
    _split = !_endless ? first / _duration : (std::isinf(first) ? 1.0f : 0.0f);
    _last = -1;
}

void Sequence::step(float dt)
{
    if (!_endless) {
        ActionInterval::step(dt);
        return;
    }
    advanceClock(dt);
    const unsigned run = getRun();
    if (_last == -1) {
        _last = 0;
        _actions[0]->startWithTarget(_target);
    } else if (_last == 1 && _actions[1]->isDone()) {
        return;
    }
    stepPart(_actions[_last], dt);
    // A step may stop this sequence (a CallFunc stopping its node's actions).
    if (getRun() != run || _last == 1 || !_target || !_actions[0]->isDone())
        return;
    // The first child ended: the second starts and takes the time the first ran past its end.
    float excess = 0.0f;
    if (auto* interval = dynamic_cast<ActionInterval*>(_actions[0]))
        excess = interval->getElapsed() - interval->getDuration();
    _actions[0]->stop();
    _last = 1;
    _actions[1]->startWithTarget(_target);
    stepPart(_actions[1], 0.0f);
    if (excess > 0.0f && _target && getRun() == run)
        stepPart(_actions[1], excess);
}

void Sequence::stop()
{
    if (_last != -1)
        _actions[_last]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t)
{
    const unsigned run = getRun();
    int found = 0;
    float newT = 0.0f;
    if (t < _split) {
        newT = _split != 0.0f ? t / _split : 1.0f;
    } else {
        found = 1;
        newT = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
    }

    // A child's update may stop this sequence: the other child is then left as it is.
    if (found == 1) {
        if (_last == -1) {
            // The first child was skipped over: it still reaches its end once.
            _actions[0]->startWithTarget(_target);
            updatePart(_actions[0], 1.0f);
            if (getRun() != run)
                return;
            _actions[0]->stop();
        } else if (_last == 0) {
            updatePart(_actions[0], 1.0f);
            if (getRun() != run)
                return;
            _actions[0]->stop();
        }
    } else if (_last == 1) {
        // Progress went backwards across the split.
        updatePart(_actions[1], 0.0f);
        if (getRun() != run)
            return;
        _actions[1]->stop();
    }

    // An instant child that already ran must not run again.
    if (found == _last && _actions[found]->isDone())
        return;
    if (found != _last)
        _actions[found]->startWithTarget(_target);
    updatePart(_actions[found], newT);
    if (getRun() == run)
        _last = found;
}

// ---- Spawn --------------------------------------------------------------------

Spawn* Spawn::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    Spawn* spawn = createWithVariableList(action1, args);
    va_end(args);
    return spawn;
}

Spawn* Spawn::createWithVariableList(FiniteTimeAction* action1, va_list args)
{
    return foldList<Spawn>("Spawn", action1, args);
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& arrayOfActions)
{
    return foldVector<Spawn>("Spawn", arrayOfActions);
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2)
{
    return detail::initAutoreleased(new (std::nothrow) Spawn(),
                                    [&](Spawn* s) { return s->initWithTwoActions(action1, action2); });
}

bool Spawn::initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2)
{
    if (refuseNullPair("Spawn", action1, action2))
        return false;
    const float d1 = action1->getDuration();
    const float d2 = action2->getDuration();
    if (!initWithDuration(std::max(d1, d2)))
        return false;
    ktRetainAssign(_one, action1);
    ktRetainAssign(_two, action2);
    // The shorter child waits out the rest, so both last the Spawn's duration.
    if (d1 > d2)
        ktRetainAssign(
            _two, static_cast<FiniteTimeAction*>(Sequence::createWithTwoActions(action2, DelayTime::create(d1 - d2))));
    else if (d1 < d2)
        ktRetainAssign(
            _one, static_cast<FiniteTimeAction*>(Sequence::createWithTwoActions(action1, DelayTime::create(d2 - d1))));
    // Left unpadded, an instant child means a spawn of no length.
    ktRetainAssign(_one, actingOnce(_one));
    ktRetainAssign(_two, actingOnce(_two));
    return true;
}

Spawn::~Spawn()
{
    if (_one)
        _one->release();
    if (_two)
        _two->release();
}

Spawn* Spawn::clone() const
{
    return createWithTwoActions(_one->clone(), _two->clone());
}

Spawn* Spawn::reverse() const
{
    return createWithTwoActions(_one->reverse(), _two->reverse());
}

void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _endless = std::isinf(_one->getDuration()) || std::isinf(_two->getDuration());
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::step(float dt)
{
    if (!_endless) {
        ActionInterval::step(dt);
        return;
    }
    advanceClock(dt);
    const unsigned run = getRun();
    stepPart(_one, dt);
    if (_target && getRun() == run)
        stepPart(_two, dt);
}

void Spawn::stop()
{
    _one->stop();
    _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    const unsigned run = getRun();
    if (_one)
        updatePart(_one, t);
    // The first child may have stopped this spawn.
    if (_two && getRun() == run)
        updatePart(_two, t);
}

// ---- Repeat -------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times)
{
    return detail::initAutoreleased(new (std::nothrow) Repeat(),
                                    [&](Repeat* r) { return r->initWithAction(action, times); });
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times)
{
    // Null also arrives from reverse() of an action that has no reverse.
    if (!action)
        return false;
    // No repetition lasts nothing, even of an endless action.
    if (!initWithDuration(times > 0 ? action->getDuration() * static_cast<float>(times) : 0.0f))
        return false;
    _times = times;
    setInnerAction(action);
    _total = 0;
    return true;
}

void Repeat::setInnerAction(FiniteTimeAction* action)
{
    if (refuseSwapWhileRunning("Repeat::setInnerAction"))
        return;
    _actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    swapInner(_innerAction, action);
}

Repeat::~Repeat()
{
    if (_innerAction)
        _innerAction->release();
}

Repeat* Repeat::clone() const
{
    return create(_innerAction->clone(), _times);
}

Repeat* Repeat::reverse() const
{
    return create(_innerAction->reverse(), _times);
}

void Repeat::startWithTarget(Node* target)
{
    _total = 0;
    _endless = _times > 0 && std::isinf(_innerAction->getDuration());
    // Endless, the first repetition is all of the progress.
    _nextDt = _endless ? 1.0f : repetitionEnd(1);
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

float Repeat::repetitionEnd(unsigned int repetition) const
{
    // The last one ends where the progress does: its share times the count may round a step to
    // either side of 1, which would add a repetition or never end the last.
    if (repetition >= _times)
        return 1.0f;
    return _innerAction->getDuration() / _duration * static_cast<float>(repetition);
}

void Repeat::step(float dt)
{
    if (!_endless) {
        ActionInterval::step(dt);
        return;
    }
    advanceClock(dt);
    stepPart(_innerAction, dt);
}

void Repeat::stop()
{
    _innerAction->stop();
    ActionInterval::stop();
}

bool Repeat::endRepetition(unsigned run)
{
    updatePart(_innerAction, 1.0f);
    // Stopped by its own repetition (a callback stopping its node's actions): no more of them.
    if (getRun() != run)
        return false;
    ++_total;
    _innerAction->stop();
    _innerAction->startWithTarget(_target);
    _nextDt = repetitionEnd(_total + 1);
    return true;
}

void Repeat::update(float dt)
{
    if (_endless) {
        updatePart(_innerAction, dt);
        return;
    }
    // No repetition applies the inner action at all, whatever its first moment does. Once all
    // are done nothing more is applied, though an ease around may take the progress past 1 and back.
    if (_total == _times)
        return;
    const unsigned run = getRun();
    if (_actionInstant) {
        // Applied at the end of each repetition, the last one at the end: times in all.
        while (_total < _times && (dt > _nextDt || dt >= 1.0f)) {
            if (!endRepetition(run))
                return;
        }
        return;
    }
    if (dt >= _nextDt) {
        // Every repetition but the last ends at its boundary, and starts the next one. A step that
        // lands on a boundary ends that repetition: what the inner action would be given otherwise
        // is its share of the whole repeat, which takes a sequence back across its split.
        while (_total + 1 < _times && (dt >= _nextDt || dt >= 1.0f)) {
            if (!endRepetition(run))
                return;
        }
        if (dt >= 1.0f) {
            // The last one ends at its end state, once, and is not started again.
            _total = _times;
            updatePart(_innerAction, 1.0f);
            if (getRun() == run)
                _innerAction->stop();
            return;
        }
        // The distance past the start of the current repetition, in units of the whole repeat's
        // progress as the first step after a boundary has always had it; never below 0, where
        // rounding would take a sequence back across its start.
        const float share = _innerAction->getDuration() / _duration;
        updatePart(_innerAction, std::max(dt - (_nextDt - share), 0.0f));
        return;
    }
    // Within the current repetition. Rounding may put the progress times the count a step past
    // the boundary not yet reached, or short of the one just passed: neither moves the repetition.
    const float times = static_cast<float>(_times);
    float local = dt < 0.0f ? fmodf(dt * times, 1.0f) : dt * times - static_cast<float>(_total);
    if (local > 1.0f)
        local = 1.0f;
    else if (local < 0.0f && _total > 0)
        local = 0.0f;
    updatePart(_innerAction, local);
}

bool Repeat::isDone() const
{
    return _total == _times;
}

// ---- RepeatForever ------------------------------------------------------------

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    return detail::initAutoreleased(new (std::nothrow) RepeatForever(),
                                    [&](RepeatForever* r) { return r->initWithAction(action); });
}

bool RepeatForever::initWithAction(ActionInterval* action)
{
    if (!action)
        return false;
    setInnerAction(action);
    return true;
}

void RepeatForever::setInnerAction(ActionInterval* action)
{
    if (!refuseSwapWhileRunning("RepeatForever::setInnerAction"))
        swapInner(_innerAction, action);
}

RepeatForever::~RepeatForever()
{
    if (_innerAction)
        _innerAction->release();
}

RepeatForever* RepeatForever::clone() const
{
    return create(_innerAction->clone());
}

RepeatForever* RepeatForever::reverse() const
{
    return create(_innerAction->reverse());
}

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt)
{
    const unsigned run = getRun();
    stepPart(_innerAction, dt);
    // The round may have stopped this action (a callback stopping its node's actions).
    if (getRun() != run || !_innerAction->isDone())
        return;
    const float duration = _innerAction->getDuration();
    float excess = _innerAction->getElapsed() - duration;
    if (excess > duration)
        excess = fmodf(excess, duration);
    _innerAction->startWithTarget(_target);
    // The first step of a start only starts the clock; the second carries the excess.
    stepPart(_innerAction, 0.0f);
    if (getRun() == run)
        stepPart(_innerAction, excess);
}

// ---- DelayTime ----------------------------------------------------------------

DelayTime* DelayTime::create(float d)
{
    return detail::initAutoreleased(new (std::nothrow) DelayTime(),
                                    [&](DelayTime* a) { return a->initWithDuration(d); });
}

DelayTime* DelayTime::clone() const
{
    return create(_duration);
}

DelayTime* DelayTime::reverse() const
{
    return create(_duration);
}

// ---- ReverseTime --------------------------------------------------------------

ReverseTime* ReverseTime::create(FiniteTimeAction* action)
{
    if (!action)
        return nullptr;
    return detail::initAutoreleased(new (std::nothrow) ReverseTime(),
                                    [&](ReverseTime* a) { return a->initWithAction(action->clone()); });
}

bool ReverseTime::initWithAction(FiniteTimeAction* action)
{
    if (!action)
        return false;
    if (!initWithDuration(action->getDuration()))
        return false;
    ktRetainAssign(_other, actingOnce(action));
    return true;
}

ReverseTime::~ReverseTime()
{
    if (_other)
        _other->release();
}

ReverseTime* ReverseTime::clone() const
{
    return detail::initAutoreleased(new (std::nothrow) ReverseTime(),
                                    [&](ReverseTime* a) { return a->initWithAction(_other->clone()); });
}

ActionInterval* ReverseTime::reverse() const
{
    // What undoes a backward run is the forward run.
    FiniteTimeAction* forward = _other->clone();
    if (auto* interval = dynamic_cast<ActionInterval*>(forward))
        return interval;
    // An instant action still has to come back as an interval one.
    return Sequence::createWithTwoActions(forward, ExtraAction::create());
}

void ReverseTime::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _other->startWithTarget(target);
}

void ReverseTime::stop()
{
    _other->stop();
    ActionInterval::stop();
}

void ReverseTime::update(float time)
{
    if (_other)
        updatePart(_other, 1.0f - time);
}

// ---- TargetedAction -----------------------------------------------------------

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action)
{
    return detail::initAutoreleased(new (std::nothrow) TargetedAction(),
                                    [&](TargetedAction* a) { return a->initWithTarget(target, action); });
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action)
{
    if (!action)
        return false;
    if (!initWithDuration(action->getDuration()))
        return false;
    setForcedTarget(target);
    ktRetainAssign(_action, actingOnce(action));
    return true;
}

TargetedAction::~TargetedAction()
{
    if (_runningOn)
        _runningOn->release();
    if (_forcedTarget)
        _forcedTarget->release();
    if (_action)
        _action->release();
}

void TargetedAction::setForcedTarget(Node* forcedTarget)
{
    ktRetainAssign(_forcedTarget, forcedTarget);
}

TargetedAction* TargetedAction::clone() const
{
    return create(_forcedTarget, _action->clone());
}

TargetedAction* TargetedAction::reverse() const
{
    return create(_forcedTarget, _action->reverse());
}

void TargetedAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _endless = std::isinf(_action->getDuration());
    ktRetainAssign(_runningOn, _forcedTarget);
    _action->startWithTarget(_forcedTarget);
}

void TargetedAction::step(float dt)
{
    if (!_endless) {
        ActionInterval::step(dt);
        return;
    }
    advanceClock(dt);
    stepPart(_action, dt);
}

void TargetedAction::stop()
{
    _action->stop();
    // The run is over: its node may go, once whatever is on the stack is done with it.
    if (_runningOn) {
        _runningOn->autorelease();
        _runningOn = nullptr;
    }
}

void TargetedAction::update(float time)
{
    updatePart(_action, time);
}

} // namespace kite
