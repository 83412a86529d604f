#include "base/SchedulerScriptHandlerEntry.h"

#include <new>

#include "base/Timer.h"

namespace kite {

SchedulerScriptHandlerEntry* SchedulerScriptHandlerEntry::create(int handler, float interval, bool paused)
{
    return ktCreate(new (std::nothrow) SchedulerScriptHandlerEntry(handler),
                    [&](SchedulerScriptHandlerEntry* entry) { return entry->init(interval, paused); });
}

bool SchedulerScriptHandlerEntry::init(float interval, bool paused)
{
    _timer = new (std::nothrow) TimerScriptHandler();
    if (!_timer)
        return false;
    _timer->initWithScriptHandler(_handler, interval);
    _paused = paused;
    return true;
}

SchedulerScriptHandlerEntry::~SchedulerScriptHandlerEntry()
{
    if (_timer)
        _timer->release();
    _timer = nullptr;
}

} // namespace kite
