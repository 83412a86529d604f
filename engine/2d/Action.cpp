#include "2d/Action.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "base/Refusal.h"
#include "base/StringUtils.h"

namespace kite {

// ---- Action -------------------------------------------------------------------

std::string Action::description() const
{
    return StringUtils::format("<Action | Tag = %d", _tag);
}

void Action::startWithTarget(Node* target)
{
    _originalTarget = target;
    _target = target;
    _run = (_run | 1u) + 1u;
}

void Action::stop()
{
    _target = nullptr;
}

bool Action::refuseSwapWhileRunning(const char* call) const
{
    if (!running())
        return false;
    refuseCall(call, "the action is running; set its inner action before it runs or once it has stopped");
    return true;
}

void Action::step(float dt)
{
    (void)dt;
}

void Action::update(float time)
{
    (void)time;
}

namespace {

// A duration computed as "deadline - now" may come out below zero when late: it acts as zero. Zero
// itself would divide by zero when turned into progress, and end the action at its start.
float intervalDuration(float d)
{
    return d > 0.0f ? d : FLT_EPSILON;
}

} // namespace

// ---- FiniteTimeAction ---------------------------------------------------------

void FiniteTimeAction::setDuration(float duration)
{
    if (std::isnan(duration)) {
        refuseCall("FiniteTimeAction::setDuration", "the duration is not a number");
        return;
    }
    // As at create: an interval action given zero or less ends at its end state.
    _duration = dynamic_cast<ActionInterval*>(this) ? intervalDuration(duration) : duration;
}

// ---- ActionInterval -----------------------------------------------------------

bool ActionInterval::initWithDuration(float d)
{
    if (std::isnan(d)) {
        refuseCall("ActionInterval::initWithDuration", "the duration is not a number");
        return false;
    }
    _duration = intervalDuration(d);
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

bool ActionInterval::isDone() const
{
    return _elapsed >= _duration;
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt)
{
    advanceClock(dt);

    float progress = _elapsed / (_duration > FLT_EPSILON ? _duration : FLT_EPSILON);
    if (progress <= 0.0f)
        progress = 0.0f;
    else if (progress >= 1.0f)
        progress = 1.0f;
    update(progress);
}

// ---- ActionInstant ------------------------------------------------------------

void ActionInstant::step(float dt)
{
    (void)dt;
    update(1.0f);
}

// ---- ExtraAction --------------------------------------------------------------

ExtraAction* ExtraAction::create()
{
    return ktCreate(new (std::nothrow) ExtraAction());
}

ExtraAction* ExtraAction::clone() const
{
    return ExtraAction::create();
}

ExtraAction* ExtraAction::reverse() const
{
    return ExtraAction::create();
}

} // namespace kite
