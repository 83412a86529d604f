/*
 * Counts time for scheduled timers and fires them through the virtual trigger. Set-up puts
 * _elapsed at -1, the first update only starts the clock, and later updates add time and fire when
 * the delay or interval is reached. A timer whose count is used up calls cancel, which for
 * selector and callback timers asks the scheduler to drop them.
 */
#include "base/Timer.h"

#include "base/Scheduler.h"
#include "base/ScriptEngineManager.h"

namespace kite {

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay)
{
    _elapsed = -1.0f;
    _interval = seconds;
    _delay = delay;
    _delayPending = delay > 0.0f;
    _repeatCount = repeat;
    _forever = repeat == SCHEDULER_REPEAT_FOREVER;
}

void Timer::update(float dt)
{
    if (_elapsed == -1.0f) {
        // The first step after set-up only starts the clock.
        _elapsed = 0.0f;
        _executions = 0;
        return;
    }

    _elapsed += dt;
    if (_delayPending) {
        if (_elapsed >= _delay) {
            // Fires before the subtraction, so the target receives the whole wait: with a delay of
            // 0.5 and one step of 0.6 it gets 0.6, and 0.1 is carried over.
            trigger();
            _elapsed -= _delay; // what lies beyond the delay counts towards the next firing
            _executions += 1;
            _delayPending = false;
        }
    } else if (_elapsed >= _interval) {
        trigger();
        // Overshoot is dropped here, unlike after the delay: an interval of 1.0 and a step of 2.5
        // fire once and restart from 0.
        _elapsed = 0.0f;
        if (!_forever)
            _executions += 1;
    }

    // _repeatCount excludes the first firing: with 2, the third firing makes _executions 3, and 3
    // > 2 cancels.
    if (!_forever && _executions > _repeatCount)
        cancel();
}

void Timer::unscheduleSelf(void* target)
{
    if (_scheduler)
        _scheduler->unscheduleTimer(this, target);
}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                                           unsigned int repeat, float delay)
{
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger()
{
    if (_target && _selector)
        (_target->*_selector)(_elapsed);
}

void TimerTargetSelector::cancel()
{
    unscheduleSelf(_target);
}

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const std::function<void(float)>& callback,
                                           void* target, const std::string& key, float seconds, unsigned int repeat,
                                           float delay)
{
    _scheduler = scheduler;
    _target = target;
    _callback = callback;
    _key = key;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger()
{
    if (_callback)
        _callback(_elapsed);
}

void TimerTargetCallback::cancel()
{
    unscheduleSelf(_target);
}

bool TimerScriptHandler::initWithScriptHandler(int handler, float seconds)
{
    // _forever stays false and _repeatCount 0, so update calls cancel from the first firing on;
    // the empty override keeps this timer running.
    _scriptHandler = handler;
    _elapsed = -1.0f;
    _interval = seconds;
    return true;
}

void TimerScriptHandler::trigger()
{
    if (_scriptHandler == 0)
        return;
    ScriptEngineManager* manager = ScriptEngineManager::peekInstance();
    ScriptEngineProtocol* engine = manager ? manager->getScriptEngine() : nullptr;
    if (!engine)
        return;
    ScheduleScriptEventData data(_scriptHandler, _elapsed);
    ScriptEvent event(kScheduleEvent, &data);
    engine->sendEvent(&event);
}

} // namespace kite
