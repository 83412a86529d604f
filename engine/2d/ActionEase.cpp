/*
 * Bends the timing of an inner interval action: each frame the wrapper's own progress goes through
 * a curve from tweenfunc, and updatePart hands the result to the inner action. Three macros write
 * out create, clone, reverse and update for the eases with a rate, with a period and without a
 * parameter; the Bezier ease is written by hand because it carries four values. Creation runs
 * through initWithAction, which takes over the inner action's duration and keeps the action.
 * Starting, updating and stopping all rely on that having succeeded.
 */
#include "2d/ActionEase.h"

#include <new>

#include "2d/ActionMaking.h"
#include "2d/TweenFunction.h"

namespace kite {

// ---- bases --------------------------------------------------------------------

bool ActionEase::initWithAction(ActionInterval* action)
{
    // Clone and reverse pass the result of _inner->clone() or _inner->reverse() straight to
    // create, so an inner action that gives null for either ends up here, and no ease is made
    // around nothing.
    if (!action)
        return false;
    // The wrapper's progress has to span the inner action's time: around a 2 second move it stands
    // at 0.5 after 1 second, and only then does the curve change it. The duration is read once, so
    // a later change to the inner action's duration is not followed.
    if (!initWithDuration(action->getDuration()))
        return false;
    // Retained last, when nothing can fail any more: a refused init leaves a new object's _inner
    // null, and the destructor has nothing to release.
    ktRetainAssign(_inner, action);
    return true;
}

ActionEase::~ActionEase()
{
    // Needed for an ease whose init was refused, which is destroyed with _inner still null. Start,
    // stop and update have no such check, so they must not be called on one.
    if (_inner)
        _inner->release();
}

// The pointer is lent: the ease keeps its own reference, and a caller who needs the action for
// longer than the ease lives must retain it.
ActionInterval* ActionEase::getInnerAction()
{
    return _inner;
}

void ActionEase::startWithTarget(Node* target)
{
    // The base goes first because it sets _target, which the next line passes on. Wrapper and
    // inner action then run on the same node, and the inner action is started before the first
    // update reaches it.
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(_target);
}

void ActionEase::stop()
{
    // The opposite order of startWithTarget: the inner action ends while the wrapper's own run
    // state is still in place.
    _inner->stop();
    ActionInterval::stop();
}

// The case without a curve: a progress of 0.25 arrives as 0.25. The concrete eases override this
// and put their curve in front of the same updatePart call.
void ActionEase::update(float time)
{
    updatePart(_inner, time);
}

bool EaseRateAction::initWithAction(ActionInterval* action, float rate)
{
    // Qualified because this two-argument overload hides the one in ActionEase, which has to
    // accept and retain the action before the rate matters.
    if (!ActionEase::initWithAction(action))
        return false;
    // Stored without a range check. The reverse of an EaseIn or EaseOut takes 1 / _rate, so those
    // two need a nonzero rate.
    _rate = rate;
    return true;
}

bool EaseElastic::initWithAction(ActionInterval* action, float period)
{
    if (!ActionEase::initWithAction(action))
        return false;
    // Replaces the field's initial value, also when the caller left the period out and the default
    // argument of create came in.
    _period = period;
    return true;
}

// ---- rate eases ---------------------------------------------------------------

#define KITE_DEFINE_EASE_WITH_RATE(Name, curve, reversedRate)                                                          \
    Name* Name::create(ActionInterval* action, float rate)                                                             \
    {                                                                                                                  \
        return detail::initAutoreleased(new (std::nothrow) Name(),                                                     \
                                        [&](Name* a) { return a->initWithAction(action, rate); });                     \
    }                                                                                                                  \
    Name* Name::clone() const                                                                                          \
    {                                                                                                                  \
        return create(_inner->clone(), _rate);                                                                         \
    }                                                                                                                  \
    ActionEase* Name::reverse() const                                                                                  \
    {                                                                                                                  \
        return create(_inner->reverse(), reversedRate);                                                                \
    }                                                                                                                  \
    void Name::update(float time)                                                                                      \
    {                                                                                                                  \
        updatePart(_inner, tweenfunc::curve(time, _rate));                                                             \
    }

// The last argument is the rate that reverse() hands to the new ease, worked out from the
// original's _rate. An EaseIn of rate 2 turns 0.5 into 0.25; its reverse gets rate 0.5 and turns
// 0.5 into about 0.71, and reversing once more brings back rate 2.
KITE_DEFINE_EASE_WITH_RATE(EaseIn, easeIn, 1.0f / _rate)
KITE_DEFINE_EASE_WITH_RATE(EaseOut, easeOut, 1.0f / _rate)
KITE_DEFINE_EASE_WITH_RATE(EaseInOut, easeInOut, _rate)

// ---- elastic eases ------------------------------------------------------------

#define KITE_DEFINE_EASE_WITH_PERIOD(Name, curve, Reverse)                                                             \
    Name* Name::create(ActionInterval* action, float period)                                                           \
    {                                                                                                                  \
        return detail::initAutoreleased(new (std::nothrow) Name(),                                                     \
                                        [&](Name* a) { return a->initWithAction(action, period); });                   \
    }                                                                                                                  \
    Name* Name::clone() const                                                                                          \
    {                                                                                                                  \
        return create(_inner->clone(), _period);                                                                       \
    }                                                                                                                  \
    ActionEase* Name::reverse() const                                                                                  \
    {                                                                                                                  \
        return Reverse::create(_inner->reverse(), _period);                                                            \
    }                                                                                                                  \
    void Name::update(float time)                                                                                      \
    {                                                                                                                  \
        updatePart(_inner, tweenfunc::curve(time, _period));                                                           \
    }

KITE_DEFINE_EASE_WITH_PERIOD(EaseElasticIn, elasticEaseIn, EaseElasticOut)
KITE_DEFINE_EASE_WITH_PERIOD(EaseElasticOut, elasticEaseOut, EaseElasticIn)
KITE_DEFINE_EASE_WITH_PERIOD(EaseElasticInOut, elasticEaseInOut, EaseElasticInOut)

// ---- plain eases --------------------------------------------------------------

#define KITE_DEFINE_EASE(Name, curve, Reverse)                                                                         \
    Name* Name::create(ActionInterval* action)                                                                         \
    {                                                                                                                  \
        return detail::initAutoreleased(new (std::nothrow) Name(),                                                     \
                                        [&](Name* a) { return a->initWithAction(action); });                           \
    }                                                                                                                  \
    Name* Name::clone() const                                                                                          \
    {                                                                                                                  \
        return create(_inner->clone());                                                                                \
    }                                                                                                                  \
    ActionEase* Name::reverse() const                                                                                  \
    {                                                                                                                  \
        return Reverse::create(_inner->reverse());                                                                     \
    }                                                                                                                  \
    void Name::update(float time)                                                                                      \
    {                                                                                                                  \
        updatePart(_inner, tweenfunc::curve(time));                                                                    \
    }

KITE_DEFINE_EASE(EaseExponentialIn, expoEaseIn, EaseExponentialOut)
KITE_DEFINE_EASE(EaseExponentialOut, expoEaseOut, EaseExponentialIn)
KITE_DEFINE_EASE(EaseExponentialInOut, expoEaseInOut, EaseExponentialInOut)
KITE_DEFINE_EASE(EaseSineIn, sineEaseIn, EaseSineOut)
KITE_DEFINE_EASE(EaseSineOut, sineEaseOut, EaseSineIn)
KITE_DEFINE_EASE(EaseSineInOut, sineEaseInOut, EaseSineInOut)
KITE_DEFINE_EASE(EaseBounceIn, bounceEaseIn, EaseBounceOut)
KITE_DEFINE_EASE(EaseBounceOut, bounceEaseOut, EaseBounceIn)
KITE_DEFINE_EASE(EaseBounceInOut, bounceEaseInOut, EaseBounceInOut)
KITE_DEFINE_EASE(EaseBackIn, backEaseIn, EaseBackOut)
KITE_DEFINE_EASE(EaseBackOut, backEaseOut, EaseBackIn)
KITE_DEFINE_EASE(EaseBackInOut, backEaseInOut, EaseBackInOut)
KITE_DEFINE_EASE(EaseQuadraticActionIn, quadraticIn, EaseQuadraticActionIn)
KITE_DEFINE_EASE(EaseQuadraticActionOut, quadraticOut, EaseQuadraticActionOut)
KITE_DEFINE_EASE(EaseQuadraticActionInOut, quadraticInOut, EaseQuadraticActionInOut)
KITE_DEFINE_EASE(EaseQuarticActionIn, quartEaseIn, EaseQuarticActionIn)
KITE_DEFINE_EASE(EaseQuarticActionOut, quartEaseOut, EaseQuarticActionOut)
KITE_DEFINE_EASE(EaseQuarticActionInOut, quartEaseInOut, EaseQuarticActionInOut)
KITE_DEFINE_EASE(EaseQuinticActionIn, quintEaseIn, EaseQuinticActionIn)
KITE_DEFINE_EASE(EaseQuinticActionOut, quintEaseOut, EaseQuinticActionOut)
KITE_DEFINE_EASE(EaseQuinticActionInOut, quintEaseInOut, EaseQuinticActionInOut)
KITE_DEFINE_EASE(EaseCircleActionIn, circEaseIn, EaseCircleActionIn)
KITE_DEFINE_EASE(EaseCircleActionOut, circEaseOut, EaseCircleActionOut)
KITE_DEFINE_EASE(EaseCircleActionInOut, circEaseInOut, EaseCircleActionInOut)
KITE_DEFINE_EASE(EaseCubicActionIn, cubicEaseIn, EaseCubicActionIn)
KITE_DEFINE_EASE(EaseCubicActionOut, cubicEaseOut, EaseCubicActionOut)
KITE_DEFINE_EASE(EaseCubicActionInOut, cubicEaseInOut, EaseCubicActionInOut)

#undef KITE_DEFINE_EASE
#undef KITE_DEFINE_EASE_WITH_PERIOD
#undef KITE_DEFINE_EASE_WITH_RATE

// ---- Bezier -------------------------------------------------------------------

EaseBezierAction* EaseBezierAction::create(ActionInterval* action)
{
    // The control values are not parameters here, so a caller has to set them before the ease
    // runs. With nothrow, a failed allocation gives a null pointer rather than an exception.
    return detail::initAutoreleased(new (std::nothrow) EaseBezierAction(),
                                    [&](EaseBezierAction* a) { return a->initWithAction(action); });
}

// Takes any values and applies them from the next update on. Inner values may pass the ends: with
// 0, 1.5, 1.5 and 1 the progress at half time is 0.375 * 1.5 + 0.375 * 1.5 + 0.125 = 1.25.
void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3)
{
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

EaseBezierAction* EaseBezierAction::clone() const
{
    // The inner action is cloned too, since it is started on a target of its own: if both eases
    // shared it, starting one would disturb the run of the other.
    EaseBezierAction* copy = create(_inner->clone());
    // The values are copied in a second step because create knows nothing of them; without it the
    // copy would stay on the all-zero curve.
    if (copy)
        copy->setBezierParamer(_p0, _p1, _p2, _p3);
    return copy;
}

EaseBezierAction* EaseBezierAction::reverse() const
{
    // Null when the inner action has no reverse, hence the check before the values are set.
    EaseBezierAction* reversed = create(_inner->reverse());
    if (reversed)
        reversed->setBezierParamer(_p3, _p2, _p1, _p0);
    return reversed;
}

void EaseBezierAction::update(float time)
{
    // The progress serves as the curve parameter, so the first control value is the result at 0
    // and the last one the result at 1. With 0, 0, 0 and 1 the curve is t^3, and 0.5 becomes
    // 0.125.
    updatePart(_inner, tweenfunc::bezieratFunction(_p0, _p1, _p2, _p3, time));
}

} // namespace kite
