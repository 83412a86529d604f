/*
 * Gives a script function id its own timer and releases that timer when the entry dies.
 */
#include "base/SchedulerScriptHandlerEntry.h"

#include <cmath>
#include <new>

#include "base/Refusal.h"
#include "base/Timer.h"

namespace kite {

SchedulerScriptHandlerEntry* SchedulerScriptHandlerEntry::create(int handler, float interval, bool paused)
{
    return ktCreate(new (std::nothrow) SchedulerScriptHandlerEntry(handler),
                    [&](SchedulerScriptHandlerEntry* entry) { return entry->init(interval, paused); });
}

bool SchedulerScriptHandlerEntry::init(float interval, bool paused)
{
    // A timer of NaN seconds would never fire. The refused entry dies and gives its handler back.
    if (std::isnan(interval)) {
        refuseCall("Scheduler::scheduleScriptFunc", "the interval is not a number");
        return false;
    }
    _timer = new (std::nothrow) TimerScriptHandler();
    if (!_timer)
        return false;
    // The timer only stores the id; the base entry's destructor returns it to the engine.
    _timer->initWithScriptHandler(_handler, interval);
    _paused = paused;
    return true;
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry()
{
    // _timer is still null when init refused the interval or could not allocate.
    if (_timer)
        _timer->release();
    _timer = nullptr;
}

} // namespace kite
