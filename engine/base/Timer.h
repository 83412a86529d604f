#pragma once

#include <functional>
#include <string>

#include "base/Ref.h"

namespace kite {

class Scheduler;

// A member function of a Ref-derived target that takes the time step.
typedef void (Ref::*SEL_SCHEDULE)(float);

// Repeat count of a timer that never stops on its own.
constexpr unsigned int SCHEDULER_REPEAT_FOREVER = 0xfffffffeu;

// Counts time and fires its trigger every interval, optionally after a first delay.
// Fires at most once per step however large the step is.
class Timer : public Ref
{
public:
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);
    void update(float dt);

    virtual void trigger() = 0;
    virtual void cancel() = 0;

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }
    float getElapsed() const { return _elapsed; }
    unsigned int getExecutions() const { return _executions; }

protected:
    Timer() = default;

    // Removes exactly this timer from its scheduler, so a timer that ends by count never
    // takes down a newer timer that was scheduled under the same name meanwhile.
    void unscheduleSelf(void* target);

    Scheduler* _scheduler = nullptr; // not retained: the scheduler owns its timers
    float _elapsed = -1.0f;          // -1: the next step only starts the clock
    bool _forever = false;
    bool _delayPending = false;
    unsigned int _executions = 0;
    unsigned int _repeatCount = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
};

// Calls a member function of a target object.
class TimerTargetSelector : public Timer
{
public:
    TimerTargetSelector() = default;

    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds, unsigned int repeat,
                          float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }

    void trigger() override;
    void cancel() override;

protected:
    Ref* _target = nullptr; // not retained
    SEL_SCHEDULE _selector = nullptr;
};

// Calls a function object; named by a key per target.
class TimerTargetCallback : public Timer
{
public:
    TimerTargetCallback() = default;

    bool initWithCallback(Scheduler* scheduler, const std::function<void(float)>& callback, void* target,
                          const std::string& key, float seconds, unsigned int repeat, float delay);

    const std::function<void(float)>& getCallback() const { return _callback; }
    const std::string& getKey() const { return _key; }

    void trigger() override;
    void cancel() override;

protected:
    void* _target = nullptr;
    std::function<void(float)> _callback;
    std::string _key;
};

// Sends the installed script engine a schedule event for a script function.
class TimerScriptHandler : public Timer
{
public:
    TimerScriptHandler() = default;

    bool initWithScriptHandler(int handler, float seconds);
    int getScriptHandler() const { return _scriptHandler; }

    void trigger() override;
    void cancel() override {}

private:
    int _scriptHandler = 0;
};

} // namespace kite
